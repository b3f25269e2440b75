#pragma once

#include <cstddef>
#include <vector>

// A decoder allocates its search tables (some 40 MB) zeroed at once and
// touches only as much of them as its longest utterance needs. Mapped on
// their own, their untouched pages take no memory. But malloc maps a large
// block on its own only when no free block of the thread's malloc arena
// fits. Memory freed there before (a decoder loaded on the same thread and
// freed since leaves some 80 MB) is used first, and zeroing it makes every
// page of the tables resident: up to 40 MB more for the decoder loaded next.
//
// While a FreshLargeBlocks lives, the large blocks allocated on its thread
// are mapped on their own: it holds the free blocks of that size the thread's
// arena has, and hands them back when it goes (call it on the thread that
// allocates, for as short a time as that takes). Held, they take no more
// memory than before: they are not touched. Does nothing under a sanitizer,
// whose allocator has no arenas.
class FreshLargeBlocks {
public:
    // The smallest allocation malloc maps on its own (once set, for the
    // whole process: by default malloc raises that size to that of the
    // largest block freed, up to 32 MB).
    static constexpr std::size_t largeBlock = 4 * 1024 * 1024;
    static void setThreshold();

    FreshLargeBlocks();
    ~FreshLargeBlocks();
    FreshLargeBlocks(const FreshLargeBlocks&) = delete;
    FreshLargeBlocks& operator=(const FreshLargeBlocks&) = delete;

    // Whether it does anything here (not under a sanitizer).
    static bool active();
    // How many free blocks it holds (of largeBlock or more each).
    int held() const { return int(m_held.size()); }
    // Whether `block`, allocated with a size that is a whole number of pages,
    // is mapped on its own (malloc rounds such a block up by a page).
    static bool mappedOnItsOwn(void* block, std::size_t size);

private:
    std::vector<void*> m_held;
};
