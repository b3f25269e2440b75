#include "shell/TerminationSignals.h"
#include "shell/TovalyApp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Like the setup sheet, a window that will not be closed.
class RefusingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

} // namespace

// A logout (SIGTERM) ends the run even while a window refuses to close; the
// store's shutdown then runs from aboutToQuit.
TEST(ApplicationQuitTest, ATerminationSignalEndsTheRunWhileAWindowRefusesToClose)
{
    RefusingWindow sheet;
    sheet.show();
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &TovalyApp::terminateApplication);
    bool aboutToQuit = false;
    const auto connection
        = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&aboutToQuit] { aboutToQuit = true; });

    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // A safety net only: a run that does not end fails instead of hanging.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(aboutToQuit);
    QObject::disconnect(connection);
}
