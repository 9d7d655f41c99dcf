/*
 * Drives the panel through its public widgets and checks what arrives in the current settings, the
 * recorder, the window title and the structure held by TS. A test sets widgets and then emits a
 * run box's clicked signal directly: false records the command without running it, true executes
 * it as well. The settings store and TS are shared between tests, so the fixture installs and
 * removes what a test leaves there. Tests that need a structure put the same small grid in place,
 * and its voxel length is the basis of the expected lengths and volumes.
 */
#include "generators/processing/panels/MorvaneGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/LengthLineEdit.h"
#include "gui/inputs/UintInput.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "app/commands/tests/NameRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tessaro {
namespace {

using Recorder = testing::NameRecorder;

// Installs a 4 x 4 x 4 grid with voxel length 1e-6 m in which the single voxel (1,1,1) has ID 1.
// The grid is handed over at the end, so the voxel and the statistics have to be in place before
// that.
void putStructure()
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    vg->set(1, 1, 1, 1);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// Gives each test a recorder and removes the structure afterwards. Two tests depend on starting
// without a structure, because they check the panel's state before there is a voxel length.
class MorvaneGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base class goes first so that its project and defaults are set up before a panel is
        // built.
        DefaultsProjectTest::SetUp();
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        setMacroRecorder(nullptr);
        TS::instance().deleteVG();
    }
    // Returns the live map by reference: keys written by a test are seen by the panel's commands,
    // and the other way round.
    static SettingsMap& current() { return SettingsStore::instance().current; }
    Recorder recorder;
};

TEST_F(MorvaneGUITest, StartsFromTheBuiltInDefaults)
{
    MorvaneGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Morvane"));
    EXPECT_EQ(panel.chooser->getCurrentKey(), 0);
    EXPECT_EQ(panel.dilateMaterial->currentIndex(), 1);
    EXPECT_EQ(panel.coatingMaterial->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(panel.dilateDistance->length().value, 2.0);
    EXPECT_FALSE(panel.reassignTarget->isEnabled());
    // Cleanse: material 1 sits at entry 2, behind "All".
    EXPECT_EQ(panel.cleanseMaterial->itemText(0), QStringLiteral("All"));
    // The entry is the material ID plus one, so ID 1 gives index 2. The other material boxes have
    // no "All" entry, and there the index is the ID itself.
    EXPECT_EQ(panel.cleanseMaterial->currentIndex(), 2);
    // 16 materials plus the "All" entry.
    EXPECT_EQ(panel.cleanseMaterial->count(), 17);
    EXPECT_EQ(panel.embedMaterial->count(), 16);
    EXPECT_EQ(panel.minComponentSize->value(), 5);
    EXPECT_TRUE(panel.face->isChecked());
    EXPECT_TRUE(panel.growStrictly->isChecked());
    EXPECT_EQ(panel.factor->value(), 2);
    // Without a structure: no new voxel length, and a volume of 0.
    EXPECT_TRUE(panel.newVoxelLength->isHidden());
    // The minimum size is already 5 voxels here, but without a voxel length the volume stays 0.
    // QChar(179) is the superscript three of the cubic metre.
    EXPECT_EQ(panel.volumeLabel->text(), QStringLiteral(" [0 m") + QChar(179) + QLatin1Char(']'));
    // While a macro is recorded the run button says so after the text.
    EXPECT_TRUE(panel.runBoxes[0]->runButton()->text().startsWith(QStringLiteral("Crop")));
    // The binder's built-in temperature is 293.15 K, with its unit.
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    // After the push, short keys resolve below this prefix. The map is the shared one, so the pop
    // with the same prefix has to follow or later reads would start in the wrong place.
    builtin.push(QStringLiteral("Morvane:AddBinder"));
    EXPECT_DOUBLE_EQ(builtin.getDouble(QStringLiteral("Temperature")), 293.15);
    EXPECT_EQ(builtin.getUnit(QStringLiteral("Temperature")), QStringLiteral("K"));
    builtin.pop(QStringLiteral("Morvane:AddBinder"));
}

TEST_F(MorvaneGUITest, WidgetsFollowTheChosenOptions)
{
    putStructure();
    MorvaneGUI panel;
    panel.shrink->setChecked(true);
    EXPECT_EQ(panel.factor->value(), 2);
    // Shrinking multiplies the voxel length by the factor: 1e-6 m * 2 = 2e-6 m.
    EXPECT_EQ(panel.newVoxelLength->getValue(), 2e-6);
    panel.growStrictly->setChecked(true);
    panel.factor->setValue(4);
    // Growing divides it: 1e-6 m / 4 = 2.5e-7 m.
    EXPECT_DOUBLE_EQ(panel.newVoxelLength->getValue(), 2.5e-7);
    panel.growRounded->setChecked(true);
    // The 4 entered for strict growing is not kept: the other modes put the factor back to 2.
    EXPECT_EQ(panel.factor->value(), 2);

    // click() is used because it emits clicked(), which setChecked() does not. The rescale buttons
    // above already respond to setChecked().
    panel.createEmpty->click();
    EXPECT_TRUE(panel.createEdit->isEnabled());
    EXPECT_FALSE(panel.layers[0]->isEnabled());
    EXPECT_TRUE(panel.runBoxes[0]->runButton()->text().startsWith(QStringLiteral("Create")));
    panel.embed->click();
    EXPECT_TRUE(panel.embedMaterial->isEnabled());
    EXPECT_FALSE(panel.createEdit->isEnabled());

    panel.reassignMaterial->click();
    EXPECT_FALSE(panel.oldId->isEnabled());
    EXPECT_TRUE(panel.reassignEdits[0]->isEnabled());
    EXPECT_FALSE(panel.reassignEdits[1]->isEnabled());

    panel.cleanseMaterial->setCurrentIndex(0);
    // With "All" chosen the replacement material does not apply, so its box is disabled.
    EXPECT_FALSE(panel.replacementMaterial->isEnabled());
    panel.minComponentSize->setValue(5);
    // Five voxels of 1e-6 m edge length: 5 * (1e-6 m)^3 = 5e-18 m³.
    EXPECT_EQ(panel.volumeLabel->text(), QStringLiteral(" [5e-18 m") + QChar(179) + QLatin1Char(']'));
}

TEST_F(MorvaneGUITest, CoreSignalsRefreshTheWidgetsOnEveryPage)
{
    MorvaneGUI panel;
    // A choice other than the default of 1, so that the check after the rebuild can tell a kept
    // selection from a reset one.
    panel.dilateMaterial->setCurrentIndex(5);
    ASSERT_EQ(panel.chooser->getCurrentKey(), 0);
    // The panel is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the widget itself was hidden.
    EXPECT_TRUE(panel.newVoxelLength->label->isHidden());
    // A new structure while the process page is shown: new voxel length,
    // volume label and the rebuilt material boxes follow at once.
    putStructure();
    // Shown fixed: the label and the read-only mirror, not the field.
    EXPECT_FALSE(panel.newVoxelLength->label->isHidden());
    EXPECT_FALSE(panel.newVoxelLength->mirror->isHidden());
    // Strict growing with the default factor 2: 1e-6 m / 2 = 5e-7 m.
    EXPECT_DOUBLE_EQ(panel.newVoxelLength->getValue(), 5e-7);
    EXPECT_EQ(panel.volumeLabel->text(), QStringLiteral(" [5e-18 m") + QChar(179) + QLatin1Char(']'));
    EXPECT_EQ(panel.dilateMaterial->currentIndex(), 5);
    EXPECT_EQ(panel.cleanseMaterial->itemText(0), QStringLiteral("All"));
    // Still 17 after the rebuild: "All" is put back once and not added a second time.
    EXPECT_EQ(panel.cleanseMaterial->count(), 17);
    EXPECT_EQ(panel.cleanseMaterial->currentIndex(), 2);

    // Leaving "Grow Strictly" fixes the factor at 2; coming back frees it.
    panel.factor->setValue(3);
    // Takes the factor from 3 to 2. Going back to strict growing below shows the field again with
    // 2, not with the earlier 3.
    panel.shrink->setChecked(true);
    EXPECT_EQ(panel.factor->value(), 2);
    EXPECT_TRUE(panel.factor->isHidden());
    panel.growStrictly->setChecked(true);
    EXPECT_FALSE(panel.factor->isHidden());
    EXPECT_EQ(panel.factor->value(), 2);
}

TEST_F(MorvaneGUITest, UnknownRescaleModeAndCleansingAllFromTheDefaults)
{
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    // A full copy, since the edits below go into the shared defaults. The panel reads them while
    // it is constructed, so they can be restored right after that and before the checks.
    const SettingsMap saved = builtin;
    builtin.put(QStringLiteral("Morvane:ReScale:RescaleMode"), QStringLiteral("SIDEWAYS"));
    builtin.put(QStringLiteral("Morvane:Cleanse:MaterialID"), -1);
    builtin.put(QStringLiteral("Morvane:Cleanse:NeighborhoodMode"), 2);
    MorvaneGUI panel;
    builtin = saved;
    // The unknown mode "SIDEWAYS" falls back to rounded growing.
    EXPECT_TRUE(panel.growRounded->isChecked());
    EXPECT_EQ(panel.factor->value(), 2);
    // ID -1 stands for all materials and maps to entry 0 by the same plus-one rule.
    EXPECT_EQ(panel.cleanseMaterial->currentIndex(), 0);
    EXPECT_FALSE(panel.replacementMaterial->isEnabled());
    EXPECT_TRUE(panel.faceEdgeOrVertex->isChecked());
}

TEST_F(MorvaneGUITest, RecordOnlyWritesTheKeysAndRunsNothing)
{
    putStructure();
    const std::uint32_t before = TS::instance().getStructureHash();
    MorvaneGUI panel;
    panel.embed->click();
    panel.layers[0]->setValue(3);
    panel.embedMaterial->setCurrentIndex(5);
    emit panel.runBoxes[0]->clicked(false);
    panel.cleanseMaterial->setCurrentIndex(0);
    // A known title makes the marking by the next, record-only click visible.
    TS::instance().setTitle(QStringLiteral("before"));
    emit panel.runBoxes[3]->clicked(false);
    // Marked although only recorded.
    EXPECT_EQ(TS::instance().getTitle(), TS::instance().getStructureFileName() + QStringLiteral(" (modified)"));
    panel.shrink->setChecked(true);
    emit panel.runBoxes[4]->clicked(false);
    panel.permutations[7]->setChecked(true);
    emit panel.runBoxes[6]->clicked(false);
    panel.createEmpty->click();
    emit panel.runBoxes[0]->clicked(false);
    EXPECT_EQ(TS::instance().getStructureHash(), before);
    // The names appear in the order of the clicks. The last one has another prefix because the
    // "create empty" option of page 0 hands over a general command instead of a Morvane one.
    EXPECT_EQ(recorder.recorded, (QStringList{"Morvane:Embed", "Morvane:Cleanse", "Morvane:ReScale", "Morvane:FlipZ",
                                              "Tessaro:MakeEmptyGeometry"}));
    SettingsMap& s = current();
    EXPECT_EQ(s.getInt(QStringLiteral("Morvane:Embed:XMinus")), 3);
    // Only layers[0], the X- side, was set, so the opposite side must still be 0.
    EXPECT_EQ(s.getInt(QStringLiteral("Morvane:Embed:XPlus")), 0);
    EXPECT_EQ(s.getInt(QStringLiteral("Morvane:Embed:MaterialID")), 5);
    EXPECT_FALSE(s.getBool(QStringLiteral("Morvane:Embed:UseTAD")));
    // Entry 0, "All", is written as -1, while the embed box above writes its index 5 unchanged.
    EXPECT_EQ(s.getInt(QStringLiteral("Morvane:Cleanse:MaterialID")), -1);
    EXPECT_EQ(s.getString(QStringLiteral("Morvane:ReScale:RescaleMode")), QStringLiteral("SHRINK"));
    EXPECT_EQ(s.getInt(QStringLiteral("Morvane:ReScale:Scale")), 2);
    EXPECT_TRUE(TS::instance().getTitle().endsWith(QStringLiteral(" (modified)")) ||
                TS::instance().getTitle() == QStringLiteral("Empty Structure"));
}

// Which command each run box hands to the runner, and what it does to the
// window title, recorded only so that nothing runs.
TEST_F(MorvaneGUITest, EachChoiceRunsItsCommandAndMarksTheTitleAsItShould)
{
    putStructure();
    const std::uint32_t before = TS::instance().getStructureHash();
    MorvaneGUI panel;
    testing::BoxLog boxes;
    // Marking appends to the structure's file name at the time of the run.
    const QString marked = QStringLiteral("<marked>");
    const QString unchanged = QStringLiteral("before");
    auto uncheckAll = [&] {
        for (QRadioButton* b : panel.permutations) {
            // Qt does not let the checked button of an auto-exclusive group be unchecked, so
            // exclusivity is switched off for the moment of the change.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    };
    // The commands of permutations[0] to [6] in button order. FlipZ belongs to button 7 and is
    // also what runs when no button is checked, which has a row of its own below.
    const char* const rows[7] = {"RotateLeft", "RotateRight", "FlipXY", "FlipXZ", "FlipYZ", "FlipX", "FlipY"};
    struct Case
    {
        QString label;
        std::function<void()> choose;
        int page;
        QString command;
        QString title;
    };
    // The two material modes check their new material against the data base;
    // a pore passes without one.
    ConstituentMaterial pore;
    pore.materialType = 0;
    for (const char* prefix : {"Morvane:ReassignMaterial", "Morvane:ReassignMaterialOfID"}) {
        // Puts the material under the command's own prefix, for example
        // Morvane:ReassignMaterial:NewMaterial.
        current().push(QString::fromLatin1(prefix));
        pore.write(current(), QStringLiteral("NewMaterial"));
        current().pop(QString::fromLatin1(prefix));
    }
    // All rows run in this order on one panel, so a choice made by one row is still set when the
    // next begins. The lambdas refer to the local panel and run before it goes out of scope.
    std::vector<Case> cases = {
        {"repeat", [&] { panel.repeat->click(); }, 0, "Morvane:Repeat", marked},
        {"mirror", [&] { panel.mirror->click(); }, 0, "Morvane:Mirror", marked},
        {"crop", [&] { panel.crop->click(); }, 0, "Morvane:Crop", marked},
        {"reassign material", [&] { panel.reassignMaterial->click(); }, 1, "Morvane:ReassignMaterial", unchanged},
        {"reassign material of ID", [&] { panel.reassignMaterialOfId->click(); }, 1, "Morvane:ReassignMaterialOfID",
         unchanged},
        {"reassign ID", [&] { panel.reassignId->click(); }, 1, "Morvane:Reassign", marked},
        {"dilate", [] {}, 2, "Morvane:Dilate", marked},
        {"compress", [] {}, 5, "Morvane:Compress", marked},
        {"no permutation", uncheckAll, 6, "Morvane:FlipZ", marked},
        {"binder", [] {}, 7, "Morvane:AddBinder", marked},
        {"invert", [] {}, 8, "Tessaro:Invert", QStringLiteral("Inverted Structure")},
        {"empty domain", [&] { panel.chooser->selectKey(9); }, 9, "Tessaro:MakeEmptyGeometry", unchanged},
        {"mark components", [&] { panel.chooser->selectKey(10); }, 10, "Morvane:MarkComponents", unchanged},
    };
    // row is captured by value because the lambda is called only after this loop has ended.
    for (int row = 0; row < 7; ++row)
        cases.push_back({QString::number(row), [&, row] { panel.permutations[row]->setChecked(true); }, 6,
                         QStringLiteral("Morvane:") + QString::fromLatin1(rows[row]), marked});
    for (const Case& c : cases) {
        c.choose();
        // Title and recorder are reset for each row, so a result left by the previous one cannot
        // satisfy the checks.
        TS::instance().setTitle(unchanged);
        recorder.recorded.clear();
        const QString title =
            c.title == marked ? TS::instance().getStructureFileName() + QStringLiteral(" (modified)") : c.title;
        emit panel.runBoxes[static_cast<std::size_t>(c.page)]->clicked(false);
        EXPECT_EQ(recorder.recorded, QStringList{c.command}) << c.label.toStdString();
        EXPECT_EQ(TS::instance().getTitle(), title) << c.label.toStdString();
        // Only the ID mode of the reassignment writes keys; it comes last.
        if (c.page == 1) {
            // On page 1 only the ID mode has the marked title, so the title doubles as the test
            // for that mode. Its key stays in the map once written; an earlier place in the list
            // would make the two material rows fail.
            EXPECT_EQ(current().contains(QStringLiteral("Morvane:Reassign:NewMaterialID")), c.title == marked)
                << c.label.toStdString();
        }
    }
    EXPECT_EQ(TS::instance().getStructureHash(), before);
}

TEST_F(MorvaneGUITest, RunningAPageChangesTheStructure)
{
    putStructure();
    MorvaneGUI panel;
    testing::BoxLog boxes;
    panel.chooser->selectKey(2);
    panel.dilateMaterial->setCurrentIndex(1);
    panel.coatingMaterial->setCurrentIndex(3);
    LengthValue one;
    // One voxel at 1e-6 m, the voxel length of the installed structure.
    one.set(1.0, LengthValue::Voxels, 1e-6);
    panel.dilateDistance->setLength(one);
    emit panel.runBoxes[2]->clicked(true);
    EXPECT_EQ(current().getString(QStringLiteral("Morvane:Dilate:Distance")), QStringLiteral("1,vx"));
    // A typed distance keeps the digits of the map's number format.
    panel.dilateDistance->edit->setText(QStringLiteral("1.23456789"));
    // Only recorded: the key gets the new distance, but the structure keeps the result of the
    // one-voxel run, which the count below relies on.
    emit panel.runBoxes[2]->clicked(false);
    EXPECT_EQ(current().getString(QStringLiteral("Morvane:Dilate:Distance")), QStringLiteral("1.23456789,vx"));
    // The six face neighbours of the single voxel are coated.
    EXPECT_EQ(TS::instance().getVG()->voxelCount(3), 6u);

    panel.compressFraction->setText(QStringLiteral("0.5"));
    emit panel.runBoxes[5]->clicked(true);
    EXPECT_DOUBLE_EQ(current().getDouble(QStringLiteral("Morvane:Compress:CompressAmount")), 0.5);

    // Letters never reach the fraction; an empty one is written as 0, which
    // the command refuses.
    panel.compressFraction->clear();
    // Real key events pass through the field's input checks; setText() would bypass a validator.
    QTest::keyClicks(panel.compressFraction, QStringLiteral("ab"));
    EXPECT_EQ(panel.compressFraction->text(), QString());
    // Taken after the successful compression, so that the refused run below can be shown to leave
    // the structure as it is.
    const std::uint32_t compressed = TS::instance().getStructureHash();
    // Drops earlier messages, so the text found below must come from the refused run.
    boxes.clear();
    emit panel.runBoxes[5]->clicked(true);
    EXPECT_EQ(current().getString(QStringLiteral("Morvane:Compress:CompressAmount")), QStringLiteral("0"));
    EXPECT_TRUE(boxes.text().contains(
        QStringLiteral("The fraction for the compression in z-direction must be between 0 and 1.")))
        << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getStructureHash(), compressed);
}

}  // namespace
}  // namespace tessaro
