#include "platform/memory_allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace korvane;

// The frames of a software-drawn view: a block of the view's size, aligned, taken and freed
// for every frame. With the allocator set up the heap does not grow from frame to frame: each
// block has a mapping of its own. With glibc's defaults the heap grew by tens of MB over these
// frames, all of it free memory that glibc kept.
TEST(MemoryAllocator, FramesOfASoftwareDrawnViewDoNotGrowTheHeap)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the setting is glibc's";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer brings its own allocator";
#else
    ASSERT_TRUE(configureMemoryAllocator());
    constexpr std::size_t kFrameBytes = 2976529;  // a 1220 x 610 view, four bytes a pixel
    const std::size_t heapBefore = mallinfo2().arena;
    int framesOnTheHeap = 0;
    for (int frame = 0; frame < 40; ++frame) {
        void* block = nullptr;
        ASSERT_EQ(posix_memalign(&block, 64, kFrameBytes), 0);
        std::memset(block, frame, kFrameBytes);
        if (mallinfo2().hblkhd < kFrameBytes)
            ++framesOnTheHeap;
        std::free(block);
    }
    EXPECT_EQ(framesOnTheHeap, 0);
    EXPECT_LT(mallinfo2().arena, heapBefore + kFrameBytes) << "the heap grew by "
                                                          << (mallinfo2().arena - heapBefore) / 1024 << " KB";
#endif
}
