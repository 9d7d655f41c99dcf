/*
 * Runs the analytic solver as a separate process and checks what its user meets: the exit code,
 * the console streams and the files in the run folder. analyticRun prepares the folder from a deck
 * made with deckKeys and an object text, runAnalyticProgram starts the program and waits, and the
 * test then reads the folder. Some tests plant leftover files first, so that a removed, emptied or
 * replaced file can be told from an untouched one. The termination test starts and waits in
 * separate steps because it must act while the program runs. The last test calls the path
 * functions directly.
 */
#include "core/results/BuildInfo.h"
#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/analytic/AnalyticRun.h"
#include "tools/fftsolver/analytic/tests/AnalyticFixtures.h"
#include "tools/fftsolver/analytic/tests/AnalyticProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;
using namespace tessaro::fft::testing;
using tessaro::testing::readFile;

const char* const kCff = "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.2\n";

// The unit key has to stay the first line, because the missing-key case cuts the text at its first
// line break. The text ends with a line break, so a test can append further keys.
std::string deckKeys(const std::string& methods, const std::string& fractions = "0.8 0.2")
{
    return "input:MaterParamValues:EModulUnit GPa\n"
           "input:VolumeFractions " + fractions + "\n"
           "input:InputTadFile objects.tad\n"
           "input:MatrixColor 0\n"
           "output:Verbose 1\n"
           "output:EffectiveMatrixFileName matrix.txt\n"
           "input:MethodList " + methods + "\n"
           "input:MaterParamValues:MaterParamFile materials.cff\n";
}

// A folder with a ".pde" deck, its ".cff" file and an object file.
fs::path analyticRun(const std::string& name, const std::string& deck, const std::string& tad)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    std::ofstream(folder / "materials.cff") << kCff;
    std::ofstream(folder / "deck.pde") << deck;
    // An empty text stands for an absent object file, not an empty one, so that the missing-file
    // case finds nothing to open.
    if (!tad.empty())
        std::ofstream(folder / "objects.tad") << tad;
    return folder;
}

// Matrix 0 isotropic, the spheres' phase 1 another law.
const char* const kOrthotropicCff = "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Orthotropic\nYoungX1 10\n"
                                    "YoungY1 5\nYoungZ1 2\nPoissonsXY1 0.2\nPoissonsXZ1 0.2\nPoissonsYZ1 0.2\n"
                                    "ShearXY1 3\nShearXZ1 2\nShearYZ1 1\n";
// A cubic tensor that is not marked isotropic.
const char* const kCubicCff = "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Anisotropic\nStiffnessMatrix1 "
                              "2,1,1,0,0,0;1,2,1,0,0,0;1,1,2,0,0,0;0,0,0,1,0,0;0,0,0,0,1,0;0,0,0,0,0,1\n"
                              "IsoMaterialLaw1 0\n";
// Phases 0 and 1 isotropic, phase 2 orthotropic.
const std::string kUnusedOrthotropicCff = std::string(kCff) + "Type2 Orthotropic\nYoungX2 10\nYoungY2 5\nYoungZ2 2\n"
                                          "PoissonsXY2 0.2\nPoissonsXZ2 0.2\nPoissonsYZ2 0.2\nShearXY2 3\n"
                                          "ShearXZ2 2\nShearYZ2 1\n";
// The bounds' refusal, shared by the cases in which a phase with volume has a law that the bounds
// can't use.
const char* const kMaterialCheck =
    "All materials need to be linear and transversal isotropic to calculate analytically the Voigt/Reuss bounds...\n";

const std::string kSpheres = tadFile({sphereObject(1, 1, 10.0), sphereObject(2, 1, 10.0, "20,20,20")});

TEST(AnalyticProgram, WritesTheRequestedBlocksAndLeavesNoEmptyErrorFile)
{
    const fs::path folder = analyticRun("full", deckKeys("Voigt,Reuss,Mori-Tanaka,IDD"), kSpheres);
    // Both planted files must be gone in their old form after the run: the stop file removed, and
    // the old matrix line replaced by the new rows.
    std::ofstream(folder / "stop") << "";
    std::ofstream(folder / "matrix.txt") << "old line\n";
    ASSERT_EQ(runAnalyticProgram(folder, {(folder / "deck.pde").string()}, ANALYTIC_PROGRAM), 0)
        << readFile(folder / "console.err");
    const std::string first = readFile(folder / "matrix.txt");
    const MatrixFile file = readMatrixFile(first);
    EXPECT_EQ(file.keys.size(), 8u);
    // Eight blocks of six rows make 48 lines. As readMatrixFile counts the lines it skips as well,
    // the sum leaves no room for a heading or for the old line.
    EXPECT_EQ(file.lines, 48);
    EXPECT_FALSE(fs::exists(folder / "error.txt"));
    EXPECT_FALSE(fs::exists(folder / "stop"));
    const std::string log = readFile(folder / "stdout.txt");
    const std::string header = std::string("## Log file for Kestrane-AF\n## Precision: Double\n## Revision:  ") +
                               BuildInfo::revision() + "\n## Built on:  " + BuildInfo::buildDate() + "\n\n";
    // Searching backwards from position 0 can match only at the start, so this asks for the header
    // as the very beginning of the log.
    EXPECT_EQ(log.rfind(header, 0), 0u) << log;
    EXPECT_NE(log.find("Mori-Tanaka 1\n"), std::string::npos) << log;
    // The log file and the console must carry the same text, byte for byte.
    EXPECT_EQ(readFile(folder / "console.out"), log);

    // A second run replaces the rows.
    ASSERT_EQ(runAnalyticProgram(folder, {(folder / "deck.pde").string()}, ANALYTIC_PROGRAM), 0);
    // Equal bytes show both that the second run did not append, which would give 96 lines, and
    // that the results repeat exactly.
    EXPECT_EQ(readFile(folder / "matrix.txt"), first);
}

TEST(AnalyticProgram, AnEmptyErrorTxtGoesWhateverTheStandardErrorCopyIsNamed)
{
    const fs::path folder =
        analyticRun("stderr named", deckKeys("Voigt") + "output:StderrFile err2.txt\n", kSpheres);
    // This empty file is not the run's own error copy, which goes to err2.txt. It has to disappear
    // all the same, while the empty err2.txt stays.
    std::ofstream(folder / "error.txt") << "";
    ASSERT_EQ(runAnalyticProgram(folder, {(folder / "deck.pde").string()}, ANALYTIC_PROGRAM), 0)
        << readFile(folder / "console.err");
    EXPECT_FALSE(fs::exists(folder / "error.txt"));
    ASSERT_TRUE(fs::exists(folder / "err2.txt"));
    EXPECT_EQ(readFile(folder / "err2.txt"), "");
}

TEST(AnalyticProgram, ExitCodesAndFiles)
{
    const std::string domainOnly = "NumberOfObjects 0\n" + domain();
    // The cases pin down how far a run gets before it stops. A missing key or an unsuitable law
    // ends it with the old matrix file's state left open, whereas a missing or unclosed object
    // file ends it after the matrix file was emptied. A method that is refused for the
    // microstructure writes to error.txt and still ends with 0.
    struct Case
    {
        const char* name;
        std::string deckName;
        std::string deck;
        std::string tad;
        int code;
        std::string message;  // start of console.err and of error.txt ("" for none)
        bool errorFile;
        // With exit code 0 this says whether the matrix file exists afterwards. With another code,
        // true means that it exists and is empty, and false means that it isn't checked.
        bool matrixFile;
        // Last and with a default, so that the cases that keep the two isotropic laws can leave it
        // out.
        std::string cff = kCff;
    } cases[] = {
        {"unreadable deck", "absent.pde", "", kSpheres, 1, " can not be opened", false, false},
        {"broken xml", "deck.xml", "<kestrane><input>", kSpheres, 255, "", false, false},
        {"missing key", "deck.pde", deckKeys("Voigt").substr(deckKeys("Voigt").find('\n') + 1), kSpheres, 1,
         "Problem reading the parameter input/MaterParamValues/EModulUnit", true, false},
        {"missing object file", "deck.pde", deckKeys("Mori-Tanaka"), "", 1,
         "The file <folder>/objects.tad could not be opened for reading!\n", true, true},
        {"unclosed block", "deck.pde", deckKeys("Voigt"), "NumberOfObjects 0\n<Domain>\n", 1,
         "Could not find end tag for tag: /Domain", true, true},
        {"refusal", "deck.pde", deckKeys("Voigt Mori-Tanaka"),
         "NumberOfObjects 1\n" + domain() + "<Object1>\nType Box\n</Object1>\n", 0,
         "Mori-Tanaka prediction is not available for this microstructure", true, true},
        {"no method", "deck.pde", deckKeys("none"), "", 0, "", false, false},
        // Voigt and Reuss need linear laws that are at least transversely
        // isotropic: an orthotropic or a cubic phase fails the check before
        // the object file is read; Mori-Tanaka alone does not ask it and
        // refuses by itself.
        {"orthotropic phase", "deck.pde", deckKeys("Voigt"), kSpheres, 1, kMaterialCheck, true, false, kOrthotropicCff},
        {"cubic phase", "deck.pde", deckKeys("Reuss"), kSpheres, 1, kMaterialCheck, true, false, kCubicCff},
        // Only the phases of the run are asked: a law of volume fraction 0
        // does not stop the bounds, the same law in use does.
        {"unused orthotropic phase", "deck.pde", deckKeys("Voigt,Reuss", "0.8 0.2 0"), kSpheres, 0, "", false, true,
         kUnusedOrthotropicCff},
        {"used orthotropic phase", "deck.pde", deckKeys("Voigt,Reuss", "0.7 0.2 0.1"), kSpheres, 1, kMaterialCheck,
         true, false, kUnusedOrthotropicCff},
        {"orthotropic phase without bounds", "deck.pde", deckKeys("Mori-Tanaka"), kSpheres, 0,
         "Mori-Tanaka prediction is not available for this microstructure", true, true, kOrthotropicCff},
    };
    for (const Case& c : cases) {
        const fs::path folder = analyticRun(std::string("case ") + c.name, c.deck, c.tad);
        // Replaces the default laws that analyticRun has just written, so it must come after that
        // call.
        std::ofstream(folder / "materials.cff") << c.cff;
        // analyticRun always writes the text as deck.pde. The XML case needs it under its own name
        // too, and absent.pde is deliberately never written.
        if (c.deckName == "deck.xml")
            std::ofstream(folder / "deck.xml") << c.deck;
        // The old line makes an emptied file distinguishable from one that the run never opened.
        std::ofstream(folder / "matrix.txt") << "old line\n";
        EXPECT_EQ(runAnalyticProgram(folder, {(folder / c.deckName).string()}, ANALYTIC_PROGRAM), c.code) << c.name;
        const std::string err = readFile(folder / "console.err");
        if (!c.message.empty()) {
            std::string message = c.message;
            if (const std::size_t at = message.find("<folder>"); at != std::string::npos)
                message.replace(at, 8, folder.string());
            // The message may stand anywhere in the error stream; its position is not checked.
            EXPECT_NE(err.find(message), std::string::npos) << c.name << ": " << err;
        }
        EXPECT_EQ(fs::exists(folder / "error.txt"), c.errorFile) << c.name << ": " << err;
        if (c.errorFile) {
            // What went to the console must be in error.txt as well, with nothing added or lost.
            EXPECT_EQ(readFile(folder / "error.txt"), err) << c.name;
        }
        // In the run without a method, which ends with 0, the planted matrix file must be gone.
        if (c.code == 0 || c.matrixFile) {
            EXPECT_EQ(fs::exists(folder / "matrix.txt"), c.matrixFile) << c.name;
        }
        if (c.matrixFile && c.code != 0) {
            EXPECT_EQ(readFile(folder / "matrix.txt"), "") << c.name;
        }
    }
    const fs::path folder = analyticRun("usage", deckKeys("Voigt"), kSpheres);
    // One argument is required, so none and two are both tried. The usage text must be the whole
    // error output, and neither log nor error file may appear in the folder.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"deck.pde", "more"}}) {
        EXPECT_EQ(runAnalyticProgram(folder, args, ANALYTIC_PROGRAM), 1);
        EXPECT_EQ(readFile(folder / "console.err"), std::string("usage: ") + ANALYTIC_PROGRAM + " xml-file\n");
        EXPECT_FALSE(fs::exists(folder / "stdout.txt"));
        EXPECT_FALSE(fs::exists(folder / "error.txt"));
    }
}

TEST(AnalyticProgram, TerminationEndsWithTheSignalNumber)
{
    // Oblate ellipsoids of forty sizes take forty quadratures.
    std::vector<std::string> objects;
    // The second and third diameters run from 2.1 to 6.0 and the first stays 1.0, so no two
    // objects share a shape. That keeps the program busy long enough for the signal to arrive
    // during the estimates.
    for (int i = 1; i <= 40; ++i)
        objects.push_back(ellipsoidObject(i, 1, 1.0, 2.0 + 0.1 * i, 2.0 + 0.1 * i, "1,0,0", "0,1,0"));
    const fs::path folder = analyticRun("terminated", deckKeys("Mori-Tanaka"), tadFile(objects));
    const pid_t pid = startAnalyticProgram(folder, {(folder / "deck.pde").string()}, ANALYTIC_PROGRAM);
    ASSERT_GT(pid, 0);
    // Wait for the run to reach the estimates: the matrix file exists.
    for (int i = 0; i < 500 && !fs::exists(folder / "matrix.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 500 waits of 10 ms, about five seconds. This turns a run that
    // never got that far into a failure before the signal is sent.
    ASSERT_TRUE(fs::exists(folder / "matrix.txt"));
    kill(pid, SIGTERM);
    // A plain 15 means that the program handled the signal and exited by itself with that code.
    // Had the signal killed it, waitForProgram would return 1000 + 15 = 1015.
    EXPECT_EQ(waitForProgram(pid), 15);
    // The log written before the signal must survive the early end, and the termination itself
    // must not count as an error that leaves error.txt behind.
    EXPECT_NE(readFile(folder / "stdout.txt").find("## Log file for Kestrane-AF"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "error.txt"));
}

TEST(AnalyticProgram, DispatcherStartsItAsKestraneAF)
{
    const fs::path folder = analyticRun("dispatched", deckKeys("Voigt"), kSpheres);
    // The program started here is bash, with the dispatcher script as its first argument; the
    // script receives the mode, the solver's name, the deck and the folder.
    ASSERT_EQ(runAnalyticProgram(folder,
                                 {DISPATCHER, "local", "kestraneAF", (folder / "deck.pde").string(), folder.string()},
                                 "/bin/bash"),
              0)
        << readFile(folder / "console.err");
    // Voigt alone gives two blocks, which shows that the solver really ran behind the dispatcher
    // and not just that the script returned 0.
    EXPECT_EQ(readMatrixFile(readFile(folder / "matrix.txt")).keys.size(), 2u);
}

TEST(AnalyticProgram, DeckFolderAndNames)
{
    // The folder keeps its final separator, so a name can be appended as it is; a bare deck name
    // gives an empty folder. If the path holds a slash, the last slash decides and backslashes
    // count as part of a name: "a/b\deck.pde" gives "a/". Backslashes separate only where there is
    // no slash.
    EXPECT_EQ(deckFolderOf("deck.pde"), "");
    EXPECT_EQ(deckFolderOf("a/b\\c/deck.pde"), "a/b\\c/");
    EXPECT_EQ(deckFolderOf("a/b\\deck.pde"), "a/");
    EXPECT_EQ(deckFolderOf("a\\b\\deck.pde"), "a\\b\\");
    EXPECT_EQ(inDeckFolder("run/", "m.txt"), "run/m.txt");
    // An absolute name is taken unchanged, without the folder in front.
    EXPECT_EQ(inDeckFolder("run/", "/tmp/m.txt"), "/tmp/m.txt");
}

}  // namespace
}  // namespace tessaro::fft
