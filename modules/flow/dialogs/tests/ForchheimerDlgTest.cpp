/*
 * Checks how ForchheimerDlg carries its values from the settings into the widgets and, on OK, back
 * again. Tests usually seed keys under the command name first, because the dialog picks them up
 * while it is constructed, then drive the public widgets and call clickedOk before reading the
 * keys again. The dialog is never shown, so the checks look at widget state and stored text.
 * Covered are the comma-separated lists behind both tables, the choice of result files, unit
 * conversion and the greying of inputs that the chosen experiment does not use.
 */
#include "modules/flow/dialogs/ForchheimerDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/Palettes.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;

const QString command = "Hydrelo:SolveForchheimer";

class ForchheimerDlgTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    void put(const QString& key, const QString& value) { current().put(command + ":" + key, value); }
    QString get(const QString& key) { return current().getString(command + ":" + key); }
    static QString cell(QTableWidget* table, int row, int column)
    {
        QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // Makes a result file that carries the given command name, using a fake command, and returns
    // its absolute path, the form in which the table cell is later compared.
    static QString writeResult(const QString& commandName, const QString& file)
    {
        testing::FakeCmd source(commandName);
        source.setResultFileName(file);
        SettingsMap results;
        source.writeResultFile(results, "page");
        return QFileInfo(file).absoluteFilePath();
    }
};

TEST_F(ForchheimerDlgTest, OpensWithTheBuiltInDefaults)
{
    ForchheimerDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Forchheimer Approximation Options");
    EXPECT_TRUE(dialog.pressureDrop->isChecked());
    EXPECT_DOUBLE_EQ(dialog.pressureInput->getValue(), 200.0);
    EXPECT_TRUE(dialog.pairsButton->isChecked());
    // isHidden tells whether a widget was hidden explicitly. isVisible would be false for both
    // tables here, since their dialog is not on screen.
    EXPECT_FALSE(dialog.pairTable->isHidden());
    EXPECT_TRUE(dialog.fileTable->isHidden());
    EXPECT_EQ(dialog.pairTable->rowCount(), 1);
    EXPECT_EQ(dialog.fileTable->rowCount(), 1);
    EXPECT_EQ(dialog.pairCount->maximum(), 99);
}

TEST_F(ForchheimerDlgTest, PairsKeepTheirRowsThroughReadAndWrite)
{
    // The empty middle entry must survive as a row of its own: "1,,3" gives three rows with row 1
    // blank, so each velocity stays beside its pressure drop.
    put("VelocityList", "1,,3");
    put("PressureDropList", "5, 16 ,33");
    put("ForchheimInputType", "1");
    ForchheimerDlg dialog;
    EXPECT_TRUE(dialog.filesButton->isChecked());
    EXPECT_TRUE(dialog.pairTable->isHidden());
    ASSERT_EQ(dialog.pairTable->rowCount(), 3);
    EXPECT_EQ(dialog.pairCount->value(), 3);
    EXPECT_EQ(cell(dialog.pairTable, 1, 0), "");
    EXPECT_EQ(cell(dialog.pairTable, 1, 1), " 16 ");
    dialog.clickedOk();
    EXPECT_EQ(get("VelocityList"), "1,,3");
    // The cell showed " 16 " with its blanks, but the written list has them trimmed.
    EXPECT_EQ(get("PressureDropList"), "5,16,33");
    EXPECT_EQ(get("ForchheimInputType"), "1");

    // Fewer rows drop their contents; more rows come back empty.
    dialog.pairCount->setValue(2);
    dialog.pairCount->setValue(4);
    EXPECT_EQ(cell(dialog.pairTable, 0, 0), "1");
    EXPECT_EQ(cell(dialog.pairTable, 2, 0), "");
    EXPECT_EQ(cell(dialog.pairTable, 3, 1), "");
    dialog.clickedOk();
    // Four rows give three commas. Row 1 was blank from the start, row 2 lost its "3" when the
    // count went down to 2, and row 3 is new.
    EXPECT_EQ(get("VelocityList"), "1,,,");
    EXPECT_EQ(get("PressureDropList"), "5,16,,");

    // A shorter pressure list leaves empty cells.
    put("PressureDropList", "7");
    // VelocityList still holds the four entries of the last OK, so the table has four rows
    // although the pressure list now has one.
    ForchheimerDlg shorter;
    EXPECT_EQ(cell(shorter.pairTable, 0, 1), "7");
    EXPECT_EQ(cell(shorter.pairTable, 3, 1), "");
}

TEST_F(ForchheimerDlgTest, ListsOverNinetyNineRaiseTheCount)
{
    QStringList velocities;
    QStringList files;
    for (int i = 1; i <= 120; ++i) {
        velocities << QString::number(i);
        files << QStringLiteral("r%1.tsr").arg(i);
    }
    // A QSpinBox clamps values to its maximum, which starts at 99. Reading 120 entries must
    // therefore raise that limit before setting the count, or the last 21 rows would be lost on
    // the next OK.
    put("VelocityList", velocities.join(','));
    put("PressureDropList", velocities.join(','));
    put("TsrList", files.join(','));
    ForchheimerDlg dialog;
    EXPECT_EQ(dialog.pairTable->rowCount(), 120);
    EXPECT_EQ(dialog.pairCount->value(), 120);
    EXPECT_EQ(dialog.fileTable->rowCount(), 120);
    dialog.clickedOk();
    EXPECT_EQ(get("VelocityList"), velocities.join(','));
    EXPECT_EQ(get("TsrList"), files.join(','));
}

TEST_F(ForchheimerDlgTest, ResultFilesMustBeFlowResults)
{
    // The two files differ in the command name they carry, and that is what decides whether the
    // dialog accepts them.
    const QString flow = writeResult("Hydrelo:SolveDORizize", "flow.tsr");
    const QString diffusion = writeResult("Osmivar:SimulateDiffusion", "diffusion.tsr");
    put("ForchheimInputType", "1");
    // The trailing comma makes a second, empty entry, so row 1 is free for the file chosen below.
    put("TsrList", "a.tsr,");
    ForchheimerDlg dialog;
    ASSERT_EQ(dialog.fileTable->rowCount(), 2);
    auto* button = qobject_cast<QPushButton*>(dialog.fileTable->cellWidget(1, 0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Browse...");
    {
        testing::ScriptedFileDialogs choice;
        // The scripted answer stands in for the user's choice, so the click returns without a real
        // file dialog.
        choice.answers = {flow};
        BoxLog log;
        button->click();
        EXPECT_EQ(choice.asked(" "), QStringList{"FlowTsrFiles Flow result (*.tsr)"});
        EXPECT_EQ(cell(dialog.fileTable, 1, 1), flow);
        EXPECT_EQ(log.text(), "");
    }
    {
        testing::ScriptedFileDialogs choice;
        choice.answers = {diffusion};
        BoxLog log;
        button->click();
        // A refused file leaves the earlier choice in the cell, and the box tells the user why.
        EXPECT_EQ(cell(dialog.fileTable, 1, 1), flow);
        EXPECT_EQ(log.text(), BoxLog::box("Critical", "Hydrelo result",
                                          "The result file is empty or it is not Hydrelo result!"));
    }
    // Rows with a file keep it when the table grows.
    dialog.fileCount->setValue(3);
    EXPECT_EQ(cell(dialog.fileTable, 0, 1), "a.tsr");
    EXPECT_EQ(cell(dialog.fileTable, 2, 1), "");
    EXPECT_NE(dialog.fileTable->cellWidget(2, 0), nullptr);
    dialog.clickedOk();
    // The added third row has no file and shows up as the comma at the end.
    EXPECT_EQ(get("TsrList"), "a.tsr," + flow + ",");
}

TEST_F(ForchheimerDlgTest, WritesAllFourValuesInBaseUnits)
{
    ForchheimerDlg dialog;
    dialog.flowRate->setChecked(true);
    // Index 1 picks l/s, m² and bar for the three inputs. So 1 l/s is stored as 60 l/min, 0.01 m²
    // as 100 cm² and 1 bar as 100000 Pa.
    dialog.flowRateInput->unitBox()->setCurrentIndex(1);
    dialog.flowRateInput->setText("1");
    dialog.flowAreaInput->unitBox()->setCurrentIndex(1);
    dialog.flowAreaInput->setText("0.01");
    dialog.pressureInput->unitBox()->setCurrentIndex(1);
    dialog.pressureInput->setText("1");
    dialog.clickedOk();
    EXPECT_EQ(get("ExperimentIO"), "FlowRate");
    EXPECT_DOUBLE_EQ(get("FlowRate").toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(get("FlowArea").toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(get("PressureDifference").toDouble(), 100000.0);
    EXPECT_EQ(get("GUI:PressureDifferenceUnit"), "1");
    // The mean velocity is written too, although the flow rate is the chosen experiment, so
    // switching experiments later does not lose it.
    EXPECT_TRUE(current().contains(command + ":MeanVelocity"));
}

// Runs each unit of each input through a dialog of its own and compares the stored number with 2
// times the unit's factor. For example, 2 psi must be stored as 13789.514 Pa, and 2 cm/min as
// 2/6000 m/s.
TEST_F(ForchheimerDlgTest, UnitsConvertToTheBaseUnitByTheirFactors)
{
    struct Case {
        const char* key;
        // A pointer to member lets one table name the input to test, while the dialog it belongs
        // to is created anew in the loop.
        DoubleWithUnitInput* ForchheimerDlg::*input;
        QStringList units;
        std::vector<double> factors;
    };
    const Case cases[] = {
        {"PressureDifference", &ForchheimerDlg::pressureInput, {"Pa", "bar", "mBar", "in H2O", "psi"},
         {1.0, 100000.0, 100.0, 248.84, 6894.757}},
        {"MeanVelocity", &ForchheimerDlg::velocityInput, {"m/s", "cm/s", "cm/min"}, {1.0, 0.01, 1.0 / 6000.0}},
        {"FlowRate", &ForchheimerDlg::flowRateInput, {"l/min", "l/s", "m\u00B3/s"}, {1.0, 60.0, 60000.0}},
        {"FlowArea", &ForchheimerDlg::flowAreaInput, {"cm\u00B2", "m\u00B2"}, {1.0, 1e4}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < static_cast<int>(c.factors.size()); ++k) {
            ForchheimerDlg dialog;
            DoubleWithUnitInput* input = dialog.*c.input;
            QStringList shown;
            for (int i = 0; i < input->unitBox()->count(); ++i)
                shown << input->unitBox()->itemText(i);
            // The order of the units matters as well as their names, because the combo index is
            // what is stored as the unit.
            EXPECT_EQ(shown, c.units) << c.key;
            input->unitBox()->setCurrentIndex(k);
            input->setText("2");
            dialog.clickedOk();
            // The map keeps ten significant digits.
            EXPECT_NEAR(get(c.key).toDouble(), 2.0 * c.factors[static_cast<std::size_t>(k)],
                        1e-9 * c.factors[static_cast<std::size_t>(k)])
                << c.key << " in " << c.units[k].toStdString();
        }
    }
}

TEST_F(ForchheimerDlgTest, OnlyTheChosenExperimentsInputsAreActive)
{
    // The state is read from the text colour, compared with that of the Inactive palette, and not
    // from isEnabled.
    const auto greyed = [](const DoubleWithUnitInput* input) {
        return input->palette().color(QPalette::Text) == makeFixedPalette(Inactive).color(QPalette::Text);
    };
    put("ExperimentIO", "MeanVelocity");
    ForchheimerDlg dialog;
    EXPECT_TRUE(dialog.meanVelocity->isChecked());
    EXPECT_FALSE(dialog.pressureDrop->isChecked());
    EXPECT_TRUE(greyed(dialog.pressureInput));
    EXPECT_FALSE(greyed(dialog.velocityInput));
    EXPECT_TRUE(greyed(dialog.flowRateInput));
    EXPECT_TRUE(greyed(dialog.flowAreaInput));

    // Checking one radio button unchecks the other, and the greying must follow at once, without
    // an OK. A flow rate activates two inputs, since the area goes with it.
    dialog.flowRate->setChecked(true);
    EXPECT_FALSE(dialog.meanVelocity->isChecked());
    EXPECT_TRUE(greyed(dialog.pressureInput));
    EXPECT_TRUE(greyed(dialog.velocityInput));
    EXPECT_FALSE(greyed(dialog.flowRateInput));
    EXPECT_FALSE(greyed(dialog.flowAreaInput));
}

}  // namespace
}  // namespace tessaro
