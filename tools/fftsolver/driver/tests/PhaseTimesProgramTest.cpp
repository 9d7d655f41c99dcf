// The runtime report counts each file of the set-up under its own phase: a
// preloaded library makes one chosen file slow to open, and the phase that
// opens it must show that delay.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::ScopedVariable;
using tessaro::fft::testing::twoPhaseRun;

// The seconds of a report line ("%-50s %10.2f sec"); -1 when it is missing.
double phaseSeconds(const std::string& log, const std::string& label)
{
    // A label is padded to 50 characters and followed by one blank, so the number field starts at
    // index 51; stod skips its leading blanks and stops before "sec".
    std::istringstream lines(log);
    // The first matching line wins. The blank required after the label keeps a longer label that
    // begins with the same text from matching.
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 51 && line.compare(0, label.size(), label) == 0 && line[label.size()] == ' ')
            return std::stod(line.substr(51));
    return -1.0;
}

void writeZeroAngles(const fs::path& path)
{
    std::string header = "HeaderLength 256\nNx 4\nNy 4\nNz 4\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                         "Image1:Format XZX\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
    // The text announces HeaderLength 256, so null bytes fill it up to exactly that size and the
    // values start at the announced offset.
    header.resize(256, '\0');
    std::ofstream tof(path, std::ios::binary);
    tof.write(header.data(), std::streamsize(header.size()));
    const double zero = 0.0;
    // 4 x 4 x 4 = 64 voxels with three doubles each, as Nx, Ny, Nz and the Image1 types in the
    // header say.
    for (int value = 0; value < 64 * 3; ++value)
        tof.write(reinterpret_cast<const char*>(&zero), sizeof zero);
}

// The library waits 0.3 s before each open of a listed file.
TEST(SolverProgramPhases, SetUpFilesCountUnderTheirOwnPhase)
{
    const struct
    {
        const char* name;
        const char* cff;
        const char* keys;
        const char* slowFile;
        // Both labels keep the report's leading blank and dash, because phaseSeconds compares from
        // the first character of the line.
        const char* phase;
        const char* otherPhase;  // where the time must not go
    } cases[] = {
        {"orientation",
         "Materials 1\nType0 Orthotropic\nYoungX0 100\nYoungY0 50\nYoungZ0 30\nPoissonsXY0 0.3\n"
         "PoissonsXZ0 0.25\nPoissonsYZ0 0.35\nShearXY0 20\nShearXZ0 15\nShearYZ0 10\n",
         "input:OrientationDescriptionFile angles.tof\n", ".tof", " - Reading and Resampling TOF-File",
         " - Initializing Materials"},
        {"resampledGeometry", tessaro::fft::testing::kTwoIsotropicPhases,
         "input:Mesh:ResamplingMode Naive\ninput:mesh:ResamplingResolutionX 2\ninput:mesh:ResamplingResolutionY 1\n"
         "input:mesh:ResamplingResolutionZ 1\ninput:Mesh:SaveResampledGeometry 1\n"
         "input:Mesh:ResampledGeometryFilename resampled.tst\n",
         // Written to a temporary first, then renamed.
         "resampled.tst.tmp", " - Reading and Resampling TST-File", " - External Force"},
    };
    // Options already set in the environment are kept and the new one is joined with a colon. An
    // address sanitizer build would otherwise refuse to start with another library preloaded ahead
    // of its runtime.
    std::string sanitizerOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    sanitizerOptions += (sanitizerOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = twoPhaseRun(std::string("phases-") + c.name, "VOX", "1", c.cff,
                                            std::string(c.keys) + "input:MacroscopicLoad 0.01,0,0,0,0,0\n");
        // This deck defines Type0 alone, so structure.tst is written anew as a 4 x 4 x 4 image,
        // the same size as the angle grid.
        if (std::string(c.slowFile) == ".tof") {
            tessaro::fft::ColorImage<unsigned char> image(4, 4, 4, 1e-6, "structure", 0);
            image.exportTst((folder / "structure.tst").string());
            writeZeroAngles(folder / "angles.tof");
        }
        int code = 0;
        {
            // The inner block ends the lifetime of these variables right after the run, before the
            // results are read.
            const ScopedVariable preload("LD_PRELOAD", SLOW_OPEN);
            const ScopedVariable sanitizer("ASAN_OPTIONS", sanitizerOptions);
            const ScopedVariable slow("TESSARO_SLOW_OPEN", c.slowFile);
            code = runProgram(folder, {(folder / "deck.pde").string()});
        }
        ASSERT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        // The report has two decimals, and a printed 0.30 parses to the same double as 0.3, so a
        // wait just over the limit still passes.
        EXPECT_GE(phaseSeconds(log, c.phase), 0.3) << log;
        const double other = phaseSeconds(log, c.otherPhase);
        // A missing line gives -1, which would satisfy the upper limit below, so this check proves
        // that the other phase was reported at all.
        EXPECT_GE(other, 0.0) << log;
        EXPECT_LT(other, 0.3) << log;
    }
}

}  // namespace
