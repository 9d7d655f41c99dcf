/*
 * Checks two rows that hold a single material value each. The density row converts between the
 * unit of the panel and kg/m^3, and the diffusivity row has its value validated through the group
 * it belongs to.
 */
#include "modules/materialdb/widgets/SolidTypeInput.h"
#include "modules/materialdb/widgets/DiffusivityInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(SolidTypeInputTest, ShowsTheDensityInThePanelUnitAndWritesKilogramsPerCubicMetre)
{
    QWidget page;
    InputGroup group(nullptr);
    SolidTypeInput row(&group, QStringLiteral("Material01:SolidProperties"));
    row.addToLayout(new QGridLayout(&page), 0, 0);
    page.show();
    // The row joined the group it was given; no call here adds it.
    ASSERT_EQ(group.members().size(), 1u);

    DensityProperty glass;
    glass.setState(PropertyState::FixedTemp);
    glass.setTable({{20.0, 2700.0}});
    row.setDensity(glass);
    // The factor turns kg/m^3 into the shown unit: 2700 * 0.001 = 2.7.
    row.setUnit(QStringLiteral("g/cm^3"), 0.001);
    EXPECT_EQ(row.valueLabel(0)->text(), QStringLiteral("2.7"));
    EXPECT_FALSE(row.valueEdit(0)->isVisible());

    DensityProperty manual;
    manual.setValue(2500.0);
    row.setDensity(manual);
    // The unit outlives a new density, so 2500 shows as 2.5.
    EXPECT_EQ(row.valueEdit(0)->text(), QStringLiteral("2.5"));
    row.valueEdit(0)->setText(QStringLiteral("2.6"));
    // Switching back to kg/m^3 keeps what was typed.
    row.setUnit(QStringLiteral("kg/m^3"), 1.0);
    EXPECT_EQ(row.valueEdit(0)->text(), QStringLiteral("2600"));
    SettingsMap map;
    row.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Material01:SolidProperties:Density")), 2600.0);
}

TEST(DiffusivityInputTest, ANegativeCoefficientFailsTheCheck)
{
    InputGroup group(nullptr);
    DiffusivityInput row(&group, QStringLiteral("Material01:DiffusionCoefficient"));
    DiffusivityProperty d;
    d.setValue(-1e-9);
    row.setDiffusivity(d);
    QString message;
    // The group passes the check on to its rows and hands back their message.
    EXPECT_FALSE(group.check(message));
    EXPECT_TRUE(message.contains(QStringLiteral("A negative 'Diffusion Coefficient' is not allowed."))) << message.toStdString();
    row.valueEdit(0)->setText(QStringLiteral("2e-9"));
    // Emptied so that a failure below prints only its own text.
    message.clear();
    EXPECT_TRUE(group.check(message)) << message.toStdString();
    SettingsMap map;
    row.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Material01:DiffusionCoefficient:Diffusivity")), 2e-9);
}

}  // namespace
}  // namespace tessaro
