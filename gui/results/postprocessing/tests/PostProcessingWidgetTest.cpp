/*
 * Checks the result panels from the factory that picks them to the command run that Apply starts.
 * The fixture registers command tables, installs a viewer factory and writes small result files
 * into the project folder, which the tests read back as stored results. Some tests look at widgets
 * alone: which inputs exist, which are grey or hidden and what they write into a map. Others click
 * Apply and compare the global settings, the message boxes and the bytes of the file. Fixture
 * teardown has to undo the shared state, because settings, results and configuration live in
 * singletons.
 */
#include "gui/results/postprocessing/PostProcessingWidget.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/results/ResultInfo.h"
#include "core/text/TextFormat.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/results/postprocessing/ChordLengthWidget.h"
#include "gui/results/postprocessing/FlowWidget.h"
#include "gui/results/postprocessing/KestraneLDWidget.h"
#include "gui/results/postprocessing/PoreSizeWidget.h"
#include "gui/results/postprocessing/RelativePropWidget.h"
#include "modules/twophase/commands/ValueChoices.h"
#include "gui/results/postprocessing/VolumeHistogramPostWidget.h"
#include "gui/results/viewer/ResultViewer.h"
#include "gui/results/viewer/ResultViewerWindows.h"
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/poreanalysis/commands/ChordLengthCmd.h"
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"
#include "modules/statistics/commands/ComponentAnalysisCmd.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

using testing::BoxLog;

// Gives the tables a plain function for a command type with a default constructor. Commands that
// need arguments use a lambda instead, with a cast so that its return type is Cmd*.
template <typename T>
Cmd* make()
{
    return new T;
}

const CmdTableEntry poreSizeCommands[] = {
    {"Lacuvar:GeometricPSD", make<LacuvarPSDCmd>, false},
    {"Lacuvar:PorosimetryPSD", make<LacuvarMIPCmd>, false},
    {"Hydrelo:SolveDORizize",
     [] { return static_cast<Cmd*>(new DORizizeCmd("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes)); }, false},
};

// The commands whose twins read the options of the later panels; the
// watershed stays out, so its name is one the factory does not know.
const CmdTableEntry twinCommands[] = {
    {"Imbuvar:CapillaryPressure", make<CapillaryPressureCmd>, false},
    {"Imbuvar:RelativePermeability", make<RelativePermCmd>, false},
    {"Imbuvar:RelativeDiffusivity", make<RelativeDiffCmd>, false},
    {"Imbuvar:RelativeConductivity", [] { return static_cast<Cmd*>(new RelativeConductCmd(false)); }, false},
    {"Imbuvar:RelativeElectricConductivity", [] { return static_cast<Cmd*>(new RelativeConductCmd(true)); },
     false},
    {"Lacuvar:ChordLengthDistribution", make<ChordLengthCmd>, false},
    {"Substrel:ComponentAnalysis", make<ComponentAnalysisCmd>, false},
    {"Substrel:AnalyzeObjects", make<AnalyzeObjectsCmd>, false},
};

// Objects passed to deleteLater() die only when their event is delivered. No event loop runs in
// the tests, so the event is sent by hand.
void deleteDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Base of the tests below. It keeps the command tables, the viewer factory and two writers for
// stored results in one place.
class PostProcessingWidgetTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        addCommandTable(poreSizeCommands, std::size(poreSizeCommands));
        addCommandTable(twinCommands, std::size(twinCommands));
        // Starts with no results left over from earlier tests, then installs the factory that
        // builds viewers for results added later.
        TS::instance().clearResults();
        TS::instance().setResultViewerFactory(&windows);
    }
    void TearDown() override
    {
        // Results go first, while the viewer factory is still in place. The pointer to it must be
        // cleared before the fixture ends, since windows is a member. Deferred deletions are sent
        // last, so that widgets dropped by these steps are gone before the next test.
        TS::instance().clearResults();
        TS::instance().setResultViewerFactory(nullptr);
        deleteDeferred();
        // Undoes the mode that the Apply test switches on.
        Config::instance().setMode(false, false);
    }

    // A stored geometric pore size result of two bins whose last options
    // were a fixed x range in metres.
    ResultPage writePoreSizeResult(const QString& command = "Lacuvar:GeometricPSD")
    {
        ResultPage page;
        page.resultFilePath = project + "/psd.tsr";
        page.resultFolderPath = project + "/psd";
        page.commandName = command;
        page.moduleName = "Lacuvar";
        page.resultInfoPage = "old report";
        page.inputMap.put("BinSize", 1.0);
        // The two bins agree with each other: fractions 0.25 and 0.75 add up to 1.0 in the
        // cumulative list, and the volumes 1e-18 and 3e-18 stand in the same ratio of one to
        // three.
        page.resultMap.put("MinDiameter", std::vector<double>{2e-6, 0.0});
        page.resultMap.put("MaxDiameter", std::vector<double>{4e-6, 2e-6});
        page.resultMap.put("MeanDiameter", std::vector<double>{3e-6, 1e-6});
        page.resultMap.put("VolumeFraction", std::vector<double>{0.25, 0.75});
        page.resultMap.put("VolumeFractionCumulative", std::vector<double>{0.25, 1.0});
        page.resultMap.put("VolumeAbsolute", std::vector<double>{1e-18, 3e-18});
        page.resultMap.put("dVdLogDiameter", std::vector<double>{0.5, 0.0});
        page.resultMap.put("Weight", 1e-9);
        // Stored the way saveParameters() writes it: the block "Histogram" inside "Parameters".
        // The x maximum of 0.0001 is the value the later tests follow through units and runs.
        page.postProcessingMap.readString("<Parameters>\n<Histogram>\n"
                                          "RelativeHistogram Volume\nLengthUnit m\nFractionUnit Fraction\n"
                                          "DrawStyle Bars\nXAxisRange MinMax\nXAxisMinValue 0\n"
                                          "XAxisMaxValue 0.0001\nYAxisRange Auto\nLogScaleX true\n"
                                          "</Histogram>\n</Parameters>\n");
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        // EXPECT instead of ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        // Read back from the file, so that the tests work with what was stored and not with the
        // page in memory.
        return ResultPage(page.resultFilePath);
    }

    // A stored result of the command with the given parameter map and the
    // given "Parameters" block of its post-processing map.
    ResultPage writeResult(const QString& command, const QString& parameters, const SettingsMap& input = {})
    {
        ResultPage page;
        page.resultFilePath = project + "/stored.tsr";
        page.resultFolderPath = project + "/stored";
        page.commandName = command;
        // The part before the first colon: "Imbuvar:CapillaryPressure" gives "Imbuvar".
        page.moduleName = command.section(':', 0, 0);
        page.resultInfoPage = "old report";
        page.inputMap = input;
        // One arbitrary value, so that the result block is not empty. No check in these tests
        // reads it.
        page.resultMap.put("Value", 1.0);
        EXPECT_TRUE(page.postProcessingMap.readString(parameters));
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        return ResultPage(page.resultFilePath);
    }

    // Declared in the fixture so that it outlives the results of a test; TearDown() takes its
    // address out of the core again.
    ResultViewerWindows windows;
};

// Finds an input by the key it writes, which does not depend on its label or position. Gives null
// when the panel has no such input, so callers check before use.
ComboInput* comboOfKey(QWidget* panel, const QString& key)
{
    for (ComboInput* combo : panel->findChildren<ComboInput*>())
        if (combo->key == key)
            return combo;
    return nullptr;
}

// Pages here carry little more than a command name, so the panels must also be constructible from
// empty maps. Names that have no panel must give null.
TEST_F(PostProcessingWidgetTest, FactoryGivesThePanelOfTheCommand)
{
    const struct
    {
        const char* command;
        // The name from the meta object, with its namespace. It tells the exact class, which a
        // cast to a base type would not; null means that no panel is expected.
        const char* className;
    } rows[] = {
        {"Lacuvar:WaterShed", "tessaro::WaterShedPostWidget"},
        {"Substrel:ComponentAnalysis", "tessaro::ComponentPostWidget"},
        {"Lacuvar:GeometricPSD", "tessaro::PoreSizeWidget"},
        {"Lacuvar:PorosimetryPSD", "tessaro::PoreSizeWidget"},
        {"Lacuvar:ChordLengthDistribution", "tessaro::ChordLengthWidget"},
        {"Hydrelo:SolveDORizize", "tessaro::FlowWidget"},
        {"Hydrelo:SolveRamixNavierStokesBrinkman", "tessaro::FlowWidget"},
        {"Hydrelo:SolveForchheimer", nullptr},
        {"Imbuvar:CapillaryPressure", "tessaro::CapillaryPressureWidget"},
        {"Imbuvar:RelativePermeability", "tessaro::RelativePropWidget"},
        {"Imbuvar:RelativeConductivity", "tessaro::RelativePropWidget"},
        {"Imbuvar:RelativeElectricConductivity", "tessaro::RelativePropWidget"},
        {"Imbuvar:RelativeDiffusivity", "tessaro::RelativePropWidget"},
        {"Tensivar:SolveKestraneVOX", "tessaro::KestraneVOXWidget"},
        {"Tensivar:SolveKestraneLD", "tessaro::KestraneLDWidget"},
        {"Tensivar:SolveKestraneAF", "tessaro::KestraneAFWidget"},
        {"Substrel:AnalyzeObjects", nullptr},
        {"Imbuvar:DynamicSaturation", nullptr},
        {"lacuvar:watershed", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        ResultPage page;
        page.commandName = row.command;
        // The panel has no parent, so the test owns it and frees it at the end of the pass.
        std::unique_ptr<PostProcessingWidget> panel(createPostProcessingWidget(page));
        if (!row.className) {
            EXPECT_EQ(panel, nullptr);
            continue;
        }
        ASSERT_NE(panel, nullptr);
        EXPECT_STREQ(panel->metaObject()->className(), row.className);
        EXPECT_EQ(panel->applyButton()->text(), "Apply ...");
        // Options, then the button, then an empty stretching row that keeps
        // both at the top.
        auto* grid = qobject_cast<QGridLayout*>(panel->layout());
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->itemAtPosition(0, 0), nullptr);
        EXPECT_NE(grid->itemAtPosition(0, 0)->layout(), nullptr);
        ASSERT_NE(grid->itemAtPosition(1, 0), nullptr);
        EXPECT_EQ(grid->itemAtPosition(1, 0)->widget(), panel->applyButton());
        ASSERT_NE(grid->itemAtPosition(2, 0), nullptr);
        auto* filler = qobject_cast<QLabel*>(grid->itemAtPosition(2, 0)->widget());
        ASSERT_NE(filler, nullptr);
        EXPECT_TRUE(filler->text().isEmpty());
        EXPECT_EQ(grid->rowStretch(2), 1);
        EXPECT_EQ(grid->rowStretch(0), 0);
    }
    // The same command gave null in the table above. With stored object volumes it gets a panel,
    // so the choice depends on the result as well as on the name.
    ResultPage objects;
    objects.commandName = "Substrel:AnalyzeObjects";
    objects.resultMap.put("ObjectVolume", std::vector<double>{1, 2});
    std::unique_ptr<PostProcessingWidget> panel(createPostProcessingWidget(objects));
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->metaObject()->className(), "tessaro::AnalyzeObPostWidget");
}

// Follows one x limit through loading, a change of unit, hiding and saving. The y range is stored
// as "Auto", which is also the first entry, so its hidden fields show that readInputs() updates
// visibility without a signal.
TEST_F(PostProcessingWidgetTest, PoreSizePanelIsFilledFromTheStoredParameters)
{
    ResultPage page = writePoreSizeResult();
    std::unique_ptr<PostProcessingWidget> base(createPostProcessingWidget(page));
    auto* panel = qobject_cast<PoreSizeWidget*>(base.get());
    ASSERT_NE(panel, nullptr);
    panel->loadParameters(page.postProcessingMap);
    EXPECT_EQ(panel->xRangeBox()->getCurrentKey(), "MinMax");
    // The panel is not on screen, so isVisible() would be false throughout. isHidden() tells
    // whether a widget was hidden explicitly.
    EXPECT_FALSE(panel->xMaxInput()->isHidden());
    EXPECT_TRUE(panel->yMaxInput()->isHidden());
    EXPECT_EQ(panel->xMaxInput()->text(), "0.0001");

    // Micrometres show 100 but still write metres.
    panel->lengthUnitBox()->setCurrentIndex(1);
    EXPECT_EQ(panel->xMaxInput()->text(), "100");
    EXPECT_EQ(panel->xMaxInput()->unit, micrometreText());
    // Going back to "Automatic" hides the limit but must not lose it: the map below still has to
    // contain its value.
    panel->xRangeBox()->setCurrentIndex(0);
    EXPECT_TRUE(panel->xMaxInput()->isHidden());

    SettingsMap written;
    panel->saveParameters(written);
    // Opens both nested blocks at once, with a colon between the names.
    written.push("Parameters:Histogram");
    // 100 micrometres have to arrive as 0.0001 m, as the unit changes the display and not the
    // stored quantity.
    EXPECT_DOUBLE_EQ(written.getDouble("XAxisMaxValue"), 0.0001);
    EXPECT_EQ(written.getString("LengthUnit"), "micron");
    EXPECT_EQ(written.getString("FractionUnit"), "Fraction");
    EXPECT_EQ(written.getString("RelativeHistogram"), "Volume");
    EXPECT_EQ(written.getString("DrawStyle"), "Bars");
    EXPECT_TRUE(written.getBool("LogScaleX"));
}

// Unlike the histogram panels, this one writes straight to the top of the map. The inputs not
// touched here must give the key word of their first choice.
TEST_F(PostProcessingWidgetTest, CapillaryPressurePanelWritesKeyWordsWithoutABlock)
{
    ResultPage page;
    page.commandName = "Imbuvar:CapillaryPressure";
    std::unique_ptr<PostProcessingWidget> panel(createPostProcessingWidget(page));
    ASSERT_NE(panel, nullptr);
    const auto combos = panel->findChildren<ComboInput*>();
    ComboInput* pressure = nullptr;
    for (ComboInput* combo : combos)
        if (combo->key == "PressureUnit")
            pressure = combo;
    ASSERT_NE(pressure, nullptr);
    ASSERT_EQ(pressure->count(), 3);
    EXPECT_EQ(pressure->itemText(1), "cm H20");
    // Entry 1 is shown as "cm H20" but must be written as "CMH20", which tells text and key word
    // apart.
    pressure->setCurrentIndex(1);
    SettingsMap written;
    panel->writeInputs(written);
    EXPECT_EQ(written.getString("PressureUnit"), "CMH20");
    EXPECT_EQ(written.getString("GraphType"), "0");
    EXPECT_EQ(written.getString("PhaseSelection"), "NWP");
    EXPECT_EQ(written.getString("SaturationUnit"), "1");
    const ValueChoices phases = phaseChoices();
    // Offset 1 plus factor -1 times 0.3.
    EXPECT_EQ(phases.offsets[1] + phases.factors[1] * 0.3, 0.7) << "the wetting phase shows 1 - s";
}

// Three panels depend on facts of the stored run: missing load cases grey inputs, small
// deformation turns two rows into text, and a single step hides the rows that describe a curve.
TEST_F(PostProcessingWidgetTest, ElasticityPanelsAdaptToTheStoredRun)
{
    const QColor grey(125, 125, 125);
    // The state is read from the text colour, as the test looks for the grey that marks an input
    // as inactive.
    auto isGrey = [&grey](const QWidget* label) {
        return label->palette().color(QPalette::Active, QPalette::WindowText) == grey;
    };
    ResultPage vox;
    vox.commandName = "Tensivar:SolveKestraneVOX";
    // Starts with the three normal load cases; the shear cases are not stored and therefore count
    // as disabled.
    for (const char* c : {"XX", "YY", "ZZ"})
        vox.inputMap.put(QStringLiteral("SolverData:LoadCaseEnabled") + c, true);
    std::unique_ptr<PostProcessingWidget> normal(createPostProcessingWidget(vox));
    const auto normalInputs = normal->findChildren<DoubleInput*>();
    // One number input is expected, so entry 0 can be taken as the angle resolution here and
    // below.
    ASSERT_EQ(normalInputs.size(), 1);
    EXPECT_TRUE(isGrey(normalInputs[0]->label)) << "the angle resolution needs all six load cases";
    // Only the analysis in the original system works with the normal load
    // cases alone.
    const auto switchesGrey = [&](QWidget* panel) {
        // This list hides the colour of the same name, which does no harm: isGrey holds its own
        // reference to the colour.
        QStringList grey;
        for (BoolInput* box : panel->findChildren<BoolInput*>())
            if (isGrey(box))
                grey << box->key;
        return grey;
    };
    EXPECT_EQ(normal->findChildren<BoolInput*>().size(), 4);
    EXPECT_EQ(switchesGrey(normal.get()), (QStringList{"PMA", "DirectionStiffness", "Norris"}));
    // Adds the shear cases to the same page. The first panel received its page by value and stays
    // as it was, so a second panel is needed to see the change.
    for (const char* c : {"YZ", "XZ", "XY"})
        vox.inputMap.put(QStringLiteral("SolverData:LoadCaseEnabled") + c, true);
    std::unique_ptr<PostProcessingWidget> all(createPostProcessingWidget(vox));
    EXPECT_FALSE(isGrey(all->findChildren<DoubleInput*>()[0]->label));
    EXPECT_TRUE(switchesGrey(all.get()).isEmpty());

    ResultPage ld;
    ld.commandName = "Tensivar:SolveKestraneLD";
    ld.inputMap.put("SolverData:DeformationType", "Large");
    // Material02 is missing and Material16 lies beyond the last number looked up. The expected
    // list therefore skips the gap and leaves out "d".
    ld.resultMap.put("Step0:Material01:a", 1);
    ld.resultMap.put("Step0:Material01:b", 2);
    ld.resultMap.put("Step0:Material03:c", 3);
    ld.resultMap.put("Step0:Material16:d", 4);
    KestraneLDWidget large(ld);
    EXPECT_EQ(large.internalVariableNames(), (QStringList{"Material01_a", "Material01_b", "Material03_c"}));
    // Seven fixed quantities and three internal variables; index 9 is the last of them.
    EXPECT_EQ(large.row(4)->count(), 10);
    EXPECT_EQ(large.row(5)->itemText(9), "Material03_c");
    EXPECT_EQ(large.row(0)->count(), 2);
    EXPECT_EQ(large.row(1)->count(), 3);
    EXPECT_FALSE(large.row(4)->isHidden());
    for (int r : {0, 1}) {
        EXPECT_FALSE(large.row(r)->isHidden()) << r;
        // The mirror is the text shown in place of a fixed combo box, so it stays hidden while
        // there is a real choice.
        EXPECT_TRUE(large.row(r)->mirror->isHidden()) << r;
    }

    // Small deformation: the single definitions are shown as text.
    ld.inputMap.put("SolverData:DeformationType", "Small");
    KestraneLDWidget small(ld);
    const char* const fixedTexts[2] = {"Average Strain", "Nominal"};
    for (int r : {0, 1}) {
        EXPECT_TRUE(small.row(r)->isHidden()) << r;
        EXPECT_FALSE(small.row(r)->mirror->isHidden()) << r;
        EXPECT_EQ(small.row(r)->mirror->text(), fixedTexts[r]);
    }
    EXPECT_FALSE(small.row(4)->isHidden());

    // The page is still set to small deformation, so this also covers a row that is first fixed
    // and then hidden. Row 0 keeps its single choice, row 4 disappears and the stress unit in row
    // 2 remains.
    ld.inputMap.put("SolverData:TimeStepMode", "OneStep");
    KestraneLDWidget oneStep(ld);
    EXPECT_EQ(oneStep.row(0)->count(), 1);
    EXPECT_TRUE(oneStep.row(4)->isHidden());
    EXPECT_FALSE(oneStep.row(2)->isHidden());
    SettingsMap written;
    oneStep.writeInputs(written);
    // A hidden row still writes its value, so the reader of the options finds a strain definition
    // in this case too.
    EXPECT_EQ(written.getString("StrainDefinition"), "AverageStrain");
    EXPECT_EQ(written.getString("StrainUnit"), "Percentage");
}

// X and Y were computed and Z was not, so the box for Z must be disabled while the one for X stays
// enabled.
TEST_F(PostProcessingWidgetTest, ChordLengthPanelDisablesDirectionsTheRunDidNotCompute)
{
    ResultPage page;
    page.commandName = "Lacuvar:ChordLengthDistribution";
    page.inputMap.put("DirectionEnabledX", true);
    page.inputMap.put("DirectionEnabledY", true);
    ChordLengthWidget panel(page);
    // Counts the boxes that were checked; without it the test would pass if neither box existed.
    int seen = 0;
    for (BoolInput* box : panel.findChildren<BoolInput*>()) {
        if (box->text() == "Z" || box->text() == "X") {
            EXPECT_EQ(box->isEnabled(), box->text() == "X");
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(panel.faceGroup()->isEnabled());
    EXPECT_FALSE(panel.volumeGroup()->isEnabled());
    SettingsMap written;
    panel.writeInputs(written);
    // Disabled groups still take part in writing: the face key is expected although the face group
    // cannot be used in this run.
    EXPECT_TRUE(written.contains("YAxis"));
    EXPECT_TRUE(written.contains("FacePXPY"));
}

// Follows a click from the panel to the rewritten file. It checks three places in turn: the global
// settings the command read, the file on disk and the viewer that shows it.
TEST_F(PostProcessingWidgetTest, ApplyRunsTheTwinWhichRewritesTheFileAndRebuildsTheViewer)
{
    TS& core = TS::instance();
    // TearDown() sets this mode back, also when an assertion ends the test early.
    Config::instance().setMode(true, false);
    const ResultPage stored = writePoreSizeResult();
    core.addResult(stored.resultFilePath);
    ResultViewer* viewer = core.resultViewers()[0];
    ASSERT_NE(viewer, nullptr);

    // The panel sits in a page the rebuild drops, as in the viewer.
    QPointer<PostProcessingWidget> panel(createPostProcessingWidget(viewer->page()));
    ASSERT_TRUE(panel);
    panel->setParent(viewer->outerTabs());
    // Loading moves the position inside the map and so needs a non-const one, while the viewer
    // hands out a const page.
    panel->loadParameters(const_cast<ResultPage&>(viewer->page()).postProcessingMap);
    panel->applyButton()->click();

    SettingsMap& global = SettingsStore::instance().current;
    // The run must leave the shared settings at the root. The prefix pushed next is the name of
    // the command in post-processing mode.
    EXPECT_EQ(global.currentPrefix(), "");
    global.push("Lacuvar:GeometricPSD:PostProcessing");
    EXPECT_EQ(global.getString("PostProcessingFile"), stored.resultFilePath);
    // The options are found directly under the prefix, without a "Parameters" block in between.
    EXPECT_EQ(global.getString("Histogram:RelativeHistogram"), "Volume");
    EXPECT_EQ(global.getString("Histogram:XAxisRange"), "MinMax");
    global.resetPrefix();

    // Read anew from disk, so these checks cover the file and not a page in memory.
    const ResultPage rewritten(stored.resultFilePath);
    SettingsMap post = rewritten.postProcessingMap;
    EXPECT_EQ(post.getInt("Plots:NumberOfPlots"), 2);
    EXPECT_EQ(post.getString("Plots:Plot1:YAxisLabel"), "Volume");
    EXPECT_EQ(post.getString("Plots:Plot1:Graph1:DrawStyle"), "Bars");
    EXPECT_TRUE(rewritten.resultInfoPage.contains("Geometric Pore Size Distribution"));
    ASSERT_EQ(core.resultViewers().size(), 1u);
    // The viewer must be the same object with new content, and no second viewer may have been
    // opened for the file.
    EXPECT_EQ(core.resultViewers()[0], viewer);
    EXPECT_TRUE(const_cast<ResultPage&>(viewer->page()).postProcessingMap.contains("Plots:NumberOfPlots"));
    // The old page is deleted later and not during the click, which lets the click handler return
    // first.
    deleteDeferred();
    EXPECT_FALSE(panel) << "the rebuilt viewer drops the old page with its panel";
}

// Writes a style word the command refuses.
class RefusedStylePanel : public PoreSizeWidget
{
public:
    using PoreSizeWidget::PoreSizeWidget;
    // Overwrites the style after the base class has written it. The override is reached from the
    // click handler because writeInputs() is virtual.
    void writeInputs(SettingsMap& map) override
    {
        PoreSizeWidget::writeInputs(map);
        map.put("Histogram:DrawStyle", "Dots");
    }
};

// Covers two ways to fail: a command that refuses its options, and a name for which no command can
// be created. In both cases the stored bytes must stay the same and a critical box must tell the
// reason.
TEST_F(PostProcessingWidgetTest, RefusedOrUnknownTwinLeavesTheFileAsItWas)
{
    const ResultPage stored = writePoreSizeResult();
    const QByteArray before = bytes(stored.resultFilePath);
    ASSERT_FALSE(before.isEmpty());
    // Collects the text of message boxes so that the test can compare it.
    BoxLog boxes;
    RefusedStylePanel refused(stored);
    refused.loadParameters(const_cast<ResultPage&>(stored).postProcessingMap);
    refused.applyButton()->click();
    EXPECT_TRUE(boxes.text().contains(BoxLog::box("Critical", "Lacuvar", "The 'DrawStyle' must be 'Lines' or 'Bars'.")))
        << boxes.text().toStdString();
    EXPECT_EQ(bytes(stored.resultFilePath), before);
    EXPECT_EQ(refused.xMaxInput()->text(), "0.0001") << "the panel keeps what the user entered";

    // A command name the factory does not know runs nothing.
    boxes.clear();
    // Emptied so that the check for the settings entry below sees this attempt alone.
    SettingsStore::instance().current.clear();
    ResultPage unknown = stored;
    // Left out of the registered tables, so createCmd() gives null. runTwin() then returns before
    // it writes to the global settings.
    unknown.commandName = "Lacuvar:WaterShed";
    WaterShedPostWidget watershed(unknown);
    watershed.applyButton()->click();
    EXPECT_TRUE(boxes.text().contains("** Critical **\n Lacuvar\n The command 'Lacuvar:WaterShed' is not available"))
        << boxes.text().toStdString();
    EXPECT_FALSE(SettingsStore::instance().current.contains("Lacuvar:WaterShed:PostProcessing:PostProcessingFile"));
    EXPECT_EQ(bytes(stored.resultFilePath), before);
}

// One panel class serves four commands, so the rows differ in label, unit key and number of units.
// The conductivities have a short label but keep the full name in their key.
TEST_F(PostProcessingWidgetTest, RelativePropertyPanelShowsTheCommandsPropertyAndUnits)
{
    const struct
    {
        const char* command;
        const char* shown;
        const char* unitKey;
        QStringList units;
    } rows[] = {
        {"Imbuvar:RelativePermeability", "Permeability", "PermeabilityUnit",
         {QStringLiteral("Absolute [m") + QChar(0x00B2) + "]", "Relative [1]"}},
        {"Imbuvar:RelativeDiffusivity", "Diffusivity", "DiffusivityUnit", {"Absolute [1]"}},
        {"Imbuvar:RelativeConductivity", "Th. Conductivity", "ThermalConductivityUnit", {"Absolute [W/(m K)]"}},
        {"Imbuvar:RelativeElectricConductivity", "El. Conductivity", "ElectricalConductivityUnit",
         {"Absolute [S/m]", "Relative [1]", "Index [1]"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        ResultPage page;
        page.commandName = row.command;
        std::unique_ptr<PostProcessingWidget> panel(createPostProcessingWidget(page));
        ASSERT_NE(panel, nullptr);
        ComboInput* graph = comboOfKey(panel.get(), "GraphType");
        ComboInput* unit = comboOfKey(panel.get(), row.unitKey);
        ASSERT_NE(graph, nullptr);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(graph->count(), 2);
        EXPECT_EQ(graph->itemText(0), QString(row.shown) + " over Saturation");
        EXPECT_EQ(graph->itemText(1), "Saturation over " + QString(row.shown));
        EXPECT_EQ(unit->label->text(), QString(row.shown) + " Unit");
        QStringList items;
        for (int i = 0; i < unit->count(); ++i)
            items << unit->itemText(i);
        EXPECT_EQ(items, row.units);
        EXPECT_EQ(comboOfKey(panel.get(), "PhaseSelection")->itemText(1), "Wetting Saturation");
        EXPECT_EQ(comboOfKey(panel.get(), "SaturationUnit")->itemText(1), "%");

        // Keys at the top of the map, key words in place of the texts.
        graph->setCurrentIndex(1);
        // Picks the last unit, which for the single-unit case is also the first. The expected key
        // word therefore depends on the number of units: three end at "INDEX", two at "RELATIVE"
        // and one at "ABSOLUTE".
        unit->setCurrentIndex(unit->count() - 1);
        SettingsMap written;
        panel->writeInputs(written);
        EXPECT_EQ(written.getString("GraphType"), "1");
        EXPECT_EQ(written.getString(row.unitKey), row.units.size() == 3 ? "INDEX"
                                                  : row.units.size() == 2 ? "RELATIVE"
                                                                          : "ABSOLUTE");
        EXPECT_EQ(written.getString("PhaseSelection"), "NWP");
    }
}

// Takes stored options through the panel and the global settings to the command that has to read
// them. A key or block that the panel writes and the command does not expect would show up here.
TEST_F(PostProcessingWidgetTest, StoredOptionsReachTheTwinsReaderAndTheUnbuiltTwinLeavesTheFile)
{
    SettingsMap chordRun;
    // X and Z were computed, so the chord panel has both boxes enabled and can load a different
    // value for each.
    chordRun.put("DirectionEnabledX", true);
    chordRun.put("DirectionEnabledZ", true);
    const struct
    {
        const char* command;
        const char* parameters;
        SettingsMap input;
        // Checks the twin's reading of what the panel wrote into the global map.
        std::function<void(Cmd&)> check;
        // The chord twin is built: its apply rewrites the report.
        bool unbuilt = true;
    } rows[] = {
        {"Imbuvar:CapillaryPressure",
         "<Parameters>\nGraphType 1\nPhaseSelection WP\nPressureUnit PSI\nSaturationUnit %\n</Parameters>\n",
         {},
         [](Cmd& cmd) {
             // A cast to a reference throws when the type is wrong, so no null check is needed in
             // these lambdas.
             auto& cp = dynamic_cast<CapillaryPressureCmd&>(cmd);
             EXPECT_EQ(cp.graphType(), 1);
             EXPECT_EQ(cp.phaseSelection(), "WP");
             EXPECT_EQ(cp.pressureUnit(), "PSI");
             EXPECT_EQ(cp.saturationUnit(), "%");
         },
         false},
        {"Imbuvar:RelativeElectricConductivity",
         "<Parameters>\nGraphType 0\nPhaseSelection WP\nElectricalConductivityUnit RELATIVE\n"
         "SaturationUnit %\n</Parameters>\n",
         {},
         [](Cmd& cmd) {
             auto& rel = dynamic_cast<RelativePropCmd&>(cmd);
             // Index 1 is "RELATIVE", the second entry after "ABSOLUTE".
             EXPECT_EQ(rel.unitIndex(), 1);
             EXPECT_EQ(rel.graphType(), 0);
             EXPECT_EQ(rel.phaseSelection(), "WP");
             EXPECT_EQ(rel.saturationUnit(), "%");
         },
         false},
        {"Lacuvar:ChordLengthDistribution",
         "<Parameters>\nYAxis NormalizedNumber\nDirectionX true\nDirectionZ false\n</Parameters>\n", chordRun,
         [](Cmd& cmd) {
             auto& chord = dynamic_cast<ChordLengthCmd&>(cmd);
             EXPECT_EQ(chord.plotQuantity(), "NormalizedNumber");
             // The flags are numbered by axis: 0 is X, stored as true, and 2 is Z, stored as
             // false.
             EXPECT_TRUE(chord.plotFlag(0));
             EXPECT_FALSE(chord.plotFlag(2));
         },
         false},
        {"Substrel:ComponentAnalysis",
         "<Parameters>\n<Histogram>\nHistogramXAxis Diameter\nHistogramYAxis CumulativeCount\n"
         "HistogramMode MinMax\nMinimalValue 1e-06\nMaximalValue 2e-05\nNumberOfBins 4\n"
         "XAxisRange Auto\nYAxisRange Auto\n</Histogram>\n</Parameters>\n",
         {},
         [](Cmd& cmd) {
             const HistogramSettings& h = dynamic_cast<ComponentAnalysisCmd&>(cmd).postProcessingHistogram();
             EXPECT_EQ(h.getXAxis(), "Diameter");
             EXPECT_EQ(h.getYAxis(), "CumulativeCount");
             // Values such as 4 bins and an upper limit of 2e-05 are stored explicitly, so that a
             // reader which ignored the block would be unlikely to match.
             EXPECT_EQ(h.getNumberOfBins(), 4);
             EXPECT_DOUBLE_EQ(h.getMaximalValue(), 2e-05);
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // Each row starts with empty settings, so a command cannot pick up options that an earlier
        // row left behind.
        SettingsStore::instance().current.clear();
        const ResultPage stored = writeResult(row.command, row.parameters, row.input);
        const QByteArray before = bytes(stored.resultFilePath);
        ASSERT_FALSE(before.isEmpty());
        std::unique_ptr<PostProcessingWidget> panel(createPostProcessingWidget(stored));
        ASSERT_NE(panel, nullptr);
        panel->loadParameters(const_cast<ResultPage&>(stored).postProcessingMap);

        BoxLog boxes;
        panel->applyButton()->click();
        if (row.unbuilt) {
            EXPECT_TRUE(boxes.text().contains("is not available in this build; the result file is left as it is."))
                << boxes.text().toStdString();
            EXPECT_EQ(bytes(stored.resultFilePath), before);
        }

        // The command that runTwin() created is gone by now. A fresh one in the same mode has the
        // same name, so it reads the entries that the click wrote.
        std::unique_ptr<Cmd> twin = createCmd(row.command);
        ASSERT_NE(twin, nullptr);
        twin->setPostProcessingMode();
        SettingsMap& global = SettingsStore::instance().current;
        EXPECT_EQ(global.currentPrefix(), "");
        // The same prefix as in runTwin(). It is reset after reading, since the next row and other
        // tests share these settings.
        global.setPrefix(twin->getName());
        ASSERT_TRUE(twin->readPostProcessingParameters(global));
        global.resetPrefix();
        EXPECT_EQ(twin->getPostProcessingFile(), stored.resultFilePath);
        row.check(*twin);
    }
}

// Two reasons make a direction inactive: it was not computed, as y, or it was computed but has no
// flow, as x. That leaves z as the one active thickness input.
TEST_F(PostProcessingWidgetTest, FlowPanelGreysDirectionsWithoutFlowAndItsTwinRefusesZeroThickness)
{
    ResultPage page;
    page.resultFilePath = project + "/flow.tsr";
    page.resultFolderPath = project + "/flow";
    page.commandName = "Hydrelo:SolveDORizize";
    page.moduleName = "Hydrelo";
    page.inputMap.put("SolverData:DirectionEnabledX", true);
    page.inputMap.put("SolverData:DirectionEnabledZ", true);
    page.resultMap.put("FlowPossibleX", false);
    page.resultMap.put("Permeability", 1.0);
    // Only z has a stored thickness, so after loading its field shows 2e-06 while x shows 0.
    page.postProcessingMap.put("Parameters:MediaThicknessForPostZ", 2e-6);
    ResultInfo info;
    info.setFromPage(page);
    QString error;
    ASSERT_TRUE(info.write(error)) << error.toStdString();
    const QByteArray before = bytes(page.resultFilePath);

    FlowWidget panel(ResultPage(page.resultFilePath));
    const QColor grey(125, 125, 125);
    for (int a = 0; a < 3; ++a) {
        const bool active = a == 2;  // x has no flow, y was not computed
        EXPECT_EQ(panel.thicknessInput(a)->label->palette().color(QPalette::Active, QPalette::WindowText) == grey,
                  !active)
            << a;
    }
    panel.loadParameters(page.postProcessingMap);
    EXPECT_EQ(panel.thicknessInput(2)->text(), "2e-06");
    EXPECT_EQ(panel.thicknessInput(0)->text(), "0");

    BoxLog boxes;
    panel.applyButton()->click();
    EXPECT_TRUE(boxes.text().contains(BoxLog::box("Critical", "Hydrelo", "The media thickness can not be zero")))
        << boxes.text().toStdString();
    // The options reach the global settings before the command checks them, so the thickness for z
    // is there although the run was refused. The file must not have changed.
    EXPECT_EQ(SettingsStore::instance().current.getDouble("Hydrelo:SolveDORizize:PostProcessing:MediaThicknessForPostZ"),
              2e-6);
    EXPECT_EQ(bytes(page.resultFilePath), before);
}

}  // namespace
}  // namespace tessaro
