#include "view/view2d/PictureWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

// Many pictures in a row, of changing block counts, each block once, the
// slots below the thread count and never shared by two running blocks,
// alongside once on the calling thread: helpers that come late to one
// picture must not take blocks of the next.
TEST(PictureWorkers, EveryBlockRunsOnceWithASlotOfItsOwn)
{
    const int threads = 4;
    for (int picture = 0; picture < 400; ++picture) {
        const int blocks = 1 + picture % 37;
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(blocks));
        std::vector<std::atomic<int>> busy(threads);
        std::atomic<bool> sharedSlot{false};
        std::atomic<bool> badSlot{false};
        int alongside = 0;
        std::thread::id alongsideThread;
        PictureWorkers::run(
            blocks, threads,
            [&](int block, int slot) {
                if (slot < 0 || slot >= threads) {
                    badSlot = true;
                    return;
                }
                if (busy[static_cast<std::size_t>(slot)].fetch_add(1) != 0)
                    sharedSlot = true;
                // A few microseconds of work, so that helpers take part.
                volatile int sink = 0;
                for (int i = 0; i < 2000; ++i)
                    sink = sink + i;
                runs[static_cast<std::size_t>(block)].fetch_add(1);
                busy[static_cast<std::size_t>(slot)].fetch_sub(1);
            },
            [&] {
                ++alongside;
                alongsideThread = std::this_thread::get_id();
            });
        ASSERT_FALSE(badSlot) << "picture " << picture;
        ASSERT_FALSE(sharedSlot) << "picture " << picture;
        for (int b = 0; b < blocks; ++b)
            ASSERT_EQ(runs[static_cast<std::size_t>(b)].load(), 1) << "picture " << picture << " block " << b;
        ASSERT_EQ(alongside, 1);
        ASSERT_EQ(alongsideThread, std::this_thread::get_id());
    }
}

// A run from inside a block (or while another thread's run is going on)
// does its blocks on its own thread; an exception of one block comes back
// after every other block has run.
TEST(PictureWorkers, NestedRunsAndExceptionsFinishEveryBlock)
{
    std::atomic<int> inner{0};
    PictureWorkers::run(8, 4, [&](int, int) {
        const std::thread::id outer = std::this_thread::get_id();
        PictureWorkers::run(3, 4, [&](int, int slot) {
            EXPECT_EQ(slot, 0);
            EXPECT_EQ(std::this_thread::get_id(), outer);
            inner.fetch_add(1);
        });
    });
    EXPECT_EQ(inner.load(), 24);

    for (int threads : {1, 4}) {
        std::atomic<int> done{0};
        EXPECT_THROW(PictureWorkers::run(20, threads,
                                         [&](int block, int) {
                                             if (block == 5)
                                                 throw std::runtime_error("block 5");
                                             done.fetch_add(1);
                                         }),
                     std::runtime_error);
        EXPECT_EQ(done.load(), 19) << threads << " threads";
    }
}

}  // namespace
}  // namespace tessaro
