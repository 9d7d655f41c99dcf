/*
 * Checks how the travel distance, the material rows and the stored settings behave when the dialog
 * is built, edited and confirmed. Each test prepares the shared TS structure or the shared
 * settings before constructing the dialog, because the expectations right after construction
 * depend on them. Confirming with clickedOk is what brings the dialog's values into the current
 * settings, where the tests read them back.
 */
#include "modules/diffusion/dialogs/KnudsenDialog.h"

#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "structure/grid/VG.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

using KnudsenDialogTest = testing::DefaultsProjectTest;

TEST_F(KnudsenDialogTest, AutoModeShowsThreeDiagonalsReadOnlyAndManualIsEditable)
{
    auto vg = std::make_unique<VG>();
    // The sides 3, 4 and 12 give a whole-number diagonal: 9 + 16 + 144 = 169, whose root is 13.
    // Three diagonals at a voxel length of 1e-6 are therefore 3.9e-5.
    vg->resize(3, 4, 12);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Osmivar:KnudsenDiffusion:TravelDistanceMode", 0);
    current.put("Osmivar:KnudsenDiffusion:NumberOfWalks", 500);
    KnudsenDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Knudsen Diffusion");
    EXPECT_EQ(dialog.modeInput->currentIndex(), 0);
    // 3 x sqrt(3^2 + 4^2 + 12^2) voxel lengths.
    EXPECT_NEAR(dialog.distanceInput->getValue(), 3.0 * 13.0 * 1e-6, 1e-12);
    // Either state is accepted, since both keep the user from typing a distance in this mode.
    EXPECT_TRUE(dialog.distanceInput->isReadOnly() || dialog.distanceInput->isHidden());
    dialog.modeInput->setCurrentIndex(1);
    EXPECT_FALSE(dialog.distanceInput->isReadOnly());
    // Feeding a small map to the input stands in for typing. The key has no command prefix here
    // because the input reads it directly from the top level of this map.
    SettingsMap typed;
    typed.put("TravelDistance", 0.002);
    dialog.distanceInput->read(typed);
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    dialog.clickedOk();
    // The fallback of -1 is no mode index, so a missing entry cannot pass for a stored mode.
    EXPECT_EQ(current.getInt("Osmivar:KnudsenDiffusion:TravelDistanceMode", -1), 1);
    EXPECT_DOUBLE_EQ(current.getDouble("Osmivar:KnudsenDiffusion:TravelDistance", 0.0), 0.002);
    // The number of walks was never touched in the dialog; 500 must survive the round trip instead
    // of falling back to the built-in 10000.
    EXPECT_EQ(current.getInt("Osmivar:KnudsenDiffusion:NumberOfWalks", 0), 500);
}

TEST_F(KnudsenDialogTest, AutoModeWithoutStructureKeepsTheStoredDistanceReadOnly)
{
    // TS is one shared instance, so the structure is removed explicitly. Without a structure there
    // is no diagonal to compute from, and the stored 0.0125 has to stay.
    TS::instance().deleteVG();
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Osmivar:KnudsenDiffusion:TravelDistanceMode", 0);
    current.put("Osmivar:KnudsenDiffusion:TravelDistance", 0.0125);
    KnudsenDialog dialog;
    EXPECT_DOUBLE_EQ(dialog.distanceInput->getValue(), 0.0125);
    EXPECT_TRUE(dialog.distanceInput->isReadOnly() || dialog.distanceInput->isHidden());
}

TEST_F(KnudsenDialogTest, MaterialRowsAreShownReadOnly)
{
    KnudsenDialog dialog;
    // ASSERT stops the test here, since the loop below would otherwise dereference a null panel.
    ASSERT_NE(dialog.materials(), nullptr);
    for (MaterialChooserInput* chooser : dialog.materials()->materialChoosers) {
        ASSERT_NE(chooser, nullptr);
        // The button gives way to the fixed label that names the material.
        EXPECT_FALSE(chooser->isVisibleTo(&dialog));
        EXPECT_TRUE(chooser->fixedLabel->isVisibleTo(&dialog));
    }
}

TEST_F(KnudsenDialogTest, BuiltInSettingsReachTheDialogAndBack)
{
    KnudsenDialog dialog;
    dialog.clickedOk();
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getString("Osmivar:KnudsenDiffusion:FileName", QString()), "KnudsenResults.tsr");
    EXPECT_EQ(current.getInt("Osmivar:KnudsenDiffusion:NumberOfWalks", 0), 10000);
    EXPECT_EQ(current.getInt("Osmivar:KnudsenDiffusion:RandomSeed", 0), 42);
    // Mode 0 is also what a fallback of 0 would give, hence the -1.
    EXPECT_EQ(current.getInt("Osmivar:KnudsenDiffusion:TravelDistanceMode", -1), 0);
}

TEST_F(KnudsenDialogTest, ResultFileLabelNamesTheResultFile)
{
    KnudsenDialog dialog;
    const QLabel* label = nullptr;
    // The label has no member to reach it by, so it is found by the start of its text.
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text().startsWith(QLatin1String("Result File Name")))
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), "Name of the ResultFile");
}

}  // namespace
}  // namespace tessaro
