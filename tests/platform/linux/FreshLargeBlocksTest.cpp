#include "platform/speech/linux/FreshLargeBlocks.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t table = 16 * 1024 * 1024;

// Frees some 40 MB allocated in small pieces on this thread, as a decoder's
// dictionary and search tree are, behind a block that stays: the memory
// stays free in this thread's malloc arena.
void* freeMuchBelowABlockThatStays()
{
    std::vector<void*> pieces;
    for (int i = 0; i < 40 * 1024; ++i)
        pieces.push_back(std::malloc(1000));
    // The last one, allocated after the others, keeps them from the top of
    // the heap, which would go back to the system at once.
    void* stays = pieces.back();
    pieces.pop_back();
    for (void* piece : pieces)
        std::free(piece);
    return stays;
}

} // namespace

// A large zeroed table allocated where much memory was freed before is mapped
// on its own while a FreshLargeBlocks lives, rather than cut out of the freed
// memory (which zeroing would make resident in full).
TEST(FreshLargeBlocksTest, ATableAllocatedWhereMemoryWasFreedIsMappedOnItsOwn)
{
    if (!FreshLargeBlocks::active())
        GTEST_SKIP() << "a sanitizer's allocator, which has no arenas";
    FreshLargeBlocks::setThreshold();

    void* stays = freeMuchBelowABlockThatStays();
    void* cutOut = std::calloc(1, table);
    EXPECT_FALSE(FreshLargeBlocks::mappedOnItsOwn(cutOut, table)) << "the freed memory is used first";
    std::free(cutOut);

    {
        FreshLargeBlocks fresh;
        EXPECT_GE(fresh.held(), 1);
        void* mapped = std::calloc(1, table);
        EXPECT_TRUE(FreshLargeBlocks::mappedOnItsOwn(mapped, table));
        std::free(mapped);
    }
    // Handed back, the freed memory serves again.
    void* again = std::calloc(1, table);
    EXPECT_FALSE(FreshLargeBlocks::mappedOnItsOwn(again, table));
    std::free(again);
    std::free(stays);
}
