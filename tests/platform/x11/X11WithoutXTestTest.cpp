/*
 * Checks that on an X server started without XTEST, the desktop layer reports automatic paste as
 * unavailable and nothing tries to type. The fixture test starts an Xvfb with XTEST disabled and
 * reads its display number. It then reruns this same test binary, selecting only the child test,
 * with the environment pointing at that display. The child test skips itself unless its marker
 * variable is set. The parent passes only when the child exits with 0 and its summary reports one
 * passed test.
 */
#include "X11Fixture.h"
#include "platform/Clock.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/KeyEvents.h"
#include "platform/desktop/linux/LinuxDesktop.h"
#include "services/SystemIntegration.h"
#include "views/IndicatorWindow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <qcoro/qcorotask.h>

// An X server without the XTEST extension (Xvfb -extension XTEST, some remote
// desktops): keys cannot be typed into other programs, and every piece says
// so instead of trying.

namespace {

// The parent sets this variable for the child run only, so an ordinary run of the suite skips the
// child body instead of running it against the shared display.
const char* childEnvironment = "TOVALY_X11_WITHOUT_XTEST";

// Not a test by itself: run by the test below on a display of its own.
TEST(X11WithoutXTestProcess, NothingClaimsAutomaticPaste)
{
    if (qEnvironmentVariableIsEmpty(childEnvironment))
        GTEST_SKIP();
    LinuxDesktop desktop([] { return std::make_unique<IndicatorWindow>(); });
    Platform platform;
    SystemClock clock;
    desktop.install(platform);
    platform.clock = &clock;
    EXPECT_FALSE(platform.accessibility->isTrusted());
    EXPECT_EQ(platform.accessibility->pasteUnavailableReason(),
        "this X server has no XTEST extension, which automatic paste needs");
    const RunningApplication someone { 0, 0, 0x200001 };
    const SystemIntegration::PasteDestination destination { someone, AccessibilityElement { 0, 0x200001 } };
    // waitFor runs the paste coroutine to its end on this thread; the result must be the
    // unavailable failure, not an attempt at typing.
    EXPECT_EQ(QCoro::waitFor(SystemIntegration::paste(platform, "text", destination)),
        SystemIntegration::PasteResult { SystemIntegration::PasteFailure::unavailable });
    // Posting the shortcut directly is refused as well, reported as a failed delivery.
    EXPECT_EQ(platform.keyEvents->postPasteShortcut(PasteShortcut::controlV, { someone, *destination.focusedElement }),
        KeyDelivery::failed);
}

using X11WithoutXTestTest = X11Fixture;

TEST_F(X11WithoutXTestTest, AServerWithoutXTestIsReportedAsSuchAndNothingIsTyped)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("Xvfb").isEmpty()) << "Xvfb is not installed";
    QProcess server;
    // The server says its display number on standard output.
    server.start("Xvfb", { "-displayfd", "1", "-nolisten", "tcp", "-extension", "XTEST", "-screen", "0", "800x600x24" });
    QByteArray number;
    // Output may arrive in pieces, so it is gathered until the newline. For example, "99\n" is
    // trimmed to "99" and becomes DISPLAY ":99".
    ASSERT_TRUE(waitUntil([&] {
        number += server.readAllStandardOutput();
        return number.contains('\n');
    }, 60000)) << "Xvfb did not start";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childEnvironment, "1");
    environment.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(environment);
    // Merged channels put everything the child prints into one stream, which is shown when an
    // expectation fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same executable, filtered down to the child test.
    child.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=X11WithoutXTestProcess.*" });
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A skipped child also exits with 0, so the summary line is what proves the child test really
    // ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    server.terminate();
    server.waitForFinished(10000);
}

} // namespace
