/*
 * Takes one permeability row through its states in turn: typed isotropic, typed anisotropic,
 * fixed, temperature table and not defined. Each step starts from what the previous one left in
 * the row, so the order matters. Visibility is checked as well as values, which is why the page is
 * shown first.
 */
#include "modules/materialdb/widgets/PermeabilityInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(PermeabilityInputTest, ManualValuesFollowTheModeAndDataBaseValuesHideIt)
{
    QWidget page;
    InputGroup group(nullptr);
    PermeabilityInput row(&group, QStringLiteral("Material02:Permeability"));
    row.addToLayout(new QGridLayout(&page), 0, 0);
    page.show();

    PermeabilityProperty manual;
    manual.setIsotropic(1e-10);
    row.setPermeability(manual);
    // In isotropic mode one typed value stands for all directions: label 2 repeats it and its edit
    // stays hidden.
    row.valueEdit(0)->setText(QStringLiteral("2e-10"));
    EXPECT_EQ(row.valueLabel(2)->text(), QStringLiteral("2e-10"));
    EXPECT_FALSE(row.valueEdit(2)->isVisible());
    SettingsMap map;
    row.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("Material02:Permeability:Type")), QStringLiteral("Isotropic"));
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Material02:Permeability:Permeability")), 2e-10);

    // Index 1 is the anisotropic mode, where each direction has its own field.
    row.modeInput()->setCurrentIndex(1);
    EXPECT_TRUE(row.valueEdit(2)->isVisible());
    row.valueEdit(1)->setText(QStringLiteral("3e-10"));
    row.valueEdit(2)->setText(QStringLiteral("4e-10"));
    // A new map, so no key from the isotropic write can satisfy the checks.
    SettingsMap anisotropic;
    row.write(anisotropic);
    EXPECT_DOUBLE_EQ(anisotropic.getDouble(QStringLiteral("Material02:Permeability:PermeabilityZ")), 4e-10);
    PermeabilityInput back(nullptr, QStringLiteral("Material02:Permeability"));
    back.read(anisotropic);
    EXPECT_EQ(back.modeInput()->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(back.currentPermeability().component(1), 3e-10);

    PermeabilityProperty fixed;
    fixed.setAnisotropic(1e-9, 2e-9, 3e-9);
    fixed.setState(PropertyState::FixedTemp);
    row.setPermeability(fixed);
    EXPECT_TRUE(row.modeInput()->mirror->isVisible());
    EXPECT_EQ(row.valueLabel(2)->text(), QStringLiteral("3e-09"));
    PermeabilityProperty table;
    table.setState(PropertyState::TempRange);
    // Halfway between 0 and 40 a linear interpolation gives 1e-9 + 0.5 * 2e-9 = 2e-9, the value
    // expected in the label.
    table.setTable({{0.0, {1e-9, 1e-9, 1e-9}}, {40.0, {3e-9, 3e-9, 3e-9}}});
    row.setPermeability(table);
    EXPECT_FALSE(row.modeInput()->isVisible());
    EXPECT_FALSE(row.modeInput()->mirror->isVisible());
    EXPECT_EQ(row.valueLabel(0)->text(), QStringLiteral("2e-09"));

    // Not defined: the first label says so, and no range is shown.
    PermeabilityProperty none;
    none.setState(PropertyState::NotDefined);
    row.setPermeability(none);
    EXPECT_EQ(row.valueLabel(0)->text(), QStringLiteral("not defined"));
    EXPECT_FALSE(row.modeInput()->isVisible());
    EXPECT_FALSE(row.rangeLabel()->isVisible());
}

}  // namespace
}  // namespace tessaro
