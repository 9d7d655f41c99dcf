/*
 * Drives the voxel and object selection dialogs through their own widgets and checks the outcome
 * in the TS singleton, which holds the structure, the objects, both selections and the title. A
 * test puts a structure in place, writes a selection straight into TS and emits the matching
 * change signal when a dialog has to list it. It then sets inputs, clicks a button found by its
 * caption and reads back voxels, material IDs or table rows. The macro test records such clicks to
 * files and replays them on equal and on different selections. TS outlives a test, so tests that
 * look at data install their own structure first.
 */
#include "generators/objectediting/dialogs/TADSelectionDialog.h"
#include "generators/objectediting/dialogs/VoxelSelectionDialog.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/dialogs/MacroExeDialog.h"
#include "generators/objectediting/commands/DeleteSelectedTadCmd.h"
#include "generators/objectediting/commands/DilateSelectedVoxCmd.h"
#include "generators/objectediting/commands/ReassignSelectedTadCmd.h"
#include "generators/objectediting/commands/ReassignSelectedVoxCmd.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/tests/FourSpheres.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tessaro {
namespace {

// Searches the children at any depth and takes the first exact match, so "Reassign Material ID"
// finds the button and never the label text with its colon. Gives null when no button has the
// caption; tests that click the result at once rely on the caption being there.
QPushButton* buttonOf(QWidget& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The whole text must match, including the closing colon of the captions.
bool hasLabel(QWidget& dialog, const QString& text)
{
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

// Expects a table with two header items already set; horizontalHeaderItem gives null for a column
// without one.
QStringList headers(QTableWidget& table)
{
    return {table.horizontalHeaderItem(0)->text(), table.horizontalHeaderItem(1)->text()};
}

// A 12^3 structure with a bar of material 2 along x at y = z = 5, x 2..8.
void putBar()
{
    auto vg = std::make_unique<VG>();
    vg->resize(12, 12, 12);
    // Seven voxels joined face to face, so the bar is one component, which the reassignment test
    // relies on.
    for (int x = 2; x <= 8; ++x)
        vg->set(x, 5, 5, 2);
    // Comes after the last voxel is set, so that what is gathered includes the bar.
    vg->gatherStatistics();
    // TS takes ownership of the grid. The change also empties the voxel selection, so a test must
    // set its selection after this call.
    TS::instance().setVG(std::move(vg), 1.0);
}

// CustomizeWindowHint switches off Qt's default title bar hints, so the title and the system menu
// have to be asked for by their own flags. The dialog must not be modal, or the other windows
// would take no input while it is open.
void expectWindowFlags(QDialog& dialog)
{
    const Qt::WindowFlags f = dialog.windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::Window));
    EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(dialog.isModal());
}

TEST(VoxelSelectionDialogTest, HasItsWidgetsAndKeys)
{
    VoxelSelectionDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit selected Voxels"));
    expectWindowFlags(dialog);
    EXPECT_EQ(headers(*dialog.table()), (QStringList{"ID", "Position"}));
    EXPECT_EQ(dialog.table()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(dialog.table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The streamed text names the missing caption when a check inside the loop fails.
    for (const char* text : {"Selected Voxels:", "Reassign Material ID:", "Dilate:"})
        EXPECT_TRUE(hasLabel(dialog, QString::fromLatin1(text))) << text;
    for (const char* text : {"Clear Selection", "Reassign Material ID", "Dilate Voxels", "Close"})
        EXPECT_NE(buttonOf(dialog, QString::fromLatin1(text)), nullptr) << text;
    EXPECT_EQ(buttonOf(dialog, "Close")->toolTip(),
              QStringLiteral("Click to close this dialog and to go back to 'View Mode'."));
    // Both material inputs carry the key "MaterialID", so the key alone does not tell them apart;
    // the accessors do.
    EXPECT_EQ(dialog.applyToComponent()->key, QStringLiteral("ApplyToComponent"));
    EXPECT_EQ(dialog.newMaterialID()->key, QStringLiteral("MaterialID"));
    EXPECT_EQ(dialog.coatingMaterialID()->key, QStringLiteral("MaterialID"));
    EXPECT_EQ(dialog.reassignMaterial()->key, QStringLiteral("ReassignMaterial"));
    EXPECT_EQ(dialog.reassignOnly()->key, QStringLiteral("ReassignOnly"));
    EXPECT_EQ(dialog.radius()->key, QStringLiteral("Radius"));
    EXPECT_EQ(dialog.radius()->value(), 1);
    // For the entries the other tests pick (5, 7 and 9), the index in the list equals the material
    // ID that is assigned.
    EXPECT_EQ(dialog.newMaterialID()->count(), 16);
    EXPECT_EQ(dialog.newMaterialID()->label->text(), QStringLiteral("New Material ID:"));
    EXPECT_EQ(dialog.applyToComponent()->text(), QStringLiteral("Apply to components"));
    EXPECT_EQ(dialog.reassignOnly()->text(), QStringLiteral("Only Reassign ID:"));
}

TEST(VoxelSelectionDialogTest, ListsTheSelectionAndEmptiesItForANewStructure)
{
    putBar();
    VoxelSelectionDialog dialog(nullptr);
    TS& core = TS::instance();
    // Assigning the field tells nobody; the dialog fills its table on the signal that follows.
    core.selectedVoxels = {{1, 1, 1}, {3, 4, 5}};
    emit core.VoxSelectionChanged();
    ASSERT_EQ(dialog.table()->rowCount(), 2);
    // The voxel table numbers its rows from 0, whereas the object table shows the object's index
    // plus one.
    EXPECT_EQ(dialog.table()->item(0, 0)->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.table()->item(1, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.table()->item(1, 1)->text(), QStringLiteral("< 3, 4, 5 >"));
    // The same bar again still counts as a new structure. The test emits no signal here, so both
    // the selection and the table must be emptied by the structure change itself.
    putBar();
    EXPECT_TRUE(core.selectedVoxels.empty());
    EXPECT_EQ(dialog.table()->rowCount(), 0);
}

TEST(VoxelSelectionDialogTest, ButtonsRunTheCommandsWithTheInputs)
{
    // Collects the text of message boxes. It is expected to be empty at the end, so a command that
    // complained in a box would fail the test.
    testing::BoxLog boxes;
    putBar();
    VoxelSelectionDialog dialog(nullptr);
    TS& core = TS::instance();
    core.setStructureFile(QString(), QStringLiteral("bar.tst"));
    // One voxel of the bar is enough: with the component box ticked, all seven voxels from x = 2
    // to 8 turn from 2 to 7.
    core.selectedVoxels = {{4, 5, 5}};
    emit core.VoxSelectionChanged();
    dialog.applyToComponent()->setChecked(true);
    dialog.newMaterialID()->setCurrentIndex(7);
    buttonOf(dialog, "Reassign Material ID")->click();
    for (int x = 2; x <= 8; ++x)
        EXPECT_EQ(core.getVG()->get(x, 5, 5), 7) << x;
    EXPECT_TRUE(core.getTitle().endsWith(QStringLiteral(" (modified)"))) << core.getTitle().toStdString();
    // Reassigning leaves the selection as it was, unlike the dilation below, which ends with an
    // empty one.
    EXPECT_EQ(dialog.table()->rowCount(), 1);
    EXPECT_EQ(dialog.table()->item(0, 1)->text(), QStringLiteral("< 4, 5, 5 >"));

    // Set without a signal, only so that the dilation has an object selection to clear.
    core.selectedTadObjects = {0};
    dialog.applyToComponent()->setChecked(false);
    dialog.coatingMaterialID()->setCurrentIndex(9);
    dialog.radius()->setValue(1);
    buttonOf(dialog, "Dilate Voxels")->click();
    // With radius 1 the selected voxel (4, 5, 5) and its face neighbours get ID 9. That covers the
    // empty voxel (4, 6, 5) as well as (3, 5, 5), which held 7 from the step before. The voxel (5,
    // 6, 6) is off by one along all three axes, a distance of about 1.73, and stays empty.
    EXPECT_EQ(core.getVG()->get(4, 5, 5), 9);
    EXPECT_EQ(core.getVG()->get(4, 6, 5), 9);
    EXPECT_EQ(core.getVG()->get(3, 5, 5), 9);
    EXPECT_EQ(core.getVG()->get(5, 6, 6), 0);
    EXPECT_TRUE(core.selectedTadObjects.empty());
    // The dilation keeps no copy: the announced structure change cleared it.
    EXPECT_TRUE(core.selectedVoxels.empty());
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();

    // A dialog that was never shown is invisible anyway, so without this the check after the click
    // would prove nothing.
    dialog.show();
    buttonOf(dialog, "Close")->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TADSelectionDialogTest, HasItsWidgetsAndKey)
{
    TADSelectionDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Selected Objects"));
    expectWindowFlags(dialog);
    EXPECT_EQ(headers(*dialog.table()), (QStringList{"ID", "Object Type"}));
    EXPECT_TRUE(hasLabel(dialog, QStringLiteral("Selected TAD Objects:")));
    const struct
    {
        const char* text;
        const char* toolTip;
    } buttons[] = {
        {"Clear Selection", "Deselects all objects"},
        {"Delete Objects", "Click here to delete selected tad-objects."},
        {"Change Material ID", "Click here to change material id of selected tad-objects."},
        {"Close", "Click to close this dialog and to go back to 'View Mode'."},
    };
    for (const auto& b : buttons) {
        QPushButton* button = buttonOf(dialog, QString::fromLatin1(b.text));
        // Must be an ASSERT: it leaves the test before the null pointer is used for the tooltip.
        ASSERT_NE(button, nullptr) << b.text;
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(b.toolTip));
    }
    EXPECT_EQ(dialog.materialID()->key, QStringLiteral("MaterialID"));
    EXPECT_EQ(dialog.materialID()->label->text(), QStringLiteral("New Material ID:"));
    EXPECT_EQ(dialog.materialID()->count(), 16);
}

TEST(TADSelectionDialogTest, DeletesAndRecoloursTheSelectedObjects)
{
    testing::BoxLog boxes;
    testing::installFourSpheres();
    TADSelectionDialog dialog(nullptr);
    TS& core = TS::instance();
    core.setStructureFile(QString(), QStringLiteral("spheres.tst"));
    // The selection holds indices from 0, the table shows them from 1: indices 1 and 3 appear as
    // "2" and "4".
    core.selectedTadObjects = {1, 3};
    emit core.TADSelectionChanged();
    ASSERT_EQ(dialog.table()->rowCount(), 2);
    EXPECT_EQ(dialog.table()->item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.table()->item(1, 0)->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.table()->item(1, 1)->text(), QStringLiteral("Sphere"));

    dialog.materialID()->setCurrentIndex(5);
    buttonOf(dialog, "Change Material ID")->click();
    // The spheres start with the IDs 1, 2, 3, 4; only those at indices 1 and 3 change to 5.
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 5, 3, 5}));
    EXPECT_TRUE(core.getTitle().endsWith(QStringLiteral(" (modified)")));

    // Two indices with a survivor between them test the order of removal. Taking index 0 out of
    // {1, 5, 3, 5} first and then index 2 of the shortened list would leave {5, 3}; the right
    // result is {5, 5}.
    core.selectedTadObjects = {0, 2};
    emit core.TADSelectionChanged();
    // The recolouring has already marked the title as modified. Clearing it makes sure that the
    // mark found below comes from the deletion.
    core.setTitle(QString());
    buttonOf(dialog, "Delete Objects")->click();
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{5, 5}));
    EXPECT_TRUE(core.selectedTadObjects.empty());
    EXPECT_EQ(dialog.table()->rowCount(), 0);
    EXPECT_TRUE(core.getTitle().endsWith(QStringLiteral(" (modified)")));
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();

    // Objects that no longer match the structure are refused with a box.
    core.setTADState(1);
    // Both remaining objects must survive the refused deletion, which the size check after the
    // click confirms.
    core.selectedTadObjects = {0};
    buttonOf(dialog, "Delete Objects")->click();
    EXPECT_EQ(core.getTADMaterialIDs().size(), 2u);
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("TAD data must match VG to do this (green dot).")))
        << boxes.text().toStdString();

    // A new structure empties the selection and the list.
    core.selectedTadObjects = {0, 1};
    // Fills the table with two rows first, so that the empty table at the end shows a change.
    emit core.TADSelectionChanged();
    ASSERT_EQ(dialog.table()->rowCount(), 2);
    testing::installFourSpheres();
    EXPECT_TRUE(core.selectedTadObjects.empty());
    EXPECT_EQ(dialog.table()->rowCount(), 0);
}

// Gives each command type a plain function with one common signature, which the table below can
// store. The object comes from a bare new, so ownership passes to the caller.
template <typename T>
Cmd* make()
{
    return new T;
}

// The names the program registers the selection commands under.
const CmdTableEntry selectionCommands[] = {
    {"Solidra:DeleteSelectedTad", make<DeleteSelectedTadCmd>, false},
    {"Solidra:ReassignSelectedTad", make<ReassignSelectedTadCmd>, false},
    {"Morvane:ReassignSelectedVox", make<ReassignSelectedVoxCmd>, false},
    {"Morvane:DilateSelectedVox", make<DilateSelectedVoxCmd>, false},
};

// Fixture for recording dialog clicks to macro files and replaying them. The base class supplies
// the project folder in which the files are kept.
class SelectionMacroTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Makes the four commands known by name, since a recorded macro refers to them by these
        // names.
        addCommandTable(selectionCommands, std::size(selectionCommands));
    }
    void TearDown() override
    {
        // A failed ASSERT can leave the test while recording is still on, and the recorder and TS
        // are shared by all tests. So recording is stopped and both selections are emptied here,
        // before the base class cleans up.
        MacroRecorder::instance().stop();
        TS::instance().selectedTadObjects.clear();
        TS::instance().selectedVoxels.clear();
        ProjectTest::TearDown();
    }

    // The four spheres afresh, with the given selection.
    static void freshSpheres(std::set<std::uint64_t> objects, std::vector<VoxelPosition> voxels = {})
    {
        // Has to come first, because installing a structure empties the selections. Both signals
        // are sent even for an empty selection, so listeners never keep an old list.
        testing::installFourSpheres();
        TS& core = TS::instance();
        core.selectedTadObjects = std::move(objects);
        emit core.TADSelectionChanged();
        core.selectedVoxels = std::move(voxels);
        emit core.VoxSelectionChanged();
    }

    // Runs the macro as the window's macro runner does.
    static void replayInWindow(const QString& path)
    {
        MacroExeDialog runner(nullptr);
        runner.loadMacro(path);
        // An ASSERT only returns from this helper, which is why it has to be void; the calling
        // test carries on and fails on its later checks.
        ASSERT_NE(runner.queue(), nullptr) << path.toStdString();
        runner.run();
    }

    // Gives an empty string when the file cannot be opened, so a macro that was never written
    // fails the search for the command name.
    QString recorded(const char* name) const
    {
        QFile file(project + QLatin1Char('/') + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(SelectionMacroTest, RecordedDialogEditsReplayInTheWindowOnTheSelectionPresent)
{
    testing::BoxLog boxes;
    TS& core = TS::instance();

    // Objects 2 and 4 get ID 5 from the object dialog while recording.
    freshSpheres({1, 3});
    MacroRecorder::instance().start(project + "/objects.tmc", false, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    {
        // The dialog is created after the selection was announced and still edits objects 1 and 3,
        // so no signal has to reach it first.
        TADSelectionDialog dialog(nullptr);
        dialog.materialID()->setCurrentIndex(5);
        buttonOf(dialog, "Change Material ID")->click();
    }
    MacroRecorder::instance().stop();
    ASSERT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 5, 3, 5}));
    // Kept to compare with the replay, which must arrive at the same structure and not just at the
    // same material IDs.
    const std::uint32_t recolouredHash = core.getStructureHash();
    EXPECT_TRUE(recorded("objects.tmc").contains(QStringLiteral("Solidra:ReassignSelectedTad")));

    // The first sphere's voxels, as one component, get ID 7 from the voxel
    // dialog while recording.
    freshSpheres({}, {{2, 2, 2}});
    MacroRecorder::instance().start(project + "/voxels.tmc", false, false, false, false);
    {
        VoxelSelectionDialog dialog(nullptr);
        dialog.applyToComponent()->setChecked(true);
        dialog.newMaterialID()->setCurrentIndex(7);
        buttonOf(dialog, "Reassign Material ID")->click();
    }
    MacroRecorder::instance().stop();
    // Only (2, 2, 2) was selected; this voxel can get ID 7 only as part of the same component.
    ASSERT_EQ(core.getVG()->get(2, 3, 3), 7);
    const std::uint32_t reassignedHash = core.getStructureHash();
    EXPECT_TRUE(recorded("voxels.tmc").contains(QStringLiteral("Morvane:ReassignSelectedVox")));

    // Replayed on the same selections: the same structures.
    freshSpheres({1, 3});
    // The fresh spheres are back at the IDs 1 to 4, so the expected result can come only from the
    // replay.
    replayInWindow(project + "/objects.tmc");
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 5, 3, 5}));
    EXPECT_EQ(core.getStructureHash(), recolouredHash);
    freshSpheres({}, {{2, 2, 2}});
    replayInWindow(project + "/voxels.tmc");
    EXPECT_EQ(core.getStructureHash(), reassignedHash);

    // The macros carry the values, not the selection: on another one they
    // edit what is selected when they run.
    freshSpheres({0});
    replayInWindow(project + "/objects.tmc");
    // Recorded with objects 1 and 3 selected, replayed with object 0 alone: {1, 2, 3, 4} becomes
    // {5, 2, 3, 4}.
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{5, 2, 3, 4}));
    freshSpheres({}, {{17, 3, 3}});
    replayInWindow(project + "/voxels.tmc");
    EXPECT_EQ(core.getVG()->get(17, 3, 3), 7);
    // The first sphere, which was selected during recording, keeps its ID 1, so the macro has not
    // stored the voxel position.
    EXPECT_EQ(core.getVG()->get(2, 3, 3), 1);
    // Each replay reports its success; none failed.
    EXPECT_EQ(boxes.text().count(QStringLiteral("Successfully executed")), 4) << boxes.text().toStdString();
    EXPECT_FALSE(boxes.text().contains(QStringLiteral("Failure"))) << boxes.text().toStdString();
}

}  // namespace
}  // namespace tessaro
