#pragma once

#include "TovalyError.h"

// Thrown by an asynchronous operation whose caller cancelled it (through its
// CancellationToken), or that was broken off on its own behalf (a watchdog).
class CancellationError : public TovalyError {
public:
    CancellationError()
        : TovalyError(QStringLiteral("The operation was cancelled."))
    {
    }
};
