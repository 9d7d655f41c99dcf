/*
 * Holds the built-in settings to known values and checks how unreadable ones are refused. The
 * fixture reads the archive into a new map for each of its tests, so a test may change the map
 * without affecting another. Keys are colon-separated paths; push puts a prefix before the lookups
 * that follow, and pop must remove it before full paths are used again. The last test works
 * without the fixture: it writes small map files, loads them and receives the logger's output
 * through a callback.
 */
#include "core/resources/BuiltinDefaults.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

// Commands whose ConstituentMaterials block must be the very block at the top level of the map.
// The order has no effect, but a command absent from this list is not checked for sharing.
const char* const sharingCommands[] = {
    "Tensivar:SolveKestraneAF", "Tensivar:SolveKestraneVOX", "Tensivar:SolveKestraneLD", "Tensivar:SolveAbaqus",
    "Caldovar:SolveCalorvo", "Caldovar:SolveVoltavar", "Caldovar:SolveFluent", "Emitrex:FluentHeat",
    "Emitrex:FluentFlow", "Emitrex:Abaqus", "Hydrelo:SolveDORizize", "Hydrelo:SolveDORizizeBrinkman",
    "Hydrelo:SolveDurozoZUVStokes", "Hydrelo:SolveDurozoZUVStokesBrinkman", "Hydrelo:SolveDurozoZUVNavierStokes",
    "Hydrelo:SolveDurozoZUVNavierStokesBrinkman", "Hydrelo:SolveRamixStokes", "Hydrelo:SolveRamixStokesBrinkman",
    "Hydrelo:SolveRamixNavierStokes", "Hydrelo:SolveRamixNavierStokesBrinkman", "Hydrelo:SolveFluent",
    "Sonivar:DelaneyBazley", "Sonivar:AllardJohnson", "Imbuvar:CapillaryPressure", "Imbuvar:RelativeDiffusivity",
    "Imbuvar:RelativeConductivity", "Imbuvar:RelativeElectricConductivity", "Imbuvar:RelativePermeability",
    "Substrel:StructureInformation", "Substrel:2DStatistics", "Osmivar:KnudsenDiffusion",
    "Osmivar:LaplaceDiffusion", "Osmivar:SimulateDiffusion", "Caldovar:KestraneThermo", "Colamer:Efficiency",
    "Colamer:LifeTimeSinglePass", "Colamer:LifeTimeMultiPass", "Colamer-Element:LifeTimeSinglePass",
    "Stratavo:TrackParticles",
};

// Builds the full path of a material setting under a command: "Hydrelo:SolveFluent" and
// "Temperature" give "Hydrelo:SolveFluent:ConstituentMaterials:Temperature".
QString materialsKey(const char* command, const char* key)
{
    return QString::fromLatin1(command) + QStringLiteral(":ConstituentMaterials:") + QString::fromLatin1(key);
}

// Flat, name-ordered text of one block, to compare blocks value by value.
QString blockText(SettingsMap& map, const QString& prefix)
{
    // With the block's path pushed, the text does not carry the block's own name. Otherwise
    // Material01 and Material02 could never compare equal, whatever they hold. The pop restores
    // the caller's prefix, which is also why the map is not const.
    map.push(prefix);
    const QString text = map.toText(false, true);
    map.pop(prefix);
    return text;
}

// Log receiver that appends each text it is given, so output from several calls is compared as one
// string. The test has to clear received between cases.
class Capture : public ILogCall
{
public:
    void call(const char* text) override { received += text; }
    std::string received;
};

class BuiltinDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp keeps the test body from running, so an unreadable archive
        // shows up as one clear error per test instead of a series of wrong values.
        ASSERT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
        ASSERT_TRUE(error.isEmpty());
    }

    SettingsMap map;
};

TEST_F(BuiltinDefaultsTest, ReadsFromArchiveWithoutError)
{
    EXPECT_FALSE(map.hasError());
    // An empty map could also be free of errors; finding a known block shows that the archive's
    // content really arrived.
    EXPECT_TRUE(map.contains(QStringLiteral("ConstituentMaterials")));
    EXPECT_EQ(BuiltinDefaults::resourcePath(), QStringLiteral(":/BuiltinDefaults.map"));
}

TEST_F(BuiltinDefaultsTest, ModuleBlocksHoldTheDefaultsTheirDialogsStartWith)
{
    // Full paths with the value as stored text, so a different spelling of the same number counts
    // as a change.
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"Substrel:ComputeResultNorm:ResultFileName", "ResultNorm.tsr"},
        {"Substrel:2DStatistics:Unit", "2"},
        {"Sonivar:ConfigDlg:DefaultFrequencies",
         "100,125,160,200,250,315,400,500,630,800,1000,1250,1600,2000,2500,3150,4000,5000"},
        {"Ingrevo:Threshold:ThresholdValue", "5000,15000"},
        {"Ingrevo:Threshold:Material00:Type", "Fluid"},
        {"Ingrevo:Threshold:Material00:Name", "Undefined"},
        {"Ingrevo:Threshold:Material01:Name", "Manual"},
        {"Ingrevo:Threshold:Material02:Type", "Solid"},
        // The woven panel opens on its predefined weaves.
        {"Textavo:GUI:WeaveMode", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.getString(QString::fromLatin1(c.key)).toStdString(), c.value) << c.key;
    // Two thresholds, 5000 and 15000, cut the value range into three parts, which Material00 to
    // Material02 fill.
    EXPECT_FALSE(map.contains(QStringLiteral("Ingrevo:Threshold:Material03")))
        << "one material more than there are thresholds";
    // The entry compared as text above must also split at the comma into two numbers. Exact
    // comparison works because doubles hold these whole numbers exactly.
    EXPECT_EQ(map.getDoubleVector(QStringLiteral("Ingrevo:Threshold:ThresholdValue")), (std::vector<double>{5000, 15000}));
}

TEST_F(BuiltinDefaultsTest, AssignedCommandsShareOneConstituentMaterialsBlock)
{
    for (const char* command : sharingCommands) {
        EXPECT_DOUBLE_EQ(map.getDouble(materialsKey(command, "Temperature")), 293.15) << command;
        EXPECT_EQ(map.getUnit(materialsKey(command, "Temperature")), QStringLiteral("K")) << command;
    }
    // Equal values above could still come from separate copies. Writing through one command's path
    // and seeing the change under every listed command, and at the top level, shows that they
    // share a single block.
    map.put(materialsKey("Hydrelo:SolveFluent", "Material07:Name"), QStringLiteral("Changed"));
    for (const char* command : sharingCommands)
        EXPECT_EQ(map.getString(materialsKey(command, "Material07:Name")), QStringLiteral("Changed")) << command;
    EXPECT_EQ(map.getString(QStringLiteral("ConstituentMaterials:Material07:Name")), QStringLiteral("Changed"));
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
}

// The element life-time settings keep one permeability vector per material
// ID 1 to 15: only material 1 is porous.
TEST_F(BuiltinDefaultsTest, ElementLifeTimePermeabilitiesMakeMaterialOnePorous)
{
    map.push(QStringLiteral("Colamer-Element:LifeTimeSinglePass:Permeabilities"));
    // The loop below would not notice a sixteenth entry, so the count is checked first.
    EXPECT_EQ(map.childNames(false).size(), 15);
    for (int id = 1; id <= 15; ++id) {
        // These names are not padded with zeros: MaterialID1 here, in contrast to Material01 in
        // the constituent materials.
        const QString key = QStringLiteral("MaterialID%1").arg(id);
        // The three components are equal. The comparison is exact, so the stored text has to parse
        // to the same double as the literal 1e-10.
        const double k = id == 1 ? 1e-10 : 0.0;
        EXPECT_EQ(map.getDoubleVector(key), (std::vector<double>{k, k, k})) << id;
    }
    map.pop(1);
}

// The filter dialogs open with both particle radii the same as the diameter.
TEST_F(BuiltinDefaultsTest, FilterRadiusModesStartAsTheParticleDiameter)
{
    for (const char* command : {"Colamer:Efficiency", "Colamer:LifeTimeSinglePass", "Colamer:LifeTimeMultiPass",
                                "Colamer-Element:LifeTimeSinglePass"}) {
        // Each command has a ParticleDistribution block of its own path, so all four are looked
        // up. The trailing colon lets the entry name follow directly, as in
        // "Colamer:Efficiency:ParticleDistribution:CollisionRadius".
        const QString block = QString::fromLatin1(command) + QStringLiteral(":ParticleDistribution:");
        EXPECT_EQ(map.getString(block + QStringLiteral("CollisionRadius")).toStdString(), "NONE") << command;
        EXPECT_EQ(map.getString(block + QStringLiteral("DepositionRadius")).toStdString(), "NONE") << command;
    }
}

TEST_F(BuiltinDefaultsTest, ConstituentMaterialsHoldDocumentedDefaults)
{
    // Keys are relative to ConstituentMaterials, which is pushed before the loop. Values and units
    // are compared as text: "5e-06" must not become "0.000005", and the two spellings "W/(mK)" and
    // "W/(m K)" are distinct. An empty unit means that getUnit must return an empty string.
    const struct
    {
        const char* key;
        const char* value;
        const char* unit;
    } cases[] = {
        {"Temperature", "293.15", "K"},
        {"TemperatureUnit", "1", ""},
        {"SurfaceTension", "0.07275", ""},
        {"ContactAngleMode", "CONSTANT_CA", ""},
        {"ContactAngle", "40", ""},
        {"ReplacedFluid:Fluid", "Air", ""},
        {"InvadingFluid:Fluid", "Water", ""},
        {"InvadingFluid:Wettability", "Wetting", ""},
        {"ReplacedFluid:SolidProperties:Density", "0", "kg/m^3"},
        {"InvadingFluid:FluidProperties:Density", "998.234", "kg/m^3"},
        {"InvadingFluid:FluidProperties:Viscosity", "0.001", "kg/(ms)"},
        {"InvadingFluid:Permeability:Type", "NotDefined", ""},
        {"ReplacedFluid:MechanicalProperties:AllowThermalExpansion", "false", ""},
        {"ReplacedFluid:MechanicalProperties:YoungsModulus", "0", "GPa"},
        {"ReplacedFluid:ThermalConductivity:Beta", "0.599", "W/(mK)"},
        {"ReplacedFluid:ElectricalConductivity:Type", "NotDefined", ""},
        {"InvadingFluid:DiffusionCoefficient:Diffusivity", "2.025e-09", "m^2/s"},
        {"InvadingFluid:ContactAngle:ContactAngle", "40", ""},
        {"InvadingFluid:ContactAngle:SolidCurvatureType", "CURVED", ""},
        {"InvadingFluid:ContactAngle:SolidCurvatureRadius", "0", ""},
        {"Material00:Name", "Air", ""},
        {"Material00:Type", "Fluid", ""},
        {"Material00:Information", "", ""},
        {"Material00:FluidProperties:Density", "1.204", "kg/m^3"},
        {"Material00:FluidProperties:Viscosity", "1.834e-05", "kg/(ms)"},
        {"Material00:ThermalConductivity:Beta", "0.0257", "W/(m K)"},
        {"Material00:ElectricalConductivity:Beta", "0", "S/m"},
        {"Material00:DiffusionCoefficient:Diffusivity", "NotDefined", "m^2/s"},
        {"Material00:MechanicalProperties:Current", "1", ""},
        {"Material00:MechanicalProperties:MaterialLaw1:Name", "Isotropic", ""},
        {"Material00:MechanicalProperties:MaterialLaw1:AllowThermalExpansion", "true", ""},
        {"Material01:Name", "Glass", ""},
        {"Material01:Type", "Solid", ""},
        {"Material01:SolidProperties:Density", "2580", "kg/m^3"},
        {"Material01:Permeability:Type", "Isotropic", ""},
        {"Material01:Permeability:Permeability", "0", "m^2"},
        {"Material01:MechanicalProperties:MaterialLaw1:Type", "Isotropic", ""},
        {"Material01:MechanicalProperties:MaterialLaw1:YoungsModulus", "72", "GPa"},
        {"Material01:MechanicalProperties:MaterialLaw1:PoissonsRatio", "0.22", "1"},
        {"Material01:MechanicalProperties:MaterialLaw1:ThermalExpansion", "5e-06", "1/K"},
        {"Material01:ThermalConductivity:Beta", "1.28", "W/(mK)"},
        {"Material01:ElectricalConductivity:Beta", "0", "S/m"},
        {"Material01:DiffusionCoefficient:Diffusivity", "0", "m^2/s"},
        {"Material01:ContactAngle:ContactAngle", "40", ""},
        {"Material04:Name", "Manual", ""},
        {"Material04:Type", "Solid", ""},
        {"Material04:SolidProperties:Density", "0", "kg/m^3"},
        {"Material04:MechanicalProperties:MaterialLaw1:YoungsModulus", "0", "GPa"},
        {"Material04:ThermalConductivity:Beta", "0", "W/(mK)"},
    };
    map.push(QStringLiteral("ConstituentMaterials"));
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // Presence is checked separately because an expected empty value, such as that of
        // Material00:Information, would not show by itself that the key exists.
        EXPECT_TRUE(map.contains(key)) << c.key;
        EXPECT_EQ(map.getString(key), QString::fromLatin1(c.value)) << c.key;
        EXPECT_EQ(map.getUnit(key), QString::fromLatin1(c.unit)) << c.key;
    }
    // This key is relative too, so the check must come before the pop. Afterwards it would look
    // under the wrong path, where finding nothing proves little. Material00 is a fluid and has no
    // contact angle block, while the solid Material01 does.
    EXPECT_FALSE(map.contains(QStringLiteral("Material00:ContactAngle")));
    map.pop(1);
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
}

TEST_F(BuiltinDefaultsTest, ColorOptionsHoldTheUserAndBlackBackgroundTables)
{
    struct Row {
        int id;
        const char* user;
        const char* black;
    };
    // A sample of six of the sixteen material IDs. The user colour is expected in two tables,
    // MaterialColors and MaterialColorsUser, and the black one in MaterialColorsBlack.
    const Row rows[] = {
        {0, "255,255,255", "0,0,0"},     {1, "255,0,0", "255,255,255"},   {5, "200,0,200", "0,240,0"},
        {8, "0,0,0", "0,0,128"},         {11, "220,200,140", "240,0,240"}, {15, "80,80,80", "240,240,240"},
    };
    const QString base = QStringLiteral("Tessaro:ColorOptions:");
    for (const Row& row : rows) {
        // Pads the ID to two digits in base 10, so 5 becomes "05" and the key ends in
        // "Material05RGB"; 11 stays as it is.
        const QString id = QStringLiteral("%1").arg(row.id, 2, 10, QLatin1Char('0'));
        const QString rgb = QStringLiteral("Material") + id + QStringLiteral("RGB");
        EXPECT_EQ(map.getString(base + "MaterialColors:" + rgb), QString::fromLatin1(row.user)) << row.id;
        EXPECT_EQ(map.getString(base + "MaterialColorsUser:" + rgb), QString::fromLatin1(row.user)) << row.id;
        EXPECT_EQ(map.getString(base + "MaterialColorsBlack:" + rgb), QString::fromLatin1(row.black)) << row.id;
    }
    // Visibility is checked for all sixteen IDs: 0 starts hidden and 1 to 15 start visible.
    for (int id = 0; id < 16; ++id) {
        const QString key = base + QStringLiteral("MaterialVisibility:Material%1Visible").arg(id, 2, 10, QLatin1Char('0'));
        // Checked before the value because ID 0 expects false, which a lookup of a missing key
        // might also return.
        ASSERT_TRUE(map.contains(key)) << id;
        EXPECT_EQ(map.getBool(key), id != 0) << id;
    }
    // The colours in use start as the user-defined scheme, with the same white background as the
    // user table. The black table carries no background entry of its own.
    EXPECT_EQ(map.getString(base + "MaterialColors:Scheme"), QStringLiteral("USER_DEFINED"));
    EXPECT_EQ(map.getString(base + "MaterialColors:BackgroundRGB"), QStringLiteral("255,255,255"));
    EXPECT_EQ(map.getString(base + "MaterialColorsUser:BackgroundRGB"), QStringLiteral("255,255,255"));
    EXPECT_FALSE(map.contains(base + "MaterialColorsBlack:BackgroundRGB"));
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
}

TEST_F(BuiltinDefaultsTest, GlassAndManualMaterialsRepeatTheirFirstBlock)
{
    const QString glass = blockText(map, QStringLiteral("ConstituentMaterials:Material01"));
    const QString manual = blockText(map, QStringLiteral("ConstituentMaterials:Material04"));
    // Guards for the loop below: if both blocks were empty or alike, its comparisons would pass
    // without showing which material a block repeats.
    ASSERT_TRUE(glass.contains(QStringLiteral("Glass")));
    ASSERT_TRUE(manual.contains(QStringLiteral("Manual")));
    EXPECT_NE(glass, manual);
    for (int id = 2; id <= 15; ++id) {
        const QString prefix = QStringLiteral("ConstituentMaterials:Material%1").arg(id, 2, 10, QLatin1Char('0'));
        // IDs 2 and 3 must match the glass block and 4 to 15 the manual one; for 4 the block is
        // compared with itself. The text includes names, so the copies must agree in those as
        // well.
        EXPECT_EQ(blockText(map, prefix), id <= 3 ? glass : manual) << prefix.toStdString();
    }
}

TEST_F(BuiltinDefaultsTest, TopLevelBlocksFollowTheModuleOrder)
{
    // The start-up settings grow from this file, so its block order is the
    // order in which a fresh map lists its modules.
    QFile file(BuiltinDefaults::resourcePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList blocks;
    // The raw file is scanned because the order of its lines is what counts here. Only an opening
    // tag in the first column is taken as a top-level block, so an indented nested tag is passed
    // over.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith('<') && !line.startsWith("</")) {
            // Takes the text between the angle brackets: in "<Sonivar>" the closing one is at
            // index 8, so seven characters are copied from index 1.
            const QString name = QString::fromLatin1(line.mid(1, line.indexOf('>') - 1));
            // A block may be opened more than once in the file; its first appearance sets its
            // place in the order.
            if (!blocks.contains(name))
                blocks.append(name);
        }
    }
    const QStringList expected = {
        QStringLiteral("ConstituentMaterials"), QStringLiteral("Sonivar"), QStringLiteral("Stratavo"),
        QStringLiteral("Caldovar"), QStringLiteral("Osmivar"), QStringLiteral("Tensivar"),
        QStringLiteral("Emitrex"), QStringLiteral("Nemavo"), QStringLiteral("Filomant"),
        QStringLiteral("Colamer"), QStringLiteral("Colamer-Element"), QStringLiteral("Hydrelo"),
        QStringLiteral("RuziriDevo"), QStringLiteral("Solidra"), QStringLiteral("Substrel"),
        QStringLiteral("Tessaro"), QStringLiteral("Psammel"), QStringLiteral("Cancelo"),
        QStringLiteral("Ingrevo"), QStringLiteral("Chartane"), QStringLiteral("Rugavo"),
        QStringLiteral("Lacuvar"), QStringLiteral("Morvane"), QStringLiteral("Imbuvar"),
        QStringLiteral("Textavo"), QStringLiteral("KeyFrameVideoCMD"), QStringLiteral("VideoDialog")};
    EXPECT_EQ(blocks, expected) << blocks.join(QLatin1Char(' ')).toStdString();
}

TEST(BuiltinDefaultsLoadTest, CorruptDefaultsAreRefusedWithLoggedMessage)
{
    const auto folder = testing::testDir() / "corrupt";
    std::filesystem::create_directories(folder);
    // The first file opens a block and never closes it. The second assigns A to A:B:C, a place
    // inside A itself, which would make the block contain itself. The third is valid, and
    // missing.map is deliberately not written here, so that opening it fails.
    testing::writeFile(folder / "open.map", "<Block>\n  Key 1\n");
    testing::writeFile(folder / "cycle.map", "<A>\n  <B>\n    K 1\n  </B>\n</A>\nA:B:C =assignment= A\n");
    testing::writeFile(folder / "good.map", "Key 1\n");
    const QString dir = QString::fromStdString(folder.string());

    // A refused assignment names the line; the other two messages are known whole.
    const struct
    {
        QString path;
        std::string expected;
    } cases[] = {
        {dir + "/open.map", "BuiltinMap corrupt: Syntax error in map: missing </Block>\n\n"},
        {dir + "/missing.map",
         "BuiltinMap corrupt: Could not open file '" + (dir + "/missing.map").toStdString() + "' for reading.\n\n"},
        {dir + "/cycle.map", ""},
    };

    Capture capture;
    // The logger is given a pointer to a local object, so the callback has to be removed before
    // capture goes out of scope. Only EXPECT checks follow for that reason: a failing ASSERT would
    // return early and skip the removal.
    const int id = addLogCallback(&capture);
    setLogCallbacksEnabled(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        capture.received.clear();
        // A new map for each file, so that neither entries nor an error flag carry over from the
        // case before.
        SettingsMap map;
        EXPECT_FALSE(BuiltinDefaults::load(map, c.path));
        if (!c.expected.empty()) {
            EXPECT_EQ(capture.received, c.expected);
        } else {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix without scanning the rest of the text.
            EXPECT_EQ(capture.received.rfind("BuiltinMap corrupt: Syntax error in map: ", 0), 0u) << capture.received;
            EXPECT_TRUE(capture.received.ends_with("\n\n")) << capture.received;
        }
    }

    capture.received.clear();
    SettingsMap map;
    // A valid file must load without a word in the log; capture was cleared above so that the last
    // refusal's message does not count here.
    EXPECT_TRUE(BuiltinDefaults::load(map, dir + "/good.map"));
    EXPECT_TRUE(capture.received.empty());
    setLogCallbacksEnabled(false);
    removeLogCallback(id);
    EXPECT_EQ(BuiltinDefaults::corruptExitCode, -1);
}

}  // namespace
}  // namespace tessaro
