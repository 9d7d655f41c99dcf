/*
 * Opens the pile dialog under its command names and checks what comes out: the settings block it
 * writes, the boxes it hides, the messages of checkInputs() and, for grains and fibres, a real run
 * of TadPileCmd. Data goes from the widgets through writeToMap() into a SettingsMap, and from
 * there into a second dialog or the command. The tests set and read the child widgets directly.
 * Grid, objects and domain live in the TS singleton, not in the dialog, so a case that fills it
 * has to empty it before the next one starts.
 */
#include "gui/generatorwidgets/dialogs/TadPileDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/commands/TadPileCmd.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/OverlapModeInput.h"
#include "solverrun/inputs/widgets/StopCriterionInput.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class TadPileDialogTest : public testing::DefaultsProjectTest
{
protected:
    // A run leaves its structure in memory, which later dialogs would see.
    void TearDown() override
    {
        // Objects and voxel grid are dropped by separate calls, and both are needed. This also
        // covers a test that a failed ASSERT ended before its own clean-up.
        TS::instance().clearTAD();
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
};

// The whole block as text, to search for key names or to compare two dialogs at once. A search
// also hits a name that is only part of a longer key.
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
        // The number the dialog derives from the command name; TadPileCmd takes the same number in
        // its constructor.
        int variant;
        // True for the lay-down variant, which hides the position box and writes
        // NumberOfDeformations in place of PileMode.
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
        // The dialog is not shown here, so isVisible() would be false for any child. isHidden()
        // still picks out the one that was hidden explicitly.
        EXPECT_EQ(dialog.positionBox->isHidden(), c.paper);
        const std::string block = pileBlock(dialog);
        // The pile keys in the grain and fibre variants, the lay-down keys in the paper one.
        EXPECT_EQ(block.find("PileMode") != std::string::npos, !c.paper) << block;
        EXPECT_EQ(block.find("NumberOfDeformations") != std::string::npos, c.paper) << block;
        EXPECT_NE(block.find("NumberOfShifts"), std::string::npos);
    }
}

// Objects overlap where they are solid: the overlap selector offers solid
// and porous materials (and fluids), neither a pore nor an undefined one.
TEST_F(TadPileDialogTest, OverlapSelectorOffersSolidAndPorousMaterials)
{
    for (const char* command : {"Psammel:PileTAD", "Nemavo:PileTAD", "Chartane:LayDown"}) {
        TadPileDialog dialog(command);
        // Read straight after construction: the flags have to be right before any input is made.
        const MaterialChooserInput* overlap = dialog.overlapMaterial;
        EXPECT_FALSE(overlap->allowUndefined) << command;
        EXPECT_FALSE(overlap->allowPoreFluid) << command;
        EXPECT_TRUE(overlap->allowSolid) << command;
        EXPECT_TRUE(overlap->allowPorous) << command;
    }
}

// All three dialogs open from the built-in settings in micrometres and at
// room temperature, as their create twins do; the paper block keeps its
// command-level copies of the keys too, which the dialog does not read.
TEST_F(TadPileDialogTest, BuiltinSettingsGiveMicrometresAndRoomTemperature)
{
    for (const char* command : {"Psammel:PileTAD", "Nemavo:PileTAD", "Chartane:LayDown"}) {
        SCOPED_TRACE(command);
        TadPileDialog dialog(command);
        // The unit is kept as the index of its combo box entry, here and in the block, so
        // reordering the entries would change the meaning of stored settings.
        EXPECT_EQ(dialog.unitBox->currentIndex(), 2);
        SettingsMap map;
        ASSERT_TRUE(dialog.writeToMap(map));
        // Unit and Temperature lie in the GUI group of the block and are found only with that
        // prefix pushed.
        map.push(QStringLiteral("GUI"));
        EXPECT_EQ(map.getInt(QStringLiteral("Unit")), 2);
        // 293.15 kelvin are 20 degrees Celsius; the tolerance allows for rounding on the way
        // through the widget.
        EXPECT_NEAR(map.getDouble(QStringLiteral("Temperature")), 293.15, 1e-9);
    }
    // Taken by value, so that the prefix pushed next stays with this local map and the shared
    // defaults keep theirs.
    SettingsMap builtin = SettingsStore::instance().builtinDefaults;
    builtin.push(QStringLiteral("Chartane:LayDown"));
    // Read right below the command name, without the GUI group: these are the command-level
    // copies.
    EXPECT_NEAR(builtin.getDouble(QStringLiteral("Temperature")), 293.15, 1e-9);
    EXPECT_EQ(builtin.getInt(QStringLiteral("Unit")), 2);
}

TEST_F(TadPileDialogTest, BlockRoundTripsThroughTheDialog)
{
    for (const char* command : {"Psammel:PileTAD", "Nemavo:PileTAD", "Chartane:LayDown"}) {
        TadPileDialog source(command);
        // A seed set by hand, so that the comparison includes an input that did not come from the
        // loaded settings.
        source.randomSeed->setValue(49);
        SettingsMap map;
        source.writeToMap(map);
        const std::string first = map.toText(true, true).toStdString();
        // The second dialog reads the block and writes it again. Comparing the two texts catches a
        // key that is lost, added or formatted differently on either way.
        TadPileDialog copy(command);
        ASSERT_TRUE(copy.readFromMap(map)) << copy.message.toStdString();
        EXPECT_EQ(pileBlock(copy), first) << command;
    }
}

// The grain and fibre pile blocks, set up through the widgets on a small
// seeded domain, are read, checked and run by the pile command: the objects
// asked for lie in a grid of the chosen size.
TEST_F(TadPileDialogTest, BlockRunsThePileCommand)
{
    for (const char* command : {"Psammel:PileTAD", "Nemavo:PileTAD"}) {
        SCOPED_TRACE(command);
        TadPileDialog dialog(command);
        // 40 voxels of 1 micrometre along each axis make a cube with sides of 40 micrometres,
        // small enough for a quick run.
        dialog.domain->nx->setValue(40);
        dialog.domain->ny->setValue(40);
        dialog.domain->nz->setValue(40);
        dialog.domain->setVoxelLength(1e-6);
        dialog.randomSeed->setValue(2017);
        // The radio button picks the criterion and its edit holds the count; the command must read
        // them back as NumberOfObjects and 3.
        dialog.stopCriterion->radio(StopCriterionInput::Number)->setChecked(true);
        dialog.stopCriterion->edit(StopCriterionInput::Number)->setText(QStringLiteral("3"));
        dialog.stopCriterion->timeEdit()->setText(QStringLiteral("60"));
        ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
        SettingsMap block;
        ASSERT_TRUE(dialog.writeToMap(block));

        // No material database here: the run falls back to manual materials.
        testing::BoxLog boxes;
        // The variant number alone selects the kind of pile command, and name() must lead back to
        // the name the dialog was opened with.
        TadPileCmd cmd(dialog.variant());
        ASSERT_TRUE(cmd.readParameters(block)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.name(), command);
        EXPECT_EQ(cmd.stoppingCriterion(), "NumberOfObjects");
        EXPECT_EQ(cmd.numberOfObjects(), 3);
        // The steps build on one another: ASSERT leaves the test at the first refusal, so run() is
        // not reached with parameters the command has rejected.
        ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.adjustParameters());
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(TS::instance().getTADObjects().size(), 3u);
        // The grid stays with TS, so this pointer must not be used after deleteVG() below.
        const VG* vg = TS::instance().getVG();
        ASSERT_NE(vg, nullptr);
        EXPECT_EQ(vg->nx(), 40);
        EXPECT_EQ(vg->nz(), 40);
        // Material 0 is the void. A fraction below 1 shows that objects were really written into
        // voxels, not just listed.
        EXPECT_LT(vg->volumeFraction(0), 1.0);
        // The second command runs within the same test, so waiting for TearDown() would let it see
        // the first structure.
        TS::instance().clearTAD();
        TS::instance().deleteVG();
    }
}

TEST_F(TadPileDialogTest, AllObjectsAtOnceStartsFromAFileAndSwitchesBack)
{
    TadPileDialog dialog("Psammel:PileTAD");
    // Start choice 1 is made before the mode changes. Mode 1 then moves the box to 2, the start
    // from a tad-file, and the return to mode 0 must bring back 1.
    dialog.initialPosition->setCurrentIndex(1);
    dialog.pileMode->setCurrentIndex(1);
    EXPECT_EQ(dialog.initialPosition->currentIndex(), 2);
    // The page is disabled but keeps its place, so index 1 still addresses it after the switch
    // back.
    EXPECT_FALSE(dialog.tabs->widget(1)->isEnabled());
    EXPECT_TRUE(dialog.stopBox->isHidden());
    EXPECT_EQ(dialog.countLabel->text(), "Iterations");

    dialog.startFile->setText("");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Objects from tad-file is chosen, but no tad-file is selected.");

    // Mode 0 has to undo all four effects checked above: start choice, page, stop box and label.
    dialog.pileMode->setCurrentIndex(0);
    EXPECT_EQ(dialog.initialPosition->currentIndex(), 1);
    EXPECT_TRUE(dialog.tabs->widget(1)->isEnabled());
    EXPECT_FALSE(dialog.stopBox->isHidden());
    EXPECT_EQ(dialog.countLabel->text(), "Objects");
}

// With the temperature box shown (densities needed), the box's five cells
// and the random seed keep apart.
TEST_F(TadPileDialogTest, TemperatureBoxAndRandomSeedDoNotOverlap)
{
    for (const char* command : {"Psammel:PileTAD", "Chartane:LayDown"}) {
        TadPileDialog dialog(command);
        // The layout gives the widgets their final places only when the dialog is shown and the
        // pending events are handled; rectangles taken earlier would prove nothing.
        dialog.show();
        dialog.temperature->show();
        QCoreApplication::processEvents();
        // A widget's rectangle in dialog coordinates. geometry() is relative to the parent, so it
        // could not be compared between widgets with different parents.
        const auto area = [&dialog](const QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
        const TemperatureUnitBox& t = *dialog.temperature;
        // Two seed widgets against five temperature cells give ten pairs for each dialog. The
        // casts are needed because a braced list of different pointer types has no common element
        // type to deduce.
        for (const QWidget* seed : {static_cast<const QWidget*>(dialog.randomSeed->label),
                                    static_cast<const QWidget*>(dialog.randomSeed)})
            for (const QWidget* part : {static_cast<const QWidget*>(t.label), static_cast<const QWidget*>(t.minLabel),
                                        static_cast<const QWidget*>(&t), static_cast<const QWidget*>(t.maxLabel),
                                        static_cast<const QWidget*>(t.unitBox)})
                EXPECT_FALSE(area(part).intersects(area(seed)))
                    << command << " " << part->metaObject()->className() << " meets " << seed->metaObject()->className();
    }
}

// Only paper fibres may overlap, by a negative isolation distance: then the
// overlap material shows; the grain and fibre variants refuse such a distance.
TEST_F(TadPileDialogTest, NegativeIsolationDistanceIsThePaperOverlap)
{
    const struct
    {
        const char* command;
        const char* distance;
        // Whether the overlap material is expected to show. It depends on variant and sign
        // together: -1 shows it for paper, while 0 and 1 do not, so the limit lies strictly below
        // zero.
        bool overlapShown;
        bool accepted;
    } cases[] = {{"Chartane:LayDown", "-1", true, true},
                 {"Chartane:LayDown", "0", false, true},
                 {"Chartane:LayDown", "1", false, true},
                 {"Psammel:PileTAD", "-1", false, false},
                 {"Nemavo:PileTAD", "-1", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.distance);
        TadPileDialog dialog(c.command);
        dialog.overlapMode->radio(OverlapModeInput::Isolation)->setChecked(true);
        dialog.overlapMode->isolationEdit()->setText(c.distance);
        EXPECT_EQ(!dialog.overlapMaterial->isHidden(), c.overlapShown);
        EXPECT_EQ(dialog.checkInputs(), c.accepted) << dialog.message.toStdString();
        if (!c.accepted) {
            // Trimmed, so that only the wording counts and not white space around it.
            EXPECT_EQ(dialog.message.trimmed(), "The isolation distance is not allowed to be negative.");
        }
    }
}

// Needs a TS without a grid, which the fixture ensures by deleting it after each test.
TEST_F(TadPileDialogTest, CurrentDomainNeedsAStructure)
{
    for (const char* command : {"Nemavo:PileTAD", "Chartane:LayDown"}) {
        TadPileDialog dialog(command);
        dialog.inExisting->setChecked(true);
        EXPECT_FALSE(dialog.checkInputs());
        EXPECT_EQ(dialog.message, "'Pile in Current Domain' cannot be chosen because no structure is present.");
    }
}

// Objects are piled into the void of the structure in memory: a domain whose
// matrix is a material refuses, a void matrix passes that check.
TEST_F(TadPileDialogTest, CurrentDomainNeedsAVoidMatrix)
{
    const QString refusal = "'Pile in Current Domain' can only be chosen if the matrix material is 0 (matrix is void).";
    for (const int matrixId : {1, 0}) {
        SCOPED_TRACE(matrixId);
        // With a grid of 10 x 10 x 10 voxels in memory, checkInputs() gets past the refusal for a
        // missing structure and reaches the matrix check.
        auto vg = std::make_unique<VG>();
        vg->resize(10, 10, 10);
        TS::instance().setVG(std::move(vg), 1e-6);
        auto domain = std::make_unique<Domain>();
        // The domain has the grid's size and voxel length, so the matrix id is the only thing that
        // differs between the two passes.
        domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1e-6, {true, true, true});
        // Set before the domain is moved into TS, as the local pointer must not be used
        // afterwards.
        domain->legacyMaterialID = matrixId;
        TS::instance().setDomain(std::move(domain));
        TadPileDialog dialog("Psammel:PileTAD");
        dialog.inExisting->setChecked(true);
        const bool accepted = dialog.checkInputs();
        if (matrixId != 0) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(dialog.message, refusal);
        } else {
            // Only this one message is ruled out. Acceptance is not demanded, because another
            // check may still refuse the inputs.
            EXPECT_NE(dialog.message, refusal);
        }
        TS::instance().deleteVG();
    }
}

}  // namespace
}  // namespace tessaro
