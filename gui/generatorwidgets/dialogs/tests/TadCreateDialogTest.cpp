#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"

#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class TadCreateDialogTest : public testing::DefaultsProjectTest
{
};

std::string dialogBlock(TadCreateDialog& dialog)
{
    SettingsMap map;
    dialog.writeToMap(map);
    return map.toText(true, true).toStdString();
}

TEST_F(TadCreateDialogTest, CommandNameChoosesTheVariant)
{
    struct Case
    {
        const char* command;
        const char* title;
        const char* objectTab;
        int variant;
        bool sheet;
    };
    for (const Case& c : {Case{"Psammel:CreateTAD", "Psammel Create Options", "Object Options", 0, false},
                          Case{"Nemavo:CreateTAD", "Nemavo Create Options", "Fiber Options", 2, false},
                          Case{"Chartane:Random", "Create Cellulose Fibers Options", "Fiber Options", 4, true}}) {
        TadCreateDialog dialog(c.command);
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.variant(), c.variant);
        EXPECT_EQ(dialog.commandName(), c.command);
        auto* tabs = dialog.findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(1), c.objectTab);
        EXPECT_EQ(!dialog.sheetThickness->isHidden(), c.sheet) << c.command;
        const std::string block = dialogBlock(dialog);
        EXPECT_EQ(block.find("LayerHeight") != std::string::npos, c.sheet) << c.command;
        EXPECT_NE(block.find("MaterialMode"), std::string::npos);
    }
}

TEST_F(TadCreateDialogTest, BlockRoundTripsThroughTheDialog)
{
    for (const char* command : {"Psammel:CreateTAD", "Nemavo:CreateTAD"}) {
        TadCreateDialog source(command);
        source.randomSeed->setValue(49);
        ASSERT_TRUE(source.objects->addGenerator(0));
        SettingsMap map;
        source.writeToMap(map);
        const std::string first = map.toText(true, true).toStdString();
        EXPECT_NE(first.find("RandomSeed"), std::string::npos);

        TadCreateDialog copy(command);
        ASSERT_TRUE(copy.readFromMap(map)) << copy.message.toStdString();
        EXPECT_EQ(copy.randomSeed->text(), "49");
        EXPECT_EQ(dialogBlock(copy), first) << command;
    }
}

TEST_F(TadCreateDialogTest, CurrentDomainNeedsAStructureAndUnlocksKeepStructure)
{
    TadCreateDialog dialog("Nemavo:CreateTAD");
    dialog.inExisting->setChecked(false);
    dialog.keepStructure->setChecked(false);
    dialog.inExisting->setChecked(true);
    dialog.keepStructure->setChecked(true);
    dialog.inExisting->setChecked(false);
    EXPECT_FALSE(dialog.keepStructure->isChecked());
    EXPECT_TRUE(dialog.savedKeepStructure);
    dialog.inExisting->setChecked(true);
    EXPECT_TRUE(dialog.keepStructure->isChecked());

    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "'Create in Current Domain' cannot be chosen because no structure is present.");
    dialog.inExisting->setChecked(false);
    dialog.overlapMode->setOverlapMode("ProhibitWithExisting");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message,
              "'Prohibit Overlap with Current Objects' cannot be chosen because no structure is present.");
}

TEST_F(TadCreateDialogTest, MaterialIdsFollowTheRowsAndTheOverlapMaterialComesLast)
{
    TadCreateDialog dialog("Psammel:CreateTAD");
    dialog.objects->clear();
    ASSERT_TRUE(dialog.objects->addGenerator(0));
    ASSERT_TRUE(dialog.objects->addGenerator(1));
    ASSERT_EQ(dialog.objects->rowCount(), 2);
    // Per object type: matrix 0, the rows 1 and 2, the overlap material 3.
    EXPECT_EQ(dialog.overlapMaterial->label->text(), "Overlap Material (ID 03)");
}

}  // namespace
}  // namespace tessaro
