/*
 * Checks how the orientation dialog builds its type list from the objects in the core and how the
 * chosen type travels through the store. Objects and the stored type are set before the dialog is
 * constructed, because that is when both are read. The core is a shared instance, so the fixture
 * empties it after each test.
 */
#include "modules/statistics/dialogs/TadOrientationDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/TextInput.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/SphereTAD.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class TadOrientationDlgTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().clearTAD();
        DefaultsProjectTest::TearDown();
    }
    SettingsMap& current() { return SettingsStore::instance().current; }
};

TEST_F(TadOrientationDlgTest, OffersEachObjectTypeOnceInOrderOfAppearance)
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Sphere, box, sphere: the repeated type must not add a third entry, and the sphere must come
    // first.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1e-6, 1e-6, 1e-6), 1e-6));
    objects.push_back(std::make_unique<BoxTAD>());
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(3e-6, 3e-6, 3e-6), 1e-6));
    // The names are taken now because the vector is moved into the core below and must not be
    // indexed afterwards.
    const QString sphere = objects[0]->typeName(), box = objects[1]->typeName();
    ASSERT_NE(sphere, box);
    TS::instance().setTADObjects(std::move(objects));
    TS::instance().setTADMaterialIDs({1, 1, 1});
    // Any state other than the empty one makes the dialog look at the objects.
    TS::instance().setTADState(0);
    // Storing the second type shows that the selection comes from the settings and not from a
    // default to the first item.
    current().put("Substrel:TadOrientation:Type", box);

    TadOrientationDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Tad-Object Orientation");
    ASSERT_EQ(dialog.typeInput->count(), 2);
    EXPECT_EQ(dialog.typeInput->itemText(0), sphere);
    EXPECT_EQ(dialog.typeInput->itemText(1), box);
    EXPECT_EQ(dialog.typeInput->getCurrentKey(), box);
    EXPECT_EQ(dialog.findChild<TextInput*>()->text(), "TadOrientation.tsr");

    dialog.typeInput->setCurrentIndex(0);
    dialog.findChild<TextInput*>()->setText("o.tsr");
    dialog.okButton->click();
    EXPECT_EQ(current().getString("Substrel:TadOrientation:Type"), sphere);
    EXPECT_EQ(current().getString("Substrel:TadOrientation:ResultFileName"), "o.tsr");
}

TEST_F(TadOrientationDlgTest, NoObjectsGiveAnEmptyTypeList)
{
    TS::instance().clearTAD();
    TadOrientationDlg dialog;
    EXPECT_EQ(dialog.typeInput->count(), 0);
}

}  // namespace
}  // namespace tessaro
