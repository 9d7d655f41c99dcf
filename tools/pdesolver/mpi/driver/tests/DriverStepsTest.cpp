#include "tools/pdesolver/mpi/driver/DriverSteps.h"

#include "core/TSTufLib/StringMap.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/MpiProgram.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

void writeRootFile(const std::string& name, const std::string& bytes)
{
    if (worldRank() == 0)
        testing::writeFile(testing::testDir() / name, bytes);
    MPI_Barrier(MPI_COMM_WORLD);
}

template <typename F>
std::string raisedText(F&& f)
{
    try {
        f();
    } catch (const CollectiveError& error) {
        return std::string("thrown:") + error.what();
    }
    return "";
}

// Binary structure of nx × ny × nz, one run per voxel, value at z + nz (y + ny x).
std::string tstOf(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz, const std::vector<std::uint8_t>& v)
{
    std::string s = "tst1";
    for (std::uint32_t word : {0u, nx, ny, nz})
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((word >> (8 * i)) & 0xff));
    for (std::uint8_t b : v) {
        s.push_back(1);
        s.push_back(static_cast<char>(b));
    }
    return s;
}

TEST(DriverStepsTest, EquationTableHasTheMpiCodesAndNoExplicitJumpBrinkman)
{
    struct Row
    {
        const char* name;
        int code;
        const char* shortName;
    };
    for (const Row& row : {Row{"STOKES", 0, "EJS"}, Row{"HEAT", 1, "EJH"}, Row{"DEROZUV", 4, "EJE"},
                           Row{"DIFFUSION", 5, "EJD"}, Row{"NAVIERSTOKES_BRINKMAN_DUROZOZUV", 9, "SFTNSB"}}) {
        const MpiEquation* e = findMpiEquation(row.name);
        ASSERT_NE(e, nullptr) << row.name;
        EXPECT_EQ(e->code, row.code);
        EXPECT_STREQ(e->shortName, row.shortName);
    }
    EXPECT_EQ(findMpiEquation("STOKES_BRINKMAN"), nullptr);
    EXPECT_EQ(findMpiEquation("heat"), nullptr);
    EXPECT_TRUE(findMpiEquation("NAVIERSTOKES_BRINKMAN_DUROZOZUV")->brinkman);
    EXPECT_TRUE(findMpiEquation("NAVIERSTOKES_DUROZOZUV")->navierStokes);
    EXPECT_FALSE(findMpiEquation("STOKES_DUROZOZUV")->brinkman);
}

TEST(DriverStepsTest, FlowLayersPutInletOutletAndOneWallLayer)
{
    struct Case
    {
        int direction;
        bool addInletOut;
        std::uint32_t in, out;
        std::array<bool, 3> noSlip;
        std::array<std::uint32_t, 6> layers;
        std::array<bool, 3> inletOpen, outletOpen;
    };
    const Case cases[] = {
        {0, true, 3, 4, {false, true, false}, {3, 1, 0, 4, 0, 0}, {true, false, false}, {true, false, false}},
        {0, true, 0, 4, {}, {0, 0, 0, 4, 0, 0}, {false, false, false}, {true, false, false}},
        {2, false, 3, 4, {false, false, true}, {0, 0, 1, 0, 0, 0}, {}, {}},
        // A wall on the flow axis replaces its inlet layers, which then stay solid.
        {1, true, 5, 2, {false, true, false}, {0, 1, 0, 0, 2, 0}, {false, false, false}, {false, true, false}},
    };
    for (const Case& c : cases) {
        const AddedLayers a = flowLayers(c.direction, c.addInletOut, c.in, c.out, c.noSlip);
        EXPECT_EQ(a.layers, c.layers);
        EXPECT_EQ(a.inletOpen, c.inletOpen);
        EXPECT_EQ(a.outletOpen, c.outletOpen);
    }
}

TEST(DriverStepsTest, DeckReadByRootReachesEveryProcess)
{
    writeRootFile("run.pde", "Equation HEAT\nNumberOfProcesses 3\nProjectDirectory /some where\n");
    StringMap deck;
    broadcastDeck("run.pde", deck);
    EXPECT_STREQ(deck.get("Equation"), "HEAT");
    EXPECT_STREQ(deck.get("NumberOfProcesses"), "3");
    EXPECT_STREQ(deck.get("ProjectDirectory"), "/some where");

    const std::string text = raisedText([] {
        StringMap missing;
        broadcastDeck("missing.pde", missing);
    });
    ASSERT_EQ(text.rfind("thrown:", 0), 0u);
    if (worldRank() == 0) {
        EXPECT_EQ(text, "thrown:Proc 0 error: Error in solver: input file not found!\n\n");
    }
}

// Every process ends with 1; rank 0 alone writes "error.txt".
TEST(DriverStepsTest, ProcessCountOtherThanStartedEndsEveryProcessWithErrorFile)
{
    const int size = worldSize();
    std::error_code ec;
    std::filesystem::remove("error.txt", ec);
    const int code = runOnAllRanks([size] {
        checkProcessCount(size + 2, size);
        return 0;
    });
    EXPECT_EQ(code, 1);
    const std::string expected =
        std::to_string(size + 2) + " MPI processes are requested but " + std::to_string(size) + " started\n";
    if (worldRank() == 0) {
        EXPECT_EQ(testing::readFile("error.txt"), expected);
    } else {
        EXPECT_FALSE(std::filesystem::exists("error.txt"));
    }
    EXPECT_EQ(runOnAllRanks([size] {
                  checkProcessCount(size, size);
                  return 0;
              }),
              0);
}

TEST(DriverStepsTest, StaleStopFileIsRemovedByRootAlone)
{
    // Every process has a folder of its own: a "stop" in another process's
    // folder stays.
    testing::writeFile("stop", "");
    const bool removed = removeStaleStopFile();
    EXPECT_EQ(removed, worldRank() == 0);
    EXPECT_EQ(std::filesystem::exists("stop"), worldRank() != 0);
}

// The slabs hold the file's planes and their periodic neighbours; the
// presence counts every process whose own slab holds a value. With 2 planes
// on 3 processes the last owns none and every collective still completes.
TEST(DriverStepsTest, StructureIsReadIntoSlabsWithGhostsAndPresence)
{
    for (std::uint32_t nx : {5u, 2u}) {
        SCOPED_TRACE(nx);
        const std::uint32_t ny = 3, nz = 2;
        std::vector<std::uint8_t> v(std::size_t(nx) * ny * nz, 0);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<std::uint8_t>((i / (ny * nz)) % 3); // plane x holds x mod 3
        writeRootFile("slabs.tst", tstOf(nx, ny, nz, v));
        VolumeSliceReader reader("slabs.tst", {}, 0, {}, {}, {}, {}, {});
        const DistributedStructure d = readDistributedStructure(reader);
        const OverlapVolumeB& s = *d.structure;
        ASSERT_EQ(s.nx(), nx);
        for (std::uint64_t l = 0; l < s.localPlanes() && s.ownPlanes() > 0; ++l) {
            const std::uint64_t x = (s.firstPlane() + nx + l - s.lowerOverlap()) % nx;
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z)
                    EXPECT_EQ(*s.at(l, y, z), x % 3) << "plane " << l;
        }
        const std::vector<std::uint64_t> bounds = partitionBounds(nx, worldSize());
        for (int value = 0; value < 3; ++value) {
            int holders = 0;
            for (int r = 0; r < worldSize(); ++r)
                for (std::uint64_t x = bounds[r]; x < bounds[r + 1]; ++x)
                    if (x % 3 == std::uint64_t(value)) {
                        ++holders;
                        break;
                    }
            EXPECT_EQ(d.presence[std::size_t(value)], holders) << value;
        }
        EXPECT_EQ(d.empty, nx < 2);
    }
    writeRootFile("pore.tst", tstOf(4, 2, 2, std::vector<std::uint8_t>(16, 0)));
    VolumeSliceReader pore("pore.tst", {}, 0, {}, {}, {}, {}, {});
    EXPECT_TRUE(readDistributedStructure(pore).empty);
}

// One solid voxel at (x = 4, y = 0, z = 1): the x and z first layers are
// empty, the y layer is not, whichever process owns plane 4.
TEST(DriverStepsTest, FirstLayerTestsCombineEveryProcessesPart)
{
    const std::uint32_t nx = 5, ny = 3, nz = 2;
    std::vector<std::uint8_t> v(std::size_t(nx) * ny * nz, 0);
    v[1 + nz * (0 + ny * 4)] = 1;
    writeRootFile("layers.tst", tstOf(nx, ny, nz, v));
    VolumeSliceReader reader("layers.tst", {}, 0, {}, {}, {}, {}, {});
    const DistributedStructure d = readDistributedStructure(reader);
    EXPECT_TRUE(firstLayerEmpty(*d.structure, 0));
    EXPECT_FALSE(firstLayerEmpty(*d.structure, 1));
    EXPECT_TRUE(firstLayerEmpty(*d.structure, 2));
    v[0] = 2; // (0, 0, 0)
    writeRootFile("layers0.tst", tstOf(nx, ny, nz, v));
    VolumeSliceReader reader0("layers0.tst", {}, 0, {}, {}, {}, {}, {});
    const DistributedStructure d0 = readDistributedStructure(reader0);
    EXPECT_FALSE(firstLayerEmpty(*d0.structure, 0));
    EXPECT_FALSE(firstLayerEmpty(*d0.structure, 2));
}

} // namespace
} // namespace tessaro::pdesolver::mpi
