/*
 * Drives the packing dialog through its widgets and compares what the settings map holds, what the
 * widgets show and what StipavoBinsCmd reads after OK. Tests on the first fixture write a block
 * into the shared settings store and then build the dialog, in that order, because the dialog
 * takes its values while it is constructed. The second fixture works from the built-in blocks
 * instead. Refusals are read from extraCheck and message, warnings from the logged text of message
 * boxes.
 */
#include "generators/external/dialogs/StipavoPackingOptionsDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/external/commands/StipavoBinsCmd.h"
#include "generators/external/dialogs/PackDistributionDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/widgets/ExtendedTableWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class StipavoPackingOptionsDLGTest : public testing::ProjectTest
{
protected:
    // Returned by reference, so what a test puts here is what the dialog reads, and what OK writes
    // can be read back here.
    static SettingsMap& current() { return SettingsStore::instance().current; }

    // The packing block of the built-in defaults, in millimetres shown.
    static void putPackingBlock(const QString& name, int unit)
    {
        // Each push below has its matching pop. A missing one would leave the shared map inside
        // the block, and later lookups would start from the wrong level.
        SettingsMap& map = current();
        map.push(name);
        map.put("ResultFileName", "SpherePack.tsr");
        // Index 0 shows metres, index 1 millimetres. The lengths below are in metres whichever
        // index is passed.
        map.put("Unit", unit);
        map.put("MaterialMode", "Material");
        map.put("MaterialIDMode", "MaterialIDPerMaterial");
        ConstituentMaterial air;
        air.makeFluid("Air");
        air.write(map, "MatrixMaterial");
        map.put("PackFromFile", 0);
        map.put("NumberOfBalls", 100);
        map.put("NumberOfMaxSteps", 1000000);
        map.put("MaximalTime", 24.0);
        map.put("PackingDensity", 0.63);
        map.put("RandomSeed", 345);
        map.put("NX", 300);
        map.put("NY", 300);
        map.put("NZ", 300);
        map.put("VoxelLength", 1e-5);
        map.put("AnalyzeContacts", 1);
        map.put("AnalyzeCniContacts", 1);
        map.put("ContactDistance", 2e-6);
        map.put("SphereDrawType", 1);
        map.push("SizeDistribution");
        map.put("Diameter", std::vector<double>{0.0001, 5e-05});
        map.put("Probability", std::vector<double>{0.5, 0.5});
        ConstituentMaterial glass;
        glass.makeSolid("Glass");
        // Material keys count from 1 while table rows count from 0, so Material2 belongs to row 1.
        glass.write(map, "Material1");
        glass.write(map, "Material2");
        map.pop("SizeDistribution");
        map.pop(name);
    }

    // Fills the table through its items, in the unit the dialog currently shows. Both vectors need
    // the same length, since p is indexed by the positions of d.
    static void setRows(StipavoPackingOptionsDLG& dialog, const std::vector<double>& d, const std::vector<double>& p)
    {
        // Comes first because it creates the rows; item() would return null for a row that does
        // not exist yet.
        dialog.typesSpin->setValue(int(d.size()));
        for (std::size_t i = 0; i < d.size(); ++i) {
            dialog.table->item(int(i), 0)->setText(QString::number(d[i], 'g', 6));
            dialog.table->item(int(i), 1)->setText(QString::number(p[i], 'g', 6));
        }
    }
    // Reads the computed columns, whose cells are widgets and not items. A missing widget or one
    // of another type gives a null string, so a comparison with a number fails without a crash.
    static QString cellWidgetText(StipavoPackingOptionsDLG& dialog, int row, int column)
    {
        QWidget* w = dialog.table->cellWidget(row, column);
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        return QString();
    }
};

TEST_F(StipavoPackingOptionsDLGTest, ReadsShowsInTheUnitAndWritesMetres)
{
    testing::BoxLog boxes;
    putPackingBlock("Psammel:RozoDezovaz", 0);
    StipavoPackingOptionsDLG dialog(0);
    EXPECT_EQ(dialog.windowTitle(), "Psammel - Pack Options");
    // The map holds 345; the spin box shows one more.
    EXPECT_EQ(dialog.seedSpin->value(), 346);
    // The block has no key for the drop position, so this is the value the dialog falls back to.
    EXPECT_EQ(dialog.dropBox->currentText(), "Center");
    EXPECT_EQ(dialog.table->rowCount(), 2);
    EXPECT_EQ(dialog.typesSpin->value(), 2);
    EXPECT_EQ(dialog.table->item(1, 0)->text(), "5e-05");
    // isVisibleTo asks whether the widget would appear if the dialog were shown. Plain isVisible
    // would be false here, as the dialog is never opened.
    EXPECT_TRUE(dialog.nzSpin->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.dropBox->isVisibleTo(&dialog));
    // Count mode with the minimal-error draw: 50 and 50.
    EXPECT_EQ(cellWidgetText(dialog, 0, 3), "50");
    EXPECT_EQ(cellWidgetText(dialog, 1, 2), "0.5");

    // Switching to millimetres rewrites the shown lengths by a factor of 1000: 1e-5 m becomes 0.01
    // and 2e-6 m becomes 0.002.
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.table->item(0, 0)->text(), "0.1");
    EXPECT_EQ(dialog.table->horizontalHeaderItem(0)->text(), "Diameter [mm]");
    EXPECT_EQ(dialog.voxelLengthEdit->text(), "0.01");
    EXPECT_EQ(dialog.contactDistanceInput->text(), "0.002");
    // The preview does not change with the unit.
    EXPECT_EQ(cellWidgetText(dialog, 0, 3), "50");

    // The lowest seed used here: a shown 1 must arrive in the map as 0.
    dialog.seedSpin->setValue(1);
    // Unchecking greys the distance; its value is still written.
    const QColor active = dialog.contactDistanceInput->palette().color(QPalette::Active, QPalette::Text);
    dialog.cniBox->setChecked(false);
    EXPECT_NE(dialog.contactDistanceInput->palette().color(QPalette::Active, QPalette::Text), active);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();
    SettingsMap& map = current();
    map.push("Psammel:RozoDezovaz");
    EXPECT_EQ(map.getInt("Unit"), 1);
    EXPECT_EQ(map.getInt("RandomSeed"), 0);
    EXPECT_FALSE(map.getBool("RandomStart"));
    EXPECT_FALSE(map.getBool("AnalyzeCniContacts"));
    // Metres again, although the dialog was closed with millimetres selected.
    EXPECT_DOUBLE_EQ(map.getDouble("VoxelLength"), 1e-5);
    EXPECT_DOUBLE_EQ(map.getDouble("ContactDistance"), 2e-6);
    // Compared exactly: showing the diameters in millimetres must not shift the stored doubles by
    // even a rounding step.
    EXPECT_EQ(map.getDoubleVector("SizeDistribution:Diameter"), (std::vector<double>{0.0001, 5e-05}));
    EXPECT_EQ(map.getString("SizeDistribution:Material2:Name"), "Glass");
    map.pop("Psammel:RozoDezovaz");

    // The command reads what the dialog wrote: two sphere materials by one ID.
    StipavoBinsCmd cmd(0);
    // A copy, so the push below moves the position in this map alone and the shared store needs no
    // pop.
    SettingsMap block = current();
    block.push("Psammel:RozoDezovaz");
    ASSERT_TRUE(cmd.readParameters(block));
    EXPECT_EQ(cmd.materialMode, "Material");
    EXPECT_EQ(cmd.diameters, (std::vector<double>{0.0001, 5e-05}));
    // The matrix comes first with ID 0. Both sphere types are Glass and the mode is one ID per
    // material, so they share ID 1.
    EXPECT_EQ(cmd.materials.getMaterialIDs(), (std::vector<std::int32_t>{0, 1, 1}));
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.writeSizeDistribution(project + "/check"));
    // The diameters are printed with more digits than a double can hold, which makes the binary
    // rounding of 1e-4 and 5e-05 visible. The comparison covers every byte, including the last
    // line break.
    EXPECT_EQ(bytes(project + "/check.tsd"), QByteArray("0.00010000000000000000479 50 1\n"
                                                        "5.0000000000000002396e-05 50 1\n"));
}

TEST_F(StipavoPackingOptionsDLGTest, SphereTypeRowsCopyTheRowAboveAndShowMaterialIDs)
{
    putPackingBlock("Psammel:RozoDezovaz", 0);
    StipavoPackingOptionsDLG dialog(0);
    dialog.typesSpin->setValue(4);
    ASSERT_EQ(dialog.table->rowCount(), 4);
    // Both new rows end up with the diameter and material of row 1, the last one in the block.
    // Their probability is 0 and not the 0.5 above them, so adding types leaves the existing
    // shares as they were.
    for (int row : {2, 3}) {
        EXPECT_EQ(dialog.table->item(row, 0)->text(), "5e-05");
        EXPECT_EQ(dialog.table->item(row, 1)->text(), "0");
        EXPECT_EQ(qobject_cast<MaterialChooserInput*>(dialog.table->cellWidget(row, 5))->getMaterial().solidName,
                  "Glass");
    }
    // All Glass: one ID per material, or one per type.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(cellWidgetText(dialog, row, 4), "01");
    // Index 0 numbers by sphere type. ID 0 belongs to the matrix, so row 2 gets 03 even though its
    // material is still Glass.
    dialog.materialIDModeInput->setCurrentIndex(0);
    EXPECT_EQ(cellWidgetText(dialog, 0, 4), "01");
    EXPECT_EQ(cellWidgetText(dialog, 2, 4), "03");
    // Rows go from the end, so the one that stays is the first, with 0.0001.
    dialog.typesSpin->setValue(1);
    EXPECT_EQ(dialog.table->rowCount(), 1);
    EXPECT_EQ(dialog.table->item(0, 0)->text(), "0.0001");
}

TEST_F(StipavoPackingOptionsDLGTest, TheTableEditorReplacesTheRowsOnlyWhenConfirmed)
{
    putPackingBlock("Psammel:RozoDezovaz", 0);
    StipavoPackingOptionsDLG dialog(0);
    // The editor runs modally: drive it from the event loop.
    const auto drive = [](bool confirm) {
        // Must be queued before startEditTable, which blocks until the editor closes. The zero
        // timer then fires inside the editor's own event loop. The flag is captured by value
        // because drive has returned by that time.
        QTimer::singleShot(0, [confirm] {
            auto* editor = qobject_cast<PackDistributionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            // Checked on both passes. On the second it also shows that the cancelled third row did
            // not reach the dialog.
            EXPECT_EQ(editor->table->numberOfRows, 2);
            editor->table->changeRowNumber(3);
            editor->table->setCellText(2, 0, "2e-05");
            // Weights need not add up to 1. With 0.5 and 0.5 above, the sum is 1.25 and this row's
            // share is 0.25 / 1.25 = 0.2.
            editor->table->setCellText(2, 1, "0.25");
            ConstituentMaterial porous;
            porous.setManualPorous();
            editor->materialChooser->setMaterial(porous);
            if (confirm)
                editor->clickedOk();
            else
                editor->clickedCancel();
        });
    };
    // Cancel makes the same edits as the confirmed pass, so unchanged rows and materials here can
    // only come from discarding them.
    drive(false);
    dialog.startEditTable();
    ASSERT_EQ(dialog.table->rowCount(), 2);
    EXPECT_EQ(qobject_cast<MaterialChooserInput*>(dialog.table->cellWidget(1, 5))->getMaterial().solidName, "Glass");

    drive(true);
    dialog.startEditTable();
    ASSERT_EQ(dialog.table->rowCount(), 3);
    EXPECT_EQ(dialog.typesSpin->value(), 3);
    EXPECT_EQ(dialog.table->item(2, 0)->text(), "2e-05");
    EXPECT_EQ(dialog.table->item(2, 1)->text(), "0.25");
    // The editor has one material for the whole distribution, so confirming replaces Glass in the
    // two old rows as well.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(qobject_cast<MaterialChooserInput*>(dialog.table->cellWidget(row, 5))->getMaterial().materialType, 2);
    // The preview covers the new row: 100 spheres in the ratio 2:2:1.
    EXPECT_EQ(cellWidgetText(dialog, 2, 3), "20");
}

TEST_F(StipavoPackingOptionsDLGTest, SuggestRaisesTheSphereNumberForTheRarestType)
{
    struct Case
    {
        int probabilityMode;
        std::vector<double> diameters;
        std::vector<double> weights;
        int spheres;
        bool warns;
    };
    // The expected numbers fit five spheres of the rarest type with a floor of 100. A share of
    // 0.01 gives 5 / 0.01 = 500, and one in a million gives 5000000 with a warning. A share of 0.2
    // would need just 25, so 100 stands.
    const Case cases[] = {
        {0, {1e-4}, {1.0}, 100, false},
        {0, {1e-4, 2e-4, 3e-4}, {0.5, 0.3, 0.2}, 100, false},
        {0, {1e-4, 2e-4}, {99.0, 1.0}, 500, false},
        {0, {1e-4, 2e-4}, {999999.0, 1.0}, 5000000, true},
        // Volume weights 1:1 for diameters 2:1 give count shares 1/9 and 8/9.
        {1, {2e-4, 1e-4}, {0.5, 0.5}, 100, false},
    };
    putPackingBlock("Psammel:RozoDezovaz", 0);
    StipavoPackingOptionsDLG dialog(0);
    for (const Case& c : cases) {
        // A fresh log for each case, so a warning from one case cannot count for the next.
        testing::BoxLog boxes;
        dialog.probabilityModeBox->setCurrentIndex(c.probabilityMode);
        setRows(dialog, c.diameters, c.weights);
        // The block starts at 100, which equals several expected results. Starting from 1 proves
        // that suggest set the number.
        dialog.spheresSpin->setValue(1);
        dialog.suggest();
        EXPECT_EQ(dialog.spheresSpin->value(), c.spheres) << c.weights.back();
        EXPECT_EQ(boxes.text().contains("very large causing a long packing time"), c.warns) << boxes.text().toStdString();
    }
}

TEST_F(StipavoPackingOptionsDLGTest, CrossChecksRefuseWithTheirMessages)
{
    testing::BoxLog boxes;
    putPackingBlock("Psammel:PileSpheres", 0);
    StipavoPackingOptionsDLG piling(1);
    EXPECT_EQ(piling.windowTitle(), "Psammel - Pile Options");
    EXPECT_FALSE(piling.packingModeBox->isEnabled());
    EXPECT_TRUE(piling.voxelLengthEdit->isVisibleTo(&piling));
    EXPECT_FALSE(piling.nzSpin->isVisibleTo(&piling));
    // The domain is 175 * 0.0001 = 0.0175 m by 150 * 0.0001 = 0.015 m, so the shorter side, 0.015
    // m, limits the sphere diameter.
    piling.nxSpin->setValue(175);
    piling.nySpin->setValue(150);
    piling.voxelLengthEdit->setText("0.0001");
    // The 0.02 m sphere is too large for the domain, but its probability is 0, so it does not
    // count. With 0.5 in the next step the same diameter is refused.
    setRows(piling, {0.01, 0.02}, {1.0, 0.0});
    EXPECT_TRUE(piling.extraCheck()) << piling.message.toStdString();
    setRows(piling, {0.01, 0.02}, {1.0, 0.5});
    EXPECT_FALSE(piling.extraCheck());
    EXPECT_EQ(piling.message, "The largest sphere diameter (0.02 m) is not allowed to be larger than the domain size "
                              "in x- or y-direction (0.015 m).");
    setRows(piling, {0.01, 0.0}, {1.0, 0.5});
    EXPECT_FALSE(piling.extraCheck());
    EXPECT_EQ(piling.message, "All aphere diameters must be positive.");

    putPackingBlock("Psammel:RozoDezovaz", 0);
    StipavoPackingOptionsDLG packing(0);
    // 0.0001 / 5e-07 = 200. The ratio brings up a message, yet the check still passes.
    setRows(packing, {0.0001, 5e-07}, {0.5, 0.5});
    EXPECT_TRUE(packing.extraCheck()) << packing.message.toStdString();
    EXPECT_TRUE(boxes.text().contains("The diameter ratio between the smallest and the largest sphere is 200."));
    EXPECT_FALSE(boxes.text().contains("Wrong Choice"));
    // From here one field at a time is made invalid and then restored, so that each refusal has a
    // single cause.
    packing.densityEdit->setText("1.5");
    EXPECT_FALSE(packing.extraCheck());
    EXPECT_EQ(packing.message, "Only density values between 0 and 1 are feasible.");
    packing.densityEdit->setText("0.6");
    packing.timeEdit->setText("0");
    EXPECT_FALSE(packing.extraCheck());
    EXPECT_EQ(packing.message, "The run time must be larger than 0.");
    packing.timeEdit->setText("1");

    // Re-compacting a result that is also named as the new result.
    put(project + "/Old.tsr", "<InputMap>\n  NX 100\n  NY 50\n  NZ 20\n</InputMap>\n");
    packing.packingModeBox->setCurrentIndex(2);
    packing.restartEdit->setText(project + "/Missing.tsr");
    EXPECT_FALSE(packing.extraCheck());
    EXPECT_EQ(packing.message, "The *.tsr file for the restart/discretization does not exist.");
    // Entering the path of an existing result loads its grid, 100 x 50 x 20, into the spin boxes.
    packing.restartEdit->setText(project + "/Old.tsr");
    EXPECT_EQ(packing.nySpin->value(), 50);
    // The other two sides follow x in the proportions of the loaded grid: 200 is twice 100, so 50
    // becomes 100 and 20 becomes 40. This is why the y box is disabled.
    packing.nxSpin->setValue(200);
    EXPECT_EQ(packing.nySpin->value(), 100);
    EXPECT_EQ(packing.nzSpin->value(), 40);
    EXPECT_FALSE(packing.nySpin->isEnabled());
    // Now the restart file and the result file are the same path, which would overwrite the input
    // of the run.
    packing.resultFileEdit->setText(project + "/Old.tsr");
    EXPECT_FALSE(packing.extraCheck());
    EXPECT_EQ(packing.message,
              "Result *.tsr file cannot be the same as the *.tsr file for the restart/discretization.");
    packing.resultFileEdit->setText(project + "/New.tsr");
    EXPECT_TRUE(packing.extraCheck()) << packing.message.toStdString();

    // Re-discretising needs no distribution.
    packing.packingModeBox->setCurrentIndex(1);
    EXPECT_FALSE(packing.tabs->isTabEnabled(1));
    EXPECT_FALSE(packing.tabs->widget(1)->isEnabled());
    EXPECT_FALSE(packing.packingGroup->isVisibleTo(&packing));
    // Going back to re-compacting has to enable the distribution tab again.
    packing.packingModeBox->setCurrentIndex(2);
    EXPECT_TRUE(packing.tabs->isTabEnabled(1));
}

// Both commands start from their built-in blocks: the dialog shows them, and
// what OK writes back passes the command's own preparation.
class StipavoPackingBuiltinsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, and the material host is installed on top of it. TearDown
        // undoes this in reverse and resets the host to null, so it does not carry over into other
        // tests.
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        DefaultsProjectTest::TearDown();
    }
    static QString chosenName(MaterialChooserInput* chooser)
    {
        const ConstituentMaterial m = chooser->getMaterial();
        // Type 0 is a fluid, and any other type is read by its solid name. That is enough here,
        // where the matrix is Air and the spheres are Glass.
        return m.materialType == 0 ? m.fluidName : m.solidName;
    }
};

TEST_F(StipavoPackingBuiltinsTest, DialogsShowTheBuiltInBlocksAndWriteWhatTheCommandsPrepare)
{
    // The strings are texts as the widgets show them, in the block's own unit; the diameters
    // vector holds what the command must read in metres. The shown seed is one above the stored
    // one.
    struct Case
    {
        int mode;
        QString command;
        QString resultFile;
        QString diameterHeader;
        QStringList diameterCells; // in the built-in unit
        QString probabilityCell;
        int spheres, seedShown, iterations, nx, ny, nz;
        QString voxelLength, contactDistance, probabilityMode, drop;
        std::vector<double> diameters; // m, as the command reads them
        double maximalTime, packingDensity;
        bool randomStart, volumeProbabilities;
    };
    // Built from the code point of the micro sign, so the comparison does not depend on the
    // encoding of the source file.
    const QString micro = QString(QChar(0x00b5)) + "m";
    // The packing block shows micrometres, so its cell 100 stands for 1e-4 m. The piling block
    // shows metres, and its cells equal the stored values.
    const Case cases[] = {
        {0, "Psammel:RozoDezovaz", "SpherePack.tsr", "Diameter [" + micro + "]", {"100", "50"}, "0.5", 100, 346,
         1000000, 300, 300, 300, "0", "2", "Count Probability", "Center", {1e-4, 5e-5}, 24.0, 0.63, false, false},
        {1, "Psammel:PileSpheres", "SpherePile.tsr", "Diameter [m]", {"0.01", "0.005", "0.002", "0.001"}, "0.25", 1500,
         363, 1, 175, 175, 1000, "0.0001", "0.0001", "Volume Probability", "Random", {0.01, 0.005, 0.002, 0.001}, 0.0,
         0.0, true, true},
    };
    for (const Case& c : cases) {
        // Adds the command name to any failure below, since both cases run through the same
        // checks.
        SCOPED_TRACE(c.command.toStdString());
        testing::BoxLog boxes;
        StipavoPackingOptionsDLG dialog(c.mode);
        EXPECT_EQ(dialog.resultFileEdit->text(), c.resultFile);
        EXPECT_EQ(dialog.packingModeBox->currentIndex(), 0);
        EXPECT_EQ(dialog.table->horizontalHeaderItem(0)->text(), c.diameterHeader);
        // Fatal on failure, because the loop below uses the table's row numbers to index
        // diameterCells.
        ASSERT_EQ(dialog.table->rowCount(), c.diameterCells.size());
        EXPECT_EQ(dialog.typesSpin->value(), c.diameterCells.size());
        for (int row = 0; row < dialog.table->rowCount(); ++row) {
            EXPECT_EQ(dialog.table->item(row, 0)->text(), c.diameterCells[row]);
            EXPECT_EQ(dialog.table->item(row, 1)->text(), c.probabilityCell);
            EXPECT_EQ(chosenName(qobject_cast<MaterialChooserInput*>(dialog.table->cellWidget(row, 5))), "Glass");
        }
        EXPECT_EQ(chosenName(dialog.matrixChooser), "Air");
        EXPECT_EQ(dialog.materialIDModeInput->currentIndex(), 1);
        EXPECT_EQ(dialog.spheresSpin->value(), c.spheres);
        EXPECT_EQ(dialog.seedSpin->value(), c.seedShown);
        EXPECT_EQ(dialog.iterationsSpin->value(), c.iterations);
        EXPECT_EQ(dialog.nxSpin->value(), c.nx);
        EXPECT_EQ(dialog.nySpin->value(), c.ny);
        EXPECT_EQ(dialog.nzSpin->value(), c.nz);
        EXPECT_EQ(dialog.voxelLengthEdit->text(), c.voxelLength);
        EXPECT_EQ(dialog.contactDistanceInput->text(), c.contactDistance);
        EXPECT_EQ(dialog.probabilityModeBox->currentText(), c.probabilityMode);
        EXPECT_EQ(dialog.drawModeBox->currentIndex(), 1);
        EXPECT_EQ(dialog.dropBox->currentText(), c.drop);
        EXPECT_TRUE(dialog.ociBox->isChecked());
        EXPECT_TRUE(dialog.cniBox->isChecked());
        EXPECT_FALSE(dialog.tpcBox->isChecked());

        // OK has to come before the command is prepared, because the command takes its parameters
        // from what the dialog has stored.
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << boxes.text().toStdString();

        StipavoBinsCmd cmd(c.mode);
        ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.getResultFileName(), c.resultFile);
        EXPECT_EQ(cmd.materialMode, "Material");
        EXPECT_EQ(cmd.materialIDMode, "MaterialIDPerMaterial");
        EXPECT_EQ(cmd.packFromFile, 0);
        EXPECT_EQ(cmd.numberOfBalls, c.spheres);
        EXPECT_EQ(cmd.randomSeed, c.seedShown - 1);
        EXPECT_EQ(cmd.maxSteps, c.iterations);
        EXPECT_DOUBLE_EQ(cmd.maximalTime, c.maximalTime);
        EXPECT_DOUBLE_EQ(cmd.packingDensity, c.packingDensity);
        // The start flag mirrors the drop box: Random reads back as true, Center as false.
        EXPECT_EQ(cmd.randomStart, c.randomStart);
        EXPECT_EQ(cmd.probabilityMode, c.volumeProbabilities);
        EXPECT_EQ(cmd.sphereDrawType, 1);
        EXPECT_TRUE(cmd.analyzeContacts);
        EXPECT_TRUE(cmd.analyzeCniContacts);
        EXPECT_EQ(cmd.nx, c.nx);
        EXPECT_EQ(cmd.nz, c.nz);
        ASSERT_EQ(cmd.diameters.size(), c.diameters.size());
        // The tolerance is relative, as unit conversion may change the last digits. For 1e-4 m it
        // allows 1e-16 m.
        for (std::size_t i = 0; i < c.diameters.size(); ++i)
            EXPECT_NEAR(cmd.diameters[i], c.diameters[i], 1e-12 * c.diameters[i]);
        // Air as the matrix, every sphere type the one glass ID.
        const std::vector<std::int32_t> ids = cmd.materials.getMaterialIDs();
        // One more entry than sphere types, because the matrix takes the first place.
        ASSERT_EQ(ids.size(), c.diameters.size() + 1);
        EXPECT_EQ(ids[0], 0);
        for (std::size_t i = 1; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], 1);
        const std::vector<ConstituentMaterial> materials = cmd.materials.getMaterials();
        EXPECT_EQ(materials[0].fluidName, "Air");
    }
}

} // namespace
} // namespace tessaro
