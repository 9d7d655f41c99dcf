#include "tools/adaptivesolver/driver/InitialValues.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/results/tests/ScalarFieldFiles.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// A channel of 8 x 4 x 4 voxels with walls on both y faces, pressure
// difference 2 and the prescribed y pair (0.3, 0.4), its cells classified
// into kinds.
std::unique_ptr<NarrowTree> guessChannel()
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,4,4)</domain><threads>2</threads>"
                                     "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>"
                                     "<Pressure><value>2</value></Pressure><VelocityY><value>(0.3,0.4)</value></VelocityY>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    SchemeTable<NarrowTree> schemes(*tree, false, {}, {});
    ::testing::internal::CaptureStdout();
    for (std::uint64_t block = 0; block < tree->blockCount(); ++block) {
        classifyCellFaces(*tree, block, tree->maxLevel, schemes.partitionLists[block]);
    }
    tree->kindFaceMask.assign(1, 0);
    tree->kindBoundaryFaces.assign(1, 0);
    tree->kindFaceRelation.assign(1, 0);
    tree->kindNeighbourCode.assign(1, 0);
    tree->kindShape.assign(1, 0);
    SchemeTable<NarrowTree>::mergePartition(schemes, *tree);
    ::testing::internal::GetCapturedStdout();
    tree->kindCount = static_cast<std::int32_t>(tree->kindFaceMask.size());
    return tree;
}

template <typename Tree>
void load(Tree& tree, const std::string& values)
{
    ::testing::internal::CaptureStdout();
    tree.loadInitialValues(SettingsNode("input", values));
    ::testing::internal::GetCapturedStdout();
}

// Every run of the fill step is timed as "FillTree" of its own, so a fill
// over several levels shows one start line per level.
TEST(InitialValuesTest, EachFillStepRunIsTimed)
{
    const auto tree = guessChannel();
    std::atomic<std::uint64_t> filled{0};
    const auto fill = [&filled](NarrowTree&, const FillNode<NarrowTree::Index>&) { ++filled; };
    const TreeFillStep<NarrowTree, decltype(fill)> step{*tree, fill, {}};
    ::testing::internal::CaptureStdout();
    step.run(tree->domain, tree->maxLevel);
    step.run(tree->domain, static_cast<std::int16_t>(tree->maxLevel - 1));
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::size_t starts = 0;
    for (std::size_t at = out.find("start(FillTree)"); at != std::string::npos; at = out.find("start(FillTree)", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 2u);
    EXPECT_GT(filled.load(), 0u);
}

// The ramp falls from the pressure difference at the interval's start to 0
// at its end, at the cell centres; cells outside the interval keep 0.
TEST(InitialValuesTest, PressureGuessIsALinearRampOverTheInterval)
{
    const auto tree = guessChannel();
    load(*tree, "<values>1</values><value1><guess_pressure><dir>0</dir><interval>(2,0,0)(6,4,4)</interval>"
                "</guess_pressure></value1>");
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const double x = c.box.lower[0] + 0.5;
        const double expected = c.box.lower[0] < 2 || c.box.lower[0] >= 6 ? 0.0 : (6.0 - x) / 4.0 * 2.0;
        EXPECT_DOUBLE_EQ(tree->pressure[c.index], expected) << toString(c.box);
        EXPECT_EQ(tree->velocityX[c.index], (ValuePair{0.0, 0.0}));
    }
}

// Without an interval the pressure guess ramps over the entry's domain but
// fills the whole domain: the cells before the ramp take the full difference.
TEST(InitialValuesTest, PressureGuessWithoutIntervalRampsOverTheEntrysDomain)
{
    const auto tree = guessChannel();
    load(*tree, "<values>1</values><value1><guess_pressure><dir>0</dir><domain>(4,0,0)(8,4,4)</domain>"
                "</guess_pressure></value1>");
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const double x = c.box.lower[0] + 0.5;
        const double expected = c.box.lower[0] < 4 ? 2.0 : (8.0 - x) / 4.0 * 2.0;
        EXPECT_DOUBLE_EQ(tree->pressure[c.index], expected) << toString(c.box);
    }
}

// The prescribed pair on the chosen axis, with the face on a wall held at
// 0; a later entry overwrites an earlier one. A direction other than 0, 1
// or 2 (of either guess) and an unknown name fill nothing and are warnings
// naming them.
TEST(InitialValuesTest, VelocityGuessSetsThePrescribedPairExceptOnWalls)
{
    const auto tree = guessChannel();
    std::filesystem::remove("warning.txt");
    load(*tree, "<values>6</values>"
                "<value1><guess_pressure><dir>0</dir></guess_pressure></value1>"
                "<value2><guess_velocity><dir>1</dir></guess_velocity></value2>"
                "<value3><guess_velocity><dir>x</dir></guess_velocity></value3>"
                "<value4><guess_velocity><dir>3</dir></guess_velocity></value4>"
                "<value5><Guess_Pressure><dir>0</dir></Guess_Pressure></value5>"
                "<value6><guess_pressure><dir>3</dir></guess_pressure></value6>");
    EXPECT_EQ(tessaro::testing::readFile("warning.txt"),
              "The initial value guess_velocity needs dir 0, 1 or 2, not \"x\"\n"
              "The initial value guess_velocity needs dir 0, 1 or 2, not \"3\"\n"
              "The initial value Guess_Pressure is unknown\n"
              "The initial value guess_pressure needs dir 0, 1 or 2, not \"3\"\n");
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const ValuePair expected{c.box.lower[1] == 0 ? 0.0 : 0.3, c.box.upper[1] == 4 ? 0.0 : 0.4};
        EXPECT_EQ(tree->velocityY[c.index], expected) << toString(c.box);
        EXPECT_EQ(tree->velocityX[c.index], (ValuePair{0.0, 0.0}));
        EXPECT_EQ(tree->pressure[c.index], 0.0);
    }
}

// A velocity/pressure file written by hand: a 40-column header padded with
// zeros to 2048 bytes, the image "Velocity" (three fields interleaved, each
// on the voxel's lower face), then "Pressure"; x fastest.
struct VapField {
    std::function<double(int, int, int)> pressure;
    std::function<double(int, int, int)> velocity[3];
};

void writeVap(const std::string& path, int nx, int ny, int nz, const VapField& f, const std::string& extraHeader = "",
              std::size_t dropBytes = 0)
{
    std::string header;
    const auto line = [&header](const std::string& key, const std::string& value) {
        header += key + std::string(40 - key.size(), ' ') + value + "\r\n";
    };
    line("TufVersion", "VAP1");
    line("HeaderLength", "2048");
    line("Nx", std::to_string(nx));
    line("Ny", std::to_string(ny));
    line("Nz", std::to_string(nz));
    line("NumberOfImages", "2");
    header += extraHeader;
    header.resize(2048, '\0');
    std::vector<float> data;
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                for (const auto& v : f.velocity) {
                    data.push_back(static_cast<float>(v(x, y, z)));
                }
            }
        }
    }
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                data.push_back(static_cast<float>(f.pressure(x, y, z)));
            }
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size() * sizeof(float) - dropBytes));
}

std::string vapElement(const std::string& path, const std::string& extra = "")
{
    return "<vap><name>" + path + "</name>" + extra +
           "<images>2</images>"
           "<image1><name>Velocity</name><fields>3</fields><field1>VelocityX</field1><field2>VelocityY</field2>"
           "<field3>VelocityZ</field3><enabled>true</enabled></image1>"
           "<image2><name>Pressure</name><fields>1</fields><field1>Pressure</field1><enabled>true</enabled></image2>"
           "</vap>";
}

std::string vapEntry(const std::string& path, const std::string& extra = "")
{
    return "<values>1</values><value1>" + vapElement(path, extra) + "</value1>";
}

// Integer-valued fields (exact in float); the velocities differ from one
// voxel to the next along their own axis, so a pair read from the wrong
// face shows.
VapField rampField()
{
    VapField f;
    f.pressure = [](int x, int y, int z) { return x + 10 * y + 100 * z; };
    f.velocity[0] = [](int x, int y, int z) { return 1 + 3 * x + y * z; };
    f.velocity[1] = [](int x, int y, int z) { return 2 + x - 5 * y + z; };
    f.velocity[2] = [](int x, int y, int z) { return 3 * x * y - 7 * z; };
    return f;
}

// The trees the file fills: voxels on a periodic 8^3 cube, and cells of 1,
// 2 and 4 voxels along x between NoSlip x walls.
struct BlockMeanCase {
    const char* name;
    const char* walls;
    int (*width)(int);
};
const BlockMeanCase blockMeanCases[] = {
    {"uniform, periodic", "", [](int) { return 1; }},
    {"refined, x walls", "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>",
     [](int x) { return x < 2 ? 1 : (x < 4 ? 2 : 4); }},
};

// Every finest cell, uniform or refined, gets the block means of the file:
// the pressure over its voxels, each pair the means of the voxels' lower
// and upper face values (the upper one the next voxel's, periodic at the
// file's end); faces on a wall stay 0.
TEST(InitialValuesTest, VapFileValuesAreTheBlockMeansOfTheFile)
{
    const int n[3] = {8, 8, 8};
    const VapField f = rampField();
    writeVap("ramp.vap", n[0], n[1], n[2], f);
    for (const BlockMeanCase& k : blockMeanCases) {
        SCOPED_TRACE(k.name);
        testing::GradedTree<NarrowTree> g(std::string("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels>"
                                                      "<threads>2</threads>") + k.walls,
                                          k.width);
        load(*g.tree, vapEntry("ramp.vap"));
        const bool walls = *k.walls != '\0';
        int bigger = 0;
        for (const LiveCell& c : g.finest()) {
            const Box& b = c.box;
            bigger += b.volume() > 1 ? 1 : 0;
            double p = 0.0;
            double v[3][2] = {};
            for (int z = b.lower[2]; z < b.upper[2]; ++z) {
                for (int y = b.lower[1]; y < b.upper[1]; ++y) {
                    for (int x = b.lower[0]; x < b.upper[0]; ++x) {
                        p += f.pressure(x, y, z);
                        const int p0[3] = {x, y, z};
                        for (int a = 0; a < 3; ++a) {
                            int q[3] = {x, y, z};
                            q[a] = (p0[a] + 1) % n[a];
                            v[a][0] += f.velocity[a](x, y, z);
                            v[a][1] += f.velocity[a](q[0], q[1], q[2]);
                        }
                    }
                }
            }
            const auto cells = static_cast<double>(b.volume());
            EXPECT_DOUBLE_EQ(g.tree->pressure[c.index], p / cells) << toString(b);
            const ValuePair* pairs[3] = {&g.tree->velocityX[c.index], &g.tree->velocityY[c.index],
                                         &g.tree->velocityZ[c.index]};
            for (int a = 0; a < 3; ++a) {
                const bool lowWall = walls && a == 0 && b.lower[0] == 0;
                const bool highWall = walls && a == 0 && b.upper[0] == 8;
                EXPECT_DOUBLE_EQ((*pairs[a])[0], lowWall ? 0.0 : v[a][0] / cells) << toString(b) << " axis " << a;
                EXPECT_DOUBLE_EQ((*pairs[a])[1], highWall ? 0.0 : v[a][1] / cells) << toString(b) << " axis " << a;
            }
        }
        EXPECT_EQ(bigger > 0, walls);
    }
}

// The same fill from a file of random float32 values written by numpy
// (vap_block_means.py), which also gives the block means over the tree's
// finest cells: the tree holds them to float rounding, wall faces 0.
TEST(InitialValuesTest, VapFileWrittenByNumpyFillsItsBlockMeans)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy"}) != 0) {
        GTEST_SKIP() << "no numpy for " << python.toStdString();
    }
    for (const BlockMeanCase& k : blockMeanCases) {
        SCOPED_TRACE(k.name);
        testing::GradedTree<NarrowTree> g(std::string("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels>"
                                                      "<threads>2</threads>") + k.walls,
                                          k.width);
        const std::vector<LiveCell> cells = g.finest();
        {
            std::ofstream boxes("numpy_boxes.txt");
            for (const LiveCell& c : cells) {
                for (const auto* corner : {&c.box.lower, &c.box.upper}) {
                    for (int a = 0; a < 3; ++a) {
                        boxes << (*corner)[static_cast<std::size_t>(a)] << ' ';
                    }
                }
                boxes << '\n';
            }
        }
        std::remove("numpy.vap");
        std::remove("numpy_means.txt");
        const auto check = tessaro::testing::runPythonCheck(
            python, "tools/adaptivesolver/driver/tests/vap_block_means.py",
            {"numpy.vap", "8", "8", "8", "numpy_boxes.txt", "numpy_means.txt"}, 60000);
        ASSERT_EQ(check.exitCode, 0) << check.output.toStdString();
        load(*g.tree, vapEntry("numpy.vap"));
        std::istringstream means(tessaro::testing::readFile("numpy_means.txt"));
        const bool walls = *k.walls != '\0';
        int bigger = 0;
        for (const LiveCell& c : cells) {
            const Box& b = c.box;
            bigger += b.volume() > 1 ? 1 : 0;
            double expected[7] = {};
            for (double& e : expected) {
                means >> e;
            }
            ASSERT_TRUE(means) << toString(b);
            const double tolerance = 1e-6;
            EXPECT_NEAR(g.tree->pressure[c.index], expected[0], tolerance) << toString(b);
            const ValuePair* pairs[3] = {&g.tree->velocityX[c.index], &g.tree->velocityY[c.index],
                                         &g.tree->velocityZ[c.index]};
            for (std::size_t a = 0; a < 3; ++a) {
                const bool lowWall = walls && a == 0 && b.lower[0] == 0;
                const bool highWall = walls && a == 0 && b.upper[0] == 8;
                EXPECT_NEAR((*pairs[a])[0], lowWall ? 0.0 : expected[1 + 2 * a], tolerance)
                    << toString(b) << " axis " << a;
                EXPECT_NEAR((*pairs[a])[1], highWall ? 0.0 : expected[2 + 2 * a], tolerance)
                    << toString(b) << " axis " << a;
            }
        }
        double extra = 0.0;
        EXPECT_FALSE(means >> extra) << "more means than cells";
        EXPECT_EQ(bigger > 0, walls);
    }
}

// A file that does not fit the entry ends the run naming what is wrong;
// one that only covers the entry's interval fills it.
// A "tfr" entry fills the first scalar of every cell with the means of a
// scalar field file: a Brinkman tree its resistivity from a flow-resistivity
// file, a plain tree its pressure from a pressure file. The fill runs at
// every field level from the finest down, so a coarser cell holds the mean
// over its box too. A plain tree's entry that names no pressure field ends
// the run.
TEST(InitialValuesTest, TfrEntriesFillTheFirstScalarOfEachTreeKind)
{
    const auto ramp = [](int x, int y, int z) { return static_cast<float>(x + 8 * y + 64 * z); };
    testing::writeTfr("field.tfr", 8, 8, 8, ramp);
    const auto entry = [](const std::string& field) {
        return "<values>1</values><value1><tfr>" + testing::scalarFieldElement("field.tfr", field) +
               "</tfr></value1>";
    };
    const std::string settings = "<domain>(0,0,0)(8,8,8)</domain><levels>2</levels><threads>2</threads>";
    const auto mean = [&](const Box& b) {
        double sum = 0.0;
        for (int z = b.lower[2]; z < b.upper[2]; ++z)
            for (int y = b.lower[1]; y < b.upper[1]; ++y)
                for (int x = b.lower[0]; x < b.upper[0]; ++x)
                    sum += ramp(x, y, z);
        return sum / static_cast<double>(b.volume());
    };
    testing::GradedTree<NarrowBrinkmanTree> brinkman(settings, [](int) { return 1; });
    load(*brinkman.tree, entry("Resistivity"));
    testing::GradedTree<NarrowTree> plain(settings, [](int) { return 1; });
    load(*plain.tree, entry("Pressure"));
    ASSERT_FALSE(plain.finest().empty());
    for (const LiveCell& c : brinkman.finest())
        EXPECT_DOUBLE_EQ(brinkman.tree->resistivity[c.index], mean(c.box)) << toString(c.box);
    for (const LiveCell& c : plain.finest())
        EXPECT_DOUBLE_EQ(plain.tree->pressure[c.index], mean(c.box)) << toString(c.box);
    std::uint64_t coarse = 0;
    for (const LiveCell& c : liveCells(*brinkman.tree)) {
        if (c.level >= brinkman.tree->minLevel && c.level < brinkman.tree->maxLevel) {
            ++coarse;
            EXPECT_NEAR(brinkman.tree->resistivity[c.index], mean(c.box), 1e-9) << c.level << " " << toString(c.box);
        }
    }
    EXPECT_GT(coarse, 8u);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(loadInitialValues(*plain.tree, SettingsNode("input", entry("Resistivity"))), FatalError);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(tessaro::testing::readFile("error.txt"), "The pressure file field.tfr is described without a Pressure field");
}

TEST(InitialValuesTest, VapFilesThatDoNotFitEndTheRun)
{
    const VapField f = rampField();
    writeVap("small.vap", 8, 8, 4, f);
    writeVap("short.vap", 8, 8, 8, f, "", 4);
    writeVap("double.vap", 8, 8, 8, f, "Image1:Types" + std::string(28, ' ') + "float,double,float\r\n");
    {
        std::ofstream("noheader.vap") << "no header here";
    }
    struct Case {
        std::string file;
        std::string extra;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"missing.vap", "", "Could not open TUF file"},
        {"noheader.vap", "", "Could not open TUF file"},
        {"small.vap", "", "The velocity/pressure file small.vap covers (0,0,0)(8,8,4), not the interval (0,0,0)(8,8,8)"},
        {"small.vap", "<interval>(0,0,0)(8,8,8)</interval>",
         "The velocity/pressure file small.vap holds (0,0,0)(8,8,4), not the interval (0,0,0)(8,8,8)"},
        {"short.vap", "", "The velocity/pressure file short.vap is shorter than its layout"},
        {"double.vap", "", "The velocity/pressure file double.vap holds double values, not float"},
    };
    testing::GradedTree<NarrowTree> g("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>"
                                      "<Pressure><value>2</value></Pressure>",
                                      [](int) { return 1; });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file + k.extra);
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(loadInitialValues(*g.tree, SettingsNode("input", vapEntry(k.file, k.extra))), FatalError);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tessaro::testing::readFile("error.txt"), k.error);
    }
    // The header's two images against a description of one.
    const std::string oneImage = "<values>1</values><value1><vap><name>small.vap</name><images>1</images>"
                                 "<image1><name>Pressure</name><fields>1</fields><field1>Pressure</field1>"
                                 "<enabled>true</enabled></image1></vap></value1>";
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(loadInitialValues(*g.tree, SettingsNode("input", oneImage)), FatalError);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(tessaro::testing::readFile("error.txt"), "The velocity/pressure file small.vap holds 2 images, its description 1");
    // The lower half of the domain from the half-height file: the cells
    // above keep the values of the earlier entry.
    load(*g.tree, "<values>2</values><value1><guess_pressure><dir>0</dir></guess_pressure></value1><value2>" +
                      vapElement("small.vap", "<interval>(0,0,0)(8,8,4)</interval>") + "</value2>");
    for (const LiveCell& c : g.finest()) {
        const Box& b = c.box;
        const double file = f.pressure(b.lower[0], b.lower[1], b.lower[2]);
        const double ramp = (8.0 - (b.lower[0] + 0.5)) / 8.0 * g.tree->pressureDrop;
        EXPECT_DOUBLE_EQ(g.tree->pressure[c.index], b.lower[2] < 4 ? file : ramp) << toString(b);
        EXPECT_EQ(g.tree->velocityY[c.index][0], b.lower[2] < 4 ? f.velocity[1](b.lower[0], b.lower[1], b.lower[2]) : 0.0);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
