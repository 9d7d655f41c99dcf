/*
 * Checks the two-dimensional statistics dialog from both directions: choices made in the widgets
 * and modes already in the store. The tests look at which inputs are hidden, whether the density
 * tab is enabled and what OK writes. Because OK also applies materials, the fixture connects the
 * material host to the core for the duration of each test. Hidden state is read with isHidden,
 * since the dialog itself is never shown.
 */
#include "modules/statistics/dialogs/TwoDimStatisticsDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class TwoDimStatisticsDlgTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        // Installed after the base set-up and removed before the base tear-down, so the host is
        // connected only while the base fixture is in place.
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        DefaultsProjectTest::TearDown();
    }
    SettingsMap& current() { return SettingsStore::instance().current; }
    static QString key(const char* name) { return QStringLiteral("Substrel:2DStatistics:") + QLatin1String(name); }
};

TEST_F(TwoDimStatisticsDlgTest, ChoicesShowTheirInputsAndOkWritesThem)
{
    // The built-in length is not a whole number and would show as 1, so a whole number is stored
    // to follow through to OK.
    current().put(key("Length"), 4);
    TwoDimStatisticsDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "2D Statistics");
    EXPECT_EQ(dialog.tabs->tabText(0), "Statistic Options");
    EXPECT_EQ(dialog.tabs->tabText(1), "Material Density");
    // Built-in defaults: grammage over all materials at the voxel length.
    EXPECT_TRUE(dialog.tabs->isTabEnabled(1));
    EXPECT_TRUE(dialog.materialIDs->isHidden());
    EXPECT_TRUE(dialog.length->isHidden());
    EXPECT_EQ(dialog.unitBox->currentIndex(), 2);

    // Both statistics other than the grammage are tried, since the tab must be disabled for each
    // of them.
    dialog.statisticMode->setCurrentIndex(2);
    EXPECT_FALSE(dialog.tabs->isTabEnabled(1));
    dialog.statisticMode->setCurrentIndex(1);
    EXPECT_FALSE(dialog.tabs->isTabEnabled(1));
    dialog.lengthMode->setCurrentIndex(1);
    EXPECT_FALSE(dialog.length->isHidden());
    dialog.materialMode->setCurrentIndex(1);
    EXPECT_FALSE(dialog.materialIDs->isHidden());
    dialog.unitBox->setCurrentIndex(1);

    testing::BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(current().getString(key("StatisticMode")), "SolidVolumeFraction");
    EXPECT_EQ(current().getString(key("MaterialMode")), "SelectedMaterials");
    EXPECT_EQ(current().getString(key("LengthMode")), "GivenLength");
    EXPECT_EQ(current().getInt(key("Length")), 4);
    // The bins were not touched, so this is the built-in value passing through the dialog
    // unchanged.
    EXPECT_EQ(current().getInt(key("NumberOfBins")), 10);
    EXPECT_EQ(current().getInt(key("Unit")), 1);
    EXPECT_TRUE(current().contains(key("ConstituentMaterials:Material00:Type")));
}

// A count that does not read as a whole number shows as the input's minimum:
// the built-in length "2e-06" as 1, bins "ten" as 2.
TEST_F(TwoDimStatisticsDlgTest, CountsThatAreNoWholeNumbersShowAsTheirMinimum)
{
    current().put(key("NumberOfBins"), QStringLiteral("ten"));
    TwoDimStatisticsDlg dialog;
    // The test relies on this built-in text; if it changed, the check on the length below would no
    // longer show the fallback to the minimum.
    ASSERT_EQ(current().getString(key("Length")), "2e-06");
    EXPECT_EQ(dialog.length->value(), 1);
    UintInput* bins = nullptr;
    // The dialog has more than one UintInput, so the bins are found by their key.
    for (UintInput* input : dialog.findChildren<UintInput*>())
        if (input->key == QLatin1String("NumberOfBins"))
            bins = input;
    ASSERT_NE(bins, nullptr);
    EXPECT_EQ(bins->value(), 2);
}

TEST_F(TwoDimStatisticsDlgTest, StoredModesDecideWhatIsShown)
{
    struct Case
    {
        const char* statistic;
        const char* materials;
        const char* lengthMode;
        bool densityTab, idsShown, lengthShown;
    };
    // The rows mix the modes to show that each controls its own part. In the third, the volume
    // fraction disables the density tab while SelectedMaterials still shows the IDs and
    // VoxelLength hides the length.
    const Case cases[] = {
        {"Grammage", "SelectedMaterials", "GivenLength", true, true, true},
        {"NumberOfObjects", "AllMaterials", "VoxelLength", false, false, false},
        {"SolidVolumeFraction", "SelectedMaterials", "VoxelLength", false, true, false},
    };
    for (const Case& c : cases) {
        current().put(key("StatisticMode"), c.statistic);
        current().put(key("MaterialMode"), c.materials);
        current().put(key("LengthMode"), c.lengthMode);
        // Neither number can come from a fallback: the length's minimum is 1 and the unit's
        // default index is 2, so 7 and 3 must have been loaded from the store.
        current().put(key("Length"), 7);
        current().put(key("Unit"), 3);
        // Constructed after the store is filled, and anew for each row, so the visible state comes
        // from loading and not from a user's change.
        TwoDimStatisticsDlg dialog;
        EXPECT_EQ(dialog.tabs->isTabEnabled(1), c.densityTab) << c.statistic;
        EXPECT_EQ(!dialog.materialIDs->isHidden(), c.idsShown) << c.statistic;
        EXPECT_EQ(!dialog.length->isHidden(), c.lengthShown) << c.statistic;
        EXPECT_EQ(dialog.unitBox->currentIndex(), 3);
        testing::BoxLog log;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
        // The length is written whether shown or not.
        EXPECT_EQ(current().getInt(key("Length")), 7) << c.statistic;
    }
}

}  // namespace
}  // namespace tessaro
