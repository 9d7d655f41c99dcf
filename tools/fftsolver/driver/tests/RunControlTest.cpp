/*
 * Checks, against real files, how the solver's run control marks a running job, counts finished
 * steps, clears old results and restart states, and picks the step to resume from. Each test
 * builds keywords from a key deck, puts small files in place, calls one or two run-control
 * functions and then compares what is left on disk or what was returned. All paths are relative,
 * so the tests work in the current directory or in folders created below it. What one case leaves
 * on disk can reach the next, which is why the table-driven tests clear their files around each
 * case.
 */
#include "tools/fftsolver/driver/RunControl.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;

// Base deck shared by the tests. Its output names fix the file names used below: res.vti gives
// res_0.vti, res_1.vti and so on, and matrix.krf and restart.zuz work the same way. It sets no
// time steps, so on its own it describes one static step; renaming an output here means renaming
// the files in every case.
const char* const kKeys = "input:GeometryDescriptionFile structure.tst\n"
                          "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
                          "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
                          "input:IterativeMethod CG\ninput:MaxIterationNumber 250\ninput:MaxRunTime 24\n"
                          "input:StoppingTolerance 1e-05\ninput:EstimateMemory 0\ninput:Scheme StaggeredGrid\n"
                          "output:SaveRestartFile restart.zuz\noutput:EffectiveMatrixFileName matrix.krf\n"
                          "output:SolutionOutputFile res.zur\noutput:SolutionVtkFileName res.vti\n"
                          "output:StressComponents X\noutput:StrainComponents X\n"
                          "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\n"
                          "output:WriteSolutionVtk 1\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
                          "input:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n";

// The list holds eight entries, 0 to 7, and the resume test counts on that: 8 finished steps means
// the run is complete. Appending this to the keys turns a single-step run into one with several
// steps.
const char* const kFourSteps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4,5,6,7\n";

// Builds the keywords of one case. The extra text goes directly in front of the base deck, so each
// of its lines has to end with a newline or it would run into the first base key.
KeyWordsTessaro keywordsWith(const std::string& extra)
{
    // The first of repeated keys wins: the case's keys come first.
    return KeyWordsTessaro(parseKeyValueDeck(extra + kKeys));
}

// Makes a file of exactly one byte, replacing what was there.
void touch(const std::string& path)
{
    // The byte matters: the lock test can only see that a lock was truncated if the file was not
    // empty before.
    std::ofstream(path, std::ios::out | std::ios::trunc).put('x');
}

// Collects the bare names of all entries directly in the folder, subfolders included, without
// descending into them.
std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    // An empty folder string stands for the current directory, but directory_iterator throws on an
    // empty path, hence the dot.
    for (const auto& e : fs::directory_iterator(folder.empty() ? "." : folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(RunControlTest, OutputLockComesAndGoes)
{
    // The folder is put in front of the file name by plain concatenation, so it is either empty or
    // ends with a slash.
    for (const std::string& folder : {std::string(), std::string("run/")}) {
        if (!folder.empty())
            fs::create_directory(folder);
        removeOutputLock(folder);  // nothing there: nothing happens
        createOutputLock(folder);
        ASSERT_TRUE(fs::exists(folder + "outputLock")) << folder;
        EXPECT_EQ(fs::file_size(folder + "outputLock"), 0u);
        // A lock left behind is truncated again.
        touch(folder + "outputLock");
        createOutputLock(folder);
        EXPECT_EQ(fs::file_size(folder + "outputLock"), 0u);
        removeOutputLock(folder);
        EXPECT_FALSE(fs::exists(folder + "outputLock")) << folder;
    }
}

TEST(RunControlTest, FinishedStepsAreCountedFromTheLeadingSeries)
{
    setRunFolder("");
    struct Case
    {
        const char* what;
        std::vector<std::string> files;
        bool lock;
        int expected;
        // Files the count is expected to delete. The list is empty in every case, so each file a
        // case creates must still exist afterwards.
        std::vector<std::string> deleted;
    };
    // The count is the length of a series that runs without a gap from step 0, and the longest
    // series decides: ZUR 0 to 5 gives 6 although VTI 0 to 2 gives 3. A lock takes one off, since
    // the last step may be half written: 4 files give 3, and no files give 0 - 1 = -1, which is
    // not raised to 0. Callers must therefore expect a negative count.
    const Case cases[] = {
        {"VTI steps 0 to 3", {"res_0.vti", "res_1.vti", "res_2.vti", "res_3.vti"}, false, 4, {}},
        // Nothing is deleted at start: step 3 is written again by the
        // resumed run, each file replacing the one before.
        {"VTI steps 0 to 3 with the lock: the last step is dropped",
         {"res_0.vti", "res_1.vti", "res_2.vti", "res_3.vti", "matrix_3.krf", "matrix_4.krf"},
         true,
         3,
         {}},
        {"nothing written", {}, false, 0, {}},
        {"nothing written but the lock", {}, true, -1, {}},
        {"ZUR 0 to 5 outlasts VTI 0 to 2",
         {"res_0.zur", "res_1.zur", "res_2.zur", "res_3.zur", "res_4.zur", "res_5.zur", "res_0.vti", "res_1.vti",
          "res_2.vti"},
         false,
         6,
         {}},
        {"a series that starts late does not count", {"res_1.vti", "res_2.vti"}, false, 0, {}},
        {"PVTI masters count", {"res_0.pvti", "res_1.pvti"}, false, 2, {}},
    };
    const KeyWordsTessaro keywords = keywordsWith(kFourSteps);
    for (const Case& c : cases) {
        const std::string folder = "count/";
        // Without this, the files and the lock of the previous case would be counted too.
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (const std::string& f : c.files)
            touch(folder + f);
        if (c.lock)
            createOutputLock(folder);
        EXPECT_EQ(countFinishedSteps(keywords, folder), c.expected) << c.what;
        for (const std::string& f : c.files) {
            const bool gone = std::find(c.deleted.begin(), c.deleted.end(), f) != c.deleted.end();
            EXPECT_EQ(fs::exists(folder + f), !gone) << c.what << ": " << f;
        }
    }
}

TEST(RunControlTest, OldResultsAreRemovedSeriesBySeries)
{
    setRunFolder("");
    // Load cases 1 and 6 are the ones whose files carry xx and xy, so results with these suffixes
    // go while yy and zz stay.
    const KeyWordsTessaro keywords =
        keywordsWith(std::string(kFourSteps) + "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1 6\n"
                                               "input:DeformedGeometryFileName deformed.tst\n");
    const std::string folder = "old/";
    fs::create_directory(folder);
    // Each series is followed from 0 until a number is missing. With matrix_0 and matrix_1 present
    // and no matrix_2, the removal ends there and matrix_3 stays; res_2.zur goes but res_4.zur
    // stays. The piece files of a step form a series of their own: res_1_0.vti goes, while
    // res_1_2.vti stays behind the missing res_1_1.vti.
    const std::vector<std::string> removed{
        "matrix_0.krf", "matrix_1.krf", "res.zur", "res.vti", "res.pvti", "res_0.vti", "res_1.vti", "res_0.zur",
        "res_1.zur", "res_2.zur", "res_0_0.vti", "res_0_1.vti", "res_0.pvti", "res_1_0.vti", "res_1.pvti",
        "deformed.tst", "deformed_0.tst", "deformed_1.tst.vtk", "deformed_0.tst.vtk", "res_xx.zur", "res_xy_0.vti",
        "res_xy.vti", "deformed_xx.tst", "deformed_xy_0.vtk"};
    const std::vector<std::string> kept{
        // after gaps in their series
        "matrix_3.krf", "res_4.zur", "res_5.vti", "res_1_2.vti",
        // load cases the run does not compute, and strangers
        "res_yy.zur", "res_zz_0.vti", "notes.txt", "structure.tst"};
    for (const auto& f : removed)
        touch(folder + f);
    for (const auto& f : kept)
        touch(folder + f);
    removeOldOutputs(keywords, folder);
    std::set<std::string> expected(kept.begin(), kept.end());
    // Comparing the whole folder catches both a file wrongly kept and a file wrongly removed.
    EXPECT_EQ(filesIn(folder), expected);
}

TEST(RunControlTest, EmptyNamesNeverTakeTheFolder)
{
    const std::string folder = "empty/";
    fs::create_directories(folder + "sub");
    // The keys without a value stand in front of the base deck and so override its names. Folder
    // plus empty name is then the folder itself, which must not be taken for a result file.
    const KeyWordsTessaro keywords = KeyWordsTessaro(parseKeyValueDeck(
        "output:SolutionOutputFile \noutput:SolutionVtkFileName \noutput:EffectiveMatrixFileName \n" +
        std::string(kKeys)));
    removeOldOutputs(keywords, folder);
    // This call is the stricter one: sub is empty, and an ordinary remove succeeds on an empty
    // directory, whereas the outer folder is protected by having content.
    removeOldOutputs(keywords, folder + "sub/");
    EXPECT_TRUE(fs::is_directory(folder + "sub"));
    EXPECT_EQ(countFinishedSteps(keywords, folder), 0);
}

TEST(RunControlTest, RestartStatesAreRemovedAsTheRunMadeThem)
{
    setRunFolder("");
    struct Case
    {
        const char* what;
        std::string keys;
        // Empty braces leave the defaults, which the cases describe as linear laws without load.
        // The cases with non-linear laws set the first two flags to false, and the third is true
        // for the thermal load.
        RestartCleanup run;
        std::set<std::string> left;
    };
    // Every case starts from this same set. Load cases 1 and 4 are xx and yz, so their plain
    // states and finished marks go every time, and restart_yy.zuz, which belongs to neither, stays
    // every time.
    const std::vector<std::string> made{
        "restart.zuz", "restart_correspondingStrainStressTensor.zuz", "restart_correspondingStressStrainTensor.zuz",
        "restart_xx.zuz", "restart_xx.finished", "restart_xx_correspondingStrainStressTensor.zuz",
        "restart_yz.zuz", "restart_yz.finished", "restart_yy.zuz", "restart_xx_correspondingStressStrainTensor.zuz"};
    const std::string cases = "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1 4\n";
    // The single solve's restart.zuz goes when there are several steps or a thermal load, and
    // stays otherwise. The companion files follow rules of their own, depending on the laws,
    // finite strain and the primary unknown, so each row lists all survivors in full.
    const Case table[] = {
        {"a single linear step without load keeps the single solve's state",
         cases,
         {},
         {"restart.zuz", "restart_correspondingStrainStressTensor.zuz", "restart_correspondingStressStrainTensor.zuz",
          "restart_xx_correspondingStrainStressTensor.zuz", "restart_yy.zuz",
          "restart_xx_correspondingStressStrainTensor.zuz"}},
        {"several steps remove the single solve's state",
         cases + kFourSteps,
         {},
         {"restart_correspondingStrainStressTensor.zuz", "restart_correspondingStressStrainTensor.zuz",
          "restart_xx_correspondingStrainStressTensor.zuz", "restart_yy.zuz",
          "restart_xx_correspondingStressStrainTensor.zuz"}},
        {"non-linear laws with a thermal load remove the companions",
         cases,
         {false, false, true},
         {"restart_correspondingStressStrainTensor.zuz", "restart_yy.zuz",
          "restart_xx_correspondingStressStrainTensor.zuz"}},
        // The stress-strain companion of a finite-strain load case stays; only
        // the single solve's goes under finite strain.
        {"finite strain with non-linear laws keeps the load cases' stress-strain companion",
         cases + "input:TypeOfDeformation Large\n",
         {false, false, false},
         {"restart.zuz", "restart_correspondingStrainStressTensor.zuz", "restart_correspondingStressStrainTensor.zuz",
          "restart_yy.zuz", "restart_xx_correspondingStressStrainTensor.zuz"}},
        {"finite strain with several steps removes the single solve's companions",
         cases + kFourSteps + "input:TypeOfDeformation Large\n",
         {false, false, false},
         {"restart_yy.zuz", "restart_xx_correspondingStressStrainTensor.zuz"}},
        // A polarization field under a strain load keeps a stress-strain
        // state whatever its laws are.
        {"polarization under a strain load removes the stress-strain states of linear laws",
         cases + kFourSteps + "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n",
         {},
         {"restart_correspondingStrainStressTensor.zuz", "restart_xx_correspondingStrainStressTensor.zuz",
          "restart_yy.zuz"}},
        {"a polarization load with non-linear laws removes the load cases' companions",
         cases + "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Polarization\n",
         {false, false, false},
         {"restart.zuz", "restart_correspondingStrainStressTensor.zuz", "restart_correspondingStressStrainTensor.zuz",
          "restart_yy.zuz"}},
    };
    for (const Case& c : table) {
        for (const auto& f : made)
            touch(f);
        removeRestartFiles(keywordsWith(c.keys), c.run);
        std::set<std::string> left;
        for (const auto& f : made)
            if (fs::exists(f))
                left.insert(f);
        EXPECT_EQ(left, c.left) << c.what;
        // Clears the survivors so the next case starts clean; fs::remove just returns false for
        // files already gone.
        for (const auto& f : made)
            fs::remove(f);
    }
}

TEST(RunControlTest, RestartNamesOfAnotherKindEndTheCleanUp)
{
    setRunFolder("");
    // Returns the text of the fatal input error, or an empty string if none was thrown, so a
    // missing error shows up as a failed comparison. Any other exception type escapes and fails
    // the test.
    auto message = [](const std::string& keys) {
        try {
            removeRestartFiles(keywordsWith(keys + kFourSteps), {});
        } catch (const FatalInputError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message("output:SaveRestartFile r.zur\n"), "Saving in ZUR format for restart is not supported anymore...");
    EXPECT_EQ(message("output:SaveRestartFile r.ksr\n"), "Restart is supported only for zuz files.");
}

TEST(RunControlTest, AResumeNeedsTheLastStepsStrainAndStress)
{
    setRunFolder("");
    const KeyWordsTessaro keywords = keywordsWith(kFourSteps);
    // Writes a small VTI file with the given fields, each with nine components holding 0 to 8. The
    // writer is destroyed on return, before the file is read below.
    auto writeVti = [](const std::string& name, const std::vector<std::string>& fields) {
        VtiWriter writer(name, true, false, 2, 2, 2);
        for (const auto& field : fields)
            writer.addField<double>(
                field, nullptr, nullptr,
                [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                   double* b) {
                    for (int c = 0; c < 9; ++c)
                        b[c] = c;
                },
                {0, 1, 2, 3, 4, 5, 6, 7, 8}, "1", "");
        writer.announceExport();
    };
    // With n steps finished, the file that counts is the one numbered n - 1. Resuming at 2 reads
    // res_1.vti, which has both fields; resuming at 3 reads res_2.vti, which lacks the stress and
    // gives 0, a start from the beginning.
    writeVti("res_0.vti", {"Materials", "Strain", "Stress"});
    writeVti("res_1.vti", {"Strain", "Stress"});
    writeVti("res_2.vti", {"Strain"});
    const auto accept = [](const std::string&) { return true; };
    EXPECT_EQ(resumeStep(keywords, "", 2, "Strain", accept), 2);
    // A null callback means nobody objects to the file. The extra Materials field in res_0.vti
    // does no harm either.
    EXPECT_EQ(resumeStep(keywords, "", 1, "Strain", nullptr), 1);
    EXPECT_EQ(resumeStep(keywords, "", 3, "Strain", accept), 0) << "step 2 lacks the stress";
    EXPECT_EQ(resumeStep(keywords, "", 2, "Stress", accept), 0) << "only strain fields resume";
    EXPECT_EQ(resumeStep(keywords, "", 2, "Strain", [](const std::string&) { return false; }), 0);
    EXPECT_EQ(resumeStep(keywords, "", 0, "Strain", accept), 0);
    EXPECT_EQ(resumeStep(keywords, "", 8, "Strain", accept), 0) << "all steps done";
    EXPECT_EQ(resumeStep(keywordsWith(std::string(kFourSteps) + "output:SolutionVtkFileName res.vtk\n"), "", 2,
                         "Strain", accept),
              0);
    EXPECT_EQ(resumeStep(keywordsWith(""), "", 1, "Strain", accept), 0) << "one static step";
    // A run that kept its solution beside the restart file needs the file only.
    const auto reject = [](const std::string&) { return false; };
    // With the last argument true, neither the missing stress in res_2.vti nor the rejecting
    // callback prevents the resume. The file itself must still exist, and the field must still be
    // the strain, as the next two checks show.
    EXPECT_EQ(resumeStep(keywords, "", 3, "Strain", reject, true), 3) << "the kept solution stands in";
    EXPECT_EQ(resumeStep(keywords, "", 4, "Strain", accept, true), 0) << "step 3 has no file";
    EXPECT_EQ(resumeStep(keywords, "", 2, "Stress", accept, true), 0) << "only strain fields resume";
}

}  // namespace
}  // namespace tessaro::fft
