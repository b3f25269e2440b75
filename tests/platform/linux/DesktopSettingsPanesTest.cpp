#include "platform/desktop/linux/DesktopSettingsPanes.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using Command = DesktopSettingsPanes::Command;

struct Launches {
    QList<Command> commands;
    bool succeeds = true;
};

DesktopSettingsPanes panesFor(const QString& desktop, const QSet<QString>& installed, Launches& launches)
{
    return DesktopSettingsPanes(
        desktop, [installed](const QString& name) { return installed.contains(name) ? "/usr/bin/" + name : QString(); },
        [&launches](const QString& program, const QStringList& arguments) {
            launches.commands.append({ program, arguments });
            return launches.succeeds;
        });
}

TEST(DesktopSettingsPanesTest, EachDesktopGetsItsOwnNearestPage)
{
    struct Case {
        const char* desktop;
        QSet<QString> installed;
        const char* anchor;
        std::optional<Command> expected;
    };
    const QSet<QString> everything { "gnome-control-center", "kcmshell5", "kcmshell6", "pavucontrol",
        "xfce4-accessibility-settings", "mate-at-properties", "cinnamon-settings" };
    const Case cases[] = {
        { "ubuntu:GNOME", everything, "Privacy_Microphone", Command { "/usr/bin/gnome-control-center", { "sound" } } },
        { "GNOME", everything, "Privacy_SpeechRecognition", Command { "/usr/bin/gnome-control-center", { "sound" } } },
        { "gnome", everything, "Privacy_Accessibility",
            Command { "/usr/bin/gnome-control-center", { "universal-access" } } },
        { "KDE", everything, "Privacy_Microphone", Command { "/usr/bin/kcmshell6", { "kcm_pulseaudio" } } },
        { "KDE", { "kcmshell5" }, "Privacy_Accessibility", Command { "/usr/bin/kcmshell5", { "kcm_access" } } },
        { "XFCE", everything, "Privacy_Microphone", Command { "/usr/bin/pavucontrol", { "--tab=4" } } },
        { "XFCE", everything, "Privacy_Accessibility", Command { "/usr/bin/xfce4-accessibility-settings", {} } },
        { "X-Cinnamon", everything, "Privacy_Accessibility",
            Command { "/usr/bin/cinnamon-settings", { "accessibility" } } },
        // Another desktop's program is not used, and a missing one falls through to the next.
        { "GNOME", { "kcmshell6", "pavucontrol" }, "Privacy_Microphone",
            Command { "/usr/bin/pavucontrol", { "--tab=4" } } },
        { "", { "pavucontrol" }, "Privacy_SpeechRecognition", Command { "/usr/bin/pavucontrol", { "--tab=4" } } },
        // No page: nothing is started.
        { "", everything, "Privacy_Accessibility", std::nullopt },
        { "GNOME", {}, "Privacy_Microphone", std::nullopt },
        { "GNOME", everything, "privacy_microphone", std::nullopt },
        { "GNOME", everything, "Privacy_Camera", std::nullopt },
        { "GNOME", everything, "sound; rm -rf ~", std::nullopt },
    };
    for (const Case& c : cases) {
        Launches launches;
        DesktopSettingsPanes panes = panesFor(c.desktop, c.installed, launches);
        const QString anchor = QString::fromUtf8(c.anchor);
        EXPECT_EQ(panes.commandFor(anchor), c.expected) << c.desktop << " " << c.anchor;
        EXPECT_EQ(panes.openPrivacyPane(anchor), c.expected.has_value()) << c.desktop << " " << c.anchor;
        EXPECT_EQ(launches.commands, c.expected ? QList<Command> { *c.expected } : QList<Command> {});
    }
}

TEST(DesktopSettingsPanesTest, APageThatCannotBeStartedIsReported)
{
    Launches launches;
    launches.succeeds = false;
    DesktopSettingsPanes panes = panesFor("GNOME", { "gnome-control-center" }, launches);
    EXPECT_FALSE(panes.openPrivacyPane("Privacy_Microphone"));
    EXPECT_EQ(launches.commands.size(), 1);
}

} // namespace
