#pragma once

#include "platform/desktop/SettingsPanes.h"

#include <QStringList>
#include <functional>
#include <optional>

// Opens the settings page of the running desktop that comes nearest to a
// privacy pane: the sound input settings for the microphone and for speech
// recognition (which only needs the microphone here), the accessibility
// settings for Accessibility. The program is started directly with its
// arguments, never through a shell.
class DesktopSettingsPanes final : public SettingsPanes {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };
    // Answers the full path of an installed program, or an empty text.
    using ExecutableFinder = std::function<QString(const QString& name)>;
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // The desktop from XDG_CURRENT_DESKTOP, programs from PATH, started detached.
    DesktopSettingsPanes();
    // currentDesktop is a colon-separated list as in XDG_CURRENT_DESKTOP.
    DesktopSettingsPanes(QString currentDesktop, ExecutableFinder findExecutable, Launcher launch);

    bool hasPrivacyPane(PrivacyPane pane) const override;
    bool openPrivacyPane(PrivacyPane pane) override;
    // The command that would open the pane here, if the desktop has a page for it.
    std::optional<Command> commandFor(PrivacyPane pane) const;

private:
    QStringList m_desktops;
    ExecutableFinder m_findExecutable;
    Launcher m_launch;
};
