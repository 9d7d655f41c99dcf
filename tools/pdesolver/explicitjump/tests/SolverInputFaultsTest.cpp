// Decks and files that once ran on with a wrong or missing result, crashed or
// destroyed a previous result, through the solver program.
#include "tools/pdesolver/tests/ProgramRun.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "core/testsupport/TestDir.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using testing::Deck;
using testing::runProgram;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// 2 x 1 x 2 voxels: a pore column at x = 0 beside a solid one, so that
// flow along z and heat along x both have a path.
const std::string structureTst = std::string("tst1\0\0\0\0\x02\0\0\0\x01\0\0\0\x02\0\0\0", 20)
                                 + std::string("\x02\x00\x02\x01", 4);

// The valid heat run the tests start from. A case changes one or two keys through with, so a
// refusal can be traced to that change. The names s.tst and beta.txt must match the files prepare
// writes. No restart name is given here: the program then derives one from the solution file,
// out.hht giving out.ejr, and several cases rely on that.
const Deck heatDeck = {
    {"Equation", "HEAT"},
    {"GeometryDescriptionFile", "s.tst"},
    {"SolutionOutputFile", "out.hht"},
    {"ResultsFileName", "res.txt"},
    {"MaxIterationNumber", "50"},
    {"StoppingTolerance", "1e-6"},
    {"StoppingToleranceType", "ExplicitJump"},
    {"MaterialBetaFile", "beta.txt"},
    {"ComputationDirection", "x"},
};

// The flow counterpart of heatDeck, for checks that must hold for more than one equation. It needs
// no coefficient file and drives the flow along z, where the structure has its open column. The
// tests here use it only for runs that are refused, so its iteration limit and tolerance never
// decide a result.
const Deck simpleDeck = {
    {"Equation", "STOKES_DUROZOZUV"},
    {"GeometryDescriptionFile", "s.tst"},
    {"SolutionOutputFile", "out.vap"},
    {"ResultsFileName", "res.txt"},
    {"MaxIterationNumber", "10"},
    {"StoppingTolerance", "1e-3"},
    {"StoppingToleranceType", "Permeability"},
    {"FlowDirection", "z"},
    {"VoxelLength", "1e-6"},
    {"PhysicalViscosity", "1e-3"},
    {"PhysicalDensity", "1000"},
    {"PressureDifference", "1"},
};

// Builds a fresh run folder below the test directory and returns its path. The deck is always
// stored as d.pde; files adds further inputs or replaces the default ones. The name may contain a
// slash, as in "namesResultsAbove/run", and the folders in between are then created too.
fs::path prepare(const std::string& name, const std::string& deck,
                 const std::vector<std::pair<std::string, std::string>>& files)
{
    const fs::path folder = tessaro::testing::testDir() / name;
    // Leftovers of an earlier test run would otherwise count as results of this one, for example
    // an old res.txt in a check that the file exists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "d.pde", deck);
    writeFile(folder / "s.tst", structureTst);
    writeFile(folder / "beta.txt", "Materials 2\nBeta0 1\nBeta1 2\n");
    // These come after the defaults on purpose: an entry named beta.txt overwrites the
    // coefficients written above. Moved further up, the cases with their own coefficients would
    // run with Beta0 1 and Beta1 2 instead.
    for (const auto& [file, content] : files)
        writeFile(folder / file, content);
    return folder;
}

// Each case runs the program in its own folder and compares the whole error text, not a part of
// it. Standard error and error.txt must hold the same message, so any additional line in either
// one fails the case.
TEST(SolverInputFaultsTest, RefusedDecksNameTheFileWhatWasFoundAndWhatWasExpected)
{
    struct Case
    {
        // Serves as the folder name and as the trace text, so it has to be unique within the table
        // and valid as a file name.
        const char* name;
        std::string deck;
        std::string message; // "<deck>" stands for the deck's absolute name
        // Files put into the folder before the run. The empty defaults here and below let a case
        // leave out the trailing members.
        std::vector<std::pair<std::string, std::string>> files = {};
        // Files that must still hold exactly this content after the refused run. A case lists the
        // same text here and in files.
        std::vector<std::pair<std::string, std::string>> untouched = {};
    };
    // Stands for the output of an earlier run. Its content has no meaning for the checks beyond
    // being recognisable, so it also serves as a restart or a solution file.
    const std::string previous = "PhysicalFlowPermeabilitiesZ 1e-12\n";
    // Passing std::nullopt to with leaves the key out of the deck. The log file cases compare
    // files, not spellings: "./out.ejr" is recognised as out.ejr, although the deck names no
    // SaveRestartFile and the name only follows from out.hht. The message repeats each name as it
    // was given or derived.
    const std::vector<Case> cases = {
        // A deck cut before the name of its results file.
        {"NoResultsFile", heatDeck.with("ResultsFileName", std::nullopt).text(),
         "solverInput error: no key ResultsFileName in <deck>: the HEAT run writes its results file there\n"},
        {"NoResultsFileForFlow", simpleDeck.with("ResultsFileName", std::nullopt).text(),
         "solverInput error: no key ResultsFileName in <deck>: the STOKES_DUROZOZUV run writes its results file "
         "there\n"},
        // Booleans are read as strictly as numbers.
        {"BooleanNan", heatDeck.with("UseMaxIterations", "nan").text(),
         "solverInput error: value 'nan' of key UseMaxIterations in <deck> is not a boolean (True, False, 1 or 0 "
         "expected)\n"},
        {"BooleanInf", heatDeck.with("DoNotSaveRestart", "inf").text(),
         "solverInput error: value 'inf' of key DoNotSaveRestart in <deck> is not a boolean (True, False, 1 or 0 "
         "expected)\n"},
        {"BooleanWord", heatDeck.with("UseTolerance", "yes").text(),
         "solverInput error: value 'yes' of key UseTolerance in <deck> is not a boolean (True, False, 1 or 0 "
         "expected)\n"},
        // The log file must not be a file the run writes.
        {"LogIsThePreviousResult", heatDeck.with("LogFileName", "res.txt").text(),
         "Error in solver: log file res.txt is the output file res.txt (ResultsFileName) of this run; a file of its "
         "own is expected!\n",
         {{"res.txt", previous}}, {{"res.txt", previous}}},
        {"LogIsTheRestartFile", heatDeck.with("LogFileName", "./out.ejr").text(),
         "Error in solver: log file ./out.ejr is the output file out.ejr (SaveRestartFile) of this run; a file of its "
         "own is expected!\n",
         {{"out.ejr", previous}}, {{"out.ejr", previous}}},
        {"LogIsTheSolution", simpleDeck.with("LogFileName", "out.vap").text(),
         "Error in solver: log file out.vap is the output file out.vap (SolutionOutputFile) of this run; a file of its "
         "own is expected!\n",
         {{"out.vap", previous}}, {{"out.vap", previous}}},
        // A restart file that is no container.
        {"RestartIsNoContainer", simpleDeck.with("LoadRestartFile", "old.vap").text(),
         "Error opening old.vap: File' old.vap' is not a TUF file. Expected a velocity/pressure restart file (TUF "
         "container \"VAP1\").\n",
         {{"old.vap", "Nx 2\nNy 1\nNz 2\n"}}},
        {"StokesRestartIsNoContainer", simpleDeck.with("Equation", "STOKES").with("LoadRestartFile", "old.vap").text(),
         "Error opening old.vap: File' old.vap' is not a TUF file. Expected a velocity/pressure restart file (TUF "
         "container \"VAP1\").\n",
         {{"old.vap", std::string(600, 'x')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = prepare(c.name, c.deck, c.files);
        const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        std::string expected = c.message;
        // The program is started with the relative name d.pde but reports the absolute one, which
        // depends on the test directory and so cannot stand in the table. Only the first mark is
        // replaced, and 6 is its length; a message without the mark stays as it is.
        if (const std::size_t at = expected.find("<deck>"); at != std::string::npos)
            expected.replace(at, 6, fs::absolute(folder / "d.pde").string());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(r.errorTxt, expected);
        for (const auto& [file, content] : c.untouched)
            EXPECT_EQ(readFile(folder / file), content) << file;
    }
}

// Every file of a folder with its checksum.
std::map<std::string, QByteArray> checksums(const fs::path& folder)
{
    // The keys are paths relative to folder, so two maps taken of the same folder before and after
    // a run are equal only if no file was added, removed or changed. For the parent of a run
    // folder a key reads "run/error.txt".
    std::map<std::string, QByteArray> sums;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        // A file that cannot be opened is reported and the walk goes on. ASSERT_TRUE is not
        // possible here, as it returns without a value and this function has to return the map.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << entry.path();
        sums[fs::relative(entry.path(), folder).string()] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return sums;
}

// A refused run may leave nothing but its error report, neither in the run folder nor beside it.
// The test therefore takes checksums of the parent folder before and after the run, which also
// reveals a file written through a name such as "../x".
TEST(SolverInputFaultsTest, WrittenNamesThatLeaveTheFolderOrNameAnInputAndBadBetasAreRefused)
{
    struct Case
    {
        const char* name;
        // May contain "<parent>", which becomes the absolute name of the folder above the run
        // folder before the deck is written.
        std::string deck;
        // "<deck>" and "<folder>" stand for the absolute names of the deck and
        // the run folder.
        std::string message;
        // The same text as prepare's default. It is written in each case, so a case that is not
        // about coefficients still gets valid ones.
        std::string beta = "Materials 2\nBeta0 1\nBeta1 2\n";
    };
    // The old.ejr it loads is written for each case below, but with plain text as content. As
    // standard error must equal the name clash message exactly, the run has to be refused without
    // a complaint about that content.
    const Deck restartDeck = heatDeck.with("LoadRestartFile", "old.ejr");
    // The names are judged by where they lead: "./beta.txt" is the input beta.txt, and
    // "sub/../../x" goes down one folder and up two, so it ends beside the run folder even though
    // sub does not exist. For the coefficients, 1e308 is a finite double and is refused by the
    // upper limit of 1e+100, while "inf" is already refused as not being a number.
    const std::vector<Case> cases = {
        {"SolutionIsTheGeometry", heatDeck.with("SolutionOutputFile", "s.tst").text(),
         "Error in solver: output file s.tst (SolutionOutputFile) is the input file s.tst (GeometryDescriptionFile) "
         "of this run; a file of its own is expected!\n"},
        {"SolutionIsTheBetaFile", heatDeck.with("SolutionOutputFile", "./beta.txt").text(),
         "Error in solver: output file ./beta.txt (SolutionOutputFile) is the input file beta.txt (MaterialBetaFile) "
         "of this run; a file of its own is expected!\n"},
        {"ResultsAreTheDeck", heatDeck.with("ResultsFileName", "d.pde").text(),
         "Error in solver: output file d.pde (ResultsFileName) is the deck <deck> of this run; a file of its own is "
         "expected!\n"},
        {"RestartSavedOverTheGeometry", heatDeck.with("SaveRestartFile", "s.tst").text(),
         "Error in solver: output file s.tst (SaveRestartFile) is the input file s.tst (GeometryDescriptionFile) of "
         "this run; a file of its own is expected!\n"},
        {"RestartSavedOverTheLoadedOne", restartDeck.with("SaveRestartFile", "old.ejr").text(),
         "Error in solver: output file old.ejr (SaveRestartFile) is the input file old.ejr (LoadRestartFile) of "
         "this run; a file of its own is expected!\n"},
        // The default restart name, from the solution file.
        {"DefaultRestartIsTheLoadedOne", restartDeck.with("SolutionOutputFile", "old.hht").text(),
         "Error in solver: output file old.ejr (SaveRestartFile) is the input file old.ejr (LoadRestartFile) of "
         "this run; a file of its own is expected!\n"},
        {"ResultsAbove", heatDeck.with("ResultsFileName", "../x").text(),
         "Error in solver: output file ../x (ResultsFileName) lies outside the run folder <folder>; a name inside it "
         "is expected!\n"},
        {"SolutionAbove", heatDeck.with("SolutionOutputFile", "sub/../../x").text(),
         "Error in solver: output file sub/../../x (SolutionOutputFile) lies outside the run folder <folder>; a name "
         "inside it is expected!\n"},
        {"SolutionAbsoluteElsewhere", heatDeck.with("SolutionOutputFile", "<parent>/x.hht").text(),
         "Error in solver: output file <parent>/x.hht (SolutionOutputFile) lies outside the run folder <folder>; a "
         "name inside it is expected!\n"},
        {"LogAbove", heatDeck.with("LogFileName", "../run.log").text(),
         "Error in solver: output file ../run.log (LogFileName) lies outside the run folder <folder>; a name inside "
         "it is expected!\n"},
        {"FlowSolutionAbove", simpleDeck.with("SolutionOutputFile", "../flow.vap").text(),
         "Error in solver: output file ../flow.vap (SolutionOutputFile) lies outside the run folder <folder>; a name "
         "inside it is expected!\n"},
        {"FlowSolutionIsTheGeometry", simpleDeck.with("SolutionOutputFile", "s.tst").text(),
         "Error in solver: output file s.tst (SolutionOutputFile) is the input file s.tst (GeometryDescriptionFile) "
         "of this run; a file of its own is expected!\n"},
        // Coefficients: finite, not negative, and not all of them zero.
        {"BetaOverflows", heatDeck.text(),
         "solverInput error for HEAT: Beta1 1e308 of material 1 in beta.txt is out of range (a finite value from 0 "
         "to 1e+100 expected)\n",
         "Materials 2\nBeta0 1\nBeta1 1e308\n"},
        {"BetaNegative", heatDeck.text(),
         "solverInput error for HEAT: Beta0 -0.2 of material 0 in beta.txt is out of range (a finite value from 0 "
         "to 1e+100 expected)\n",
         "Materials 2\nBeta0 -0.2\nBeta1 2\n"},
        {"BetaInfinite", heatDeck.text(), "solverInput error for HEAT: Beta1 in beta.txt is not a number\n",
         "Materials 2\nBeta0 1\nBeta1 inf\n"},
        {"NoMaterialConducts", heatDeck.text(),
         "solverInput error for HEAT: no material of the structure has a positive Beta in beta.txt (at least one "
         "expected)\n",
         "Materials 2\nBeta0 0\nBeta1 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run folder inside a folder of its own, which must stay empty.
        const fs::path parent = tessaro::testing::testDir() / (std::string("names") + c.name);
        const fs::path folder = parent / "run";
        // prepare clears only the run folder below. A file left beside it by an earlier test run
        // would appear in both checksum maps and could hide that the program wrote it again.
        fs::remove_all(parent);
        std::string deck = c.deck;
        // This has to happen before prepare stores the deck, since the absolute path is known only
        // at run time. 8 is the length of the mark.
        if (const std::size_t at = deck.find("<parent>"); at != std::string::npos)
            deck.replace(at, 8, parent.string());
        // Creates the same path as folder above, so the returned value is not needed. The beta.txt
        // entry replaces the default coefficients.
        prepare(std::string("names") + c.name + "/run", deck,
                {{"beta.txt", c.beta}, {"old.ejr", "EJR1 restart of an earlier run"}});
        // Taken after all inputs are in place and before the program starts; anything later would
        // count a write of the program as an input.
        const auto before = checksums(parent);
        const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        std::string expected = c.message;
        // A message can hold more than one kind of mark: the one for a solution at an absolute
        // place names both "<parent>" and "<folder>". Each kind is replaced once at most.
        for (const auto& [mark, text] : {std::pair<std::string, std::string>{"<deck>", (folder / "d.pde").string()},
                                         {"<folder>", folder.string()},
                                         {"<parent>", parent.string()}}) {
            if (const std::size_t at = expected.find(mark); at != std::string::npos)
                expected.replace(at, mark.size(), text);
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, expected);
        // Every input as it was, and nothing new but the error report.
        auto after = checksums(parent);
        // erase returns the number of removed entries, so this checks that the report was written
        // and also takes it out of the comparison that follows.
        EXPECT_EQ(after.erase("run/error.txt"), 1u);
        EXPECT_EQ(after, before);
    }
}

// Names the program itself uses: the stop file it deletes at start, the error
// report it writes, and the temporaries of its staged writer.
TEST(SolverInputFaultsTest, DeckAndInputsNamedLikeTheProgramsOwnFilesAreRefusedOrKept)
{
    struct Case
    {
        const char* name;
        // The name the deck is stored under and the argument the program gets, here part of what
        // is tested.
        std::string deckName;
        std::string deck;
        std::string message; // "<deck>" stands for the deck's absolute name
        std::vector<std::pair<std::string, std::string>> files = {};
    };
    // In the first two cases the danger is the deletion of the stop file, which would take the
    // deck or the structure with it. In the third it is the error report, which would overwrite
    // the deck it complains about.
    const std::vector<Case> cases = {
        {"DeckIsStop", "stop", heatDeck.text(),
         "Error in solver: the deck <deck> is the stop file of the run folder; a deck of another name is expected!\n"},
        {"StructureIsStop", "d.pde", heatDeck.with("GeometryDescriptionFile", "stop").text(),
         "Error in solver: input file stop (GeometryDescriptionFile) is the stop file of the run folder; a file of "
         "another name is expected!\n",
         {{"stop", structureTst}}},
        {"DeckIsErrorTxt", "error.txt", heatDeck.text(),
         "Error in solver: the deck <deck> is the run's error report error.txt; a deck of another name is "
         "expected!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty text leaves an empty d.pde in the folder. The deck under test follows under
        // its own name, or overwrites d.pde where that is its name.
        const fs::path folder = prepare(std::string("own") + c.name, "", c.files);
        writeFile(folder / c.deckName, c.deck);
        const auto before = checksums(folder);
        const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {c.deckName});
        std::string expected = c.message;
        if (const std::size_t at = expected.find("<deck>"); at != std::string::npos)
            expected.replace(at, 6, fs::absolute(folder / c.deckName).string());
        EXPECT_EQ(r.exitCode, 1);
        // Only standard error is compared, not error.txt: in the last case that file is the deck
        // itself and must not receive the message.
        EXPECT_EQ(r.err, expected);
        auto after = checksums(folder);
        // If the deck is error.txt, its entry stays in the map, and the comparison below then
        // proves that the deck was not overwritten. In the other cases the report is a new file
        // and has to be taken out first.
        if (c.deckName != "error.txt") {
            EXPECT_EQ(after.erase("error.txt"), 1u);
        }
        EXPECT_EQ(after, before);
    }

    // A structure and a solution whose names look like temporaries of the
    // results file's writer outlive the writing of the results.
    const std::string structure = "res.txt.tmp4000000_g.tst";
    // Both names begin with "res.txt.tmp", one for an input and one for an output of the same run.
    // The solution is written before the results, so a clean-up by that beginning alone, done
    // while writing res.txt, would delete it as well as the structure.
    const std::string solution = "res.txt.tmp4000000_5a1e0f00";
    const fs::path folder = prepare("ownTemporaries",
                                    heatDeck.with("GeometryDescriptionFile", structure)
                                        .with("SolutionOutputFile", solution)
                                        .with("DoNotSaveRestart", "1")
                                        .text(),
                                    {{structure, structureTst}});
    const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The structure can be compared byte by byte, as its content is known. The solution is
    // computed, so only its presence is checked.
    EXPECT_EQ(readFile(folder / structure), structureTst);
    EXPECT_TRUE(fs::exists(folder / solution));
    EXPECT_TRUE(fs::exists(folder / "res.txt"));
}

// Outputs that cannot be written fail the run before the solve, not after
// it. Root writes into read-only folders, so the unwritable places are a
// path below a regular file and a folder in place of the file.
TEST(SolverInputFaultsTest, OutputsThatCannotBeWrittenFailTheRunBeforeTheSolve)
{
    struct Case
    {
        const char* name;
        std::string deck;
        std::string message;
    };
    // "plain" is a regular file, so a path below it fails with "Not a directory"; "folder" is an
    // existing directory, so writing to it fails with "Is a directory". The system's own wording
    // is part of the expected message. No mark is needed, as neither the deck nor the folder is
    // named.
    const std::vector<Case> cases = {
        {"SolutionBelowAFile", heatDeck.with("SolutionOutputFile", "plain/heat-x.hht").text(),
         "Error in solver: output file plain/heat-x.hht (SolutionOutputFile) cannot be written (Not a directory); a "
         "name the run can write is expected!\n"},
        {"ResultsAreAFolder", heatDeck.with("ResultsFileName", "folder").text(),
         "Error in solver: output file folder (ResultsFileName) cannot be written (Is a directory); a name the run "
         "can write is expected!\n"},
        {"RestartBelowAFile", heatDeck.with("SaveRestartFile", "plain/heat-x.ejr").text(),
         "Error in solver: output file plain/heat-x.ejr (SaveRestartFile) cannot be written (Not a directory); a "
         "name the run can write is expected!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = prepare(std::string("unwritable") + c.name, c.deck, {{"plain", "a file"}});
        // prepare writes only files and starts by clearing the run folder, so this directory has
        // to be created after it.
        fs::create_directories(folder / "folder");
        const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message);
        // The error text alone would be the same if the failure came late. The missing "after
        // numerics" in standard output is what shows that the run did not get through the solve
        // first.
        EXPECT_EQ(r.out.find("after numerics"), std::string::npos) << r.out;
    }
    // A memory estimate writes none of its outputs.
    const fs::path folder = prepare("unwritableEstimate",
                                    heatDeck.with("SolutionOutputFile", "plain/heat-x.hht")
                                        .with("EstimateMemoryOnly", "1")
                                        .text(),
                                    {{"plain", "a file"}});
    // The solution name is the one refused in the first case above. EstimateMemoryOnly alone turns
    // the failure into exit code 0, so the check for writable outputs must not apply to an
    // estimate.
    const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// The counterpart of the case in which no material conducts: a single zero coefficient is valid as
// long as another material of the structure has a positive one.
TEST(SolverInputFaultsTest, InsulatingMaterialIsAccepted)
{
    // Material 1 fills the column x = 1 across the whole cross-section, so
    // along x the laminate conducts in series: its harmonic mean is 0.
    const fs::path folder = prepare("Insulating", heatDeck.text(), {{"beta.txt", "Materials 2\nBeta0 1\nBeta1 0\n"}});
    const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string results = readFile(folder / "res.txt");
    const std::size_t at = results.find("EffectiveCoefficient0");
    // This must end the test on failure. With npos, the sum at + 21 below would wrap around to 20,
    // and a number would be read from an unrelated place in the text.
    ASSERT_NE(at, std::string::npos);
    // 21 is the length of "EffectiveCoefficient0", and std::stod skips the blanks before the
    // value. The tolerance is absolute, since a relative one is of no use for an expected value of
    // 0.
    EXPECT_NEAR(std::stod(results.substr(at + 21)), 0.0, 1e-12);
}

TEST(SolverInputFaultsTest, ThreadCountFarAboveTheCoresIsClampedWithAWarning)
{
    // Repeats the program's own limit, so both have to change together. With 16 processors, 8 * 16
    // = 128 and the limit is 1024; with 200 it is 1600. The two terms meet at 128 processors.
    const int bound = std::max(8 * static_cast<int>(processorCount()), 1024);
    // The first count exceeds the limit on machines with fewer than 12500 processors, as 8 * 12500
    // = 100000. The second is the largest 32-bit signed integer, so arithmetic on the count before
    // it is limited could overflow.
    for (const char* count : {"100000", "2147483647"}) {
        SCOPED_TRACE(count);
        const fs::path folder = prepare(std::string("Threads") + count, heatDeck.with("NumberOfThreads", count).text(), {});
        const testing::ProgramResult r = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string warning = std::string("[DEBUG] Warning: NumberOfThreads ") + count + " in "
                                    + fs::absolute(folder / "d.pde").string()
                                    + " is above " + std::to_string(bound)
                                    + " (eight times the available threads, at least 1024, expected); the run uses "
                                    + std::to_string(bound) + " threads.\n";
        // The warning goes to standard output among other lines, hence a search instead of a
        // comparison. Its final newline is part of the searched text, so nothing may follow on the
        // same line.
        EXPECT_NE(r.out.find(warning), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(folder / "res.txt"));
    }
}

} // namespace
} // namespace tessaro::pdesolver
