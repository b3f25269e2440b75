#include "X11Fixture.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>

void X11Fixture::SetUp()
{
    if (qEnvironmentVariableIsEmpty("TOVALY_TEST_X11"))
        GTEST_SKIP() << "needs the private desktop of scripts/with-desktop (TOVALY_TEST_X11)";
}

bool X11Fixture::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!condition()) {
        if (!deadline.isActive())
            return false;
        // Wait for events, at most 10 ms at a time, then look again.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool X11Fixture::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool X11Fixture::showAndWait(QWidget& window)
{
    window.show();
    return waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

unsigned long X11Fixture::windowId(const QWidget& widget)
{
    return widget.window()->winId();
}
