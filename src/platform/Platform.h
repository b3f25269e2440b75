#pragma once

class AudioEngine;
class AudioFiles;
class Clock;
class MicrophoneAuthorization;
class SpeechAuthorization;
class SpeechRecognition;
class WholeFileTranscription;
class Accessibility;
class Clipboard;
class DesktopNotifications;
class FileRevealer;
class FloatingPanels;
class GlobalHotkey;
class KeyEvents;
class SettingsPanes;
class Workspace;
class SavePanel;
class FolderFiles;

// Every platform piece the store and the services use, made once in main (the
// Linux backends) or by a test (the doubles). Nothing reaches a backend in any
// other way. The pointers are owned by whoever made the Platform and outlive
// every user of it.
struct Platform {
    Clock* clock = nullptr;

    // Speech and audio.
    AudioEngine* audioEngine = nullptr;
    AudioFiles* audioFiles = nullptr;
    MicrophoneAuthorization* microphoneAuthorization = nullptr;
    SpeechAuthorization* speechAuthorization = nullptr;
    SpeechRecognition* speechRecognition = nullptr;
    WholeFileTranscription* wholeFileTranscription = nullptr;

    // Desktop.
    GlobalHotkey* globalHotkey = nullptr;
    Workspace* workspace = nullptr;
    Accessibility* accessibility = nullptr;
    KeyEvents* keyEvents = nullptr;
    Clipboard* clipboard = nullptr;
    SettingsPanes* settingsPanes = nullptr;
    FileRevealer* fileRevealer = nullptr;
    FloatingPanels* floatingPanels = nullptr;
    DesktopNotifications* notifications = nullptr;

    // Files.
    SavePanel* savePanel = nullptr;
    // The recovery area's folders; none means the real ones (PosixFolderFiles).
    FolderFiles* folderFiles = nullptr;
};
