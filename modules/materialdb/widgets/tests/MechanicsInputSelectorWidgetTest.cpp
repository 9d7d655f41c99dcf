/*
 * Drives a row that holds a list of material laws: a combo box picks one law, and an elastic input
 * shows its values or lets them be typed. Laws enter through setMechanicalProperties() or a
 * settings map and are read back through currentMechanicalProperties(), the labels or a written
 * map. The selection is part of the list itself, so several tests check that the combo box and the
 * returned list agree on it.
 */
#include "modules/materialdb/widgets/MechanicsInputSelectorWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "modules/materialdb/widgets/ElasticPropertiesInput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Steel uses only the first of each three values, wood uses all three, so a label shows at once
// which law is displayed. Steel is current, and a test that needs wood has to switch to it.
MechanicalProperties twoLaws()
{
    MaterialLaw steel;
    steel.setName(QStringLiteral("steel"));
    steel.setState(PropertyState::FixedTemp);
    steel.setType(MaterialLawType::Isotropic);
    steel.setYoungsModuli({210.0, 0, 0});
    steel.setPoissonRatios({0.3, 0, 0});
    steel.setAllowThermalExpansion(false);
    MaterialLaw wood;
    wood.setName(QStringLiteral("wood"));
    wood.setState(PropertyState::FixedTemp);
    wood.setType(MaterialLawType::Orthotropic);
    wood.setYoungsModuli({12.0, 0.9, 0.5});
    wood.setPoissonRatios({0.4, 0.45, 0.5});
    wood.setShearModuli({0.7, 0.6, 0.05});
    wood.setThermalExpansions({3e-6, 3e-5, 4e-5});
    MechanicalProperties laws;
    laws.add(steel);
    laws.add(wood);
    laws.setCurrentIndex(0);
    return laws;
}

class MechanicsInputSelectorWidgetTest : public ::testing::Test
{
protected:
    // The page is shown because isVisible() is true only when the parents are visible as well.
    MechanicsInputSelectorWidgetTest() : group(nullptr), row(&group, QStringLiteral("Material01:MechanicalProperties"))
    {
        row.addToLayout(new QGridLayout(&page), 0, 0);
        page.show();
    }

    // Labels are numbered 0 Young's moduli, 1 Poisson's ratios, 2 shear moduli, 3 thermal
    // expansions.
    QString label(int i) const { return row.elasticInput()->valueLabel(i)->text(); }

    // The order of these members matters: row takes the address of group, so group has to be built
    // first, and destruction in reverse order ends row before group and page.
    QWidget page;
    InputGroup group;
    MechanicsInputSelectorWidget row;
};

TEST_F(MechanicsInputSelectorWidgetTest, TheSecondLawIsShownAndWrittenAsItsOwnBlock)
{
    row.setMechanicalProperties(twoLaws());
    ASSERT_EQ(row.lawSelector()->count(), 2);
    EXPECT_EQ(label(0), QStringLiteral("210"));
    EXPECT_EQ(label(2), QStringLiteral("-"));
    EXPECT_EQ(label(3), QStringLiteral("-"));  // no thermal expansion allowed

    // Choosing in the box refills the labels. An orthotropic law shows its three values joined by
    // "; ", where the isotropic one shows a single value.
    row.lawSelector()->setCurrentIndex(1);
    EXPECT_EQ(label(0), QStringLiteral("12; 0.9; 0.5"));
    EXPECT_EQ(label(1), QStringLiteral("0.4; 0.45; 0.5"));
    EXPECT_EQ(label(2), QStringLiteral("0.7; 0.6; 0.05"));
    EXPECT_EQ(label(3), QStringLiteral("3e-06; 3e-05; 4e-05"));

    SettingsMap map;
    row.write(map);
    // Writing has to leave the prefix of the map as it was, or keys written afterwards would land
    // below this row's block.
    EXPECT_EQ(map.currentPrefix(), QString());
    // The map counts laws from one: combo index 1 is written as "2", and reading turns it back
    // into 1.
    EXPECT_EQ(map.getString(QStringLiteral("Material01:MechanicalProperties:Current")), QStringLiteral("2"))
        << map.toText(true, false).toStdString();
    // A separate row without a group, so the laws can reach it only through the map.
    MechanicsInputSelectorWidget back(nullptr, QStringLiteral("Material01:MechanicalProperties"));
    back.read(map);
    EXPECT_EQ(back.lawSelector()->currentIndex(), 1);
    EXPECT_EQ(back.currentMechanicalProperties().entry(1).shearModuli(), (MaterialLaw::Triple{0.7, 0.6, 0.05}));
}

TEST_F(MechanicsInputSelectorWidgetTest, AnIndexPastTheLastLawSelectsTheLastLaw)
{
    MechanicalProperties laws = twoLaws();
    // Only indices 0 and 1 exist. Index 4 is brought down to 1, in the box and in the returned
    // list alike.
    laws.setCurrentIndex(4);
    row.setMechanicalProperties(laws);
    EXPECT_EQ(row.lawSelector()->currentIndex(), 1);
    EXPECT_EQ(row.currentMechanicalProperties().currentIndex(), 1);
    EXPECT_EQ(label(0), QStringLiteral("12; 0.9; 0.5"));
}

TEST_F(MechanicsInputSelectorWidgetTest, TheSelectorListsLawTypesAndHidesForALawNotDefined)
{
    row.setMechanicalProperties(twoLaws());
    ASSERT_EQ(row.lawSelector()->count(), 2);
    // The items are named by law type; the names "steel" and "wood" do not appear.
    EXPECT_EQ(row.lawSelector()->itemText(0), QStringLiteral("Isotropic"));
    EXPECT_EQ(row.lawSelector()->itemText(1), QStringLiteral("Orthotropic"));
    EXPECT_FALSE(row.lawSelector()->isHidden());

    MaterialLaw none;
    none.setState(PropertyState::NotDefined);
    MechanicalProperties undefined;
    undefined.add(none);
    undefined.setCurrentIndex(0);
    row.setMechanicalProperties(undefined);
    EXPECT_TRUE(row.lawSelector()->isHidden());
    // An explicit request shows the box even though the law is still not defined.
    row.showLawSelector();
    EXPECT_FALSE(row.lawSelector()->isHidden());

    // A typed law is entered as isotropic, whatever type it came with.
    MaterialLaw typed = twoLaws().entry(1);
    typed.setState(PropertyState::Manual);
    MechanicalProperties manual;
    manual.add(typed);
    manual.setCurrentIndex(0);
    row.setMechanicalProperties(manual);
    EXPECT_FALSE(row.lawSelector()->isHidden());
    EXPECT_EQ(row.lawSelector()->itemText(0), QStringLiteral("Isotropic"));
    EXPECT_EQ(row.currentMechanicalProperties().entry(0).type(), MaterialLawType::Isotropic);
}

TEST_F(MechanicsInputSelectorWidgetTest, TheSameLawsAgainKeepWhatWasTypedAndFollowOnlyTheSelection)
{
    MaterialLaw law;
    law.setType(MaterialLawType::Isotropic);
    law.setState(PropertyState::Manual);
    law.setYoungsModuli({5.0, 0, 0});
    MechanicalProperties manual;
    manual.add(law);
    manual.setCurrentIndex(0);
    row.setMechanicalProperties(manual);
    ElasticPropertiesInput* elastic = row.elasticInput();
    elastic->valueEdit(0)->setText(QStringLiteral("70"));

    // A refresh with the same law, and lists that are not defined, leave the row alone.
    row.setMechanicalProperties(manual);
    row.setMechanicalProperties(MechanicalProperties());
    EXPECT_EQ(elastic->valueEdit(0)->text(), QStringLiteral("70"));
    EXPECT_DOUBLE_EQ(row.currentMechanicalProperties().entry(0).youngsModuli()[0], 70.0);

    // The same two laws in another order: nothing is refilled, and the
    // selection follows the law made current, not its position.
    row.setMechanicalProperties(twoLaws());
    MechanicalProperties swapped;
    swapped.add(twoLaws().entry(1));
    swapped.add(twoLaws().entry(0));
    // Position 0 is wood in this list, while the row still lists steel at 0 and wood at 1. The row
    // looks for the current law in its own order and selects 1.
    swapped.setCurrentIndex(0);
    row.setMechanicalProperties(swapped);
    EXPECT_EQ(row.lawSelector()->itemText(0), QStringLiteral("Isotropic"));
    EXPECT_EQ(row.lawSelector()->currentIndex(), 1);
    EXPECT_EQ(row.currentMechanicalProperties().currentIndex(), 1);
    EXPECT_EQ(label(0), QStringLiteral("12; 0.9; 0.5"));
    // Now steel is current, at position 1 of the swapped list, which is position 0 in the row.
    swapped.setCurrentIndex(1);
    row.setMechanicalProperties(swapped);
    EXPECT_EQ(row.lawSelector()->currentIndex(), 0);
    EXPECT_EQ(label(0), QStringLiteral("210"));
}

TEST_F(MechanicsInputSelectorWidgetTest, AManualLawIsTypedAsIsotropicWithExpansion)
{
    ElasticPropertiesInput* elastic = row.elasticInput();
    // No law has been set yet: a new row starts with the fields for typing.
    EXPECT_TRUE(elastic->valueEdit(0)->isVisible());
    EXPECT_EQ(elastic->valueLabel(2)->text(), QStringLiteral("-"));
    elastic->valueEdit(0)->setText(QStringLiteral("70"));
    elastic->valueEdit(1)->setText(QStringLiteral("0.33"));
    // Edits and labels are numbered differently: edit 2 is the thermal expansion, while label 2
    // belongs to the shear moduli, which cannot be typed and read "-".
    elastic->valueEdit(2)->setText(QStringLiteral("2.3e-05"));
    const MaterialLaw law = elastic->currentLaw();
    EXPECT_EQ(law.type(), MaterialLawType::Isotropic);
    EXPECT_TRUE(law.allowThermalExpansion());
    EXPECT_DOUBLE_EQ(law.youngsModuli()[0], 70.0);
    EXPECT_DOUBLE_EQ(law.poissonRatios()[0], 0.33);
    EXPECT_DOUBLE_EQ(law.thermalExpansions()[0], 2.3e-5);

    MaterialLaw none;
    none.setState(PropertyState::NotDefined);
    // The law goes straight to the elastic input and bypasses the row, which would hide the
    // selector for a law that is not defined.
    elastic->setLaw(none);
    EXPECT_TRUE(elastic->notDefinedLabel()->isVisible());
    EXPECT_FALSE(elastic->valueEdit(0)->isVisible());
    // Hiding absent IDs hides the elastic row, not the selector.
    row.setPresent(false);
    row.setHideAbsent(true);
    EXPECT_FALSE(elastic->notDefinedLabel()->isVisible());
    EXPECT_TRUE(row.lawSelector()->isVisible());
}

}  // namespace
}  // namespace tessaro
