/*
 * Checks how the driver turns the names in a deck into the paths a run reads and writes, and which
 * of them it refuses. setRunFolder stores the deck's folder as shared state, and the name
 * functions put it in front of what they build from load case, step and companion, so it has to be
 * set before full paths are compared. Refusals arrive as FatalInputError, which fatalMessage turns
 * into text. The effective matrix file is also written for real, from open to commit or discard.
 */
#include "tools/fftsolver/driver/RunFiles.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaro::fft {
namespace {

// Runs the body and returns the text of the FatalInputError it throws, checking exit code 1 on the
// way. The marker text for a body that returns normally lets accepted and refused cases share one
// string comparison. An exception of another type is not caught here and fails the test.
std::string fatalMessage(const std::function<void()>& body)
{
    try {
        body();
    } catch (const FatalInputError& error) {
        EXPECT_EQ(error.exitCode(), 1);
        return error.what();
    }
    return "<no fatal error>";
}

TEST(RunFiles, RunFolderIsTheDecksFolderWithItsSeparator)
{
    // The cut falls behind the last separator, of either kind, and keeps it: /tmp/x/deck.pde gives
    // /tmp/x/. A bare deck name leaves the prefix empty, so names stay relative to the working
    // folder.
    const struct {
        const char* deck;
        const char* folder;
    } cases[] = {{"C:\\runs\\a\\deck.pde", "C:\\runs\\a\\"}, {"/tmp/x/deck.pde", "/tmp/x/"}, {"deck.pde", ""}};
    for (const auto& c : cases) {
        setRunFolder(c.deck);
        EXPECT_EQ(outputPrefix(), c.folder) << c.deck;
    }
    setRunFolder("/tmp/x/deck.pde");
    EXPECT_EQ(stopFileName(), "/tmp/x/stop");
    EXPECT_EQ(outputLockFileName(), "/tmp/x/outputLock");
    EXPECT_EQ(inRunFolder("/abs/name"), "/tmp/x//abs/name");
    EXPECT_EQ(stdoutFileName(parseKeyValueDeck("")), "/tmp/x/stdout.txt");
    EXPECT_EQ(stderrFileName(parseKeyValueDeck("")), "/tmp/x/error.txt");
    const ParameterFile named = parseKeyValueDeck("output:StdoutFile log/out.txt\noutput:StderrFile err.log\n");
    EXPECT_EQ(stdoutFileName(named), "/tmp/x/log/out.txt");
    EXPECT_EQ(stderrFileName(named), "/tmp/x/err.log");
}

TEST(RunFiles, NumberedAndDeformedNamesCutOnlyTheLastComponent)
{
    // The suffix goes before the last dot of the last component, so x.tar.gz with 0 becomes
    // x.tar_0.gz. In run.1/out the dot belongs to the folder and does not count; the suffix is
    // then appended and followed by a bare dot. A negative number is written out too: s.zur with
    // -1 gives s_-1.zur.
    const struct {
        const char* name;
        int k;
        const char* numbered;
        const char* deformed;
    } cases[] = {{"res.vti", 3, "res_3.vti", "res_deformed.vti"},
                 {"out", 2, "out_2.", "out_deformed."},
                 {"run.1/out", 2, "run.1/out_2.", "run.1/out_deformed."},
                 {"a.b\\c", 1, "a.b\\c_1.", "a.b\\c_deformed."},
                 {"x.tar.gz", 0, "x.tar_0.gz", "x.tar_deformed.gz"},
                 {"r.d/s.zur", -1, "r.d/s_-1.zur", "r.d/s_deformed.zur"}};
    for (const auto& c : cases) {
        EXPECT_EQ(numberedFileName(c.name, c.k), c.numbered) << c.name;
        EXPECT_EQ(deformedFileName(c.name), c.deformed) << c.name;
    }
}

TEST(RunFiles, ResultRestartAndMatrixNames)
{
    setRunFolder("/tmp/x/deck.pde");
    // The load case comes before the step number: case 6 and step 4 give _te_4. The last flag
    // drops the step, the third argument picks .hht instead of .zur, and case -1 adds no suffix. A
    // name without an extension still ends in .zur.
    EXPECT_EQ(resultFileName("res.zur", 4, false, 6, false), "/tmp/x/res_te_4.zur");
    EXPECT_EQ(resultFileName("res.zur", 4, false, 6, true), "/tmp/x/res_te.zur");
    EXPECT_EQ(resultFileName("res.zur", 0, true, -1, true), "/tmp/x/res.hht");
    EXPECT_EQ(resultFileName("run.1/res", 2, false, 0, false), "/tmp/x/run.1/res_xx_2.zur");

    // The companion's text follows the load-case suffix and stays before .zuz, so a restart file
    // and its companions lie side by side under different names.
    EXPECT_EQ(restartFileName("state.zuz", -1, Companion::StressStrain),
              "/tmp/x/state_correspondingStressStrainTensor.zuz");
    EXPECT_EQ(restartFileName("state.zuz", 3, Companion::StrainStress),
              "/tmp/x/state_yz_correspondingStrainStressTensor.zuz");
    EXPECT_EQ(finishedFileName("state.zuz", 5, Companion::None), "/tmp/x/state_xy.finished");
    EXPECT_EQ(finishedFileName("run.1/state", 0, Companion::None), "/tmp/x/run.1/state_xx.finished");

    // With a suffix, a name without an extension ends in a bare dot; with neither step nor load
    // case to add, it comes back unchanged.
    EXPECT_EQ(deformedGeometryFileName("deformed", 1, 2, false), "/tmp/x/deformed_zz_1.");
    EXPECT_EQ(deformedGeometryFileName("deformed", 1, -1, true), "/tmp/x/deformed");
    // The load case's suffix keeps the extension the writer goes by.
    EXPECT_EQ(deformedGeometryFileName("deformed.tst", 1, 6, true), "/tmp/x/deformed_te.tst");
    EXPECT_EQ(deformedGeometryFileName("deformed.tst", 3, 0, false), "/tmp/x/deformed_xx_3.tst");
    EXPECT_EQ(effectiveMatrixFileName("matrix.krf", 2, false), "/tmp/x/matrix_2.krf");
    EXPECT_EQ(effectiveMatrixFileName("matrix.krf", 2, true), "/tmp/x/matrix.krf");
}

TEST(RunFiles, RestartNamesNeedTheRestartExtension)
{
    EXPECT_EQ(fatalMessage([] { restartFileName("state.zur", 0, Companion::None); }),
              "Saving in ZUR format for restart is not supported anymore...");
    // The extension is taken from the last component and compared with its case: run.zuz/state has
    // none, and state.ZUZ is not accepted.
    for (const char* name : {"state.ksr", "state", "run.zuz/state", "state.ZUZ"})
        EXPECT_EQ(fatalMessage([name] { restartFileName(name, 0, Companion::None); }),
                  "Restart is supported only for zuz files.")
            << name;
    // The load-case numbers used in these tests end at 6 (_te); 7 has to be fatal rather than give
    // a name.
    EXPECT_NE(fatalMessage([] { loadCaseSuffix(7); }), "<no fatal error>");
}

TEST(RunFiles, KeywordTableNamesAndTheMatrixFile)
{
    const std::string folder = tessaro::testing::testDir().string() + "/";
    setRunFolder(folder + "deck.pde");
    const KeyWordsTessaro keywords(parseKeyValueDeck("output:SaveRestartFile restart.zuz\n"
                                                     "output:SolutionOutputFile res.zur\n"
                                                     "output:EffectiveMatrixFileName matrix.krf\n"
                                                     "Postprocessing:EffectiveMatrixPrecision 17\n"
                                                     "input:SolverTimeStepType None\n"));
    // With the time step type None the table overloads leave the step number out: step 3 and load
    // case 1 give res_yy.zur, not res_yy_3.zur.
    ASSERT_TRUE(keywords.isTimeStepTypeNone());
    EXPECT_EQ(getRestartFileName(keywords, 6, Companion::None), folder + "restart_te.zuz");
    EXPECT_EQ(resultFileName(keywords, 3, false, 1), folder + "res_yy.zur");
    EXPECT_EQ(effectiveMatrixFileName(keywords, 3), folder + "matrix.krf");

    { std::ofstream(folder + "matrix.krf") << "old contents"; }
    std::ofstream out;
    // The starting -1 shows up in the check below if the heading is not called. Step index 0 must
    // reach the heading as 1.
    int headingStep = -1;
    openEffectiveMatrixFile(out, keywords, 0, [&headingStep](std::ostream& o, int step) {
        headingStep = step;
        // Printed with the 17 digits of the deck's EffectiveMatrixPrecision, hence
        // 0.33333333333333331 below. The precision therefore has to be set on the stream before
        // the heading is called.
        o << 1.0 / 3.0 << "\n";
    });
    // An open stream is left as it is.
    openEffectiveMatrixFile(out, keywords, 5, [](std::ostream&, int) { FAIL(); });
    EXPECT_EQ(headingStep, 1);
    // The old file stays whole until the new one replaces it.
    EXPECT_EQ(tessaro::testing::readFile(folder + "matrix.krf"), "old contents");
    // When commit returns, the text must have left the stream's buffer and taken the place of the
    // old file, since the file is read back at once.
    commitEffectiveMatrixFile(out, keywords, 0);
    EXPECT_EQ(tessaro::testing::readFile(folder + "matrix.krf"), "0.33333333333333331\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "matrix.krf.tmp"));
    // A discarded file leaves the last one as it was.
    openEffectiveMatrixFile(out, keywords, 0, [](std::ostream& o, int) { o << "half\n"; });
    discardEffectiveMatrixFile(out, keywords, 0);
    EXPECT_EQ(tessaro::testing::readFile(folder + "matrix.krf"), "0.33333333333333331\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "matrix.krf.tmp"));

    // The keyword table was built before this folder was set, so the path is put together at the
    // time of the call. Opening fails in a folder that does not exist, and the message gives the
    // final name rather than the .tmp one. The heading may be null because the failure comes
    // first.
    setRunFolder(folder + "missing/deck.pde");
    std::ofstream unopenable;
    EXPECT_EQ(fatalMessage([&] { openEffectiveMatrixFile(unopenable, keywords, 0, nullptr); }),
              folder + "missing/matrix.krf can not be opened ");
}

TEST(RunFiles, AnOldEffectiveMatrixFileOfTheDeckFolderIsRemoved)
{
    namespace fs = std::filesystem;
    const std::string folder = tessaro::testing::testDir().string() + "/";
    const KeyWordsTessaro keywords(parseKeyValueDeck("output:EffectiveMatrixFileName matrix.krf\n"));
    { std::ofstream(folder + "matrix.krf") << "old"; }
    { std::ofstream(folder + "other.krf") << "kept"; }
    removeOldEffectiveMatrixFile(keywords, folder);
    EXPECT_FALSE(fs::exists(folder + "matrix.krf"));
    EXPECT_TRUE(fs::exists(folder + "other.krf"));
    // Nothing there, and no name: silent.
    removeOldEffectiveMatrixFile(keywords, folder);
    removeOldEffectiveMatrixFile(KeyWordsTessaro(parseKeyValueDeck("input:Scheme Basic\n")), folder);
    EXPECT_TRUE(fs::exists(folder + "other.krf"));
}

TEST(RunFiles, WrittenNamesStayInTheRunFolderAndSpareTheInputs)
{
    const std::string folder = tessaro::testing::testDir().string() + "/";
    setRunFolder(folder + "deck.pde");
    const std::string deck = folder + "deck.pde";
    const std::vector<std::string> inputs{folder + "structure.tst", folder + "materials.cff"};
    { std::ofstream(folder + "structure.tst") << "x"; }

    // A .. component is refused wherever it stands: sub/../../log.txt climbs out, but
    // sub/./../structure.tst comes back to the run folder and is still refused for leaving it, not
    // for naming an input. Backslashes split components too, while the dots inside a..b.txt are
    // part of a name. A . component does not count in the comparison, so ./deck.pde is the deck.
    const struct {
        const char* value;
        const char* fault;  // nullptr: accepted
    } cases[] = {{"out/stdout.txt", nullptr},
                 {"a..b.txt", nullptr},
                 {"/abs/log.txt", nullptr},
                 {"../log.txt", "leaves the run folder"},
                 {"sub/../../log.txt", "leaves the run folder"},
                 {"sub\\..\\log.txt", "leaves the run folder"},
                 {"..", "leaves the run folder"},
                 {"deck.pde", "names the deck"},
                 {"./deck.pde", "names the deck"},
                 {"structure.tst", "names the input"},
                 {"sub/./../structure.tst", "leaves the run folder"},
                 {".//materials.cff", "names the input"}};
    for (const auto& c : cases) {
        const std::string message =
            fatalMessage([&] { checkRunFileNames({{"output/StdoutFile", c.value, {}}}, deck, inputs); });
        if (c.fault) {
            EXPECT_NE(message.find(c.fault), std::string::npos) << c.value << ": " << message;
        } else {
            EXPECT_EQ(message, "<no fatal error>") << c.value;
        }
    }

    // The derived names count: a restart base whose ".finished" marker
    // would overwrite the structure.
    const KeyWordsTessaro keywords(parseKeyValueDeck("output:SaveRestartFile structure_xx.zuz\n"
                                                     "output:SolutionOutputFile res.zur\n"));
    const std::vector<std::string> structureAsMarker{folder + "structure_xx_te.finished"};
    EXPECT_NE(fatalMessage([&] { checkRunFileNames(runFileNamesOf(keywords, parseKeyValueDeck("")), deck,
                                                   structureAsMarker); })
                  .find("output/SaveRestartFile"),
              std::string::npos);
    // res.zur also claims its .hht form, here with the suffix of load case 3, although the deck
    // itself says .zur.
    const std::vector<std::string> deckAsResult{folder + "res_yz.hht"};
    EXPECT_NE(fatalMessage([&] { checkRunFileNames(runFileNamesOf(keywords, parseKeyValueDeck("")), deck,
                                                   deckAsResult); })
                  .find("output/SolutionOutputFile"),
              std::string::npos);
    EXPECT_EQ(fatalMessage([&] { checkRunFileNames(runFileNamesOf(keywords, parseKeyValueDeck("")), deck, inputs); }),
              "<no fatal error>");
}

// The names the run derives from a deck name (the start-up clean-up's
// extensions, step and load-case numbers, pieces, companions) count as its
// own: each deck below would delete or overwrite one of the inputs.
TEST(RunFiles, DerivedNamesOfTheSeriesAndTheCleanUpSpareTheInputs)
{
    const std::string folder = tessaro::testing::testDir().string() + "/";
    setRunFolder(folder + "deck.pde");
    const std::string deck = folder + "deck.pde";
    // Rows with a key expect a clash between a derived name and the input. structure.x reaches
    // structure.tst because the clean-up covers that extension, and res_xx_2_0.vti is made of load
    // case, step and piece. The nullptr rows mark the limit: .cff is not among the extensions of
    // the deformed geometry, nor .tst among those of the VTK output. The loop creates none of the
    // inputs, so the comparison must work for files that do not exist.
    const struct {
        const char* keys;
        const char* input;
        const char* key;  // nullptr: accepted
    } cases[] = {
        {"input:DeformedGeometryFileName structure.x\n", "structure.tst", "input/DeformedGeometryFileName"},
        {"input:DeformedGeometryFileName structure.x\n", "structure_3.tst.vtk", "input/DeformedGeometryFileName"},
        {"input:DeformedGeometryFileName structure.x\n", "structure.cff", nullptr},
        {"output:SolutionVtkFileName structure.vtk\n", "structure.vti", "output/SolutionVtkFileName"},
        {"output:SolutionVtkFileName res.vtk\n", "res_xx_2_0.vti", "output/SolutionVtkFileName"},
        {"output:SolutionVtkFileName res.vtk\n", "res.tst", nullptr},
        {"output:SolutionOutputFile res.zur\n", "res_3_deformed.zur", "output/SolutionOutputFile"},
        {"output:EffectiveMatrixFileName materials.cff\n", "materials.cff", "output/EffectiveMatrixFileName"},
        {"output:EffectiveMatrixFileName m.krf\n", "m_4.krf", "output/EffectiveMatrixFileName"},
        {"output:SaveRestartFile state.zuz\n", "state_2_CommittedStrain_1.zuz", "output/SaveRestartFile"},
        {"input:Mesh:ResampledGeometryFilename materials.cff\n", "materials.cff",
         "input/Mesh/ResampledGeometryFilename"},
        {"output:StderrFile ./structure.tst\n", "structure.tst", "output/StderrFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.input);
        const KeyWordsTessaro keywords(parseKeyValueDeck(c.keys));
        const std::string message = fatalMessage(
            [&] { checkRunFileNames(runFileNamesOf(keywords, parseKeyValueDeck(c.keys)), deck, {folder + c.input}); });
        if (c.key) {
            // The message must carry the deck key and the input as it was passed in, so
            // ./structure.tst is reported with the full path of structure.tst.
            EXPECT_NE(message.find(std::string(" of ") + c.key + " names the input " + folder + c.input),
                      std::string::npos)
                << message;
        } else {
            EXPECT_EQ(message, "<no fatal error>");
        }
    }
    // A link to an input counts as the input.
    { std::ofstream(folder + "real.cff") << "x"; }
    // create_symlink throws if the link is still there from an earlier run. The two names differ
    // as text, so the match has to come from resolving the link.
    std::filesystem::remove(folder + "link.cff");
    std::filesystem::create_symlink(folder + "real.cff", folder + "link.cff");
    EXPECT_NE(fatalMessage([&] {
                  checkRunFileNames({{"output/EffectiveMatrixFileName", "link.cff", {}}}, deck, {folder + "real.cff"});
              }).find("names the input"),
              std::string::npos);
}

// The inputs are the deck's, read from the deck itself; a name that the run
// opens as it stands (the analytic solver's absolute names) must still lie
// in the run folder.
TEST(RunFiles, InputsOfTheDeckAndNamesOpenedAsTheyStand)
{
    const std::string folder = tessaro::testing::testDir().string() + "/";
    setRunFolder(folder + "deck.pde");
    const ParameterFile deck = parseKeyValueDeck(
        "input:GeometryDescriptionFile s.tst\ninput:MaterParamValues:MaterParamFile m.cff\n"
        "input:OrientationDescriptionFile o.tof\ninput:Mesh:ExternalForceFile f.tsj\n");
    // The list has its own order, not the deck's: the orientation file comes before the material
    // file although the deck names it later.
    EXPECT_EQ(runInputFilesOf(deck),
              (std::vector<std::string>{folder + "s.tst", folder + "o.tof", folder + "m.cff", folder + "f.tsj"}));

    // Stands in for the default joining: an absolute name is kept, another one is put behind the
    // run folder. With it /tmp/elsewhere.txt is judged by its real place and refused, whereas the
    // default accepts /tmp/x.txt further down.
    const auto asItStands = [&](const std::string& name) { return name[0] == '/' ? name : folder + name; };
    const auto check = [&](const std::string& name) {
        return fatalMessage([&] { checkRunFileNames({{"output/StdoutFile", name, {}}}, folder + "deck.pde", {},
                                                    asItStands); });
    };
    EXPECT_NE(check("/tmp/elsewhere.txt").find("of output/StdoutFile leaves the run folder"), std::string::npos);
    EXPECT_EQ(check(folder + "log.txt"), "<no fatal error>");
    EXPECT_NE(check("../x").find("leaves the run folder"), std::string::npos);
    // Joined to the run folder, a leading separator stays inside it.
    EXPECT_EQ(fatalMessage([&] { checkRunFileNames({{"output/StdoutFile", "/tmp/x.txt", {}}}, folder + "deck.pde",
                                                   {}); }),
              "<no fatal error>");
    // From the working folder a deck's absolute name is outside.
    setRunFolder("deck.pde");
    EXPECT_NE(fatalMessage([&] { checkRunFileNames({{"output/StdoutFile", "/tmp/x.txt", {}}}, "deck.pde", {}); })
                  .find("leaves the run folder"),
              std::string::npos);
    // The run folder outlives the test, so it is not left empty for whatever runs next in this
    // process.
    setRunFolder(folder + "deck.pde");
}

// A solve keeps its solution in a ".zuz" restart file: any other name is
// refused with the restart texts as they stand.
TEST(RunFiles, RestartNameOfASolveIsCheckedBeforeTheSolve)
{
    const struct {
        const char* value;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"restart.zuz", nullptr},
        {"", "Restart is supported only for zuz files."},
        {"r.txt", "Restart is supported only for zuz files."},
        {"r.zur", "Saving in ZUR format for restart is not supported anymore..."},
    };
    for (const auto& c : cases) {
        const KeyWordsTessaro keywords(parseKeyValueDeck(std::string("output:SaveRestartFile ") + c.value + "\n"));
        const std::string message = fatalMessage([&] { checkRestartFileName(keywords); });
        // A null message stands for an accepted name, which fatalMessage reports by its marker
        // text.
        EXPECT_EQ(message, c.message ? c.message : "<no fatal error>") << c.value;
    }
}

}  // namespace
}  // namespace tessaro::fft
