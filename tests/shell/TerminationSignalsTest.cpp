#include "shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QList>
#include <csignal>
#include <gtest/gtest.h>

// Each termination signal reaches the main loop as terminationRequested, and
// the process goes on running until the application decides to quit.
TEST(TerminationSignalsTest, EachSignalArrivesOnTheMainLoop)
{
    TerminationSignals termination;
    ASSERT_TRUE(termination.isInstalled());
    QList<int> received;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int n) { received << n; });

    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        ASSERT_EQ(std::raise(signalNumber), 0);
    // The handler has written to the pipe before raise returned; one pass of
    // the event loop delivers it.
    QCoreApplication::processEvents();

    EXPECT_EQ(received, (QList<int> { SIGTERM, SIGINT, SIGHUP }));
}
