#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"
#include "solverrun/inputs/widgets/StopCriterionInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class TadCreateDialogTest : public testing::DefaultsProjectTest
{
protected:
    // A run leaves its structure in memory, which later dialogs would see.
    void TearDown() override
    {
        TS::instance().clearTAD();
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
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

struct BuiltinCase
{
    const char* command;
    const char* resultName;
    int seed;
    const char* criterion;
    int objects;
    double svp;
    double grammage;
    const char* overlapMaterial;
    double isolationDistance;
    int nx;
    const char* firstType;
    const char* secondType;
};

const BuiltinCase builtinCases[] = {
    {"Psammel:CreateTAD", "PsammelCreate.tsr", 45, "SolidVolumePercentage", 100, 35, 10, "Glass", 0, 200,
     "SphereGenerator", "EllipsoidGenerator"},
    {"Nemavo:CreateTAD", "Nemavo.tsr", 47, "SolidVolumePercentage", 100, 10, 10, "Glass", 0, 200,
     "InfiniteCircularFiberGenerator", "InfiniteCircularFiberGenerator"},
    {"Chartane:Random", "CreatePaper.tsr", 62, "Grammage", 1000, 15, 40, "Cellulose", -1.2e-05, 500,
     "ShortCellulosePaperFiberGenerator", "ShortCircularPaperFiberGenerator"},
};

// Opened on nothing but the built-in defaults, each variant must be ready to
// OK and its block must pass the command's own checks.
TEST_F(TadCreateDialogTest, BuiltinDefaultsAreShownAcceptedAndRunnable)
{
    for (const BuiltinCase& c : builtinCases) {
        SCOPED_TRACE(c.command);
        TadCreateDialog dialog(c.command);
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.resultFileName)->text(), c.resultName);
        EXPECT_EQ(dialog.randomSeed->text(), QString::number(c.seed));
        EXPECT_EQ(dialog.stopCriterion->getCriterion(), c.criterion);
        EXPECT_EQ(dialog.overlapMaterial->getMaterial().name(), c.overlapMaterial);
        EXPECT_EQ(dialog.objects->rowCount(), 2);
        EXPECT_EQ(dialog.unitBox->currentIndex(), 2);

        testing::BoxLog boxes;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(boxes.text(), "");

        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(c.command);
        EXPECT_EQ(current.getString("ResultFileName"), c.resultName);
        EXPECT_EQ(current.getInt("RandomSeed"), c.seed);
        EXPECT_EQ(current.getString("StoppingCriterion"), c.criterion);
        EXPECT_EQ(current.getInt("NumberOfObjects"), c.objects);
        EXPECT_DOUBLE_EQ(current.getDouble("SolidVolumePercentage"), c.svp);
        EXPECT_DOUBLE_EQ(current.getDouble("Grammage"), c.grammage);
        EXPECT_DOUBLE_EQ(current.getDouble("MaximalTime"), 6);
        EXPECT_EQ(current.getString("OverlapMode"), "AllowOverlap");
        EXPECT_DOUBLE_EQ(current.getDouble("IsolationDistance"), c.isolationDistance);
        EXPECT_EQ(current.getString("OverlapMaterial:Name"), c.overlapMaterial);
        EXPECT_EQ(current.getInt("Domain:NX"), c.nx);
        EXPECT_EQ(current.getInt("Domain:NZ"), 200);
        const QString generator = dialog.variant() == 4 ? QStringLiteral("FiberType") : QStringLiteral("Generator");
        EXPECT_EQ(current.getString(generator + "1:Type"), c.firstType);
        EXPECT_EQ(current.getString(generator + "2:Type"), c.secondType);

        TadCreateCmd cmd(dialog.variant());
        ASSERT_TRUE(cmd.readParameters(current)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(boxes.text(), "");
        current.resetPrefix();
    }
}

// The grain defaults on a domain small enough for a test: the run stops on
// its solid-volume criterion with objects in memory.
TEST_F(TadCreateDialogTest, GrainDefaultsOnASmallDomainInstallObjects)
{
    TadCreateDialog dialog("Psammel:CreateTAD");
    SettingsMap map;
    ASSERT_TRUE(dialog.writeToMap(map));
    for (const char* key : {"Domain:NX", "Domain:NY", "Domain:NZ"})
        map.put(QString::fromLatin1(key), 60);
    map.put(QStringLiteral("SaveStructure"), false);

    // No material database here: the run falls back to manual materials
    // with a warning, which this test does not look at.
    testing::BoxLog boxes;
    TadCreateCmd cmd(0);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.adjustParameters());
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_GE(TS::instance().getTADObjects().size(), 2u);
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 60);
    // The run ends on whichever of the last two object counts lies nearer
    // the 35 %; one ellipsoid of the defaults covers about 1.5 % of the cube.
    const double svp = cmd.getResultMap().getDouble(QStringLiteral("SolidVolumePercentage"));
    EXPECT_NEAR(svp, 35.0, 1.5);
    EXPECT_NEAR(svp, 100.0 * (1.0 - vg->volumeFraction(0)), 1e-6);
}

}  // namespace
}  // namespace tessaro
