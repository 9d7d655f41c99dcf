/*
 * Checks how constituent materials get from an in-memory table into a settings section, and how
 * such a section is compared with a material data base. The fixture fills a small data base with
 * four materials, installs a host that supplies the structure, and clears the shared settings
 * stores. A test then sets rows of the table and the matching MaterialNN blocks, calls the write
 * or update function, and reads the result back from the table, the section, the log and the
 * stores. Table and section describe the same IDs, so a test that updates must fill both first.
 * The last test takes the longer way through a ConstituentMaterials object, which reaches the data
 * base through the installed host.
 */
#include "modules/materialdb/ConstituentMaterialsDataBase.h"

#include "core/startup/tests/LogCapture.h"
#include "modules/materialdb/DataBaseMaterialsHost.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/materials/FluidProperties.h"

#include <string>
#include <vector>

namespace tessaro {
namespace {

// The application core around the data-base side: a structure and a table.
class CoreHost : public DataBaseMaterialsHost {
public:
    // An empty grid counts as no structure. Tests that never call useStructure therefore get
    // nullptr here, and no chosen fluid is written for them.
    const VG* structure() const override { return grid.size() > 0 ? &grid : nullptr; }
    // The ID is used directly as the index, so it has to lie within the table.
    ConstituentMaterial constituentMaterial(int id) const override { return core[std::size_t(id)]; }
    void setConstituentMaterials(const MaterialTable& table) override { core = table; }
    void setConstituentMaterial(int id, const ConstituentMaterial& m) override { core[std::size_t(id)] = m; }
    // Hands out the same store object that the tests read and reset through
    // SettingsStore::instance().
    SettingsMap& currentSettings() override { return SettingsStore::instance().current; }

    VG grid;
    MaterialTable core;
};

// The name is the link to the data base: "Glass" belongs to the entry added as Glass.txt. A name
// without an entry, such as "Unobtainium", builds just as well and is noticed when the table is
// updated.
ConstituentMaterial solid(const char* name)
{
    ConstituentMaterial m;
    m.makeSolid(QLatin1String(name));
    return m;
}

ConstituentMaterial fluid(const char* name)
{
    ConstituentMaterial m;
    m.makeFluid(QLatin1String(name));
    return m;
}

ConstituentMaterial pore()
{
    ConstituentMaterial m;
    m.setPore();
    return m;
}

class ConstituentMaterialsDataBaseTest : public testing::DataBaseFixture {
protected:
    // The test functions take no host argument, so the installed host is how they reach the
    // structure. The base fixture is set up first, and TearDown undoes the two steps in reverse
    // order.
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        ConstituentMaterialsHost::install(&host);
        // The one entry with thermal and elastic data. The blocks reappear in the section under
        // other names: Solid:Density as SolidProperties:Density, Thermal:Conductivity as
        // ThermalConductivity:Beta, and the Elasticity laws below MechanicalProperties.
        addMaterial("Glass.txt",
                    "Type Solid\nColor:RGB 10,20,30\nSolid:Parameter None\nSolid:Density 2700 [kg/m^3]\n"
                    "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 1.2\n"
                    "Elasticity:MaterialLaw1:Name E-Glass\nElasticity:MaterialLaw1:Type Isotropic\n"
                    "Elasticity:MaterialLaw1:AllowThermalExpansion false\n"
                    "Elasticity:MaterialLaw1:YoungsModulus 72\nElasticity:MaterialLaw1:PoissonsRatio 0.22\n");
        // Deliberately bare: without colour, thermal and elastic data it leads to the "NotDefined"
        // entries and to HasColor false.
        addMaterial("Steel.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 7850\n");
        addMaterial("Water.txt",
                    "Type Fluid\nColor:RGB 0,0,255\nFlow:Parameter None\nFlow:Density 998\nFlow:Viscosity 0.001\n"
                    "Thermal:Parameter None\nThermal:Conductivity 0.6\n");
        // Density 900 and viscosity 0.1 are the values that ChosenFluidConflicts agrees or
        // disagrees with.
        addMaterial("Oil.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 900\nFlow:Viscosity 0.1\n");
        // The prefix stays pushed, so tests name keys relative to it: "Material01:Name" here is
        // "ConstituentMaterials:Material01:Name" in the stores.
        section.push(QStringLiteral("ConstituentMaterials"));
        section.put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
        // The store is a singleton and keeps what an earlier test wrote. In the start-up settings
        // the prefix is reset before the removal, because a key is taken relative to the current
        // prefix.
        SettingsStore& store = SettingsStore::instance();
        store.current = SettingsMap();
        store.startupSettings.resetPrefix();
        store.startupSettings.remove(QStringLiteral("ConstituentMaterials"));
        for (ConstituentMaterial& m : table)
            m = ConstituentMaterial();
    }
    void TearDown() override
    {
        // The host is a member of the test object and dies with it, so the global pointer is taken
        // back before that.
        ConstituentMaterialsHost::install(nullptr);
        DataBaseFixture::TearDown();
    }

    // A 16x1x1 structure in which the listed IDs occur.
    void useStructure(const std::vector<int>& ids)
    {
        // One voxel per list entry, starting at x = 0, so a list may have at most 16 entries. The
        // remaining voxels keep what resize gives them.
        host.grid.resize(16, 1, 1);
        for (std::size_t x = 0; x < ids.size(); ++x)
            host.grid.set(int(x), 0, 0, static_cast<unsigned char>(ids[x]));
        // Has to follow the last set, so that the statistics cover the voxels placed above.
        host.grid.gatherStatistics();
    }

    QString text(const char* key) { return section.getString(QLatin1String(key)); }
    bool has(const char* key) { return section.contains(QLatin1String(key)); }

    // Installed by address in SetUp; it must stay alive until TearDown has uninstalled it.
    CoreHost host;
    // The stored form of the materials: row n of the table belongs to the block "Material" plus n
    // in two digits.
    SettingsMap section;
    MaterialTable table;
};

TEST_F(ConstituentMaterialsDataBaseTest, WritesBlocksByMaterialKind)
{
    table[0] = pore();
    table[1] = solid("Glass");
    table[2] = solid("Steel");
    // A manual fluid has no data-base entry to take values from, so its density and conductivity
    // are put into the section before the write and must survive it.
    table[3].setManualFluid();
    table[4] = fluid("Water");
    section.put(QStringLiteral("Material03:FluidProperties:Density"), 1.5, QStringLiteral("kg/m^3"));
    section.put(QStringLiteral("Material03:ThermalConductivity:Beta"), 0.25, QStringLiteral("W/(m K)"));
    // Bits 0 to 4 are set, which selects the IDs 0 to 4; Material05 is thus the first block that
    // must be missing.
    writeConstituentMaterials(section, table, MaterialIdSet(0b11111), PhysicsSelection::all());

    // Pore: zero density, zero conductivity, the zero law, white, no permeability.
    EXPECT_EQ(section.getDouble(QStringLiteral("Material00:SolidProperties:Density")), 0.0);
    EXPECT_EQ(text("Material00:ThermalConductivity:Type"), QStringLiteral("Isotropic"));
    EXPECT_EQ(section.getDouble(QStringLiteral("Material00:ThermalConductivity:Beta")), 0.0);
    EXPECT_EQ(text("Material00:MechanicalProperties:MaterialLaw1:Type"), QStringLiteral("Isotropic"));
    EXPECT_EQ(text("Material00:Color:RGB"), QStringLiteral("255,255,255"));
    EXPECT_FALSE(has("Material00:Permeability"));
    EXPECT_FALSE(has("Material00:DiffusionCoefficient"));

    // Solid from the data base; its permeability and diffusivity are zero.
    EXPECT_EQ(section.getDouble(QStringLiteral("Material01:SolidProperties:Density")), 2700.0);
    EXPECT_EQ(section.getDouble(QStringLiteral("Material01:ThermalConductivity:Beta")), 1.2);
    EXPECT_EQ(text("Material01:MechanicalProperties:Current"), QStringLiteral("1"));
    EXPECT_EQ(text("Material01:MechanicalProperties:MaterialLaw1:Name"), QStringLiteral("E-Glass"));
    EXPECT_EQ(text("Material01:Permeability:Type"), QStringLiteral("Isotropic"));
    EXPECT_EQ(section.getDouble(QStringLiteral("Material01:Permeability:Permeability")), 0.0);
    EXPECT_EQ(section.getDouble(QStringLiteral("Material01:DiffusionCoefficient:Diffusivity")), 0.0);
    // A solid still gets a FluidProperties block, with its entries marked as not defined.
    EXPECT_EQ(text("Material01:FluidProperties:Viscosity"), QStringLiteral("NotDefined"));
    EXPECT_EQ(text("Material01:HasColor"), QStringLiteral("true"));
    EXPECT_EQ(text("Material01:Color:RGB"), QStringLiteral("10,20,30"));

    // A solid without those blocks in the data base.
    EXPECT_EQ(text("Material02:ThermalConductivity:Type"), QStringLiteral("NotDefined"));
    EXPECT_EQ(text("Material02:MechanicalProperties:MaterialLaw1:Type"), QStringLiteral("NotDefined"));
    EXPECT_EQ(text("Material02:HasColor"), QStringLiteral("false"));
    EXPECT_FALSE(has("Material02:Color"));

    // A manual fluid keeps its values and has no colour.
    EXPECT_EQ(section.getDouble(QStringLiteral("Material03:FluidProperties:Density")), 1.5);
    EXPECT_EQ(section.getDouble(QStringLiteral("Material03:ThermalConductivity:Beta")), 0.25);
    EXPECT_EQ(text("Material03:HasColor"), QStringLiteral("false"));

    // A data-base fluid.
    EXPECT_EQ(section.getDouble(QStringLiteral("Material04:FluidProperties:Density")), 998.0);
    EXPECT_EQ(section.getDouble(QStringLiteral("Material04:ThermalConductivity:Beta")), 0.6);
    EXPECT_EQ(text("Material04:Color:RGB"), QStringLiteral("0,0,255"));

    // IDs outside the set are not written; without a structure no chosen fluid.
    EXPECT_FALSE(has("Material05"));
    EXPECT_FALSE(has("ChosenFluid"));
    // The section is stored as start-up settings.
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The start-up settings are read from the root, hence the full key with the group name in
    // front.
    EXPECT_EQ(startup.getDouble(QStringLiteral("ConstituentMaterials:Material01:SolidProperties:Density")), 2700.0);
}

// The choice depends on the IDs that occur in the structure and are not solid. If they all hold
// the same fluid, it becomes the ChosenFluid; if they differ, or if there are none, the entry is
// not touched.
TEST_F(ConstituentMaterialsDataBaseTest, ChoosesTheOnlyFluidOfThePores)
{
    struct Case {
        const char* what;
        std::vector<ConstituentMaterial> materials;  // IDs 0, 1, 2
        // Needs one value for each manual fluid in materials, since the loop below takes them one
        // after the other without looking at the length.
        std::vector<double> manualViscosities;       // of the manual fluids, in ID order
        std::vector<int> occurring;
        const char* chosen;  // nullptr: left unchanged
        double density;
    };
    ConstituentMaterial manualFluid;
    manualFluid.setManualFluid();
    // Viscosities of 0.5 and 0.5000001 differ by only 2e-7 of their value and already count as
    // different fluids. An empty pore beside Water is a conflict too. In "only an empty pore"
    // Water sits at ID 1, but only 0 and 2 occur, so the pore decides alone and gives "Undefined"
    // with density 0.
    const Case cases[] = {
        {"two Water IDs", {fluid("Water"), fluid("Water"), solid("Glass")}, {}, {0, 1, 2}, "Water", 998.0},
        {"equal manual fluids", {manualFluid, manualFluid, solid("Glass")}, {0.5, 0.5}, {0, 1, 2}, "Manual", 7.0},
        {"different manual fluids", {manualFluid, manualFluid, solid("Glass")}, {0.5, 0.5000001}, {0, 1, 2},
         nullptr, 0},
        {"Water and an empty pore", {fluid("Water"), pore(), solid("Glass")}, {}, {0, 1, 2}, nullptr, 0},
        {"only an empty pore", {pore(), fluid("Water"), solid("Glass")}, {}, {0, 2}, "Undefined", 0.0},
        {"no pore at all", {solid("Steel"), solid("Glass"), solid("Glass")}, {}, {0, 1}, nullptr, 0},
    };
    for (const Case& c : cases) {
        // The section is shared by all cases. Without the removal, a case that expects no choice
        // would find the fluid of the case before it.
        section.remove(QStringLiteral("ChosenFluid"));
        for (int id = 0; id < 3; ++id)
            table[std::size_t(id)] = c.materials[std::size_t(id)];
        // Counts manual fluids, not IDs, so it advances only when a row passes the name check
        // below.
        std::size_t manualIndex = 0;
        for (int id = 0; id < 3; ++id) {
            if (table[std::size_t(id)].fluidName != QLatin1String("Manual"))
                continue;
            FluidProperties values;
            // The density is the same for all manual fluids, so the viscosity alone decides
            // whether two of them are equal. The 7.0 comes back as the expected density of the
            // "Manual" choice.
            values.setValues(7.0, c.manualViscosities[manualIndex++]);
            values.write(section, QStringLiteral("Material0%1:FluidProperties").arg(id));
        }
        // The structure must be in place before the write, which looks up the occurring IDs
        // through the host.
        useStructure(c.occurring);
        writeConstituentMaterials(section, table, MaterialIdSet(0b111), PhysicsSelection::all());
        if (!c.chosen) {
            EXPECT_FALSE(has("ChosenFluid")) << c.what;
            continue;
        }
        EXPECT_EQ(text("ChosenFluid:Fluid"), QLatin1String(c.chosen)) << c.what;
        EXPECT_EQ(section.getDouble(QStringLiteral("ChosenFluid:Density")), c.density) << c.what;
    }
}

// No ID to write: no material block, yet the pores still choose their fluid
// and the section is still stored.
TEST_F(ConstituentMaterialsDataBaseTest, EmptyIdSetStillChoosesTheFluidAndStores)
{
    table[0] = pore();
    table[1] = solid("Glass");
    useStructure({0, 1});
    // A default-constructed set holds no ID, which suppresses the material blocks and nothing
    // else.
    writeConstituentMaterials(section, table, MaterialIdSet(), PhysicsSelection::all());
    EXPECT_FALSE(has("Material00"));
    EXPECT_FALSE(has("Material01"));
    EXPECT_EQ(text("ChosenFluid:Fluid"), QStringLiteral("Undefined"));
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    EXPECT_EQ(startup.getString(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid")), QStringLiteral("Undefined"));
}

// Runs the same update twice. The first call finds an unknown name, changes table and section and
// reports it; the second finds "Manual" already there and must stay silent.
TEST_F(ConstituentMaterialsDataBaseTest, UpdateTurnsUnknownMaterialsManualAndTellsOnce)
{
    table[0] = pore();
    table[1] = solid("Unobtainium");
    table[2] = solid("Glass");
    // Puts all 16 rows into the section, so that it agrees with the table before the update. The
    // number is padded to two digits, from Material00 to Material15.
    for (int id = 0; id < 16; ++id)
        table[std::size_t(id)].write(section, QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));

    testing::LogCapture log;
    // The old text shows that a successful call empties the error string instead of leaving it
    // alone.
    QString chosen, error = QStringLiteral("old");
    // With no physics selected the property blocks are not compared; the missing name alone makes
    // the material manual.
    EXPECT_TRUE(updateConstituentMaterialsFromDataBase(section, table, chosen, error, PhysicsSelection::none(),
                                                       false));
    EXPECT_EQ(error, QString());
    EXPECT_EQ(table[1].solidName, QStringLiteral("Manual"));
    EXPECT_EQ(text("Material01:Name"), QStringLiteral("Manual"));
    EXPECT_EQ(table[2].solidName, QStringLiteral("Glass"));
    // The message counts materials from 1, so ID 1 appears as "Material 2". indexOf returns -1
    // when the text is not found.
    EXPECT_NE(log.qtext().indexOf(QStringLiteral(
                  "Constituent Materials\n Material 2: The solid material 'Unobtainium' was not found in the "
                  "selected data-base!\nSet material to 'Manual'.\n\nThe new constituent materials are stored as "
                  "start-up settings.")),
              -1)
        << log.text();
    // Colours are written for every ID.
    EXPECT_EQ(text("Material02:Color:RGB"), QStringLiteral("10,20,30"));
    EXPECT_EQ(SettingsStore::instance().current.getString(QStringLiteral("ConstituentMaterials:Material01:Name")),
              QStringLiteral("Manual"));
    EXPECT_EQ(
        SettingsStore::instance().startupSettings.getString(QStringLiteral("ConstituentMaterials:Material01:Name")),
        QStringLiteral("Manual"));

    // Nothing to change: no box and the stores stay as they are.
    log.clear();
    // Emptied on purpose: whatever the second call stored would show up as a child name below.
    SettingsStore::instance().current = SettingsMap();
    EXPECT_TRUE(updateConstituentMaterialsFromDataBase(section, table, chosen, error, PhysicsSelection::none(),
                                                       false));
    EXPECT_EQ(log.qtext().indexOf(QStringLiteral("Constituent Materials")), -1);
    EXPECT_TRUE(SettingsStore::instance().current.childNames(false).isEmpty());
}

// Each case stores blocks for ID 1, updates with one kind of physics selected, and expects either
// an unchanged material or a message with the exact reason.
TEST_F(ConstituentMaterialsDataBaseTest, ComparesSelectedBlocksWithTheDataBase)
{
    struct Case {
        const char* what;
        ConstituentMaterial material;
        // Keys are relative to the pushed prefix, one per line. Only the blocks that matter to the
        // case are given.
        const char* blocks;  // map text of the stored blocks of Material01
        PhysicsSelection physics;
        const char* reason;  // nullptr: agrees
    };
    // One flag per selection, so that a case is judged by the block it is about and not by others
    // that it leaves out.
    PhysicsSelection density, thermal, diffusion, mechanics, fluidOnly;
    density.density = true;
    thermal.thermal = true;
    diffusion.diffusion = true;
    mechanics.mechanics = true;
    fluidOnly.fluid = true;
    // The density tolerance is relative: 0.002 / 2700 is about 7.4e-7 and passes, 0.003 / 2700 is
    // about 1.1e-6 and fails. The message rounds, so both numbers read 2700 there. A pore gets no
    // such margin, as even 1e-12 is reported. An undefined conductivity agrees with Steel, which
    // has no thermal data, but not with Glass. In the fluid message the stored values come first
    // and those of the data base second.
    const Case cases[] = {
        {"density within 1e-6", solid("Glass"), "Material01:SolidProperties:Density 2700.002\n", density, nullptr},
        {"density beyond 1e-6", solid("Glass"), "Material01:SolidProperties:Density 2700.003\n", density,
         "The 'Solid' property density 2700 kg/m\u00B3 of material 'Glass' does not match with the value 2700 "
         "kg/m\u00B3 from the selected data-base!\n"},
        {"pore density", pore(), "Material01:SolidProperties:Density 1e-12\n", density,
         "Material 'Pore' is supposed to have zero density!\n"},
        {"undefined conductivity with data-base block", solid("Glass"),
         "Material01:ThermalConductivity:Type NotDefined\n", thermal,
         "No 'Thermal Conductivity' expected for material 'Glass' in the selected data-base!\n"},
        {"undefined conductivity without data-base block", solid("Steel"),
         "Material01:ThermalConductivity:Type NotDefined\n", thermal, nullptr},
        {"solid diffusivity", solid("Steel"), "Material01:DiffusionCoefficient:Diffusivity 1e-9\n", diffusion,
         "'Solid' materials are supposed to have zero diffusivity!\n"},
        {"data-base law", solid("Glass"),
         "Material01:MechanicalProperties:Current 1\nMaterial01:MechanicalProperties:MaterialLaw1:Type Isotropic\n"
         "Material01:MechanicalProperties:MaterialLaw1:AllowThermalExpansion false\n"
         "Material01:MechanicalProperties:MaterialLaw1:YoungsModulus 72\n"
         "Material01:MechanicalProperties:MaterialLaw1:PoissonsRatio 0.22\n",
         mechanics, nullptr},
        {"other law", solid("Glass"),
         "Material01:MechanicalProperties:Type Isotropic\nMaterial01:MechanicalProperties:YoungsModulus 70\n",
         mechanics, "The 'Mechanical' properties of material 'Glass' do not match with the selected data-base!\n"},
        {"fluid values", fluid("Water"),
         "Material01:FluidProperties:Density 998\nMaterial01:FluidProperties:Viscosity 0.002\n", fluidOnly,
         "The 'Flow' properties (998kg/m^3, 0.002kg/(ms)) of material 'Water' do not match with your data-base "
         "(998kg/m^3, 0.001kg/(ms))!\n"},
    };
    for (const Case& c : cases) {
        // Blocks of the previous case would otherwise remain and be compared as well.
        section.remove(QStringLiteral("Material01"));
        EXPECT_TRUE(section.readString(QLatin1String(c.blocks))) << c.what;
        for (ConstituentMaterial& m : table)
            m = ConstituentMaterial();
        table[1] = c.material;
        ConstituentMaterial written = c.material;
        // Adds the entries of the material itself, such as its name, next to the blocks read
        // above, so that section and table[1] describe the same material.
        written.write(section, QStringLiteral("Material01"));
        // Created anew for each case, so that a message of an earlier case cannot satisfy the
        // search.
        testing::LogCapture log;
        QString chosen, error;
        EXPECT_TRUE(updateConstituentMaterialsFromDataBase(section, table, chosen, error, c.physics, false));
        if (!c.reason) {
            EXPECT_EQ(table[1], c.material) << c.what;
            continue;
        }
        // An empty pore has no name to become "Manual".
        EXPECT_EQ(table[1].isManual(), c.material.hasSolid || c.material.hasFluid) << c.what;
        // The density reason contains a superscript three, which takes two bytes in UTF-8; read as
        // Latin-1 the text would not match. ID 1 is again "Material 2", and the pore gets the same
        // closing sentence although its row does not become manual.
        EXPECT_NE(log.qtext().indexOf(QStringLiteral("Material 2: ") + QString::fromUtf8(c.reason) +
                                      QStringLiteral("Set material to 'Manual'.\n")),
                  -1)
            << c.what << "\n"
            << log.text();
    }
}

// Four runs with fluids whose stored viscosity may differ from the data base. A mismatch of the
// chosen fluid is resolved by making it "Manual", unless that would be ambiguous; then the call
// returns false with an error.
TEST_F(ConstituentMaterialsDataBaseTest, ChosenFluidConflicts)
{
    PhysicsSelection fluidOnly;
    fluidOnly.fluid = true;
    // Builds section and table from scratch for the listed IDs, runs the update, and returns its
    // result together with the chosen name, which the call may change. The list is taken by value,
    // so each run works on its own copies.
    auto run = [&](const char* chosenName, std::vector<std::pair<int, ConstituentMaterial>> ids,
                   QString& error) {
        section.remove(QStringLiteral("ChosenFluid"));
        section.put(QStringLiteral("ChosenFluid:Fluid"), QLatin1String(chosenName));
        for (ConstituentMaterial& m : table)
            m = ConstituentMaterial();
        // Clears all 16 blocks, since the runs use different IDs and a leftover fluid would count
        // as another user of the name.
        for (int id = 0; id < 16; ++id)
            section.remove(QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
        for (auto& [id, m] : ids) {
            table[std::size_t(id)] = m;
            const QString key = QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
            m.write(section, key);
            FluidProperties values;
            // Oil agrees with the data base at ID 5 only.
            values.setValues(900, id == 5 ? 0.1 : 0.2);
            values.write(section, key + QStringLiteral(":FluidProperties"));
        }
        QString chosen = QLatin1String(chosenName);
        const bool ok = updateConstituentMaterialsFromDataBase(section, table, chosen, error, fluidOnly, true);
        return std::make_pair(ok, chosen);
    };
    ConstituentMaterial manualFluid;
    manualFluid.setManualFluid();
    QString error;
    // ID 2 stores a viscosity of 0.2 and ID 5 stores 0.1. One name with two sets of values cannot
    // be resolved, so the call fails.
    auto result = run("Oil", {{2, fluid("Oil")}, {5, fluid("Oil")}}, error);
    EXPECT_FALSE(result.first);
    EXPECT_EQ(error, QStringLiteral("The 'ChosenFluid' 'Oil' is assigned to more than one 'MaterialID'\nand has "
                                    "values for 'Density' and/or 'Viscosity' which do not agree with each other."));
    // SetUp removed this group and no run has succeeded yet, so finding it here would mean that a
    // failed call had stored something.
    EXPECT_FALSE(SettingsStore::instance().startupSettings.contains(QStringLiteral("ConstituentMaterials")));

    // Oil at ID 2 has 0.2 against 0.1 in the data base and would have to become "Manual", but ID 6
    // already holds a manual fluid and the name would no longer tell them apart.
    result = run("Oil", {{2, fluid("Oil")}, {6, manualFluid}}, error);
    EXPECT_FALSE(result.first);
    EXPECT_EQ(error, QStringLiteral("The 'ChosenFluid' Oil does not agree with the data-base.\nIt is not set it to "
                                    "'Manual', because other 'Manual' fluids exist."));

    // The same mismatch without a second manual fluid: the change goes through, and both the
    // returned name and the ChosenFluid entry follow it.
    result = run("Oil", {{2, fluid("Oil")}}, error);
    EXPECT_TRUE(result.first);
    EXPECT_EQ(result.second, QStringLiteral("Manual"));
    EXPECT_EQ(text("ChosenFluid:Fluid"), QStringLiteral("Manual"));

    // Oil still disagrees and ID 6 is still manual, but the chosen fluid is "Manual" from the
    // start, so there is no conflict. The same error variable passes through all runs, so the text
    // of the refused ones must be gone by now.
    result = run("Manual", {{2, fluid("Oil")}, {6, manualFluid}}, error);
    EXPECT_TRUE(result.first);
    EXPECT_EQ(error, QString());
}

// Takes the whole way from assigning IDs to the stored settings, without calling the data-base
// functions directly.
TEST_F(ConstituentMaterialsDataBaseTest, WriteToSettingsRecordsThroughTheDataBase)
{
    useStructure({0, 1, 1, 2});
    ConstituentMaterials cm;
    cm.setMaterialIDMode(QStringLiteral("MaterialIDPerMaterial"));
    cm.assignMaterialIDs({pore(), solid("Glass"), solid("Unobtainium"), solid("Glass")});
    // Equal materials share an ID: the second Glass gets 1 again, so four materials need three
    // IDs.
    EXPECT_EQ(cm.getMaterialIDs(), (std::vector<std::int32_t>{0, 1, 2, 1}));
    cm.writeToSettings();
    SettingsMap& current = SettingsStore::instance().current;
    // The prefix must be back at the root after writing; the full keys below rely on that.
    EXPECT_EQ(current.currentPrefix(), QString());
    EXPECT_EQ(current.getString(QStringLiteral("ConstituentMaterials:Material01:Name")), QStringLiteral("Glass"));
    EXPECT_EQ(current.getDouble(QStringLiteral("ConstituentMaterials:Material01:SolidProperties:Density")), 2700.0);
    EXPECT_EQ(current.getString(QStringLiteral("ConstituentMaterials:Material02:Name")), QStringLiteral("Manual"));
    // Only ID 0 is a pore, and it is empty; IDs 1 and 2 are solids and have no say in the choice.
    EXPECT_EQ(current.getString(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid")),
              QStringLiteral("Undefined"));
    // The corrected table also goes back to the host, so the core sees "Manual" for the unknown
    // solid just as the settings do.
    EXPECT_EQ(host.core[1].solidName, QStringLiteral("Glass"));
    EXPECT_EQ(host.core[2].solidName, QStringLiteral("Manual"));
}

}  // namespace
}  // namespace tessaro
