#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;

struct Structure {
    std::string name;
    int nx, ny, nz;
    std::vector<std::uint8_t> solid;  // x fastest

    bool at(int x, int y, int z) const { return solid[(std::size_t(z) * ny + y) * nx + x] != 0; }
};

// The structure file of the solver's reader: run-length pairs, z fastest.
void writeStructure(const Structure& s)
{
    std::string bytes = "TST-Mark";
    for (const int n : {s.nx, s.ny, s.nz}) {
        for (int b = 0; b < 4; ++b) {
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
        }
    }
    for (int x = 0; x < s.nx; ++x) {
        for (int y = 0; y < s.ny; ++y) {
            for (int z = 0; z < s.nz; ++z) {
                bytes += '\x01';
                bytes += s.at(x, y, z) ? '\x01' : '\x00';
            }
        }
    }
    tessaro::testing::writeFile(s.name, bytes);
}

// Asymmetric on every axis, so a swapped axis or mirrored half shows.
Structure asymmetric()
{
    Structure s{"asym.tst", 7, 5, 3, {}};
    s.solid.resize(7 * 5 * 3);
    for (int z = 0; z < 3; ++z) {
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                s.solid[(std::size_t(z) * 5 + y) * 7 + x] = (x >= 4 && y <= 1) || (x == 1 && z == 2) || (x == 6 && y == 4);
            }
        }
    }
    return s;
}

// Straight fibres of radius 2 along the three axes, wrapping round the
// box, about 10 percent solid.
Structure fibres(int n)
{
    Structure s{"fibres.tst", n, n, n, std::vector<std::uint8_t>(std::size_t(n) * n * n, 0)};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> place(0, n - 1);
    std::size_t count = 0;
    while (count < s.solid.size() / 10) {
        const int axis = static_cast<int>(random() % 3);
        const int a0 = place(random);
        const int b0 = place(random);
        for (int t = 0; t < n; ++t) {
            for (int da = -2; da <= 2; ++da) {
                for (int db = -2; db <= 2; ++db) {
                    if (da * da + db * db > 5) {
                        continue;
                    }
                    const int a = (a0 + da + n) % n;
                    const int b = (b0 + db + n) % n;
                    const int p[3] = {axis == 0 ? t : a, axis == 1 ? t : (axis == 0 ? a : b), axis == 2 ? t : b};
                    std::uint8_t& v = s.solid[(std::size_t(p[2]) * n + p[1]) * n + p[0]];
                    count += v == 0;
                    v = 1;
                }
            }
        }
    }
    return s;
}

struct Build {
    int threads;
    std::string neighbours;
    bool regular;
    int aspect = 0;
};

std::string triple(int x, int y, int z)
{
    return "(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ")";
}

template <typename Array>
std::string jsonList(const Array& values, std::size_t count)
{
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        out += (i ? "," : "") + std::to_string(values[i]);
    }
    return out + "]";
}

// Builds the tree as the driver does (geometry analysis, then the ratio
// balance), dumps it with the structure and has numpy check it. Gives the
// checker's exit code.
int buildAndCheck(const Structure& s, const Build& b, const std::string& dump)
{
    const std::string box = triple(0, 0, 0) + triple(s.nx, s.ny, s.nz);
    auto tree = makeTree<NarrowTree>("<domain>" + box + "</domain><threads>" + std::to_string(b.threads)
                                     + "</threads><regular>" + (b.regular ? "true" : "false") + "</regular>");
    const int maxCellSize = 0;
    const int embed = 1;
    ::testing::internal::CaptureStdout();
    {
        const GeometryInput geometry(
            tree->blockCube,
            SettingsNode("input", "<max_cell_size>" + std::to_string(maxCellSize)
                                      + "</max_cell_size><geometrys>1</geometrys><geometry1><tst><name>" + s.name
                                      + "</name><interval>" + box + "</interval><embed>" + std::to_string(embed)
                                      + "</embed></tst></geometry1>"));
        GeometryAnalysis(geometry, *tree);
    }
    constexpr int cycleLimit = 200;
    if (b.aspect == 0) {
        RatioBalance<NarrowTree> ratio(*tree, SettingsNode("ratio", "<neighbors>" + b.neighbours + "</neighbors>"));
        ratio.run(*tree);
    } else {
        // The ratio step's sweep, bounded, so a balance that never settles
        // fails here instead of hanging the test.
        RatioSettings settings;
        settings.aspectRatio = b.aspect;
        auto sweep = makeBalanceRunnable(*tree, settings, std::stoi(b.neighbours), cycleLimit);
        sweep->run();
        tree->allocateCellArrays(true);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::string nodes = "0";
    std::istringstream lines(out);
    int cycles = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Number_of_Nodes ", 0) == 0) {
            nodes = line.substr(16);
            ++cycles;
        }
    }
    EXPECT_LT(cycles, cycleLimit) << "the balance did not settle";
    const auto& t = *tree;
    std::ofstream info(dump + ".json");
    info << "{\"domain\": [[" << t.domain.lower[0] << "," << t.domain.lower[1] << "," << t.domain.lower[2] << "],["
         << t.domain.upper[0] << "," << t.domain.upper[1] << "," << t.domain.upper[2] << "]],"
         << "\"cube\": [[" << t.cube.lower[0] << "," << t.cube.lower[1] << "," << t.cube.lower[2] << "],["
         << t.cube.upper[0] << "," << t.cube.upper[1] << "," << t.cube.upper[2] << "]],"
         << "\"maxLevel\": " << t.maxLevel << ", \"levelBegin\": " << jsonList(t.levelBegin, t.levelBegin.size())
         << ", \"levelEnd\": " << jsonList(t.levelEnd, t.levelEnd.size())
         << ", \"levelCount\": " << jsonList(t.levelCount, t.levelCount.size()) << ", \"nodes\": " << nodes
         << ", \"slots\": " << t.childPattern.size() << ", \"maxCellSize\": " << maxCellSize
         << ", \"embed\": " << embed << ", \"neighbours\": " << b.neighbours
         << ", \"regular\": " << (b.regular ? "true" : "false") << ", \"aspect\": " << b.aspect << "}\n";
    info.close();
    std::ofstream cells(dump + ".cells", std::ios::binary);
    for (std::size_t i = 0; i < t.childPattern.size(); ++i) {
        const auto v = static_cast<std::uint64_t>(i < t.firstChild.size() ? t.firstChild[i] : 0);
        cells.write(reinterpret_cast<const char*>(&v), 8);
    }
    cells.write(reinterpret_cast<const char*>(t.childPattern.data()),
                static_cast<std::streamsize>(2 * t.childPattern.size()));
    cells.close();
    std::ofstream solid(dump + ".solid", std::ios::binary);
    solid.write(reinterpret_cast<const char*>(s.solid.data()), static_cast<std::streamsize>(s.solid.size()));
    solid.close();
    const auto check = tessaro::testing::runPythonCheck(QStringLiteral(TESSARO_PYTHON),
                                                        "tools/adaptivesolver/driver/tests/tree_soundness.py",
                                                        {QString::fromStdString(dump)}, 120000);
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    return check.exitCode;
}

// A checker written from the geometry and balance rules finds each built
// tree sound: children consecutive and the halves of their parent, every
// live cell reached from the root, the node count the sum of the level
// counts, and no leaf that a geometry, size or balance rule would still
// split; with "regular" the leaves are exactly the open voxels.
TEST(TreeSoundnessTest, BuiltTreesKeepNoLeafThatARuleWouldSplit)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy"}) != 0) {
        GTEST_SKIP() << "numpy is not available";
    }
    const Structure small = asymmetric();
    writeStructure(small);
    for (const Build& b : {Build{1, "1", false}, Build{2, "2", false}, Build{1, "3", false}, Build{2, "1", true}}) {
        SCOPED_TRACE("7x5x3, " + std::to_string(b.threads) + " threads, neighbours " + b.neighbours);
        buildAndCheck(small, b, "asym");
    }
    const Structure fibre = fibres(128);
    writeStructure(fibre);
    for (const Build& b : {Build{8, "1", false}, Build{8, "2", false}, Build{8, "3", false}}) {
        SCOPED_TRACE("fibres 128^3, neighbours " + b.neighbours);
        buildAndCheck(fibre, b, "fibres");
    }
    // One fibre along x: nothing changes along it, so only the elongation
    // limit keeps the leaves beside it from staying 64 long and one or two
    // voxels thick.
    Structure line{"line.tst", 64, 64, 64, std::vector<std::uint8_t>(64 * 64 * 64, 0)};
    for (int z = 0; z < 64; ++z) {
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                line.solid[(std::size_t(z) * 64 + y) * 64 + x] = (y - 21) * (y - 21) + (z - 38) * (z - 38) <= 5;
            }
        }
    }
    writeStructure(line);
    for (const Build& b : {Build{1, "1", false}, Build{2, "3", false}}) {
        SCOPED_TRACE("x fibre 64^3, " + std::to_string(b.threads) + " threads, neighbours " + b.neighbours);
        buildAndCheck(line, b, "line");
    }
    // No solid at all: the counts the solver prints are the cells a walk
    // reaches, the one-child chains below the unsplit cells included.
    const Structure open{"open.tst", 64, 64, 64, std::vector<std::uint8_t>(64 * 64 * 64, 0)};
    writeStructure(open);
    for (const Build& b : {Build{1, "1", false}, Build{4, "1", false}, Build{2, "1", true}}) {
        SCOPED_TRACE("open 64^3, " + std::to_string(b.threads) + " threads, regular " + std::to_string(b.regular));
        buildAndCheck(open, b, "open");
    }
}

// With an aspect ratio, cells on either side of a face depend on each
// other's splits; on fibre structures the balance used to swap two layouts
// for ever. It now ends, and every leaf keeps the elongation limit.
TEST(TreeSoundnessTest, AspectBalanceEndsWithEveryLeafWithinTheRatio)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy"}) != 0) {
        GTEST_SKIP() << "numpy is not available";
    }
    const Structure fibre = fibres(128);
    writeStructure(fibre);
    for (const Build& b : {Build{4, "1", false, 1}, Build{4, "1", false, 3}, Build{4, "2", false, 2}}) {
        SCOPED_TRACE("fibres 128^3, neighbours " + b.neighbours + ", aspect ratio " + std::to_string(b.aspect));
        buildAndCheck(fibre, b, "fibres-aspect");
    }
}

}  // namespace
}  // namespace tessaro::Ramix
