/*
 * Checks the command that carries the 16 constituent materials, first on its own and then against
 * a data base. The early tests move parameters through settings maps, where the release decides
 * how undefined materials are read, and compare the error text of the preconditions. The run tests
 * need more around them: a data-base folder, a project folder, the shared SettingsStore and the TS
 * core. They write the command's parameters into the current settings first, reset the prefix, and
 * then run the command, which corrects the command itself, both settings maps and the core.
 */
#include "structure/materials/commands/SetPhysicsCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/tests/LogCapture.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "modules/materialdb/tests/DataBaseFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using testing::mapOf;

// The three helpers return complete materials, so that a test can assign them to a command and
// also compare what the core holds with them.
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

TEST(SetPhysicsCmd, NameAndMaterialKeys)
{
    SetPhysicsCmd cmd;
    EXPECT_EQ(cmd.name(), "ConstituentMaterials");
    EXPECT_EQ(cmd.modifiesStructure(), 0);
    // The number has two digits and starts at 0, so the last of the 16 materials is Material15.
    EXPECT_EQ(SetPhysicsCmd::materialKey(0), "Material00");
    EXPECT_EQ(SetPhysicsCmd::materialKey(3), "Material03");
    EXPECT_EQ(SetPhysicsCmd::materialKey(15), "Material15");
}

// Material 5 is undefined but carries property keys, as blocks of older
// parameter texts do.
const char* undefinedWithProperties =
    "Temperature 300 [K]\n"
    "Material01:Type Solid\nMaterial01:Name Steel\nMaterial01:SolidProperties:Density 7850\n"
    "Material01:ThermalConductivity:Type Isotropic\nMaterial01:ThermalConductivity:Beta 40\n"
    "Material05:Type Undefined\nMaterial05:SolidProperties:Density 5\n"
    "Material05:FluidProperties:Density 6\nMaterial05:FluidProperties:Viscosity 0.5\n"
    "Material05:ThermalConductivity:Beta 2\nMaterial05:DiffusionCoefficient:Diffusivity 3\n"
    "Material05:Permeability:Type Isotropic\nMaterial05:Permeability:Permeability 1e-12\n"
    "Material05:MechanicalProperties:Current 1\nMaterial05:MechanicalProperties:MaterialLaw1:Type Isotropic\n"
    "Material05:MechanicalProperties:MaterialLaw1:YoungsModulus 70\n";

TEST(SetPhysicsCmd, UndefinedMaterialSkipsItsPropertiesFromRelease2017)
{
    // No release is set here, and the block is treated as one from 2017 or later: the Undefined
    // type of material 5 makes its other keys count for nothing.
    SetPhysicsCmd cmd;
    SettingsMap map = mapOf(undefinedWithProperties);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.temperature, 300.0);
    EXPECT_EQ(cmd.materials[1].solidName, "Steel");
    EXPECT_EQ(cmd.density[1].value(), 7850.0);
    EXPECT_EQ(cmd.thermalConductivity[1].value(0), 40.0);
    // A solid has no fluid to read.
    EXPECT_EQ(cmd.fluid[1].state(), PropertyState::NotDefined);

    // The type text Undefined reads as 3.
    EXPECT_EQ(cmd.materials[5].materialType, 3);
    EXPECT_EQ(cmd.density[5].state(), PropertyState::NotDefined);
    EXPECT_EQ(cmd.fluid[5].state(), PropertyState::NotDefined);
    EXPECT_EQ(cmd.permeability[5].state(), PropertyState::NotDefined);
    EXPECT_EQ(cmd.electricalConductivity[5].state(), PropertyState::NotDefined);
    EXPECT_EQ(cmd.thermalConductivity[5].state(), PropertyState::NotDefined);
    EXPECT_EQ(cmd.diffusivity[5].state(), PropertyState::NotDefined);
    const MechanicalProperties& laws = cmd.mechanics[5];
    // Even an undefined material ends up with one law and not with an empty list, so entry(0) can
    // be used. That law is a placeholder: it is not defined and has the moduli of a default
    // MaterialLaw, not the 70 from the text. The ASSERT protects the calls of entry(0) below.
    ASSERT_EQ(laws.count(), 1);
    EXPECT_TRUE(laws.isDefined());
    EXPECT_EQ(laws.currentIndex(), 0);
    EXPECT_EQ(laws.entry(0).state(), PropertyState::NotDefined);
    EXPECT_EQ(laws.entry(0).youngsModuli()[0], MaterialLaw().youngsModuli()[0]);

    // A block without a temperature reads it as 0.
    SettingsMap none;
    // The same command is used again on purpose: its 300 K from the first reading has to be
    // replaced by 0, not kept.
    ASSERT_TRUE(cmd.readParameters(none));
    EXPECT_EQ(cmd.temperature, 0.0);
}

TEST(SetPhysicsCmd, UndefinedMaterialReadsItsPropertiesBeforeRelease2017)
{
    SetPhysicsCmd cmd;
    // The release has to be set before readParameters(), which chooses by it whether the property
    // keys of an undefined material are read. The text is the same as in the test above, so the
    // release alone makes the difference.
    cmd.setRelease(Release2015);
    SettingsMap map = mapOf(undefinedWithProperties);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.materials[5].materialType, 3);
    // A density that was read from the text counts as entered by hand.
    EXPECT_EQ(cmd.density[5].state(), PropertyState::Manual);
    EXPECT_EQ(cmd.density[5].value(), 5.0);
    EXPECT_EQ(cmd.thermalConductivity[5].value(0), 2.0);
    EXPECT_EQ(cmd.diffusivity[5].value(), 3.0);
    EXPECT_EQ(cmd.permeability[5].component(0), 1e-12);
    ASSERT_EQ(cmd.mechanics[5].count(), 1);
    EXPECT_EQ(cmd.mechanics[5].entry(0).youngsModuli()[0], 70.0);
    // hasFluid is 0, so the fluid keys stay unread.
    EXPECT_EQ(cmd.fluid[5].state(), PropertyState::NotDefined);
}

TEST(SetPhysicsCmd, WritesFluidBlockOnlyForFilledMaterials)
{
    SetPhysicsCmd cmd;
    // Materials 1 to 4 are a solid, a pore, a fluid and a porous material, one of each kind; the
    // others stay undefined. The values differ from one another so that a mix-up between tables or
    // materials shows when they are read back.
    cmd.temperature = 310.5;
    cmd.materials[1] = solid("Steel");
    cmd.density[1].setValue(7850);
    cmd.thermalConductivity[1].setIsotropic(40);
    // The first value belongs to the main direction and the second to the directions across it, so
    // component 0 reads back as 5 and component 2 as 2.
    cmd.electricalConductivity[1].setTransverseIsotropic(5, 2);
    cmd.diffusivity[1].setValue(1e-9);
    cmd.materials[2] = pore();
    cmd.materials[3] = fluid("Water");
    cmd.fluid[3].setValues(998, 0.001);
    cmd.materials[4].setManualPorous();
    cmd.fluid[4].setValues(900, 0.1);
    cmd.permeability[4].setAnisotropic(1e-12, 2e-12, 3e-12);
    MaterialLaw law;
    law.setYoungsModuli({72, 0, 0});
    law.setPoissonRatios({0.22, 0, 0});
    cmd.mechanics[1].add(law);

    SettingsMap map;
    ASSERT_TRUE(cmd.writeParameters(map));
    EXPECT_EQ(map.getDouble("Temperature"), 310.5);
    EXPECT_EQ(map.getUnit("Temperature"), "K");
    // Neither the solid nor the pore gets a fluid block, although the pore does get a solid one.
    // The fluid and the porous material get theirs with the values set above.
    EXPECT_FALSE(map.contains("Material01:FluidProperties"));
    EXPECT_FALSE(map.contains("Material02:FluidProperties"));
    EXPECT_TRUE(map.contains("Material02:SolidProperties"));
    EXPECT_EQ(map.getDouble("Material03:FluidProperties:Density"), 998.0);
    EXPECT_EQ(map.getDouble("Material04:FluidProperties:Viscosity"), 0.1);
    // The text counts the laws from 1, while entry() counts them from 0.
    EXPECT_EQ(map.getString("Material01:MechanicalProperties:Current"), "1");
    // Undefined materials get their type and nothing else.
    map.setPrefix("Material06");
    EXPECT_EQ(map.keys(true), QStringList({"Type"}));
    EXPECT_EQ(map.getString("Type"), "Undefined");
    // readParameters() below looks for its keys from the top of the map, so the prefix Material06
    // must be gone by then.
    map.resetPrefix();

    // What was written reads back as the same table.
    SetPhysicsCmd back;
    ASSERT_TRUE(back.readParameters(map));
    EXPECT_EQ(back.temperature, 310.5);
    // All 16 materials are compared, the undefined ones included, and the number is printed for
    // one that differs.
    for (int n = 0; n < SetPhysicsCmd::MaterialCount; ++n)
        EXPECT_EQ(back.materials[std::size_t(n)], cmd.materials[std::size_t(n)]) << n;
    EXPECT_EQ(back.density[1].value(), 7850.0);
    EXPECT_EQ(back.thermalConductivity[1].value(0), 40.0);
    EXPECT_EQ(back.electricalConductivity[1].type(), "TransverseIsotropic");
    EXPECT_EQ(back.electricalConductivity[1].value(0), 5.0);
    EXPECT_EQ(back.electricalConductivity[1].value(2), 2.0);
    // These comparisons are exact, so they also fail if a small number such as 1e-9 loses digits
    // on its way through the map.
    EXPECT_EQ(back.diffusivity[1].value(), 1e-9);
    EXPECT_EQ(back.fluid[3].density(), 998.0);
    EXPECT_EQ(back.fluid[3].viscosity(), 0.001);
    EXPECT_EQ(back.fluid[4].density(), 900.0);
    EXPECT_EQ(back.permeability[4].type(), "Anisotropic");
    EXPECT_EQ(back.permeability[4].component(2), 3e-12);
    ASSERT_EQ(back.mechanics[1].count(), 1);
    EXPECT_EQ(back.mechanics[1].entry(0).youngsModuli()[0], 72.0);
    EXPECT_EQ(back.mechanics[1].entry(0).poissonRatios()[0], 0.22);
}

TEST(SetPhysicsCmd, PreconditionErrorsListOneLinePerFailingMaterial)
{
    using Setup = std::function<void(SetPhysicsCmd&)>;
    struct Case {
        const char* name;
        Setup setup;
        const char* error;
    };
    // The expected text has one line per failing material in ascending order, with the messages of
    // that material joined on it, each followed by a blank. Materials without an error leave no
    // line. Material 12 shows that a first error does not end the checks: the messages come as
    // material, electrical conductivity, thermal conductivity and diffusivity, whatever the order
    // in which the values were set.
    const Case cases[] = {
        {"all undefined", [](SetPhysicsCmd&) {}, ""},
        {"permeability type and thermal conductivity",
         [](SetPhysicsCmd& c) {
             c.materials[1].setManualPorous();
             // Isotrop is close to a valid type but not equal to one; the text has to match
             // exactly.
             c.permeability[1].setType("Isotrop");
             c.materials[7] = solid("Steel");
             c.thermalConductivity[7].setIsotropic(-1);
         },
         "Material01: The type must be 'Isotropic' or 'Anisotropic'. \n"
         "Material07: A negative conductivity is not allowed. \n"},
        {"every check runs, in order",
         [](SetPhysicsCmd& c) {
             // The emptied solid name is reported although the material is otherwise left at its
             // defaults.
             c.materials[12].solidName.clear();
             c.electricalConductivity[12].setOrthotropic(1, 2, -3);
             c.thermalConductivity[12].setTransverseIsotropic(-1, 1);
             c.diffusivity[12].setValue(-1e-9);
         },
         "Material12: No 'Solid' material specified. "
         "A negative conductivity perpendicular to the main direction is not allowed. "
         "A negative conductivity in the main direction is not allowed. "
         "A negative 'Diffusion Coefficient' is not allowed. \n"},
        {"mechanical laws take no part",
         [](SetPhysicsCmd& c) {
             c.materials[3] = solid("Steel");
             MaterialLaw law;
             // A negative modulus is passed over here, since the mechanical laws are not checked.
             law.setYoungsModuli({-5, 0, 0});
             c.mechanics[3].add(law);
         },
         ""},
        {"a not-defined record passes",
         [](SetPhysicsCmd& c) {
             c.permeability[2].setType("Isotrop");
             // The type is as wrong as that of Material01 above, but the state takes the record
             // out of the check.
             c.permeability[2].setState(PropertyState::NotDefined);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new command for each case, so no setting or message is carried over from the one
        // before.
        SetPhysicsCmd cmd;
        c.setup(cmd);
        // The result is true exactly when the error text is empty.
        EXPECT_EQ(cmd.checkPreconditions(), QString(c.error).isEmpty());
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }
}

// The materials of a run against a small data base, with the application
// core taking them.
class SetPhysicsRunTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        project = QString::fromStdString((folder / "project").string());
        QDir().mkpath(project);
        setProjectFolder(project);
        Config::instance().setMode(false, false);
        // The store is shared by all tests of the process, so what earlier ones left there has to
        // go. In the start-up settings just this block is removed, and the prefix is reset first
        // because remove() would otherwise look below it.
        SettingsStore& store = SettingsStore::instance();
        store.current.clear();
        store.startupSettings.resetPrefix();
        store.startupSettings.remove("ConstituentMaterials");
        addMaterial("Steel.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 7850\n");
        addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998\nFlow:Viscosity 0.001\n");
    }

    QString project;
};

TEST_F(SetPhysicsRunTest, UnknownMaterialsBecomeManualAndTheCoreTakesTheTable)
{
    // Material 0 is a pore, 1 and 2 carry names that the data base lacks, 3 is entered by hand and
    // 4 agrees with the data base. Only 1 and 2 should change in the run.
    SetPhysicsCmd cmd;
    cmd.materials[0] = pore();
    cmd.materials[1] = solid("Unobtainium");
    cmd.materials[2] = fluid("Mercury");
    cmd.materials[3].setManualSolid();
    cmd.materials[3].information = "glass by hand";
    cmd.density[3].setValue(2500);
    cmd.materials[4] = solid("Steel");
    cmd.density[4].setValue(7850);
    // The data base knows no conductivities and no law for steel.
    cmd.thermalConductivity[4].setState(PropertyState::NotDefined);
    // Steel.txt gives a density and nothing else, so the other records are marked as not defined.
    // Steel can then agree with its entry and keep its name.
    cmd.electricalConductivity[4].setState(PropertyState::NotDefined);
    MaterialLaw noLaw;
    noLaw.setState(PropertyState::NotDefined);
    cmd.mechanics[4].add(noLaw);

    // The parameters stand in the current settings, as a dialog or macro
    // leaves them before the run.
    SettingsMap& current = SettingsStore::instance().current;
    // The prefix puts the parameters into the command's own block; it is reset afterwards because
    // the checks below use full keys.
    current.setPrefix("ConstituentMaterials");
    ASSERT_TRUE(cmd.writeParameters(current));
    current.resetPrefix();
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();

    int changes = 0;
    QObject::connect(&TS::instance(), &TS::MaterialsChanged, [&] { ++changes; });
    testing::LogCapture log;
    EXPECT_TRUE(cmd.run());
    // Messages count the materials from 1 and keys count them from 0, so materials[1] is Material
    // 2 here and Material01 in the settings. The text is searched for and not compared as a whole,
    // which leaves room for other log lines.
    EXPECT_NE(log.qtext().indexOf("Constituent Materials\n"
                                  " Material 2: The solid material 'Unobtainium' was not found in the selected "
                                  "data-base!\nSet material to 'Manual'.\n"
                                  "Material 3: The fluid material 'Mercury' was not found in the selected "
                                  "data-base!\nSet material to 'Manual'.\n"
                                  "\nThe new constituent materials are stored as start-up settings.\n"),
              -1)
        << log.text();
    // At least one signal is asked for, not an exact number.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(current.currentPrefix(), "");

    // The correction has to arrive in four places: in the command, in the current settings, in the
    // start-up settings and in the core.
    EXPECT_EQ(cmd.materials[1].solidName, "Manual");
    EXPECT_EQ(cmd.materials[2].fluidName, "Manual");
    EXPECT_EQ(current.getString("ConstituentMaterials:Material01:Name"), "Manual");
    EXPECT_EQ(current.getString("ConstituentMaterials:Material02:Name"), "Manual");
    // Only the name turns to Manual; the material stays a fluid.
    EXPECT_EQ(current.getString("ConstituentMaterials:Material02:Type"), "Fluid");
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    EXPECT_EQ(startup.getString("ConstituentMaterials:Material01:Name"), "Manual");

    TS& core = TS::instance();
    EXPECT_EQ(core.getConstituentMaterial(0), pore());
    EXPECT_EQ(core.getConstituentMaterial(1).materialType, 1);
    EXPECT_EQ(core.getConstituentMaterial(1).solidName, "Manual");
    EXPECT_EQ(core.getConstituentMaterial(2).fluidName, "Manual");
    EXPECT_EQ(core.getConstituentMaterial(3).solidName, "Manual");
    // The text that came with a manual material passes through the run unchanged.
    EXPECT_EQ(core.getConstituentMaterial(3).information, "glass by hand");
    EXPECT_EQ(core.getConstituentMaterial(4), solid("Steel"));
    // Material 5 was not set in this test and reaches the core as undefined.
    EXPECT_EQ(core.getConstituentMaterial(5).materialType, 3);
}

TEST_F(SetPhysicsRunTest, AStoredDensityAgreesWithTheDataBaseWithinItsToleranceOnly)
{
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2700\n");
    // Both values lie close to the 2700 of the data base. A difference of 0.002, about 7.4e-7 of
    // the value, still counts as equal; 0.003, about 1.1e-6, does not and turns the name to
    // Manual. The limit therefore lies between the two.
    const struct {
        double stored;
        const char* name;
        int boxes;
    } cases[] = {{2700.002, "Glass", 0}, {2700.003, "Manual", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Marked as not loaded, so that entries read earlier, without Glass.txt, are not used for
        // this run.
        setMaterialDataBaseLoaded(false);
        SetPhysicsCmd cmd;
        cmd.materials[1] = solid("Glass");
        cmd.density[1].setValue(c.stored);
        // The data base knows no conductivities and no law for glass.
        cmd.thermalConductivity[1].setState(PropertyState::NotDefined);
        cmd.electricalConductivity[1].setState(PropertyState::NotDefined);
        MaterialLaw noLaw;
        noLaw.setState(PropertyState::NotDefined);
        cmd.mechanics[1].add(noLaw);
        SettingsMap& current = SettingsStore::instance().current;
        // The second case must not find the block that the first one left here.
        current.clear();
        current.setPrefix("ConstituentMaterials");
        ASSERT_TRUE(cmd.writeParameters(current));
        current.resetPrefix();
        testing::LogCapture log;
        EXPECT_TRUE(cmd.run());
        EXPECT_EQ(cmd.materials[1].solidName, QLatin1String(c.name));
        EXPECT_EQ(current.getString("ConstituentMaterials:Material01:Name"), QLatin1String(c.name));
        // Each message box starts with this heading in the log, so counting it counts the boxes.
        EXPECT_EQ(log.qtext().count(QStringLiteral("Constituent Materials\n")), c.boxes) << log.text();
        if (c.boxes != 0) {
            // Material 2 is again materials[1], as messages count from 1.
            EXPECT_NE(log.qtext().indexOf(QStringLiteral(" Material 2: The 'Solid' property density")), -1)
                << log.text();
        }
    }
}

}  // namespace
}  // namespace tessaro
