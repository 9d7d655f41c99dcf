/*
 * Tests the pore analysis dialogs by filling the settings store, constructing a dialog, which
 * loads those settings, and then driving its public widgets directly. What a dialog would store is
 * read back from a map passed to writeToMap. Some tests also place a structure or a material table
 * in the TS singleton and must undo that, because it is shared by the tests. Two helper functions
 * find the grid cell of a widget for the layout checks.
 */
#include "modules/poreanalysis/dialogs/BubblePointDlg.h"
#include "modules/poreanalysis/dialogs/ChordLengthDialog.h"
#include "modules/poreanalysis/dialogs/ContactLineDlg.h"
#include "modules/poreanalysis/dialogs/EuclideanDTDlg.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "modules/poreanalysis/dialogs/SurfaceAreaDlg.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/MaterialInput.h"
#include "modules/poreanalysis/dialogs/OpenAndClosedPorosityDialog.h"
#include "modules/poreanalysis/dialogs/PerPathDlg.h"
#include "modules/poreanalysis/dialogs/PoreSizeDlg.h"
#include "modules/poreanalysis/dialogs/PorosimetryDlg.h"
#include "modules/poreanalysis/dialogs/WaterShedDlg.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/widgets/HistogramWidget.h"

#include "app/core/TS.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace tessaro {
namespace {

// Base of the tests here; it adds a helper that puts the stored settings of one command in place.
class PoreAnalysisDialogsTest : public testing::ProjectTest
{
protected:
    // Replaces the whole content of the current settings by the given text, placed under the
    // command's prefix. It must run before the dialog is constructed, because the constructor
    // loads the settings. A second call drops what the first one stored.
    static void settings(const QString& command, const char* text)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(command);
        ASSERT_TRUE(current.readString(QString::fromLatin1(text)));
        // Without the reset, later accesses to the store would still be taken relative to this
        // command.
        current.resetPrefix();
    }
};

TEST_F(PoreAnalysisDialogsTest, BubblePointAnglesAreCoupledAndChecked)
{
    // The stored angle is that of the wetting phase; the other one is derived as 180 - 20 = 160.
    settings("Lacuvar:BubblePoint", "ResultFileName bp.tsr\nContactAngle 20\nSurfaceTension 0.07275\nDirection 1\n");
    BubblePointDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Bubble Point");
    EXPECT_EQ(dialog.fileNameEdit->text(), "bp.tsr");
    EXPECT_EQ(dialog.nonWettingAngleEdit->text(), "160");
    EXPECT_TRUE(dialog.directionButtons[1]->isChecked());

    // The coupling works in both directions: 180 - 30 = 150 after the first edit, 180 - 120 = 60
    // after the second.
    dialog.wettingAngleEdit->setText("30");
    EXPECT_EQ(dialog.nonWettingAngleEdit->text(), "150");
    dialog.nonWettingAngleEdit->setText("120");
    EXPECT_EQ(dialog.wettingAngleEdit->text(), "60");
    EXPECT_TRUE(dialog.checkInputs());

    SettingsMap written;
    dialog.writeToMap(written);
    // The wetting angle of 60 is stored, not the 120 that was typed last into the other field.
    EXPECT_EQ(written.getDouble("ContactAngle"), 60.0);
    EXPECT_EQ(written.getInt("Direction"), 1);
    EXPECT_EQ(written.getString("ResultFileName"), "bp.tsr");

    // A direction outside 0..2 leaves the buttons as they are.
    SettingsMap odd;
    // Angle and surface tension are both out of range here, which shows that the angle is reported
    // first.
    ASSERT_TRUE(odd.readString("Direction 7\nContactAngle 95\nSurfaceTension 0\n"));
    dialog.readFromMap(odd);
    EXPECT_TRUE(dialog.directionButtons[1]->isChecked());
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Wetting phase contact angle must be in the interval [0,90].");
    // With a valid angle the tension of 0 is the one error left, so its message appears.
    dialog.wettingAngleEdit->setText("45");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Surface tension must be positive.");
}

TEST_F(PoreAnalysisDialogsTest, OpenAndClosedPorosityWritesWhatItShows)
{
    // The text sets WriteVG32 but not WriteFile, and the writeFile box is expected to stay
    // unchecked.
    settings("Lacuvar:OpenAndClosedPorosity",
             "ResultFileName oc.tsr\nPeriodicY 1\nNeighborhoodMode 1\nIntrusionDirectionXPlus true\n"
             "IntrusionDirectionZMinus true\nWriteVG32 true\n");
    OpenAndClosedPorosityDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Open and Closed Porosity");
    EXPECT_TRUE(dialog.periodic[1]->isChecked());
    EXPECT_FALSE(dialog.periodic[0]->isChecked());
    EXPECT_TRUE(dialog.neighbourhood[1]->isChecked());
    // Index 1 is the X+ side and index 4 the Z- side, in the same order as the inflow keys.
    EXPECT_EQ(dialog.inflow[1]->text(), "x=NX");
    EXPECT_TRUE(dialog.inflow[1]->isChecked());
    EXPECT_TRUE(dialog.inflow[4]->isChecked());
    EXPECT_FALSE(dialog.writeFile->isChecked());

    dialog.neighbourhood[2]->setChecked(true);
    dialog.writeFile->setChecked(true);
    SettingsMap written;
    dialog.writeToMap(written);
    // Switches are written as "1" and "0", although the text above also used "true".
    EXPECT_EQ(written.getString("PeriodicY"), "1");
    EXPECT_EQ(written.getString("PeriodicX"), "0");
    EXPECT_EQ(written.getInt("NeighborhoodMode"), 2);
    EXPECT_TRUE(written.getBool("IntrusionDirectionXPlus"));
    EXPECT_FALSE(written.getBool("IntrusionDirectionZPlus"));
    EXPECT_TRUE(written.getBool("WriteFile"));
    EXPECT_EQ(written.getString("ResultFileName"), "oc.tsr");

    // An unknown mode shows "Face".
    SettingsMap odd;
    // Mode 2 was selected just before, so the expected button 0 comes from the fallback and not
    // from an untouched dialog.
    ASSERT_TRUE(odd.readString("NeighborhoodMode 5\n"));
    dialog.readFromMap(odd);
    EXPECT_TRUE(dialog.neighbourhood[0]->isChecked());
}

TEST_F(PoreAnalysisDialogsTest, ChordLengthModeAndFixedFractions)
{
    // The fractions 5,25 differ on purpose from the 10, 50, 90 expected below: the dialog writes
    // its fixed list, whatever was stored. "Max" likewise checks that the mode is read in mixed
    // case and written back as "MAX".
    settings("Lacuvar:ChordLengthDistribution",
             "FileName chords.tsr\nChordMaterialID 0\nDirectionEnabledZ true\nPeriodicX true\n"
             "Fractions 5,25\nPerVoxelChordLengthMode Max\n");
    ChordLengthDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Chord Length Distribution");
    EXPECT_EQ(dialog.fileNameEdit->text(), "chords.tsr");
    EXPECT_FALSE(dialog.directions[0]->isChecked());
    EXPECT_TRUE(dialog.directions[2]->isChecked());
    EXPECT_TRUE(dialog.periodic[0]->isChecked());
    EXPECT_TRUE(dialog.perVoxelGroup->isChecked());
    EXPECT_TRUE(dialog.maximumButton->isChecked());
    SettingsMap written;
    dialog.writeToMap(written);
    EXPECT_EQ(written.getString("PerVoxelChordLengthMode"), "MAX");
    EXPECT_EQ(written.getDoubleVector("Fractions"), (std::vector<double>{10, 50, 90}));
    EXPECT_EQ(written.getString("DirectionEnabledZ"), "1");
    EXPECT_EQ(written.getString("PeriodicY"), "0");

    // "disabled" unchecks the group; switching it on enables the buttons, minimum selected.
    SettingsMap off;
    ASSERT_TRUE(off.readString("PerVoxelChordLengthMode disabled\n"));
    dialog.readFromMap(off);
    EXPECT_FALSE(dialog.perVoxelGroup->isChecked());
    EXPECT_FALSE(dialog.minimumButton->isEnabled());
    dialog.perVoxelGroup->setChecked(true);
    EXPECT_TRUE(dialog.minimumButton->isEnabled());
    EXPECT_TRUE(dialog.minimumButton->isChecked());
    SettingsMap again;
    dialog.writeToMap(again);
    EXPECT_EQ(again.getString("PerVoxelChordLengthMode"), "MIN");
}

TEST_F(PoreAnalysisDialogsTest, PoreSizeDialogsWriteFixedFractionsAndShowThePhysicalBinSize)
{
    // The physical bin size needs a voxel length, which comes with the structure: 4 voxels of 1e-6
    // m each give the 4 µm expected below.
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    TS::instance().setVG(std::move(vg), 1e-6);
    settings("Lacuvar:PorosimetryPSD", "ResultFileName mip.tsr\nBinSize 2\nFractions 25,75\n");
    PorosimetryDlg mip;
    EXPECT_EQ(mip.windowTitle(), "Pore Size Distribution (Porosimetry)");
    // The settings name no intrusion side, so each box takes its default of unchecked.
    for (QCheckBox* side : mip.sides)
        EXPECT_FALSE(side->isChecked());
    EXPECT_FALSE(mip.smallPores->isEnabled());
    // Differs from the stored 2, so that the 4 written below must come from the widget.
    mip.binSize->setValue(4.0);
    EXPECT_TRUE(mip.physicalBinSize->text().startsWith("[Voxels] = ")) << mip.physicalBinSize->text().toStdString();
    EXPECT_TRUE(mip.physicalBinSize->text().contains(QStringLiteral("4 \u00B5m")))
        << mip.physicalBinSize->text().toStdString();
    // Index 4 is Z-. Checking that ZPlus stays false catches a shift between the boxes and their
    // keys.
    mip.sides[4]->setChecked(true);
    // Checking writeFiles unlocks the pore boxes, which were disabled when the dialog opened.
    mip.writeFiles->setChecked(true);
    EXPECT_TRUE(mip.largePores->isEnabled());
    SettingsMap written;
    mip.writeToMap(written);
    EXPECT_EQ(written.getDoubleVector("Fractions"), (std::vector<double>{10, 50, 90}));
    EXPECT_EQ(written.getDouble("BinSize"), 4.0);
    EXPECT_TRUE(written.getBool("IntrusionDirectionZMinus"));
    EXPECT_FALSE(written.getBool("IntrusionDirectionZPlus"));
    EXPECT_EQ(written.getString("ResultFileName"), "mip.tsr");

    // WriteAllTstFiles is stored as true here, so smallPores is enabled as soon as the dialog
    // opens, without a click.
    settings("Lacuvar:GeometricPSD", "ResultFileName psd.tsr\nBinSize 3\nPeriodicY true\nWriteAllTstFiles true\n");
    PoreSizeDlg psd;
    EXPECT_EQ(psd.windowTitle(), "Pore Size Distribution (Granulometry)");
    EXPECT_TRUE(psd.periodic[1]->isChecked());
    EXPECT_TRUE(psd.smallPores->isEnabled());
    SettingsMap geometric;
    psd.writeToMap(geometric);
    EXPECT_EQ(geometric.getDouble("BinSize"), 3.0);
    EXPECT_TRUE(geometric.getBool("PeriodicY"));
    // The structure lives in a singleton and would otherwise still be there for the tests that
    // follow.
    TS::instance().deleteVG();
}

// Row and column of the grid cell that holds w, directly or in an input's
// own nested box layout (not in a nested grid); (-1, -1) when the grid does
// not hold it.
std::pair<int, int> cellOf(QGridLayout* grid, QWidget* w)
{
    // A std::function rather than auto, because the lambda calls itself to descend into nested
    // layouts.
    const std::function<bool(QLayoutItem*)> holds = [&](QLayoutItem* item) {
        // For an item that is a layout, widget() returns null, which never equals the widget
        // searched for.
        if (item->widget() == w)
            return true;
        // Nested grids are left out so that a widget is assigned to the grid that places it;
        // otherwise an outer grid would report the cell of the whole inner grid.
        if (QLayout* inner = item->layout(); inner != nullptr && qobject_cast<QGridLayout*>(inner) == nullptr)
            for (int i = 0; i < inner->count(); ++i)
                if (holds(inner->itemAt(i)))
                    return true;
        return false;
    };
    for (int i = 0; i < grid->count(); ++i)
        if (holds(grid->itemAt(i))) {
            // The two spans are filled because getItemPosition asks for them; the result uses the
            // row and column alone.
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            return {row, column};
        }
    return {-1, -1};
}

// Tries the grids found at any depth below the dialog and returns the first that holds w by the
// rule of cellOf, or null. Callers assert on the result before using it.
QGridLayout* gridHolding(QWidget& dialog, QWidget* w)
{
    for (QGridLayout* grid : dialog.findChildren<QGridLayout*>())
        if (cellOf(grid, w).first >= 0)
            return grid;
    return nullptr;
}

// The intrusion sides stand minus above plus, one column per axis; the
// porosimetry grid leaves row 3 free, the granulometry grid puts the
// periodicity switches in every second column.
TEST_F(PoreAnalysisDialogsTest, PoreSizeDialogsPlaceTheirRowsAndSides)
{
    settings("Lacuvar:PorosimetryPSD", "ResultFileName mip.tsr\nBinSize 2\n");
    PorosimetryDlg mip;
    // Adding a check box to the group box's layout makes the group box its parent, so one side is
    // enough to find the box.
    auto* sidesBox = mip.sides[0]->parentWidget();
    auto* sidesGrid = qobject_cast<QGridLayout*>(sidesBox->layout());
    ASSERT_NE(sidesGrid, nullptr);
    // Keyed by the label, so a box with the right place but the wrong text fails too. An unknown
    // label makes at() throw.
    const std::map<QString, std::pair<int, int>> places = {{"X-", {0, 0}}, {"Y-", {0, 1}}, {"Z-", {0, 2}},
                                                           {"X+", {1, 0}}, {"Y+", {1, 1}}, {"Z+", {1, 2}}};
    for (QCheckBox* side : mip.sides)
        EXPECT_EQ(cellOf(sidesGrid, side), places.at(side->text())) << side->text().toStdString();
    QGridLayout* grid = gridHolding(mip, mip.writeFiles);
    ASSERT_NE(grid, nullptr);
    // Row 2 is where buildWidgets puts the sides box, and 4 is the start row it passes to
    // addCommonRows. The two pore boxes follow in rows 5 and 6.
    EXPECT_EQ(cellOf(grid, sidesBox), std::make_pair(2, 0));
    EXPECT_EQ(cellOf(grid, mip.writeFiles).first, 4);
    EXPECT_EQ(cellOf(grid, mip.smallPores).first, 5);
    EXPECT_EQ(cellOf(grid, mip.largePores).first, 6);
    EXPECT_EQ(cellOf(grid, mip.physicalBinSize), std::make_pair(1, 3));

    settings("Lacuvar:GeometricPSD", "ResultFileName psd.tsr\nBinSize 3\n");
    PoreSizeDlg psd;
    QGridLayout* periodicGrid = qobject_cast<QGridLayout*>(psd.periodic[0]->parentWidget()->layout());
    ASSERT_NE(periodicGrid, nullptr);
    // The expected columns are 0, 2 and 4.
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(cellOf(periodicGrid, psd.periodic[a]), std::make_pair(0, 2 * a)) << a;
    grid = gridHolding(psd, psd.writeFiles);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(cellOf(grid, psd.periodic[0]->parentWidget()), std::make_pair(2, 0));
    // The common rows start at 3 here, one higher than in the porosimetry dialog, so largePores
    // stands in row 5 instead of 6.
    EXPECT_EQ(cellOf(grid, psd.writeFiles).first, 3);
    EXPECT_EQ(cellOf(grid, psd.largePores).first, 5);
}

TEST_F(PoreAnalysisDialogsTest, SurfaceModeShowsItsMaterialRowsAndContactLineWritesThreeIDs)
{
    // The first mode selects no other item, so no change signal: the inputs
    // start hidden.
    settings("Lacuvar:EstimateSurface", "ResultFileName s.tsr\nSurfaceMode Pore\n");
    {
        SurfaceAreaDlg pore;
        EXPECT_EQ(pore.mode->currentIndex(), 0);
        for (QWidget* input : std::initializer_list<QWidget*>{pore.material1, pore.material2, pore.materialID1,
                                                              pore.materialID2})
            EXPECT_TRUE(input->isHidden());
    }
    // BetweenMaterials is index 4, so loading it moves the combo box away from index 0 and the
    // change signal shows both material rows. MaterialID1 is stored too, although its row stays
    // hidden in this mode.
    settings("Lacuvar:EstimateSurface", "ResultFileName s.tsr\nSurfaceMode BetweenMaterials\nMaterialID1 3\n");
    SurfaceAreaDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Estimate Surface Area");
    EXPECT_FALSE(dialog.material1->isHidden());
    EXPECT_FALSE(dialog.material2->isHidden());
    EXPECT_TRUE(dialog.materialID1->isHidden());
    // Index 3 is ChosenMaterialID: both material rows must go and the first ID alone appear.
    dialog.mode->setCurrentIndex(3);
    EXPECT_TRUE(dialog.material1->isHidden());
    EXPECT_TRUE(dialog.material2->isHidden());
    EXPECT_FALSE(dialog.materialID1->isHidden());
    EXPECT_TRUE(dialog.materialID2->isHidden());
    SettingsMap written;
    dialog.writeToMap(written);
    EXPECT_EQ(written.getString("SurfaceMode"), "ChosenMaterialID");
    // The 3 was loaded while the row was hidden, so a hidden input still takes its stored value.
    EXPECT_EQ(written.getInt("MaterialID1"), 3);

    // Three different IDs, so that two swapped keys would show.
    settings("Lacuvar:ThreePhaseLine", "ResultFileName line.tsr\nMaterialID1 2\nMaterialID2 5\nMaterialID3 7\n");
    ContactLineDlg line;
    EXPECT_EQ(line.windowTitle(), "Estimate Three-Phase Contact Line");
    SettingsMap ids;
    line.writeToMap(ids);
    EXPECT_EQ(ids.getInt("MaterialID1"), 2);
    EXPECT_EQ(ids.getInt("MaterialID2"), 5);
    EXPECT_EQ(ids.getInt("MaterialID3"), 7);
    EXPECT_EQ(ids.getString("ResultFileName"), "line.tsr");
}

// Checks that confirming a dialog does not overwrite a stored material that its list has no entry
// for, unless the user picks another one.
TEST_F(PoreAnalysisDialogsTest, StoredMaterialsTheListCannotShowSurviveOkWithoutAStructure)
{
    TS& ts = TS::instance();
    ts.deleteVG();
    // The material table belongs to the shared TS object, so the old one is kept and put back at
    // the end.
    const std::vector<ConstituentMaterial> saved = ts.getConstituentMaterials();
    // A table of default materials in which just ID 0 is made pore; the Steel and Felt stored
    // below do not occur in it.
    std::vector<ConstituentMaterial> table(16);
    table[0].setPore();
    ts.setConstituentMaterials(table);
    SettingsMap& current = SettingsStore::instance().current;
    // Stands in for pressing OK: it writes the dialog into the store under the command's prefix,
    // without checkInputs. The prefix must be reset afterwards, because stored looks materials up
    // by their full key.
    const auto ok = [&](TDialog& dialog, const QString& command) {
        current.setPrefix(command);
        dialog.writeToMap(current);
        current.resetPrefix();
    };
    // Reads a material back and returns its display name, so that type, name and fluid are
    // compared in one string, as in "Water in Felt (Porous)".
    const auto stored = [&](const QString& key) {
        ConstituentMaterial m;
        m.read(current, PresentRelease, key);
        return m.displayName(true);
    };

    settings("Lacuvar:EstimateSurface", "SurfaceMode BetweenMaterials\nMaterial1:Type Solid\nMaterial1:Name Steel\n"
                                        "Material2:Type Porous\nMaterial2:Name Felt\nMaterial2:Fluid Water\n");
    {
        SurfaceAreaDlg dialog;
        // The combo box shows "Pore" while Steel is stored, so writing the shown entry would lose
        // Steel.
        EXPECT_EQ(dialog.material1->currentText(), "Pore");
        ok(dialog, "Lacuvar:EstimateSurface");
    }
    EXPECT_EQ(stored("Lacuvar:EstimateSurface:Material1"), "Steel (Solid)");
    EXPECT_EQ(stored("Lacuvar:EstimateSurface:Material2"), "Water in Felt (Porous)");
    {
        // A pick the user makes is written.
        SurfaceAreaDlg dialog;
        // setCurrentIndex does not emit activated, which QComboBox keeps for user action, so the
        // test emits it itself. Going to 1 and back to 0 ends on the entry shown at the start,
        // which now counts as a choice and replaces Felt.
        dialog.material2->setCurrentIndex(1);
        emit dialog.material2->activated(1);
        dialog.material2->setCurrentIndex(0);
        emit dialog.material2->activated(0);
        ok(dialog, "Lacuvar:EstimateSurface");
    }
    // material1 was not touched in this dialog, so its stored value survives beside the changed
    // one.
    EXPECT_EQ(stored("Lacuvar:EstimateSurface:Material1"), "Steel (Solid)");
    EXPECT_EQ(stored("Lacuvar:EstimateSurface:Material2"), "Pore");

    // The same rule for the single material of the path dialog.
    settings("Lacuvar:Path", "AnalyzeMode ChosenMaterial\nMaterial:Type Solid\nMaterial:Name Steel\n");
    {
        PerPathDlg dialog;
        ok(dialog, "Lacuvar:Path");
    }
    EXPECT_EQ(stored("Lacuvar:Path:Material"), "Steel (Solid)");

    // With the structure in memory the first present material is written, as shown.
    auto vg = std::make_unique<VG>();
    vg->resize(2, 1, 1);
    // Must come before setVG, since the pointer is empty once it has been moved.
    vg->gatherStatistics();
    ts.setVG(std::move(vg), 1e-6);
    settings("Lacuvar:Path", "AnalyzeMode ChosenMaterial\nMaterial:Type Solid\nMaterial:Name Steel\n");
    {
        PerPathDlg dialog;
        ok(dialog, "Lacuvar:Path");
    }
    // Here Steel is replaced, in contrast to the run without a structure above.
    EXPECT_EQ(stored("Lacuvar:Path:Material"), "Pore");
    // Puts both shared parts of TS back, the structure and the material table.
    ts.deleteVG();
    ts.setConstituentMaterials(saved);
}

TEST_F(PoreAnalysisDialogsTest, DistanceTransformShowsTheIDsOfGivenIDAndSignSetsHighResolution)
{
    settings("Lacuvar:EDT", "ResultFileName edt.tsr\nBackgroundMode GivenID\nBackgroundID 0,2\n");
    EuclideanDTDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Euclidean Distance Transform");
    EXPECT_FALSE(dialog.backgroundIDs->isHidden());
    // Index 0 is "Pore", as the written value below confirms; the ID list has no use there and is
    // hidden.
    dialog.backgroundMode->setCurrentIndex(0);
    EXPECT_TRUE(dialog.backgroundIDs->isHidden());

    EXPECT_FALSE(dialog.highRes->isChecked());
    // A signed distance forces high resolution: the box is checked and locked. Switching the sign
    // off unlocks the box but leaves it checked, so HighRes is written as true beside Signed
    // false.
    dialog.signedDistance->setChecked(true);
    EXPECT_TRUE(dialog.highRes->isChecked());
    EXPECT_FALSE(dialog.highRes->isEnabled());
    dialog.signedDistance->setChecked(false);
    EXPECT_TRUE(dialog.highRes->isEnabled());
    EXPECT_TRUE(dialog.highRes->isChecked());
    SettingsMap written;
    dialog.writeToMap(written);
    EXPECT_EQ(written.getString("BackgroundMode"), "Pore");
    EXPECT_TRUE(written.getBool("HighRes"));
    EXPECT_FALSE(written.getBool("Signed"));

    // Opened with "Pore" the combo box never changes: the list starts hidden.
    settings("Lacuvar:EDT", "ResultFileName edt.tsr\nBackgroundMode Pore\nBackgroundID 0\n");
    EuclideanDTDlg pore;
    // isVisible is false for the children of a window that is not shown, so the dialog has to be
    // open for the check to mean anything.
    pore.show();
    EXPECT_FALSE(pore.backgroundIDs->isVisible());
    pore.reject();
}

TEST_F(PoreAnalysisDialogsTest, WatershedShowsTheDiameterInItsUnitAndWritesMetres)
{
    // Unit 1 is millimetres, so the stored 2e-05 m must be shown as 0.02.
    settings("Lacuvar:WaterShed", "ResultFileName ws.tsr\nMinimalPoreDiameter 2e-05\nPeriodicY true\nUnit 1\n"
                                  "<PostProcessing>\n<Histogram>\nHistogramMode Automatic\nHistogramXAxis Diameter\n"
                                  "HistogramYAxis RelativeCount\nNumberOfBins 7\n</Histogram>\n</PostProcessing>\n");
    WaterShedDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Identify Pores (Watershed)");
    EXPECT_EQ(dialog.unitBox->currentText(), "mm");
    EXPECT_DOUBLE_EQ(dialog.minimalDiameter->text().toDouble(), 0.02);

    // The cast selects QLineEdit's own setText, as if the text were typed. The 0.05 mm entered
    // here are written as 5e-5 m.
    static_cast<QLineEdit*>(dialog.minimalDiameter)->setText("0.05");
    ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    SettingsMap written;
    dialog.writeToMap(written);
    EXPECT_DOUBLE_EQ(written.getDouble("MinimalPoreDiameter"), 5e-5);
    EXPECT_TRUE(written.getBool("PeriodicY"));
    EXPECT_FALSE(written.getBool("PeriodicX"));
    // Read without a block name, which shows that the unit stands outside the nested histogram
    // keys checked below.
    EXPECT_EQ(written.getInt("Unit"), 1);
    EXPECT_EQ(written.getString("ResultFileName"), "ws.tsr");
    EXPECT_EQ(written.getString("PostProcessing:Histogram:HistogramXAxis"), "Diameter");
    EXPECT_EQ(written.getInt("PostProcessing:Histogram:NumberOfBins"), 7);

    // A negative diameter must not pass the check.
    static_cast<QLineEdit*>(dialog.minimalDiameter)->setText("-0.01");
    EXPECT_FALSE(dialog.checkInputs());
}

TEST_F(PoreAnalysisDialogsTest, PercolationPathHidesTheFlowAxisAndChecksTheGivenDiameter)
{
    settings("Lacuvar:Path", "ResultFileName pp.tsr\nDirection 1\nAnalyzeMode Pore\nNumberOfPaths 3\n"
                             "PeriodicX true\nDiameterMode 0\nDiameter 0\nHighRes false\nUnit 2\n");
    PerPathDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Percolation Path");
    EXPECT_EQ(dialog.commandName(), "Lacuvar:Path");
    // Direction Y: only the Y box is hidden.
    EXPECT_FALSE(dialog.periodic[0]->isHidden());
    EXPECT_TRUE(dialog.periodic[1]->isHidden());
    EXPECT_FALSE(dialog.periodic[2]->isHidden());
    EXPECT_FALSE(dialog.maxDiameter->isEnabled());
    // Mode 0 accepts any diameter.
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();

    // Moving the flow axis from Y to X must hide the X box and bring the Y box back.
    dialog.direction->setCurrentIndex(0);
    EXPECT_TRUE(dialog.periodic[0]->isHidden());
    EXPECT_FALSE(dialog.periodic[1]->isHidden());

    // Mode 1 uses the typed diameter, so the field is enabled and its value is checked.
    dialog.diameterMode->setCurrentIndex(1);
    EXPECT_TRUE(dialog.maxDiameter->isEnabled());
    // Empty text, zero and a negative number are refused with the same message.
    for (const char* text : {"", "0", "-3"}) {
        static_cast<QLineEdit*>(dialog.maxDiameter)->setText(QString::fromLatin1(text));
        EXPECT_FALSE(dialog.checkInputs()) << text;
        EXPECT_EQ(dialog.message, "The maximal diameter must be positive.") << text;
    }
    // 20 shown in micrometres is stored in metres.
    static_cast<QLineEdit*>(dialog.maxDiameter)->setText("20");
    ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    SettingsMap written;
    dialog.writeToMap(written);
    // 20 times 1e-6 m.
    EXPECT_DOUBLE_EQ(written.getDouble("Diameter"), 2e-05);
    EXPECT_EQ(written.getInt("DiameterMode"), 1);
    EXPECT_EQ(written.getInt("Direction"), 0);
    EXPECT_EQ(written.getInt("NumberOfPaths"), 3);
    EXPECT_EQ(written.getInt("Unit"), 2);
    // The X box is hidden with flow along X, yet its loaded state is still written.
    EXPECT_TRUE(written.getBool("PeriodicX"));
    EXPECT_EQ(written.getString("AnalyzeMode"), "Pore");
    EXPECT_EQ(written.getString("ResultFileName"), "pp.tsr");
}

}  // namespace
}  // namespace tessaro
