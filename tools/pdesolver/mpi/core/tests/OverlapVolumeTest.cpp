/*
 * Checks a field cut into x-slabs with periodic overlap planes, for an 8-byte and a 1-byte element
 * type. The tests give each own cell a value computed from its global position and each overlap
 * cell a marker, then run an exchange, broadcast, gather or sum and compare with the values the
 * global position predicts. These operations involve all processes, so ranks without planes call
 * them too and skip only the checks that follow.
 */
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include "core/errors/FatalError.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

// nx = 10 divides by none of 3, 4; ny != nz so that a transposed plane shows.
constexpr std::uint64_t nx = 10;
constexpr std::uint64_t ny = 3;
constexpr std::uint64_t nz = 2;

// A value that names its global cell; below 251 so that bytes hold it.
template <typename T>
T cellValue(std::uint64_t i, std::uint64_t j, std::uint64_t k)
{
    // With the same j and k, neighbouring planes differ by 7, so a plane taken from the wrong x is
    // noticed. In a field of 10 planes the largest value is 9 * 7 + 2 * 3 + 1 + 1 = 71, clear of
    // the markers 200 and 255.
    return static_cast<T>((i * 7 + j * 3 + k + 1) % 251);
}

// Own planes named by their cells, overlap planes set to a marker.
template <typename T>
void fillOwnPlanes(OverlapVolume<T>& v, T marker)
{
    // l counts stored planes, with the lower overlap first. On a rank whose firstPlane is 3 and
    // whose lower overlap is 2, l = 2 is global plane 3.
    for (std::uint64_t l = 0; l < v.localPlanes(); ++l) {
        const bool own = l >= v.lowerOverlap() && l < v.lowerOverlap() + v.ownPlanes();
        for (std::uint64_t j = 0; j < v.ny(); ++j)
            for (std::uint64_t k = 0; k < v.nz(); ++k)
                *v.at(l, j, k) = own ? cellValue<T>(v.firstPlane() + l - v.lowerOverlap(), j, k) : marker;
    }
}

// Whether local plane l holds global plane g (periodic in x).
template <typename T>
::testing::AssertionResult holdsPlane(const OverlapVolume<T>& v, std::uint64_t l, std::uint64_t g)
{
    for (std::uint64_t j = 0; j < v.ny(); ++j)
        for (std::uint64_t k = 0; k < v.nz(); ++k)
            if (*v.at(l, j, k) != cellValue<T>(g, j, k))
                return ::testing::AssertionFailure() << "local plane " << l << " is not global plane " << g
                                                     << " at (" << j << ", " << k << ") on rank " << v.rank();
    return ::testing::AssertionSuccess();
}

// Whether every cell of local plane l still has the marker, which shows that an exchange did not
// write there.
template <typename T>
::testing::AssertionResult holdsMarker(const OverlapVolume<T>& v, std::uint64_t l, T marker)
{
    for (std::uint64_t j = 0; j < v.ny(); ++j)
        for (std::uint64_t k = 0; k < v.nz(); ++k)
            if (*v.at(l, j, k) != marker)
                return ::testing::AssertionFailure() << "local plane " << l << " changed on rank " << v.rank();
    return ::testing::AssertionSuccess();
}

// The fixture holds nothing; it only carries the element type into the typed tests.
template <typename T>
class OverlapVolumeTest : public ::testing::Test
{
};

using ElementTypes = ::testing::Types<double, std::uint8_t>;
TYPED_TEST_SUITE(OverlapVolumeTest, ElementTypes);

TYPED_TEST(OverlapVolumeTest, HoldsItsSlabWithOverlapsZeroFilled)
{
    OverlapVolume<TypeParam> v(nx, ny, nz, 2, 1);
    const std::vector<std::uint64_t> bounds = partitionBounds(nx, worldSize());
    const auto r = static_cast<std::size_t>(worldRank());
    EXPECT_EQ(v.bounds(), bounds);
    EXPECT_EQ(v.firstPlane(), bounds[r]);
    EXPECT_EQ(v.ownPlanes(), bounds[r + 1] - bounds[r]);
    // The 3 extra planes are the lower overlap of 2 and the upper one of 1.
    EXPECT_EQ(v.localPlanes(), v.ownPlanes() + 3);
    EXPECT_EQ(v.localCount(), ny * nz * v.localPlanes());
    // z runs fastest, then y, then the local plane: 1 + 2 * (2 + 3 * 1) = 11.
    EXPECT_EQ(v.index(1, 2, 1), 1 + nz * (2 + ny * 1));
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        ASSERT_EQ(v[i], TypeParam(0));
}

TYPED_TEST(OverlapVolumeTest, RegistersItsBytesWhileItExists)
{
    MemoryTracker& tracker = MemoryTracker::instance();
    const std::uint64_t before = tracker.current();
    {
        OverlapVolume<TypeParam> v(nx, ny, nz, 1, 1);
        // The overlap planes are part of the allocation, so they count in the registered bytes as
        // well.
        EXPECT_EQ(tracker.current() - before, v.localCount() * sizeof(TypeParam));
        ASSERT_EQ(tracker.entries().count(&v), 1u);
        EXPECT_STREQ(tracker.entries().at(&v).label, "OverlapVolume");
    }
    EXPECT_EQ(tracker.current(), before);
}

// Widths 1/1 (fields) and 2/1 (structure); with one process the ring closes
// on the process itself. Three planes leave the fourth of four processes out
// of the ring, which then closes over the three that own planes.
TYPED_TEST(OverlapVolumeTest, ExchangeFillsBothOverlapsFromThePeriodicRing)
{
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{nx, 1}, {nx, 2}, {3, 1}};
    for (const auto& [planes, lower] : cases) {
        OverlapVolume<TypeParam> v(planes, ny, nz, lower, 1);
        fillOwnPlanes(v, TypeParam(255));
        v.exchangeOverlap();
        // This comes after the exchange on purpose: a process without planes still makes the
        // collective call and only has nothing to compare.
        if (v.ownPlanes() == 0)
            continue;
        const std::uint64_t first = v.firstPlane();
        // Adding planes before subtracting the width keeps the unsigned value from wrapping below
        // zero. On the first process with 10 planes and width 2, the overlap holds planes 8 and 9.
        for (std::uint64_t l = 0; l < lower; ++l)
            EXPECT_TRUE(holdsPlane(v, l, (first + planes - lower + l) % planes)) << planes << " planes, width " << lower;
        for (std::uint64_t l = 0; l < v.ownPlanes(); ++l)
            EXPECT_TRUE(holdsPlane(v, lower + l, first + l));
        EXPECT_TRUE(holdsPlane(v, lower + v.ownPlanes(), (first + v.ownPlanes()) % planes))
            << planes << " planes, width " << lower;
    }
}

// Slabs thinner than an overlap (fewer planes than processes among them)
// take their overlap planes from several processes, still periodically.
TYPED_TEST(OverlapVolumeTest, ThinSlabsTakeOverlapPlanesFromSeveralProcesses)
{
    const auto processes = static_cast<std::uint64_t>(worldSize());
    // With 2 * P - 1 planes the last process owns a single one, fewer than the lower overlap of 2;
    // on 4 processes the slabs are 2, 2, 2 and 1. Fields of one and two planes go further and can
    // leave processes empty.
    for (const std::uint64_t planes : {2 * processes - 1, std::uint64_t(1), std::uint64_t(2)}) {
        OverlapVolume<TypeParam> v(planes, ny, nz, 2, 1);
        fillOwnPlanes(v, TypeParam(255));
        v.exchangeOverlap();
        if (v.ownPlanes() == 0)
            continue;
        const std::uint64_t first = v.firstPlane();
        // Twice the plane count is added because the overlap can be wider than the whole field.
        // With a single plane, l = 0 gives (0 + 2 - 2 + 0) % 1 = 0, so both lower planes repeat
        // plane 0.
        for (std::uint64_t l = 0; l < 2; ++l)
            EXPECT_TRUE(holdsPlane(v, l, (first + 2 * planes - 2 + l) % planes)) << planes << " planes";
        for (std::uint64_t l = 0; l < v.ownPlanes(); ++l)
            EXPECT_TRUE(holdsPlane(v, 2 + l, first + l));
        EXPECT_TRUE(holdsPlane(v, 2 + v.ownPlanes(), (first + v.ownPlanes()) % planes)) << planes << " planes";
    }
}

TYPED_TEST(OverlapVolumeTest, ExchangeOfOneSideLeavesTheOtherOverlap)
{
    const TypeParam marker(255);
    OverlapVolume<TypeParam> lowerOnly(nx, ny, nz, 1, 1);
    fillOwnPlanes(lowerOnly, marker);
    // The first flag asks for the lower overlap and the second for the upper one.
    lowerOnly.exchangeOverlap(true, false);
    const std::uint64_t first = lowerOnly.firstPlane();
    // The upper overlap plane follows one lower overlap plane and the own planes.
    const std::uint64_t top = lowerOnly.ownPlanes() + 1;
    EXPECT_TRUE(holdsPlane(lowerOnly, 0, (first + nx - 1) % nx));
    EXPECT_TRUE(holdsMarker(lowerOnly, top, marker));

    OverlapVolume<TypeParam> upperOnly(nx, ny, nz, 1, 1);
    fillOwnPlanes(upperOnly, marker);
    upperOnly.exchangeOverlap(false, true);
    EXPECT_TRUE(holdsMarker(upperOnly, 0, marker));
    EXPECT_TRUE(holdsPlane(upperOnly, top, (first + upperOnly.ownPlanes()) % nx));
}

TYPED_TEST(OverlapVolumeTest, WithoutOverlapsTheExchangeChangesNothing)
{
    // With zero widths every stored plane is an own plane, so any write by the exchange would show
    // as a changed cell.
    OverlapVolume<TypeParam> v(nx, ny, nz, 0, 0);
    fillOwnPlanes(v, TypeParam(255));
    v.exchangeOverlap();
    EXPECT_EQ(v.localPlanes(), v.ownPlanes());
    for (std::uint64_t l = 0; l < v.ownPlanes(); ++l)
        EXPECT_TRUE(holdsPlane(v, l, v.firstPlane() + l));
}

// nx = 3 leaves the fourth of four processes without planes.
TYPED_TEST(OverlapVolumeTest, BroadcastSliceGivesEveryProcessThePlaneTransposed)
{
    for (std::uint64_t planes : {nx, std::uint64_t(3)}) {
        OverlapVolume<TypeParam> v(planes, ny, nz, 1, 1);
        fillOwnPlanes(v, TypeParam(255));
        for (std::uint64_t g = 0; g < planes; ++g) {
            // The slice starts at zero for each plane, and no cell value used here is zero, so an
            // entry that was not delivered cannot pass.
            std::vector<TypeParam> slice(ny * nz, TypeParam(0));
            v.broadcastSlice(g, slice.data());
            // The slice runs y fastest while the volume runs z fastest. Cell (j, k) = (1, 0) is
            // slice entry 1, but entry 2 within the stored plane.
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    ASSERT_EQ(slice[k * ny + j], cellValue<TypeParam>(g, j, k))
                        << "plane " << g << " of " << planes << " at (" << j << ", " << k << ")";
        }
    }
}

// Rank 0 receives the whole field x fastest, thin slabs and processes
// without planes included.
TYPED_TEST(OverlapVolumeTest, GatherBytesAssemblesTheFieldOnRankZero)
{
    for (const std::uint64_t planes : {nx, std::uint64_t(2)}) {
        OverlapVolume<TypeParam> v(planes, ny, nz, 1, 1);
        fillOwnPlanes(v, TypeParam(255));
        // Only rank 0 needs room for the whole field; the others pass the data pointer of an empty
        // vector.
        std::vector<TypeParam> whole(worldRank() == 0 ? planes * ny * nz : 0);
        v.gatherBytes(whole.data());
        if (worldRank() != 0)
            continue;
        // With 10 planes, cell (1, 2, 1) is expected at 1 + 10 * (2 + 3 * 1) = 51.
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t x = 0; x < planes; ++x)
                    EXPECT_EQ(whole[x + planes * (y + ny * z)], cellValue<TypeParam>(x, y, z)) << x << y << z;
    }
}

TYPED_TEST(OverlapVolumeTest, LocalSumCountsTheOwnPlanesOnly)
{
    for (std::uint64_t planes : {nx, std::uint64_t(3)}) {
        OverlapVolume<TypeParam> v(planes, ny, nz, 1, 1);
        // Overlap cells hold 200, so a sum that included them would be far too large: two planes
        // of 6 cells would add 2400.
        fillOwnPlanes(v, TypeParam(200));
        double own = 0.0;
        for (std::uint64_t l = 0; l < v.ownPlanes(); ++l)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    own += static_cast<double>(cellValue<TypeParam>(v.firstPlane() + l, j, k));
        // All terms are small integers, so the double sums are exact in any order and need no
        // tolerance.
        EXPECT_EQ(v.localSum(), own);
        if (v.ownPlanes() == 0) {
            EXPECT_EQ(v.localSum(), 0.0);
        }

        // Summed over the processes, each plane must count once although neighbours could hold
        // copies of it: the total is 2160 for 10 planes and 207 for 3.
        double total = 0.0;
        const double local = v.localSum();
        MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        double expected = 0.0;
        for (std::uint64_t g = 0; g < planes; ++g)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    expected += static_cast<double>(cellValue<TypeParam>(g, j, k));
        EXPECT_EQ(total, expected) << planes << " planes";
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
