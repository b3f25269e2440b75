/*
 * For a pane, walks a fixed table of candidate programs in order and takes the first whose desktop
 * is one of those in the desktop list (or that names no desktop) and whose program the finder
 * locates. The finder and launcher are passed in, so the lookup runs the same with any list,
 * finder and launcher.
 */
#include "platform/desktop/linux/DesktopSettingsPanes.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// An empty desktop matches every session.
struct Candidate {
    // The desktop it belongs to (matched against XDG_CURRENT_DESKTOP), or empty for any.
    const char* desktop;
    const char* program;
    QStringList arguments;
};

QList<Candidate> soundInputPages()
{
    // Order decides: the first installed match wins, so kcmshell6 is taken over kcmshell5 when
    // both are installed, and pavucontrol only when no listed desktop program is found.
    return {
        { "GNOME", "gnome-control-center", { "sound" } },
        { "KDE", "kcmshell6", { "kcm_pulseaudio" } },
        { "KDE", "kcmshell5", { "kcm_pulseaudio" } },
        { "X-Cinnamon", "cinnamon-settings", { "sound" } },
        // Any desktop: the PulseAudio mixer on its input devices tab.
        { "", "pavucontrol", { "--tab=4" } },
    };
}

QList<Candidate> accessibilityPages()
{
    // No entry here is for any desktop, so on a desktop not listed accessibility has no page.
    return {
        { "GNOME", "gnome-control-center", { "universal-access" } },
        { "KDE", "kcmshell6", { "kcm_access" } },
        { "KDE", "kcmshell5", { "kcm_access" } },
        { "XFCE", "xfce4-accessibility-settings", {} },
        { "MATE", "mate-at-properties", {} },
        { "X-Cinnamon", "cinnamon-settings", { "accessibility" } },
    };
}

} // namespace

DesktopSettingsPanes::DesktopSettingsPanes()
    : DesktopSettingsPanes(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString& name) { return QStandardPaths::findExecutable(name); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        })
{
}

// For example "ubuntu:GNOME" gives {"ubuntu", "GNOME"}; an empty variable gives an empty list, so
// only entries naming no desktop can match.
DesktopSettingsPanes::DesktopSettingsPanes(QString currentDesktop, ExecutableFinder findExecutable, Launcher launch)
    : m_desktops(currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    , m_findExecutable(std::move(findExecutable))
    , m_launch(std::move(launch))
{
}

std::optional<DesktopSettingsPanes::Command> DesktopSettingsPanes::commandFor(PrivacyPane pane) const
{
    QList<Candidate> candidates;
    switch (pane) {
    case PrivacyPane::microphone:
    // Speech uses the same sound input pages as the microphone.
    case PrivacyPane::speech:
        candidates = soundInputPages();
        break;
    case PrivacyPane::accessibility:
        candidates = accessibilityPages();
        break;
    }
    for (const Candidate& candidate : std::as_const(candidates)) {
        const QString desktop = QString::fromLatin1(candidate.desktop);
        // Names compare without case, so "gnome" in the variable matches "GNOME".
        if (!desktop.isEmpty() && !m_desktops.contains(desktop, Qt::CaseInsensitive))
            continue;
        // An empty path means the program is not installed; the next candidate is tried.
        const QString program = m_findExecutable(QString::fromLatin1(candidate.program));
        if (!program.isEmpty())
            return Command { program, candidate.arguments };
    }
    return std::nullopt;
}

bool DesktopSettingsPanes::hasPrivacyPane(PrivacyPane pane) const
{
    // The lookup runs again on every call, so a program installed later changes the answer.
    return commandFor(pane).has_value();
}

bool DesktopSettingsPanes::openPrivacyPane(PrivacyPane pane)
{
    const std::optional<Command> command = commandFor(pane);
    // The launcher is called only when a command was found; the result is its report of whether
    // the program started.
    return command && m_launch(command->program, command->arguments);
}
