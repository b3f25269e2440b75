/*
 * Turns a caught exception into user-facing text: a TovalyError's own description, else what()
 * decoded from the local 8-bit encoding.
 */
#include "core/TovalyError.h"

QString describeError(const std::exception& error)
{
    if (const auto* tovalyError = dynamic_cast<const TovalyError*>(&error))
        return tovalyError->description();
    return QString::fromLocal8Bit(error.what());
}

QString describeError(const std::exception_ptr& failure)
{
    // Rethrowing lets the catch clauses pick the case; the std::exception branch reuses the
    // overload above.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return describeError(error);
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}
