/*
 * Checks which tab class a result command gets, what each tab offers for the files and keys of its
 * result, and what a click hands to the load commands. Most tests build a result folder of
 * one-letter dummy files, create the tab from it and read its widgets. Clicks are then judged by
 * the keys left in the shared settings, which are written before a command runs and so show the
 * attempt even when the dummy file cannot be loaded. Where a real load matters, a structure or
 * object file is written first. The structure in memory and the settings are shared by all tests,
 * so they are cleared wherever an earlier value could pass for a new one.
 */
#include "gui/results/tabs/ElasticityTabs.h"
#include "gui/results/tabs/FieldTabs.h"
#include "gui/results/tabs/GeneratedTabs.h"
#include "gui/results/tabs/ParticleTabs.h"
#include "gui/results/tabs/PoreSpaceTabs.h"
#include "gui/results/tabs/TwoPhaseTabs.h"
#include "gui/results/tabs/TabDispatch.h"
#include "gui/results/tabs/VisualisationTab.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "app/generalcommands/SaveCmd.h"
#include "app/core/TadFileWriting.h"
#include "core/results/Release.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/SphereTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/fields/VolumeField.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/raycast/RcScalarKernelState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LinkedEditSliderBox.h"
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;

// The module name is the part before the first colon, so "Colamer-Element:LifeTimeSinglePass"
// gives "Colamer-Element". A command without a colon, such as "Stratavo", is its own module name.
ResultPage pageFor(const QString& command)
{
    ResultPage page;
    page.commandName = command;
    page.moduleName = command.section(QLatin1Char(':'), 0, 0);
    return page;
}

TEST(ResultTabDispatch, EveryRowGivesItsClassAndOtherLetterCaseNone)
{
    struct Case
    {
        const char* command;
        const char* tab;
        // The number the dispatch hands to the tab's constructor beside the page. It is 1 for the
        // single-pass filter row and 0 in the other rows, which lets one filter class serve two
        // commands.
        int argument;
    };
    std::vector<Case> cases = {
        {"Lacuvar:GeometricPSD", "PoreSizeVTab", 0},
        {"Lacuvar:PorosimetryPSD", "PoreSizeVTab", 0},
        {"Lacuvar:OpenAndClosedPorosity", "OpenClosedPVTab", 0},
        {"Lacuvar:WaterShed", "WaShedVTab", 0},
        {"Lacuvar:EDT", "EuclideanDistanceVTab", 0},
        {"Lacuvar:ChordLengthDistribution", "ChordLengthDistributionVTab", 0},
        {"Lacuvar:Path", "PercolationPathVTab", 0},
        {"Substrel:ComponentAnalysis", "ConComVTab", 0},
        {"Substrel:2DStatistics", "Stats2DVTab", 0},
        {"Substrel:SaveStatistics", "Stats1DVTab", 0},
        {"Substrel:AnalyzeObjects", "AnaTadVTab", 0},
        {"Osmivar:KnudsenDiffusion", "KnudsenDiffVTab", 0},
        {"Osmivar:LaplaceDiffusion", "DiffusionVTab", 0},
        {"Osmivar:SimulateDiffusion", "DiffusionVTab", 0},
        {"Caldovar:SolveCalorvo", "DiffusionVTab", 0},
        {"Caldovar:SolveVoltavar", "DiffusionVTab", 0},
        {"Caldovar:KestraneThermo", "KestraneConVTab", 0},
        {"Imbuvar:DynamicSaturation", "ImbuvarVTab", 0},
        {"Imbuvar:CapillaryPressure", "ImbuvarVTab", 0},
        {"Imbuvar:RelativePermeability", "RelativePropVTab", 0},
        {"Imbuvar:RelativeDiffusivity", "RelativePropVTab", 0},
        {"Imbuvar:RelativeConductivity", "RelativePropVTab", 0},
        {"Imbuvar:RelativeElectricConductivity", "RelativePropVTab", 0},
        {"Colamer:Efficiency", "FilterEffVTab", 0},
        {"Colamer:LifeTimeMultiPass", "FilterVTab", 0},
        {"Colamer-Element:LifeTimeSinglePass", "FilterVTab", 1},
        {"Stratavo", "StratavoVTab", 0},
        {"Stratavo:TrackParticles", "StratavoVTab", 0},
        {"Tensivar:SolveAbaqus", "KestraneVTab", 0},
        {"Tensivar:SolveKestraneLD", "KestraneVTab", 0},
        {"Tensivar:SolveKestraneVOX", "KestraneVTab", 0},
        {"Nemavo:CreateTAD", "TadCreateVTab", 0},
        {"Nemavo:PileTAD", "TadCreateVTab", 0},
        {"Psammel:CreateTAD", "TadCreateVTab", 0},
        {"Psammel:PileTAD", "TadCreateVTab", 0},
        {"Chartane:Random", "TadCreateVTab", 0},
        {"Chartane:LayDown", "TadCreateVTab", 0},
        {"Stipavo:Pile", "StipavoVTab", 0},
        {"Stipavo:Pack", "StipavoVTab", 0},
        {"Psammel:RozoDezovaz", "StipavoVTab", 0},
        {"Psammel:PileSpheres", "StipavoVTab", 0},
        {"RuziriDevo:RandomFoam", "SpumavoVTab", 0},
        {"Sonivar:DelaneyBazley", "SonivarTab", 0},
        {"Sonivar:AllardJohnson", "SonivarTab", 0},
        {"createMasterTsr.m", "MasterTsrVisTab", 0},
        {"Filomant:FiberParameterEstimator", "FiberOrientationVTab", 0},
        {"Hydrelo:SolveFluent", "FlowVTab", 0},
        {"Hydrelo:SolveDORizize", "FlowVTab", 0},
        {"Rugamer:SolveEFVSIMPLECNavierStokesBrinkman", "FlowVTab", 0},
        {"Hydrelo:SolveParpacStokes", "FlowVTab", 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the dispatch really wrote the argument, because most rows
        // expect 0.
        int argument = -1;
        EXPECT_EQ(visualisationTabClass(pageFor(c.command), &argument), c.tab) << c.command;
        EXPECT_EQ(argument, c.argument) << c.command;
        // A tab of this build is made with the class of its row.
        const std::unique_ptr<VisualisationTab> tab(createVisualisationTab(pageFor(c.command)));
        // A row may name a class for which no tab can be created here. The name is then still
        // checked above, and the comparison of the real class is skipped.
        if (tab) {
            EXPECT_EQ(QString(tab->metaObject()->className()), QString("tessaro::") + c.tab) << c.command;
        }
        // The same name in other letter case names no row.
        for (const QString& other : {QString(c.command).toLower(), QString(c.command).toUpper()})
            if (other != QLatin1String(c.command)) {
                // The dispatch compares command names exactly, so "lacuvar:edt" and "LACUVAR:EDT"
                // both give an empty class name.
                EXPECT_EQ(visualisationTabClass(pageFor(other)), "") << other.toStdString();
            }
    }
    // Near misses must give no class either: an empty command, an unlisted command of a known
    // module, a known module with a foreign suffix, and a listed name with a space at its end.
    for (const char* none : {"", "Hydrelo:SolveStokes", "Tessaro:Hash", "Stratavo:Other", "Lacuvar:GeometricPSD "})
        EXPECT_EQ(visualisationTabClass(pageFor(none)), "") << none;

    // For this command the name alone does not decide. An ObjectMode of 1 in the input map
    // suppresses the tab, while 0 gives the same class as a page without the key, which the table
    // above covers.
    ResultPage objects = pageFor("Substrel:AnalyzeObjects");
    objects.inputMap.put("ObjectMode", 1);
    EXPECT_EQ(visualisationTabClass(objects), "");
    objects.inputMap.put("ObjectMode", 0);
    EXPECT_EQ(visualisationTabClass(objects), "AnaTadVTab");
}

TEST(ResultTabDispatch, BuiltTabsAreCreatedWithTheirClass)
{
    // This solver is absent from the table above, yet it must reach the flow tab, while
    // "Hydrelo:SolveStokes" is expected to reach none.
    const std::unique_ptr<VisualisationTab> flow(createVisualisationTab(pageFor("Hydrelo:SolveRamixStokes")));
    EXPECT_NE(dynamic_cast<FlowVTab*>(flow.get()), nullptr);
    const std::unique_ptr<VisualisationTab> heat(createVisualisationTab(pageFor("Caldovar:SolveCalorvo")));
    EXPECT_NE(dynamic_cast<DiffusionVTab*>(heat.get()), nullptr);
    const std::unique_ptr<VisualisationTab> sound(createVisualisationTab(pageFor("Sonivar:DelaneyBazley")));
    EXPECT_NE(dynamic_cast<SonivarTab*>(sound.get()), nullptr);
    const std::unique_ptr<VisualisationTab> knudsen(createVisualisationTab(pageFor("Osmivar:KnudsenDiffusion")));
    EXPECT_NE(dynamic_cast<KnudsenDiffVTab*>(knudsen.get()), nullptr);
    const std::unique_ptr<VisualisationTab> filter(createVisualisationTab(pageFor("Colamer:Efficiency")));
    EXPECT_NE(dynamic_cast<FilterEffVTab*>(filter.get()), nullptr);
    const std::unique_ptr<VisualisationTab> tracking(createVisualisationTab(pageFor("Stratavo")));
    EXPECT_NE(dynamic_cast<StratavoVTab*>(tracking.get()), nullptr);
    // A command without a row gives a null pointer and not an empty tab, so callers have to test
    // the result.
    EXPECT_EQ(createVisualisationTab(pageFor("Tessaro:Hash")), nullptr);
    // The new tab has no parent. The caller owns it, which is why each tab here sits in a
    // unique_ptr.
    EXPECT_EQ(heat->parent(), nullptr);

    // A tab class of another library joins through its registration.
    int seen = -1;
    // The function refers to the local variable seen, so the registration has to be withdrawn
    // before this test ends.
    registerVisualisationTab("MasterTsrVisTab", [&seen](ResultPage page, int argument) -> VisualisationTab* {
        seen = argument;
        return new VisualisationTab(std::move(page));
    });
    const std::unique_ptr<VisualisationTab> master(createVisualisationTab(pageFor("createMasterTsr.m")));
    EXPECT_NE(master, nullptr);
    EXPECT_EQ(seen, 0);
    // Registering a null function under the same name takes the class out again, and the next
    // creation returns null as it would without any registration.
    registerVisualisationTab("MasterTsrVisTab", nullptr);
    EXPECT_EQ(createVisualisationTab(pageFor("createMasterTsr.m")), nullptr);
}

// Gives each test a project folder and a memory without a structure. The empty memory has hash 0,
// which many tests use as the hash that fits.
class ResultTabsTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // A structure left by another test would change the hash in memory and turn a fitting
        // result into one that does not fit.
        TS::instance().deleteVG();
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // A result "<name>.tsr" whose folder holds the given files.
    ResultPage result(const QString& command, const QString& name, const QStringList& files)
    {
        // The page is filled by hand and no result file is read or written. Its hash and its maps
        // stay as they are by default, and tests that need other values set them on the returned
        // copy.
        ResultPage page = pageFor(command);
        page.resultFilePath = project + "/" + name + ".tsr";
        page.resultFolderPath = project + "/" + name;
        QDir().mkpath(page.resultFolderPath);
        // The flag is set apart from the folder itself, so a test can later clear it and get a
        // packed result while the files are still on disk.
        page.resultFolderExists = true;
        for (const QString& file : files)
            put(page.resultFolderPath + "/" + file, "x");
        return page;
    }
};

TEST_F(ResultTabsTest, ButtonFactoriesOfferOnlyExistingFilesOfTheirKind)
{
    ResultPage page = result("Caldovar:SolveCalorvo", "r", {"f.hht", "s.tst", "S.TST", "o.tad", "p1.tpp"});
    const QString folder = page.resultFolderPath + "/";

    // An empty file name is allowed and gives a disabled button, which a tab can fill later
    // through setFieldFile. The checks below switch it on and off again that way.
    std::unique_ptr<LoadFieldVTabButton> field(makeLoadFieldButton("", page, "Load"));
    EXPECT_FALSE(field->isEnabled());
    field->setFieldFile(folder + "f.hht");
    EXPECT_TRUE(field->isEnabled());
    field->setFieldFile(folder + "none.hht");
    EXPECT_FALSE(field->isEnabled());
    EXPECT_EQ(field->text(), "Load");
    EXPECT_FALSE(std::unique_ptr<LoadFieldVTabButton>(makeLoadFieldButton(folder + "none.hht", page, "L"))->isEnabled());

    EXPECT_NE(std::unique_ptr<LoadTstVTabButton>(makeLoadTstButton(folder + "s.tst", true, 0, "S")), nullptr);
    // Each name fails for its own reason: a suffix in capitals, the suffix of the other kind, a
    // file that does not exist, and no name at all. The empty entry is passed as an empty string,
    // because folder plus nothing would name the folder.
    for (const char* none : {"S.TST", "o.tad", "missing.tst", ""})
        EXPECT_EQ(makeLoadTstButton(none[0] ? folder + none : QString(), true, 0, "S"), nullptr) << none;
    EXPECT_NE(std::unique_ptr<LoadTadVTabButton>(makeLoadTadButton(folder + "o.tad", 0, "O")), nullptr);
    EXPECT_EQ(makeLoadTadButton(folder + "s.tst", 0, "O"), nullptr);

    // Only p1.tpp exists. One present file of the two enables the button, while the list with
    // p0.tpp alone leaves it disabled.
    std::unique_ptr<LoadParticlesVTabButton> some(
        makeLoadParticlesButton({folder + "p0.tpp", folder + "p1.tpp"}, 2, 1, page, "P"));
    EXPECT_TRUE(some->isEnabled());
    std::unique_ptr<LoadParticlesVTabButton> none(makeLoadParticlesButton({folder + "p0.tpp"}, 2, 1, page, "P"));
    EXPECT_FALSE(none->isEnabled());
}

// Runs the field button against results that fit and that do not. In the second case the hashes
// are 77 and 0, so g.tst is tried, the hash still differs afterwards, and the box stands in place
// of the field load.
TEST_F(ResultTabsTest, FieldButtonFitsTheStructureBeforeItLoadsTheField)
{
    ResultPage page = result("Caldovar:SolveCalorvo", "fit", {"f.hht", "g.tst"});
    const QString field = page.resultFolderPath + "/f.hht";
    SettingsMap& settings = SettingsStore::instance().current;
    struct Case
    {
        const char* what;
        int hash;
        QString structure;
        // True if the key of the structure load is expected in the settings. It shows that the
        // load was tried, not that it succeeded.
        bool structureLoaded;
        bool fieldLoaded;
        QString box;
    };
    const std::vector<Case> cases = {
        // No structure in memory has hash 0, so a result of hash 0 fits.
        {"fits", 0, page.resultFolderPath + "/g.tst", false, true, ""},
        {"does not fit", 77, page.resultFolderPath + "/g.tst", true, false,
         BoxLog::box("Critical", "Tessaro", "Results do not fit to current geometry.")},
        {"objects", 77, page.resultFolderPath + "/g.tad", false, false,
         BoxLog::box("Critical", "Tessaro", "Results do not fit to current geometry.")},
    };
    for (const Case& c : cases) {
        // Leftover keys of the previous case would look like loads of this one, so each case
        // starts with empty settings.
        settings.clear();
        ResultPage p = page;
        p.hash = c.hash;
        // The suffix of this path picks the command: g.tst is expected under the LoadFile key and
        // g.tad under the LoadTadFile key, each with the other key empty.
        p.structureFilePath = c.structure;
        LoadFieldVTabButton button("Load", field, p);
        BoxLog log;
        button.slotClicked();
        EXPECT_EQ(settings.getString("Tessaro:LoadFile:FileName"), c.structureLoaded ? c.structure : "") << c.what;
        EXPECT_EQ(settings.getString("Tessaro:LoadTadFile:TADFileName"),
                  c.structure.endsWith(".tad") ? c.structure : "")
            << c.what;
        // The field key is put after the hash check, so its presence tells whether the button got
        // past that check.
        EXPECT_EQ(settings.contains("Tessaro:LoadVolumeField:FileName"), c.fieldLoaded) << c.what;
        if (!c.box.isEmpty()) {
            EXPECT_TRUE(log.text().contains(c.box)) << c.what << log.text().toStdString();
        }
    }

    // Deleting first, or loading a named structure first, skips the check.
    settings.clear();
    // Hash 77 differs from the 0 of the empty memory. Without one of the two switches this page
    // would end in the box about the geometry.
    ResultPage far = page;
    far.hash = 77;
    LoadFieldVTabButton deleting("Load", field, far);
    deleting.setDeleteStructureFirst(true);
    {
        BoxLog log;
        deleting.slotClicked();
        EXPECT_FALSE(log.text().contains("do not fit"));
    }
    EXPECT_EQ(settings.getString("Tessaro:LoadVolumeField:FileName"), field);

    LoadFieldVTabButton named("Load", field, far);
    // The named file does not exist, so the click must stop with its own message and must not put
    // the field name into the settings.
    named.setLoadStructureFirst(true, page.resultFolderPath + "/none.tst");
    settings.clear();
    {
        BoxLog log;
        named.slotClicked();
        EXPECT_TRUE(log.text().contains(
            BoxLog::box("Critical", "Tessaro", "The specified structure file does not exist.")));
    }
    EXPECT_FALSE(settings.contains("Tessaro:LoadVolumeField:FileName"));
}

// A structure file of a known hash, saved through the command and then
// removed from memory.
std::int32_t savedStructure(const QString& name)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 5, 6, 2e-6, {false, false, false});
    TS::createEmptyStructure(domain);
    TS& core = TS::instance();
    core.getVG()->set(1, 2, 3, 1);
    core.getVG()->gatherStatistics();
    const auto hash = static_cast<std::int32_t>(core.getStructureHash());
    SettingsStore::instance().current.put("Tessaro:SaveFile:FileName", name);
    SaveCmd save;
    EXPECT_TRUE(Cmd::runInGui(save, true, QString()));
    // Leaving the memory empty lets the calling test prove that a structure found later came from
    // the button's load.
    core.deleteVG();
    return hash;
}

TEST_F(ResultTabsTest, StructureButtonWarnsOfAnotherHashOnlyWhenAskedAndKeepsTheStructure)
{
    const QString file = project + "/s.tst";
    const std::int32_t hash = savedStructure(file);
    ASSERT_TRUE(QFileInfo::exists(file));
    const QString warning =
        BoxLog::box("Warning", "Warning", "Hash value does not match with the predefined hash value in the Tsr file.");
    struct Case
    {
        bool checkHash;
        std::int32_t expected;
        bool warns;
    };
    // The value hash + 1 differs from the real hash. The three cases are a wrong hash that is
    // checked, the same wrong hash unchecked, and the right hash checked; the first alone may
    // warn.
    for (const Case& c : {Case{true, hash + 1, true}, Case{false, hash + 1, false}, Case{true, hash, false}}) {
        TS::instance().deleteVG();
        std::unique_ptr<LoadTstVTabButton> button(makeLoadTstButton(file, c.checkHash, c.expected, "S"));
        ASSERT_NE(button, nullptr);
        BoxLog log;
        button->click();
        // The structure has to be in memory in the warning case as well, because the button
        // reports a difference and does not undo the load.
        ASSERT_NE(TS::instance().getVG(), nullptr) << c.checkHash << " " << c.expected;
        EXPECT_EQ(static_cast<std::int32_t>(TS::instance().getStructureHash()), hash);
        EXPECT_EQ(log.text().contains(warning), c.warns) << c.checkHash << " " << c.expected << log.text().toStdString();
    }
}

// An object button checks the hash after every load that succeeded.
TEST_F(ResultTabsTest, ObjectButtonWarnsWheneverTheLoadedHashDiffers)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 6, 7, 8, 1e-6, {false, false, false});
    // The sphere sits in the middle of the domain: 6, 7 and 8 voxels of 1e-6 halve to 3e-6, 3.5e-6
    // and 4e-6.
    SphereTAD sphere(Vec3<double>(3e-6, 3.5e-6, 4e-6), 2e-6);
    // Material 0 is set to pore and the other 15 to solid, so ID 1, which is given to the sphere,
    // names a solid.
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    const QString file = project + "/sphere.tad";
    QString error;
    ASSERT_TRUE(writeTadFileWithObjects(file, Release2017, error, domain, {&sphere}, {1}, materials))
        << error.toStdString();
    const QString warning =
        BoxLog::box("Warning", "Warning", "Hash value does not match with the predefined hash value in the Tsr file.");
    std::int32_t loaded = 0;
    {
        // The hash of the voxelised sphere is not known beforehand. The first button therefore
        // expects 0, and the hash it finds in memory becomes the expected value of the second
        // button.
        std::unique_ptr<LoadTadVTabButton> button(makeLoadTadButton(file, 0, "O"));
        ASSERT_NE(button, nullptr);
        BoxLog log;
        button->click();
        ASSERT_NE(TS::instance().getVG(), nullptr) << log.text().toStdString();
        loaded = static_cast<std::int32_t>(TS::instance().getStructureHash());
        // If the loaded hash were 0, the first button would rightly stay silent and the warning
        // check below would prove nothing.
        ASSERT_NE(loaded, 0);
        EXPECT_TRUE(log.text().contains(warning)) << log.text().toStdString();
    }
    // The memory is emptied so that the structure found after the second click can only come from
    // that click.
    TS::instance().deleteVG();
    std::unique_ptr<LoadTadVTabButton> button(makeLoadTadButton(file, loaded, "O"));
    BoxLog log;
    button->click();
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_FALSE(log.text().contains(warning)) << log.text().toStdString();
}

// A named structure file is loaded before the field whatever the result's
// hash says.
TEST_F(ResultTabsTest, FieldButtonLoadsTheNamedStructureFirstWithoutTheHashCheck)
{
    ResultPage page = result("Caldovar:SolveCalorvo", "named", {"f.hht"});
    const QString structure = project + "/named.tst";
    const std::int32_t hash = savedStructure(structure);
    // The result's hash is off by one on purpose. With the usual check this button would load the
    // result's own structure and then refuse the field.
    page.hash = hash + 1;
    const QString field = page.resultFolderPath + "/f.hht";
    LoadFieldVTabButton button("Load", field, page);
    button.setLoadStructureFirst(true, structure);
    SettingsMap& settings = SettingsStore::instance().current;
    settings.clear();
    BoxLog log;
    button.slotClicked();
    EXPECT_FALSE(log.text().contains("do not fit")) << log.text().toStdString();
    EXPECT_EQ(settings.getString("Tessaro:LoadFile:FileName"), structure);
    ASSERT_NE(TS::instance().getVG(), nullptr);
    // The structure in memory is the named one, and the field key below shows that the button went
    // on although its hash is not the result's.
    EXPECT_EQ(static_cast<std::int32_t>(TS::instance().getStructureHash()), hash);
    EXPECT_EQ(settings.getString("Tessaro:LoadVolumeField:FileName"), field);
}

TEST_F(ResultTabsTest, ParticleButtonLoadsTheExistingFilesAsAList)
{
    ResultPage page = result("Osmivar:KnudsenDiffusion", "p", {"a.tpt", "c.tpt"});
    const QString folder = page.resultFolderPath + "/";
    // The button is built directly and not through its factory, with b.tpt missing from the
    // folder. The click has to leave that name out and keep the order of the other two.
    LoadParticlesVTabButton button("P", {folder + "a.tpt", folder + "b.tpt", folder + "c.tpt"}, 2, 0, page);
    BoxLog log;
    button.slotClicked();
    SettingsMap& settings = SettingsStore::instance().current;
    EXPECT_EQ(settings.getStringList("Tessaro:LoadParticles:FileNames"),
              QStringList({folder + "a.tpt", folder + "c.tpt"}));
    EXPECT_EQ(settings.getString("Tessaro:LoadParticles:Mode"), "FileList");
    EXPECT_EQ(settings.getInt("Tessaro:LoadParticles:BatchOffset"), 1);
    EXPECT_EQ(settings.getInt("Tessaro:LoadParticles:FlowDirection"), 2);
}

TEST_F(ResultTabsTest, DirectionChoiceOffersAvailableFilesAndPrefersTheLast)
{
    // Dots in the folders must not move the structure file's suffix.
    QDir().mkpath(project + "/a.b");
    // The keys name a file for X, Y and Z, but the Y file is not on disk. That separates a file
    // that is merely named from one that can be offered.
    ResultPage page = result("Hydrelo:SolveRamixStokes", "a.b/Res", {"FlowField_X.vap", "FlowField_Z.vap"});
    page.resultMap.put("PdeSolutionFileX", "FlowField_X.vap");
    page.resultMap.put("PdeSolutionFileY", "FlowField_Y.vap");
    page.resultMap.put("PdeSolutionFileZ", "FlowField_Z.vap");
    const QString folder = page.resultFolderPath + "/";

    FlowVTab flow(page);
    EXPECT_EQ(flow.directions.buttons[0]->text(), "X Direction: FlowField_X.vap");
    EXPECT_EQ(flow.directions.buttons[1]->text(), "Y Direction:  unavailable");
    EXPECT_FALSE(flow.directions.buttons[1]->isEnabled());
    // X and Z are both available and the tab starts on Z, the last one. The load button is already
    // set to that file without any click.
    EXPECT_TRUE(flow.directions.buttons[2]->isChecked());
    EXPECT_EQ(flow.directions.load->fieldFile(), folder + "FlowField_Z.vap");
    EXPECT_TRUE(flow.directions.load->isEnabled());
    EXPECT_TRUE(flow.closedPores->isEnabled());

    flow.directions.buttons[0]->click();
    EXPECT_EQ(flow.directions.load->fieldFile(), folder + "FlowField_X.vap");
    // Until closed pores are ticked, the field button uses its ordinary hash check and names no
    // structure to load first.
    EXPECT_FALSE(flow.directions.load->loadStructureFirst());
    // Ticking the box must keep the chosen direction and only change how the field is loaded: the
    // structure beside it, FlowField_X.tst for FlowField_X.vap, then goes first.
    flow.closedPores->setChecked(true);
    EXPECT_TRUE(flow.directions.buttons[0]->isChecked());
    EXPECT_TRUE(flow.directions.load->loadStructureFirst());
    EXPECT_EQ(flow.directions.load->structureFile(), folder + "FlowField_X.tst");

    // Packed: the folder is gone, nothing is offered.
    ResultPage packed = page;
    // The files are still on disk here, so the flag alone must make the tab offer nothing.
    packed.resultFolderExists = false;
    FlowVTab gone(packed);
    for (QRadioButton* button : gone.directions.buttons) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->text().endsWith("  unavailable"));
    }
    EXPECT_FALSE(gone.closedPores->isEnabled());
    EXPECT_FALSE(gone.directions.load->isEnabled());

    // Here Y is the only file, so preferring the last available direction picks the middle button.
    ResultPage heat = result("Caldovar:SolveCalorvo", "heat", {"T_y.hht"});
    heat.resultMap.put("PdeSolutionFileY", "T_y.hht");
    DiffusionVTab diffusion(heat);
    EXPECT_TRUE(diffusion.directions.buttons[1]->isChecked());
    EXPECT_EQ(diffusion.directions.load->fieldFile(), heat.resultFolderPath + "/T_y.hht");
}

TEST_F(ResultTabsTest, AcousticsAndKnudsenTabsShowOnlyWhatTheirResultHas)
{
    ResultPage sound = result("Sonivar:DelaneyBazley", "sound", {"F_x.vap", "D_x.hht"});
    sound.resultMap.put("FlowFieldX", "F_x.vap");
    sound.resultMap.put("DiffusionFieldX", "D_x.hht");
    // Both fields exist and both keys are set, yet the first command shows the flow group alone
    // and leaves diffusion.load null. The second command adds the diffusion group for the same
    // files, so the command name decides.
    SonivarTab plain(sound);
    EXPECT_EQ(plain.findChildren<QGroupBox*>().size(), 1);
    EXPECT_EQ(plain.diffusion.load, nullptr);
    EXPECT_EQ(plain.flow.load->fieldFile(), sound.resultFolderPath + "/F_x.vap");
    sound.commandName = "Sonivar:AllardJohnson";
    SonivarTab both(sound);
    EXPECT_EQ(both.findChildren<QGroupBox*>().size(), 2);
    EXPECT_EQ(both.diffusion.load->fieldFile(), sound.resultFolderPath + "/D_x.hht");

    struct Case
    {
        const char* what;
        // The three values tell a missing key from a key that says false; both must give the
        // unavailable text even though the file exists.
        int flag;  // -1: no key
        bool file;
        bool offered;
    };
    int n = 0;
    for (const Case& c : {Case{"no key", -1, true, false}, Case{"false", 0, true, false},
                          Case{"file missing", 1, false, false}, Case{"present", 1, true, true}}) {
        // Each case gets its own folder, k1 to k4. In a shared folder the file written by an
        // earlier case would still be there in the case that needs it missing.
        ResultPage page = result("Osmivar:KnudsenDiffusion", QString("k%1").arg(++n),
                                 c.file ? QStringList{"trajectories.tpt"} : QStringList{});
        if (c.flag >= 0)
            page.inputMap.put("TrajectoriesFile", c.flag == 1);
        KnudsenDiffVTab tab(page);
        EXPECT_EQ(tab.fileLabel->text(), c.offered ? "Particle trajectory file: trajectories.tpt"
                                                   : "Particle trajectory file: unavailable")
            << c.what;
        EXPECT_EQ(tab.load->isEnabled(), c.offered) << c.what;
    }
}

TEST_F(ResultTabsTest, ParticleResultTabsOfferTheirFiles)
{
    put(project + "/elsewhere/flow.vap", "x");
    ResultPage efficiency = result("Colamer:Efficiency", "eff", {"traj.tpt"});
    // The flow file is given by its full path outside the result folder. The label shows the bare
    // file name, while the button still has to find the file there.
    efficiency.resultMap.put("MomentsFile", project + "/elsewhere/flow.vap");
    efficiency.resultMap.put("ParticlesFile", "final.tpp");
    efficiency.resultMap.put("TrajectoriesFile", "traj.tpt");
    FilterEffVTab eff(efficiency);
    EXPECT_EQ(eff.labels[0]->text(), "Flow Field: flow.vap");
    EXPECT_TRUE(eff.flowButton->isEnabled());
    // The map names final.tpp but the folder does not hold it, so the row says unavailable and its
    // button is disabled.
    EXPECT_EQ(eff.labels[2]->text(), "Final Particle Positions:unavailable");
    EXPECT_FALSE(eff.positionsButton->isEnabled());
    EXPECT_EQ(eff.labels[3]->text(), "Trajectories:traj.tpt");
    EXPECT_TRUE(eff.trajectoriesButton->isEnabled());
    // No electrostatic key: three rows.
    EXPECT_TRUE(eff.electrostaticButton->isHidden());
    EXPECT_TRUE(eff.labels[1]->isHidden());

    ResultPage tracking = result("Stratavo:TrackParticles", "track",
                                 {"moments2.vap", "moments1.bin", "moments3.bin", "traj.tpt", "final.tpp"});
    tracking.resultMap.put("ParticlesFile", "final.tpp");
    tracking.resultMap.put("TrajectoriesFile", "traj.tpt");
    tracking.resultMap.put("FlowDirection", 0);
    StratavoVTab track(tracking);
    EXPECT_EQ(track.positionsLabel->text(), "Final particle position file: final.tpp");
    EXPECT_EQ(track.trajectoriesLabel->text(), "Particle trajectory file: traj.tpt");
    // Both the trajectory file and the final positions exist, and the button holds the
    // trajectories alone.
    EXPECT_EQ(track.particlesButton->files(), QStringList({tracking.resultFolderPath + "/traj.tpt"}));
    QStringList flows;
    for (int i = 0; i < track.flowFields->count(); ++i)
        flows << track.flowFields->itemText(i);
    // The .bin files come before the .vap file, although sorting by name alone would put
    // moments2.vap between moments1.bin and moments3.bin. The button starts on the first entry.
    EXPECT_EQ(flows, QStringList({"moments1.bin", "moments3.bin", "moments2.vap"}));
    EXPECT_EQ(track.flowButton->fieldFile(), tracking.resultFolderPath + "/moments1.bin");
    EXPECT_TRUE(track.flowButton->isEnabled());
    // Without a concentration file the list gives way to a label that says so, and the button
    // stays disabled.
    EXPECT_TRUE(track.concentrationFields->isHidden());
    EXPECT_FALSE(track.concentrationUnavailable->isHidden());
    EXPECT_EQ(track.concentrationUnavailable->text(), "Concentration field: unavailable");
    EXPECT_FALSE(track.concentrationButton->isEnabled());
}

TEST_F(ResultTabsTest, ParticleLoadsTakeTheFlowDirectionOfTheResultMap)
{
    SettingsMap& settings = SettingsStore::instance().current;
    const struct {
        bool present;
        int direction;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        ResultPage tracking = result("Stratavo:TrackParticles", "trackdir", {"traj.tpt", "final.tpp"});
        tracking.resultMap.put("ParticlesFile", "final.tpp");
        tracking.resultMap.put("TrajectoriesFile", "traj.tpt");
        ResultPage filter = result("Colamer:LifeTimeMultiPass", "filterdir", {});
        filter.resultMap.put("NumberOfBatches", 2);
        if (c.present) {
            tracking.resultMap.put("FlowDirection", c.direction);
            filter.resultMap.put("FlowDirection", c.direction);
        }
        StratavoVTab track(tracking);
        settings.clear();
        {
            BoxLog log;
            track.particlesButton->slotClicked();
        }
        // The fallback of -1 tells a direction that was never put from one that was put as 0.
        EXPECT_EQ(settings.getInt("Tessaro:LoadParticles:FlowDirection", -1), c.direction) << c.present;

        // The filter tab takes another way to the same command, so the rule is checked there a
        // second time with fresh settings.
        FilterVTab tab(filter, 0);
        settings.clear();
        {
            BoxLog log;
            tab.loadFiles();
        }
        EXPECT_EQ(settings.getInt("Tessaro:LoadParticles:FlowDirection", -1), c.direction) << c.present;
    }
}

// Collects the texts of the labels that are not hidden, so a comparison with a whole list also
// shows that no further label is offered.
QStringList labelTexts(const QWidget* tab)
{
    QStringList texts;
    for (const QLabel* label : tab->findChildren<QLabel*>())
        if (!label->isHidden())
            texts << label->text();
    return texts;
}

TEST_F(ResultTabsTest, PoreSpaceTabsOfferTheFilesTheirResultWrote)
{
    // The mix of "Pores_2.tst" and "pores_1.tst" shows that letter case matters neither for
    // finding the files nor for their order. By character code the capital P, 80, would come
    // before the small p, 112. The file other.tst must be left out.
    ResultPage psd = result("Lacuvar:GeometricPSD", "psd", {"Pores_2.tst", "pores_1.tst", "other.tst"});
    psd.valid = true;
    PoreSizeVTab sizes(psd);
    ASSERT_NE(sizes.poreFiles, nullptr);
    QStringList listed;
    for (int i = 0; i < sizes.poreFiles->count(); ++i)
        listed << sizes.poreFiles->itemText(i);
    EXPECT_EQ(listed, QStringList({"pores_1.tst", "Pores_2.tst"}));
    ResultPage none = result("Lacuvar:GeometricPSD", "psd0", {});
    none.valid = true;
    PoreSizeVTab empty(none);
    EXPECT_EQ(labelTexts(&empty), QStringList({"Pore geometries unavailable!"}));
    // An invalid result gets no layout at all, whereas a valid one without pore files gets a label
    // that says so.
    none.valid = false;
    EXPECT_EQ(PoreSizeVTab(none).layout(), nullptr);

    ResultPage open = result("Lacuvar:OpenAndClosedPorosity", "open", {"pores.tst"});
    // The two IDs have to appear in the tool tip, because they tell the user which material in the
    // loaded file is which kind of pore.
    open.resultMap.put("OpenPoresID", 1);
    open.resultMap.put("ClosedPoresID", 2);
    OpenClosedPVTab porosity(open);
    auto* load = porosity.findChild<LoadTstVTabButton*>();
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->toolTip(), "This loads a tst-file where open pores have material ID 1 and the closed pores have "
                               "material ID 2.");
    // With the IDs gone the tab stays without any child widget, although pores.tst still exists.
    // The next result has an ID but no file and must show no label.
    open.resultMap.clear();
    EXPECT_EQ(OpenClosedPVTab(open).findChildren<QWidget*>().size(), 0);
    ResultPage noPores = result("Lacuvar:OpenAndClosedPorosity", "open0", {});
    noPores.resultMap.put("OpenPoresID", 1);
    OpenClosedPVTab withoutPores(noPores);
    EXPECT_EQ(labelTexts(&withoutPores), QStringList());

    ConComVTab components(result("Substrel:ComponentAnalysis", "com", {}));
    EXPECT_EQ(labelTexts(&components), QStringList({"Components (*.tst)", "unavailable"}));

    ResultPage path = result("Lacuvar:Path", "path", {"r.tst", "t.tpt"});
    path.resultMap.put("ResultFile", "r.tst");
    // The trajectory file is in the folder but no key names it, so the structure button appears
    // alone. Adding the key brings the particle button, and clearing the folder flag takes it away
    // again.
    PercolationPathVTab withoutKey(path);
    EXPECT_EQ(withoutKey.findChild<LoadParticlesVTabButton*>(), nullptr);
    EXPECT_NE(withoutKey.findChild<LoadTstVTabButton*>(), nullptr);
    path.resultMap.put("TrajectoriesFile", "t.tpt");
    path.resultMap.put("Direction", 1);
    PercolationPathVTab withKey(path);
    ASSERT_NE(withKey.findChild<LoadParticlesVTabButton*>(), nullptr);
    EXPECT_TRUE(withKey.findChild<LoadParticlesVTabButton*>()->isEnabled());
    path.resultFolderExists = false;
    EXPECT_EQ(PercolationPathVTab(path).findChild<LoadParticlesVTabButton*>(), nullptr);

    EuclideanDistanceVTab distance(result("Lacuvar:EDT", "edt", {}));
    EXPECT_FALSE(distance.findChild<LoadFieldVTabButton*>()->isEnabled());

    // The mode picks the suffix of the slice files: "NumberOfObjects" leads to .num, while
    // "Volume" and a result without the key lead to .tvf. The empty entry stands for the missing
    // key.
    for (const char* mode : {"NumberOfObjects", "Volume", ""}) {
        const QString suffix = QString(mode) == "NumberOfObjects" ? ".num" : ".tvf";
        ResultPage stats = result("Substrel:2DStatistics", "s2d", {"2DStats_X.num", "2DStats_X.tvf"});
        if (mode[0])
            stats.resultMap.put("StatisticMode", mode);
        Stats2DVTab slices(stats);
        const auto buttons = slices.findChildren<LoadFieldVTabButton*>();
        // Three buttons are made although files exist for X alone, so the first must be enabled.
        // Each round has both suffixes on disk, which makes the file name depend on the mode and
        // not on what is there.
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_EQ(buttons[0]->fieldFile(), stats.resultFolderPath + "/2DStats_X" + suffix) << mode;
        EXPECT_TRUE(buttons[0]->isEnabled());
        // The slice fields ask for the structure to be deleted first, which also skips the hash
        // check at the click.
        EXPECT_TRUE(buttons[0]->deleteStructureFirst());
        EXPECT_EQ(slices.findChild<LoadTadVTabButton*>(), nullptr);
    }
}

// The chosen pore file goes to the load-file command, whatever its hash.
TEST_F(ResultTabsTest, LoadPoresLoadsTheChosenPoreFile)
{
    ResultPage psd = result("Lacuvar:PorosimetryPSD", "psdload", {});
    psd.valid = true;
    // The hash cannot fit the empty memory. A pore file is a structure of its own, so the tab must
    // load it without any check or warning.
    psd.hash = 12345;
    savedStructure(psd.resultFolderPath + "/pores_a.tst");
    // Both files hold the same small structure and therefore give the same hash. The name recorded
    // in the settings is what shows that the second entry was loaded.
    const std::int32_t hash = savedStructure(psd.resultFolderPath + "/pores_b.tst");
    PoreSizeVTab tab(psd);
    ASSERT_EQ(tab.poreFiles->count(), 2);
    tab.poreFiles->setCurrentIndex(1);
    BoxLog log;
    tab.loadPoresButton->click();
    EXPECT_EQ(SettingsStore::instance().current.getString("Tessaro:LoadFile:FileName"),
              psd.resultFolderPath + "/pores_b.tst");
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(TS::instance().getStructureHash()), hash);
    // The whole log must be empty, which rules out a hash warning as well as an error from the
    // load.
    EXPECT_EQ(log.text(), "");
}

TEST_F(ResultTabsTest, GeneratedStructureTabsOfferTheirObjectFiles)
{
    // Without object files the list and its button are hidden, and a single label reports it.
    TadCreateVTab none(result("Nemavo:CreateTAD", "tad0", {}));
    EXPECT_EQ(labelTexts(&none).filter("unavailable").size(), 1);
    EXPECT_TRUE(none.intermediateFiles->isHidden());
    EXPECT_TRUE(none.loadButton->isHidden());
    // The files are written with b first, and the list must still begin with a.
    TadCreateVTab some(result("Nemavo:CreateTAD", "tad1", {"b_IntermediateResult_2.tad", "a_IntermediateResult_1.tad"}));
    EXPECT_EQ(some.intermediateFiles->count(), 2);
    EXPECT_EQ(some.intermediateFiles->itemText(0), "a_IntermediateResult_1.tad");
    EXPECT_FALSE(some.loadButton->isHidden());

    // The foam row is shown for older results only.
    for (int release : {4, 5}) {
        ResultPage foam = result("RuziriDevo:RandomFoam", QString("foam%1").arg(release), {"foam" + QString::number(release) + "_basis.tad"});
        foam.header.setReleaseNumber(release);
        SpumavoVTab tab(foam);
        const QStringList shown = labelTexts(&tab);
        EXPECT_EQ(shown.contains("Foam Geometry (*.tad)"), release == 4) << release;
        EXPECT_EQ(shown.contains("unavailable"), release == 4) << release;
        EXPECT_EQ(tab.findChildren<LoadTadVTabButton*>().size(), 1) << release;
    }

    ResultPage packing = result("Stipavo:Pack", "pack", {"final.tpp"});
    packing.resultMap.put("ParticlesFile", "final.tpp");
    // The trajectory key is set but its file is missing. The particle button must then stay
    // disabled, although the final positions exist and are named in their label.
    packing.resultMap.put("TrajectoriesFile", "traj.tpt");
    StipavoVTab pack(packing);
    EXPECT_TRUE(labelTexts(&pack).contains("Final particle position file: final.tpp"));
    EXPECT_TRUE(labelTexts(&pack).contains("Particle trajectory file: unavailable"));
    EXPECT_FALSE(pack.findChild<LoadParticlesVTabButton*>()->isEnabled());
    // A named position file that is missing is not named; without a
    // trajectory key the button holds the placeholder.
    ResultPage unnamed = result("Stipavo:Pile", "pile", {});
    unnamed.resultMap.put("ParticlesFile", "final.tpp");
    StipavoVTab pile(unnamed);
    EXPECT_TRUE(labelTexts(&pile).contains("Final particle position file: unavailable"));
    EXPECT_EQ(pile.findChild<LoadParticlesVTabButton*>()->files(), QStringList({"dummy"}));

    AnaTadVTab objects(result("Substrel:AnalyzeObjects", "ana", {}));
    EXPECT_EQ(labelTexts(&objects), QStringList({"Orientation (.*tof)"}));

    FiberOrientationVTab fibres(result("Filomant:FiberParameterEstimator", "fib", {}));
    const auto buttons = fibres.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The arrow button is enabled even without its file, while the field button is disabled and
    // holds a placeholder name.
    for (QPushButton* button : buttons)
        EXPECT_EQ(button->isEnabled(), button->text() == "Load 3D Orientation Arrows") << button->text().toStdString();
    EXPECT_EQ(fibres.findChild<LoadFieldVTabButton*>()->fieldFile(), "dummy.tof");
}

// The chosen intermediate file goes to the object-file load, with no check
// of the result's hash.
TEST_F(ResultTabsTest, IntermediateGeometryLoadsTheChosenFile)
{
    ResultPage random = result("Chartane:Random", "inter", {"a_IntermediateResult_1.tad"});
    // A hash that does not fit, to show that the tab loads an intermediate geometry without
    // comparing it with the result.
    random.hash = 12345;
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 6, 7, 8, 1e-6, {false, false, false});
    SphereTAD sphere(Vec3<double>(3e-6, 3.5e-6, 4e-6), 2e-6);
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    // This is a real object file beside the one-letter dummy a_IntermediateResult_1.tad. A click
    // that took the first entry by mistake would therefore leave no structure in memory.
    const QString chosen = random.resultFolderPath + "/b_IntermediateResult_2.tad";
    QString error;
    ASSERT_TRUE(writeTadFileWithObjects(chosen, Release2017, error, domain, {&sphere}, {1}, materials))
        << error.toStdString();
    TadCreateVTab tab(random);
    ASSERT_EQ(tab.intermediateFiles->count(), 2);
    tab.intermediateFiles->setCurrentIndex(1);
    BoxLog log;
    tab.loadButton->click();
    EXPECT_EQ(SettingsStore::instance().current.getString("Tessaro:LoadTadFile:TADFileName"), chosen);
    // An empty prefix shows that the load left the shared settings ready for code that puts full
    // keys.
    EXPECT_EQ(SettingsStore::instance().current.currentPrefix(), QString());
    EXPECT_NE(TS::instance().getVG(), nullptr) << log.text().toStdString();
    EXPECT_EQ(log.text(), "");
}

TEST_F(ResultTabsTest, ElasticityTabsFollowLoadCaseAndStep)
{
    // All three load cases are named, but yy.zur is not on disk. The last available case, ZZ, must
    // be preselected.
    ResultPage voxel = result("Tensivar:SolveKestraneVOX", "vox", {"xx.zur", "zz.zur", "PMA_StrainEquivalence.stl"});
    voxel.resultMap.put("TensivarSolutionFileXX", "xx.zur");
    voxel.resultMap.put("TensivarSolutionFileYY", "yy.zur");
    voxel.resultMap.put("TensivarSolutionFileZZ", "zz.zur");
    KestraneVTab cases(voxel);
    EXPECT_EQ(cases.loadCaseButtons[0]->text(), "XX Load Case: xx.zur");
    EXPECT_EQ(cases.loadCaseButtons[1]->text(), "YY Load Case:  unavailable");
    EXPECT_TRUE(cases.loadCaseButtons[2]->isChecked());
    EXPECT_EQ(cases.loadResultsButton->fieldFile(), voxel.resultFolderPath + "/zz.zur");
    cases.loadCaseButtons[0]->click();
    EXPECT_EQ(cases.loadResultsButton->fieldFile(), voxel.resultFolderPath + "/xx.zur");
    EXPECT_TRUE(cases.strainPmaButton->isEnabled());
    // Each PMA button depends on its own file, and only the strain mesh was written.
    EXPECT_FALSE(cases.energyPmaButton->isEnabled());
    // Again the files stay on disk and the flag alone is cleared. No case may then be checked or
    // enabled, and the load button falls back to its placeholder.
    voxel.resultFolderExists = false;
    KestraneVTab packed(voxel);
    for (QRadioButton* button : packed.loadCaseButtons)
        EXPECT_FALSE(button->isChecked() || button->isEnabled());
    EXPECT_FALSE(packed.loadResultsButton->isEnabled());
    EXPECT_EQ(packed.loadResultsButton->fieldFile(), "dummy");

    // Step 1 has its geometry and solution, step 2 has no file at all and step 3 has both
    // solutions but no geometry file. All three are named in the map below.
    ResultPage steps = result("Tensivar:SolveKestraneLD", "ld", {"g1.tst", "s1.zur", "s3.zur", "d3.zur"});
    // Release 5 reads one "StepN:" block of keys for each step. The result with release 4 further
    // down keeps the same data in flat, numbered keys.
    steps.header.setReleaseNumber(5);
    for (int n = 1; n <= 3; ++n) {
        const QString block = QString("Step%1:").arg(n);
        steps.resultMap.put(block + "Time", QString::number(0.5 * n));
        steps.resultMap.put(block + "DeformedGeometry", QString("g%1.tst").arg(n));
        steps.resultMap.put(block + "TensivarSolution", QString("s%1.zur").arg(n));
        steps.resultMap.put(block + "TensivarSolutionDef", QString("d%1.zur").arg(n));
    }
    KestraneVTab series(steps);
    ASSERT_EQ(series.stepBoxes.size(), 3u);
    // All three steps are listed, although none of the files of step 2 exist.
    EXPECT_EQ(series.stepChoice->count(), 3);
    EXPECT_EQ(series.stepBoxes[2]->title(), "Step 3");
    EXPECT_FALSE(series.stepBoxes[0]->isHidden());
    EXPECT_TRUE(series.stepBoxes[2]->isHidden());
    // Step 1 has no deformed solution file: its row shows "unavailable".
    EXPECT_TRUE(series.deformedSolutionButtons[0]->isHidden());
    EXPECT_FALSE(series.solutionButtons[0]->isHidden());
    // The choice swaps the boxes: the box of step 3 appears and that of step 1 is hidden, so one
    // step is shown at a time.
    series.stepChoice->setCurrentIndex(2);
    EXPECT_FALSE(series.stepBoxes[2]->isHidden());
    EXPECT_TRUE(series.stepBoxes[0]->isHidden());
    EXPECT_EQ(series.solutionButtons[2]->fieldFile(), steps.resultFolderPath + "/s3.zur");
    EXPECT_EQ(series.deformedSolutionButtons[2]->fieldFile(), steps.resultFolderPath + "/d3.zur");
    // The deformed solution belongs to the deformed geometry, so its button names that structure
    // and loads it first. The name is kept even though g3.tst does not exist here.
    EXPECT_EQ(series.deformedSolutionButtons[2]->structureFile(), steps.resultFolderPath + "/g3.tst");
    EXPECT_TRUE(series.deformedSolutionButtons[2]->loadStructureFirst());

    ResultPage older = result("Tensivar:SolveKestraneLD", "old", {"s1.zur", "d1.zur", "s2.zur", "g2.tst"});
    older.header.setReleaseNumber(4);
    // The list begins with time 0, for which there is no solution. Three times therefore give two
    // entries, and the first reads 0.5 and belongs to the keys ending in 1.
    older.resultMap.put("TimeSteps", QStringList{"0", "0.5", "1"});
    older.resultMap.put("TensivarSolution1", "s1.zur");
    older.resultMap.put("TensivarSolutionDef1", "d1.zur");
    older.resultMap.put("TensivarSolution2", "s2.zur");
    older.resultMap.put("DeformedGeometry2", "g2.tst");
    KestraneVTab oldSeries(older);
    EXPECT_EQ(oldSeries.stepChoice->count(), 2);
    EXPECT_EQ(oldSeries.stepChoice->itemText(0), "0.5");
    EXPECT_EQ(oldSeries.solutionButtons[0]->fieldFile(), older.resultFolderPath + "/s1.zur");
    // The file d1.zur exists, but no deformed geometry is named for step 1, so its deformed
    // solution is not offered.
    EXPECT_TRUE(oldSeries.deformedSolutionButtons[0]->isHidden());
    ASSERT_EQ(oldSeries.stepBoxes.size(), 2u);
    EXPECT_EQ(oldSeries.stepBoxes[0]->findChild<LoadTstVTabButton*>(), nullptr);
    ASSERT_NE(oldSeries.stepBoxes[1]->findChild<LoadTstVTabButton*>(), nullptr);
    EXPECT_EQ(oldSeries.stepBoxes[1]->findChild<LoadTstVTabButton*>()->file(), older.resultFolderPath + "/g2.tst");
    oldSeries.stepChoice->setCurrentIndex(1);
    EXPECT_EQ(oldSeries.solutionButtons[1]->fieldFile(), older.resultFolderPath + "/s2.zur");
    // Step 2 is the opposite case: it has its deformed geometry but no deformed solution, and that
    // row is hidden too.
    EXPECT_TRUE(oldSeries.deformedSolutionButtons[1]->isHidden());

    ResultPage single = result("Tensivar:SolveKestraneLD", "one", {"s.zur"});
    single.header.setReleaseNumber(5);
    // With these two inputs the solution key carries no step number. The tab then shows a single
    // box titled "One Step" and leaves the deformed button on its placeholder.
    single.inputMap.put("SolverData:Experiment", "ComplexLoad");
    single.inputMap.put("SolverData:TimeStepMode", "Single");
    single.resultMap.put("TensivarSolution", "s.zur");
    KestraneVTab one(single);
    ASSERT_EQ(one.stepBoxes.size(), 1u);
    EXPECT_EQ(one.stepBoxes[0]->title(), "One Step");
    EXPECT_EQ(one.solutionButtons[0]->fieldFile(), single.resultFolderPath + "/s.zur");
    EXPECT_EQ(one.deformedSolutionButtons[0]->fieldFile(), "dummy");

    // This command has a row in the dispatch, but its tab stays empty.
    KestraneVTab abaqus(result("Tensivar:SolveAbaqus", "abq", {}));
    EXPECT_TRUE(abaqus.findChildren<QWidget*>().isEmpty());
}

// Stands in for the PMA mesh load and keeps the file it was given.
class PmaLoadStandIn : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tensivar:LoadPMA"); }
    bool run() override
    {
        loaded() << m_file;
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        m_file = map.getString(QStringLiteral("FileName"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("FileName"), m_file);
        return true;
    }
    static QStringList& loaded()
    {
        static QStringList files;
        return files;
    }

private:
    QString m_file;
};

// Keeps the module words of the runs it is told about.
class ModuleRunWindow : public WindowHost
{
public:
    void raiseAfterProgress(QWidget*) override {}
    QAction* show2DViewAction() const override { return nullptr; }
    QAction* show3DViewAction() const override { return nullptr; }
    void beginModuleRun(const QString& module) override { runs << "begin " + module; }
    void endModuleRun(const QString& module) override { runs << "end " + module; }
    void refresh() override {}
    void refreshStructureControls() override {}
    QStringList runs;
};

TEST_F(ResultTabsTest, PmaButtonsLoadTheMeshUnderTheElasticityModule)
{
    static const CmdTableEntry standIn[] = {{"Tensivar:LoadPMA", [] { return static_cast<Cmd*>(new PmaLoadStandIn); }, false}};
    addCommandTable(standIn, std::size(standIn));
    PmaLoadStandIn::loaded().clear();
    ResultPage voxel = result("Tensivar:SolveKestraneVOX", "pma", {"PMA_StrainEquivalence.stl", "PMA_EnergyEquivalence.stl"});
    KestraneVTab tab(voxel);
    // Nothing passes this window to the tab; the run reports to it as the current window host. It
    // therefore has to exist before the clicks.
    ModuleRunWindow window;
    tab.strainPmaButton->click();
    tab.energyPmaButton->click();
    EXPECT_EQ(PmaLoadStandIn::loaded(), QStringList({voxel.resultFolderPath + "/PMA_StrainEquivalence.stl",
                                                     voxel.resultFolderPath + "/PMA_EnergyEquivalence.stl"}));
    // Each click must close its run before the next one opens, which gives two separate pairs and
    // not one nested in the other.
    EXPECT_EQ(window.runs, QStringList({"begin Tensivar", "end Tensivar", "begin Tensivar", "end Tensivar"}));
}

// The same stand-in under the orientation-arrow load's name.
class ArrowsLoadStandIn : public PmaLoadStandIn
{
public:
    QString name() override { return QStringLiteral("Filomant:LoadOrientationArrows"); }
};

TEST_F(ResultTabsTest, OrientationArrowsLoadUnderTheFibreModule)
{
    static const CmdTableEntry standIn[] = {
        {"Filomant:LoadOrientationArrows", [] { return static_cast<Cmd*>(new ArrowsLoadStandIn); }, false}};
    addCommandTable(standIn, std::size(standIn));
    PmaLoadStandIn::loaded().clear();
    ResultPage fibres = result("Filomant:FiberParameterEstimator", "arrows", {"OrientationArrows.stl"});
    FiberOrientationVTab tab(fibres);
    ModuleRunWindow window;
    QPushButton* arrows = nullptr;
    // The tab does not name this button as a member here, so it is found by its text; the
    // assertion below stops the test if that text changes.
    for (QPushButton* button : tab.findChildren<QPushButton*>())
        if (button->text() == "Load 3D Orientation Arrows")
            arrows = button;
    ASSERT_NE(arrows, nullptr);
    arrows->click();
    EXPECT_EQ(PmaLoadStandIn::loaded(), QStringList({fibres.resultFolderPath + "/OrientationArrows.stl"}));
    EXPECT_EQ(window.runs, QStringList({"begin Filomant", "end Filomant"}));
}

TEST_F(ResultTabsTest, TwoPhaseTabsListStepsWithPressuresAndStates)
{
    // Names like these carry the radius in the token: "Drainage_000012.tst" has 19 characters, and
    // the six that end four before the end are "000012".
    const QStringList stepFiles = {"Drainage_000004.tst", "Drainage_000012.tst", "Drainage_000016.tst",
                                   "Drainage_000020.tst", "Imbibition_000001.tst", "sat.pas"};
    const auto entries = [](const ImbuvarVTab& tab) {
        QStringList texts;
        for (int i = 0; i < tab.steps->count(); ++i)
            texts << tab.steps->itemText(i);
        return texts;
    };
    ResultPage drainage = result("Imbuvar:CapillaryPressure", "cp", stepFiles);
    // Mode 4 lists the drainage files and mode 2, further down, the imbibition file. Both kinds
    // lie in the same folder, so the prefix has to sort them.
    drainage.inputMap.put("Mode", 4);
    drainage.resultMap.put("SolutionFile", "sat.pas");
    drainage.resultMap.put("Pressure", QStringList{"100", "200", "300"});
    // Radii and pressures belong together by position. Step 000012 matches the third radius, 12,
    // and so shows the third pressure, 300, although it is the second entry of the list.
    drainage.resultMap.put("RadiusVoxel", QStringList{"4", "8", "12"});
    ImbuvarVTab later(drainage);
    EXPECT_EQ(later.solutionLabel->text(), "Solution File: sat.pas");
    EXPECT_TRUE(later.loadResultsButton->isEnabled());
    // Three pressures: three of the four drainage steps; 16 matches no radius.
    EXPECT_EQ(entries(later), QStringList({"Drainage_000004.tst Pressure: - 100 Pa",
                                           "Drainage_000012.tst Pressure: - 300 Pa",
                                           "Drainage_000016.tst Pressure: - 100 Pa"}));
    // The entry keeps the bare file name as its data, because its text also holds the pressure and
    // cannot serve as a path.
    EXPECT_EQ(later.steps->itemData(1).toString(), "Drainage_000012.tst");

    // The same result with a header of release 2014 must give its first step 300 Pa, the last
    // pressure of the list, where the header used before gave 100.
    FileHeader old;
    old.parse("Release 2014\nRevision 1\n");
    ASSERT_EQ(old.getReleaseText(), "2014");
    drainage.header = old;
    ImbuvarVTab older(drainage);
    EXPECT_EQ(entries(older).first(), "Drainage_000004.tst Pressure: - 300 Pa");

    drainage.inputMap.put("Mode", 2);
    ImbuvarVTab imbibition(drainage);
    EXPECT_EQ(imbibition.steps->count(), 1);
    EXPECT_TRUE(imbibition.steps->itemText(0).startsWith("Imbibition_000001.tst"));
    // "a.tst" leaves one character before its suffix, too few for a token of six. A null string
    // compares equal to "", so this check covers the null result.
    EXPECT_EQ(ImbuvarVTab::stepToken("a.tst"), "");

    // The .tst files make the states, S050 and S070, and S070 has no field file. The command
    // decides the suffix of the field: .vap for permeability here and .hht for diffusivity at the
    // end.
    ResultPage relative = result("Imbuvar:RelativePermeability", "rel", {"S050.tst", "S050.vap", "S070.tst"});
    RelativePropVTab states(relative);
    EXPECT_EQ(states.loadButton->text(), "Load .tst and .vap");
    ASSERT_EQ(states.states->count(), 2);
    EXPECT_EQ(states.states->itemText(0), "S050");
    SettingsMap& settings = SettingsStore::instance().current;
    settings.clear();
    {
        BoxLog log;
        states.states->setCurrentIndex(1);
        states.loadTstFile();
    }
    EXPECT_EQ(settings.getString("Tessaro:LoadFile:FileName"), relative.resultFolderPath + "/S070.tst");
    // S070.vap does not exist, so loading this state must stop after the structure and ask for no
    // field.
    EXPECT_FALSE(settings.contains("Tessaro:LoadVolumeField:FileName"));
    // A state with its field file loads the structure, then the field.
    settings.clear();
    {
        BoxLog log;
        states.states->setCurrentIndex(0);
        states.loadTstFile();
    }
    EXPECT_EQ(settings.getString("Tessaro:LoadFile:FileName"), relative.resultFolderPath + "/S050.tst");
    EXPECT_EQ(settings.getString("Tessaro:LoadVolumeField:FileName"), relative.resultFolderPath + "/S050.vap");
    // A page without any folder or file is enough here, as the suffix follows from the command
    // name.
    EXPECT_EQ(RelativePropVTab(pageFor("Imbuvar:RelativeDiffusivity")).fieldSuffix, ".hht");
}

// Loads the saturation result for three process names and reads back the renderer state. Pressure
// must give the colour and a saturation field the clipping, with the clip direction and value
// taken from the process.
TEST_F(ResultTabsTest, SaturationResultsSetTheVolumeRendererToReplayTheProcess)
{
    ResultPage page = result("Imbuvar:CapillaryPressure", "cpr", {"sat.pas"});
    page.resultMap.put("SolutionFile", "sat.pas");
    // Makes a field of one voxel whose range is set by hand, so the limits are known without
    // computing a statistic. The renderer settings are expected to follow from min and max.
    const auto addField = [](const QString& name, float lo, float hi, int slot) {
        auto f = std::make_unique<VolumeField>(1, 1, 1, VolumeField::CENTERED);
        f->setName(name);
        f->fill(lo);
        f->min = lo;
        f->max = hi;
        TS::instance().setVolumeField(std::move(f), slot);
    };
    addField("Pressure", 0.0f, 5.0f, 0);
    addField("Saturation", 0.25f, 0.75f, 1);
    RcScalarKernelState& volume = Renderer3D::instance().isosurface();
    struct Case
    {
        const char* variant;
        bool nonWettingField;
        const char* clipField;
        const char* clipMode;
        // Imbibition expects the upper limit of the clip field, 0.75, and drainage the lower one,
        // 0.25 or 0.125. All are sums of powers of two, so they pass from float to double without
        // rounding.
        double isovalue;
    };
    for (const Case& c : {Case{"Imbibition II - True Curvature, SB", false, "Saturation", "GREATER_EQUAL", 0.75},
                          Case{"Drainage I", false, "Saturation", "SMALLER_EQUAL", 0.25},
                          Case{"Drainage II", true, "Saturation (NWP)", "SMALLER_EQUAL", 0.125}}) {
        // The third field stays in memory once added, so the case that needs it has to come last.
        // With it present, clipping moves to that field and its own minimum, 0.125.
        if (c.nonWettingField)
            addField("Saturation (NWP)", 0.125f, 0.5f, 2);
        page.subtitle = c.variant;
        ImbuvarVTab tab(page);
        tab.loadFile();
        EXPECT_EQ(volume.colorField.value(), "Pressure") << c.variant;
        EXPECT_EQ(volume.clipField.value(), c.clipField) << c.variant;
        EXPECT_EQ(volume.clipMode.value(), c.clipMode) << c.variant;
        EXPECT_DOUBLE_EQ(volume.isovalue.value(), c.isovalue) << c.variant;
    }

    // Another structure: the box, and the renderer keeps its settings.
    page.hash = 77;
    // The value 3.0 comes from none of the cases above. Finding it unchanged afterwards shows that
    // a refused load does not touch the renderer.
    volume.isovalue.set(3.0);
    ImbuvarVTab other(page);
    {
        BoxLog log;
        other.loadFile();
        EXPECT_TRUE(log.text().contains("Results do not fit to current geometry.")) << log.text().toStdString();
    }
    EXPECT_DOUBLE_EQ(volume.isovalue.value(), 3.0);
    // The volume fields belong to the shared core object and would otherwise still be there for
    // the next test.
    TS::instance().clearVolumeFields();
}

TEST_F(ResultTabsTest, FilterTabResolvesTheChosenTimeAndLoadsTheBatchRange)
{
    ResultPage filter = result("Colamer:LifeTimeMultiPass", "filter",
                               {"s0.tst", "s2.tst", "v2.tvf", "m2.vap", "m0.vap", "s6.tst", "v6.tvf"});
    filter.resultMap.put("NumberOfBatches", 6);
    filter.resultMap.put("FlowDirection", 1);
    // Data are recorded for the times 0, 2 and 6 alone, and some of the named files do not exist,
    // such as m6.vap. The tab has to handle batches between two records as well as names without a
    // file.
    for (int n : {0, 2, 6}) {
        filter.resultMap.put(QString("Time%1:StructureFile").arg(n), QString("s%1.tst").arg(n));
        filter.resultMap.put(QString("Time%1:VolumeFractionsFile").arg(n), QString("v%1.tvf").arg(n));
        filter.resultMap.put(QString("Time%1:MomentsFile").arg(n), QString("m%1.vap").arg(n));
    }
    FilterVTab tab(filter, 0);
    // Nothing is recorded for batch 3. The tab must show the files of time 2, the last record
    // before it, and not those of time 6.
    tab.batchRange->first()->setValue(3);
    EXPECT_EQ(tab.fieldLabels[0]->text(), "s2.tst");
    EXPECT_EQ(tab.fieldLabels[2]->text(), "m2.vap");
    EXPECT_FALSE(tab.fieldChecks[3]->isEnabled());
    EXPECT_EQ(tab.fieldChecks[0]->text(), "Loaded Filter");

    // Rows 1 and 2 exclude each other in both directions. The clicks go through the widgets, so
    // the tab's own handling of a change is part of the check.
    tab.fieldChecks[1]->click();
    tab.fieldChecks[2]->click();
    EXPECT_FALSE(tab.fieldChecks[1]->isChecked());
    EXPECT_TRUE(tab.fieldChecks[2]->isChecked());
    tab.fieldChecks[1]->click();
    EXPECT_FALSE(tab.fieldChecks[2]->isChecked());

    // Button 0 selects the start. Row 1 must then be unticked as well as hidden, since a tick on a
    // hidden row would still take part in the load, and there are no particles to choose yet.
    tab.timeGroup->button(0)->click();
    EXPECT_EQ(tab.fieldLabels[0]->text(), "s0.tst");
    EXPECT_EQ(tab.fieldChecks[0]->text(), "Filter");
    EXPECT_TRUE(tab.fieldChecks[1]->isHidden());
    EXPECT_FALSE(tab.fieldChecks[1]->isChecked());
    EXPECT_FALSE(tab.particlesBox->isEnabled());
    EXPECT_FALSE(tab.batchWidget->isEnabled());
    // Button 2 selects the end, which resolves to the record of time 6.
    tab.timeGroup->button(2)->click();
    EXPECT_EQ(tab.fieldLabels[1]->text(), "v6.tvf");
    // Going back to the chosen batch shows row 1 again but must not bring its old tick back.
    tab.timeGroup->button(1)->click();
    EXPECT_FALSE(tab.fieldChecks[1]->isHidden());
    EXPECT_FALSE(tab.fieldChecks[1]->isChecked());

    // No field is ticked at this point, so without particles there is nothing to load and the
    // button is disabled. Choosing a particle kind enables it again.
    tab.particlesGroup->button(0)->click();
    EXPECT_FALSE(tab.loadButton->isEnabled());
    tab.particlesGroup->button(1)->click();
    EXPECT_TRUE(tab.loadButton->isEnabled());
    // The range from 2 to 5 includes both ends, so the command must get the batches 2, 3, 4 and 5
    // and the first of them as the offset.
    tab.batchRange->first()->setValue(2);
    tab.batchRange->second()->setValue(5);
    SettingsMap& settings = SettingsStore::instance().current;
    settings.clear();
    {
        BoxLog log;
        tab.loadFiles();
    }
    // Batches are found through a mask and a list of numbers, unlike the particle button, which
    // sends a list of files.
    EXPECT_EQ(settings.getString("Tessaro:LoadParticles:Mode"), "FileMask");
    EXPECT_EQ(settings.getString("Tessaro:LoadParticles:FileMask"), filter.resultFolderPath + "/Batch#####/Trajectories.tpt");
    EXPECT_EQ(settings.getUIntVector("Tessaro:LoadParticles:ValueList"), std::vector<std::uint32_t>({2, 3, 4, 5}));
    EXPECT_EQ(settings.getInt("Tessaro:LoadParticles:BatchOffset"), 2);
    EXPECT_EQ(settings.getInt("Tessaro:LoadParticles:FlowDirection"), 1);
    // The structure fits (both hashes 0), so it is not loaded again.
    EXPECT_FALSE(settings.contains("Tessaro:LoadFile:FileName"));

    // The argument 1 is the one the dispatch gives for the single-pass command. It hides rows 0
    // and 3 and keeps row 2.
    FilterVTab element(filter, 1);
    EXPECT_TRUE(element.fieldChecks[0]->isHidden());
    EXPECT_TRUE(element.fieldChecks[3]->isHidden());
    EXPECT_FALSE(element.fieldChecks[2]->isHidden());
}

// Checks what the filter tab loads before the particles. It loads nothing if the result fits, the
// result's own structure if it does not, and the ticked structure of row 0 if there is one. A
// failed load must end the whole click.
TEST_F(ResultTabsTest, FilterTabLoadsAStructureFirstAndStopsWhenThatFails)
{
    ResultPage filter = result("Colamer:LifeTimeMultiPass", "fitfilter", {});
    const QString good = filter.resultFolderPath + "/s0.tst";
    const std::int32_t hash = savedStructure(good);
    filter.resultMap.put("NumberOfBatches", 2);
    filter.resultMap.put("Time0:StructureFile", "s0.tst");
    SettingsMap& settings = SettingsStore::instance().current;
    struct Case
    {
        const char* what;
        std::int32_t hash;  // of the result; the empty memory has 0
        // The structure the result names as its own. It is chosen to differ from the file of row 0
        // in the third case, so the loaded name tells which of the two was used.
        QString structureFile;
        bool chooseRow0;
        QString loaded;  // empty: none
        // False if the click has to stop before the particle load. The key for the particle mode
        // then must not be in the settings.
        bool particlesAsked;
    };
    const std::vector<Case> cases = {
        {"fits", 0, good, false, "", true},
        {"does not fit", hash, good, false, good, true},
        {"row 0 chosen", 0, filter.resultFolderPath + "/none.tst", true, good, true},
        {"own structure missing", hash, filter.resultFolderPath + "/none.tst", false,
         filter.resultFolderPath + "/none.tst", false},
    };
    for (const Case& c : cases) {
        // Each case starts from the empty memory with hash 0, because the loads of earlier cases
        // would change which result fits.
        TS::instance().deleteVG();
        ResultPage p = filter;
        p.hash = c.hash;
        p.structureFilePath = c.structureFile;
        FilterVTab tab(p, 0);
        // Time 0 is the only record, so batch 1 resolves to it and row 0 offers s0.tst, which the
        // assertion below relies on.
        tab.batchRange->first()->setValue(1);
        ASSERT_TRUE(tab.fieldChecks[0]->isEnabled()) << c.what;
        if (c.chooseRow0)
            tab.fieldChecks[0]->click();
        settings.clear();
        {
            BoxLog log;
            tab.loadFiles();
        }
        // In the last case the name is recorded although the file does not exist, because the load
        // is tried. The hash then still differs, and the particles are not asked for.
        EXPECT_EQ(settings.getString("Tessaro:LoadFile:FileName"), c.loaded) << c.what;
        EXPECT_EQ(settings.contains("Tessaro:LoadParticles:Mode"), c.particlesAsked) << c.what;
    }
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
