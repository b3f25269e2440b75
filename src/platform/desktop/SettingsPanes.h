#pragma once

// The privacy settings pages Tovaly can open.
enum class PrivacyPane { microphone, speech, accessibility };

// Opens the desktop's own settings at the page nearest to a privacy pane.
class SettingsPanes {
public:
    virtual ~SettingsPanes() = default;

    // Whether the desktop has a page for the pane, so that opening it can work.
    virtual bool hasPrivacyPane(PrivacyPane pane) const = 0;
    // False when the desktop has no such page or it could not be opened.
    virtual bool openPrivacyPane(PrivacyPane pane) = 0;
};
