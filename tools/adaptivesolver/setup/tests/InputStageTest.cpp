/*
 * Runs whole input decks through runDeck and checks the settings tree that comes out. Each test
 * writes a deck and a structure header into its own project folder; the stage reads them, composes
 * nine sections, writes them to a settings file and hands the tree to the installed runner. That
 * runner does no solving: it stores the configuration number and a copy of the tree, which the
 * tests then query through section(). Messages land in error.txt and warning.txt in the working
 * directory, shared by the tests, so these are removed before they are checked for absence or new
 * content.
 */
#include "tools/adaptivesolver/setup/InputStage.h"

#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;
using Keys = std::map<std::string, std::string>;

// What the last run handed over. The equation pointer refers to a node inside root, so the two
// have to be set and cleared together.
struct Recorded {
    int configuration = 0;
    std::unique_ptr<SettingsNode> root;
    const SettingsNode* equation = nullptr;
};

// A single instance shared by the callback, which is a plain function without access to the
// fixture, and the tests. It is built on first use.
Recorded& recorded()
{
    static Recorded r;
    return r;
}

void recordRun(int configuration, const SettingsNode& equation)
{
    recorded().configuration = configuration;
    // A copy through the tagged text, as the settings file holds it.
    recorded().root = std::make_unique<SettingsNode>("", toString(equation));
    // Parsing gives an unnamed root with the equation as its first child. The pointer stays valid
    // until the next run replaces root.
    recorded().equation = recorded().root->children().front().get();
}

// One project folder per deck, holding the deck and a structure header.
class InputStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installConfigurationRunner(&recordRun);
        // Zero is not a valid configuration, so it later shows that a run stopped before it
        // reached the runner.
        recorded().configuration = 0;
        recorded().root.reset();
        recorded().equation = nullptr;
        // The folder is named after the test, which keeps tests apart. The path is absolute
        // because it goes into the deck and is compared with the paths in the settings.
        project_ = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(project_);
        fs::create_directories(project_);
        fs::remove("error.txt");
        // A structure of 100 by 80 by 60 voxels, from which most of the expected boxes below are
        // derived. Tests that need another size overwrite this file.
        testing::writeTstHeader((project_ / "s.tst").string(), 100, 80, 60);
    }
    void TearDown() override { installConfigurationRunner(nullptr); }

    // The smallest deck the tests build on, with flow along x and no layers. It asks for a memory
    // estimate only; the disk space test switches that off.
    Keys baseKeys() const
    {
        return {{"ProjectDirectory", project_.string()}, {"GeometryDescriptionFile", "s.tst"},
                {"SolutionOutputFile", "out.vap"},       {"ResultsFileName", "results.txt"},
                {"LogFileName", "FlowSolver.log"},       {"FlowDirection", "x"},
                {"EstimateMemoryOnly", "1"}};
    }

    // Runs the deck; false when it ended with a fatal error.
    // A key with an empty value can only be the deck's last line (a bare
    // key takes the next line as its value): tail is written last.
    bool run(const Keys& keys, const std::string& deckName = "run.pde", const std::string& tail = "")
    {
        std::string text;
        // The map yields its keys in alphabetical order, whatever order a test adds them in.
        for (const auto& [k, v] : keys) {
            text += k + " " + v + "\n";
        }
        text += tail;
        const std::string path = (project_ / deckName).string();
        writeFile(path, text);
        // Just the stage's own fatal error counts as a failed deck. Another exception passes
        // through and fails the test.
        try {
            runDeck(path);
            return true;
        } catch (const FatalError&) {
            return false;
        }
    }

    // Valid only after a run that reached the runner; before that the equation pointer is null.
    const SettingsNode& section(const std::string& name) const { return recorded().equation->child(name); }

    fs::path project_;
};

TEST_F(InputStageTest, StokesRunComposesTheNineSectionsAndItsSettingsFile)
{
    Keys keys = baseKeys();
    keys["InletLength"] = "10";
    keys["OutletLength"] = "20";
    keys["ShiftToCenter"] = "0";
    ASSERT_TRUE(run(keys));
    // The base deck leads to the sparse, narrow form of the Stokes equation, which is number 7.
    ASSERT_EQ(recorded().configuration, 7);
    const SettingsNode& eq = *recorded().equation;
    EXPECT_EQ(eq.name(), "stokes");
    std::string order;
    for (const auto& c : eq.children()) {
        order += c->name() + " ";
    }
    EXPECT_EQ(order, "terms cells input ratio termination solver refinement estimate output ");

    const SettingsNode& cells = section("cells");
    // The layers extend the flow axis: 10 + 100 + 20 = 130. The other two axes keep the size of
    // the structure.
    EXPECT_EQ(cells.value("domain", ""), "(0,0,0)(130,80,60)");
    EXPECT_EQ(cells.value("threads", ""), "1");
    // On the flow axis the two faces are told apart as In and Out, while the cross axes get the
    // plain name.
    EXPECT_EQ(cells.value("(-1,0,0)", ""), "PeriodicIn");
    EXPECT_EQ(cells.value("(1,0,0)", ""), "PeriodicOut");
    EXPECT_EQ(cells.value("(0,0,1)", ""), "Periodic");
    // Without a pressure or a velocity in the deck, the pressure difference is 1 and the velocity
    // zero.
    EXPECT_EQ(cells.child("Pressure").value("value", ""), "1");
    EXPECT_EQ(cells.child("VelocityX").value("value", ""), "(0,0)");
    const SettingsNode& tst = section("input").child("geometry1").child("tst");
    // The structure starts behind the inlet layer, so it covers 10 to 110 of the 130 voxels.
    EXPECT_EQ(tst.value("interval", ""), "(10,0,0)(110,80,60)");
    EXPECT_EQ(tst.value("name", ""), (project_ / "s.tst").string());
    EXPECT_EQ(tst.child("materials").value("Material00:Fluid", ""), "Water");
    EXPECT_EQ(tst.value("inlet", ""), "10");

    const SettingsNode& input = section("input");
    EXPECT_EQ(input.value("values", ""), "1");
    EXPECT_TRUE(input.child("value1").hasChild("guess_pressure"));
    EXPECT_EQ(input.value("geometrys", ""), "1");
    const SettingsNode& output = section("output");
    std::string results;
    for (const auto& c : output.children()) {
        // A result with children is shown by the name of its first child, and the plain count at
        // the end by its value.
        results += c->name() + "=" + (c->children().empty() ? c->nodeValue() : c->children().front()->name()) + " ";
    }
    EXPECT_EQ(results, "result1=stats result2=smooth result3=vap result4=vap result5=vap result6=rescale_pressure "
                       "result7=rescale_pressure result8=rescale_pressure results=8 ");
    // The inlet file covers the voxels ahead of the structure, 0 to 10, and the outlet file those
    // behind it, 110 to 130.
    EXPECT_EQ(output.child("result4").child("vap").value("interval", ""), "(0,0,0)(10,80,60)");
    EXPECT_EQ(output.child("result5").child("vap").value("interval", ""), "(110,0,0)(130,80,60)");
    // The layer's file name comes from the solution file, with an "i" put before the extension.
    EXPECT_EQ(output.child("result4").child("vap").value("name", ""), (project_ / "out.ivap").string());
    EXPECT_EQ(section("termination").value("name", ""), "Permeability");
    EXPECT_EQ(section("termination").value("stop", ""), (project_ / "stop").string());
    EXPECT_EQ(section("termination").value("time", ""), "0");

    // The settings file holds exactly the tree the configuration was given.
    std::ifstream file(project_ / "FlowSolver.xml");
    // The tree is read back and compared as text, so a difference in order or in a value would
    // show up. The file's root has no name, hence the step down to "stokes".
    ASSERT_TRUE(file);
    const SettingsNode back(file);
    EXPECT_EQ(toString(back.child("stokes")), toString(eq));
    // These 16 characters fix the layout too: one tag per line, indented by two blanks.
    EXPECT_EQ(readFile(project_ / "FlowSolver.xml").substr(0, 16), "<stokes>\n  <term");

    const std::string log = readFile(project_ / "FlowSolver.log");
    EXPECT_EQ(log.find("execute"), std::string::npos);
    EXPECT_NE(log.find("<LogMap>\n"), std::string::npos);
    // The last ten characters are the closing tag and its line break, so the map ends the log.
    EXPECT_EQ(log.substr(log.size() - 10), "</LogMap>\n");
}

TEST_F(InputStageTest, SettingsFileOfADiscardingStokesRun)
{
    // A cube without layers keeps the stored reference simple. This deck does not start from the
    // base keys, so memory estimation is not requested here.
    testing::writeTstHeader((project_ / "s.tst").string(), 64, 64, 64);
    const Keys keys{{"ProjectDirectory", project_.string()}, {"GeometryDescriptionFile", "s.tst"},
                    {"LogFileName", "FlowSolver.log"},       {"DiscardTemporaryFiles", "1"},
                    {"FlowDirection", "x"},                  {"ResultsFileName", "r.txt"},
                    {"SolutionOutputFile", "o.vap"}};
    ASSERT_TRUE(run(keys));
    // The reference file holds a marker in place of the project folder, whose path differs from
    // machine to machine.
    std::string expected = readFile(fs::path(TESSARO_SOURCE_DIR) / "tools/adaptivesolver/setup/tests/data/stokes_discard_settings.xml");
    // A reference that cannot be read comes back as an empty text; stopping here makes that cause
    // plain.
    ASSERT_FALSE(expected.empty());
    // The marker occurs in several paths, so the search starts again after each replacement until
    // none is left.
    for (std::size_t at; (at = expected.find("@P@")) != std::string::npos;) {
        expected.replace(at, 3, project_.string());
    }
    EXPECT_EQ(readFile(project_ / "FlowSolver.xml"), expected);
}

TEST_F(InputStageTest, CentringMovesAllFourBoxes)
{
    Keys keys = baseKeys();
    keys["InletLength"] = "10";
    keys["OutletLength"] = "20";
    ASSERT_TRUE(run(keys));
    // Centring is on unless the deck turns it off. The box of 130, 80 and 60 voxels is moved to
    // the middle of 256, 128 and 64, the next powers of two: (256 - 130) / 2 = 63, (128 - 80) / 2
    // = 24 and (64 - 60) / 2 = 2.
    EXPECT_EQ(section("cells").value("domain", ""), "(63,24,2)(193,104,62)");
    // The same shift applies to the structure: 63 + 10 = 73 to 63 + 110 = 173. Moving one box
    // without the others would tear the layers from the structure.
    EXPECT_EQ(section("input").child("geometry1").child("tst").value("interval", ""), "(73,24,2)(173,104,62)");
    EXPECT_EQ(section("output").child("result4").child("vap").value("interval", ""), "(63,24,2)(73,104,62)");
    EXPECT_EQ(section("output").child("result5").child("vap").value("interval", ""), "(173,24,2)(193,104,62)");
}

TEST_F(InputStageTest, FlowAlongYWithAnInletLayerOnly)
{
    testing::writeTstHeader((project_ / "s.tst").string(), 64, 64, 64);
    Keys keys = baseKeys();
    keys["FlowDirection"] = "y";
    keys["InletLength"] = "5";
    // The word "false" switches the shift off just as "0" does in the first test.
    keys["ShiftToCenter"] = "false";
    keys["NumberOfProcesses"] = "4";
    keys["NumberOfThreads"] = "2";
    ASSERT_TRUE(run(keys));
    // The inlet layer now extends y: 5 + 64 = 69.
    EXPECT_EQ(section("cells").value("domain", ""), "(0,0,0)(64,69,64)");
    // The 4 processes decide the thread count, not the 2 threads, nor their sum or product.
    EXPECT_EQ(section("cells").value("threads", ""), "4");
    EXPECT_EQ(section("cells").value("(0,-1,0)", ""), "PeriodicIn");
    EXPECT_EQ(section("input").child("geometry1").child("tst").value("interval", ""), "(0,5,0)(64,69,64)");
    const SettingsNode& output = section("output");
    // Four results come without layers, and each layer adds a solution file and a pressure
    // rescaling. One layer gives 4 + 2 = 6, two layers give the 8 of the first test.
    EXPECT_EQ(output.value("results", ""), "6");
    EXPECT_EQ(output.child("result4").child("vap").value("interval", ""), "(0,0,0)(64,5,64)");
    EXPECT_EQ(output.child("result6").child("rescale_pressure").value("layered", ""), "false");
    // The added rescaling works on the inlet layer's own file.
    EXPECT_EQ(output.child("result6").child("rescale_pressure").child("field").value("name", ""),
              (project_ / "out.ivap").string());
    // Without an outlet layer, no name of an outlet file may appear anywhere in the settings.
    EXPECT_EQ(readFile(project_ / "FlowSolver.xml").find("ovap"), std::string::npos);
}

TEST_F(InputStageTest, KeyConversionsLandAtTheirPlaces)
{
    Keys keys = baseKeys();
    keys["FlowDirection"] = "X";  // upper case: the z axis
    keys["Regular"] = "0";
    keys["RegularGrid"] = "1";
    keys["MaxAspectRatio"] = "4";
    keys["UseTolerance"] = "true";
    keys["Optimization"] = "false";
    keys["ReferenceMemoryUsage"] = "2048";
    keys["RelaxationVelocity"] = "0.5,0.5,1.0";
    keys["Relaxation"] = "0.8";
    keys["TangentialBoundaryX"] = "Symmetric";
    keys["TangentialBoundaryZ"] = "Ignored";
    keys["Refinement"] = "MANUAL";
    keys["NumberOfRefinements"] = "3";
    keys["Threshold"] = "0.25";
    // MeanVelocity is written last and bare, so that it is present with an empty value.
    ASSERT_TRUE(run(keys, "run.pde", "MeanVelocity"));
    const SettingsNode& cells = section("cells");
    // The value follows the key Regular, which is 0, and not RegularGrid, which is 1.
    EXPECT_EQ(cells.value("regular", ""), "false");
    EXPECT_EQ(cells.value("octree", ""), "true");
    EXPECT_EQ(cells.child("VelocityZ").value("value", ""), "(0,0)");
    EXPECT_EQ(cells.value("dir", ""), "2");
    // A tangential boundary applies across the flow. The flow runs along z here, so the setting
    // for z has no effect and the z faces keep the periodic pair.
    EXPECT_EQ(cells.value("(-1,0,0)", ""), "Symmetric");
    EXPECT_EQ(cells.value("(0,0,-1)", ""), "PeriodicIn");
    EXPECT_EQ(section("ratio").value("aspect_ratio", ""), "4");
    // The deck's UseTolerance of "true" does not show up here; the value stays "false". In the
    // same way "optimize" stays "true" against the deck's Optimization.
    EXPECT_EQ(section("termination").value("use_tolerance", ""), "false");
    EXPECT_EQ(section("termination").value("refinements", ""), "3");
    EXPECT_EQ(section("solver").value("optimize", ""), "true");
    // The deck's figure is multiplied by 1000: 2048 becomes 2048000.
    EXPECT_EQ(section("estimate").value("reference", ""), "2048000");
    EXPECT_EQ(section("estimate").value("estimate_only", ""), "true");
    const SettingsNode& relaxation = section("terms").child("relaxation");
    // Each velocity factor is multiplied by the common one: 0.5 * 0.8 = 0.4 on x and y, 1.0 * 0.8
    // = 0.8 on z. Pressure takes the common factor alone.
    EXPECT_EQ(relaxation.value("VelocityX", ""), "0.4");
    EXPECT_EQ(relaxation.value("VelocityY", ""), "0.4");
    EXPECT_EQ(relaxation.value("VelocityZ", ""), "0.8");
    EXPECT_EQ(relaxation.value("Pressure", ""), "0.8");
    EXPECT_EQ(section("refinement").child("image2").value("threshold", ""), "0.25");
    EXPECT_EQ(section("refinement").value("growth", ""), "0");
    // The fallback "x" tells the two cases apart: an empty text means that the tag is there
    // without a value, "x" would mean that it is missing.
    EXPECT_EQ(section("output").child("result1").child("rescale_VelocityZ").value("value", "x"), "");
}

// The tree of cells takes an aspect ratio of 4 or more; the ratio's text
// is passed on as it stands.
TEST_F(InputStageTest, OctreeFromAnAspectRatioOfFour)
{
    // 3 and 4 lie on either side of the limit, and 4 itself already switches the tree on.
    for (const auto& [ratio, octree] : {std::pair{"3", "false"}, std::pair{"4", "true"}}) {
        Keys keys = baseKeys();
        keys["MaxAspectRatio"] = ratio;
        ASSERT_TRUE(run(keys)) << ratio;
        EXPECT_EQ(section("cells").value("octree", ""), octree) << ratio;
        EXPECT_EQ(section("ratio").value("aspect_ratio", ""), ratio) << ratio;
    }
}

// A direction that is not one of the three letters still runs along z, as
// before, but no longer silently: the run leaves a warning naming it.
TEST_F(InputStageTest, FlowDirectionOutsideTheThreeLettersRunsAlongZWithAWarning)
{
    // The same path that run() builds from its default deck name, since the warning quotes it.
    const std::string deck = (project_ / "run.pde").string();
    const struct {
        std::string direction;
        std::string dir;
        bool warned;
    } cases[] = {{"x", "0", false}, {"y", "1", false}, {"z", "2", false}, {"X", "2", true}, {"q", "2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        // Removed in each round, so that a warning from the round before cannot be mistaken for a
        // new one.
        fs::remove("warning.txt");
        Keys keys = baseKeys();
        keys["FlowDirection"] = c.direction;
        ASSERT_TRUE(run(keys));
        EXPECT_EQ(section("cells").value("dir", ""), c.dir);
        // A missing file reads as an empty text, so the unwarned cases also show that nothing was
        // written.
        EXPECT_EQ(readFile("warning.txt"),
                  c.warned ? "FlowDirection \"" + c.direction + "\" of the deck " + deck
                                 + " is not one of x, y, z; the flow runs along z\n"
                           : std::string());
    }
}

TEST_F(InputStageTest, BrinkmanRestartListsItsInputsInOrder)
{
    // For this stage the restart file needs just its pressure line, a name and a number as plain
    // text.
    writeFile(project_ / "old.vap", "PressureDrop 2.5\n");
    Keys keys = baseKeys();
    keys["Equation"] = "NAVIERSTOKES_BRINKMAN";
    keys["LoadRestartFile"] = (project_ / "old.vap").string();
    keys["InletLength"] = "5";
    keys["Refinement"] = "ENABLED";
    keys["MeanVelocity"] = "0.01";
    ASSERT_TRUE(run(keys));
    // Navier-Stokes-Brinkman with narrow indices is 4, whether blocks are sparse or dense.
    EXPECT_EQ(recorded().configuration, 4);
    const SettingsNode& input = section("input");
    // The values are the restart file, its companion for the inlet layer and a "tfr" entry. Their
    // numbering is their order, so a later one keeps its place only if the earlier ones are
    // listed.
    EXPECT_EQ(input.value("values", ""), "3");
    EXPECT_EQ(input.child("value1").child("vap").value("name", ""), (project_ / "old.vap").string());
    EXPECT_EQ(input.child("value2").child("vap").value("name", ""), (project_ / "old.ivap").string());
    EXPECT_TRUE(input.child("value3").hasChild("tfr"));
    // The second geometry is the "tfr" entry, next to the structure file that the Stokes run has
    // alone.
    EXPECT_EQ(input.value("geometrys", ""), "2");
    EXPECT_TRUE(input.child("geometry2").hasChild("tfr"));
    // The restart file's pressure wins over the deck's default.
    EXPECT_EQ(section("cells").child("Pressure").value("value", ""), "2.5");
    // The mean velocity is given to both numbers of the pair on the flow axis.
    EXPECT_EQ(section("cells").child("VelocityX").value("value", ""), "(0.01,0.01)");
    EXPECT_EQ(section("termination").value("name", ""), "MeanVelocity");
    EXPECT_EQ(section("refinement").value("growth", ""), "0.15");
    EXPECT_EQ(section("refinement").child("image1").value("threshold", ""), "0.05");
    EXPECT_EQ(section("estimate").value("scale", ""), "1.2");
}

// "ENABLED" fixes growth, thresholds and count by the equation; "MANUAL"
// reads the last two from the deck and commits every cycle (growth 0);
// any other mode allows no refinement.
TEST_F(InputStageTest, RefinementPresetsFollowTheEquation)
{
    struct Case {
        Keys extra;
        const char* growth;
        const char* threshold;
        const char* refinements;
    };
    // The fourth case shows that "ENABLED" overrides the deck's threshold of 0.5. The last one
    // shows that the mode is case-sensitive: "enabled" is some other mode, so the threshold of 0.2
    // is read but the count of 4 becomes 0.
    const Case cases[] = {
        {{{"Refinement", "ENABLED"}}, "0.3", "0.3", "10"},
        {{{"Refinement", "ENABLED"}, {"Equation", "BRINKMAN"}}, "0.15", "0.15", "10"},
        {{{"Refinement", "ENABLED"}, {"Equation", "NAVIER"}}, "0.15", "0.05", "10"},
        {{{"Refinement", "ENABLED"}, {"Equation", "NAVIER_BRINKMAN"}, {"Threshold", "0.5"}}, "0.15", "0.05", "10"},
        {{{"Refinement", "MANUAL"}}, "0", "0.15", "0"},
        {{{"Refinement", "enabled"}, {"Threshold", "0.2"}, {"NumberOfRefinements", "4"}}, "0", "0.2", "0"},
    };
    for (const Case& c : cases) {
        Keys keys = baseKeys();
        // An insert does not replace a key that is already there. That is enough here, as the
        // extra keys are not among the base keys.
        keys.insert(c.extra.begin(), c.extra.end());
        std::string trace;
        for (const auto& [k, v] : c.extra) {
            trace += k + " " + v + "; ";
        }
        // Names the deck in each failure message, because the cases share the same checks.
        SCOPED_TRACE(trace);
        ASSERT_TRUE(run(keys));
        const SettingsNode& refinement = section("refinement");
        EXPECT_EQ(refinement.value("growth", ""), c.growth);
        EXPECT_EQ(refinement.child("image1").value("threshold", ""), c.threshold);
        EXPECT_EQ(refinement.child("image2").value("threshold", ""), c.threshold);
        EXPECT_EQ(section("termination").value("refinements", ""), c.refinements);
    }
}

TEST_F(InputStageTest, SelectionFlagsAndEquationNames)
{
    struct Case {
        Keys extra;
        int configuration;
        const char* name;
    };
    // Equation names are case-sensitive, so "navierstokes" falls back to Stokes. UseLongIndex
    // forces the wide numbers even for a small domain: 4 + 7 = 11. The "new" form needs
    // Equalization together with VinPout, and the Brinkman case shows that it is not used for
    // every equation.
    const Case cases[] = {
        {{{"UseSparseBlocks", "0"}}, 1, "stokes"},
        {{{"Equation", "navierstokes"}}, 7, "stokes"},
        {{{"Equation", "NAVIER_BRINKMAN"}, {"UseLongIndex", "1"}}, 11, "navierstokesbrinkman"},
        {{{"Equation", "NAVIER"}, {"Equalization", "1"}, {"FlowBoundary", "VinPout"}}, 5, "navierstokesnew"},
        {{{"Equation", "NAVIER"}, {"Equalization", "0"}, {"FlowBoundary", "VinPout"}}, 3, "navierstokes"},
        {{{"Equation", "BRINKMAN"}, {"Equalization", "1"}, {"FlowBoundary", "VinPout"}}, 2, "stokesbrinkman"},
    };
    for (const Case& c : cases) {
        Keys keys = baseKeys();
        keys.insert(c.extra.begin(), c.extra.end());
        ASSERT_TRUE(run(keys));
        EXPECT_EQ(recorded().configuration, c.configuration) << c.name;
        EXPECT_EQ(recorded().equation->name(), c.name);
    }
    // VinPout prescribes velocities: guess and experiment follow.
    EXPECT_TRUE(section("input").child("value1").hasChild("guess_velocity"));
    // This still reads the tree of the last case, the Brinkman run with VinPout, because a
    // recorded tree stays until the next run.
    EXPECT_EQ(section("termination").value("shortcut", ""), "dp");
}

TEST_F(InputStageTest, LargeDomainsSelectWideIndices)
{
    Keys keys = baseKeys();
    // 3000 * 2000 * 2000 is 1.2e10 voxels, above the limit, so the number moves from 7 to 14
    // without any key in the deck. The next size, 8e9, falls below it again.
    testing::writeTstHeader((project_ / "s.tst").string(), 3000, 2000, 2000);
    ASSERT_TRUE(run(keys));
    EXPECT_EQ(recorded().configuration, 14);
    testing::writeTstHeader((project_ / "s.tst").string(), 2000, 2000, 2000);
    ASSERT_TRUE(run(keys));
    EXPECT_EQ(recorded().configuration, 7);
    // The limit is 9e9 voxels, itself still narrow.
    testing::writeTstHeader((project_ / "s.tst").string(), 3000, 1500, 2000);
    ASSERT_TRUE(run(keys));
    EXPECT_EQ(recorded().configuration, 7);
    // One more voxel along x gives 3001 * 1500 * 2000 = 9.003e9, just past the limit.
    testing::writeTstHeader((project_ / "s.tst").string(), 3001, 1500, 2000);
    ASSERT_TRUE(run(keys));
    EXPECT_EQ(recorded().configuration, 14);
}

TEST_F(InputStageTest, BadDecksStopWithTheirMessages)
{
    // A readable restart file that holds no pressure, used below for the case where the deck gives
    // a velocity instead.
    writeFile(project_ / "empty.vap", "Other 1\n");
    struct Case {
        Keys change;
        std::string error;
    };
    const std::string structureFile = (project_ / "s.tst").string();
    // A text that is not a number reads as zero, so "abc" ends with the same message as "0.0".
    // "Air" matches no pore material of this structure, which leaves it solid throughout. The
    // inlet length of 16300 plus 100 voxels of structure makes 16400, beyond the largest axis of
    // 16384.
    const Case cases[] = {
        {{{"GeometryDescriptionFile", "missing.tst"}}, "Could not open TST file"},
        {{{"LoadRestartFile", "no-restart.vap"}}, "Can not find restart file no-restart.vap"},
        {{{"PressureDifference", "0.0"}}, "PressureDrop must not be zero"},
        {{{"PressureDifference", "abc"}}, "PressureDrop must not be zero"},
        {{{"MeanVelocity", "1"}, {"LoadRestartFile", (project_ / "empty.vap").string()}},
         "PressureDrop must not be zero"},
        {{{"Fluid", "Air"}}, "All materials are solid. Please set at least one material to pore"},
        {{{"NumberOfThreads", "0"}, {"NumberOfProcesses", "0"}}, "NumberOfThreads must not be zero"},
        {{{"InletLength", "16300"}},
         "The structure file " + structureFile
             + " with inlet length 16300 and outlet length 0 gives a domain of 16400 voxels along the flow axis; "
               "it must lie between 1 and 16384"},
        {{{"OutletLength", "-1"}},
         "The structure file " + structureFile
             + " with inlet length 0 and outlet length -1 gives a domain of 99 voxels along the flow axis; "
               "it must lie between 1 and 16384"},
    };
    for (const Case& c : cases) {
        Keys keys = baseKeys();
        for (const auto& [k, v] : c.change) {
            // Assigned and not inserted, because some cases replace a base key, such as the
            // structure file.
            keys[k] = v;
        }
        // Both files are removed per case, so a message or a settings file left by an earlier run
        // cannot satisfy or spoil the checks.
        fs::remove("error.txt");
        fs::remove(project_ / "FlowSolver.xml");
        EXPECT_FALSE(run(keys)) << c.error;
        EXPECT_EQ(readFile("error.txt"), c.error);
        // These errors have to come before the settings file is written, so a refused deck leaves
        // none behind.
        EXPECT_FALSE(fs::exists(project_ / "FlowSolver.xml")) << c.error;
        EXPECT_EQ(recorded().configuration, 0);
    }
}

TEST_F(InputStageTest, DiskSpaceIsTestedAfterTheSettingsFile)
{
    // The longest permitted axis in all three directions, about 4.4e12 voxels. With no layers in
    // the deck the size check still passes, and the run gets as far as the disk space.
    testing::writeTstHeader((project_ / "s.tst").string(), 16384, 16384, 16384);
    Keys keys = baseKeys();
    keys["EstimateMemoryOnly"] = "0";
    EXPECT_FALSE(run(keys));
    EXPECT_EQ(readFile("error.txt"), "Computation not feasible due to lack of disk space");
    // The file is already there when the space test fails, so the settings of a refused run can
    // still be read.
    EXPECT_TRUE(fs::exists(project_ / "FlowSolver.xml"));
    // Discarding the temporary files lets the same domain through.
    keys["DiscardTemporaryFiles"] = "1";
    EXPECT_TRUE(run(keys));
}

TEST_F(InputStageTest, DeckNamesAndFiles)
{
    const Keys keys = baseKeys();
    EXPECT_FALSE(run(keys, "run.txt"));
    EXPECT_EQ(readFile("error.txt"), "The input deck name must contain .pde");
    EXPECT_EQ(recorded().configuration, 0);
    // The ".pde" may stand anywhere in the name, not just at its end.
    EXPECT_TRUE(run(keys, "a.pde.bak"));
    EXPECT_EQ(recorded().configuration, 7);
    // No key at all: the structure file is the project folder's root.
    EXPECT_FALSE(run({}));
    EXPECT_EQ(readFile("error.txt"), "Could not open TST file");
    // Called directly, since run() would first create the deck that has to be missing here.
    EXPECT_THROW(runDeck((project_ / "absent.pde").string()), FatalError);
    EXPECT_EQ(readFile("error.txt"), "could not open " + (project_ / "absent.pde").string());
}

TEST(InputStageSmallOperationsTest, TextOperations)
{
    EXPECT_EQ(zeroPad(0, 10), "0000000000");
    EXPECT_EQ(zeroPad(42, 10), "0000000042");
    // The width is a minimum: longer numbers are kept whole and not cut.
    EXPECT_EQ(zeroPad(42, 1), "42");
    EXPECT_EQ(zeroPad(7, 2), "07");
    EXPECT_EQ(zeroPad(123, 2), "123");
    EXPECT_EQ(axisFromLetter("x"), 0);
    EXPECT_EQ(axisFromLetter("y"), 1);
    EXPECT_EQ(axisFromLetter("X"), 2);
    // Whatever is not "x" or "y" gives axis 2, even an empty text; the function itself reports
    // nothing.
    EXPECT_EQ(axisFromLetter(""), 2);
    EXPECT_EQ(axisLetter(3), "W");
    EXPECT_EQ(directionName(1), "FrontToBackY");
    EXPECT_EQ(baseName("a/b/c.vap"), "c.vap");
    // Only the forward slash separates folders, so a backslash stays part of the name.
    EXPECT_EQ(baseName("a\\b.vap"), "a\\b.vap");
}

}  // namespace
}  // namespace tessaro::Ramix
