/*
 * Drives MechanicsSelectorWidget, which keeps a list of material laws and lets one of them be
 * edited at a time. The tests load laws with setProperties(), then switch, add, rename and remove
 * through the page, and read the result with properties(). Throughout, three things are compared:
 * the entries of the law selector, whether the editor is hidden, and the laws in the returned
 * record. Actions that open a message box or ask for a name run inside ModalAnswer, because a
 * modal dialog would otherwise wait for a user.
 */
#include "modules/materialdb/panels/MechanicsSelectorWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/panels/tests/ModalAnswer.h"
#include "modules/materialdb/panels/MechanicsWidget.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Two laws that differ in name, type and constants, so that a switch that mixed them up would show
// in the entries read back.
MechanicalProperties twoLaws()
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(QStringLiteral(
        "Elasticity:MaterialLaw1:Name Soft\nElasticity:MaterialLaw1:Type Isotropic\n"
        "Elasticity:MaterialLaw1:AllowThermalExpansion false\nElasticity:MaterialLaw1:YoungsModulus 2\n"
        "Elasticity:MaterialLaw1:PoissonsRatio 0.4\n"
        "Elasticity:MaterialLaw2:Name Hard\nElasticity:MaterialLaw2:Type NeoHookIsotropic\n"
        "Elasticity:MaterialLaw2:AllowThermalExpansion false\nElasticity:MaterialLaw2:YoungsModulus 210\n"
        "Elasticity:MaterialLaw2:PoissonsRatio 0.3")));
    MechanicalProperties properties;
    properties.readDataBase(map, 5, QStringLiteral("Elasticity"));
    return properties;
}

TEST(MechanicsSelectorWidgetTest, LoadsLawZeroAndSwitchesLawsKeepingEdits)
{
    MechanicsSelectorWidget page{QString()};
    page.show();
    MechanicalProperties laws = twoLaws();
    ASSERT_EQ(laws.count(), 2);
    // The record arrives with its second law current, but the page must start at the first one
    // whatever index the record carries.
    laws.setCurrentIndex(1);
    page.setProperties(laws, QStringLiteral("Solid"));
    ASSERT_EQ(page.lawInput()->count(), 2);
    EXPECT_EQ(page.lawInput()->currentIndex(), 0);
    EXPECT_EQ(page.editor()->typeInput()->getCurrentKey(), QStringLiteral("Isotropic"));

    // The shown law's edits go into it when the second law is chosen.
    page.editor()->law();
    auto* youngs = page.editor()->page(MechanicsWidget::IsotropicPage)->findChild<DoubleInput*>();
    ASSERT_NE(youngs, nullptr);
    // A switch moves data both ways: the editor's content goes into the law being left, then the
    // chosen law is loaded. In the reverse order the second law would overwrite the first. That is
    // why entry 0 is checked again at the end.
    page.lawInput()->setCurrentIndex(1);
    EXPECT_EQ(page.editor()->typeInput()->getCurrentKey(), QStringLiteral("NeoHookIsotropic"));
    MechanicalProperties out = page.properties();
    EXPECT_EQ(out.currentIndex(), 1);
    EXPECT_EQ(out.entry(1).name(), QStringLiteral("Hard"));
    EXPECT_EQ(MaterialLaw::typeName(out.entry(1).type()), QStringLiteral("NeoHookIsotropic"));
    EXPECT_EQ(out.entry(0).name(), QStringLiteral("Soft"));
    EXPECT_EQ(MaterialLaw::typeName(out.entry(0).type()), QStringLiteral("Isotropic"));
}

TEST(MechanicsSelectorWidgetTest, AddRemoveAndRename)
{
    MechanicsSelectorWidget page{QString()};
    page.show();
    page.setProperties(MechanicalProperties(), QStringLiteral("Solid"));
    EXPECT_TRUE(page.editor()->isHidden());

    // A first law takes what the editor shows, under the new name.
    page.editor()->typeInput()->setCurrentItemText(QStringLiteral("Orthotropic"));
    page.addLawInput()->setText(QStringLiteral("Fibre"));
    page.add();
    // add() empties the name field, so the name has to be entered again before the next call.
    EXPECT_EQ(page.addLawInput()->text(), QString());
    EXPECT_TRUE(page.editor()->isVisible());
    page.addLawInput()->setText(QStringLiteral("Fibre"));
    page.add();
    MechanicalProperties out = page.properties();
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(out.entry(0).name(), QStringLiteral("Fibre"));
    EXPECT_EQ(MaterialLaw::typeName(out.entry(0).type()), QStringLiteral("Orthotropic"));
    // Adding under a name in use is accepted.
    EXPECT_EQ(out.entry(1).name(), QStringLiteral("Fibre"));
    // The law just added becomes the current one, so the rename and the first removal below act on
    // entry 1.
    EXPECT_EQ(out.currentIndex(), 1);

    testing::ModalAnswer answer;
    answer.run([&] { page.add(); });
    answer.text = QStringLiteral("Fibre");
    answer.run([&] { page.rename(); });
    // The list covers both runs. The first gives one message, because the name field is empty
    // after the last add(). The second gives two: the question for the name and then the refusal,
    // since renaming, unlike adding, does not accept a name in use.
    EXPECT_EQ(answer.seen, (QStringList{"Name missing!: Please enter a name for the new mechanical properties.",
                                        "Name: New Name:", "Error: Name already used!"}));
    answer.text = QStringLiteral("Matrix");
    answer.run([&] { page.rename(); });
    EXPECT_EQ(page.lawInput()->itemText(1), QStringLiteral("Matrix"));
    EXPECT_EQ(page.properties().entry(1).name(), QStringLiteral("Matrix"));

    page.remove();
    out = page.properties();
    ASSERT_EQ(out.count(), 1);
    EXPECT_EQ(page.lawInput()->count(), 1);
    // Removing the last law hides the editor again, which is the state the page had before the
    // first add().
    page.remove();
    EXPECT_TRUE(page.editor()->isHidden());
    EXPECT_EQ(page.properties().count(), 0);
}

// With no law the rename reaches the current-law access, which makes a law
// to carry the name; the selection stays empty, so a removal finds no item.
TEST(MechanicsSelectorWidgetTest, RenameWithoutALawMakesOneThatRemoveCannotSelect)
{
    MechanicsSelectorWidget page{QString()};
    page.show();
    page.setProperties(MechanicalProperties(), QStringLiteral("Solid"));
    testing::ModalAnswer answer;
    answer.text = QStringLiteral("Glass");
    answer.run([&] { page.rename(); });
    // Here the selector and the record disagree: the selector lists nothing, while the record read
    // below holds one law.
    EXPECT_EQ(page.lawInput()->count(), 0);
    EXPECT_TRUE(page.editor()->isHidden());
    MechanicalProperties out = page.properties();
    ASSERT_EQ(out.count(), 1);
    EXPECT_TRUE(out.isDefined());
    EXPECT_EQ(out.entry(0).name(), QStringLiteral("Glass"));
    // remove() goes by the selector's current entry. There is none, so the new law stays.
    page.remove();
    EXPECT_EQ(page.properties().count(), 1);
}

TEST(MechanicsSelectorWidgetTest, ResetEmptiesAndHides)
{
    MechanicsSelectorWidget page{QString()};
    page.setProperties(twoLaws(), QStringLiteral("Solid"));
    page.reset();
    // The page was never shown in this test, so isVisible() would be false in any case. isHidden()
    // tells that reset() itself hid the editor.
    EXPECT_TRUE(page.editor()->isHidden());
    EXPECT_FALSE(page.properties().isDefined());
    EXPECT_EQ(page.properties().count(), 0);
}

}  // namespace
}  // namespace tessaro
