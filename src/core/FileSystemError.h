#pragma once

#include "TovalyError.h"

// A file or folder cannot be examined, read, created or written.
class FileSystemError : public TovalyError {
public:
    // `errorCode` is the errno of the failed call, 0 when there is none.
    FileSystemError(QString description, int errorCode)
        : TovalyError(std::move(description))
        , m_errorCode(errorCode)
    {
    }

    // Throws "<what>: <the system's reason for errorCode>."
    [[noreturn]] static void raise(const QString& what, int errorCode)
    {
        throw FileSystemError(QStringLiteral("%1: %2.").arg(what, qt_error_string(errorCode)), errorCode);
    }

    int errorCode() const noexcept { return m_errorCode; }

private:
    int m_errorCode;
};
