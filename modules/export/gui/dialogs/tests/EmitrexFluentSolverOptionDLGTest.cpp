/*
 * Tests a solver options dialog that serves four commands, selected by a kind and a physics
 * number, and the materials panel inside it. Most tests fill the current settings map, construct
 * the dialog, operate its public widgets, press OK or Apply and then compare the stored keys.
 * Values are stored in fixed units whatever unit the dialog shows, and several tests depend on
 * that conversion. A second fixture adds a small material data base and a two-voxel structure, so
 * that the panel has real materials to list. That shared state is removed again after each of its
 * tests.
 */
#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DensityUnitBox.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PhysicsSelection.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/FluidTypeInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class EmitrexFluentSolverOptionDLGTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    QString value(const QString& key) { return current().getString(key); }
    // Tells an absent key from an empty one, which comparing the result of value() with an empty
    // string would not show.
    bool has(const QString& key) { return current().contains(key); }
};

struct ModeCase
{
    // 0 exports input files, while 1 and 2 run the solver for flow and for heat.
    int kind;
    // 0 is flow, and the tests treat any other value as heat.
    int physics;
    const char* command;
};

// The four commands are distinct and each is the prefix of its own keys, so what one pass of a
// loop stores is not read by the next.
const ModeCase modes[] = {
    {0, 0, "Emitrex:FluentFlow"},
    {0, 1, "Emitrex:FluentHeat"},
    {1, 0, "Hydrelo:SolveFluent"},
    {2, 1, "Caldovar:SolveFluent"},
};

TEST_F(EmitrexFluentSolverOptionDLGTest, KindAndPhysicsChooseTheCommandAndTheWidgets)
{
    for (const ModeCase& m : modes) {
        // Adds the command to each failure message, since the same checks run for all four
        // entries.
        SCOPED_TRACE(m.command);
        EmitrexFluentSolverOptionDLG dialog(m.kind, m.physics);
        EXPECT_EQ(dialog.commandName(), QLatin1String(m.command));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fluent Solver Options"));
        // The expected visibility depends on just these two flags: one separates export from
        // running, the other heat from flow. For {0, 1} both are true.
        const bool exporting = m.kind == 0;
        const bool heat = m.physics != 0;
        // isHidden() reflects an explicit hide and so works on a dialog that is never shown.
        EXPECT_EQ(dialog.directionGroup->isHidden(), !exporting);
        EXPECT_EQ(dialog.inputFileGroup->isHidden(), !exporting);
        EXPECT_EQ(dialog.computationDirectionsGroup->isHidden(), exporting);
        EXPECT_EQ(dialog.fileNameEdit->isHidden(), exporting);
        EXPECT_EQ(dialog.fileNameLabel->isHidden(), exporting);
        EXPECT_EQ(dialog.discardBox->isHidden(), exporting);
        EXPECT_EQ(dialog.experimentGroup->isHidden(), heat);
        EXPECT_EQ(dialog.tangentialGroup->isHidden(), heat);
        EXPECT_EQ(dialog.solverTypeBox->isHidden(), heat);
        // These widgets belong to the export groups, which are hidden as a whole in the run modes,
        // so their own state is compared only here.
        if (exporting) {
            EXPECT_EQ(dialog.flowDirectionBox->isHidden(), heat);
            EXPECT_EQ(dialog.embeddedFrame->isHidden(), heat);
            EXPECT_EQ(dialog.heatDirectionBox->isHidden(), !heat);
        }
        auto* versions = qobject_cast<QStandardItemModel*>(dialog.versionBox->model());
        // The cast gives null for another type of model. Stopping here avoids using that null
        // pointer on the next line.
        ASSERT_NE(versions, nullptr);
        // Only the heat export, {0, 1}, has the first version disabled. The other three commands
        // offer it.
        EXPECT_EQ(versions->item(0)->isEnabled(), !(exporting && heat));

        // The built-in block of the command.
        EXPECT_EQ(dialog.accuracyEdit->text(), QStringLiteral("1e-06"));
        EXPECT_EQ(dialog.iterationsBox->value(), 20000);
        EXPECT_EQ(dialog.versionBox->currentText(), QStringLiteral("Fluent 12 or Later"));
        EXPECT_TRUE(dialog.binaryBox->isChecked());
        EXPECT_TRUE(dialog.periodicButton->isChecked());
        if (!heat) {
            EXPECT_EQ(dialog.solverTypeBox->currentText(), QStringLiteral("Coupled"));
            EXPECT_TRUE(dialog.pressureDropButton->isChecked());
            EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("0.02"));
            EXPECT_EQ(dialog.flowRateEdit->text(), QStringLiteral("60"));
            EXPECT_EQ(dialog.flowAreaEdit->text(), QStringLiteral("100"));
        }
        if (exporting) {
            // Index 2 is the third direction. It matches the run modes below, where the third
            // direction box is the checked one.
            EXPECT_EQ((heat ? dialog.heatDirectionBox : dialog.flowDirectionBox)->currentIndex(), 2);
            EXPECT_EQ(dialog.inFlowEdit->text(), QStringLiteral("2"));
            EXPECT_EQ(dialog.inputFileBox->currentIndex(), 0);
        } else {
            EXPECT_EQ(dialog.fileNameEdit->text(),
                      heat ? QStringLiteral("FluentHeatResult.tsr") : QStringLiteral("FluentFlowResult.tsr"));
            // The run modes use check boxes in place of a single choice, because several
            // directions can be computed in one run.
            EXPECT_FALSE(dialog.directionBoxes[0]->isChecked());
            EXPECT_TRUE(dialog.directionBoxes[2]->isChecked());
        }
        // No "Grid" block: the voxel choice, lengths disabled.
        EXPECT_TRUE(dialog.voxelsButton->isChecked());
        EXPECT_FALSE(dialog.boxelLengths[1]->isEnabled());
    }
    // Kind 3 matches no command, so the name is empty rather than that of some default command.
    EXPECT_TRUE(EmitrexFluentSolverOptionDLG(3, 0).commandName().isEmpty());
}

TEST_F(EmitrexFluentSolverOptionDLGTest, KeysRoundTripInEachMode)
{
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.command);
        const QString block = QLatin1String(m.command) + QStringLiteral(":SolverData:");
        const bool exporting = m.kind == 0;
        {
            // Lives in its own block, so it is gone before the keys are checked and the second
            // dialog is constructed. What that one shows can then come only from the map.
            EmitrexFluentSolverOptionDLG dialog(m.kind, m.physics);
            if (exporting) {
                // Both direction boxes are set although each mode shows only one of them. The
                // checks below expect both keys in either export mode.
                dialog.flowDirectionBox->setCurrentIndex(1);
                dialog.heatDirectionBox->setCurrentIndex(0);
                dialog.inFlowEdit->setText(QStringLiteral("7"));
                dialog.outFlowEdit->setText(QStringLiteral("9"));
            } else {
                // Turns the built-in choice around, from third direction only to first direction
                // only, so that unchanged defaults would fail the checks.
                dialog.directionBoxes[0]->setChecked(true);
                dialog.directionBoxes[2]->setChecked(false);
                dialog.fileNameEdit->setText(QStringLiteral("mine.tsr"));
                dialog.discardBox->setChecked(true);
            }
            dialog.symmetricButton->setChecked(true);
            dialog.versionBox->setCurrentIndex(1);
            dialog.meshFormatBox->setCurrentIndex(1);
            dialog.solverTypeBox->setCurrentIndex(1);
            dialog.accuracyEdit->setText(QStringLiteral("2.5e-05"));
            dialog.iterationsBox->setValue(123);
            // Selects the mean velocity, but the pressure, flow rate and area are filled in as
            // well: the values of the modes not chosen are expected in the map too.
            dialog.meanVelocityButton->setChecked(true);
            dialog.meanVelocityEdit->setText(QStringLiteral("0.4"));
            dialog.pressureEdit->setText(QStringLiteral("3"));
            dialog.flowRateEdit->setText(QStringLiteral("5"));
            dialog.flowAreaEdit->setText(QStringLiteral("abc"));
            // Chosen before the lengths are entered, because the length inputs are disabled under
            // the voxel choice.
            dialog.boxelsButton->setChecked(true);
            dialog.boxelLengths[0]->setValue(2e-6);
            dialog.boxelLengths[1]->setValue(3e-6);
            dialog.boxelLengths[2]->setValue(4e-6);
            BoxLog log;
            dialog.clickedOk();
            // ASSERT ends the whole test, so the keys are not compared after a refused OK. The
            // logged box text then gives the reason.
            ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
        }
        // The keys of the run modes must be absent after an export, not just empty, and the export
        // keys must be absent after a run.
        EXPECT_EQ(has(block + QStringLiteral("DirectionEnabledX")), !exporting);
        EXPECT_EQ(has(block + QStringLiteral("FileName")), !exporting);
        if (!exporting) {
            EXPECT_EQ(value(block + QStringLiteral("DirectionEnabledX")), QStringLiteral("1"));
            EXPECT_EQ(value(block + QStringLiteral("DirectionEnabledZ")), QStringLiteral("0"));
            EXPECT_EQ(value(block + QStringLiteral("FileName")), QStringLiteral("mine.tsr"));
            EXPECT_EQ(value(block + QStringLiteral("DiscardTemporaryFiles")), QStringLiteral("1"));
        } else {
            EXPECT_EQ(value(block + QStringLiteral("FlowDirection")), QStringLiteral("1"));
            EXPECT_EQ(value(block + QStringLiteral("HeatDirection")), QStringLiteral("0"));
            EXPECT_EQ(value(block + QStringLiteral("InFlowLength")), QStringLiteral("7"));
            EXPECT_EQ(value(block + QStringLiteral("OutFlowLength")), QStringLiteral("9"));
            // The input file box was left at index 0, a created journal, which is stored as 0.
            EXPECT_EQ(value(block + QStringLiteral("UserJBFEnabled")), QStringLiteral("0"));
        }
        // Checks only the run modes: while exporting, the left side is false and the expectation
        // holds whatever the map contains.
        EXPECT_FALSE(!exporting && has(block + QStringLiteral("FlowDirection")));
        EXPECT_EQ(value(block + QStringLiteral("IsPeriodic")), QStringLiteral("0"));
        EXPECT_EQ(value(block + QStringLiteral("FluentVersion")), QStringLiteral("1"));
        // Index 1 of the mesh format box is the neutral format, stored as a flag of 1.
        EXPECT_EQ(value(block + QStringLiteral("WriteNeutral")), QStringLiteral("1"));
        // In the heat modes the solver type box and the experiment group are hidden, yet their
        // keys are expected here. Hiding a widget does not stop its value from being stored.
        EXPECT_EQ(value(block + QStringLiteral("SolverType")), QStringLiteral("1"));
        EXPECT_EQ(current().getDouble(block + QStringLiteral("Accuracy")), 2.5e-5);
        EXPECT_EQ(value(block + QStringLiteral("NumberOfMaxSteps")), QStringLiteral("123"));
        EXPECT_EQ(value(block + QStringLiteral("ExperimentIO")), QStringLiteral("MeanVelocity"));
        EXPECT_EQ(current().getDouble(block + QStringLiteral("MeanVelocity")), 0.4);
        EXPECT_EQ(current().getDouble(block + QStringLiteral("PressureDifference")), 3.0);
        EXPECT_EQ(current().getDouble(block + QStringLiteral("FlowRate")), 5.0);
        EXPECT_EQ(current().getDouble(block + QStringLiteral("FlowArea")), 0.0);  // not a number
        // This flag reads back as the word true, whereas the other switches in this block read
        // back as 0 or 1, so the two forms must not be mixed up in a comparison.
        EXPECT_EQ(value(block + QStringLiteral("Grid:UseBoxels")), QStringLiteral("true"));
        EXPECT_EQ(current().getDouble(block + QStringLiteral("Grid:BoxelLengthY")), 3e-6);
        // The materials go under the command itself and not under its SolverData block.
        EXPECT_TRUE(has(QLatin1String(m.command) + QStringLiteral(":ConstituentMaterials:Material00:Name")));

        // Read back by a fresh dialog.
        EmitrexFluentSolverOptionDLG again(m.kind, m.physics);
        EXPECT_TRUE(again.symmetricButton->isChecked());
        EXPECT_EQ(again.versionBox->currentIndex(), 1);
        EXPECT_EQ(again.meshFormatBox->currentIndex(), 1);
        EXPECT_FALSE(again.binaryBox->isEnabled());  // Gambit neutral files are text
        EXPECT_EQ(again.iterationsBox->value(), 123);
        EXPECT_EQ(again.accuracyEdit->text(), QStringLiteral("2.5e-05"));
        EXPECT_TRUE(again.meanVelocityButton->isChecked());
        EXPECT_TRUE(again.meanVelocityEdit->isEnabled());
        // Only the row of the stored experiment mode is editable again. The pressure and flow area
        // values were saved but their edits are disabled.
        EXPECT_FALSE(again.pressureEdit->isEnabled());
        EXPECT_FALSE(again.flowAreaEdit->isEnabled());
        EXPECT_TRUE(again.boxelsButton->isChecked());
        EXPECT_TRUE(again.boxelLengths[2]->isEnabled());
        EXPECT_DOUBLE_EQ(again.boxelLengths[2]->getValue(), 4e-6);
        if (exporting) {
            EXPECT_EQ(again.flowDirectionBox->currentIndex(), 1);
            EXPECT_EQ(again.outFlowEdit->text(), QStringLiteral("9"));
        } else {
            EXPECT_TRUE(again.directionBoxes[0]->isChecked());
            EXPECT_FALSE(again.directionBoxes[2]->isChecked());
            EXPECT_EQ(again.fileNameEdit->text(), QStringLiteral("mine.tsr"));
        }
    }
}

TEST_F(EmitrexFluentSolverOptionDLGTest, PressureIsStoredInPascalWhateverTheUnitShown)
{
    EmitrexFluentSolverOptionDLG dialog(1, 0);
    // One bar is 100000 Pa, so the built-in 0.02 Pa appears as 2e-07. Switching the unit converts
    // the text and not the pressure itself.
    dialog.pressureUnitBox->setCurrentIndex(1);  // Bar
    EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("2e-07"));
    dialog.pressureEdit->setText(QStringLiteral("0.2"));
    BoxLog log;
    dialog.clickedApply();
    const QString key = QStringLiteral("Hydrelo:SolveFluent:SolverData:PressureDifference");
    // 0.2 bar times 100000 gives 20000 Pa, and that is what the map holds.
    EXPECT_DOUBLE_EQ(current().getDouble(key), 20000.0);
    dialog.pressureUnitBox->setCurrentIndex(2);  // mBar
    // One mbar is 100 Pa, so the same 20000 Pa now reads 200.
    EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("200"));

    // Reading keeps the chosen unit.
    current().put(key, 5000.0);
    dialog.loadCurrentSettings();
    EXPECT_EQ(dialog.pressureUnitBox->currentIndex(), 2);
    EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("50"));
}

TEST_F(EmitrexFluentSolverOptionDLGTest, ExperimentModeEnablesOnlyItsRow)
{
    EmitrexFluentSolverOptionDLG dialog(1, 0);
    // The argument is one of the words that ExperimentIO stores. The call has to move the checked
    // button as well as the enabled row.
    dialog.toggleExperimentInput(QStringLiteral("FlowRate"));
    EXPECT_TRUE(dialog.flowRateButton->isChecked());
    EXPECT_FALSE(dialog.pressureDropButton->isChecked());
    // A row is switched as a whole, unit labels included, and the flow rate row also contains the
    // area.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.flowRateEdit, dialog.flowRateUnitLabel,
                                                      dialog.flowAreaEdit, dialog.areaUnitLabel})
        EXPECT_TRUE(w->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.pressureEdit, dialog.pressureUnitBox,
                                                      dialog.meanVelocityEdit, dialog.velocityUnitLabel})
        EXPECT_FALSE(w->isEnabled());
    // Checking the button directly must have the same effect as the call by name above.
    dialog.pressureDropButton->setChecked(true);
    EXPECT_TRUE(dialog.pressureEdit->isEnabled());
    EXPECT_FALSE(dialog.flowAreaEdit->isEnabled());
}

TEST_F(EmitrexFluentSolverOptionDLGTest, VoxelChoiceShowsTheVoxelLengthInEveryInput)
{
    // Set before the dialog is constructed, since the lengths are expected to show it straight
    // away.
    TS::instance().setVoxelLength(3e-6);
    current().put(QStringLiteral("Hydrelo:SolveFluent:SolverData:Grid:UseBoxels"), false);
    // A stored length that must be ignored: with UseBoxels false, all three inputs show the voxel
    // length of 3e-6 and not this 7e-6.
    current().put(QStringLiteral("Hydrelo:SolveFluent:SolverData:Grid:BoxelLengthX"), 7e-6);
    EmitrexFluentSolverOptionDLG dialog(1, 0);
    EXPECT_TRUE(dialog.voxelsButton->isChecked());
    for (DoubleInput* length : dialog.boxelLengths) {
        EXPECT_DOUBLE_EQ(length->getValue(), 3e-6);
        EXPECT_FALSE(length->isEnabled());
    }
    // Switching to boxels unlocks the lengths for typing.
    dialog.boxelsButton->setChecked(true);
    EXPECT_TRUE(dialog.boxelLengths[0]->isEnabled());
}

TEST_F(EmitrexFluentSolverOptionDLGTest, UserJournalBodyFileMustExist)
{
    const QString block = QStringLiteral("Emitrex:FluentFlow:SolverData:");
    // 9 characters of folder, 37 letters and 4 of extension make 50, long enough to be shortened
    // in the label. No such file exists, which the check below relies on.
    const QString longName = QStringLiteral("journals/") + QString(37, QLatin1Char('j')) + QStringLiteral(".jbf");
    ASSERT_EQ(longName.size(), 50);
    current().put(block + QStringLiteral("UserJBFEnabled"), 1);
    current().put(block + QStringLiteral("JournalBodyFileName"), longName);
    EmitrexFluentSolverOptionDLG dialog(0, 0);
    EXPECT_TRUE(dialog.browseButton->isEnabled());
    // The label keeps the end of the name, where the file name is: three dots and the last 35
    // characters, here 31 letters and the extension.
    EXPECT_EQ(dialog.journalFileLabel->text(), QStringLiteral("...") + longName.right(35));
    const QString message =
        QStringLiteral("Choose an input journal body file or switch to 'create permeability journal file.");
    // checkInputs fails without opening a box and leaves its text in message. OK runs into the
    // same refusal, keeps the dialog from being accepted and shows that text.
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, message);
    {
        BoxLog log;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(log.text().contains(message)) << log.text().toStdString();
    }

    // The name is relative, so the file is created in the current directory, where the dialog also
    // looks for it. It stays empty: existing is enough to pass.
    QFile file(QStringLiteral("body.jbf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    current().put(block + QStringLiteral("JournalBodyFileName"), QStringLiteral("body.jbf"));
    dialog.loadCurrentSettings();
    // Eight characters fit into the label, so nothing is cut off and no dots are added.
    EXPECT_EQ(dialog.journalFileLabel->text(), QStringLiteral("body.jbf"));
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();

    // Back to a created journal: the name is dropped and nothing blocks.
    current().put(block + QStringLiteral("JournalBodyFileName"), longName);
    dialog.loadCurrentSettings();
    // The missing file would block OK as before. Index 0 chooses a created journal, for which no
    // file is needed.
    dialog.inputFileBox->setCurrentIndex(0);
    EXPECT_FALSE(dialog.browseButton->isEnabled());
    EXPECT_TRUE(dialog.journalBodyFileName().isEmpty());
    EXPECT_TRUE(dialog.journalFileLabel->text().isEmpty());
    // Opened only now, so it covers just this OK and not the refusal above.
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(value(block + QStringLiteral("UserJBFEnabled")), QStringLiteral("0"));
    // The long name was in the map until this OK, so an empty value shows that it was overwritten
    // and not merely skipped.
    EXPECT_TRUE(value(block + QStringLiteral("JournalBodyFileName")).isEmpty());
}

// The flow mode's materials panel on a structure whose ID 0 is a pore of
// Water and ID 1 Glass, both from a data base folder of the test.
class EmitrexFluentPanelTest : public EmitrexFluentSolverOptionDLGTest
{
protected:
    void SetUp() override
    {
        // Runs first, because the folder below is built from the project path of the base fixture.
        EmitrexFluentSolverOptionDLGTest::SetUp();
        const QString folder = project + QStringLiteral("/MaterialDataBase");
        // Two rows, at 0 and at 100 degrees Celsius, give the panel a range to interpolate in. The
        // expected numbers of the test below are worked out from them.
        put(folder + QStringLiteral("/Water.txt"),
            "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\nType Fluid\n"
            "<Flow>\nParameter Temperature\nTemperature 0,100 [Celsius]\nDensity 999.8,958.4 [kg/m^3]\n"
            "Viscosity 0.00179,0.000282 [kg/(ms)]\n</Flow>\n</Material>\n");
        put(folder + QStringLiteral("/Glass.txt"),
            "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\nType Solid\n"
            "<Solid>\nParameter None\nDensity 2700 [kg/m^3]\n</Solid>\n</Material>\n");
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        startup.resetPrefix();
        startup.put(QStringLiteral("MaterialDataBase:Path"), folder);
        // Cleared after the path is set, so that materials loaded earlier from another folder are
        // not taken for those of this test.
        setMaterialDataBaseLoaded(false);

        auto grid = std::make_unique<VG>();
        // Two voxels in a row: the first keeps ID 0 and the second gets ID 1, so these are the
        // only IDs in the structure.
        grid->resize(2, 1, 1);
        grid->setVoxelCounted(1, 0, 0, 1);
        // The move hands the grid over, and the local pointer is null from here on.
        TS::instance().setVG(std::move(grid));
        ConstituentMaterialsHost::install(&TS::instance());

        // As an earlier run of the command left its materials, at 20 degrees.
        current().resetPrefix();
        // The keys that follow are relative to this prefix. It is reset before and after, because
        // the tests use full key names from the root.
        current().push(QStringLiteral("Emitrex:FluentFlow:ConstituentMaterials"));
        // 293.15 K is 20 degrees Celsius. The temperature is stored in kelvin, while the unit on
        // the next line only chooses how it is shown.
        current().put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
        current().put(QStringLiteral("TemperatureUnit"), 1);
        MaterialTable table;
        table[0].makeFluid(QStringLiteral("Water"));
        table[1].makeSolid(QStringLiteral("Glass"));
        // Numbers are padded to two digits, so ID 7 becomes Material07 and ID 12 becomes
        // Material12, which matches the Material00 keys read in the tests.
        for (int id = 0; id < 16; ++id)
            table[std::size_t(id)].write(current(), QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
        MaterialIdSet ids;
        ids.set();
        writeConstituentMaterials(current(), table, ids, PhysicsSelection::all());
        current().resetPrefix();
    }
    void TearDown() override
    {
        // The host is taken away before the structure is deleted, so nothing can ask it for a grid
        // that is gone.
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        // Cleared again so that a later test does not go on using the materials of this folder.
        setMaterialDataBaseLoaded(false);
    }

    static void typeInto(QLineEdit* edit, const char* text)
    {
        // Enters the text one character at a time, as a user would, so the panel has to cope with
        // the partial texts: 120 passes through 1 and 12. A single setText would skip them.
        edit->clear();
        for (const char* c = text; *c; ++c)
            edit->insert(QString(QLatin1Char(*c)));
    }
};

TEST_F(EmitrexFluentPanelTest, FlowModeShowsTheStructuresMaterialsAtTheTemperatureAndWritesTheChosenFluid)
{
    const QString block = QStringLiteral("Emitrex:FluentFlow:ConstituentMaterials:");
    {
        // The first dialog shows table values and stores them. Its block ends before the map is
        // checked, and the second dialog then starts from what it stored.
        EmitrexFluentSolverOptionDLG dialog(0, 0);
        PhysicsInput* panel = dialog.materials;
        // The panel belongs to the dialog, so this pointer must not be used after the block.
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->materials()[0].fluidName, QStringLiteral("Water"));
        EXPECT_EQ(panel->materials()[1].solidName, QStringLiteral("Glass"));

        // IDs the structure does not use: left out under "+", greyed under "-".
        EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("+"));
        // ID 0 is used by the structure, so its palette serves as the reference that the greyed
        // labels must differ from.
        const QPalette active = panel->materialChoosers[0]->label->palette();
        // The structure uses IDs 0 and 1 only, so the unused ones begin at 2.
        for (int id = 2; id < PhysicsInput::materialCount; ++id)
            EXPECT_TRUE(panel->materialChoosers[std::size_t(id)]->isHidden()) << id;
        panel->hideMaterialsButton->click();
        EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("-"));
        for (int id = 2; id < PhysicsInput::materialCount; ++id) {
            MaterialChooserInput* chooser = panel->materialChoosers[std::size_t(id)];
            EXPECT_FALSE(chooser->isHidden()) << id;
            EXPECT_NE(chooser->label->palette(), active) << id;
            // Being shown does not make an ID present: the unused ones appear greyed but still do
            // not count as part of the structure.
            EXPECT_FALSE(panel->fluidInputs[std::size_t(id)]->present()) << id;
        }
        EXPECT_TRUE(panel->fluidInputs[0]->present());
        panel->hideMaterialsButton->click();
        EXPECT_TRUE(panel->materialChoosers[5]->isHidden());

        // Water's table between its rows at 0 and 100 degrees.
        FluidTypeInput* water = panel->fluidInputs[0];
        // Worked out linearly between the two rows: at 20 degrees the density is 999.8 - 0.2 *
        // 41.4 = 991.52, and at 50 it is the middle, 979.1. 120 lies above the last row and must
        // be reported, not extrapolated. The final 50 shows that the panel recovers, and it is
        // also the state that OK stores.
        const struct {
            const char* typed;
            const char* density;
            const char* viscosity;
        } temperatures[] = {
            {"20", "991.52", "0.0014884"},
            {"120", "out of range", nullptr},
            {"50", "979.1", "0.001036"},
        };
        for (const auto& t : temperatures) {
            SCOPED_TRACE(t.typed);
            typeInto(panel->temperatureBox, t.typed);
            EXPECT_EQ(water->valueLabel(0)->text(), QString::fromLatin1(t.density));
            // A null viscosity marks the row outside the table, for which there is no number to
            // compare.
            if (t.viscosity) {
                EXPECT_EQ(water->valueLabel(1)->text(), QString::fromLatin1(t.viscosity));
            }
            // The range label must be red exactly when the temperature is out of range, so the
            // colour has to go away again at 50.
            EXPECT_EQ(water->rangeLabel()->styleSheet().contains(QStringLiteral("red")), t.viscosity == nullptr);
        }
        EXPECT_EQ(panel->chosenFluid->getCurrentKey(), QStringLiteral("Water"));
        BoxLog log;
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    }
    EXPECT_EQ(value(block + QStringLiteral("ChosenFluid:Fluid")), QStringLiteral("Water"));
    // The values belong to the 50 degrees typed last and not to the 20 degrees the map started
    // with.
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("ChosenFluid:Density")), 979.1);
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("ChosenFluid:Viscosity")), 0.001036);
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("Material00:FluidProperties:Density")), 979.1);
    // 50 degrees Celsius plus 273.15 gives the stored 323.15 K.
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("Temperature")), 323.15);

    // A manual fluid typed in g/cm3 is stored in kg/m3.
    {
        EmitrexFluentSolverOptionDLG dialog(0, 0);
        PhysicsInput* panel = dialog.materials;
        ConstituentMaterial manual;
        manual.setPore();
        // A pore that carries a fluid. The name Manual stands for no file in the folder, so the
        // density and viscosity have to be typed in.
        manual.hasFluid = 1;
        manual.fluidName = QStringLiteral("Manual");
        panel->materialChoosers[0]->setMaterial(manual);
        // Chosen before typing, so that 0.9982 is entered as g/cm3. Times 1000 this gives the
        // 998.2 kg/m3 expected in the map.
        panel->fluidDensityUnit->setCurrentIndex(1);
        typeInto(panel->fluidInputs[0]->valueEdit(0), "0.9982");
        typeInto(panel->fluidInputs[0]->valueEdit(1), "0.001");
        BoxLog log;
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    }
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("Material00:FluidProperties:Density")), 998.2);
    // The structure's only fluid is the chosen one, by its name.
    EXPECT_EQ(value(block + QStringLiteral("ChosenFluid:Fluid")), QStringLiteral("Manual"));
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("ChosenFluid:Density")), 998.2);
}

}  // namespace
}  // namespace tessaro
