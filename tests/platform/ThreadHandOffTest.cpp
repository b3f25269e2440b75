#include "platform/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

// A call queued from another thread to the main thread. Under
// ThreadSanitizer (scripts/test --tsan) what the call carries, written on
// the posting thread, must read as handed over: the main thread takes no
// other lock the sanitizer sees and joins the thread only afterwards.

namespace {

class Done : public QObject {
    Q_OBJECT
signals:
    void done();
};

} // namespace

TEST(ThreadHandOffTest, ACallPostedFromAnotherThreadIsMadeOnTheContextsThreadWithWhatItCarries)
{
    Done context;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id madeOn;
    QList<QString> received;
    std::thread poster([&context, &madeOn, &received] {
        QList<QString> words;
        for (int i = 0; i < 100; ++i)
            words.append(QStringLiteral("word %1").arg(i));
        auto counts = std::make_shared<std::vector<int>>(1000, 7);
        ThreadHandOff::post(&context, [&context, &madeOn, &received, words, counts] {
            madeOn = std::this_thread::get_id();
            received = words;
            received.append(QString::number(counts->at(999)));
            emit context.done();
        });
    });
    QEventLoop loop;
    QObject::connect(&context, &Done::done, &loop, &QEventLoop::quit);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit); // the call never came
    loop.exec();
    poster.join();
    EXPECT_EQ(madeOn, mainThread);
    ASSERT_EQ(received.size(), 101);
    EXPECT_EQ(received.front(), "word 0");
    EXPECT_EQ(received.back(), "7");
}

TEST(ThreadHandOffTest, ACallToAContextThatWentFirstIsDroppedUnmade)
{
    auto* context = new QObject;
    bool made = false;
    std::weak_ptr<std::vector<int>> carried;
    // Relaxed: the main thread learns that the call is queued without any
    // ordering the sanitizer could take for the hand-over.
    std::atomic<bool> posted { false };
    std::thread poster([&] {
        auto counts = std::make_shared<std::vector<int>>(1000, 7);
        carried = counts;
        ThreadHandOff::post(context, [&made, counts] { made = counts->at(0) == 7; });
        posted.store(true, std::memory_order_relaxed);
    });
    while (!posted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    delete context; // the queued call goes with the context's events, here
    poster.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(made);
    EXPECT_TRUE(carried.expired());
}

#include "ThreadHandOffTest.moc"
