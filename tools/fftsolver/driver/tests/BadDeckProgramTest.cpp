#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/analytic/tests/AnalyticProgramRun.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::filesOf;
using tessaro::fft::testing::runSolverDeck;

// The deck's lines, the key named by `without` left out; the extra lines
// come first, and the first of repeated keys wins.
std::string deckText(const std::string& extra, const std::string& without = "")
{
    static const char* const keys =
        "input:GeometryDescriptionFile structure.tst\n"
        "input:BoxelLengthX 1e-06\n"
        "input:BoxelLengthY 1e-06\n"
        "input:BoxelLengthZ 1e-06\n"
        "input:BoxelUnits m\n"
        "input:MaterParamValues:EModulUnit GPa\n"
        "input:MaterParamValues:MaterParamFile materials.cff\n"
        "output:Verbose 0\n"
        "input:IterativeMethod CG\n"
        "input:MaxIterationNumber 250\n"
        "input:MaxRunTime 24\n"
        "input:StoppingTolerance 1e-05\n"
        "input:EstimateMemory 0\n"
        "input:NumberOfThreads 1\n"
        "input:Scheme StaggeredGrid\n"
        "input:MethodList VOX\n"
        "output:SaveRestartFile restart.zuz\n"
        "output:WriteEffectiveMatrix 0\n"
        "output:EffectiveMatrixFileName matrix.krf\n"
        "output:ComputeAllLoadCases 0\n"
        "output:ComputeLoadCaseList none\n"
        "output:StressComponents X\n"
        "output:StrainComponents X\n"
        "output:DisplacementComponents L\n"
        "output:EquivalencePrinciple Energy\n"
        "output:WriteSolutionVtk 0\n"
        "output:WriteZurFile 0\n"
        "output:AverageStrainStress 1\n"
        "input:ProblemFormulation Strain\n"
        "input:MacroscopicLoadType Constant\n"
        "input:MacroscopicLoad 0.01,0,0,0,0,0\n";
    std::istringstream lines(keys);
    std::string text = extra;
    for (std::string line; std::getline(lines, line);)
        if (without.empty() || line.rfind(without + " ", 0) != 0)
            text += line + "\n";
    return text;
}

const char* const kCff = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\n"
                         "Poisson1 0.25\n";

// A run folder inside `parent`: a 4 x 2 x 2 laminate, its material file,
// a stand-in for a VTI structure (never read: every refusal comes first)
// and the deck.
fs::path runFolder(const fs::path& parent, const std::string& name, const std::string& deck,
                   const std::string& cff = kCff, const std::string& deckName = "deck.pde")
{
    const fs::path folder = parent / name;
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(4, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 2 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "structure.vti") << "<VTKFile/>\n";
    std::ofstream(folder / "materials.cff") << cff;
    std::ofstream(folder / deckName) << deck;
    return folder;
}

// Each deck is refused with exit code 1 (255 for an XML deck the reader
// cannot parse) and a message naming the key or the file; every file of the
// run folder keeps its bytes and nothing appears beside the folder.
TEST(BadDeckProgram, RefusedDecksLeaveEveryFileAsItWas)
{
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:MacroscopicLoadType LinearInterpolation\n"
                              "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0,0,0,0,0\n";
    const char* const noLoadType = "input:MacroscopicLoadType";
    struct Case
    {
        std::string what;
        std::string deck;
        std::string message;
        std::string cff = kCff;
        std::string deckName = "deck.pde";
        int code = 1;
        // Refused once the solve has begun: the record of the restart
        // states' inputs is there, still "running".
        bool refusedWhileSolving = false;
        // A further file of the run folder, which must keep its bytes.
        std::string extraFile = {};
    };
    const Case cases[] = {
        // Names that write, delete or clean up an input or the deck.
        {"deformed .x cleans up the .tst", deckText("input:DeformedGeometryFileName structure.x\n"),
         "input/DeformedGeometryFileName"},
        {"VTK .vtk cleans up the .vti structure",
         deckText("input:GeometryDescriptionFile structure.vti\noutput:SolutionVtkFileName structure.vtk\n"),
         "output/SolutionVtkFileName"},
        {"effective matrix over the .cff", deckText("output:EffectiveMatrixFileName materials.cff\n"),
         "output/EffectiveMatrixFileName"},
        {"standard error over the .cff", deckText("output:StderrFile materials.cff\n"), "output/StderrFile"},
        {"standard output over the .cff", deckText("output:StdoutFile materials.cff\n"), "output/StdoutFile"},
        {"standard error over the .tst", deckText("output:StderrFile structure.tst\n"), "output/StderrFile"},
        {"resampled geometry over the .cff", deckText("input:Mesh:ResampledGeometryFilename materials.cff\n"),
         "input/Mesh/ResampledGeometryFilename"},
        {"results over the deck", deckText("output:SolutionOutputFile deck.pde\n"), "output/SolutionOutputFile"},
        {"restart outside the folder", deckText("output:SaveRestartFile ../restart.zuz\n"),
         "output/SaveRestartFile"},
        {"step series outside the folder", deckText("output:SolutionVtkFileName sub/../../result.vti\n"),
         "output/SolutionVtkFileName"},
        // Numbers (their leading numeric part) outside what a run can use.
        {"voxel length not a number", deckText("input:BoxelLengthX abc\n"), "input/BoxelLengthX"},
        {"no iteration", deckText("input:MaxIterationNumber 0\n"), "input/MaxIterationNumber"},
        {"negative iterations", deckText("input:MaxIterationNumber -1\n"), "input/MaxIterationNumber"},
        {"tolerance nan", deckText("input:StoppingTolerance nan\n"), "input/StoppingTolerance"},
        {"negative tolerance", deckText("input:StoppingTolerance -1\n"), "input/StoppingTolerance"},
        {"tolerance not a number", deckText("input:StoppingTolerance abc\n"), "input/StoppingTolerance"},
        {"run time not a number", deckText("input:MaxRunTime abc\n"), "input/MaxRunTime"},
        {"run time nan", deckText("input:MaxRunTime nan\n"), "input/MaxRunTime"},
        {"negative run time", deckText("input:MaxRunTime -1\n"), "input/MaxRunTime"},
        {"no run time", deckText("input:MaxRunTime 0\n"), "input/MaxRunTime"},
        {"times going back", deckText("input:SolverTimeSteps 0,2,1\n" + steps), "input/SolverTimeSteps"},
        {"times standing still", deckText("input:SolverTimeSteps 0,1,1\n" + steps), "input/SolverTimeSteps"},
        {"more threads than the system can start", deckText("input:NumberOfThreads 2147483647\n"),
         "The value '2147483647' of input/NumberOfThreads in "},
        // Laws that are not positive definite.
        {"Poisson nan", deckText(""), "Poisson's ratio (nu) 'nan'",
         "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 nan\n"},
        {"Poisson inf", deckText(""), "Poisson's ratio (nu) 'inf'",
         "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 inf\nType1 Isotropic\nYoung1 10\nPoisson1 0.3\n"},
        {"Poisson 0.7", deckText(""), "Material 1 (colour 1) has Poisson's ratio (nu) '0.7'",
         "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.7\n"},
        {"Poisson -3", deckText(""), "Poisson's ratio (nu) '-3'",
         "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 -3\nType1 Isotropic\nYoung1 10\nPoisson1 0.3\n"},
        {"Young -1", deckText(""), "Material 0 (colour 0) has Young's modulus (E) '-1'",
         "Materials 2\nType0 Isotropic\nYoung0 -1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.3\n"},
        // Missing and misspelt words, and a load without a restart name.
        {"steps without a load type",
         deckText("input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n", noLoadType),
         "input/MacroscopicLoadType", kCff, "deck.pde", 1, true},
        {"formulation word in lower case", deckText("input:ProblemFormulation strain\n"),
         "input/ProblemFormulation is \"strain\"; the formulation Strain takes one of: Strain, Stress, Mixed"},
        {"load without a restart name", deckText("output:SaveRestartFile \n"),
         "Restart is supported only for zuz files.\n"},
        {"broken XML deck", "<kestrane><input></kestrane>", "deck.xml", kCff, "deck.xml", 255},
        // Inputs that bear the stop file's name are not taken for a leftover one.
        {"structure named like the stop file", deckText("input:GeometryDescriptionFile stop\n"),
         "The file name stop of stop names the input", kCff, "deck.pde", 1, false, "stop"},
        {"deck named like the stop file", deckText(""), "is neither a \".pde\" nor an \".xml\" file", kCff, "stop"},
    };
    const fs::path parent = fs::absolute("badDecks");
    fs::create_directories(parent);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = runFolder(parent, "case" + std::to_string(n++), c.deck, c.cff, c.deckName);
        if (!c.extraFile.empty())
            std::ofstream(folder / c.extraFile) << "kept\n";
        const auto before = filesOf(folder);
        std::vector<fs::path> beside;
        for (const auto& entry : fs::directory_iterator(parent))
            beside.push_back(entry.path());
        // The console streams of the run lie beside the folder: they are
        // known to be there.
        const fs::path console = parent / ("console" + std::to_string(n));
        fs::create_directories(console);
        beside.push_back(console);

        EXPECT_EQ(runSolverDeck(console, folder / c.deckName), c.code) << readFile(console / "console.err");
        const std::string err = readFile(console / "console.err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Every input and earlier file keeps its bytes; only an error copy
        // of the refusal and the empty lock file of the run's names may
        // appear, and no result.
        auto after = filesOf(folder);
        after.erase("error.txt");
        after.erase("stdout.txt");
        if (const auto lock = after.find("runLock"); lock != after.end()) {
            EXPECT_EQ(lock->second, "");
            after.erase(lock);
        }
        if (c.refusedWhileSolving) {
            EXPECT_NE(after["restart.identity"].find("Status running"), std::string::npos);
            after.erase("restart.identity");
        }
        EXPECT_EQ(after, before);
        std::vector<fs::path> besideAfter;
        for (const auto& entry : fs::directory_iterator(parent))
            besideAfter.push_back(entry.path());
        std::sort(beside.begin(), beside.end());
        std::sort(besideAfter.begin(), besideAfter.end());
        EXPECT_EQ(besideAfter, beside);
    }
}

// The valid deck of the table runs, with numbers that carry trailing text
// and a thread count above the processors, which is kept.
TEST(BadDeckProgram, ValidDeckRunsWithLeadingNumbersAndManyThreads)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int many = 2 * CPU_COUNT(&set) + 1;
    const fs::path parent = fs::absolute("threads");
    const fs::path folder =
        runFolder(parent, "run",
                  deckText("output:Verbose 1\ninput:NumberOfThreads " + std::to_string(many) +
                           "\ninput:MaxIterationNumber 250x\ninput:MacroscopicLoad 0.01,nan,0,0,0,0\n"));
    ASSERT_EQ(runSolverDeck(folder, folder / "deck.pde"), 0) << readFile(folder / "console.err");
    const std::string out = readFile(folder / "stdout.txt");
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_NE(out.find("\nNumberOfThreads " + std::to_string(many) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nMaxIterationNumber 250\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
}

}  // namespace
