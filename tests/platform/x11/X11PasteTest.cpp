#include "X11Fixture.h"
#include "platform/Clock.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Workspace.h"
#include "platform/desktop/linux/LinuxDesktop.h"
#include "views/IndicatorWindow.h"
#include "platform/desktop/linux/X11Workspace.h"
#include "platform/desktop/linux/XTestKeyEvents.h"
#include "services/SystemIntegration.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <X11/Xlib.h>
#include <iostream>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

const char* targetEnvironment = "TOVALY_X11_PASTE_TARGET";
const QByteArray windowLine = "PASTE-TARGET window ";
const QByteArray textLine = "PASTE-TARGET text ";

class X11PasteTest : public X11Fixture {
protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desktop = std::make_unique<LinuxDesktop>([] { return std::make_unique<IndicatorWindow>(); });
        desktop->install(platform);
        platform.clock = &clock;
    }
    void TearDown() override
    {
        if (!IsSkipped())
            run("xdotool", { "keyup", "alt", "shift", "ctrl" });
    }

    bool paste(const QString& text, std::optional<SystemIntegration::PasteDestination> destination)
    {
        return QCoro::waitFor(SystemIntegration::paste(platform, text, std::move(destination))).pasted();
    }

    SystemClock clock;
    Platform platform;
    std::unique_ptr<LinuxDesktop> desktop;
};

TEST_F(X11PasteTest, APasteLandsInTheFieldThatHadTheFocusWhenTheDictationBegan)
{
    QLineEdit target;
    QLineEdit decoy;
    target.setWindowTitle("target");
    decoy.setWindowTitle("decoy");
    ASSERT_TRUE(showAndWait(target));
    ASSERT_TRUE(showAndWait(decoy));
    ASSERT_TRUE(focus(*platform.workspace, target));

    // This application is in front: only a hot-key dictation may paste into it.
    EXPECT_EQ(SystemIntegration::captureDestination(platform, std::nullopt), std::nullopt);
    const auto destination = SystemIntegration::captureDestination(platform, std::nullopt, true);
    ASSERT_TRUE(destination.has_value());
    EXPECT_EQ(destination->app, ownApplication(target));
    EXPECT_EQ(destination->focusedElement,
        (AccessibilityElement { ownApplication(target).processIdentifier, windowId(target) }));

    // Meanwhile the user moved to another window of this program: keys go
    // there now, so the text is only copied.
    ASSERT_TRUE(focus(*platform.workspace, decoy));
    EXPECT_EQ(QCoro::waitFor(SystemIntegration::paste(platform, "Hello from Tovaly", destination)),
        SystemIntegration::PasteResult { SystemIntegration::PasteFailure::anotherWindowActive });

    // Back in the window the dictation began in, and still holding Alt of
    // the shortcut: the paste lands in the field.
    ASSERT_TRUE(focus(*platform.workspace, target));
    ASSERT_TRUE(run("xdotool", { "keydown", "alt" }));
    EXPECT_TRUE(paste("Hello from Tovaly", destination));
    EXPECT_TRUE(waitUntil([&] { return target.text() == "Hello from Tovaly"; })) << target.text().toStdString();
    EXPECT_EQ(decoy.text(), "");
    EXPECT_TRUE(target.hasFocus());
}

// The user still holds a modifier as the text is pasted: it is let go of for
// the paste key and held again afterwards, so the next key they type is
// what they mean (Shift and "a" give "A").
TEST_F(X11PasteTest, AModifierTheUserStillHoldsIsHeldAgainAfterThePaste)
{
    for (const char* modifier : { "shift", "ctrl" }) {
        SCOPED_TRACE(modifier);
        QLineEdit field;
        ASSERT_TRUE(showAndWait(field));
        ASSERT_TRUE(focus(*platform.workspace, field));
        const auto destination = SystemIntegration::captureDestination(platform, std::nullopt, true);
        ASSERT_TRUE(destination && destination->focusedElement);
        ASSERT_TRUE(run("xdotool", { "keydown", modifier }));
        EXPECT_TRUE(paste("held", destination));
        ASSERT_TRUE(waitUntil([&] { return field.text() == "held"; })) << field.text().toStdString();
        // Ctrl+A selects everything, then "x" replaces it; Shift+a is "A".
        ASSERT_TRUE(run("xdotool", { "key", "a" }));
        ASSERT_TRUE(run("xdotool", { "keyup", modifier }));
        ASSERT_TRUE(run("xdotool", { "key", "x" }));
        const QString expected = QByteArray(modifier) == "shift" ? "heldAx" : "x";
        EXPECT_TRUE(waitUntil([&] { return field.text() == expected; })) << field.text().toStdString();
    }
}

TEST_F(X11PasteTest, WithoutTheCapturedFieldOrItsWindowTheTextIsOnlyCopied)
{
    QLineEdit field;
    ASSERT_TRUE(showAndWait(field));
    ASSERT_TRUE(focus(*platform.workspace, field));
    SystemIntegration::PasteDestination noField { ownApplication(field), std::nullopt };
    EXPECT_FALSE(paste("copied only", noField));

    auto destination = SystemIntegration::captureDestination(platform, std::nullopt, true);
    ASSERT_TRUE(destination && destination->focusedElement);
    destination->focusedElement->window = 0x7fffff; // no such window
    EXPECT_FALSE(paste("copied only", destination));

    // Nothing reached the field, and the clipboard holds the text.
    QProcess xclip;
    xclip.start("xclip", { "-o", "-selection", "clipboard" });
    ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }));
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), "copied only");
    EXPECT_EQ(field.text(), "");
}

TEST_F(X11PasteTest, IntoATerminalTheTextReachesTheProgramReadingFromIt)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("xterm").isEmpty()) << "xterm is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString typed = dir.filePath("typed");
    // A program in the terminal that keeps every character it reads, as it
    // comes (no line editing, no echo).
    QProcess xterm;
    xterm.start("xterm", { "-title", "shell", "-e", "sh", "-c", R"(stty -icanon -echo && exec cat > "$0")", typed });
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed); }, 30000)) << "the terminal did not start";
    ASSERT_TRUE(waitUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->processIdentifier == xterm.processId()
            && platform.accessibility->focusedElement(*front).has_value();
    }));
    const auto destination = SystemIntegration::captureDestination(platform, std::nullopt);
    ASSERT_TRUE(destination && destination->focusedElement);
    EXPECT_EQ(platform.accessibility->pasteShortcut(*destination->focusedElement), PasteShortcut::shiftInsert);

    // The user is back in a window of another program when the dictation ends.
    QLineEdit own;
    ASSERT_TRUE(showAndWait(own));
    ASSERT_TRUE(focus(*platform.workspace, own));
    EXPECT_EQ(platform.accessibility->pasteShortcut(*platform.accessibility->focusedElement(ownApplication(own))),
        PasteShortcut::controlV);

    EXPECT_TRUE(paste("echo dictated into a shell", destination));
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        QFile file(typed);
        received = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return received == "echo dictated into a shell";
    })) << received.constData();
    EXPECT_EQ(own.text(), "");
    xterm.kill();
    xterm.waitForFinished();
}

TEST_F(X11PasteTest, AWindowThatNamesNoProcessGetsThePasteWhileItIsThere)
{
    auto plain = std::make_unique<QLineEdit>();
    plain->setWindowTitle("plain X client");
    ASSERT_TRUE(showAndWait(*plain));
    // As a plain X client's window: no _NET_WM_PID.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XDeleteProperty(display, windowId(*plain), XInternAtom(display, "_NET_WM_PID", False));
    XSync(display, False);
    XCloseDisplay(display);

    const RunningApplication byWindow { 0, 0, windowId(*plain) };
    plain->setFocus();
    ASSERT_TRUE(platform.workspace->activate(byWindow));
    ASSERT_TRUE(waitUntil([&] {
        return plain->hasFocus() && platform.workspace->frontmostApplication() == byWindow
            && platform.accessibility->focusedElement(byWindow).has_value();
    }));
    const auto destination = SystemIntegration::captureDestination(platform, std::nullopt);
    ASSERT_TRUE(destination && destination->focusedElement);
    EXPECT_EQ(destination->app, byWindow);

    QLineEdit other;
    ASSERT_TRUE(showAndWait(other));
    ASSERT_TRUE(focus(*platform.workspace, other));
    EXPECT_FALSE(platform.workspace->isTerminated(byWindow));
    EXPECT_TRUE(paste("into a plain window", destination));
    EXPECT_TRUE(waitUntil([&] { return plain->text() == "into a plain window"; })) << plain->text().toStdString();
    EXPECT_EQ(other.text(), "");

    // Once the window is gone, its destination is only copied to.
    ASSERT_TRUE(focus(*platform.workspace, other));
    plain.reset();
    EXPECT_TRUE(waitUntil([&] { return platform.workspace->isTerminated(byWindow); }));
    EXPECT_FALSE(paste("after it closed", destination));
    EXPECT_EQ(other.text(), "");
}

// Not a test: the other application that the cross-process paste test starts
// (this executable again, with TOVALY_X11_PASTE_TARGET set; CTest leaves it
// out). It shows a text field, says its window, and reports what lands in it.
TEST(X11PasteTargetProcess, ShowsATextField)
{
    if (qEnvironmentVariableIsEmpty(targetEnvironment))
        GTEST_SKIP();
    QLineEdit field;
    field.setWindowTitle("paste target");
    field.show();
    QObject::connect(&field, &QLineEdit::textChanged,
        [](const QString& text) { std::cout << textLine.constData() << text.toStdString() << std::endl; });
    QEventLoop loop;
    QObject::connect(field.windowHandle(), &QWindow::visibleChanged, &loop, &QEventLoop::quit);
    if (!field.windowHandle()->isVisible())
        loop.exec();
    std::cout << windowLine.constData() << field.winId() << std::endl;
    // Serves until the parent ends it.
    loop.disconnect();
    loop.exec();
}

// The text field of another Qt application: this executable again (see
// X11PasteTargetProcess).
class TargetProcess {
public:
    TargetProcess()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(targetEnvironment, "1");
        m_process.setProcessEnvironment(environment);
        m_process.start(
            QCoreApplication::applicationFilePath(), { "--gtest_filter=X11PasteTargetProcess.ShowsATextField" });
    }
    QProcess& process() { return m_process; }
    const QByteArray& output() const { return m_output; }
    // The last line that starts so.
    std::optional<QByteArray> lineStartingWith(const QByteArray& prefix)
    {
        m_output += m_process.readAllStandardOutput();
        std::optional<QByteArray> last;
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(prefix))
                last = line.mid(prefix.size()).trimmed();
        }
        return last;
    }
    // Its window, once it has said it is shown.
    std::optional<unsigned long> window()
    {
        const auto line = lineStartingWith(windowLine);
        return line ? std::optional(line->toULong()) : std::nullopt;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST_F(X11PasteTest, APasteBringsAnotherApplicationBackAndLandsInItsField)
{
    TargetProcess targetProcess;
    QProcess& target = targetProcess.process();
    auto lineStartingWith = [&](const QByteArray& prefix) { return targetProcess.lineStartingWith(prefix); };
    const QByteArray& output = targetProcess.output();
    ASSERT_TRUE(waitUntil([&] { return targetProcess.window().has_value(); }));
    const RunningApplication other = application(target.processId(), *targetProcess.window());

    ASSERT_TRUE(platform.workspace->activate(other));
    ASSERT_TRUE(waitUntil([&] { return platform.workspace->frontmostApplication() == other; }));
    ASSERT_TRUE(waitUntil([&] { return platform.accessibility->focusedElement(other).has_value(); }));
    const auto destination = SystemIntegration::captureDestination(platform, std::nullopt);
    ASSERT_TRUE(destination.has_value());
    EXPECT_EQ(destination->app, other);
    EXPECT_EQ(destination->focusedElement, platform.accessibility->focusedElement(other));

    // The user comes back to Tovaly before the dictation ends.
    QLineEdit own;
    ASSERT_TRUE(showAndWait(own));
    ASSERT_TRUE(focus(*platform.workspace, own));

    EXPECT_TRUE(paste("Pasted across processes", destination));
    EXPECT_TRUE(waitUntil([&] { return lineStartingWith(textLine) == "Pasted across processes"; })) << output.data();
    EXPECT_EQ(own.text(), "");

    // A dictation started from this window goes to the window through which
    // the other application was last in front, and lands in its field.
    ASSERT_TRUE(focus(*platform.workspace, own));
    const auto fromHere = SystemIntegration::captureDestination(platform, other);
    ASSERT_TRUE(fromHere.has_value());
    EXPECT_EQ(fromHere->app, other);
    EXPECT_EQ(fromHere->focusedElement, (AccessibilityElement { other.processIdentifier, other.window }));
    EXPECT_TRUE(paste(" and from here", fromHere));
    EXPECT_TRUE(waitUntil([&] { return lineStartingWith(textLine) == "Pasted across processes and from here"; }))
        << output.data();
    EXPECT_EQ(own.text(), "");

    // Once that application has ended, the same destination is only copied to.
    target.kill();
    ASSERT_TRUE(target.waitForFinished());
    EXPECT_FALSE(paste("after it ended", destination));
}

// Before the keys, the program that is to get them is pinged, so that what it
// decided before (a dialog it is opening) has reached the X server. Qt
// programs send their answer to whoever listens for the root window itself,
// other toolkits to whoever listens for its children: both are heard. A
// window that does not say it answers pings is not pinged.
TEST_F(X11PasteTest, ProgramsThatAnswerPingsAreHeardAndOthersAreNotWaitedFor)
{
    TargetProcess qtProgram;
    ASSERT_TRUE(waitUntil([&] { return qtProgram.window().has_value(); }));
    const unsigned long qtWindow = *qtProgram.window();
    XTestKeyEvents keys;
    EXPECT_TRUE(keys.pingAndWait(qtWindow));
    EXPECT_TRUE(keys.pingAndWait(qtWindow)) << "a second ping is answered too";

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window plain = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, plain);
    XSync(display, False);
    EXPECT_FALSE(keys.pingAndWait(plain));
    XDestroyWindow(display, plain);
    XCloseDisplay(display);
}

} // namespace
