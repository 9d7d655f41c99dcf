/*
 * Runs two checks that compare values with material records: one for a fluid's density and
 * viscosity at a temperature, one for the stored blocks of a material. Both tests are tables of
 * cases, each with the expected result and, for a failure, the exact message. Temperatures go in
 * as kelvin while the tables and messages use degrees Celsius, so 273.15 lies between the two. The
 * first test parses its data base anew for each case, the second its section, while the glass and
 * foam records are shared by the cases.
 */
#include "modules/materialdb/MaterialConsistency.h"

#include "core/settings/SettingsMap.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Water over 0 to 100 degrees C, Glycol twice (the second entry broken), Oil
// without a temperature table.
SettingsMap dataBase()
{
    // At 50 degrees C the Water table gives density (1000 + 960) / 2 = 980 and viscosity (0.0018 +
    // 0.0003) / 2 = 0.00105. Entry 2 alone would satisfy the Glycol case with 1110 and 0.016; the
    // case must fail, so entry 3, which has no flow block, is not passed over.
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
    // The second and third Water rows enclose the tolerance for density: 0.0005 off 980, about
    // 5e-7 of it, still agrees, while 0.002 off, about 2e-6, does not. 393.15 K is 120 degrees C,
    // past the end of the table, and is reported as a range fault, not as a mismatch of values.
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
        // A value that is not a number agrees with none.
        {"Water", 323.15, 980.0, std::nan(""), false,
         "Flow properties (980kg/m^3, nankg/(ms)) of material 'Water' do not match with your data-base "
         "(980kg/m^3, 0.00105kg/(ms))!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fluid) + " " + std::to_string(c.kelvin) + " " + std::to_string(c.density));
        SettingsMap map = dataBase();
        // The map is handed over inside some other entry: the look-up has to work from the top
        // level and then put this prefix back.
        map.push(QStringLiteral("Material2"));
        QString error = QStringLiteral("left from before");
        EXPECT_EQ(checkFlowPropertiesInDataBase(QString::fromLatin1(c.fluid), c.kelvin, c.density, c.viscosity, map,
                                                error),
                  c.ok);
        // The text is compared for failures only, so the test leaves open what a success does with
        // the old text.
        if (!c.ok) {
            EXPECT_EQ(error, QString::fromUtf8(c.error));
        }
        EXPECT_EQ(map.currentPrefix(), QStringLiteral("Material2"));
    }
}

// The rules by stored state and material kind that need no whole update: an
// "OutOfRange" density against a table that does or does not reach T, a
// porous material without fluid against its solid's record named "None",
// and the solid permeability rule, which looks at the x value only.
TEST(MaterialConsistencyTest, StoredStatesAndMaterialKindsDecideAgreement)
{
    // The density falls by 10 over 100 degrees, so 323.15 K (50 degrees C) gives 2695, the value
    // the density cases use.
    SettingsMap glass = testing::mapOf(QStringLiteral(
        "Name Glass\nType Solid\nSolid:Parameter Temperature\nSolid:Temperature 0,100\nSolid:Density 2700,2690\n"));
    // The two fluid records differ, 0.05 against 0.4, to show which one was compared: 0.4 belongs
    // to 'Water' and must not pass for a material without fluid.
    SettingsMap foam = testing::mapOf(QStringLiteral(
        "Name Foam\nRelease 2017\nType Porous\n"
        "Thermal:Fluid1:Name None\nThermal:Fluid1:Parameter None\nThermal:Fluid1:Type Isotropic\n"
        "Thermal:Fluid1:Conductivity 0.05\n"
        "Thermal:Fluid2:Name Water\nThermal:Fluid2:Parameter None\nThermal:Fluid2:Type Isotropic\n"
        "Thermal:Fluid2:Conductivity 0.4\n"));
    ConstituentMaterial solid;
    solid.makeSolid(QStringLiteral("Glass"));
    // No fluid is set on this one, which is what leads to the record named 'None'.
    ConstituentMaterial porous;
    porous.materialType = 2;
    porous.hasSolid = 1;
    porous.solidName = QStringLiteral("Foam");
    // One flag is set per selection, so a case asks for the check of a single property.
    PhysicsSelection density, thermal, permeability;
    density.density = true;
    thermal.thermal = true;
    permeability.permeability = true;
    // 'OutOfRange' is checked as a claim about the data base: at 293.15 K (20 degrees C) the table
    // has a value and the claim is refused, at 473.15 K (200 degrees C) it holds. A number stored
    // for 200 degrees C fails even though 2690 is the last value of the table, since the table is
    // not extended past its end.
    const struct {
        const char* what;
        double kelvin;
        const char* blocks;
        const ConstituentMaterial* material;
        SettingsMap* entry;
        const PhysicsSelection* physics;
        const char* reason;  // nullptr: agrees
    } cases[] = {
        {"out of range, data base covers T", 293.15, "Material01:SolidProperties:Density OutOfRange\n", &solid,
         &glass, &density,
         "'Solid' properties expected to be out of range for material 'Glass' in the selected data-base!\n"},
        {"out of range, data base does not reach T", 473.15, "Material01:SolidProperties:Density OutOfRange\n",
         &solid, &glass, &density, nullptr},
        {"density inside the table", 323.15, "Material01:SolidProperties:Density 2695\n", &solid, &glass, &density,
         nullptr},
        {"density not a number", 323.15, "Material01:SolidProperties:Density nan\n", &solid, &glass, &density,
         "The 'Solid' property density nan kg/m\u00B3 of material 'Glass' does not match with the value 2695 "
         "kg/m\u00B3 from the selected data-base!\n"},
        {"value beyond the table", 473.15, "Material01:SolidProperties:Density 2690\n", &solid, &glass, &density,
         "Temperature 200\u00B0C for material 'Glass' out of range (0\u00B0C, 100\u00B0C)!\n"},
        {"porous without fluid takes 'None'", 293.15,
         "Material01:ThermalConductivity:Type Isotropic\nMaterial01:ThermalConductivity:Beta 0.05\n",
         &porous, &foam, &thermal, nullptr},
        {"porous without fluid, not a number", 293.15,
         "Material01:ThermalConductivity:Type Isotropic\nMaterial01:ThermalConductivity:Beta nan\n",
         &porous, &foam, &thermal,
         "The 'Thermal Conductivity' of material 'Foam' does not match with the selected data-base!\n"},
        {"porous without fluid, other value", 293.15,
         "Material01:ThermalConductivity:Type Isotropic\nMaterial01:ThermalConductivity:Beta 0.4\n",
         &porous, &foam, &thermal,
         "The 'Thermal Conductivity' of material 'Foam' does not match with the selected data-base!\n"},
        {"solid permeability zero in x", 293.15,
         "Material01:Permeability:Type Anisotropic\nMaterial01:Permeability:PermeabilityX 0\n"
         "Material01:Permeability:PermeabilityY 1e-12\nMaterial01:Permeability:PermeabilityZ 1e-12\n",
         &solid, &glass, &permeability, nullptr},
        {"solid permeability", 293.15,
         "Material01:Permeability:Type Isotropic\nMaterial01:Permeability:Permeability 1e-12\n", &solid, &glass,
         &permeability, "'Solid' materials are supposed to have zero permeability!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The ID 1 passed below picks the 'Material01' keys of these blocks; the temperature lies
        // beside them at the top level.
        SettingsMap section = testing::mapOf(QLatin1String(c.blocks));
        section.put(QStringLiteral("Temperature"), c.kelvin, QStringLiteral("K"));
        QString reason;
        EXPECT_EQ(checkMaterialConsistency(section, 1, *c.material, c.entry, nullptr, *c.physics, reason),
                  c.reason == nullptr);
        // Agreement must leave the reason empty, not just return true.
        EXPECT_EQ(reason.toStdString(), c.reason ? std::string(c.reason) : std::string());
    }
}

}  // namespace
}  // namespace tessaro
