#pragma once

#include "platform/desktop/RunningApplication.h"

#include <QObject>
#include <optional>

// The running applications of the desktop: which one is in front, when another
// one becomes active, and bringing one to the front.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // The application whose window is active, if the desktop says which.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // This process's id.
    virtual qint64 ownProcessIdentifier() const = 0;
    // True once the application's process has ended (or its id now names another process).
    virtual bool isTerminated(const RunningApplication& application) const = 0;
    // Whether the two are windows of one program: the same process, or, for
    // windows that name no process, one a dialog (transient) of the other or
    // both made by the same client.
    virtual bool isSameProgram(const RunningApplication& first, const RunningApplication& second) const
    {
        return first.isSameProcess(second);
    }
    // Asks the desktop to bring the application's window to the front. False
    // when it cannot be asked: the process or the window is gone, or the
    // window now belongs to another process.
    virtual bool activate(const RunningApplication& application) = 0;

signals:
    // An application became active (emitted on the main thread).
    void applicationActivated(const RunningApplication& application);
};
