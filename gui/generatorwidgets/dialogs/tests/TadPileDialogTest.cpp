#include "gui/generatorwidgets/dialogs/TadPileDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class TadPileDialogTest : public testing::DefaultsProjectTest
{
};

std::string pileBlock(TadPileDialog& dialog)
{
    SettingsMap map;
    dialog.writeToMap(map);
    return map.toText(true, true).toStdString();
}

TEST_F(TadPileDialogTest, CommandNameChoosesTheVariantAndItsKeys)
{
    struct Case
    {
        const char* command;
        const char* title;
        const char* firstPage;
        int variant;
        bool paper;
    };
    for (const Case& c : {Case{"Psammel:PileTAD", "Psammel Pile Options", "Pile Options", 1, false},
                          Case{"Nemavo:PileTAD", "Nemavo Pile Options", "Pile Options", 5, false},
                          Case{"Chartane:LayDown", "Lay Down Cellulose Fibers Options", "Lay Down Options", 3,
                               true}}) {
        TadPileDialog dialog(c.command);
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.variant(), c.variant);
        EXPECT_EQ(dialog.tabs->tabText(0), c.firstPage);
        EXPECT_EQ(dialog.positionBox->isHidden(), c.paper);
        const std::string block = pileBlock(dialog);
        // The pile keys in the grain and fibre variants, the lay-down keys in the paper one.
        EXPECT_EQ(block.find("PileMode") != std::string::npos, !c.paper) << block;
        EXPECT_EQ(block.find("NumberOfDeformations") != std::string::npos, c.paper) << block;
        EXPECT_NE(block.find("NumberOfShifts"), std::string::npos);
    }
}

TEST_F(TadPileDialogTest, BlockRoundTripsThroughTheDialog)
{
    for (const char* command : {"Psammel:PileTAD", "Nemavo:PileTAD", "Chartane:LayDown"}) {
        TadPileDialog source(command);
        source.randomSeed->setValue(49);
        SettingsMap map;
        source.writeToMap(map);
        const std::string first = map.toText(true, true).toStdString();
        TadPileDialog copy(command);
        ASSERT_TRUE(copy.readFromMap(map)) << copy.message.toStdString();
        EXPECT_EQ(pileBlock(copy), first) << command;
    }
}

TEST_F(TadPileDialogTest, AllObjectsAtOnceStartsFromAFileAndSwitchesBack)
{
    TadPileDialog dialog("Psammel:PileTAD");
    dialog.initialPosition->setCurrentIndex(1);
    dialog.pileMode->setCurrentIndex(1);
    EXPECT_EQ(dialog.initialPosition->currentIndex(), 2);
    EXPECT_FALSE(dialog.tabs->widget(1)->isEnabled());
    EXPECT_TRUE(dialog.stopBox->isHidden());
    EXPECT_EQ(dialog.countLabel->text(), "Iterations");

    dialog.startFile->setText("");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Objects from tad-file is chosen, but no tad-file is selected.");

    dialog.pileMode->setCurrentIndex(0);
    EXPECT_EQ(dialog.initialPosition->currentIndex(), 1);
    EXPECT_TRUE(dialog.tabs->widget(1)->isEnabled());
    EXPECT_FALSE(dialog.stopBox->isHidden());
    EXPECT_EQ(dialog.countLabel->text(), "Objects");
}

TEST_F(TadPileDialogTest, CurrentDomainNeedsAStructure)
{
    for (const char* command : {"Nemavo:PileTAD", "Chartane:LayDown"}) {
        TadPileDialog dialog(command);
        dialog.inExisting->setChecked(true);
        EXPECT_FALSE(dialog.checkInputs());
        EXPECT_EQ(dialog.message, "'Pile in Current Domain' cannot be chosen because no structure is present.");
    }
}

}  // namespace
}  // namespace tessaro
