/*
 * Each test writes a synthetic velocity and pressure block on rank 0 and has the solver distribute
 * it over the slabs of all processes. The cell values are formulas of the global coordinates, so
 * every process can compute what its own planes must hold without communication. A reader object
 * builds the grid and solver and hands rank 0's open file to the collective read. The other tests
 * feed a truncated file or a mismatched box and expect a collective error.
 */
#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

constexpr std::uint64_t nx = 10, ny = 3, nz = 2;

double velocityValue(int c, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // Component and coordinates occupy separate decimal digits, so a value identifies its origin:
    // c = 1 at (2, 1, 0) gives 122. None is zero, which keeps them distinct from cells outside the
    // box, and all are small integers that survive the float round trip exactly.
    return 1.0 + c + 10.0 * x + 100.0 * y + 1000.0 * z;
}

double pressureValue(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // Multiples of one half are exact in float too, and the negative sign separates pressures from
    // velocities.
    return -0.5 - 10.0 * x - 100.0 * y - 1000.0 * z;
}

// Writes the block of the box (x fastest) on rank 0; dropLast cuts the file
// short by one value.
template <typename V, typename P>
void writeBlock(const char* name, const std::array<std::uint32_t, 6>& box, bool dropLast)
{
    // Reader::read also opens the file on rank 0 alone, so writing and reading need no barrier
    // between them.
    if (worldRank() != 0)
        return;
    // Mode "wb" truncates, so a longer block from an earlier case leaves no tail behind.
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    // The three components of a cell are interleaved, and all velocities precede the first
    // pressure. The box {2, 1, 0, 5, 3, 2} has 12 cells, hence 36 velocity values and then 12
    // pressures.
    for (std::uint64_t z = box[2]; z < box[5]; ++z)
        for (std::uint64_t y = box[1]; y < box[4]; ++y)
            for (std::uint64_t x = box[0]; x < box[3]; ++x)
                for (int c = 0; c < 3; ++c) {
                    const V value = static_cast<V>(velocityValue(c, x, y, z));
                    std::fwrite(&value, sizeof value, 1, f);
                }
    std::vector<P> pressures;
    for (std::uint64_t z = box[2]; z < box[5]; ++z)
        for (std::uint64_t y = box[1]; y < box[4]; ++y)
            for (std::uint64_t x = box[0]; x < box[3]; ++x)
                pressures.push_back(static_cast<P>(pressureValue(x, y, z)));
    // For the box 10 x 3 x 2, dropLast writes 59 of 60 pressures; the lost one lies in plane z =
    // 1.
    std::fwrite(pressures.data(), sizeof(P), pressures.size() - (dropLast ? 1 : 0), f);
    std::fclose(f);
}

struct Reader
{
    std::shared_ptr<OverlapVolumeB> grid;
    std::unique_ptr<EFVsimple> solver;

    explicit Reader(int mirror)
    {
        const bool several = worldSize() > 1;
        grid = std::make_shared<OverlapVolumeB>(nx, ny, nz, several ? 2 : 0, several ? 1 : 0);
        pdesolver::EFVsimpleSetup s;
        s.force = {1.0, 0.0, 0.0};
        s.mirrorDomain = mirror;
        solver = std::make_unique<EFVsimple>(s, grid);
        solver->allocateFlowFields();
    }

    void read(const char* name, bool velocityAsFloat, bool pressureAsFloat, const std::array<std::uint32_t, 6>& box)
    {
        std::FILE* f = worldRank() == 0 ? std::fopen(name, "rb") : nullptr;
        // The upper corner is exclusive: {2, 1, 0, 5, 3, 2} gives the extent {3, 2, 2}.
        const std::array<std::uint32_t, 3> extent{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
        try {
            // Every process must make this call, with a null file on all but rank 0.
            solver->readVelocityPressureBlock(f, name, velocityAsFloat, pressureAsFloat, extent, box);
        } catch (...) {
            if (f)
                std::fclose(f);
            // Rethrowing keeps the exception type, which the callers match as CollectiveError.
            throw;
        }
        if (f)
            std::fclose(f);
    }
};

// Float and double sections, the whole grid and a box of it (an inflow
// region), and the mirror image in x.
TEST(EFVsimpleBlockInputTest, ReadsTheBoxIntoTheSlabs)
{
    struct Case
    {
        bool velocityAsFloat, pressureAsFloat;
        std::array<std::uint32_t, 6> box;
        int mirror;
    };
    const Case cases[] = {
        {false, false, {0, 0, 0, 10, 3, 2}, 0},
        {true, false, {0, 0, 0, 4, 3, 2}, 0},
        {false, true, {2, 1, 0, 5, 3, 2}, 0},
        {true, true, {0, 0, 0, 5, 3, 2}, 1},
    };
    for (const Case& c : cases) {
        if (c.velocityAsFloat && c.pressureAsFloat)
            writeBlock<float, float>("block.bin", c.box, false);
        else if (c.velocityAsFloat)
            writeBlock<float, double>("block.bin", c.box, false);
        else if (c.pressureAsFloat)
            writeBlock<double, float>("block.bin", c.box, false);
        else
            writeBlock<double, double>("block.bin", c.box, false);
        Reader r(c.mirror);
        r.read("block.bin", c.velocityAsFloat, c.pressureAsFloat, c.box);
        EFVsimple& a = *r.solver;
        // z is not tested because each case's box spans all nz layers.
        auto inBox = [&](std::uint64_t x, std::uint64_t y) {
            return x >= c.box[0] && x < c.box[3] && y >= c.box[1] && y < c.box[4];
        };
        for (std::uint64_t i = 0; i < a.u->ownPlanes(); ++i)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z) {
                    const std::uint64_t x = a.slabFirst + i;
                    // Own plane i has global index slabFirst + i, but is stored behind the lower
                    // overlap planes.
                    const std::uint64_t l = a.lowerOverlapWidth + i;
                    double eu = 0, ev = 0, ew = 0, ep = 0;
                    if (inBox(x, y)) {
                        eu = velocityValue(0, x, y, z);
                        ev = velocityValue(1, x, y, z);
                        ew = velocityValue(2, x, y, z);
                        ep = pressureValue(x, y, z);
                    } else if (c.mirror == 1 && inBox(nx - 1 - x, y)) {
                        // Plane x = 7 mirrors x = 2: at y = z = 0, u stays 21, while v becomes -22
                        // and p becomes 20.5.
                        eu = velocityValue(0, nx - 1 - x, y, z);
                        ev = -velocityValue(1, nx - 1 - x, y, z);
                        ew = -velocityValue(2, nx - 1 - x, y, z);
                        ep = -pressureValue(nx - 1 - x, y, z);
                    }
                    ASSERT_EQ(*a.u->at(l, y, z), eu) << "x " << x << " y " << y << " z " << z;
                    ASSERT_EQ(*a.v->at(l, y, z), ev);
                    ASSERT_EQ(*a.w->at(l, y, z), ew);
                    ASSERT_EQ(*a.p->at(l, y, z), ep);
                }
    }
}

TEST(EFVsimpleBlockInputTest, ShortFileIsFatalOnEveryProcessNamingFileAndPlane)
{
    const std::array<std::uint32_t, 6> box{0, 0, 0, 10, 3, 2};
    writeBlock<double, double>("short.bin", box, true);
    Reader r(0);
    std::string text = "none";
    try {
        r.read("short.bin", false, false, box);
    } catch (const CollectiveError& error) {
        text = error.what();
    }
    // This runs on every process, so a rank that saw no exception fails here; the wording is
    // compared on rank 0 only.
    ASSERT_NE(text, "none");
    if (worldRank() == 0) {
        EXPECT_EQ(text, "Proc 0 error: short.bin ends inside the pressure block at plane z = 1.\n");
    }
}

TEST(EFVsimpleBlockInputTest, BlockThatDoesNotFitItsBoxIsFatal)
{
    Reader r(0);
    // The extent has one z layer where the box has two.
    EXPECT_THROW(r.solver->readVelocityPressureBlock(nullptr, "x.vap", false, false, {10, 3, 1}, {0, 0, 0, 10, 3, 2}),
                 CollectiveError);
    // A box beyond the grid would write outside the fields.
    EXPECT_THROW(r.solver->readVelocityPressureBlock(nullptr, "x.vap", false, false, {10, 3, 3}, {0, 0, 0, 10, 3, 3}),
                 CollectiveError);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
