#pragma once

#include <QString>

// Opens the desktop's own settings at the page nearest to a privacy pane.
class SettingsPanes {
public:
    virtual ~SettingsPanes() = default;

    // The anchor names the pane ("Privacy_Microphone", "Privacy_SpeechRecognition",
    // "Privacy_Accessibility"). False when the desktop has no such page or it
    // could not be opened.
    virtual bool openPrivacyPane(const QString& anchor) = 0;
};
