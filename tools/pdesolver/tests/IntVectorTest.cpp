/*
 * Checks IntVector together with the process-wide MemoryTracker, which keeps one entry per vector
 * address. Totals are compared with a value taken at the start of a test, since other live objects
 * may be registered too.
 */
#include "tools/pdesolver/IntVector.h"

#include "tools/pdesolver/MemoryTracker.h"

#include <gtest/gtest.h>

namespace tessaro::pdesolver {
namespace {

TEST(IntVectorTest, WideEntriesAreZeroAndRegistered)
{
    IntVector v(100);
    EXPECT_EQ(v.count(), 100u);
    // Built with a count, the vector uses 8 bytes per entry: 100 entries take 800 bytes.
    EXPECT_EQ(v.byteCount(), 800u);
    for (std::uint64_t i = 0; i < v.count(); ++i)
        EXPECT_EQ(v.entry(i), 0);
    v.entry(99) = -7;
    EXPECT_EQ(v.entry(99), -7);
    const MemoryTracker::Entry& e = MemoryTracker::instance().entries().at(&v);
    EXPECT_STREQ(e.label, "IntVector");
    EXPECT_EQ(e.bytes, 800u);
}

TEST(IntVectorTest, ByteResizeReplacesTheRegistration)
{
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        IntVector v(10);
        // After resize an entry takes one byte. The 80 bytes registered for 10 wide entries must
        // give way to 37 and not add up to 117.
        v.resize(37);
        EXPECT_EQ(v.count(), 37u);
        EXPECT_EQ(v.byteCount(), 37u);
        *v.at(36) = 5;
        EXPECT_EQ(*v.at(36), 5);
        EXPECT_EQ(MemoryTracker::instance().current(), before + 37);
    }
    EXPECT_EQ(MemoryTracker::instance().current(), before);
}

TEST(IntVectorTest, ClearFreesAndUnregistersButReleaseKeepsTheRegistration)
{
    const std::uint64_t before = MemoryTracker::instance().current();
    IntVector kept, cleared;
    kept.resize(16);
    cleared.resize(24);
    EXPECT_EQ(MemoryTracker::instance().current(), before + 40);
    kept.release();
    cleared.clear();
    EXPECT_EQ(kept.count(), 0u);
    EXPECT_EQ(cleared.count(), 0u);
    EXPECT_EQ(MemoryTracker::instance().entries().count(&cleared), 0u);
    ASSERT_EQ(MemoryTracker::instance().entries().count(&kept), 1u);
    EXPECT_EQ(MemoryTracker::instance().entries().at(&kept).bytes, 16u);
    // Of the 16 + 24 = 40 bytes, clear takes off 24; the 16 of the released vector stay counted
    // although its count is 0.
    EXPECT_EQ(MemoryTracker::instance().current(), before + 16);
}

} // namespace
} // namespace tessaro::pdesolver
