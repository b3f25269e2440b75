#include "shell/SingleInstance.h"

#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

using Claim = SingleInstance::Claim;

class SingleInstanceTest : public ::testing::Test {
protected:
    // A name of this test's own, so that a Tovaly running on the same bus is not disturbed.
    const QString serviceName = QStringLiteral("org.tovaly.Test.i") + QUuid::createUuid().toString(QUuid::Id128);
    QTemporaryDir home;
    QString folder() const { return home.filePath("Tovaly"); }

    // Its own connection to the session bus, as each launch has.
    static QDBusConnection bus(const QString& name)
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
    // A connection that never reaches a bus: a process started without one.
    static QDBusConnection noBus() { return QDBusConnection(QStringLiteral("no bus")); }
};

TEST_F(SingleInstanceTest, ALaterLaunchOnTheSameBusHandsOverToTheRunningOne)
{
    const QDBusConnection firstBus = bus("first launch");
    const QDBusConnection secondBus = bus("second launch");
    if (!firstBus.isConnected())
        GTEST_SKIP() << "no session bus";
    auto first = std::make_unique<SingleInstance>(folder(), firstBus, serviceName);
    int activations = 0;
    QObject::connect(first.get(), &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_EQ(first->claim(), Claim::primary);
    EXPECT_TRUE(QFile::exists(first->lockFilePath()));

    SingleInstance second(folder(), secondBus, serviceName);
    EXPECT_EQ(second.claim(), Claim::handedOver);
    EXPECT_TRUE(EventLoopWait::until([&] { return activations == 1; }));
    // The name stays with the running copy.
    EXPECT_EQ(secondBus.interface()->serviceOwner(serviceName).value(), firstBus.baseService());

    // Once the first has ended, a launch runs on its own.
    first.reset();
    SingleInstance third(folder(), bus("third launch"), serviceName);
    EXPECT_EQ(third.claim(), Claim::primary);
    QDBusConnection::disconnectFromBus("first launch");
    QDBusConnection::disconnectFromBus("second launch");
    QDBusConnection::disconnectFromBus("third launch");
}

// A copy that holds the name but does not serve the call (hung, say): the
// later launch says it was not answered instead of claiming a hand-over.
TEST_F(SingleInstanceTest, ALaterLaunchThatIsNotAnsweredSaysSo)
{
    QDBusConnection holderBus = bus("silent holder");
    const QDBusConnection secondBus = bus("unanswered launch");
    if (!holderBus.isConnected())
        GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(holderBus.registerService(serviceName));

    SingleInstance second(folder(), secondBus, serviceName);
    EXPECT_EQ(second.claim(), Claim::notAnswered);
    QDBusConnection::disconnectFromBus("silent holder");
    QDBusConnection::disconnectFromBus("unanswered launch");
}

TEST_F(SingleInstanceTest, CopiesThatCannotReachEachOtherShareNoLibrary)
{
    SingleInstance first(folder(), noBus(), serviceName);
    ASSERT_EQ(first.claim(), Claim::primary);
    SingleInstance second(folder(), noBus(), serviceName);
    EXPECT_EQ(second.claim(), Claim::libraryInUse);
    // Another library is another matter.
    SingleInstance elsewhere(home.filePath("other/Tovaly"), noBus(), serviceName);
    EXPECT_EQ(elsewhere.claim(), Claim::primary);
}

// Not a test: the copy that the test below kills (this executable again, with
// TOVALY_TEST_LOCK_HOLDER naming the folder; CTest leaves it out). It takes
// the library's lock, says so, and runs until it is killed.
TEST(SingleInstanceHolderProcess, HoldsTheLock)
{
    const QString folder = qEnvironmentVariable("TOVALY_TEST_LOCK_HOLDER");
    if (folder.isEmpty())
        GTEST_SKIP();
    SingleInstance holder(folder, QDBusConnection(QStringLiteral("no bus")));
    ASSERT_EQ(holder.claim(), Claim::primary);
    std::cout << "locked" << std::endl;
    QEventLoop().exec();
}

TEST_F(SingleInstanceTest, TheLockOfACopyThatWasKilledDoesNotKeepTheNextOneOut)
{
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TOVALY_TEST_LOCK_HOLDER", folder());
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=SingleInstanceHolderProcess.*" });
    QByteArray output;
    ASSERT_TRUE(EventLoopWait::until([&] {
        output += holder.readAllStandardOutput();
        return output.contains("locked\n");
    })) << output.constData();
    SingleInstance meanwhile(folder(), noBus(), serviceName);
    EXPECT_EQ(meanwhile.claim(), Claim::libraryInUse);

    // Killed: no chance to let go of the lock file.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    ASSERT_TRUE(QFile::exists(folder() + "/tovaly.lock"));
    SingleInstance next(folder(), noBus(), serviceName);
    EXPECT_EQ(next.claim(), Claim::primary);
}

} // namespace
