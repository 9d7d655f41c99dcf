/*
 * Checks the distributed vector on whatever number of processes the job has. Each test fills the
 * local blocks from the global index, so every rank can work out the expected entries by itself;
 * results that span processes are compared with a serial computation or a known total. The
 * reductions are collective, so all ranks have to reach them in the same order.
 */
#include "tools/pdesolver/mpi/core/DVector.h"

#include "tools/pdesolver/MemoryTracker.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

// Fills every local entry from its global index.
template <typename F>
void fillByIndex(DVector& v, F&& f)
{
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        v[i] = f(v.firstIndex() + i);
}

// Collective: a rank that skips this call leaves the others waiting in MPI_Allreduce.
double globalSum(double local)
{
    double sum = 0.0;
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return sum;
}

TEST(DVectorTest, HoldsItsBlockZeroFilledAndRegistered)
{
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        DVector v(10);
        const std::vector<std::uint64_t> offsets = partitionBounds(10, worldSize());
        EXPECT_EQ(v.offsets(), offsets);
        EXPECT_EQ(v.globalLength(), 10u);
        EXPECT_EQ(v.localCount(), offsets[worldRank() + 1] - offsets[worldRank()]);
        // The general check above uses the same partition rule as the vector, so these written-out
        // counts test the rule independently: 10 on 4 gives 3, 3, 2, 2.
        if (worldSize() == 4) {
            const std::uint64_t counts[] = {3, 3, 2, 2};
            EXPECT_EQ(v.localCount(), counts[worldRank()]);
        }
        for (std::uint64_t i = 0; i < v.localCount(); ++i)
            EXPECT_EQ(v[i], 0.0);
        // Only the local block is registered, at 8 bytes per double; on 4 processes rank 0 adds 3
        // * 8 = 24 bytes.
        EXPECT_EQ(MemoryTracker::instance().current() - before, v.localCount() * 8);
        EXPECT_STREQ(MemoryTracker::instance().entries().at(&v).label, "DArray");
    }
    EXPECT_EQ(MemoryTracker::instance().current(), before);
}

TEST(DVectorTest, CompensatedDotKeepsTheSmallTerms)
{
    // 1 followed by a million products of 1e-16: a plain sum loses every one
    // of them (each is below half an ulp of 1), the compensated sum keeps them.
    std::vector<double> x(1000001, 1e-16);
    std::vector<double> y(x.size(), 1.0);
    x[0] = 1.0;
    // The small terms add up to 1e6 * 1e-16 = 1e-10. The tolerance of 1e-15 is far below that, so
    // a sum that stayed at 1.0 fails here.
    EXPECT_NEAR(compensatedDot(x.data(), y.data(), x.size()), 1.0 + 1e-10, 1e-15);
    EXPECT_EQ(compensatedDot(x.data(), y.data(), 1), 1.0);
    EXPECT_EQ(compensatedDot(x.data(), y.data(), 0), 0.0);
}

TEST(DVectorTest, DotAndNormEqualTheSerialCompensatedSums)
{
    const std::uint64_t n = 100003;
    // Entry 0 gives the product 1 and the others about 1e-8 * 1e-8 = 1e-16, so rank 0 has to add
    // tiny terms to a large one.
    auto xOf = [](std::uint64_t g) { return g == 0 ? 1.0 : 1e-8 * (1.0 + 0.5 * std::sin(double(g))); };
    auto yOf = [](std::uint64_t g) { return g == 0 ? 1.0 : 1e-8 * (1.0 + 0.5 * std::cos(double(g))); };
    std::vector<double> xs(n), ys(n);
    for (std::uint64_t g = 0; g < n; ++g) {
        xs[g] = xOf(g);
        ys[g] = yOf(g);
    }
    const double serialDot = compensatedDot(xs.data(), ys.data(), n);
    const double serialNorm = std::sqrt(compensatedDot(xs.data(), xs.data(), n));

    DVector x(n), y(n);
    fillByIndex(x, xOf);
    fillByIndex(y, yOf);
    // The tolerance is relative because the distributed sum joins partial sums per process and may
    // round differently from the serial one.
    EXPECT_NEAR(x.dot(y), serialDot, 1e-14 * serialDot);
    EXPECT_NEAR(x.norm(), serialNorm, 1e-14 * serialNorm);
    // The small terms (1e-16 each, 1e-11 in all) are not lost on rank 0.
    EXPECT_GT(x.dot(y) - 1.0, 0.9e-11);
}

TEST(DVectorTest, MaxRatioOverAllProcesses)
{
    const std::uint64_t n = 10;
    DVector a(n), b(n);
    // The largest ratio 9 sits on the last process, a NaN ratio and a 0/0
    // entry elsewhere count for nothing.
    fillByIndex(a, [](std::uint64_t g) { return g == 9 ? -18.0 : g == 1 ? std::nan("") : g == 2 ? 0.0 : 1.0; });
    // Entry 9 gives |-18 / 2| = 9, which shows that the sign is dropped. Entry 1 is NaN / 4, entry
    // 2 is 0 / 0, and the rest give 1 / 4.
    fillByIndex(b, [](std::uint64_t g) { return g == 9 ? 2.0 : g == 2 ? 0.0 : 4.0; });
    EXPECT_EQ(a.maxRatio(b), 9.0);

    DVector c(n), d(n);
    // A nonzero value over zero counts as infinite however small it is, unlike the 0 / 0 entry
    // above, which is ignored.
    fillByIndex(c, [](std::uint64_t g) { return g == 9 ? 1e-300 : 1.0; });
    fillByIndex(d, [](std::uint64_t g) { return g == 9 ? 0.0 : 1.0; });
    EXPECT_EQ(c.maxRatio(d), std::numeric_limits<double>::infinity());
}

TEST(DVectorTest, ElementwiseOperationsWorkOnLocalEntries)
{
    const std::uint64_t n = 11;
    DVector a(n), b(n), c(n);
    // Small integers and halves are exact in a double, so the results can be compared with
    // EXPECT_EQ.
    fillByIndex(b, [](std::uint64_t g) { return double(g); });
    a.fill(2.0);
    a.add(b);            // 2 + g
    a.scale(3.0);        // 6 + 3g
    a.subtract(b);       // 6 + 2g
    a.addScaled(0.5, b); // 6 + 2.5g
    c.copyFrom(a);
    for (std::uint64_t i = 0; i < c.localCount(); ++i)
        EXPECT_EQ(c[i], 6.0 + 2.5 * double(c.firstIndex() + i));
}

TEST(DVectorTest, ZonesAndRangesFollowTheGlobalIndex)
{
    const std::uint64_t n = 11;
    DVector src(n), zones(n), ranged(n);
    fillByIndex(src, [](std::uint64_t g) { return double(g + 1); });
    zones.fill(-1.0);
    // The three limits end half-open zones: [0, 2) takes 10 * src, [2, 5) takes 100 * src and [5,
    // 9) takes 1000 * src. Entries from 9 on keep their -1.
    zones.scaleByZones(2, 5, 9, 10.0, 100.0, 1000.0, src);
    ranged.fill(1.0);
    ranged.addInRange(3, 8, src);          // 2 + g on [3, 8)
    ranged.addScalarInRange(6, 10, 0.5);   // + 0.5 on [6, 10)
    ranged.subtractInRange(7, 9, src);     // back to 1.5 on [7, 9)
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t g = zones.firstIndex() + i;
        if (i >= zones.localCount())
            break;
        const double s = double(g + 1);
        const double zone = g < 2 ? 10.0 * s : g < 5 ? 100.0 * s : g < 9 ? 1000.0 * s : -1.0;
        EXPECT_EQ(zones[i], zone) << "entry " << g;
        // The expected value is rebuilt from the three ranges. Entry 7 lies in all of them: 1 + 8
        // + 0.5 - 8 = 1.5. Entry 8 lies outside the first one: 1 + 0.5 - 9 = -7.5.
        double r = 1.0;
        if (g >= 3 && g < 8)
            r += s;
        if (g >= 6 && g < 10)
            r += 0.5;
        if (g >= 7 && g < 9)
            r -= s;
        EXPECT_EQ(ranged[i], r) << "entry " << g;
    }
    // Sum of g + 1 over [4, 9) = 5 + 6 + 7 + 8 + 9.
    EXPECT_EQ(globalSum(src.sumInRange(4, 9)), 35.0);
    // Five entries are replaced by the source, which sum to 35, and the other six of the 11 keep
    // their 7: 35 + 42 = 77.
    DVector copy(n);
    copy.fill(7.0);
    copy.copyInRange(4, 9, src);
    EXPECT_EQ(globalSum(copy.sumInRange(0, n)), 35.0 + 7.0 * 6);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
