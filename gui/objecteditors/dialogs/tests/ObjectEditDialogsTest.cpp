/*
 * Opens each object editing dialog on prepared settings and objects in memory, changes its widgets
 * directly and checks the block that writeToMap produces. Two kinds of shared state feed the
 * dialogs: the objects set with setCurrentTad and the settings in SettingsStore, so both must be
 * filled before a dialog is constructed. Most dialogs are driven without being shown, which is why
 * visibility is tested with isHidden. Rows in the edit dialog count from 0, while object numbers
 * in its lists and in the written blocks count from 1.
 */
#include "gui/objecteditors/dialogs/AddTadFileDialog.h"
#include "gui/objecteditors/dialogs/CoarsenFiberDialog.h"
#include "gui/objecteditors/dialogs/EditDomainDialog.h"
#include "gui/objecteditors/dialogs/PerDomainCopiesDialog.h"
#include "gui/objecteditors/dialogs/RemoveTadOverlapDialog.h"
#include "gui/objecteditors/dialogs/TadAddDialog.h"
#include "gui/objecteditors/dialogs/TadDeleteDialog.h"
#include "gui/objecteditors/dialogs/TadEditDialog.h"
#include "gui/objecteditors/dialogs/TadShiftDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "generators/objectediting/commands/TadAddCmd.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/Palettes.h"
#include "gui/inputs/UintInput.h"
#include "gui/objecteditors/TadSingleObjectWidget.h"
#include "gui/objecteditors/TadTableWidget.h"
#include "gui/objecteditors/SphereTadWidget.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Gives the tests a project with default settings and a way to fill the object list that the
// dialogs read.
class ObjectEditDialogsTest : public testing::DefaultsProjectTest
{
protected:
    // The object list outlives a single test, so it is emptied here, domain included; otherwise
    // the next dialog would open on the spheres of the test before.
    void TearDown() override { setCurrentTad({}, {}, nullptr, 2); }

    // Spheres of growing radius with material IDs 1, 2, 1, 2, ...
    static void putSpheres(int n)
    {
        std::vector<std::unique_ptr<BaseTAD>> objects;
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            // Object number k gets radius k micrometres, so a shown size identifies its object.
            // Object 3, for example, has i = 2, radius 3e-6 and material ID 1 + 2 % 2 = 1.
            objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{1e-5, 1e-5, 1e-5}, 1e-6 * (i + 1)));
            ids.push_back(1 + i % 2);
        }
        setCurrentTad(std::move(objects), ids, std::make_unique<Domain>(), 2);
    }
};

// 1000 objects just fit into one range and 1001 is the first count that needs the row for choosing
// a range. Both sides of the limit show 1000 rows, but the label gives the full count.
TEST_F(ObjectEditDialogsTest, EditDialogShowsAtMostAThousandObjects)
{
    for (int n : {1000, 1001}) {
        putSpheres(n);
        TadEditDialog dialog;
        EXPECT_EQ(dialog.objects->rowCount(), 1000) << n;
        // The dialog is not shown here, so isVisible would be false in both cases; isHidden tells
        // whether the row itself was hidden.
        EXPECT_EQ(dialog.rangeRow->isHidden(), n == 1000) << n;
        EXPECT_EQ(dialog.countLabel->text(), QStringLiteral("(Number of Objects: %1)").arg(n));
        EXPECT_EQ(dialog.last, 1000);
    }
}

TEST_F(ObjectEditDialogsTest, PendingEditsAreWrittenAndResetToNone)
{
    putSpheres(3);
    TadEditDialog dialog;
    ASSERT_EQ(dialog.objects->rowCount(), 3);
    // The argument is a row counted from 0, so row 2 is recorded as object 3.
    dialog.removeTad(2);
    dialog.objects->setMaterialID(0, 5);
    dialog.changeTadMaterialID(0);
    // A second change to the same object replaces its first ID instead of adding an entry. The
    // lists of object numbers and new IDs run in parallel, so a duplicate would show up in both.
    dialog.objects->setMaterialID(0, 6);
    dialog.changeTadMaterialID(0);
    auto* sphere = qobject_cast<SphereTadWidget*>(dialog.objects->settingsWidget(1));
    ASSERT_NE(sphere, nullptr);
    sphere->diameter->setText("4e-6");
    // Typing twice must likewise leave one edited object, built from the last text: the diameter
    // 5e-6 gives the radius 2.5e-6.
    sphere->diameter->setText("5e-6");
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_EQ(map.getString("RemoveTadObjects"), "3");
    EXPECT_EQ(map.getString("ChangeMaterialIndex"), "1");
    EXPECT_EQ(map.getString("ChangeToMaterialID"), "6");
    EXPECT_EQ(map.getString("ChangeObjectIndex"), "2");
    // The block number is the position in the list of changed objects, not the object number:
    // object 2 is the first one changed and is written as Object1.
    EXPECT_EQ(map.getString("Object1:Type"), "Sphere");
    EXPECT_FALSE(map.contains("Object2:Type"));
    const auto* edited = dynamic_cast<const SphereTAD*>(dialog.changedObjects.front().get());
    ASSERT_NE(edited, nullptr);
    EXPECT_DOUBLE_EQ(edited->radius(), 2.5e-6);

    // Reset drops the pending lists and also restores the table, where object 1 shows its ID 1
    // from memory again. Empty lists are written as the word NONE, so the four keys are still
    // present in the block.
    dialog.resetTad();
    SettingsMap reset;
    dialog.writeToMap(reset);
    for (const char* key : {"RemoveTadObjects", "ChangeMaterialIndex", "ChangeToMaterialID", "ChangeObjectIndex"})
        EXPECT_EQ(reset.getString(key), "NONE") << key;
    EXPECT_EQ(dialog.objects->materialID(0), 1);

    // A new dialog starts without the stored changes.
    SettingsStore::instance().current.put("Solidra:TadEdit:RemoveTadObjects", "1,2");
    TadEditDialog again;
    EXPECT_TRUE(again.removed.empty());
}

// Marks of the first shown object survive a trip to another range: its
// row comes back greyed, with the new material ID and the edited geometry.
TEST_F(ObjectEditDialogsTest, PendingEditsReturnWithTheirRange)
{
    putSpheres(3);
    TadEditDialog dialog;
    // Object 1 gets all three kinds of change at once: removal, material ID and geometry. Each has
    // to come back separately when its row is rebuilt.
    dialog.removeTad(0);
    dialog.objects->setMaterialID(0, 7);
    dialog.changeTadMaterialID(0);
    auto* sphere = qobject_cast<SphereTadWidget*>(dialog.objects->settingsWidget(0));
    ASSERT_NE(sphere, nullptr);
    sphere->diameter->setText("8e-6");

    dialog.firstBox->setValue(2);
    dialog.lastBox->setValue(3);
    // Row 0 now stands for object 2, which has its own ID 2 and no mark. Marks held by row instead
    // of by object number would show up here on the wrong object.
    dialog.showSelectedTad();
    ASSERT_EQ(dialog.objects->rowCount(), 2);
    EXPECT_EQ(dialog.objects->materialID(0), 2);
    EXPECT_TRUE(dialog.objects->rowWidget(0)->isEnabled());

    // The last number is still 3, so the range becomes 1 to 3 and has three rows again.
    dialog.firstBox->setValue(1);
    dialog.showSelectedTad();
    ASSERT_EQ(dialog.objects->rowCount(), 3);
    EXPECT_FALSE(dialog.objects->rowWidget(0)->isEnabled());
    EXPECT_TRUE(dialog.objects->rowWidget(1)->isEnabled());
    EXPECT_EQ(dialog.objects->materialID(0), 7);
    sphere = qobject_cast<SphereTadWidget*>(dialog.objects->settingsWidget(0));
    ASSERT_NE(sphere, nullptr);
    EXPECT_DOUBLE_EQ(sphere->diameter->text().toDouble(), 8e-6);
    // The list holds object number 1, not row 0, and rebuilding the greyed row has not entered it
    // a second time.
    EXPECT_EQ(dialog.removed, std::vector<int>{1});
}

// The second range of a long list, scrolled far down: the row shows its own
// object, and an edit there reaches that object and no other.
TEST_F(ObjectEditDialogsTest, EditFarDownTheSecondRangeReachesItsObject)
{
    putSpheres(1500);
    TadEditDialog dialog;
    // Row positions and the visible area come from a real layout, so this dialog has to be shown,
    // unlike the others.
    dialog.show();
    dialog.firstBox->setValue(1001);
    dialog.lastBox->setValue(1500);
    dialog.showSelectedTad();
    ASSERT_EQ(dialog.objects->rowCount(), 500);
    ASSERT_EQ(dialog.first, 1001);

    // With the range starting at 1001, row 470 is object 1001 + 470 = 1471.
    const int row = 470;
    QTableWidget* table = dialog.objects->table;
    table->scrollTo(table->model()->index(row, 2), QAbstractItemView::PositionAtCenter);
    // Showing and scrolling leave layout work in the event queue; it has to run before the
    // position of the editor is compared with the visible area.
    QApplication::processEvents();
    auto* sphere = qobject_cast<SphereTadWidget*>(dialog.objects->settingsWidget(row));
    ASSERT_NE(sphere, nullptr);
    // The editor must lie in the part of the table scrolled into view, not merely exist for the
    // row.
    EXPECT_TRUE(table->viewport()->rect().intersects(sphere->geometry()));
    EXPECT_EQ(table->verticalHeaderItem(row)->text(), "1471");
    // Object 1471 has radius 1471e-6 and material ID 1 + 1470 % 2.
    EXPECT_DOUBLE_EQ(sphere->diameter->text().toDouble(), 2942e-6);
    EXPECT_EQ(dialog.objects->materialID(row), 1);

    sphere->diameter->setText("3e-6");
    // The recorded number is 1471 and not 471, the position within the range. It is also the sole
    // entry, so scrolling and building the range have not reported edits of their own.
    ASSERT_EQ(dialog.changedNumbers, std::vector<int>{1471});
    const auto* changed = dynamic_cast<const SphereTAD*>(dialog.changedObjects.front().get());
    ASSERT_NE(changed, nullptr);
    EXPECT_DOUBLE_EQ(changed->radius(), 1.5e-6);
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_EQ(map.getString("ChangeObjectIndex"), "1471");
    // One object was changed, so it is written as block 1 although its number is 1471.
    EXPECT_EQ(map.getString("Object1:Type"), "Sphere");
    EXPECT_FALSE(map.contains("Object2:Type"));
}

TEST_F(ObjectEditDialogsTest, ObjectWithoutEditorKeepsItsRowSoLaterRowsStayAligned)
{
    // Has to exist before the dialog, because the message about the object without an editor
    // appears while the dialog is being constructed.
    testing::BoxLog boxes;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{0, 0, 0}, 1e-6));
    objects.push_back(std::make_unique<SurfaceTAD>());
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{0, 0, 0}, 3e-6));
    setCurrentTad(std::move(objects), {1, 2, 3}, std::make_unique<Domain>(), 2);
    TadEditDialog dialog;
    ASSERT_EQ(dialog.objects->rowCount(), 3);
    EXPECT_TRUE(boxes.text().contains("Tad object 2 with type Surface can not be shown in the GUI!"))
        << boxes.text().toStdString();
    // Row 2 is object 3: its material ID and its edits land there.
    EXPECT_EQ(dialog.objects->materialID(2), 3);
    // Removing row 2 must record object 3. If the surface object had no row, the last sphere would
    // be in row 1 and every later number would be off by one.
    dialog.removeTad(2);
    EXPECT_EQ(dialog.removed, std::vector<int>{3});
    SettingsMap map;
    dialog.objects->writeToMap(map);
    // The gap row keeps its place in the table but is left out of the block: three rows, two
    // written objects.
    EXPECT_EQ(map.getInt("NumberOfObjects"), 2);
}

// Two objects in a row without an editor give two boxes, and the message grows from one to the
// next.
TEST_F(ObjectEditDialogsTest, EveryObjectWithoutEditorShowsTheMessageSoFar)
{
    testing::BoxLog boxes;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{0, 0, 0}, 1e-6));
    objects.push_back(std::make_unique<SurfaceTAD>());
    objects.push_back(std::make_unique<SurfaceTAD>());
    setCurrentTad(std::move(objects), {1, 2, 3}, std::make_unique<Domain>(), 2);
    TadEditDialog dialog;
    // The first box names object 2; the second repeats it and adds object 3.
    EXPECT_EQ(boxes.text().count("Tad object 2 with type Surface can not be shown in the GUI!"), 2)
        << boxes.text().toStdString();
    EXPECT_EQ(boxes.text().count("Tad object 3 with type Surface can not be shown in the GUI!"), 1)
        << boxes.text().toStdString();
}

// Sphere, Box, Sphere gives two entries: a repeated type is offered once, at the place where it
// first occurs. Sorting by name would put Box first and fail the test.
TEST_F(ObjectEditDialogsTest, DeleteDialogOffersTheTypesInMemoryInOrder)
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{0, 0, 0}, 1e-6));
    objects.push_back(std::make_unique<BoxTAD>(Vec3<double>{0, 0, 0}, Vec3<double>{1, 0, 0}, Vec3<double>{0, 1, 0},
                                               1e-6, 1e-6, 1e-6, 0.0, 0));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{0, 0, 0}, 2e-6));
    setCurrentTad(std::move(objects), {1, 1, 1}, std::make_unique<Domain>(), 2);
    TadDeleteDialog dialog;
    ASSERT_EQ(dialog.type->count(), 2);
    EXPECT_EQ(dialog.type->itemText(0), "Sphere");
    EXPECT_EQ(dialog.type->itemText(1), "Box");
}

TEST_F(ObjectEditDialogsTest, AddDialogWithoutStructureCannotKeepIt)
{
    // The stored switch asks to keep the structure, but this test puts none in memory. The box
    // must then open switched off and disabled, and false is what gets written, in spite of the
    // setting.
    SettingsStore::instance().current.put("Solidra:TadAdd:KeepStructure", true);
    TadAddDialog dialog;
    EXPECT_FALSE(dialog.addToCurrent->isEnabled());
    EXPECT_FALSE(dialog.addToCurrent->isChecked());
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_FALSE(map.getBool("KeepStructure"));
}

// Runs the whole path from the dialog to the command: one object of each type is added in the
// table, written to a map, read by TadAddCmd and compared with the objects that end up in memory.
TEST_F(ObjectEditDialogsTest, AddDialogBlockWithAllTypesInstallsThemWithTheirMaterialIds)
{
    ConstituentMaterialsHost::install(&TS::instance());
    TadAddDialog dialog;
    // Removes the rows the dialog starts with, so that row t holds type t in the loop below.
    dialog.objects->clear(false);
    const QStringList& types = TadSingleObjectWidget::typeNames();
    for (int t = 0; t < types.size(); ++t) {
        ASSERT_TRUE(dialog.objects->addObjectOfType(t, true)) << types[t].toStdString();
        // The remainder keeps the IDs between 1 and 15: type 0 gets 1, type 14 gets 15 and a type
        // 15 would get 1 again. ID 0 is avoided because it belongs to the matrix.
        dialog.objects->setMaterialID(t, 1 + t % 15);
    }
    dialog.domain->setVoxelLength(1e-6);
    dialog.domain->setVoxelCounts(40, 40, 40);
    SettingsMap map;
    dialog.writeToMap(map);

    TadAddCmd cmd;
    // Each step runs if the ones before it succeeded, so a failed read or check stops short of run
    // and leaves its error message for the assertion below.
    const bool ran = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    // Uninstalled before the result is asserted, because a failing ASSERT returns from the test at
    // once and would leave the host in place for later tests.
    ConstituentMaterialsHost::install(nullptr);
    ASSERT_TRUE(ran) << cmd.getErrorMessage().toStdString();
    const std::vector<BaseTAD*> installed = getTadObjects();
    ASSERT_EQ(installed.size(), std::size_t(types.size()));
    std::vector<int> expected;
    for (int t = 0; t < types.size(); ++t) {
        EXPECT_EQ(installed[std::size_t(t)]->typeName(), types[t]);
        expected.push_back(1 + t % 15);
    }
    EXPECT_EQ(getTadMaterialIds(), expected);
    // The domain's matrix is material 0 wherever no object lies.
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_GT(TS::instance().getVG()->voxelCount(0), 0u);
}

// The stored vector is in metres. At unit index 2 the Z value 2.5e-5 is shown as 25.
TEST_F(ObjectEditDialogsTest, ShiftVectorIsStoredInMetresWhateverTheUnit)
{
    SettingsStore::instance().current.put("Solidra:ShiftTad:ShiftVector", Vec3<double>(1e-6, -2e-6, 2.5e-5));
    SettingsStore::instance().current.put("Solidra:ShiftTad:Unit", 2);
    TadShiftDialog dialog;
    EXPECT_EQ(dialog.unitBox->currentIndex(), 2);
    EXPECT_EQ(dialog.shift[2]->text(), "25");
    // Typed at unit index 2, 3 stands for 3e-6 metres. The two fields left alone must come back
    // with the values they were loaded with.
    static_cast<QLineEdit*>(dialog.shift[0])->setText("3");
    SettingsMap map;
    dialog.writeToMap(map);
    const Vec3<double> v = map.getVec3("ShiftVector");
    EXPECT_DOUBLE_EQ(v.x, 3e-6);
    EXPECT_DOUBLE_EQ(v.y, -2e-6);
    EXPECT_DOUBLE_EQ(v.z, 2.5e-5);
    EXPECT_EQ(map.getInt("Unit"), 2);
}

TEST_F(ObjectEditDialogsTest, DomainDialogOpensOnTheDomainInMemory)
{
    auto inMemory = std::make_unique<Domain>();
    // The voxel counts differ per axis, so exchanged axes would be noticed.
    inMemory->setByVoxelNumber({0, 0, 0}, 7, 8, 9, 2e-6, {false, false, false});
    setCurrentTad({}, {}, std::move(inMemory), 2);
    EditDomainDialog dialog;
    const Domain shown = dialog.domain->getDomain();
    EXPECT_EQ(shown.getNX(), 7);
    EXPECT_EQ(shown.getNZ(), 9);
    // The unit "Voxel" follows the shown voxel length of 2 micrometres.
    ASSERT_EQ(dialog.unitBox->itemText(4), "Voxel");
    // The factor turns metres into the shown unit: with voxels of 2e-6 m, one metre is 1 / 2e-6 =
    // 5e5 voxels.
    EXPECT_DOUBLE_EQ(dialog.unitBox->getFactor(4), 5e5);
}

TEST_F(ObjectEditDialogsTest, PeriodicCopiesAreTheGroupsKeys)
{
    PerDomainCopiesDialog dialog;
    // The spin boxes are in the order X, Y, Z, so index 1 must arrive under the key ending in Y.
    dialog.copies[1]->setValue(3);
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_EQ(map.getInt("PeriodicCopiesY"), 3);
    EXPECT_TRUE(map.contains("PeriodicCopiesX"));
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
}

// Each switch greys the inputs that depend on it by palette. Shifts start switched off and
// isolation distance switched on, so both states are seen in one dialog.
TEST_F(ObjectEditDialogsTest, OverlapRemovalGreysTheInputsOfSwitchedOffMoves)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Solidra:RemoveTadOverlap:AllowShift", false);
    current.put("Solidra:RemoveTadOverlap:UseIsolationDistance", true);
    RemoveTadOverlapDialog dialog;
    EXPECT_FALSE(dialog.allowShift->isChecked());
    EXPECT_TRUE(dialog.useIsolationDistance->isChecked());
    const QPalette grey = makeInactiveEditPalette(Inactive);
    EXPECT_EQ(dialog.numberOfShifts->palette(), grey);
    EXPECT_EQ(dialog.shiftDistance->palette(), grey);
    EXPECT_NE(dialog.numberOfRotations->palette(), grey);
    EXPECT_NE(dialog.maximalAngle->palette(), grey);
    EXPECT_NE(dialog.isolationDistance->palette(), grey);
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_FALSE(map.getBool("AllowShift"));
    EXPECT_TRUE(map.getBool("UseIsolationDistance"));
    // Switching the move back on must recolour its inputs at once, without reopening the dialog.
    dialog.allowShift->setChecked(true);
    EXPECT_NE(dialog.shiftDistance->palette(), grey);
    // An angle of 95 makes checkInputs fail; 45 is accepted, checked below with deformation
    // switched off.
    dialog.maximalAngle->setValue(95);
    EXPECT_FALSE(dialog.checkInputs());
    dialog.maximalAngle->setValue(45);
    dialog.allowDeformation->setChecked(false);
    EXPECT_EQ(dialog.maximalAngle->palette(), grey);
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();

    // Without the switch in the settings the isolation distance opens greyed.
    current.remove("Solidra:RemoveTadOverlap:UseIsolationDistance");
    RemoveTadOverlapDialog plain;
    EXPECT_FALSE(plain.useIsolationDistance->isChecked());
    EXPECT_EQ(plain.isolationDistance->palette(), grey);
}

// The length follows the unit: 2.5e-5 m reads 25 at unit index 2 and 0.025 in mm at index 1, and
// is still stored as 2.5e-5. The angle of 10 has no length unit and keeps its text.
TEST_F(ObjectEditDialogsTest, CoarseningRescalesOnlyTheLengthAndMixesTheSwitchForms)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Solidra:CoarsenFibers:Unit", 2);
    current.put("Solidra:CoarsenFibers:ThresholdLength", 2.5e-5);
    current.put("Solidra:CoarsenFibers:ThresholdAngle", 10.0);
    current.put("Solidra:CoarsenFibers:UseThresholdAngle", 1);
    current.put("Solidra:CoarsenFibers:UseThresholdLength", true);
    CoarsenFiberDialog dialog;
    EXPECT_EQ(dialog.length->text(), "25");
    EXPECT_TRUE(dialog.useAngle->isChecked());
    EXPECT_TRUE(dialog.useLength->isChecked());
    EXPECT_FALSE(dialog.torsion->isEnabled());
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.length->text(), "0.025");
    EXPECT_EQ(dialog.lengthUnit->text(), "mm");
    EXPECT_EQ(dialog.angle->text(), "10");
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_DOUBLE_EQ(map.getDouble("ThresholdLength"), 2.5e-5);
    // The switches are written in two forms: the angle as 1, length and torsion as true and false.
    // Code that compares these entries as text has to expect both.
    EXPECT_EQ(map.getString("UseThresholdAngle"), "1");
    EXPECT_EQ(map.getString("UseThresholdLength"), "true");
    EXPECT_EQ(map.getString("UseThresholdTorsion"), "false");
    EXPECT_EQ(map.getInt("Unit"), 1);
}

TEST_F(ObjectEditDialogsTest, FileShiftIsShownInTheDialogsUnitAndStoredInMetres)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Solidra:AddTadFile:Unit", 1);
    current.put("Solidra:AddTadFile:ShiftX", 2e-5);
    current.put("Solidra:AddTadFile:KeepStructure", false);
    AddTadFileDialog dialog;
    // At unit index 1 the stored 2e-5 m is 0.02 mm; index 0 shows metres, so the same length then
    // reads 2e-05.
    EXPECT_EQ(dialog.shift[0]->text(), "0.02");
    EXPECT_EQ(dialog.shiftLabel->text(), "Shift [mm]");
    dialog.unitBox->setCurrentIndex(0);
    EXPECT_EQ(dialog.shift[0]->text(), "2e-05");
    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_DOUBLE_EQ(map.getDouble("ShiftX"), 2e-5);
    // The stored false is not carried over: this dialog writes true.
    EXPECT_TRUE(map.getBool("KeepStructure"));
}

// The built-in settings of the file import: metres, keep the structure, no
// file yet and an empty, non-periodic domain with the overlap material.
TEST_F(ObjectEditDialogsTest, FileImportStartsFromKeepingTheStructureOnAnEmptyDomain)
{
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    // The keys below are spelled out in full, so they have to be looked up from the top of the
    // map.
    builtin.resetPrefix();
    const struct
    {
        const char* key;
        const char* value;
    } rows[] = {
        {"Unit", "0"},          {"KeepStructure", "true"},     {"TADFileName", ""},
        {"Domain:PeriodicX", "false"}, {"Domain:PeriodicZ", "false"}, {"Domain:OriginY", "0"},
        {"Domain:VoxelLength", "0"},   {"Domain:NX", "0"},             {"Domain:NZ", "0"},
        {"Domain:OverlapMode", "OverlapMaterial"},
    };
    for (const auto& row : rows) {
        const QString key = QStringLiteral("Solidra:AddTadFile:") + QLatin1String(row.key);
        // Presence is asserted before the value, so a key missing from the defaults is reported by
        // its name.
        ASSERT_TRUE(builtin.contains(key)) << row.key;
        EXPECT_EQ(builtin.getString(key), QLatin1String(row.value)) << row.key;
    }
    AddTadFileDialog dialog;
    EXPECT_EQ(dialog.unitBox->currentIndex(), 0);
    EXPECT_EQ(dialog.shiftLabel->text(), "Shift [m]");
}

}  // namespace
}  // namespace tessaro
