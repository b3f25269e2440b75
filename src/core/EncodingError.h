#pragma once

#include "TovalyError.h"

// A value cannot be written to the library file as it is (a duration that is
// not a finite number, a date that is not valid); nothing is written.
class EncodingError : public TovalyError {
public:
    EncodingError(const QString& codingPath, const QString& problem)
        : TovalyError(QStringLiteral("The library could not be saved: \u201C%1\u201D %2.").arg(codingPath, problem))
        , m_codingPath(codingPath)
    {
    }

    const QString& codingPath() const noexcept { return m_codingPath; }

private:
    QString m_codingPath;
};
