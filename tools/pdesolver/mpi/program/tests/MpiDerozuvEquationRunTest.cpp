// The MPI program's electrostatic run against the serial program.

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/program/tests/MpiProgramRun.h"
#include "tools/pdesolver/tests/ProgramRun.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

namespace fs = std::filesystem;
using testing::jobProcesses;
using testing::runInFolder;
using testing::sharedFolder;
using testing::valueOf;

// Structure file with material 1 (charged) in a ball and a plate, else 0
// (insulation).
std::string chargedStructure(int nx, int ny, int nz)
{
    // The header takes 20 bytes: four characters, a zero word and the three extents. Two bytes per
    // voxel follow, a 1 and then the material, with z running fastest. A 7 x 4 x 8 structure thus
    // has 20 + 2 * 224 = 468 bytes.
    std::string bytes = "tst1";
    // Writes the low byte first whatever the host's byte order: 260 becomes the bytes 4, 1, 0, 0.
    auto word = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    word(0);
    word(std::uint32_t(nx));
    word(std::uint32_t(ny));
    word(std::uint32_t(nz));
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                // The ball has radius 2 around (2, 1.5, 5); the plate lies at z = 1 for x below 4.
                // With only 4 z layers the nearest voxel has a squared distance of 0.25 + 4 =
                // 4.25, just outside the ball, so the plate alone is charged.
                const double dx = x - 2.0, dy = y - 1.5, dz = z - 5.0;
                const bool charged = dx * dx + dy * dy + dz * dz <= 4.0 || (z == 1 && x < 4);
                bytes.push_back(1);
                bytes.push_back(charged ? 1 : 0);
            }
    return bytes;
}

const pdesolver::testing::Deck derozuvDeck = {
    {"Equation", "DEROZUV"},
    {"GeometryDescriptionFile", "s.tst"},
    {"SolutionOutputFile", "field.est"},
    {"DirichletBoundaryOffset", "2"},
    {"VoxelLength", "1e-6"},
    {"Permittivity", "2"},
    {"SurfaceChargeDensity", "0.3"},
    {"OutputPrecisionFloat", "0"},
};

// The doubles after a TUF header of HeaderLength bytes.
std::vector<double> dataOf(const std::string& file)
{
    // The length is looked up near the start of the file, so that binary data further on cannot be
    // taken for the key.
    const std::string length = valueOf(file.substr(0, 200), "HeaderLength");
    std::vector<double> values;
    // An unusable header gives an empty vector, which the callers notice when they compare sizes.
    if (length.empty() || file.size() < std::stoul(length))
        return values;
    const std::size_t start = std::stoul(length);
    // Bytes beyond the last whole double are dropped. The 7 x 4 x 8 case has 4 * 224 = 896 values,
    // or 7168 bytes after the header.
    values.resize((file.size() - start) / sizeof(double));
    std::memcpy(values.data(), file.data() + start, values.size() * sizeof(double));
    return values;
}

// The potential and the field of the distributed solve are the serial
// program's (in the other component order) within 1e-9 of their largest
// value, also with fewer x planes than processes.
TEST(MpiDerozuvEquationRunTest, FieldFileEqualsTheSerialOne)
{
    // With four or more processes, the 3 planes of the second pass cannot give each process one of
    // its own.
    for (const int nx : {7, 3}) {
        SCOPED_TRACE(nx);
        const std::string folder = sharedFolder("derozuv" + std::to_string(nx));
        const std::string serialFolder = folder + "-serial";
        // Only rank 0 prepares the folders and starts the serial program; the other processes go
        // straight to the barrier.
        if (worldRank() == 0) {
            fs::remove_all(serialFolder);
            fs::create_directories(serialFolder);
            for (const std::string& f : {folder, serialFolder}) {
                tessaro::testing::writeFile(
                    fs::path(f) / "d.pde",
                    derozuvDeck.with("ProjectDirectory", f)
                        .with("NumberOfProcesses", jobProcesses())
                        .with("LogFileName", "run.log")
                        .text());
                tessaro::testing::writeFile(fs::path(f) / "s.tst", chargedStructure(nx, 4, 8));
            }
            const pdesolver::testing::ProgramResult serial =
                pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
            // EXPECT rather than ASSERT: an early return here would keep rank 0 from the barrier
            // and leave the other processes waiting.
            EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
        }
        // Holds the other processes back until the deck and the structure file are written.
        MPI_Barrier(MPI_COMM_WORLD);
        ASSERT_EQ(runInFolder(folder), 0);
        // Continue, not return: the remaining processes still have to take part in the distributed
        // run of the next extent.
        if (worldRank() != 0)
            continue;
        // The offsets' lines, the limit warning in each build's words.
        const std::string log = tessaro::testing::readFile(fs::path(folder) / "run.log");
        for (const char* line : {"] Warning: l1 and l2 are limited to 1500!\n", "] Center correction d = ",
                                 "]    Boundary offset l1 = ", "]    Boundary offset l2 = "})
            EXPECT_NE(log.find(line), std::string::npos) << line;
        // The potential is the FFT volume's write in the profiling table,
        // the three field components the field slab's. The table counts
        // every run of this process.
        auto callsOf = [&log](const std::string& timer) {
            // Finds the timer's row and reads the number behind "s (", so a row with "0.12s (4"
            // gives 4. A timer that is not in the log counts as 0 calls.
            const std::size_t at = log.find("[DEBUG] >>> " + timer + " ");
            const std::size_t open = log.find("s (", at);
            return at == std::string::npos || open == std::string::npos ? 0L : std::stol(log.substr(open + 3));
        };
        EXPECT_GT(callsOf("FFTVolume::write()"), 0);
        // Compared as a ratio, because the absolute counts depend on how many solves this process
        // has already done.
        EXPECT_EQ(callsOf("OverlapVolume<T>::write()"), 3 * callsOf("FFTVolume::write()"));
        EXPECT_NE(tessaro::testing::readFile(fs::path(serialFolder) / "run.log")
                      .find("] Warning: _l1 and _l2 are limited to 1500!\n"),
                  std::string::npos);
        const std::string ours = tessaro::testing::readFile(fs::path(folder) / "field.est");
        const std::string theirs = tessaro::testing::readFile(fs::path(serialFolder) / "field.est");
        const std::vector<double> a = dataOf(ours);
        const std::vector<double> b = dataOf(theirs);
        // Potential and three field components per voxel.
        ASSERT_EQ(b.size(), static_cast<std::size_t>(4 * nx * 4 * 8));
        ASSERT_EQ(a.size(), b.size());
        // The serial file interleaves the components per voxel ("position"),
        // this build writes them one after another ("field").
        EXPECT_EQ(valueOf(theirs, "Image2:Order"), "position");
        EXPECT_EQ(valueOf(ours, "Image2:Order"), "field");
        const std::size_t cells = b.size() / 4;
        // Maps an index of the component-wise file to the interleaved one. With 224 cells, i = 453
        // lies 229 past the potential: component 1, voxel 5, found at b[224 + 3 * 5 + 1] = b[240].
        auto serialAt = [&](std::size_t i) {
            if (i < cells)
                return b[i];
            const std::size_t component = (i - cells) / cells, voxel = (i - cells) % cells;
            return b[cells + 3 * voxel + component];
        };
        double largest = 0.0, difference = 0.0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            largest = std::max(largest, std::fabs(b[i]));
            difference = std::max(difference, std::fabs(a[i] - serialAt(i)));
        }
        // Two files full of zeros would meet the relative bound as well, so a nonzero field is
        // demanded first.
        EXPECT_GT(largest, 0.0);
        EXPECT_LE(difference, 1e-9 * largest);
        EXPECT_EQ(valueOf(ours, "Nz"), "8");
    }
}

// A force file (single-precision layers, one below and one above the
// structure) replaces the charges: the serial field within 1e-9 of its
// largest value; only rank 0, which reads it, logs the reading. A force
// file of nz layers is refused on every process.
TEST(MpiDerozuvEquationRunTest, ForceFileGivesTheSerialFieldAndOfAnotherSizeIsRefused)
{
    const int nx = 5, ny = 3, nz = 4;
    // The assertions inside leave only this lambda, not the test, so a failure here does not keep
    // rank 0 from the barrier that follows.
    auto forceFile = [&](const fs::path& name, int layers) {
        TufFile file(name.string());
        file.put("Nx", std::uint64_t(nx));
        file.put("Ny", std::uint64_t(ny));
        file.put("Nz", std::uint64_t(layers));
        file.put("Image1:Types", "float");
        std::FILE* stream = file.openTyped(TufFile::writeMode, "FRC1");
        ASSERT_NE(stream, nullptr);
        for (int l = 0; l < nx * ny * layers; ++l) {
            // The values vary in sign and size from voxel to voxel, so that a shifted or reordered
            // read would change the field.
            const float value = static_cast<float>(std::sin(0.7 * l) * (l % 3 == 0 ? 2.0 : -1.0));
            std::fwrite(&value, sizeof value, 1, stream);
        }
        ASSERT_TRUE(file.close());
    };
    const std::string folder = sharedFolder("derozuv-force");
    const std::string serialFolder = folder + "-serial";
    const pdesolver::testing::Deck deck = derozuvDeck.with("ForceFile", "force.tuf").with("LogFileName", "run.log");
    if (worldRank() == 0) {
        fs::remove_all(serialFolder);
        fs::create_directories(serialFolder);
        for (const std::string& f : {folder, serialFolder}) {
            tessaro::testing::writeFile(
                fs::path(f) / "d.pde",
                deck.with("ProjectDirectory", f).with("NumberOfProcesses", jobProcesses()).text());
            tessaro::testing::writeFile(fs::path(f) / "s.tst", chargedStructure(nx, ny, nz));
            // Two extra layers, 6 for nz = 4, which makes 5 * 3 * 6 = 90 floats. The second half
            // of the test writes 4 layers, or 60 floats.
            forceFile(fs::path(f) / "force.tuf", nz + 2);
        }
        const pdesolver::testing::ProgramResult serial =
            pdesolver::testing::runProgram(TESSARO_PDESOLVER_PROGRAM, serialFolder, {"d.pde"});
        EXPECT_EQ(serial.exitCode, 0) << serial.err << serial.out;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    if (worldRank() == 0) {
        const std::vector<double> a = dataOf(tessaro::testing::readFile(fs::path(folder) / "field.est"));
        const std::vector<double> b = dataOf(tessaro::testing::readFile(fs::path(serialFolder) / "field.est"));
        ASSERT_EQ(b.size(), static_cast<std::size_t>(4 * nx * ny * nz));
        ASSERT_EQ(a.size(), b.size());
        const std::size_t cells = b.size() / 4;
        double largest = 0.0, difference = 0.0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            // The same reordering as in the test above, written inline. With 60 cells, i = 130 is
            // component 1 of voxel 10 and is read from b[60 + 30 + 1] = b[91].
            const double serial = i < cells ? b[i] : b[cells + 3 * ((i - cells) % cells) + (i - cells) / cells];
            largest = std::max(largest, std::fabs(serial));
            difference = std::max(difference, std::fabs(a[i] - serial));
        }
        EXPECT_GT(largest, 0.0);
        EXPECT_LE(difference, 1e-9 * largest);
        const std::string reading = "Reading Derozuv Force File: force.tuf";
        EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / "run.log").find(reading), std::string::npos);
        // A single-process job has no second log to look at.
        if (worldSize() > 1) {
            const std::string other = tessaro::testing::readFile(fs::path(folder) / "run_p1.log");
            // Finding the end message first shows that this log covers the reading, which gives
            // the missing start message below its meaning.
            EXPECT_NE(other.find("End of reading Derozuv Force File"), std::string::npos);
            EXPECT_EQ(other.find(reading), std::string::npos);
        }
        // Replaces the accepted file in place, so the deck stays the same and only the number of
        // layers differs.
        forceFile(fs::path(folder) / "force.tuf", nz);
        // Removes what an earlier run may have left, so the message checked below must come from
        // the refused run.
        fs::remove(fs::path(folder) / "error.txt");
    }
    // The new force file has to be complete before a process starts the second run.
    MPI_Barrier(MPI_COMM_WORLD);
    // Checked on every process, since each of them has to report the failure and not just the one
    // that reads the file.
    EXPECT_EQ(runInFolder(folder), 1);
    if (worldRank() == 0) {
        EXPECT_NE(tessaro::testing::readFile(fs::path(folder) / "error.txt")
                      .find("The field size in force.tuf is not compatible with the geometry!"),
                  std::string::npos);
    }
}

// A charged plate across the whole cross-section: every column has the
// same boundary field, so the logged deviations are round-off of the
// field itself (relative 1e-12), not of the squared field (relative 1e-8).
TEST(MpiDerozuvEquationRunTest, AUniformPlateLogsBoundaryFieldsWithoutSpread)
{
    const int nx = 4, ny = 3, nz = 6;
    std::string bytes = chargedStructure(nx, ny, nz);
    // The voxel data sits at the end, so the header size follows from the total: 20 bytes here.
    const std::size_t header = bytes.size() - static_cast<std::size_t>(2 * nx * ny * nz);
    // Overwrites the ball and the partial plate, touching only the material byte of each pair.
    // Voxel (1, 2, 2) has index (1 * 3 + 2) * 6 + 2 = 32, so its material is at byte 20 + 64 + 1 =
    // 85.
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                bytes[header + 2 * static_cast<std::size_t>((x * ny + y) * nz + z) + 1] = z == 2 ? 1 : 0;
    const std::string folder = sharedFolder("derozuv-plate");
    if (worldRank() == 0) {
        tessaro::testing::writeFile(fs::path(folder) / "d.pde",
                                    derozuvDeck.with("ProjectDirectory", folder)
                                        .with("NumberOfProcesses", jobProcesses())
                                        .with("LogFileName", "run.log")
                                        .text());
        tessaro::testing::writeFile(fs::path(folder) / "s.tst", bytes);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ASSERT_EQ(runInFolder(folder), 0);
    // A plain return will do here, as no collective call follows.
    if (worldRank() != 0)
        return;
    const std::string log = tessaro::testing::readFile(fs::path(folder) / "run.log");
    for (const std::string end : {"1", "end"}) {
        SCOPED_TRACE(end);
        const std::string mean = "Mean for EZ(" + end + "): ";
        const std::string deviation = "Standard Deviation for EZ(" + end + "): ";
        const std::size_t meanAt = log.find(mean), deviationAt = log.find(deviation);
        // Both labels must be found before parsing: npos plus a label's length would wrap round
        // and point near the start of the log.
        ASSERT_NE(meanAt, std::string::npos);
        ASSERT_NE(deviationAt, std::string::npos);
        const double m = std::stod(log.substr(meanAt + mean.size()));
        const double d = std::stod(log.substr(deviationAt + deviation.size()));
        // With a mean of zero the bound below would be zero too, and a vanished field with no
        // deviation would pass.
        EXPECT_GT(std::fabs(m), 0.0);
        EXPECT_LE(d, 1e-12 * std::fabs(m)) << m;
    }
}

// Single precision writes "float" types in both images and 4-byte values:
// the double run's numbers rounded to float, in the same order.
TEST(MpiDerozuvEquationRunTest, SinglePrecisionWritesFloatsInBothImages)
{
    const int nx = 5, ny = 4, nz = 8;
    const std::string folder = sharedFolder("derozuv-float");
    const std::string doubleFolder = folder + "-double";
    if (worldRank() == 0) {
        fs::remove_all(doubleFolder);
        fs::create_directories(doubleFolder);
        // The two folders differ only in the project directory and the precision flag. Both are
        // solved by the distributed program, so the values can be compared index by index without
        // reordering.
        for (const std::string& f : {folder, doubleFolder}) {
            tessaro::testing::writeFile(fs::path(f) / "d.pde",
                                        derozuvDeck.with("ProjectDirectory", f)
                                            .with("NumberOfProcesses", jobProcesses())
                                            .with("OutputPrecisionFloat", f == folder ? "1" : "0")
                                            .text());
            tessaro::testing::writeFile(fs::path(f) / "s.tst", chargedStructure(nx, ny, nz));
        }
    }
    MPI_Barrier(MPI_COMM_WORLD);
    // Both runs are collective and therefore come before the processes other than rank 0 leave the
    // test.
    ASSERT_EQ(runInFolder(folder), 0);
    ASSERT_EQ(runInFolder(doubleFolder), 0);
    if (worldRank() != 0)
        return;
    const std::string ours = tessaro::testing::readFile(fs::path(folder) / "field.est");
    const std::vector<double> reference = dataOf(tessaro::testing::readFile(fs::path(doubleFolder) / "field.est"));
    EXPECT_EQ(valueOf(ours, "Image1:Types"), "float");
    EXPECT_EQ(valueOf(ours, "Image2:Types"), "float,float,float");
    const std::string length = valueOf(ours.substr(0, 200), "HeaderLength");
    ASSERT_FALSE(length.empty());
    const std::size_t start = std::stoul(length);
    const std::size_t values = static_cast<std::size_t>(4 * nx * ny * nz);
    ASSERT_EQ(reference.size(), values);
    // An exact size rules out doubles behind a float header: 4 * 5 * 4 * 8 = 640 values must take
    // 2560 bytes after it.
    ASSERT_EQ(ours.size(), start + values * sizeof(float));
    std::vector<float> floats(values);
    std::memcpy(floats.data(), ours.data() + start, values * sizeof(float));
    // Counts the mismatches, so that a wrong file gives one failure with a number instead of up to
    // 640 messages.
    int wrong = 0;
    // Compared without tolerance: the float file must hold exactly what rounding the double run's
    // values gives, which also requires both runs to reach the same doubles up to that rounding.
    for (std::size_t i = 0; i < values; ++i)
        wrong += floats[i] != static_cast<float>(reference[i]);
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
