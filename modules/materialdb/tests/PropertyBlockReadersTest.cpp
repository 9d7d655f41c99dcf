/*
 * Checks the functions that fill material property records from the blocks of one data base entry.
 * A test builds a SettingsMap from lines of key and value, passes its address to a reader, and
 * then looks at the returned flag and at the state and values of the record. Several tests read
 * more than once from the same map or into the same record, so the order of the reads matters.
 * Rejected input is covered too: absent blocks, lists of unequal length and a null map.
 */
#include "modules/materialdb/PropertyBlockReaders.h"

#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <cmath>

namespace tessaro {
namespace {

using testing::mapOf;

TEST(PropertyBlockReadersTest, ScalarBlocksReadValueOrTable)
{
    SettingsMap entry = mapOf(QStringLiteral(
        "Flow:Temperature 0,50\nFlow:Density 1000,990\nFlow:Viscosity 0.001,0.0005\n"
        "Solid:Parameter None\nSolid:Density 2700\n"
        "DiffusionCoefficient:Parameter Temperature\nDiffusionCoefficient:Temperature 30,40\n"
        "DiffusionCoefficient:Diffusivity 1e-9,2e-9\n"));
    FluidProperties fluid;
    // Without "Parameter" the block is a table.
    ASSERT_TRUE(readFlowFromDataBase(&entry, fluid));
    EXPECT_EQ(fluid.state(), PropertyState::TempRange);
    // 25 lies midway between 0 and 50, so both columns give their mean: 1000 and 990 give 995,
    // 0.001 and 0.0005 give 0.00075.
    fluid.setTemperature(25);
    EXPECT_DOUBLE_EQ(fluid.density(), 995.0);
    EXPECT_DOUBLE_EQ(fluid.viscosity(), 0.00075);

    DensityProperty density;
    ASSERT_TRUE(readSolidDensityFromDataBase(&entry, density));
    EXPECT_EQ(density.state(), PropertyState::FixedTemp);
    EXPECT_EQ(density.value(), 2700.0);

    // A table that does not cover 20 degrees is read, and out of range there.
    DiffusivityProperty diffusivity;
    ASSERT_TRUE(readDiffusionFromDataBase(&entry, diffusivity));
    EXPECT_EQ(diffusivity.state(), PropertyState::OutOfRange);
    // Only the temperature changes here, so the state has to follow it and cannot be settled once
    // at reading. 35 is midway between 30 and 40, hence 1.5e-9.
    diffusivity.setTemperature(35);
    EXPECT_EQ(diffusivity.state(), PropertyState::TempRange);
    EXPECT_DOUBLE_EQ(diffusivity.value(), 1.5e-9);

    PermeabilityProperty permeability;
    // The entry has no Permeability block, and the reader reports that by returning false, just as
    // the flow reader does for a null map.
    EXPECT_FALSE(readPermeabilityFromDataBase(&entry, permeability));
    EXPECT_FALSE(readFlowFromDataBase(nullptr, fluid));
}

TEST(PropertyBlockReadersTest, ListsOfOtherLengthRejectTheBlockAndRestoreThePrefix)
{
    // Three temperatures and three densities, but two viscosities: one short list is enough to
    // reject the whole flow block.
    SettingsMap entry = mapOf(QStringLiteral("Flow:Temperature 0,20,40\nFlow:Density 1,2,3\nFlow:Viscosity 1,2\n"
                                             "Solid:Parameter None\nSolid:Density 900\n"));
    entry.push(QStringLiteral("Material7"));
    entry.pop(1);
    FluidProperties fluid;
    EXPECT_FALSE(readFlowFromDataBase(&entry, fluid));
    EXPECT_EQ(fluid.state(), PropertyState::TempRange);
    // The rejected block leaves a single row, neither the three rows of the density list nor the
    // two of the viscosity list.
    EXPECT_EQ(fluid.table().size(), 1u);
    // A prefix left over from the failed read would make the next reader look for Solid under the
    // wrong key.
    EXPECT_EQ(entry.currentPrefix(), QString());
    DensityProperty density;
    EXPECT_TRUE(readSolidDensityFromDataBase(&entry, density));
    EXPECT_EQ(density.value(), 900.0);
}

TEST(PropertyBlockReadersTest, PermeabilityKeepsTypeText)
{
    SettingsMap entry = mapOf(QStringLiteral(
        "Permeability:Parameter None\nPermeability:Type Anisotropic\nPermeability:PermeabilityX 1e-12\n"
        "Permeability:PermeabilityY 2e-12\nPermeability:PermeabilityZ 3e-12\n"));
    PermeabilityProperty p;
    ASSERT_TRUE(readPermeabilityFromDataBase(&entry, p));
    EXPECT_EQ(p.type(), QStringLiteral("Anisotropic"));
    // With "Parameter None" the three values become one table row, placed at 20 degrees.
    ASSERT_EQ(p.table().size(), 1u);
    EXPECT_EQ(p.table().firstPoint().first, 20.0);
    // Components count from 0, so 2 is the Z value.
    EXPECT_EQ(p.component(2), 3e-12);

    SettingsMap odd = mapOf(QStringLiteral("Permeability:Type Spongy\nPermeability:Temperature 10,30\n"
                                           "Permeability:Permeability 1,3\n"));
    // An unknown type does not fail the read. Its text is kept as it stands, and only the later
    // check turns the record down.
    ASSERT_TRUE(readPermeabilityFromDataBase(&odd, p));
    EXPECT_EQ(p.type(), QStringLiteral("Spongy"));
    // The block has one list without an axis letter, and component 1 takes its value from it: at
    // 20 degrees, midway between 10 and 30, that is 2.
    EXPECT_DOUBLE_EQ(p.component(1), 2.0);
    QString message;
    EXPECT_FALSE(p.check(message));
}

TEST(PropertyBlockReadersTest, ConductivityByMaterialTypeAndRelease)
{
    SettingsMap entry = mapOf(QStringLiteral(
        "Thermal:Fluid1:Name Air\nThermal:Fluid1:Parameter None\nThermal:Fluid1:Conductivity 0.03\n"
        "Thermal:Fluid2:Name Water\nThermal:Fluid2:Parameter None\nThermal:Fluid2:Conductivity 0.6\n"
        "Thermal:Fluid4:Name Oil\n"
        "Electrical:Parameter None\nElectrical:Type Orthotropic\nElectrical:Conductivity 5\n"
        "Electrical:Conductivity:InDirection 1\nElectrical:Conductivity:Orthogonal1 2\n"
        "Electrical:Conductivity:Orthogonal2 3\n"
        "Table:Temperature 0,10,20,30\nTable:Conductivity 1,2,3\n"));
    ConductivityList list;
    // "Porous" makes the reader look for the numbered Fluid blocks, while the calls with "Solid"
    // take the values straight from the named block.
    ASSERT_TRUE(readConductivityFromDataBase(QStringLiteral("Thermal"), &entry, list, 5, QStringLiteral("Porous")));
    // Fluid3 is absent and Fluid4 has a name but no conductivity, so neither adds an entry.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.entry(1).name(), QStringLiteral("Water"));
    EXPECT_EQ(list.entry(1).value(0), 0.6);
    EXPECT_TRUE(list.isDefined());

    // Release 2015 and older are isotropic whatever "Type" says.
    ASSERT_TRUE(readConductivityFromDataBase(QStringLiteral("Electrical"), &entry, list, 4, QStringLiteral("Solid")));
    // The list held two entries before this call. A count of 1 shows that a read replaces the
    // content and does not append to it.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.entry(0).type(), QStringLiteral("Isotropic"));
    // All components take the plain Conductivity value 5; the directional values 1, 2 and 3 are
    // ignored here.
    EXPECT_EQ(list.entry(0).value(2), 5.0);
    EXPECT_EQ(list.entry(0).unit(), QStringLiteral("S/m"));
    ASSERT_TRUE(readConductivityFromDataBase(QStringLiteral("Electrical"), &entry, list, 5, QStringLiteral("Solid")));
    EXPECT_EQ(list.entry(0).type(), QStringLiteral("Orthotropic"));
    // The same block read with 5 in place of 4 honours its type, so component 1 is now the
    // Orthogonal1 value.
    EXPECT_EQ(list.entry(0).value(1), 2.0);

    // Four temperatures, three values: three rows. Without a known "Type"
    // the property is isotropic.
    ASSERT_TRUE(readConductivityFromDataBase(QStringLiteral("Table"), &entry, list, 5, QStringLiteral("Solid")));
    // The shorter list sets the number of rows, unlike in the flow block, where unequal lengths
    // reject everything.
    EXPECT_EQ(list.entry(0).table().size(), 3u);
    EXPECT_EQ(list.entry(0).type(), QStringLiteral("Isotropic"));
    QString message;
    ConductivityProperty read = list.entry(0);
    EXPECT_TRUE(read.check(message)) << message.toStdString();

    EXPECT_FALSE(readConductivityFromDataBase(QStringLiteral("Missing"), &entry, list, 5, QStringLiteral("Solid")));
    // An absent block also empties the list, so no entry of the previous read stays behind.
    EXPECT_EQ(list.count(), 0);
    // One entry is added first to show the difference: a null map returns false and leaves the
    // list as it was.
    list.add(ConductivityProperty());
    EXPECT_FALSE(readConductivityFromDataBase(QStringLiteral("Thermal"), nullptr, list, 5, QStringLiteral("Solid")));
    EXPECT_EQ(list.count(), 1);
}

TEST(PropertyBlockReadersTest, MechanicsFromElasticityBlock)
{
    SettingsMap entry = mapOf(QStringLiteral("Elasticity:MaterialLaw1:Type Isotropic\n"
                                             "Elasticity:MaterialLaw1:YoungsModulus 70\n"
                                             "Elasticity:MaterialLaw2:Type Orthotropic\n"));
    MechanicalProperties laws;
    ASSERT_TRUE(readMechanicsFromDataBase(&entry, laws));
    // The second law gives only a type and no modulus, yet it still counts as an entry.
    ASSERT_EQ(laws.count(), 2);
    EXPECT_EQ(laws.currentIndex(), 0);
    EXPECT_EQ(laws.entry(0).youngsModuli()[0], 70.0);
    SettingsMap none = mapOf(QStringLiteral("Solid:Density 1\n"));
    EXPECT_FALSE(readMechanicsFromDataBase(&none, laws));
    EXPECT_FALSE(readMechanicsFromDataBase(nullptr, laws));
}

}  // namespace
}  // namespace tessaro
