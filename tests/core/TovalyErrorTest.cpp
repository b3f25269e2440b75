/*
 * Checks that describeError turns any captured failure into user-facing text. A TovalyError gives
 * its own message, and any other std::exception gives its what() text with the non-ASCII "é"
 * intact. Anything that is not an exception gives a fixed fallback sentence.
 */
#include "core/TovalyError.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(TovalyErrorTest, DescribesEachKindOfFailure)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString description;
    };
    const Case cases[] = {
        { "an error of Tovaly", std::make_exception_ptr(TovalyError(QStringLiteral("Das Mikrofon schweigt."))),
            QStringLiteral("Das Mikrofon schweigt.") },
        { "any other exception", std::make_exception_ptr(std::runtime_error("disk full: café")),
            QStringLiteral("disk full: café") },
        { "not an exception", std::make_exception_ptr(42), QStringLiteral("An unknown error occurred.") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeError(c.failure), c.description) << c.name;
}

TEST(TovalyErrorTest, AnErrorCaughtAsAnExceptionKeepsItsDescription)
{
    // The catch is by base reference, so this passes only if describeError, given a plain
    // std::exception, still yields the TovalyError's own message.
    try {
        throw TovalyError(QStringLiteral("Die Bibliothek ist beschädigt."));
    } catch (const std::exception& error) {
        EXPECT_EQ(describeError(error), QStringLiteral("Die Bibliothek ist beschädigt."));
    }
}
