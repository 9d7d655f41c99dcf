/*
 * Checks the order in which runStepLoop calls its routines, and two helpers beside it: the factor
 * of a scaled external force and the copy of the previous reference material. No field is solved
 * here: Recorder supplies routines that append a word to a list, and runWith runs the loop on a
 * small deck and returns those words as one string to compare. Finished markers are real files on
 * disk and so are shared between the tests, which is why runWith also checks that none is left
 * after a run.
 */
#include "tools/fftsolver/driver/StepLoop.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;

// The deck common to these tests. It leaves out the step type, the load case list and
// WriteEffectiveMatrix, which a test puts in front as needed. The restart name must stay equal to
// the "restart.zuz" spelled out in Recorder and in the marker test, since marker names are built
// from it.
const char* const kKeys = "input:GeometryDescriptionFile structure.tst\n"
                          "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
                          "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
                          "input:IterativeMethod CG\ninput:MaxIterationNumber 250\ninput:MaxRunTime 24\n"
                          "input:StoppingTolerance 1e-05\ninput:EstimateMemory 0\ninput:Scheme StaggeredGrid\n"
                          "output:SaveRestartFile restart.zuz\noutput:EffectiveMatrixFileName matrix.krf\n"
                          "output:StressComponents X\noutput:StrainComponents X\n"
                          "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\n"
                          "output:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
                          "input:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n";

// Every call of the loop as one word, in order.
struct Recorder
{
    std::vector<std::string> calls;
    // The lambdas hold a pointer to this recorder, so it must stay in place and outlive the
    // returned routines.
    StepRoutines routines()
    {
        StepRoutines r;
        r.solveStep = [this](int n) { calls.push_back("solve" + std::to_string(n)); };
        // The word reads step.case/finished, with the case counted from 0. The last number counts
        // cases passed over because of their marker, not cases solved in this run: with markers
        // for 0 and 2, case 1 gets 1 and case 3 gets 2, although case 1 was solved in between. A
        // case that is being solved must not have a marker yet, hence the check on disk.
        r.solveLoadCase = [this](int n, int i, int finished) {
            calls.push_back("case" + std::to_string(n) + "." + std::to_string(i) + "/" + std::to_string(finished));
            EXPECT_FALSE(fs::exists(finishedFileName("restart.zuz", i, Companion::None)));
        };
        r.writeStepOutputs = [this](std::ofstream&, int n) { calls.push_back("out" + std::to_string(n)); };
        r.writeLoadCaseOutputs = [this](int n, int i) {
            calls.push_back("caseout" + std::to_string(n) + "." + std::to_string(i));
        };
        r.endThermalCase = [this](int n) { calls.push_back("thermalend" + std::to_string(n)); };
        r.homogenise = [this](std::ofstream&, int n) { calls.push_back("hom" + std::to_string(n)); };
        r.writeCostsAndBounds = [this](std::ofstream&, int n) { calls.push_back("bounds" + std::to_string(n)); };
        return r;
    }
    std::string joined() const
    {
        std::string out;
        for (const auto& c : calls)
            out += (out.empty() ? "" : " ") + c;
        return out;
    }
};

// Returns the recorded words of one complete run. The log text is handed back only if the caller
// passes a string for it.
std::string runWith(const std::string& extraKeys, StepLoopFlags flags = {}, std::string* log = nullptr)
{
    // The first of repeated keys wins: the case's keys come first.
    const KeyWordsTessaro keywords(parseKeyValueDeck(extraKeys + kKeys));
    Recorder recorder;
    std::ostringstream out;
    runStepLoop(keywords, flags, recorder.routines(), out);
    if (log)
        *log = out.str();
    // Indices 0 to 5 are the mechanical load cases and 6 is the thermal one. The loop has to
    // remove the markers at its end, also those it found at the start, or a later run on the same
    // restart name would skip cases it has not solved.
    for (int i = 0; i <= 6; ++i)
        EXPECT_FALSE(fs::exists(getFinishedFileName(keywords, i, Companion::None))) << "marker " << i << " left";
    return recorder.joined();
}

// The factor of a scaled external force: the first step's load fraction,
// then the quotient of consecutive fractions.
TEST(StepLoopTest, ExternalForceScaleFactors)
{
    const std::string list = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps ";
    const std::string constant =
        "input:SolverTimeStepType Constant\ninput:Solution:TimeStart 0\ninput:Solution:TimeStop 3\n"
        "input:Solution:TimeNSteps 3\n";
    // A step's fraction is its end time less the start time, over the whole time span. For 0,1,2,4
    // step 1 ends at 2/4 after 1/4, so its factor is 2; as the first step of a resumed run it
    // takes the whole 0.5. For -1,1,3 the span is 4 and step 0 covers 2 of it, which gives 0.5.
    const struct
    {
        std::string keys;
        int step, first;
        double factor;
    } cases[] = {
        // Fractions 1/4, 1/2, 1.
        {list + "0,1,2,4\n", 0, 0, 0.25},
        {list + "0,1,2,4\n", 1, 0, 2.0},
        {list + "0,1,2,4\n", 2, 0, 2.0},
        // A resumed run starts from the whole fraction of its first step.
        {list + "0,1,2,4\n", 1, 1, 0.5},
        {list + "-1,1,3\n", 0, 0, 0.5},
        // Fractions 1/3, 2/3, 1.
        {constant, 0, 0, 1.0 / 3.0},
        {constant, 2, 0, 1.5},
        {"input:SolverTimeStepType None\n", 0, 0, 1.0},
    };
    for (const auto& c : cases) {
        const KeyWordsTessaro keywords(parseKeyValueDeck(c.keys + kKeys));
        EXPECT_DOUBLE_EQ(externalForceScaleFactor(keywords, c.step, c.first), c.factor) << c.keys << c.step;
    }
    // Times 0,0,1 give the fractions 0 and 1. Scaling to 0 in step 0 is allowed, but step 1 would
    // need the quotient 1/0, so it has to end in a fatal input error.
    const KeyWordsTessaro zero(parseKeyValueDeck(list + "0,0,1\n" + kKeys));
    EXPECT_EQ(externalForceScaleFactor(zero, 0, 0), 0.0);
    try {
        // The returned value is of no interest; the next line is reached only if nothing was
        // thrown.
        externalForceScaleFactor(zero, 1, 0);
        ADD_FAILURE() << "a force scaled to 0 grew again";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "The scaled external force is 0 in step 1 and cannot grow again "
                               "(input/Mesh/ScaleExternalForce)");
    }
}

TEST(StepLoopTest, PreviousReferenceMaterialTakesTheCurrentOneBeforeEachNewChoice)
{
    ReferenceMaterial current;
    current.lambda0 = 3.0;
    current.mu0 = 2.0;
    // Consistent with the two values above: lambda + 2/3 mu = 3 + 4/3 = 13/3.
    current.bulk0 = 13.0 / 3.0;
    current.setHourglassParameters(0.5, 0.25);
    // The copy is due when the step equals the first step of this run or when the medium is chosen
    // anew in every step. Step 3 of a run resumed at 3 therefore copies, while step 4 of that run
    // does so only with updateEveryStep.
    const struct
    {
        int step, firstStep;
        bool updateEveryStep, copied;
    } cases[] = {
        {0, 0, false, true}, {3, 3, false, true},  // the first step, fresh or resumed
        {4, 3, false, false}, {1, 0, false, false},  // later steps keep the medium
        {4, 3, true, true}, {1, 0, true, true},
    };
    for (const auto& c : cases) {
        ReferenceMaterial previous;
        // A value that neither a copy (3.0) nor a fresh object (0.0) would give, so an untouched
        // target can be told from one that was reset. The other members are expected to keep their
        // initial 0.
        previous.lambda0 = -1.0;
        EXPECT_EQ(keepPreviousReferenceMaterial(c.step, c.firstStep, c.updateEveryStep, current, previous), c.copied)
            << c.step << " " << c.firstStep << " " << c.updateEveryStep;
        EXPECT_EQ(previous.lambda0, c.copied ? 3.0 : -1.0);
        EXPECT_EQ(previous.mu0, c.copied ? 2.0 : 0.0);
        EXPECT_EQ(previous.bulk0, c.copied ? 13.0 / 3.0 : 0.0);
        EXPECT_EQ(previous.lambdaHourglass, c.copied ? 0.5 : 0.0);
        EXPECT_EQ(previous.muHourglass, c.copied ? 0.25 : 0.0);
    }
}

TEST(StepLoopTest, OrderOfStepsAndLoadCases)
{
    setRunFolder("");
    struct Case
    {
        const char* what;
        std::string keys;
        bool loadZero;
        const char* calls;
    };
    // The deck counts load cases from 1 and the words from 0, so the list "1 4" appears as cases 0
    // and 3. Within a step the order is solve, step outputs, load cases with their own outputs,
    // homogenisation, bounds, as far as the deck asks for them. N+1 times make N steps: 0,1,2,3
    // gives steps 0 to 2.
    const Case cases[] = {
        {"one static step, zero load, cases 1 and 4: only the cases",
         "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1 4\n", true,
         "case0.0/0 caseout0.0 case0.3/0 caseout0.3 hom0 bounds0"},
        {"several steps with zero load: outputs every step, no solve",
         "output:WriteEffectiveMatrix 0\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\n",
         true, "out0 bounds0 out1 bounds1 out2 bounds2"},
        {"a load drives a solve each step",
         "output:WriteEffectiveMatrix 0\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n",
         false, "solve0 out0 bounds0 solve1 out1 bounds1"},
        {"thermal expansion alone visits case 7 only",
         "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList none\noutput:ComputeThermalExpansion 1\n", true,
         "case0.6/0 caseout0.6 thermalend0 hom0 bounds0"},
        {"nothing to do but the bounds", "output:WriteEffectiveMatrix 0\n", true, "bounds0"},
    };
    for (const Case& c : cases) {
        StepLoopFlags flags;
        flags.loadZero = c.loadZero;
        EXPECT_EQ(runWith(c.keys, flags), c.calls) << c.what;
    }
}

TEST(StepLoopTest, FinishedMarkersSkipSolvedCases)
{
    setRunFolder("");
    // Marks load cases 1, 3 and 7 of the deck's counting as finished. Each stream is a temporary
    // that closes at the end of its statement, so the files are on disk before the loop looks for
    // them.
    std::ofstream(finishedFileName("restart.zuz", 0, Companion::None)).put('\n');
    std::ofstream(finishedFileName("restart.zuz", 2, Companion::None)).put('\n');
    std::ofstream(finishedFileName("restart.zuz", 6, Companion::None)).put('\n');
    std::string log;
    // A finished thermal case still hands the step's temperature changes back.
    EXPECT_EQ(runWith("output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1 2 3 4\n"
                      "output:ComputeThermalExpansion 1\n",
                      {}, &log),
              "case0.1/1 caseout0.1 case0.3/2 caseout0.3 thermalend0 hom0 bounds0");
    // The log counts cases from 1, unlike the recorded words: skipped cases 0 and 2 would show up
    // as 1 and 3.
    EXPECT_EQ(log.find("Loadcase = 1\n"), std::string::npos);
    EXPECT_EQ(log.find("Loadcase = 3\n"), std::string::npos);
    EXPECT_NE(log.find("\n\nLoadcase = 2\n\n"), std::string::npos);
    EXPECT_NE(log.find("\n\nLoadcase = 4\n\n"), std::string::npos);
}

TEST(StepLoopTest, AResumedRunStartsAtItsFirstStep)
{
    setRunFolder("");
    StepLoopFlags flags;
    flags.loadZero = false;
    // Five times make steps 0 to 3, so a start at 2 leaves steps 2 and 3, which keep their numbers
    // from the full run.
    flags.firstStep = 2;
    EXPECT_EQ(runWith("output:WriteEffectiveMatrix 0\ninput:SolverTimeStepType UserDefined\n"
                      "input:SolverTimeSteps 0,1,2,3,4\n",
                      flags),
              "solve2 out2 bounds2 solve3 out3 bounds3");
}

}  // namespace
}  // namespace tessaro::fft
