#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/analytic/tests/AnalyticFixtures.h"
#include "tools/fftsolver/analytic/tests/AnalyticProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;
using namespace tessaro::fft::testing;
using tessaro::testing::readFile;

// The analytic solver takes an absolute name as it stands and joins the
// others to the deck's folder: each name below would be written outside
// the run folder or over the deck or an input. Every one is refused with
// exit code 1 before any file is opened; the folder keeps its bytes and
// nothing appears beside it. An absolute name inside the folder is fine.
TEST(AnalyticFileNames, NamesOutsideTheFolderOrOverTheInputsAreRefused)
{
    const fs::path parent = fs::absolute("names");
    fs::create_directories(parent);
    const std::string outside = (parent / "outside.txt").string();
    const struct {
        std::string line;
        std::string message;  // "" for a run that succeeds
    } cases[] = {
        {"output:StdoutFile ../stdout.txt", "The file name ../stdout.txt of output/StdoutFile leaves the run folder"},
        {"output:StderrFile " + outside, "The file name " + outside + " of output/StderrFile leaves the run folder"},
        {"output:EffectiveMatrixFileName ../matrix.txt", "of output/EffectiveMatrixFileName leaves the run folder"},
        {"output:EffectiveMatrixFileName " + outside, "of output/EffectiveMatrixFileName leaves the run folder"},
        {"output:EffectiveMatrixFileName deck.pde", "The file name deck.pde of output/EffectiveMatrixFileName names "
                                                    "the deck"},
        {"output:EffectiveMatrixFileName objects.tad", "of output/EffectiveMatrixFileName names the input"},
        {"output:EffectiveMatrixFileName materials.cff", "of output/EffectiveMatrixFileName names the input"},
        {"output:StdoutFile materials.cff", "of output/StdoutFile names the input"},
        {"output:StderrFile objects.tad", "of output/StderrFile names the input"},
        {"output:StdoutFile ./deck.pde", "of output/StdoutFile names the deck"},
        {"output:EffectiveMatrixFileName <inside>", ""},
    };
    const std::string cff = "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.2\n";
    const std::string tad = tadFile({sphereObject(1, 1, 10.0)});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path folder = parent / ("case" + std::to_string(n++));
        fs::create_directories(folder);
        std::string line = c.line;
        if (const std::size_t at = line.find("<inside>"); at != std::string::npos)
            line.replace(at, 8, (folder / "matrix.txt").string());
        // The first of repeated keys wins.
        std::ofstream(folder / "deck.pde") << line << "\n"
                                           << "input:MaterParamValues:EModulUnit GPa\ninput:VolumeFractions 0.8 0.2\n"
                                              "input:InputTadFile objects.tad\ninput:MatrixColor 0\noutput:Verbose 0\n"
                                              "output:EffectiveMatrixFileName matrix.txt\ninput:MethodList Voigt\n"
                                              "input:MaterParamValues:MaterParamFile materials.cff\n";
        std::ofstream(folder / "materials.cff") << cff;
        std::ofstream(folder / "objects.tad") << tad;
        const fs::path console = parent / ("console" + std::to_string(n));
        fs::create_directories(console);
        const auto before = filesOf(folder);
        const auto beside = entriesOf(parent);

        const int code = runAnalyticProgram(console, {(folder / "deck.pde").string()}, ANALYTIC_PROGRAM);
        const std::string err = readFile(console / "console.err");
        EXPECT_EQ(entriesOf(parent), beside);
        if (c.message.empty()) {
            EXPECT_EQ(code, 0) << err;
            EXPECT_TRUE(fs::exists(folder / "matrix.txt"));
            continue;
        }
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(filesOf(folder), before);
    }
}

}  // namespace
}  // namespace tessaro::fft
