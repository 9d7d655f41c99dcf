/*
 * Supplies reproducible random grids and a comparison with results computed in Python. A grid is
 * flattened to bytes, written to the test directory and passed to a script with its extents; the
 * bytes that come back are meant to be compared with voxelBytes of the grid under test.
 */
#pragma once

#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace tessaro::testing {

// IDs run from 0 to maxId inclusive. The loop order decides which draw lands on which voxel.
inline void fillRandom(VG& g, int maxId, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> id(0, maxId);
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                g.set(x, y, z, static_cast<unsigned char>(id(rng)));
}

inline VG randomVG(int nx, int ny, int nz, int maxId, unsigned seed)
{
    VG g;
    g.resize(nx, ny, nz);
    fillRandom(g, maxId, seed);
    g.gatherStatistics();
    return g;
}

// One byte per voxel, x fastest, as numpy reads it with shape (nz, ny, nx).
inline std::string voxelBytes(const VG& g)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(g.size()));
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                out.push_back(static_cast<char>(g.get(x, y, z)));
    return out;
}

inline bool hasPythonModule(const char* module)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // An empty interpreter path gives false without starting a process; a failed start or import
    // gives a nonzero code.
    return !python.isEmpty() && QProcess::execute(python, {"-c", QStringLiteral("import ") + module}) == 0;
}

// Runs grid_reference.py on the grid; the bytes it writes, or none on failure.
inline std::optional<std::string> referenceResult(const VG& g, const QStringList& modeAndArgs)
{
    // The names are fixed, so each call overwrites the files of the one before.
    const auto in = testDir() / "reference-in.raw";
    const auto out = testDir() / "reference-out.raw";
    writeFile(in, voxelBytes(g));
    QStringList args{(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/structure/grid/ops/tests/grid_reference.py")),
                     modeAndArgs.front(), QString::fromStdString(in.string()),
                     QString::fromStdString(out.string()), QString::number(g.nx()), QString::number(g.ny()),
                     QString::number(g.nz())};
    args.append(modeAndArgs.mid(1));
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON), args);
    // waitForFinished also returns false if the process never started, or still runs after 60
    // seconds.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return readFile(out);
}

}  // namespace tessaro::testing
