#include "tools/fftsolver/kernels/StreamingStores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tessaro::fft;

// Every length against every placement of the row in its cache lines (the
// odd offsets are not 16-byte aligned and take plain copies): the row holds
// the source, and nothing before or after it is touched.
TEST(StreamingStoresTest, StreamedRowHoldsTheSourceAndLeavesItsNeighbours)
{
    constexpr double sentinel = -7.25;
    std::vector<double> source(48);
    for (std::size_t e = 0; e < source.size(); ++e)
        source[e] = 1.0 + 0.5 * double(e);
    // Room for a 64-byte aligned start and a row of 48 at any offset.
    std::vector<double> storage(8 + 16 + 48 + 16);
    double* aligned = storage.data();
    while (reinterpret_cast<std::uintptr_t>(aligned) % 64 != 0)
        ++aligned;
    double* const base = aligned + 8;
    for (std::uint64_t offset = 0; offset < 9; ++offset)
        for (std::uint64_t n = 0; n <= source.size(); ++n) {
            std::fill(storage.begin(), storage.end(), sentinel);
            streamRow(base + offset, source.data(), n);
            streamFence();
            for (double* p = storage.data(); p < storage.data() + storage.size(); ++p) {
                const std::int64_t e = p - (base + std::int64_t(offset));
                const double expected = e >= 0 && std::uint64_t(e) < n ? source[std::size_t(e)] : sentinel;
                ASSERT_EQ(*p, expected) << "offset " << offset << " length " << n << " element " << e;
            }
        }
}

}  // namespace
