#pragma once

#include "platform/files/PosixFolderFiles.h"

#include <functional>
#include <optional>

// The real folder files, with a crash that the test places: it counts the
// calls that change the disk, and once `stopAfter(k)` is set, the steps after
// the k-th change nothing any more (they fail with EIO), as if the process had
// been killed there. `onStop` runs once, at the moment of the kill: right
// after step k, or, with `beforeNext`, just before step k + 1 would have run,
// so that what the process does between two steps falls on one side or the
// other.
class StoppableFolderFiles : public FolderFiles {
public:
    void stopAfter(int steps, bool beforeNext, std::function<void()> onStop);
    // No crash, and the count starts again.
    void reset() { *this = StoppableFolderFiles(); }
    int steps() const { return m_steps; }
    bool stopped() const { return m_stopped; }

    int openFolder(const QString& path) override { return m_real.openFolder(path); }
    int openFolderIn(int folder, const QString& name) override { return m_real.openFolderIn(folder, name); }
    void close(int descriptor) override { m_real.close(descriptor); }
    Kind kind(int folder, const QString& name) override { return m_real.kind(folder, name); }
    QList<Entry> entries(int folder) override { return m_real.entries(folder); }
    std::optional<QByteArray> read(int folder, const QString& name, qsizetype limit) override
    {
        return m_real.read(folder, name, limit);
    }
    int create(int folder, const QString& name, const QByteArray& data) override;
    int rename(int folder, const QString& from, const QString& to) override;
    int remove(int folder, const QString& name) override;

private:
    // Whether the step may run; counts it.
    bool step();
    void stop();
    // Runs one step that changes the disk, unless the crash came before it.
    int change(const std::function<int()>& real);

    PosixFolderFiles m_real;
    int m_steps = 0;
    std::optional<int> m_limit;
    bool m_beforeNext = false;
    bool m_stopped = false;
    std::function<void()> m_onStop;
};

// Takes from the calling thread the power to pass over file permissions
// (what root has), for as long as the object lives, so that a folder of mode
// 0555 refuses this process as it refuses its owner. Does nothing for a
// process that never had that power.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    ~WithoutPermissionOverride();
    // Whether the thread is now held to permissions.
    bool isHeld() const { return m_held; }

private:
    bool m_dropped = false;
    bool m_held = false;
};
