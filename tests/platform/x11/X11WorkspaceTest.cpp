/*
 * Exercises X11Workspace and X11Accessibility on the fixture's display, using real Qt windows of
 * this process. The tests cover activation and its announcements as the root window's
 * _NET_ACTIVE_WINDOW changes. An application is identified by process id, process start time and
 * window together, so reused ids are not taken for the old owner. Start times are read from /proc,
 * and the focused element is checked. A second Xlib connection plays another client that rewrites
 * properties or creates windows the workspace must treat as foreign. Checks poll with waitUntil
 * because X changes arrive asynchronously.
 */
#include "platform/desktop/linux/X11Workspace.h"

#include "X11Fixture.h"
#include "platform/desktop/linux/X11Accessibility.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using X11WorkspaceTest = X11Fixture;

TEST_F(X11WorkspaceTest, TheFrontApplicationFollowsTheActiveWindowAndEachActivationIsAnnounced)
{
    X11Workspace workspace;
    QList<RunningApplication> activated;
    // Connected before any window is shown, so every activation from here on is recorded.
    QObject::connect(
        &workspace, &Workspace::applicationActivated, [&](const RunningApplication& app) { activated.append(app); });
    QLineEdit first;
    QLineEdit second;
    first.setWindowTitle("first");
    second.setWindowTitle("second");
    ASSERT_TRUE(showAndWait(first));
    ASSERT_TRUE(showAndWait(second));

    // Returning to the first window checks that going back to an earlier application is announced
    // again, not only a move to a new one.
    for (const QLineEdit* window : { &first, &second, &first }) {
        ASSERT_TRUE(workspace.activate(ownApplication(*window)));
        ASSERT_TRUE(waitUntil([&] { return workspace.frontmostApplication() == ownApplication(*window); }))
            << window->windowTitle().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !activated.isEmpty() && activated.last() == ownApplication(*window); }));
    }
    // The workspace's own process id is this test process's.
    EXPECT_EQ(workspace.ownProcessIdentifier(), QCoreApplication::applicationPid());
}

TEST_F(X11WorkspaceTest, AWindowIdGivenOutAgainToAnotherProcessIsAnnouncedAsANewActivation)
{
    QLineEdit window;
    ASSERT_TRUE(showAndWait(window));
    X11Workspace probe;
    ASSERT_TRUE(probe.activate(ownApplication(window)));
    ASSERT_TRUE(waitUntil([&] { return probe.frontmostApplication() == ownApplication(window); }));

    // Constructed while the window is already in front, so a later announcement can only come from
    // the property changes below.
    X11Workspace workspace; // starts with this window in front
    QList<RunningApplication> activated;
    QObject::connect(
        &workspace, &Workspace::applicationActivated, [&](const RunningApplication& app) { activated.append(app); });

    // The same window id, now another process's (as when a window that was
    // in front is gone and its id is given to another program's window),
    // announced active again.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window id = windowId(window);
    // Process 1 always exists on a running Linux system, so its start time can be read.
    const auto initStart = X11Workspace::processStartTime(1);
    ASSERT_TRUE(initStart.has_value());
    const unsigned long initPid = 1;
    // Only _NET_WM_PID changes; the window id stays the same, and it is then written again as the
    // active window.
    XChangeProperty(other, id, XInternAtom(other, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&initPid), 1);
    XChangeProperty(other, DefaultRootWindow(other), XInternAtom(other, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    // XSync sends both changes and waits for the server before the connection closes.
    XSync(other, False);
    XCloseDisplay(other);

    // This differs from the earlier front application only in process id and start time. An
    // announcement of it shows that the whole identity is compared, not just the window.
    const RunningApplication reused { 1, *initStart, id };
    EXPECT_TRUE(waitUntil([&] { return !activated.isEmpty() && activated.last() == reused; }));
}

TEST_F(X11WorkspaceTest, AnApplicationIsActivatedOnlyWhileItsProcessAndWindowAreTheSame)
{
    X11Workspace workspace;
    QLineEdit window;
    ASSERT_TRUE(showAndWait(window));
    const RunningApplication app = ownApplication(window);
    EXPECT_FALSE(workspace.isTerminated(app));

    RunningApplication reusedPid = app;
    // A start time one later looks like the same pid given to a later process, so the application
    // counts as terminated and cannot be activated.
    reusedPid.processStartTime += 1;
    EXPECT_TRUE(workspace.isTerminated(reusedPid));
    EXPECT_FALSE(workspace.activate(reusedPid));

    // A window of no known process, and then one that is gone (its id may be given out again).
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    RunningApplication foreignWindow = app;
    // A window made on the second connection carries no _NET_WM_PID, so it belongs to no known
    // process.
    foreignWindow.window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XSync(other, False);
    EXPECT_FALSE(workspace.activate(foreignWindow));
    XDestroyWindow(other, foreignWindow.window);
    XSync(other, False);
    // Once destroyed, the same id must still be refused rather than raising an error.
    EXPECT_FALSE(workspace.activate(foreignWindow));
    XCloseDisplay(other);
    RunningApplication otherProcess = app;
    otherProcess.processIdentifier = 1;
    // value_or(0) keeps the test going if the start time cannot be read; either way it is another
    // process with this window.
    otherProcess.processStartTime = X11Workspace::processStartTime(1).value_or(0);
    EXPECT_FALSE(workspace.activate(otherProcess));

    // The untouched identity still activates, so each refusal above came from its one changed
    // field.
    EXPECT_TRUE(workspace.activate(app));
}

TEST_F(X11WorkspaceTest, ProcessStartTimeSurvivesOddProgramNamesAndEndsWithTheProcess)
{
    // A program name with blanks and parentheses, as the kernel shows it in /proc/<pid>/stat.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // In /proc/<pid>/stat the program name sits in parentheses and may itself hold ')' and blanks,
    // which shifts any field split on those characters.
    const QString oddName = dir.filePath("a) (b c");
    // Starting sleep through a link with this name gives the process this name.
    ASSERT_TRUE(QFile::link("/bin/sleep", oddName));
    QProcess child;
    child.start(oddName, { "30" });
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();

    const auto started = X11Workspace::processStartTime(pid);
    ASSERT_TRUE(started.has_value());
    const auto ownStart = X11Workspace::processStartTime(QCoreApplication::applicationPid());
    ASSERT_TRUE(ownStart.has_value());
    // The child started after this test process, so its start time cannot be earlier.
    EXPECT_GE(*started, *ownStart);
    // Reading again gives the same value.
    EXPECT_EQ(X11Workspace::processStartTime(pid), started);

    X11Workspace workspace;
    const RunningApplication app { pid, *started, 0 };
    EXPECT_FALSE(workspace.isTerminated(app));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_TRUE(workspace.isTerminated(app));
    // After the kill and waitForFinished, the process has no /proc entry left; pid 0 has none
    // either.
    EXPECT_EQ(X11Workspace::processStartTime(pid), std::nullopt);
    EXPECT_EQ(X11Workspace::processStartTime(0), std::nullopt);
}

TEST_F(X11WorkspaceTest, TheFocusedElementIsTheFocusWindowOfThatApplicationOnly)
{
    X11Workspace workspace;
    X11Accessibility accessibility;
    ASSERT_TRUE(accessibility.isTrusted());
    QLineEdit field;
    ASSERT_TRUE(showAndWait(field));
    ASSERT_TRUE(focus(workspace, field));

    EXPECT_EQ(accessibility.focusedElement(ownApplication(field)),
        (AccessibilityElement { QCoreApplication::applicationPid(), windowId(field) }));
    // Process 1 owns no window of this test, so it has no focused element here.
    const RunningApplication stranger { 1, 0, 0x12345 };
    EXPECT_EQ(accessibility.focusedElement(stranger), std::nullopt);

    // A window that is gone cannot take the focus, and that is no crash.
    unsigned long gone = 0;
    {
        QLineEdit shortLived;
        ASSERT_TRUE(showAndWait(shortLived));
        // The field is destroyed at the end of this block, leaving only its id.
        gone = windowId(shortLived);
    }
    EXPECT_FALSE(accessibility.setFocus(AccessibilityElement { QCoreApplication::applicationPid(), gone }));
}

} // namespace
