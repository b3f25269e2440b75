#pragma once

#include "TovalyError.h"

// The library file, or a value in it, is not a valid library document: it is
// not JSON, a required key is missing or null, a value has the wrong JSON type,
// or a date, an identifier or a number is not in the form the library writes.
class DecodingError : public TovalyError {
public:
    // `codingPath` names the value at fault ("history[2].duration"), empty for
    // the document as a whole; `problem` completes the sentence ("is missing").
    DecodingError(const QString& codingPath, const QString& problem)
        : TovalyError(codingPath.isEmpty()
                ? QStringLiteral("The library file is damaged: %1.").arg(problem)
                : QStringLiteral("The library file is damaged: \u201C%1\u201D %2.").arg(codingPath, problem))
        , m_codingPath(codingPath)
    {
    }

    const QString& codingPath() const noexcept { return m_codingPath; }

private:
    QString m_codingPath;
};
