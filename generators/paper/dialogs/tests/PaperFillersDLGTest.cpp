/*
 * Drives the filler settings dialog through the application's current settings map. A test puts
 * keys into the map first, because the dialog takes its values from there when constructed, then
 * works the inputs and reads the map again after clickedOk. The structure held by TS is a second
 * input, since the filler's material ID depends on which IDs already have voxels. Map and
 * structure are both process-wide, so their state at the moment of construction decides what a
 * dialog shows.
 */
#include "generators/paper/dialogs/PaperFillersDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using Chartane::PaperFillersDLG;

const QString fillerBlock = QStringLiteral("Chartane:Filler:");

// Tests start from the settings the base fixture provides and with no structure of their own;
// those that need one call structureWithIds before they build the dialog.
class PaperFillersDLGTest : public testing::DefaultsProjectTest
{
protected:
    // The materials model finds the structure through the host, as in the program.
    void SetUp() override
    {
        // The base set-up runs first, so that the host is installed on top of a prepared project.
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // TS is a singleton that outlives the test, so a structure left in it would change the ID
        // the next dialog picks.
        TS::instance().deleteVG();
        ConstituentMaterialsHost::install(nullptr);
    }

    static SettingsMap& current() { return SettingsStore::instance().current; }

    // A 1-voxel-thick row holding the IDs 0 .. count-1, one voxel each.
    static void structureWithIds(int count)
    {
        // An ID is stored as an unsigned char, so count must not exceed 256 or IDs would wrap
        // around and repeat.
        auto vg = std::make_unique<VG>();
        vg->resize(count, 1, 1);
        for (int x = 0; x < count; ++x)
            vg->set(x, 0, 0, static_cast<unsigned char>(x));
        // Statistics are gathered while the grid is still held here; the next line hands it over,
        // and vg must not be used after that.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
};

TEST_F(PaperFillersDLGTest, BuiltInBlockComesBackUnchangedOnOk)
{
    // The key names are saved first because the entries themselves are removed further down.
    QStringList keys;
    for (const QString& key : current().keys(true))
        if (key.startsWith(fillerBlock))
            keys.push_back(key);
    // Guards against a hollow pass: with no keys found, the comparison loop at the end would check
    // nothing.
    ASSERT_GE(keys.size(), 12);
    SettingsMap before = current();

    PaperFillersDLG dialog;
    EXPECT_EQ(dialog.windowTitle(), "Add Filler");
    EXPECT_EQ(dialog.commandName(), "Chartane:Filler");
    EXPECT_EQ(dialog.unitBox->currentIndex(), 2);
    // Removed only after the dialog has loaded them, so whatever the map holds afterwards was
    // written by OK and is not a leftover.
    for (const QString& key : keys)
        current().remove(key);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(current().contains(key));
        // Compared as text, so a number must also come back in the same notation, not just with
        // the same value.
        EXPECT_EQ(current().getString(key), before.getString(key));
    }
    // The filler mode is the item's index, never its text.
    EXPECT_EQ(current().getString(fillerBlock + "FillerMode"), "0");
}

TEST_F(PaperFillersDLGTest, FillerModeAndStoppingCriterionSwitchTheirInputs)
{
    // Set before construction to prove that the enabled states are right on opening and not only
    // after a change by the user.
    current().put(fillerBlock + "FillerMode", 1);
    PaperFillersDLG dialog;
    EXPECT_EQ(dialog.fillerMode->currentText(), "Center in Material");
    EXPECT_TRUE(dialog.centerMaterialId->isEnabled());
    EXPECT_TRUE(dialog.solidVolumePercentage->isEnabled());
    EXPECT_FALSE(dialog.grammage->isEnabled());
    EXPECT_FALSE(dialog.density->isEnabled());

    // Mode and criterion act independently: the mode governs the centre material, the criterion
    // chooses between the volume percentage and the grammage and density pair.
    dialog.fillerMode->setCurrentIndex(0);
    EXPECT_FALSE(dialog.centerMaterialId->isEnabled());
    dialog.stoppingCriterion->setCurrentIndex(1);
    EXPECT_FALSE(dialog.solidVolumePercentage->isEnabled());
    EXPECT_TRUE(dialog.grammage->isEnabled());
    EXPECT_TRUE(dialog.density->isEnabled());

    // Greyed inputs are still written.
    for (const char* key : {"SolidVolumePercentage", "Grammage", "Density"})
        current().remove(fillerBlock + key);
    dialog.clickedOk();
    // Unlike the filler mode, the criterion is stored by its text.
    EXPECT_EQ(current().getString(fillerBlock + "StoppingCriterion"), "Grammage");
    EXPECT_EQ(current().getDouble(fillerBlock + "SolidVolumePercentage"), 4.0);
    EXPECT_EQ(current().getDouble(fillerBlock + "Grammage"), 10.0);
    EXPECT_EQ(current().getDouble(fillerBlock + "Density"), 1500.0);
    EXPECT_EQ(current().getInt(fillerBlock + "FillerMode"), 0);
}

TEST_F(PaperFillersDLGTest, ExtraCheckPassesTheBuiltInSettings)
{
    // The doubles carry no rules, so any number passes the dialog's own check.
    PaperFillersDLG dialog;
    // The cast selects QLineEdit's own setText, which takes the raw string.
    static_cast<QLineEdit*>(dialog.solidVolumePercentage)->setText(QStringLiteral("-3"));
    EXPECT_TRUE(dialog.extraCheck());
    EXPECT_TRUE(dialog.message.isEmpty());
    EXPECT_TRUE(dialog.checkInputs());
}

TEST_F(PaperFillersDLGTest, FillerTakesTheFirstIdWithoutVoxelsPaddedToTwoDigits)
{
    struct Case
    {
        int idsInStructure;  // 0: no structure in memory
        const char* label;
        int id;
    };
    // Seven voxels use up IDs 0 to 6, so 7 is the first free one and gets a leading zero; 12
    // already has two digits and stays as it is.
    const Case cases[] = {{0, "Filler Material (ID 00)", 0},
                          {7, "Filler Material (ID 07)", 7},
                          {12, "Filler Material (ID 12)", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the row of the previous case, which would otherwise still occupy its IDs.
        TS::instance().deleteVG();
        if (c.idsInStructure > 0)
            structureWithIds(c.idsInStructure);
        PaperFillersDLG dialog;
        EXPECT_EQ(dialog.material->label->text(), c.label);
        EXPECT_EQ(dialog.material->materialID(), c.id);
    }
}

TEST_F(PaperFillersDLGTest, UnitBoxRescalesOnlyTheDiameterDisplay)
{
    PaperFillersDLG dialog;
    // The diameter input belongs to the dialog (freed with it).
    EXPECT_EQ(dialog.fillingDiameter->parent(), &dialog);
    // Both texts are taken before the switch: one must stay the same, the other must change.
    const QString grammageText = dialog.grammage->text();
    const QString micrometres = dialog.fillingDiameter->summaryLine->text();
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_NE(dialog.fillingDiameter->summaryLine->text(), micrometres);
    EXPECT_EQ(dialog.grammage->text(), grammageText);
    dialog.clickedOk();
    EXPECT_EQ(current().getInt(fillerBlock + "Unit"), 1);
    // The stored bounds remain in metres, 2 and 10 micrometres, whichever unit was on display when
    // OK was pressed.
    EXPECT_DOUBLE_EQ(current().getDouble(fillerBlock + "FillingDiameter:LowerBound"), 2e-06);
    EXPECT_DOUBLE_EQ(current().getDouble(fillerBlock + "FillingDiameter:UpperBound"), 1e-05);
}

}  // namespace
}  // namespace tessaro
