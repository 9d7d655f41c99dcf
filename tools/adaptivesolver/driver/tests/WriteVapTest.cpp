#include "tools/adaptivesolver/driver/WriteVap.h"

#include "tools/adaptivesolver/driver/InitialValues.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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
    const EquationTerms<TermsKind::Stokes> terms(SettingsNode("terms", "<voxellength>1e-6</voxellength>"));
    ::testing::internal::CaptureStdout();
    const bool ok = WriteVAP(SettingsNode("vap", node), tree, *makeInterpolationTable(false), tree.maxLevel, terms,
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

// The container library's own reader opens a file the writer made from a
// tree of voxel cells (8 x 4 x 2, so a swapped axis shows): the header's
// keys in the writer's order, the two images by name with their grids and
// meaning, and every voxel's own pressure and lower face velocities. The
// values are dyadic, so the halves of a shared face add up exactly.
TEST(WriteVapTest, TheContainerReaderFindsTheKeysAndTheVoxelValues)
{
    GradedTree<NarrowTree> g("<domain>(0,0,0)(8,4,2)</domain><levels>1</levels><threads>3</threads>",
                             [](int) { return 1; });
    g.tree->pressureDrop = 250.0;
    g.tree->meanVelocityY = {0.001, 7.0};
    // A face value per axis and lower corner; the x, y and z faces differ.
    const auto faceValue = [](int a, int x, int y, int z) { return (a + 1) * 0.25 + x / 8.0 - y / 4.0 + z * 0.5; };
    const auto pressureAt = [](int x, int y, int z) { return x + 10.0 * y + 100.0 * z; };
    std::size_t cells = 0;
    for (const LiveCell& cell : g.finest()) {
        const int x = cell.box.lower[0], y = cell.box.lower[1], z = cell.box.lower[2];
        g.tree->pressure[cell.index] = pressureAt(x, y, z);
        g.tree->velocityX[cell.index] = {faceValue(0, x, y, z), faceValue(0, x + 1, y, z)};
        g.tree->velocityY[cell.index] = {faceValue(1, x, y, z), faceValue(1, x, y + 1, z)};
        g.tree->velocityZ[cell.index] = {faceValue(2, x, y, z), faceValue(2, x, y, z + 1)};
        ++cells;
    }
    ASSERT_EQ(cells, 64u);
    const std::string boundary = "<BoundaryConditionX>Periodic</BoundaryConditionX>"
                                 "<BoundaryConditionY>VinPout</BoundaryConditionY>"
                                 "<BoundaryConditionZ>NoSlip</BoundaryConditionZ><InletLengthX>0</InletLengthX>"
                                 "<InletLengthY>3</InletLengthY><InletLengthZ>0</InletLengthZ>"
                                 "<OutletLengthX>0</OutletLengthX><OutletLengthY>2</OutletLengthY><OutletLengthZ></OutletLengthZ>";
    std::filesystem::remove("reader.vap");
    // The header's voxel length is the terms' own.
    const EquationTerms<TermsKind::StokesBrinkman> terms(SettingsNode("terms", "<voxellength>2e-6</voxellength>"));
    ::testing::internal::CaptureStdout();
    const bool ok = WriteVAP(SettingsNode("vap", "<name>reader.vap</name><interval>(0,0,0)(8,4,2)</interval>"
                                                 "<headerlength>2048</headerlength><direction>1</direction>" +
                                                     flowImages() + "<experiment>MeanVelocity</experiment>" + boundary),
                             *g.tree, *makeInterpolationTable(false), g.tree->maxLevel, terms, 1u);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok);

    TufFile file(std::string("reader.vap"));
    ASSERT_NE(file.openTyped(TufFile::readMode, "VAP1"), nullptr) << file.getErrorMessage();
    EXPECT_EQ(file.getHeaderLength(), 2048);
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"TufVersion", "VAP1"},
        {"HeaderLength", "2048"},
        {"TessaroEdition", "2017"},
        {"NameOfCreator", "Ramix"},
        {"Nx", "8"},
        {"Ny", "4"},
        {"Nz", "2"},
        {"ComputationDirection", "FrontToBackY"},
        {"NumberOfImages", "2"},
        {"NamesOfImages", "Velocity,Pressure"},
        {"EntriesOfImages", "3,1"},
        {"Image1:Meaning", "vector"},
        {"Image1:Names", "VelocityX,VelocityY,VelocityZ"},
        {"Image1:Types", "float,float,float"},
        {"Image1:Grids", "left,front,bottom"},
        {"Image1:Units", "m/s,m/s,m/s"},
        {"Image2:Names", "Pressure"},
        {"Image2:Types", "float"},
        {"Image2:Grids", "center"},
        {"Image2:Units", "Pa"},
        {"VoxelLength", "2e-06,2e-06,2e-06"},
        {"Experiment", "MeanVelocity"},
        {"PressureDropOutput", "250"},
        {"MeanVelocityInput", "0.001"},
        {"BoundaryConditionX", "Periodic"},
        {"BoundaryConditionY", "VinPout"},
        {"BoundaryConditionZ", "NoSlip"},
        {"InletLengthX", "0"},
        {"InletLengthY", "3"},
        {"InletLengthZ", "0"},
        {"OutletLengthX", "0"},
        {"OutletLengthY", "2"},
        {"OutletLengthZ", ""},
        // The zero bytes up to HeaderLength read as one line of no key.
        {"", ""},
    };
    EXPECT_EQ(file.getEntries(), keys);
    EXPECT_DOUBLE_EQ(file.getDouble("PressureDropOutput"), 250.0);

    // The velocity as the file stores it (floats), the pressure converted
    // to doubles on the way in.
    struct Faces {
        float x, y, z;
    };
    TufStructArray velocity(sizeof(Faces));
    velocity.addField<float>(offsetof(Faces, x), "VelocityX", "m/s");
    velocity.addField<float>(offsetof(Faces, y), "VelocityY", "m/s");
    velocity.addField<float>(offsetof(Faces, z), "VelocityZ", "m/s");
    TufStructArray pressure;
    pressure.addField<double>("Pressure", "Pa");
    std::vector<Faces> faces(64);
    std::vector<double> pressures(64);
    auto velocityReader = file.makeImageReader("Velocity", {velocity});
    std::uint64_t nx = 0, ny = 0, nz = 0;
    velocityReader->getDimensions(nx, ny, nz);
    EXPECT_EQ(std::vector<std::uint64_t>({nx, ny, nz}), std::vector<std::uint64_t>({8, 4, 2}));
    EXPECT_EQ(velocityReader->getMeaning(), "vector");
    EXPECT_EQ(velocityReader->getGrids(), std::vector<std::string>({"left", "front", "bottom"}));
    ASSERT_EQ(velocityReader->read({faces.data()}), 64u);
    auto pressureReader = file.makeImageReader(2, {pressure});
    pressureReader->getDimensions(nx, ny, nz);
    EXPECT_EQ(std::vector<std::uint64_t>({nx, ny, nz}), std::vector<std::uint64_t>({8, 4, 2}));
    ASSERT_EQ(pressureReader->read({pressures.data()}), 64u);
    file.close();
    std::size_t k = 0;
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x, ++k) {
                SCOPED_TRACE("voxel " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
                EXPECT_EQ(pressures[k], pressureAt(x, y, z));
                EXPECT_EQ(faces[k].x, faceValue(0, x, y, z));
                EXPECT_EQ(faces[k].y, faceValue(1, x, y, z));
                EXPECT_EQ(faces[k].z, faceValue(2, x, y, z));
            }
        }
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
    const EquationTerms<TermsKind::Stokes> terms(SettingsNode("terms", "<voxellength>1</voxellength>"));
    const auto step = [&](const std::string& node) {
        ::testing::internal::CaptureStdout();
        writeVapStep(SettingsNode("vap", node), *g.tree, *makeInterpolationTable(false), g.tree->maxLevel, terms);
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

// A write that fails once begun (here the finished file cannot replace
// what stands at its path, a folder with a file in it) is the error
// "Could not write" + path, from the writer and from the "vap" step alike,
// never a false that the run goes on after: what stands is kept, no
// temporary file is left, and the step records nothing.
TEST(WriteVapTest, AWriteThatFailsOnceBegunIsAnErrorThatKeepsWhatStands)
{
    GradedTree<NarrowTree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>",
                             [](int) { return 1; });
    std::filesystem::remove_all("taken.vap");
    std::filesystem::create_directory("taken.vap");
    writeFile("taken.vap/keep", "kept");
    writeFile("result.txt", "VolumeFieldNotSaved                     1\n");
    const EquationTerms<TermsKind::Stokes> terms(SettingsNode("terms", "<voxellength>1</voxellength>"));
    const std::string node = outputNode("taken.vap", "<stats>result.txt</stats>");
    for (const bool step : {false, true}) {
        SCOPED_TRACE(step ? "step" : "writer");
        ::testing::internal::CaptureStdout();
        try {
            if (step) {
                writeVapStep(SettingsNode("vap", node), *g.tree, *makeInterpolationTable(false), g.tree->maxLevel,
                             terms);
            } else {
                WriteVAP(SettingsNode("vap", node), *g.tree, *makeInterpolationTable(false), g.tree->maxLevel, terms);
            }
            ADD_FAILURE() << "no error";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not write taken.vap");
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(readFile("taken.vap/keep"), "kept");
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find("taken") == std::string::npos || name == "taken.vap") << name;
        }
        EXPECT_EQ(readFile("result.txt"), "VolumeFieldNotSaved                     1\n");
    }
}

}  // namespace
}  // namespace tessaro::Ramix
