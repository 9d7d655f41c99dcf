/*
 * Puts a small voxel structure through the adaptive tree build and leaves the verdict to a Python
 * script in a separate process. A test asks first whether numpy can be imported, then writes the
 * structure file, then runs one build per configuration; the build finds the structure by its
 * name, so the file has to be written before. Each build refines by geometry, balances, and dumps
 * a JSON header, the cell arrays and the raw voxels under one shared prefix. Failures are recorded
 * as non-fatal expectations, so a caller's loop goes on to its next configuration.
 */
#pragma once

#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Builds adaptive trees on a structure as the driver does and has the numpy
// checker tree_soundness.py judge the dumped tree against the geometry and
// balance rules.
namespace tessaro::Ramix::testing {

struct Structure {
    std::string name;
    int nx, ny, nz;
    // Holds nx * ny * nz entries; at() indexes it without a range check.
    std::vector<std::uint8_t> solid;  // x fastest

    // The cast comes first so that the whole index is computed in size_t. In a 7 x 5 x 3
    // structure, voxel (4,1,2) is entry (2 * 5 + 1) * 7 + 4 = 81.
    bool at(int x, int y, int z) const { return solid[(std::size_t(z) * ny + y) * nx + x] != 0; }
};

// The structure file of the solver's reader: run-length pairs, z fastest.
inline void writeStructure(const Structure& s)
{
    std::string bytes = "TST-Mark";
    for (const int n : {s.nx, s.ny, s.nz}) {
        // Lowest byte first, whatever the machine's own order: 300 becomes 2c 01 00 00. With the
        // 8-byte mark, the three sizes make a 20-byte header.
        for (int b = 0; b < 4; ++b) {
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
        }
    }
    for (int x = 0; x < s.nx; ++x) {
        for (int y = 0; y < s.ny; ++y) {
            for (int z = 0; z < s.nz; ++z) {
                // Every voxel is a run of length one, so equal neighbours are not merged and 105
                // voxels take 210 bytes after the header.
                bytes += '\x01';
                bytes += s.at(x, y, z) ? '\x01' : '\x00';
            }
        }
    }
    tessaro::testing::writeFile(s.name, bytes);
}

struct Build {
    int threads;
    // Kept as text because it is pasted into the settings and the JSON; with an aspect ratio it
    // also goes through std::stoi, so it must be a whole number.
    std::string neighbours;
    bool regular;
    // Zero selects the ordinary ratio step, any other value the bounded sweep with that aspect
    // ratio.
    int aspect = 0;
};

inline std::string triple(int x, int y, int z)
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
inline int buildAndCheck(const Structure& s, const Build& b, const std::string& dump)
{
    const std::string box = triple(0, 0, 0) + triple(s.nx, s.ny, s.nz);
    auto tree = makeTree<NarrowTree>("<domain>" + box + "</domain><threads>" + std::to_string(b.threads)
                                     + "</threads><regular>" + (b.regular ? "true" : "false") + "</regular>");
    // This value and the next go into both the geometry settings and the JSON, so the checker
    // judges by what the build used.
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
        RatioAnalysisSettings settings;
        settings.aspectRatio = b.aspect;
        auto sweep = makeBalanceRunnable(*tree, settings, std::stoi(b.neighbours), cycleLimit);
        sweep->run();
        tree->allocate(CellArraySet::ratio);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::string nodes = "0";
    std::istringstream lines(out);
    int cycles = 0;
    for (std::string line; std::getline(lines, line);) {
        // A match at position 0 means the line starts with the 16-character label. Later lines
        // overwrite earlier ones, so the last count printed is the one dumped.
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
    // Closing flushes the stream; the checker is another process and must find complete files.
    info.close();
    std::ofstream cells(dump + ".cells", std::ios::binary);
    for (std::size_t i = 0; i < t.childPattern.size(); ++i) {
        // firstChild may be shorter than childPattern; the missing entries are written as 0 so
        // that both arrays cover the same slots.
        const auto v = static_cast<std::uint64_t>(i < t.firstChild.size() ? t.firstChild[i] : 0);
        cells.write(reinterpret_cast<const char*>(&v), 8);
    }
    // The patterns follow all the child indices, so "slots" in the JSON locates them: with 73
    // slots they start at byte 584 and the file ends at 730.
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

// numpy is there for the checker.
inline bool checkerAvailable()
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // An empty path returns before a process is launched. An interpreter that cannot start gives a
    // negative result, which also counts as unavailable.
    return !python.isEmpty() && QProcess::execute(python, {"-c", "import numpy"}) == 0;
}

}  // namespace tessaro::Ramix::testing
