#include "tools/adaptivesolver/driver/WriteVap.h"

#include "tools/adaptivesolver/driver/InitialValues.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;
using testing::GradedTree;
using testing::LiveCell;

std::string flowImages(const char* pressureField = "Pressure")
{
    return std::string("<images>2</images>"
                       "<image1><name>Velocity</name><fields>3</fields><field1>VelocityX</field1>"
                       "<field2>VelocityY</field2><field3>VelocityZ</field3><enabled>true</enabled></image1>"
                       "<image2><name>Pressure</name><fields>1</fields><field1>") +
           pressureField + "</field1><enabled>true</enabled></image2>";
}

std::string outputNode(const std::string& path, const std::string& extra = "")
{
    return "<name>" + path + "</name><interval>(0,0,0)(8,8,8)</interval><headerlength>2048</headerlength>"
           "<direction>2</direction>" + flowImages() + extra;
}

template <typename Tree>
bool written(const std::string& node, Tree& tree, std::uint64_t voxelLimit = 100000000u)
{
    ::testing::internal::CaptureStdout();
    const bool ok = writeVap(SettingsNode("vap", node), tree, *makeInterpolationTable(false), tree.maxLevel, 1e-6,
                             voxelLimit);
    ::testing::internal::GetCapturedStdout();
    return ok;
}

// Voxel cells with random dyadic values (exact in float), the faces that
// two cells share equal on both sides and the faces on walls 0: the file
// written slab by slab, read back into a fresh tree of the same cells
// through the initial-value reader, gives every cell its own values. One
// slab a block layer and slabs of one voxel (each layer then shared by two
// slabs), one and three workers, periodic and walled along x.
TEST(WriteVapTest, AWrittenFileReadsBackIntoAFreshTreeAsTheCellValues)
{
    struct Case {
        const char* cells;
        std::uint64_t voxelLimit;
    };
    const std::string walls = "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>";
    const Case cases[] = {
        {"<threads>1</threads>", 100000000u},
        {"<threads>3</threads>", 1u},
        {"<threads>3</threads><(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>", 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cells) + " limit " + std::to_string(c.voxelLimit));
        const std::string cells = std::string("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels>") + c.cells;
        const bool walled = std::string(c.cells).find("NoSlip") != std::string::npos;
        GradedTree<NarrowTree> source(cells, [](int) { return 1; });
        std::mt19937 random(7);
        std::uniform_int_distribution<int> any(-64, 64);
        // Per voxel its pressure and its lower face value on each axis.
        std::vector<double> pressure(512);
        std::vector<double> face[3];
        for (int k = 0; k < 512; ++k) {
            pressure[static_cast<std::size_t>(k)] = any(random) / 8.0;
        }
        for (int a = 0; a < 3; ++a) {
            face[a].resize(512);
            for (int k = 0; k < 512; ++k) {
                const bool onWall = walled && a == 0 && k % 8 == 0;
                face[a][static_cast<std::size_t>(k)] = onWall ? 0.0 : any(random) / 16.0;
            }
        }
        const auto at = [](int x, int y, int z) { return static_cast<std::size_t>(((z & 7) * 8 + (y & 7)) * 8 + (x & 7)); };
        for (const LiveCell& cell : source.finest()) {
            const int x = cell.box.lower[0], y = cell.box.lower[1], z = cell.box.lower[2];
            source.tree->pressure[cell.index] = pressure[at(x, y, z)];
            source.tree->velocityX[cell.index] = {face[0][at(x, y, z)], face[0][at(x + 1, y, z)]};
            source.tree->velocityY[cell.index] = {face[1][at(x, y, z)], face[1][at(x, y + 1, z)]};
            source.tree->velocityZ[cell.index] = {face[2][at(x, y, z)], face[2][at(x, y, z + 1)]};
        }
        std::filesystem::remove("round.vap");
        ASSERT_TRUE(written(outputNode("round.vap"), *source.tree, c.voxelLimit));
        EXPECT_EQ(std::filesystem::file_size("round.vap"), 2048u + 512u * 16u);

        GradedTree<NarrowTree> fresh(cells, [](int) { return 1; });
        ::testing::internal::CaptureStdout();
        loadInitialValues(*fresh.tree,
                          SettingsNode("input", "<values>1</values><value1><vap>" + outputNode("round.vap") +
                                                    "</vap></value1>"));
        ::testing::internal::GetCapturedStdout();
        std::size_t compared = 0;
        for (const LiveCell& cell : fresh.finest()) {
            const auto i = cell.index;
            EXPECT_EQ(fresh.tree->pressure[i], source.tree->pressure[i]) << toString(cell.box);
            EXPECT_EQ(fresh.tree->velocityX[i], source.tree->velocityX[i]) << toString(cell.box);
            EXPECT_EQ(fresh.tree->velocityY[i], source.tree->velocityY[i]) << toString(cell.box);
            EXPECT_EQ(fresh.tree->velocityZ[i], source.tree->velocityZ[i]) << toString(cell.box);
            ++compared;
        }
        EXPECT_EQ(compared, 512u);
    }
}

// Files that cannot be written: a warning naming the file, false, and no
// file left; the step records "2" under "VolumeFieldNotSaved" in the key
// file its "stats" names, other keys kept, and "0" after a write.
TEST(WriteVapTest, FilesThatCannotBeWrittenAreWarningsAndRecordedAsNotSaved)
{
    GradedTree<NarrowTree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>",
                             [](int) { return 1; });
    std::filesystem::remove_all("missing");
    writeFile("afile", "not a folder");
    struct Case {
        std::string node;
        std::string path;
        std::string warning;
    };
    const Case cases[] = {
        {outputNode("missing/flow.vap"), "missing/flow.vap", "Could not open flow.vap"},
        {outputNode("afile/flow.vap"), "afile/flow.vap", "Could not open flow.vap"},
        // The header does not fit in front of the values.
        {"<name>short.vap</name><interval>(0,0,0)(8,8,8)</interval><headerlength>256</headerlength>" + flowImages(),
         "short.vap", "Could not write short.vap"},
        // Without a pressure field two quantities would share one slot.
        {"<name>nopressure.vap</name><interval>(0,0,0)(8,8,8)</interval><headerlength>2048</headerlength>" +
             flowImages("pressure"),
         "nopressure.vap", "Could not write nopressure.vap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::filesystem::remove("warning.txt");
        std::error_code ignored;
        std::filesystem::remove(c.path, ignored);
        EXPECT_FALSE(written(c.node, *g.tree));
        EXPECT_FALSE(std::filesystem::exists(c.path));
        const std::string warnings = readFile("warning.txt");
        EXPECT_NE(warnings.find(c.warning + "\n"), std::string::npos) << warnings;
    }
    const auto step = [&](const std::string& node) {
        ::testing::internal::CaptureStdout();
        writeVapStep(SettingsNode("vap", node), *g.tree, *makeInterpolationTable(false), g.tree->maxLevel, 1.0);
        ::testing::internal::GetCapturedStdout();
    };
    writeFile("result.txt", "Iterations                              7\nVolumeFieldNotSaved                     1\n");
    step(outputNode("missing/flow.vap", "<stats>result.txt</stats>"));
    EXPECT_EQ(readFile("result.txt"),
              "Iterations                              7\nVolumeFieldNotSaved                     2\n");
    step(outputNode("flow.vap", "<stats>result.txt</stats>"));
    EXPECT_EQ(readFile("result.txt"),
              "Iterations                              7\nVolumeFieldNotSaved                     0\n");
    EXPECT_TRUE(std::filesystem::exists("flow.vap"));
}

}  // namespace
}  // namespace tessaro::Ramix
