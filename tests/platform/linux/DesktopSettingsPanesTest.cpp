/*
 * Tests how the Linux desktop layer picks a settings program for a privacy pane from the desktop
 * name and the installed programs. panesFor injects two functions. The first is a lookup that
 * returns "/usr/bin/<name>" only for names in the installed set. The second is a launcher that
 * records each command and returns the chosen success. The tests therefore see what would be
 * started without starting anything.
 */
#include "platform/desktop/linux/DesktopSettingsPanes.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using Command = DesktopSettingsPanes::Command;

// commands records every launch in order, and succeeds is what the launcher reports back.
struct Launches {
    QList<Command> commands;
    bool succeeds = true;
};

DesktopSettingsPanes panesFor(const QString& desktop, const QSet<QString>& installed, Launches& launches)
{
    // A program that is not installed looks up as an empty string.
    return DesktopSettingsPanes(
        desktop, [installed](const QString& name) { return installed.contains(name) ? "/usr/bin/" + name : QString(); },
        [&launches](const QString& program, const QStringList& arguments) {
            launches.commands.append({ program, arguments });
            return launches.succeeds;
        });
}

TEST(DesktopSettingsPanesTest, EachDesktopGetsItsOwnNearestPage)
{
    // expected is nullopt where no page should be found.
    struct Case {
        const char* desktop;
        QSet<QString> installed;
        PrivacyPane pane;
        std::optional<Command> expected;
    };
    const QSet<QString> everything { "gnome-control-center", "kcmshell5", "kcmshell6", "pavucontrol",
        "xfce4-accessibility-settings", "mate-at-properties", "cinnamon-settings" };
    // "ubuntu:GNOME", "GNOME" and "gnome" all reach gnome-control-center, where the speech pane
    // opens the sound page like the microphone pane. KDE takes kcmshell6 when both versions are
    // installed and kcmshell5 when only that one is.
    const Case cases[] = {
        { "ubuntu:GNOME", everything, PrivacyPane::microphone,
            Command { "/usr/bin/gnome-control-center", { "sound" } } },
        { "GNOME", everything, PrivacyPane::speech, Command { "/usr/bin/gnome-control-center", { "sound" } } },
        { "gnome", everything, PrivacyPane::accessibility,
            Command { "/usr/bin/gnome-control-center", { "universal-access" } } },
        { "KDE", everything, PrivacyPane::microphone, Command { "/usr/bin/kcmshell6", { "kcm_pulseaudio" } } },
        { "KDE", { "kcmshell5" }, PrivacyPane::accessibility, Command { "/usr/bin/kcmshell5", { "kcm_access" } } },
        { "XFCE", everything, PrivacyPane::microphone, Command { "/usr/bin/pavucontrol", { "--tab=4" } } },
        { "XFCE", everything, PrivacyPane::accessibility, Command { "/usr/bin/xfce4-accessibility-settings", {} } },
        { "X-Cinnamon", everything, PrivacyPane::accessibility,
            Command { "/usr/bin/cinnamon-settings", { "accessibility" } } },
        // Another desktop's program is not used, and a missing one falls through to the next.
        { "GNOME", { "kcmshell6", "pavucontrol" }, PrivacyPane::microphone,
            Command { "/usr/bin/pavucontrol", { "--tab=4" } } },
        { "", { "pavucontrol" }, PrivacyPane::speech, Command { "/usr/bin/pavucontrol", { "--tab=4" } } },
        // No page: nothing is started.
        { "", everything, PrivacyPane::accessibility, std::nullopt },
        { "GNOME", {}, PrivacyPane::microphone, std::nullopt },
        // A pane this desktop layer does not know.
        { "GNOME", everything, static_cast<PrivacyPane>(99), std::nullopt },
    };
    for (const Case& c : cases) {
        Launches launches;
        DesktopSettingsPanes panes = panesFor(c.desktop, c.installed, launches);
        // commandFor names the command and hasPrivacyPane says whether there is one. Only
        // openPrivacyPane launches, so the recorded list holds exactly the expected command or
        // nothing.
        EXPECT_EQ(panes.commandFor(c.pane), c.expected) << c.desktop << " " << int(c.pane);
        EXPECT_EQ(panes.hasPrivacyPane(c.pane), c.expected.has_value()) << c.desktop << " " << int(c.pane);
        EXPECT_EQ(panes.openPrivacyPane(c.pane), c.expected.has_value()) << c.desktop << " " << int(c.pane);
        EXPECT_EQ(launches.commands, c.expected ? QList<Command> { *c.expected } : QList<Command> {});
    }
}

TEST(DesktopSettingsPanesTest, APageThatCannotBeStartedIsReported)
{
    Launches launches;
    // The launcher reports failure. openPrivacyPane then returns false although a page exists, and
    // the attempt is still recorded once.
    launches.succeeds = false;
    DesktopSettingsPanes panes = panesFor("GNOME", { "gnome-control-center" }, launches);
    EXPECT_FALSE(panes.openPrivacyPane(PrivacyPane::microphone));
    EXPECT_EQ(launches.commands.size(), 1);
}

} // namespace
