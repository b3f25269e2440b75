#include "platform/speech/linux/FreshLargeBlocks.h"

#include <cstdlib>
#include <malloc.h>
#include <mutex>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool underSanitizer = true;
#else
constexpr bool underSanitizer = false;
#endif
#else
constexpr bool underSanitizer = false;
#endif

// The blocks held are 64 MB (as much as one heap of a thread's arena
// holds) down to FreshLargeBlocks::largeBlock, and each costs a page or two
// of bookkeeping.
constexpr std::size_t largestHeld = 64 * 1024 * 1024;
constexpr int mostHeld = 256;
// How many calls in a row must find no free block that fits.
constexpr int lastLooks = 4;

} // namespace

void FreshLargeBlocks::setThreshold()
{
    static std::once_flag fixed;
    std::call_once(fixed, [] { mallopt(M_MMAP_THRESHOLD, int(largeBlock)); });
}

bool FreshLargeBlocks::active()
{
    return !underSanitizer;
}

FreshLargeBlocks::FreshLargeBlocks()
{
    if (!active())
        return;
    setThreshold();
    // A block mapped on its own means that malloc found no free block that
    // fits among those it looked at; it looks at a bounded number of the
    // blocks freed last at each call, so a few calls in a row must say so
    // before a smaller size is tried. Large free blocks go in few calls.
    std::size_t size = largestHeld;
    int mapped = 0;
    while (size >= largeBlock && int(m_held.size()) < mostHeld) {
        void* block = std::malloc(size);
        if (block && !mappedOnItsOwn(block, size)) {
            m_held.push_back(block);
            mapped = 0;
            continue;
        }
        std::free(block);
        // No address space left for that size counts as looking in vain too.
        if (++mapped == lastLooks || !block) {
            size /= 2;
            mapped = 0;
        }
    }
}

FreshLargeBlocks::~FreshLargeBlocks()
{
    for (void* block : m_held)
        std::free(block);
}

bool FreshLargeBlocks::mappedOnItsOwn(void* block, std::size_t size)
{
    // A block cut out of an arena has a few bytes to spare; one mapped on its
    // own has nearly a page more.
    return malloc_usable_size(block) >= size + 2048;
}
