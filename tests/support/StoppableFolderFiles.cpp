/*
 * Counts each create, rename and remove handed to the real POSIX folder files. Once a limit is set
 * and reached, it refuses later ones with EIO without touching the disk, and fires a one-shot
 * callback either right after the last allowed change or when the next one is tried. A second part
 * lowers three file-permission capabilities of the calling thread while an object lives, and
 * raises the permitted ones again when it is destroyed.
 */
#include "StoppableFolderFiles.h"

#include <cerrno>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

void StoppableFolderFiles::stopAfter(int steps, bool beforeNext, std::function<void()> onStop)
{
    m_limit = steps;
    m_beforeNext = beforeNext;
    m_onStop = std::move(onStop);
    // Without beforeNext, a limit already reached (three changes counted, then stopAfter(3)) stops
    // at once, since no later change would trigger the stop.
    if (m_steps >= steps && !beforeNext)
        stop();
}

void StoppableFolderFiles::stop()
{
    // The flag makes onStop run at most once, however many later calls are refused.
    if (m_stopped)
        return;
    m_stopped = true;
    if (m_onStop)
        m_onStop();
}

bool StoppableFolderFiles::step()
{
    if (m_stopped)
        return false;
    if (m_limit && m_steps >= *m_limit) {
        stop();
        return false;
    }
    ++m_steps;
    return true;
}

int StoppableFolderFiles::change(const std::function<int()>& real)
{
    if (!step())
        return EIO;
    const int error = real();
    // Example: stopAfter(2, false) lets the second change run, then stops here. With beforeNext,
    // nothing stops here; step() stops when the third change is tried, and that change returns
    // EIO.
    if (m_limit && m_steps == *m_limit && !m_beforeNext)
        stop();
    return error;
}

int StoppableFolderFiles::create(int folder, const QString& name, const QByteArray& data)
{
    return change([&] { return m_real.create(folder, name, data); });
}

int StoppableFolderFiles::rename(int folder, const QString& from, const QString& to)
{
    return change([&] { return m_real.rename(folder, from, to); });
}

int StoppableFolderFiles::remove(int folder, const QString& name)
{
    return change([&] { return m_real.remove(folder, name); });
}

namespace {

constexpr unsigned overrides[] = { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER };

bool readCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool writeCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

WithoutPermissionOverride::WithoutPermissionOverride()
{
    __user_cap_data_struct data[2] {};
    if (!readCapabilities(data))
        return;
    bool had = false;
    for (const unsigned capability : overrides) {
        // Each capability picks its 32-bit word by division and its bit by remainder; a capability
        // numbered 33 would be bit 1 of word 1.
        const __u32 bit = 1u << (capability % 32);
        had = had || (data[capability / 32].effective & bit);
        data[capability / 32].effective &= ~bit;
    }
    // None of the three was in effect, so there is nothing to drop; m_dropped stays false and the
    // destructor leaves the capabilities alone.
    if (!had) {
        m_held = true;
        return;
    }
    m_dropped = writeCapabilities(data);
    m_held = m_dropped;
}

WithoutPermissionOverride::~WithoutPermissionOverride()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] {};
    if (!readCapabilities(data))
        return;
    for (const unsigned capability : overrides) {
        const __u32 bit = 1u << (capability % 32);
        // Only bits that the permitted set still holds come back into effect.
        data[capability / 32].effective |= data[capability / 32].permitted & bit;
    }
    writeCapabilities(data);
}
