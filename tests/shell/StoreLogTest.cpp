/*
 * Checks that the store's status and error messages reach the tovaly log categories. SetUp points
 * a global list at the fixture's messages and installs a handler that collects tovaly messages
 * into it. TearDown restores the previous handler and clears the filter rules, so later tests
 * start with the default, quiet categories.
 */
#include "shell/StoreLog.h"

#include "StoreFixture.h"
#include "platform/Logging.h"

#include <QLoggingCategory>

namespace {

struct Logged {
    QtMsgType type;
    QString category;
    QString message;
    bool operator==(const Logged&) const = default;
};
// Non-null only between SetUp and TearDown; otherwise keep records nothing.
QList<Logged>* logged = nullptr;

void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Messages from categories not starting with "tovaly." are dropped, so other Qt output does
    // not upset the comparisons.
    if (logged && QLatin1String(context.category).startsWith(QLatin1String("tovaly.")))
        logged->append({ type, QString::fromLatin1(context.category), message });
}

class StoreLogTest : public StoreFixture {
protected:
    void SetUp() override
    {
        // The store is made before the handler goes in, so nothing logged while making it is
        // collected.
        makeStore();
        logged = &messages;
        previous = qInstallMessageHandler(keep);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        logged = nullptr;
        // Empty rules undo a test's setFilterRules call.
        QLoggingCategory::setFilterRules(QString());
    }

    QList<Logged> messages;
    QtMessageHandler previous = nullptr;
};

TEST_F(StoreLogTest, TheCategoriesAreQuietUnlessTurnedOn)
{
    EXPECT_FALSE(tovalyStore().isWarningEnabled());
    EXPECT_FALSE(tovalyPaste().isInfoEnabled());
    EXPECT_TRUE(tovalyStore().isCriticalEnabled());
    StoreLog log(store());
    store().setErrorMessage(QStringLiteral("Could not save the library."));
    // Under the default rules the error is not written, because warnings are off.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(StoreLogTest, WhatTheWindowSaysIsWrittenOnceEach)
{
    QLoggingCategory::setFilterRules(QStringLiteral("tovaly.*=true"));
    store().setStatusMessage(QStringLiteral("Ready."));
    // The status set before this line is still expected first, so StoreLog writes the current
    // status when it is constructed.
    StoreLog log(store());
    store().setErrorMessage(QStringLiteral("Could not save the library."));
    store().setErrorMessage(QStringLiteral("Could not save the library."));
    store().setStatusMessage(std::nullopt);
    store().setStatusMessage(QStringLiteral("Saved and copied."));
    store().setErrorMessage(std::nullopt);
    store().setErrorMessage(QStringLiteral("Could not save the library."));

    // The repeated error appears once, clearing writes nothing, and the same error set again after
    // clearing is written again.
    EXPECT_EQ(messages,
        (QList<Logged> {
            { QtInfoMsg, "tovaly.store", "Status: Ready." },
            { QtWarningMsg, "tovaly.store", "Error: Could not save the library." },
            { QtInfoMsg, "tovaly.store", "Status: Saved and copied." },
            { QtWarningMsg, "tovaly.store", "Error: Could not save the library." },
        }));
}

} // namespace
