#include "X11Fixture.h"
#include "platform/Clock.h"
#include "platform/desktop/Accessibility.h"
#include "platform/desktop/Workspace.h"
#include "platform/desktop/linux/LinuxDesktop.h"
#include "services/SystemIntegration.h"
#include "views/IndicatorWindow.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <qcoro/qcorotask.h>

// Pastes into real programs that people type into, on the private desktop:
// each gets the text exactly once, where the user was typing, and nothing
// else changes; a program whose dialog came up meanwhile gets nothing.

namespace {

using Why = SystemIntegration::PasteFailure;

const QString dictated = QStringLiteral("Dictated café — naïve 日本語");

class X11ProgramPasteTest : public X11Fixture {
protected:
    void SetUp() override
    {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(home.isValid());
        desktop = std::make_unique<LinuxDesktop>([] { return std::make_unique<IndicatorWindow>(); });
        desktop->install(platform);
        platform.clock = &clock;
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // Starts a program with a home of its own (its stock configuration) in a
    // UTF-8 locale.
    void start(const QString& executable, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LC_ALL", "C.UTF-8");
        environment.remove("VIMINIT");
        environment.remove("EXINIT");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(executable, arguments);
    }

    // Waits until the program's window is in front and its focused element
    // known, and answers where a dictation beginning now would be pasted.
    std::optional<SystemIntegration::PasteDestination> waitForFrontAndCapture()
    {
        const bool inFront = waitUntil(
            [&] {
                const auto front = platform.workspace->frontmostApplication();
                return front && front->processIdentifier == program.processId()
                    && platform.accessibility->focusedElement(*front).has_value();
            },
            60000);
        if (!inFront)
            return std::nullopt;
        return SystemIntegration::captureDestination(platform, std::nullopt);
    }

    SystemIntegration::PasteResult paste(const QString& text, std::optional<SystemIntegration::PasteDestination> to)
    {
        return QCoro::waitFor(SystemIntegration::paste(platform, text, std::move(to)));
    }

    // Runs a helper program to its end; its standard output, or none when it failed.
    static std::optional<QString> output(const QString& executable, const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(environment);
        process.start(executable, arguments);
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000))
            return std::nullopt;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static QString clipboardText() { return output("xclip", { "-o", "-selection", "clipboard" }).value_or(""); }

    QTemporaryDir home;
    QProcess program;
    SystemClock clock;
    Platform platform;
    std::unique_ptr<LinuxDesktop> desktop;
};

// A file longer than a window, so that a scroll would show.
QString notes()
{
    QString text;
    for (int line = 1; line <= 120; ++line)
        text += QStringLiteral("line %1 of the notes\n").arg(line);
    return text;
}

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// GNU Emacs, stock configuration (-Q): Ctrl+V would scroll a page and
// insert nothing.
TEST_F(X11ProgramPasteTest, GnuEmacsGetsTheTextOnceAtPointWithoutScrolling)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("emacs").isEmpty()) << "GNU Emacs is not installed";
    ASSERT_FALSE(QStandardPaths::findExecutable("emacsclient").isEmpty()) << "emacsclient is not installed";
    const QString file = home.filePath("notes.txt");
    const QString state = home.filePath("state");
    writeFile(file, notes());
    // A server to ask for the buffer, its point, the window's first line and
    // whether a region or the minibuffer is active, written out in UTF-8.
    const QString setup = QStringLiteral(R"((progn
  (setq server-socket-dir "%1")
  (server-start)
  (defun tovaly-state ()
    (let* ((buffer (get-buffer "notes.txt"))
           (text (with-current-buffer buffer
                   (format "%d %d %s %s\n%s" (point) (window-start (get-buffer-window buffer))
                           (if (region-active-p) "region" "no-region")
                           (if (active-minibuffer-window) "minibuffer" "no-minibuffer")
                           (buffer-string))))
           (coding-system-for-write 'utf-8-unix))
      (with-temp-file "%2" (insert text))
      t)))
)")
                              .arg(home.path(), state);
    start("emacs", { "-Q", "--geometry", "90x30", "--eval", setup, "+3:5", file });
    const QString socket = home.filePath("server");
    auto readState = [&]() -> std::optional<QString> {
        if (!output("emacsclient", { "--socket-name", socket, "--eval", "(tovaly-state)" }))
            return std::nullopt;
        QFile stateFile(state);
        if (!stateFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(stateFile.readAll());
    };
    std::optional<QString> before;
    ASSERT_TRUE(waitUntil([&] { return (before = readState()).has_value(); }, 60000)) << "Emacs did not start";
    const auto destination = waitForFrontAndCapture();
    ASSERT_TRUE(destination && destination->focusedElement) << "Emacs did not come to the front";
    EXPECT_EQ(platform.accessibility->pasteShortcut(*destination->focusedElement), PasteShortcut::shiftInsert);
    // Point is on line 3 after "line": character 2 × 20 + 5 = 45 (Emacs counts from 1).
    ASSERT_TRUE(before->startsWith("45 1 no-region no-minibuffer\n")) << before->toStdString();

    EXPECT_TRUE(paste(dictated, destination).pasted());
    QString expected = notes();
    expected.insert(44, dictated);
    const QString after = QStringLiteral("%1 1 no-region no-minibuffer\n%2").arg(45 + dictated.size()).arg(expected);
    std::optional<QString> now;
    EXPECT_TRUE(waitUntil([&] { return (now = readState()) == after; }, 20000)) << now.value_or("").toStdString();
    EXPECT_EQ(clipboardText(), dictated);
}

// gvim, Debian's stock configuration: Ctrl+V would start a Visual Block in
// Normal mode and, in Insert mode, quote the next key the user types.
TEST_F(X11ProgramPasteTest, GvimGetsTheTextOnceAtTheCursorInEitherModeAndTheNextKeyWorks)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("gvim").isEmpty()) << "gvim is not installed";
    const QString file = home.filePath("notes.txt");
    writeFile(file, QStringLiteral("first line\nsecond line\nthird line\n"));
    const QString server = QStringLiteral("TOVALYTEST%1").arg(QCoreApplication::applicationPid());
    start("gvim", { "-f", "--servername", server, file });
    auto ask = [&](const QString& expression) {
        return output("gvim", { "--servername", server, "--remote-expr", expression }).value_or("?").trimmed();
    };
    auto lines = [&] { return ask(R"(join(getline(1, '$'), '|'))"); };
    ASSERT_TRUE(waitUntil([&] { return lines() == "first line|second line|third line"; }, 60000))
        << "gvim did not start";
    const auto destination = waitForFrontAndCapture();
    ASSERT_TRUE(destination && destination->focusedElement) << "gvim did not come to the front";
    EXPECT_EQ(platform.accessibility->pasteShortcut(*destination->focusedElement), PasteShortcut::shiftInsert);
    ASSERT_EQ(ask("mode()"), "n");

    // Normal mode: the text goes in once (stock gvim pastes there where the
    // mouse last clicked: nowhere yet, so at the top, where the cursor is),
    // and Normal mode stays.
    EXPECT_TRUE(paste(dictated, destination).pasted());
    const QString first = dictated + "first line|second line|third line";
    EXPECT_TRUE(waitUntil([&] { return lines() == first; }, 20000)) << lines().toStdString();
    EXPECT_EQ(ask("mode()"), "n");

    // Insert mode at the end of the line: the text goes in, Insert mode stays.
    ASSERT_TRUE(run("xdotool", { "key", "--clearmodifiers", "A" }));
    ASSERT_TRUE(waitUntil([&] { return ask("mode()") == "i"; }));
    EXPECT_TRUE(paste(" and more", destination).pasted());
    const QString second = dictated + "first line and more|second line|third line";
    EXPECT_TRUE(waitUntil([&] { return lines() == second; }, 20000)) << lines().toStdString();
    EXPECT_EQ(ask("mode()"), "i");

    // The next key the user types does what it always does.
    ASSERT_TRUE(run("xdotool", { "key", "Escape" }));
    EXPECT_TRUE(waitUntil([&] { return ask("mode()") == "n"; })) << ask("mode()").toStdString();
    EXPECT_EQ(lines(), second);
}

// gvim without a configuration that maps Shift+Insert (started with
// --clean, or on a system without Debian's vimrc): that key would insert the
// text "<S-Insert>", and Ctrl+V is no paste either. Nothing is typed, and the
// text is left on the clipboard.
TEST_F(X11ProgramPasteTest, GvimWithoutAShiftInsertMappingIsLeftAloneAndTheTextCopied)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("gvim").isEmpty()) << "gvim is not installed";
    const QString file = home.filePath("notes.txt");
    writeFile(file, QStringLiteral("first line\nsecond line\n"));
    const QString server = QStringLiteral("TOVALYCLEAN%1").arg(QCoreApplication::applicationPid());
    start("gvim", { "--clean", "-f", "--servername", server, file });
    auto ask = [&](const QString& expression) {
        return output("gvim", { "--servername", server, "--remote-expr", expression }).value_or("?").trimmed();
    };
    auto lines = [&] { return ask(R"(join(getline(1, '$'), '|'))"); };
    ASSERT_TRUE(waitUntil([&] { return lines() == "first line|second line"; }, 60000)) << "gvim did not start";
    const auto destination = waitForFrontAndCapture();
    ASSERT_TRUE(destination && destination->focusedElement) << "gvim did not come to the front";
    EXPECT_EQ(platform.accessibility->pasteShortcut(*destination->focusedElement), std::nullopt);

    for (const char* mode : { "n", "i" }) {
        SCOPED_TRACE(mode);
        if (QByteArray(mode) == "i") {
            ASSERT_TRUE(run("xdotool", { "key", "--clearmodifiers", "A" }));
            ASSERT_TRUE(waitUntil([&] { return ask("mode()") == "i"; }));
        }
        EXPECT_EQ(paste(dictated, destination), SystemIntegration::PasteResult { Why::noPasteKey });
        EXPECT_EQ(clipboardText(), dictated);
        EXPECT_EQ(lines(), "first line|second line");
        EXPECT_EQ(ask("mode()"), mode);
    }
}

// A GTK program of the test's own that opens a modal dialog with a text
// entry on request, and reports what lands in its fields.
class GtkTarget {
public:
    explicit GtkTarget(QProcess& process)
        : m_process(process)
    {
        m_process.start("/usr/bin/python3", { QStringLiteral(TOVALY_SOURCE_DIR "/tests/platform/x11/gtk_dialog_target.py") });
    }

    // The value of the last line that starts with the word, if any.
    std::optional<QString> last(const QString& word)
    {
        m_output += m_process.readAllStandardOutput();
        std::optional<QString> value;
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(word.toUtf8() + ' '))
                value = QString::fromUtf8(line.mid(word.size() + 1));
        }
        return value;
    }
    // The text of a field, from its last report (JSON text).
    QString field(const QString& word)
    {
        const std::optional<QString> json = last(word);
        return json ? QJsonDocument::fromJson(("[" + *json + "]").toUtf8()).array().at(0).toString() : QString();
    }
    // Whether the program has said this line.
    bool said(const QByteArray& line)
    {
        last(QString());
        return m_output.split('\n').contains(line);
    }
    void tell(const QByteArray& command) { m_process.write(command + '\n'); }
    QByteArray output() const { return m_output; }

private:
    QProcess& m_process;
    QByteArray m_output;
};

TEST_F(X11ProgramPasteTest, AModalDialogThatOpenedDuringTheDictationGetsNothingAndTheTextIsCopied)
{
    ASSERT_TRUE(QFile::exists("/usr/bin/python3")) << "python3 with GTK 3 (python3-gi, gir1.2-gtk-3.0) is not installed";
    GtkTarget target(program);
    ASSERT_TRUE(waitUntil([&] { return target.last("window").has_value(); }, 60000))
        << "the GTK program did not start: " << program.readAllStandardError().constData();
    const quint64 window = target.last("window")->toULongLong();
    const auto destination = waitForFrontAndCapture();
    ASSERT_TRUE(destination && destination->focusedElement);
    ASSERT_EQ(destination->app.window, window);

    // The program opens its dialog while the user speaks.
    target.tell("dialog");
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto dialog = target.last("dialog");
            const auto front = platform.workspace->frontmostApplication();
            return dialog && front && QString::number(front->window) == *dialog;
        },
        30000))
        << "the dialog did not come to the front: " << target.output().constData();

    EXPECT_EQ(paste(dictated, destination), SystemIntegration::PasteResult { Why::anotherWindowActive });
    EXPECT_EQ(clipboardText(), dictated);

    // Once the dialog is gone the same destination is pasted into: the text
    // arrives once in the view, and the dialog's entry never had any of it.
    target.tell("close");
    ASSERT_TRUE(waitUntil([&] { return target.last("dialog") == "closed"; }, 30000));
    ASSERT_TRUE(waitUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->window == window;
    })) << "the window did not come back to the front";
    EXPECT_TRUE(paste(dictated, destination).pasted());
    EXPECT_TRUE(waitUntil([&] { return target.field("view") == dictated; }, 20000)) << target.output().constData();
    EXPECT_FALSE(target.last("entry").has_value()) << target.output().constData();
}

// The real key events, with a step of the test's own just before the keys
// are sent, or just after.
class HookedKeyEvents final : public KeyEvents {
public:
    explicit HookedKeyEvents(KeyEvents& real)
        : m_real(real)
    {
    }
    quint64 windowMark() override { return m_real.windowMark(); }
    bool windowOpenedSince(const RunningApplication& application, quint64 mark) override
    {
        return m_real.windowOpenedSince(application, mark);
    }
    std::chrono::milliseconds settleTime() const override { return m_real.settleTime(); }
    KeyDelivery postPasteShortcut(PasteShortcut shortcut, const KeyTarget& target) override
    {
        if (before)
            before();
        const KeyDelivery delivery = m_real.postPasteShortcut(shortcut, target);
        if (after)
            after();
        return delivery;
    }

    std::function<void()> before;
    std::function<void()> after;

private:
    KeyEvents& m_real;
};

// The GTK program in front, with the real key events behind a step of the test's own.
class X11DialogPasteTest : public X11ProgramPasteTest {
protected:
    void SetUp() override
    {
        X11ProgramPasteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        target.emplace(program);
        ASSERT_TRUE(waitUntil([&] { return target->last("window").has_value(); }, 60000))
            << "the GTK program did not start: " << program.readAllStandardError().constData();
        destination = waitForFrontAndCapture();
        ASSERT_TRUE(destination && destination->focusedElement);
        keys.emplace(*platform.keyEvents);
        platform.keyEvents = &*keys;
    }

    std::optional<GtkTarget> target;
    std::optional<SystemIntegration::PasteDestination> destination;
    std::optional<HookedKeyEvents> keys;
};

// The program opens its modal dialog at the last instant before the keys:
// its toolkit already sends keys to the dialog, while the window manager has
// not made it the active window yet. The dialog gets nothing.
TEST_F(X11DialogPasteTest, ADialogThatOpensAtTheLastInstantBeforeTheKeysGetsNothing)
{
    bool showing = false;
    keys->before = [&] {
        target->tell("dialog");
        showing = waitUntil([&] { return target->said("showing"); }, 30000);
    };
    EXPECT_EQ(paste(dictated, destination), SystemIntegration::PasteResult { Why::anotherWindowActive });
    ASSERT_TRUE(showing) << target->output().constData();
    EXPECT_EQ(clipboardText(), dictated);
    // Whatever was on its way has landed by the time the dialog is up.
    ASSERT_TRUE(waitUntil([&] { return target->last("dialog").has_value(); }, 30000));
    // Keys sent before this would have been handled by now.
    target->tell("ping");
    ASSERT_TRUE(waitUntil([&] { return target->said("pong"); }, 30000));
    EXPECT_FALSE(target->last("entry").has_value()) << target->output().constData();
    EXPECT_FALSE(target->last("view").has_value()) << target->output().constData();
}

// The dialog opens just after the keys have gone: they may have reached it
// or the view, and the answer says that nobody can tell, not that the text
// was pasted.
TEST_F(X11DialogPasteTest, ADialogThatOpensJustAfterTheKeysMakesTheOutcomeUnknown)
{
    keys->after = [&] { target->tell("dialog"); };
    EXPECT_EQ(paste(dictated, destination), SystemIntegration::PasteResult { Why::outcomeUnknown })
        << target->output().constData();
    ASSERT_TRUE(waitUntil([&] { return target->last("dialog").has_value(); }, 30000));
    // The text went to one of the two, once.
    EXPECT_TRUE(waitUntil([&] { return (target->field("view") == dictated) != (target->field("entry") == dictated); },
        20000))
        << target->output().constData();
}

} // namespace
