// The end of a run: every FFT plan is destroyed before the library's
// clean-up. The runs below once left plans for after it (the Newton
// correction of a finite-strain run, the scratch of the nodal Green operator
// that outlives the run as a static object); destroying them then reads
// freed planner data, which ends a finished measured-planner run by a
// signal now and then.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::ScopedVariable;
using tessaro::fft::testing::twoPhaseRun;

// The watch library ends the program with 86 when a plan is destroyed after
// the clean-up.
TEST(SolverProgramExit, NoPlanIsDestroyedAfterTheLibraryCleanUp)
{
    const struct
    {
        const char* name;
        const char* cff;
        const char* keys;
    } runs[] = {
        {"nodal", "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.2\n",
         "input:Scheme TrilinearFE\ninput:IterativeMethod NeumannSeries\n"
         "input:MacroscopicLoad 0.01,0,0,0,0,0.002\n"},
        {"newton", "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 10\nPoisson1 0.2\n",
         "input:ProblemFormulation DeformationGradient\ninput:TypeOfDeformation Large\n"
         "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:Solution:linearizeWithNR 1\n"
         "input:Solution:maxIterNR 20\ninput:Solution:ConvergenceCriterionNR 1e-8\n"
         "input:MacroscopicLoad 1.05,0,0,0,1,0,0,0,1\n"},
    };
    // A program built with the address sanitizer accepts the preloaded
    // library only with its link-order check off.
    std::string sanitizerOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    sanitizerOptions += (sanitizerOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const fs::path folder =
            twoPhaseRun(std::string("planexit-") + run.name, "VOX", "2", run.cff,
                        std::string(run.keys) + "input:Solution:PlannerFlag Measure\n", 4);
        int code = 0;
        {
            const ScopedVariable preload("LD_PRELOAD", PLAN_WATCH);
            const ScopedVariable sanitizer("ASAN_OPTIONS", sanitizerOptions);
            code = runProgram(folder, {(folder / "deck.pde").string()});
        }
        EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        EXPECT_NE(readFile(folder / "stdout.txt").find("Iteration 0"), std::string::npos);
    }
}

}  // namespace
