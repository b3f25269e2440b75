// Test entry for tests that need only QtCore: one QCoreApplication for the
// whole run so that event loops, timers and queued calls work.
#include <QCoreApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
