/*
 * Checks the means, differences, ramps and file output of FFTVolume against values worked out from
 * formulas in the global indices. Each test fills the planes a process owns, runs the operation on
 * all processes and compares either the own planes or a globally reduced result, so the
 * expectations do not depend on how the planes are divided. Reductions and writes are collective
 * and must be reached by every rank, while the written files are opened and read on rank 0 alone.
 */
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

double cell(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // The sum is linear, so its mean over a box is its value at the mean indices. With x and y
    // below ten, each index can also be read off as a digit of a wrong value.
    return static_cast<double>(x) + 10.0 * static_cast<double>(y) + 100.0 * static_cast<double>(z);
}

double bumpy(std::int64_t x, std::int64_t y, std::int64_t z)
{
    // Nonlinear and different along each axis, with a term that mixes all three, so that a wrong
    // neighbour or a swapped axis changes the differences.
    return std::sin(0.9 * double(x) + 0.3) + std::cos(1.7 * double(y)) * double(z + 1) + 0.01 * double(x * y * z);
}

template <typename F>
void fillVolume(FFTVolume& v, F&& f)
{
    // The loop index i is local while f receives the global plane; a process without planes writes
    // nothing.
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        for (std::uint64_t y = 0; y < v.ny(); ++y)
            for (std::uint64_t z = 0; z < v.nz(); ++z)
                v.at(i, y, z) = f(v.slabOffset() + i, y, z);
}

// A volume mirrored along x: the statistics use the first half only (the
// upper x face is plane nx / 2 - 1), whichever process owns it.
TEST(FFTVolumeFieldsTest, FaceMeansAndProfilesCoverTheUnmirroredHalf)
{
    const std::uint64_t nx = 10, ny = 3, nz = 4;
    FFTVolume v(nx, ny, nz, 1, 1, 1, true, 0, 0, 0, 1);
    fillVolume(v, cell);
    // With y over 0..2 and z over 0..3 the lower x face must give 0 + 10 + 150 = 160 and the upper
    // one 164. Averaging all ten planes instead of five would turn meanX into 4.5.
    const double meanY = 10.0 * 1.0, meanZ = 100.0 * 1.5, meanX = 2.0; // x over 0..4
    EXPECT_DOUBLE_EQ(v.meanLowerFaceX(), 0.0 + meanY + meanZ);
    EXPECT_DOUBLE_EQ(v.meanUpperFaceX(), 4.0 + meanY + meanZ);
    EXPECT_DOUBLE_EQ(v.meanLowerFaceY(), meanX + 0.0 + meanZ);
    EXPECT_DOUBLE_EQ(v.meanUpperFaceY(), meanX + 20.0 + meanZ);
    EXPECT_DOUBLE_EQ(v.meanLowerFaceZ(), meanX + meanY);
    EXPECT_DOUBLE_EQ(v.meanUpperFaceZ(), meanX + meanY + 300.0);
    std::vector<double> px, py, pz;
    v.profileX(px);
    v.profileY(py);
    v.profileZ(pz);
    ASSERT_EQ(px.size(), 5u);
    ASSERT_EQ(py.size(), ny);
    ASSERT_EQ(pz.size(), nz);
    for (std::uint64_t x = 0; x < 5; ++x)
        EXPECT_DOUBLE_EQ(px[x], double(x) + meanY + meanZ);
    for (std::uint64_t y = 0; y < ny; ++y)
        EXPECT_DOUBLE_EQ(py[y], meanX + 10.0 * double(y) + meanZ);
    for (std::uint64_t z = 0; z < nz; ++z)
        EXPECT_DOUBLE_EQ(pz[z], meanX + meanY + 100.0 * double(z));
}

// Fewer planes than processes: those without a plane add nothing to the
// sums and send empty blocks to the write, and the others' results stand.
TEST(FFTVolumeFieldsTest, ProcessesWithoutAPlaneTakePartInReductionsAndWrites)
{
    const std::uint64_t nx = 2, ny = 3, nz = 2;
    FFTVolume v(nx, ny, nz, 1, 1, 1, true, 0, 0, 0, 0);
    fillVolume(v, cell);
    if (worldSize() > 2 && worldRank() >= 2)
        EXPECT_EQ(v.localCount(), 0u);
    EXPECT_DOUBLE_EQ(v.meanLowerFaceX(), 10.0 + 50.0);
    EXPECT_DOUBLE_EQ(v.meanUpperFaceX(), 1.0 + 10.0 + 50.0);
    EXPECT_DOUBLE_EQ(v.meanUpperFaceY(), 0.5 + 20.0 + 50.0);
    EXPECT_DOUBLE_EQ(v.meanUpperFaceZ(), 0.5 + 10.0 + 100.0);
    std::vector<double> px, pz;
    v.profileX(px);
    v.profileZ(pz);
    EXPECT_EQ(px, (std::vector<double>{60.0, 61.0}));
    EXPECT_EQ(pz, (std::vector<double>{10.5, 110.5}));
    std::vector<std::uint64_t> offsets;
    v.slabOffsets(offsets);
    ASSERT_EQ(offsets.size(), std::size_t(worldSize()) + 1);
    EXPECT_EQ(offsets.back(), nx);
    // The mean removed is 0.5 + 10 + 50 = 60.5, which the check of the file below takes off each
    // expected value.
    v.subtractMean();
    double sum = 0.0, local = v.localSum();
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_NEAR(sum, 0.0, 1e-12);

    std::FILE* file = worldRank() == 0 ? std::fopen("few.raw", "wb") : nullptr;
    // Every rank has to call write, rank 0 with the open file and the others with a null pointer.
    EXPECT_TRUE(v.write(file, false, 0, nx, 0, ny, 0, nz));
    if (worldRank() != 0)
        return;
    // Closing flushes the stream, so that reading the file back finds all 96 bytes.
    std::fclose(file);
    const std::string bytes = testing::readFile("few.raw");
    ASSERT_EQ(bytes.size(), 8 * nx * ny * nz);
    std::size_t k = 0;
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x, ++k) {
                double value = 0.0;
                std::memcpy(&value, bytes.data() + 8 * k, 8);
                EXPECT_DOUBLE_EQ(value, cell(x, y, z) - 60.5);
            }
}

TEST(FFTVolumeFieldsTest, DifferencesTakePeriodicNeighboursAcrossProcesses)
{
    const std::uint64_t nx = 7, ny = 3, nz = 5;
    const double h = 0.5;
    // Adding n before the remainder keeps it from going negative: for n = 7, -1 becomes 6 and 7
    // becomes 0.
    const auto wrap = [](std::int64_t i, std::uint64_t n) { return std::int64_t((i + std::int64_t(n)) % std::int64_t(n)); };
    // A single process holds both ends of the x axis itself, so it needs no overlap planes.
    const std::uint64_t overlap = worldSize() > 1 ? 1 : 0;
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const auto shifted = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, int step) {
            std::int64_t q[3] = {std::int64_t(x), std::int64_t(y), std::int64_t(z)};
            const std::uint64_t n[3] = {nx, ny, nz};
            // Only the coordinate along the axis under test moves; the other two stay as they are.
            q[axis] = wrap(q[axis] + step, n[axis]);
            return bumpy(q[0], q[1], q[2]);
        };
        FFTVolume v(nx, ny, nz, 1, 1, 1, true, 0, 0, 0, 0);
        OverlapVolumeD scratch(nx, ny, nz, overlap, overlap);
        fillVolume(v, [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
            return bumpy(std::int64_t(x), std::int64_t(y), std::int64_t(z));
        });
        if (axis == 0)
            v.centralDifferenceX(scratch, h);
        else if (axis == 1)
            v.centralDifferenceY(scratch, h);
        else
            v.centralDifferenceZ(scratch, h);
        for (std::uint64_t i = 0; i < v.localCount(); ++i)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z) {
                    const std::uint64_t x = v.slabOffset() + i;
                    // The neighbours lie two spacings apart, hence the factor 0.5 / h, which is 1
                    // for h = 0.5.
                    EXPECT_NEAR(v.at(i, y, z), (shifted(x, y, z, 1) - shifted(x, y, z, -1)) * 0.5 / h, 1e-13);
                }
        // The scratch field now holds the values with current overlaps: the
        // backward difference adds to a volume of ones.
        fillVolume(v, [](std::uint64_t, std::uint64_t, std::uint64_t) { return 1.0; });
        // Reads scratch as the central difference left it, so that call has to come first; the
        // test itself never fills scratch.
        v.addBackwardDifference(scratch, h, axis);
        for (std::uint64_t i = 0; i < v.localCount(); ++i)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z) {
                    const std::uint64_t x = v.slabOffset() + i;
                    EXPECT_NEAR(v.at(i, y, z), 1.0 + (shifted(x, y, z, 0) - shifted(x, y, z, -1)) / h, 1e-13);
                }
    }
}

TEST(FFTVolumeFieldsTest, RampAddedThenRemovedRestoresAndMeanIsSubtracted)
{
    const std::uint64_t nx = 5, ny = 2, nz = 3;
    FFTVolume v(nx, ny, nz, 0.5, 2.0, 1.0, true, 0, 0, 0, 0);
    fillVolume(v, cell);
    // The field is scaled by 4 - 1 = 3, then raised by 1 and by 3 times the distance of the cell
    // centre along x. At x = 2, y = 1, z = 2 this gives 212 * 3 + 1 + 2.5 * 3 * 0.5 = 640.75.
    v.addRamp(0, 1.0, 4.0);
    for (std::uint64_t i = 0; i < v.localCount(); ++i) {
        const std::uint64_t x = v.slabOffset() + i;
        EXPECT_DOUBLE_EQ(v.at(i, 1, 2), cell(x, 1, 2) * 3.0 + 1.0 + (double(x) + 0.5) * 3.0 * 0.5);
    }
    v.removeRamp(0, 1.0, 4.0);
    v.addRamp(7, 1.0, 4.0); // no axis: only the scale
    v.removeRamp(7, 1.0, 4.0);
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                EXPECT_NEAR(v.at(i, y, z), cell(v.slabOffset() + i, y, z), 1e-12);
    v.subtractMean();
    double sum = 0.0, local = v.localSum();
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_NEAR(sum, 0.0, 1e-10);
    // The means of x over 0..4, 10 y over 0..1 and 100 z over 0..2 add up to 107.
    const double mean = 2.0 + 5.0 + 100.0;
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        EXPECT_NEAR(v.at(i, 0, 0), cell(v.slabOffset() + i, 0, 0) - mean, 1e-12);
}

// The heat solver's own-slab operations: a factor and a constant on every
// own value, nothing else touched.
TEST(FFTVolumeFieldsTest, ScaleAndAddConstantChangeEveryOwnValue)
{
    const std::uint64_t nx = 5, ny = 2, nz = 3;
    FFTVolume v(nx, ny, nz, 1.0, 1.0, 1.0, true, 0, 0, 0, 0);
    fillVolume(v, cell);
    // The order matters: scaling first leaves the constant at 0.25, whereas the reverse would make
    // it -0.5. Both steps are exact in binary for these values, so the comparison allows no
    // tolerance.
    v.scale(-2.0);
    v.addConstant(0.25);
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                EXPECT_EQ(v.at(i, y, z), -2.0 * cell(v.slabOffset() + i, y, z) + 0.25);
}

// Calls booked under name in this process's timing table.
std::uint64_t timedCalls(const std::string& name)
{
    // Stays 0 when the table has no row of that name yet.
    std::uint64_t calls = 0;
    withTimingTable([&](const std::vector<TimingRow>& rows) {
        for (const TimingRow& row : rows)
            if (row.name == name)
                calls = row.calls;
    });
    return calls;
}

TEST(FFTVolumeFieldsTest, WriteGivesTheBoxXFastestAndReportsAFailedWrite)
{
    // The table may already hold calls from earlier in this process, so the test compares the
    // growth: two writes in the loop and the failing one make 3.
    const std::uint64_t timedBefore = timedCalls("FFTVolume::write()");
    const std::uint64_t nx = 6, ny = 3, nz = 4;
    FFTVolume v(nx, ny, nz, 1, 1, 1, true, 0, 0, 0, 0);
    fillVolume(v, cell);
    for (bool asFloat : {true, false}) {
        SCOPED_TRACE(asFloat);
        std::FILE* file = worldRank() == 0 ? std::fopen("box.raw", "wb") : nullptr;
        EXPECT_TRUE(v.write(file, asFloat, 1, 5, 0, 2, 1, 4));
        if (worldRank() != 0)
            continue;
        std::fclose(file);
        const std::string bytes = testing::readFile("box.raw");
        const std::size_t size = asFloat ? 4 : 8;
        // The box holds 4 * 2 * 3 = 24 values, which makes 96 bytes as float and 192 as double.
        ASSERT_EQ(bytes.size(), size * 4 * 2 * 3);
        std::size_t k = 0;
        for (std::uint64_t z = 1; z < 4; ++z)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t x = 1; x < 5; ++x, ++k) {
                    double value = 0.0;
                    if (asFloat) {
                        float f;
                        std::memcpy(&f, bytes.data() + 4 * k, 4);
                        value = f;
                    } else {
                        std::memcpy(&value, bytes.data() + 8 * k, 8);
                    }
                    // The values are whole numbers from 101 to 314, which float holds exactly, so
                    // both formats must match without tolerance.
                    EXPECT_EQ(value, cell(x, y, z));
                }
    }
    // A file open for reading takes no value: every process learns of it.
    if (worldRank() == 0)
        testing::writeFile("readonly.raw", "");
    std::FILE* file = worldRank() == 0 ? std::fopen("readonly.raw", "rb") : nullptr;
    EXPECT_FALSE(v.write(file, false, 0, nx, 0, ny, 0, nz));
    if (file)
        std::fclose(file);
    EXPECT_EQ(timedCalls("FFTVolume::write()"), timedBefore + 3);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
