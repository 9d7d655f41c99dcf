/*
 * Tests the capillary pressure dialog: the domain and memory it predicts, its pressure units,
 * radius limits and reservoir sides, and the keys it writes. A dialog takes its starting values
 * from the current settings and the loaded structure, so tests set those first and then construct
 * it. They then change its widgets and either read labels and ranges directly or call checkInputs
 * and writeToMap. The structure and the materials host are process-wide and are cleared after each
 * test.
 */
#include "modules/twophase/dialogs/PcDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/WettingModelInput.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// Fixture that registers the TS singleton as the materials host for the length of a test. Dialogs
// are locals of the test body, so they are gone before TearDown withdraws the host.
class PcDialogTest : public testing::DefaultsProjectTest
{
protected:
    // The materials panel asks the structure which material carries the
    // constant contact angle.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // The host is withdrawn before the structure is deleted, so nothing can ask through it for
        // a structure that is going away.
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
    }

    // Builds a cube of n voxels per edge at 1 um with a single solid voxel at the origin. The
    // radius test relies on that position for its largest distance.
    static void setStructure(int n)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        vg->set(0, 0, 0, 1);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
};

TEST_F(PcDialogTest, DomainAndMemoryFollowTheStructureMethodAndExtension)
{
    {
        PcDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Capillary Pressure Wetting Parameters");
        EXPECT_EQ(dialog.domainLabel->text(), "0 x 0 x 0");
        EXPECT_EQ(dialog.memoryLabel->text(), "0 B");
        EXPECT_TRUE(dialog.memoryLabel->styleSheet().contains("green"));
    }
    // Has to come before the dialog below, whose labels already show the structure right after
    // construction.
    setStructure(100);
    PcDialog dialog;
    EXPECT_EQ(dialog.fileEdit->text(), "CapillaryPressureResult.tsr");
    EXPECT_EQ(dialog.domainLabel->text(), "100 x 100 x 100");
    // 100 x 100 x 100 is a million voxels; at 15 bytes each that is 15000000 / 1048576 = 14.3051
    // MB.
    EXPECT_EQ(dialog.memoryLabel->text(), "14.3051 MB");
    dialog.curvatureCombo->setCurrentIndex(1);
    // The second curvature method takes 25 bytes per voxel, 25000000 / 1048576 = 23.8419 MB, and
    // it is the one that makes the clipping choice available.
    EXPECT_EQ(dialog.memoryLabel->text(), "23.8419 MB");
    EXPECT_TRUE(dialog.clippingCombo->isEnabled());
    dialog.curvatureCombo->setCurrentIndex(0);
    EXPECT_FALSE(dialog.clippingCombo->isEnabled());

    // sigma 0.07275 N/m, theta 40 degrees, 150 Pa, 1 um: 743 voxels on Z+.
    dialog.extendBox->setChecked(true);
    EXPECT_TRUE(dialog.minimalPressure->isEnabled());
    // 2 * 0.07275 * cos(40) / 150 is about 0.000743 m, or 743 voxels of 1 um. They are added at
    // one end of Z, so 100 becomes 843, and X and Y stay as they are.
    EXPECT_EQ(dialog.domainLabel->text(), "100 x 100 x 843");
}

TEST_F(PcDialogTest, MinimalPressureOffersEachUnitOnceAndStoresPascal)
{
    testing::BoxLog log;
    PcDialog dialog;
    QComboBox* units = dialog.minimalPressure->unitBox();
    QStringList names;
    for (int i = 0; i < units->count(); ++i)
        names << units->itemText(i);
    EXPECT_EQ(names, (QStringList{"Pa", "bar", "mBar", "in H2O", "psi"}));
    // Index 1 is bar, so the 0.002 entered next stands for 200 Pa, and that is what must be stored
    // whatever unit is shown.
    units->setCurrentIndex(1);
    dialog.minimalPressure->setText("0.002");
    SettingsMap out;
    dialog.writeToMap(out);
    EXPECT_DOUBLE_EQ(out.getDouble("MinimalPressure"), 200.0);
}

TEST_F(PcDialogTest, RadiusRangesFollowTheStructureAndItsLargestPore)
{
    testing::BoxLog log;
    {
        // Without a structure the spin boxes keep their own range (99.99 at one decimal).
        PcDialog dialog;
        EXPECT_DOUBLE_EQ(dialog.radiusMax->maximum(), 100.0);
        // With no structure there is no pore to measure, and the range has to stay as it was.
        dialog.findMax();
        EXPECT_DOUBLE_EQ(dialog.radiusMax->maximum(), 100.0);
    }
    // One solid voxel in a corner: the far corner lies sqrt(243) = 15.59 voxels away.
    setStructure(10);
    PcDialog dialog;
    EXPECT_DOUBLE_EQ(dialog.radiusMin->minimum(), 0.1);
    // Before the search, the limit is the edge length of 10 voxels, and the value starts at that
    // limit.
    EXPECT_DOUBLE_EQ(dialog.radiusMax->maximum(), 10.0);
    EXPECT_DOUBLE_EQ(dialog.radiusMax->value(), 10.0);
    // The far corner is 9 voxels away along each axis, sqrt(3 * 81) = 15.59, which becomes 16.
    // Both limits and the chosen maximum move up to it.
    dialog.findMax();
    EXPECT_DOUBLE_EQ(dialog.radiusMin->maximum(), 16.0);
    EXPECT_DOUBLE_EQ(dialog.radiusMax->maximum(), 16.0);
    EXPECT_DOUBLE_EQ(dialog.radiusMax->value(), 16.0);
}

TEST_F(PcDialogTest, ReservoirsAreCheckedPerModelAndRoundTrip)
{
    testing::BoxLog log;
    SettingsMap& current = SettingsStore::instance().current;
    // Stored before the dialog is built, as the constructor is what reads it into the combo box.
    current.put("Imbuvar:CapillaryPressure:NeighborhoodMode", QStringLiteral("18"));
    PcDialog dialog;
    EXPECT_EQ(dialog.neighborhoodCombo->currentIndex(), 1);
    // The first index is the role of a side: 0 wetting reservoir, 1 non-wetting reservoir, 2
    // neither. The second index is the side, 0 to 5.
    EXPECT_TRUE(dialog.sideButton(0, 4)->isChecked());
    EXPECT_TRUE(dialog.sideButton(1, 5)->isChecked());
    EXPECT_TRUE(dialog.sideButton(2, 0)->isChecked());

    // A side has one role at a time, so this empties both reservoirs and lets the model alone
    // decide the outcome below.
    for (int s = 0; s < 6; ++s)
        dialog.sideButton(2, s)->setChecked(true);
    const struct
    {
        int model;
        bool passes;
        const char* message;
    } cases[] = {
        {3, false, "For drainage at least one side has to be connected to the non-wetting phase reservoir.\n"},
        {4, false, "For drainage at least one side has to be connected to the non-wetting phase reservoir.\n"},
        {1, false, "For imbibition at least one side has to be connected to the wetting phase reservoir.\n"},
        {5, true, ""},
        {0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        {
            // Keeps the handlers of the combo box from running, so the side choices made above
            // stay put. The inner block releases it before the check.
            const QSignalBlocker blocker(dialog.modelCombo);
            dialog.modelCombo->setCurrentIndex(c.model);
        }
        EXPECT_EQ(dialog.checkInputs(), c.passes);
        // Model 5 follows three failures and expects an empty message, so a passing check has to
        // clear the earlier text.
        EXPECT_EQ(dialog.message, c.message);
    }

    dialog.sideButton(1, 2)->setChecked(true);
    SettingsMap out;
    dialog.writeToMap(out);
    // Side 2 was given role 1 just above, so it turns up in the non-wetting list and the wetting
    // list stays empty.
    EXPECT_EQ(out.getBoolVector("NonWettingPhaseReservoir"), (std::vector<bool>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(out.getBoolVector("WettingPhaseReservoir"), std::vector<bool>(6, false));
    // The stored 18 selected entry 1 when the dialog opened, yet 26 is written, so 18 is accepted
    // on reading but not kept on writing.
    EXPECT_EQ(out.getString("NeighborhoodMode"), "26");
    EXPECT_EQ(out.getString("CurvatureMethod"), "Classic");
    EXPECT_EQ(out.getString("CurvatureClipMethod"), "ByVoxelLength");
    EXPECT_DOUBLE_EQ(out.getDouble("MinimalPressure"), 150.0);

    // Lists of another length refuse the block.
    out.put("WettingPhaseReservoir", std::vector<bool>{true, false});
    // The rest of the map is the dialog's own output, so the two-entry list, where six sides are
    // expected, is what causes the refusal.
    EXPECT_FALSE(dialog.readFromMap(out));
}

TEST_F(PcDialogTest, WritesItsKeysInTheirFixedOrder)
{
    testing::BoxLog log;
    PcDialog dialog;
    SettingsMap out;
    // ASSERT ends the test here, since comparing the keys of a failed write would tell nothing.
    ASSERT_TRUE(dialog.writeToMap(out));
    QStringList keys;
    for (const QString& key : out.keys(false))
        if (!key.startsWith("ConstituentMaterials"))
            keys << key;
    const QStringList expected{"StepSize",
                               "CurvatureClipValue",
                               "CurvatureFiles",
                               "FileName",
                               "Mode",
                               "CurvatureMethod",
                               "CurvatureClipMethod",
                               "ConsiderClosedPorosity",
                               "ExtendDomain",
                               "MinimalPressure",
                               "NeighborhoodMode",
                               "WettingPhaseReservoir",
                               "NonWettingPhaseReservoir",
                               "WriteAllTstFiles",
                               "TstDomain",
                               "WriteChangedOnly",
                               "SaturationRadiusEnabled",
                               "SaturationRadiusMin",
                               "SaturationRadiusMax"};
    // List equality covers order and length as well, so a key that is added, dropped or moved in
    // the dialog needs the same change in the expected list.
    EXPECT_EQ(keys, expected);
}

TEST_F(PcDialogTest, NonWettingInvadingFluidSwitchesToDrainage)
{
    testing::BoxLog log;
    PcDialog dialog;
    QComboBox* wettability = dialog.materials->wettingModel->modelBox();
    // The pointer is dereferenced on the next line, so the test has to stop here if it is null.
    ASSERT_NE(wettability, nullptr);
    // Start from the other wettability, so that model 0 can be chosen and stays chosen, and the
    // later switch comes from the wettability change alone.
    wettability->setCurrentIndex(0);
    dialog.modelCombo->setCurrentIndex(0);
    EXPECT_EQ(dialog.modelCombo->currentIndex(), 0);
    EXPECT_FALSE(dialog.boundaryBox->isEnabled());
    wettability->setCurrentIndex(1);
    // Nothing has touched the model combo box since it was set to 0, so the wettability handler
    // moved it to 3. That drainage model needs a reservoir side, which is why the boundary box
    // opens up.
    EXPECT_EQ(dialog.modelCombo->currentIndex(), 3);
    EXPECT_TRUE(dialog.boundaryBox->isEnabled());
}

}  // namespace
}  // namespace tessaro
