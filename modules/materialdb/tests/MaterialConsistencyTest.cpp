#include "modules/materialdb/MaterialConsistency.h"

#include "core/settings/SettingsMap.h"
#include "modules/materialdb/tests/DataBaseFixture.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Water over 0 to 100 degrees C, Glycol twice (the second entry broken), Oil
// without a temperature table.
SettingsMap dataBase()
{
    return testing::mapOf(QStringLiteral(
        "Material1:Name Water\nMaterial1:Flow:Parameter Temperature\nMaterial1:Flow:Temperature 0,100\n"
        "Material1:Flow:Density 1000,960\nMaterial1:Flow:Viscosity 0.0018,0.0003\n"
        "Material2:Name Glycol\nMaterial2:Flow:Parameter None\nMaterial2:Flow:Density 1110\n"
        "Material2:Flow:Viscosity 0.016\n"
        "Material3:Name Glycol\nMaterial3:Type Fluid\n"
        "Material4:Name Oil\nMaterial4:Flow:Parameter None\nMaterial4:Flow:Density 870\nMaterial4:Flow:Viscosity 0.087\n"));
}

TEST(MaterialConsistencyTest, FlowPropertiesAreCheckedAgainstTheDataBase)
{
    const struct {
        const char* fluid;
        double kelvin;
        double density;
        double viscosity;
        bool ok;
        const char* error;
    } cases[] = {
        // 50 degrees C: halfway along the table.
        {"Water", 323.15, 980.0, 0.00105, true, ""},
        {"Water", 323.15, 980.0005, 0.00105, true, ""},
        {"Water", 323.15, 980.002, 0.00105, false,
         "Flow properties (980.002kg/m^3, 0.00105kg/(ms)) of material 'Water' do not match with your data-base "
         "(980kg/m^3, 0.00105kg/(ms))!"},
        {"Water", 393.15, 950.0, 0.0002, false,
         "Temperature 120\u00B0C for fluid 'Water' out of range (0\u00B0C, 100\u00B0C)!"},
        // Without a table no temperature is out of range.
        {"Oil", 500.0, 870.0, 0.087, true, ""},
        {"Glycol", 293.15, 1110.0, 0.016, false, "No flow properties found for material 'Glycol' in your data-base!"},
        {"water", 323.15, 980.0, 0.00105, false, "The fluid 'water' was not found in your data-base!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fluid) + " " + std::to_string(c.kelvin) + " " + std::to_string(c.density));
        SettingsMap map = dataBase();
        map.push(QStringLiteral("Material2"));
        QString error = QStringLiteral("left from before");
        EXPECT_EQ(checkFlowPropertiesInDataBase(QString::fromLatin1(c.fluid), c.kelvin, c.density, c.viscosity, map,
                                                error),
                  c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, QString::fromUtf8(c.error));
        }
        EXPECT_EQ(map.currentPrefix(), QStringLiteral("Material2"));
    }
}

}  // namespace
}  // namespace tessaro
