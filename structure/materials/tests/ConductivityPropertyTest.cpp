/*
 * Exercises one conductivity record: a table of rows, each a temperature with three components,
 * plus a type, a parameter, a state, a unit and a current temperature. Values are looked up in the
 * table at the current temperature, and a look-up that fails yields 0 and shows in the state. The
 * tests therefore set table and temperature first, then read values, and then look at the state.
 * Records also pass through a SettingsMap in three ways: the material form with one value per
 * direction, the data-base form with whole tables, and numbered solver keys that are only written.
 */
#include "structure/materials/ConductivityProperty.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tessaro {
namespace {

using Values = ConductivityProperty::Values;
using Table = ConductivityProperty::Table;

// Parses the text into a new map; a parse error is reported but the test goes on with whatever map
// results.
SettingsMap mapOf(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

// Looks up the three components at the record's current temperature. The record is passed by
// reference and not copied, so a state change caused by the look-up stays visible to the caller.
Values valuesOf(ConductivityProperty& p)
{
    return {p.value(0), p.value(1), p.value(2)};
}

TEST(ConductivityPropertyTest, ShapeSettersFillOneRowAtCurrentTemperature)
{
    ConductivityProperty p;
    // The temperature must be set before the values: the setter puts its single row at the current
    // temperature, here 40 instead of the default 20.
    p.setTemperature(40.0);
    p.setOrthotropic(1.0, 2.0, 3.0);
    EXPECT_EQ(p.type(), QStringLiteral("Orthotropic"));
    EXPECT_EQ(p.value(1), 2.0);
    EXPECT_EQ(p.table().getTable(), (Table{{40.0, {1.0, 2.0, 3.0}}}));

    // The second argument fills both orthogonal components, so 4 and 5 become 4, 5, 5.
    p.setTransverseIsotropic(4.0, 5.0);
    EXPECT_EQ(p.type(), QStringLiteral("TransverseIsotropic"));
    EXPECT_EQ(valuesOf(p), (Values{4.0, 5.0, 5.0}));

    p.setIsotropic(6.0);
    EXPECT_EQ(p.type(), QStringLiteral("Isotropic"));
    EXPECT_EQ(valuesOf(p), (Values{6.0, 6.0, 6.0}));
    EXPECT_EQ(p.state(), PropertyState::Manual);

    ConductivityProperty undefined;
    // A record marked NotDefined ignores the shape setter: neither the value nor the state
    // changes. To give such a record values, replace it or change its state first.
    undefined.setState(PropertyState::NotDefined);
    undefined.setIsotropic(3.0);
    EXPECT_EQ(undefined.value(0), 0.0);
    EXPECT_EQ(undefined.state(), PropertyState::NotDefined);
}

TEST(ConductivityPropertyTest, ResetKeepsUnitOfElectricalRecord)
{
    // The block name "Electrical" switches the unit to S/m while reading; there is no unit in the
    // text.
    SettingsMap map = mapOf(QStringLiteral("Electrical:Type Isotropic\nElectrical:Beta 5\n"));
    ConductivityProperty p;
    p.read(map, 5, QStringLiteral("Electrical"));
    EXPECT_EQ(p.unit(), QStringLiteral("S/m"));
    EXPECT_EQ(p.value(0), 5.0);
    p.setName(QStringLiteral("Air"));
    p.setParameter(QStringLiteral("Temperature"));
    p.setOrthotropic(1.0, 2.0, 3.0);
    // Everything set above falls back to its default, with a single zero row at 20 degrees, except
    // the unit. A new record would instead have the thermal unit.
    p.reset();
    EXPECT_EQ(p.unit(), QStringLiteral("S/m"));
    EXPECT_EQ(p.type(), QStringLiteral("Isotropic"));
    EXPECT_EQ(p.name(), QStringLiteral("Undefined"));
    EXPECT_EQ(p.parameter(), QStringLiteral("None"));
    EXPECT_EQ(p.table().getTable(), (Table{{20.0, {0.0, 0.0, 0.0}}}));
    EXPECT_EQ(ConductivityProperty().unit(), QStringLiteral("W/(m K)"));
}

TEST(ConductivityPropertyTest, CheckAcceptsOnlyConsistentRecords)
{
    using Setup = std::function<void(ConductivityProperty&)>;
    const QString mainDir = QStringLiteral("A negative conductivity in the main direction is not allowed.");
    const QString perpendicular =
        QStringLiteral("A negative conductivity perpendicular to the main direction is not allowed.");
    struct Case {
        const char* what;
        Setup setup;
        QString message;  // empty: valid
    };
    // One fault per record, so that each message can be tied to its cause. Zero is accepted; only
    // values below it are refused.
    const Case cases[] = {
        {"default", [](ConductivityProperty&) {}, QString()},
        {"zero values", [](ConductivityProperty& p) { p.setOrthotropic(0.0, 0.0, 0.0); }, QString()},
        {"not defined, bad type, no rows",
         [](ConductivityProperty& p) {
             // NotDefined lets the record pass although its type is unknown and its table is
             // empty, so neither of these is reported for such a record.
             p.setState(PropertyState::NotDefined);
             p.setType(QStringLiteral("Anisotropic"));
             p.setTable({});
         },
         QString()},
        {"bad type", [](ConductivityProperty& p) { p.setType(QStringLiteral("Anisotropic")); },
         QStringLiteral("The type must be 'Isotropic', 'TransverseIsotropic' or 'Orthotropic'.")},
        {"no rows before parameter",
         [](ConductivityProperty& p) {
             // The parameter is a permitted one, which leaves the empty table as the fault to
             // report.
             p.setParameter(QStringLiteral("Temperature"));
             p.setTable({});
         },
         QStringLiteral("No conductivity value specified.")},
        {"negative isotropic", [](ConductivityProperty& p) { p.setIsotropic(-1.0); },
         QStringLiteral("A negative conductivity is not allowed.")},
        {"negative transverse main", [](ConductivityProperty& p) { p.setTransverseIsotropic(-1.0, 1.0); }, mainDir},
        {"negative transverse orthogonal", [](ConductivityProperty& p) { p.setTransverseIsotropic(1.0, -1.0); },
         perpendicular},
        {"negative orthotropic main", [](ConductivityProperty& p) { p.setOrthotropic(-1.0, 1.0, 1.0); }, mainDir},
        {"negative second orthogonal", [](ConductivityProperty& p) { p.setOrthotropic(1.0, 1.0, -1.0); },
         perpendicular},
        {"transverse ignores third component",
         [](ConductivityProperty& p) {
             // The row is set directly because setTransverseIsotropic would copy the second value
             // into the third. The negative third component passes, since this type uses two
             // values only.
             p.setType(QStringLiteral("TransverseIsotropic"));
             p.setTable({{20.0, {1.0, 1.0, -1.0}}});
         },
         QString()},
        {"bad parameter", [](ConductivityProperty& p) { p.setParameter(QStringLiteral("Pressure")); },
         QStringLiteral("The 'Parameter' must be 'None' or 'Temperature'.")},
    };
    for (const Case& c : cases) {
        ConductivityProperty p;
        c.setup(p);
        // The preset text shows that a valid record leaves the caller's message alone, so callers
        // cannot take a non-empty message as a sign of failure.
        QString message = QStringLiteral("untouched");
        EXPECT_EQ(p.check(message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("untouched") : c.message) << c.what;
    }
}

TEST(ConductivityPropertyTest, CheckUsesValueAtCurrentTemperature)
{
    ConductivityProperty p;
    p.setState(PropertyState::TempRange);
    // At 10 degrees the value is 1 and the record passes in spite of the negative first row. At 2
    // degrees interpolation gives -1 + 2 * 2 / 10 = -0.6, which fails.
    p.setTable({{0.0, {-1.0, -1.0, -1.0}}, {10.0, {1.0, 1.0, 1.0}}});
    p.setTemperature(10.0);
    QString message;
    EXPECT_TRUE(p.check(message));
    p.setTemperature(2.0);
    EXPECT_FALSE(p.check(message));
    EXPECT_EQ(message, QStringLiteral("A negative conductivity is not allowed."));
    // Outside the table the look-up yields 0, which passes.
    p.setTemperature(50.0);
    EXPECT_TRUE(p.check(message));
    // The failed look-up has turned TempRange into OutOfRange, so the state, not the check, tells
    // a real 0 from a missing value.
    EXPECT_EQ(p.state(), PropertyState::OutOfRange);
}

TEST(ConductivityPropertyTest, ReadsMaterialFormOfEveryRelease)
{
    struct Case {
        const char* text;
        int release;
        PropertyState state;
        const char* type;
        Values values;
    };
    // From release 5 on "Type" decides which keys are read, and it may hold a state instead of a
    // shape: with NotDefined the Beta of 3 is ignored. An unknown or absent type falls back to
    // isotropic and reads the plain Beta.
    const Case cases[] = {
        {"C:Beta 2.5\n", 4, PropertyState::Manual, "Isotropic", {2.5, 2.5, 2.5}},
        {"C:Beta NotDefined\n", 4, PropertyState::NotDefined, "Isotropic", {0.0, 0.0, 0.0}},
        // Before release 5 "Type" is not looked at.
        {"C:Type Orthotropic\nC:Beta 1\n", 3, PropertyState::Manual, "Isotropic", {1.0, 1.0, 1.0}},
        {"C:Type OutOfRange\n", 5, PropertyState::OutOfRange, "Isotropic", {0.0, 0.0, 0.0}},
        {"C:Type NotDefined\nC:Beta 3\n", 5, PropertyState::NotDefined, "Isotropic", {0.0, 0.0, 0.0}},
        {"C:Type Isotropic\nC:Beta 3\n", 5, PropertyState::Manual, "Isotropic", {3.0, 3.0, 3.0}},
        {"C:Type TransverseIsotropic\nC:Beta:InDirection 4\nC:Beta:Orthogonal 2\n", 5, PropertyState::Manual,
         "TransverseIsotropic", {4.0, 2.0, 2.0}},
        {"C:Type Orthotropic\nC:Beta:InDirection 1\nC:Beta:Orthogonal1 2\nC:Beta:Orthogonal2 3\n", 6,
         PropertyState::Manual, "Orthotropic", {1.0, 2.0, 3.0}},
        {"C:Type Anisotropic\nC:Beta 7\n", 5, PropertyState::Manual, "Isotropic", {7.0, 7.0, 7.0}},
        {"C:Beta 7\n", 5, PropertyState::Manual, "Isotropic", {7.0, 7.0, 7.0}},
    };
    for (const Case& c : cases) {
        SettingsMap map = mapOf(QString::fromLatin1(c.text));
        // Each case needs a new record, because the expected row of the sentinel states is the
        // default one at 20 degrees.
        ConductivityProperty p;
        p.read(map, c.release, QStringLiteral("C"));
        EXPECT_EQ(p.state(), c.state) << c.text;
        EXPECT_EQ(p.type(), QString::fromLatin1(c.type)) << c.text;
        EXPECT_EQ(p.temperature(), 20.0) << c.text;
        // Sentinel states keep the default table.
        ASSERT_EQ(p.table().size(), 1u) << c.text;
        EXPECT_EQ(p.table().firstPoint(), (ConductivityProperty::Table::value_type{20.0, c.values})) << c.text;
        EXPECT_EQ(p.unit(), QStringLiteral("W/(m K)")) << c.text;
        // Falling back from an unknown type or finding no "Type" key must not be recorded as an
        // error in the map.
        EXPECT_FALSE(map.hasError()) << c.text << map.errorText().toStdString();
    }
}

TEST(ConductivityPropertyTest, MaterialFormTakesFluidNameOfPorousParent)
{
    // The parent's "Type" decides whether its fluid is used: the porous material passes on Air and
    // not its own name Foam, while the solid one has a fluid too but leaves the record Undefined.
    SettingsMap map = mapOf(QStringLiteral("Material02:Type Porous\nMaterial02:Name Foam\nMaterial02:Fluid Air\n"
                                           "Material02:ThermalConductivity:Type Isotropic\n"
                                           "Material02:ThermalConductivity:Beta 0.03\n"
                                           "Material03:Type Solid\nMaterial03:Fluid Water\n"
                                           "Material03:ElectricalConductivity:Beta 1e6\n"));
    ConductivityProperty porous;
    porous.read(map, 5, QStringLiteral("Material02:ThermalConductivity"));
    EXPECT_EQ(porous.name(), QStringLiteral("Air"));
    EXPECT_EQ(porous.value(0), 0.03);

    ConductivityProperty solid;
    solid.read(map, 5, QStringLiteral("Material03:ElectricalConductivity"));
    EXPECT_EQ(solid.name(), QStringLiteral("Undefined"));
    // Only the bare block name "Electrical" gives the electrical unit.
    EXPECT_EQ(solid.unit(), QStringLiteral("W/(m K)"));
    EXPECT_EQ(solid.value(0), 1e6);
}

TEST(ConductivityPropertyTest, WritesMaterialFormOfEachType)
{
    struct Case {
        std::function<void(ConductivityProperty&)> setup;
        QString expected;  // flat text in creation order
    };
    // The shape decides the key names: one Beta, Orthogonal for a shared value, or Orthogonal1 and
    // Orthogonal2. The two sentinel states write "Type" alone, so no number can be mistaken for a
    // measured value.
    const Case cases[] = {
        {[](ConductivityProperty& p) { p.setIsotropic(0.5); }, QStringLiteral("C:Type Isotropic\nC:Beta 0.5 [W/(m K)]\n")},
        {[](ConductivityProperty& p) { p.setTransverseIsotropic(2.0, 1.0); },
         QStringLiteral("C:Type TransverseIsotropic\nC:Beta:InDirection 2 [W/(m K)]\nC:Beta:Orthogonal 1 [W/(m K)]\n")},
        {[](ConductivityProperty& p) { p.setOrthotropic(1.0, 2.0, 3.0); },
         QStringLiteral("C:Type Orthotropic\nC:Beta:InDirection 1 [W/(m K)]\nC:Beta:Orthogonal1 2 [W/(m K)]\n"
                        "C:Beta:Orthogonal2 3 [W/(m K)]\n")},
        {[](ConductivityProperty& p) { p.setState(PropertyState::NotDefined); }, QStringLiteral("C:Type NotDefined\n")},
        {[](ConductivityProperty& p) { p.setState(PropertyState::OutOfRange); }, QStringLiteral("C:Type OutOfRange\n")},
        // A table record whose temperature lies outside its table is written
        // as out of range, not as a conductivity of 0.
        {[](ConductivityProperty& p) {
             // The record still has its default temperature of 20 degrees, beyond the last row at
             // 10.
             p.setTable({{0.0, {1.0, 1.0, 1.0}}, {10.0, {2.0, 2.0, 2.0}}});
             p.setState(PropertyState::TempRange);
         },
         QStringLiteral("C:Type OutOfRange\n")},
        {[](ConductivityProperty& p) {
             // At 20 degrees, halfway between the rows, the value is 1 + 2 * 10 / 20 = 2. The
             // material form stores this single value, so the table itself is lost in writing.
             p.setState(PropertyState::TempRange);
             p.setTable({{10.0, {1.0, 1.0, 1.0}}, {30.0, {3.0, 3.0, 3.0}}});
         },
         QStringLiteral("C:Type Isotropic\nC:Beta 2 [W/(m K)]\n")},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ConductivityProperty p;
        c.setup(p);
        p.write(map, QStringLiteral("C"));
        EXPECT_EQ(map.toText(false, false).toStdString(), c.expected.toStdString());
    }
}

TEST(ConductivityPropertyTest, MaterialFormRoundTrips)
{
    // The values are compared exactly, so the written text must keep enough digits; the
    // orthotropic case spans 1e-3 to 2e5 to cover small and large numbers.
    for (int type = 0; type < 3; ++type) {
        ConductivityProperty p;
        if (type == 0)
            p.setIsotropic(0.25);
        else if (type == 1)
            p.setTransverseIsotropic(3.5, 1.25);
        else
            p.setOrthotropic(1e-3, 2e5, 7.0);
        SettingsMap map;
        p.write(map, QStringLiteral("Material01:ThermalConductivity"));
        ConductivityProperty back;
        back.read(map, 5, QStringLiteral("Material01:ThermalConductivity"));
        EXPECT_EQ(back.type(), p.type());
        EXPECT_EQ(valuesOf(back), valuesOf(p));
    }
}

TEST(ConductivityPropertyTest, ReadsDataBaseForm)
{
    struct Case {
        const char* text;
        int release;
        const char* type;
        const char* parameter;
        PropertyState state;
        Table rows;
    };
    // The first case has three temperatures but one conductivity, which leaves one row. A record
    // without any numbers still reads as a table with TempRange, since reading does not look
    // anything up.
    const Case cases[] = {
        // Rows up to the shortest list.
        {"Type Isotropic\nParameter Temperature\nTemperature 10,20,30\nConductivity 1.5\n", 5, "Isotropic",
         "Temperature", PropertyState::TempRange, {{10.0, {1.5, 1.5, 1.5}}}},
        // Without "Parameter" the record is a table.
        {"Type Isotropic\nTemperature 0,100\nConductivity 1,2\n", 5, "Isotropic", "Temperature",
         PropertyState::TempRange, {{0.0, {1.0, 1.0, 1.0}}, {100.0, {2.0, 2.0, 2.0}}}},
        {"Type Isotropic\n", 5, "Isotropic", "Temperature", PropertyState::TempRange, {}},
        {"Type TransverseIsotropic\nTemperature 0,50\nConductivity:InDirection 4,5\nConductivity:Orthogonal 1,2\n", 5,
         "TransverseIsotropic", "Temperature", PropertyState::TempRange,
         {{0.0, {4.0, 1.0, 1.0}}, {50.0, {5.0, 2.0, 2.0}}}},
        {"Type Orthotropic\nParameter None\nConductivity:InDirection 1\nConductivity:Orthogonal1 2\n"
         "Conductivity:Orthogonal2 3\n",
         5, "Orthotropic", "None", PropertyState::FixedTemp, {{20.0, {1.0, 2.0, 3.0}}}},
        // Release 4 knows only isotropic data-base records.
        {"Type Orthotropic\nParameter None\nConductivity 6\nConductivity:InDirection 1\n", 4, "Isotropic", "None",
         PropertyState::FixedTemp, {{20.0, {6.0, 6.0, 6.0}}}},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        // The outer prefix makes the keys land below Outer. The reader has to resolve its path
        // from there and leave the prefix as it found it.
        map.push(QStringLiteral("Outer"));
        // Nested tags give the same keys as a path joined by colons, so the block is found as
        // Material1:ThermalConductivity.
        map.readString(QStringLiteral("<Material1>\n<ThermalConductivity>\n") + QString::fromLatin1(c.text) +
                       QStringLiteral("</ThermalConductivity>\n</Material1>\n"));
        ConductivityProperty p;
        p.readDataBase(map, c.release, QStringLiteral("Material1:ThermalConductivity"));
        EXPECT_EQ(map.currentPrefix(), QStringLiteral("Outer")) << c.text;
        EXPECT_EQ(p.type(), QString::fromLatin1(c.type)) << c.text;
        EXPECT_EQ(p.parameter(), QString::fromLatin1(c.parameter)) << c.text;
        EXPECT_EQ(p.state(), c.state) << c.text;
        EXPECT_EQ(p.table().getTable(), c.rows) << c.text;
        EXPECT_EQ(p.name(), QStringLiteral("Undefined")) << c.text;
    }
}

TEST(ConductivityPropertyTest, DataBaseTableWithoutRowsFailsCheck)
{
    SettingsMap map = mapOf(QStringLiteral("Type Isotropic\n"));
    ConductivityProperty p;
    // An empty prefix reads the keys at the map's current position.
    p.readDataBase(map, 5, QString());
    QString message;
    EXPECT_FALSE(p.check(message));
    EXPECT_EQ(message, QStringLiteral("No conductivity value specified."));
    EXPECT_EQ(p.value(0), 0.0);
    // Right after reading, such a record is in state TempRange; using its empty table has turned
    // this into NotDefined. The record would pass a check in that state, so the failure has to be
    // picked up from the first one.
    EXPECT_EQ(p.state(), PropertyState::NotDefined);
}

TEST(ConductivityPropertyTest, DataBaseTableIsLookedUpAfterTemperatureIsSet)
{
    SettingsMap map = mapOf(QStringLiteral("Name Copper\nType Orthotropic\nTemperature 100,300\n"
                                           "Conductivity:InDirection 400,380\nConductivity:Orthogonal1 200,180\n"
                                           "Conductivity:Orthogonal2 100,60\n"));
    ConductivityProperty p;
    p.readDataBase(map, 5, QString());
    EXPECT_EQ(p.name(), QStringLiteral("Copper"));
    // Read at 20 degrees without comparing; the look-up finds it outside.
    EXPECT_EQ(p.state(), PropertyState::TempRange);
    EXPECT_EQ(p.minTemperature(), 100.0);
    EXPECT_EQ(p.maxTemperature(), 300.0);
    // 150 lies a quarter of the way from 100 to 300, so the main value is 400 - 0.25 * 20 = 395,
    // and the others are 200 - 5 = 195 and 100 - 10 = 90.
    p.setTemperature(150.0);
    EXPECT_EQ(valuesOf(p), (Values{395.0, 195.0, 90.0}));
    // Going back to a temperature outside the table must not leave the values of the previous
    // look-up behind: all three become 0.
    p.setTemperature(20.0);
    EXPECT_EQ(p.state(), PropertyState::OutOfRange);
    EXPECT_EQ(valuesOf(p), (Values{0.0, 0.0, 0.0}));
}

TEST(ConductivityPropertyTest, WritesDataBaseForm)
{
    // The old block belongs to another shape. Writing an isotropic record must remove its
    // direction keys, or a later reader would find both forms side by side.
    SettingsMap map = mapOf(QStringLiteral("M:Name Old\nM:Conductivity:InDirection 9\nM:Conductivity:Orthogonal 9\n"));
    ConductivityProperty p;
    p.setName(QString());
    p.setParameter(QStringLiteral("Temperature"));
    // Rows are written as parallel lists, temperatures in one key and conductivities in another,
    // so the order of the numbers ties them together. The unit follows the whole list once.
    p.setTable({{0.0, {1.0, 1.0, 1.0}}, {50.5, {2.0, 2.0, 2.0}}});
    p.writeDataBase(map, QStringLiteral("M"));
    EXPECT_EQ(p.name(), QStringLiteral("Undefined"));
    EXPECT_EQ(map.currentPrefix(), QString());
    // The old name stays: "Name" is only written for a named record.
    EXPECT_EQ(map.toText(false, true).toStdString(),
              std::string("M:Conductivity 1,2 [W/(m K)]\nM:Name Old\nM:Parameter Temperature\n"
                             "M:Temperature 0,50.5 [Celsius]\nM:Type Isotropic\n"));

    ConductivityProperty fixed;
    fixed.setName(QStringLiteral("Steel"));
    // With the default parameter None no "Temperature" key is written, and the single row is
    // stored as plain numbers.
    fixed.setTransverseIsotropic(40.0, 30.0);
    SettingsMap out;
    fixed.writeDataBase(out, QStringLiteral("M"));
    EXPECT_EQ(out.toText(false, false).toStdString(),
              std::string("M:Name Steel\nM:Parameter None\nM:Type TransverseIsotropic\n"
                             "M:Conductivity:InDirection 40 [W/(m K)]\nM:Conductivity:Orthogonal 30 [W/(m K)]\n"));

    ConductivityProperty back;
    back.readDataBase(out, 5, QStringLiteral("M"));
    EXPECT_EQ(back.name(), QStringLiteral("Steel"));
    // The state does not survive the round trip: a record filled by a setter is Manual, but
    // reading "Parameter None" gives FixedTemp. The values and the name do.
    EXPECT_EQ(back.state(), PropertyState::FixedTemp);
    EXPECT_EQ(valuesOf(back), (Values{40.0, 30.0, 30.0}));
}

TEST(ConductivityPropertyTest, MatchesWithinRelativeTolerance)
{
    // Only the third component varies, so a mismatch in the cases below comes from that one alone.
    auto orthotropicOf = [](double k3) {
        ConductivityProperty p;
        p.setOrthotropic(1, 2, k3);
        return p;
    };
    auto isotropicOf = [](double k) {
        ConductivityProperty p;
        p.setIsotropic(k);
        return p;
    };
    struct Case {
        const char* what;
        ConductivityProperty reference;
        ConductivityProperty other;
        bool matches;
    };
    ConductivityProperty transverse;
    transverse.setTransverseIsotropic(1, 2);
    ConductivityProperty transverseOther = transverse;
    // The second orthogonal value of a transversely isotropic record is not compared.
    transverseOther.setTable({{20.0, {1, 2, 9}}});
    // The limit is relative and lies between the first two cases: 0.00001 / 3 is about 3.3e-6 and
    // fails, 0.000001 / 3 is about 3.3e-7 and passes. A zero on one side matches only a zero on
    // the other, so even 1e-30 is refused.
    const Case cases[] = {
        {"3.3e-6 apart", orthotropicOf(3), orthotropicOf(3.00001), false},
        {"3.3e-7 apart", orthotropicOf(3), orthotropicOf(3.000001), true},
        {"both zero", isotropicOf(0), isotropicOf(0), true},
        {"zero reference", isotropicOf(0), isotropicOf(1e-30), false},
        {"zero other", isotropicOf(1), isotropicOf(0), false},
        {"types differ", isotropicOf(1), orthotropicOf(1), false},
        {"transverse ignores third value", transverse, transverseOther, true},
    };
    for (const Case& c : cases) {
        // The case is const, while a comparison looks values up and may change the state of the
        // record it is called on, so it runs on a copy.
        ConductivityProperty reference = c.reference;
        EXPECT_EQ(reference.matches(c.other), c.matches) << c.what;
    }

    // Each record is looked up at its own temperature.
    ConductivityProperty table;
    table.setState(PropertyState::TempRange);
    table.setTable({{10.0, {1, 1, 1}}, {30.0, {3, 3, 3}}});
    table.setTemperature(25.0);
    // At 25 degrees the table gives 1 + 2 * 15 / 20 = 2.5, equal to the other record, which stays
    // at its own 20 degrees.
    EXPECT_TRUE(table.matches(isotropicOf(2.5)));
    // 40 is past the last row, so the table now yields 0 and no longer matches 2.5.
    table.setTemperature(40.0);
    EXPECT_FALSE(table.matches(isotropicOf(2.5)));
    EXPECT_EQ(table.state(), PropertyState::OutOfRange);
}

TEST(ConductivityPropertyTest, WritesSolverKeysOfItsType)
{
    // Both records go into one map; the number added to each key keeps them apart, and it need not
    // be consecutive.
    SettingsMap map;
    ConductivityProperty isotropic;
    isotropic.setIsotropic(0.5);
    EXPECT_FALSE(isotropic.isAnisotropic());
    // The solver keys have no isotropic form: the record is written as transversely isotropic with
    // the same value twice, although isAnisotropic is false. Unlike the other forms, these keys
    // carry no unit.
    isotropic.writeSolverKeys(map, 0);
    ConductivityProperty orthotropic;
    orthotropic.setOrthotropic(1, 2, 3);
    EXPECT_TRUE(orthotropic.isAnisotropic());
    orthotropic.writeSolverKeys(map, 12);
    EXPECT_EQ(map.toText(false, false).toStdString(),
              "Type0 TransverseIsotropicHeat\nConductivityInDirection0 0.5\nConductivityOrthogonal0 0.5\n"
              "Type12 OrthotropicHeat\nConductivityX12 1\nConductivityY12 2\nConductivityZ12 3\n");
}

TEST(ConductivityPropertyTest, TableStartsResetAndCopiesByValue)
{
    ConductivityTable table;
    // A fixed size is expected from the start, so records can be used by index without adding them
    // first; the loop relies on each one having a row to look up.
    ASSERT_EQ(table.size(), 16u);
    for (ConductivityProperty& record : table) {
        EXPECT_EQ(record.type(), QStringLiteral("Isotropic"));
        EXPECT_DOUBLE_EQ(record.value(0), 0.0);
    }
    // Index 15 is the last valid one of the 16 records.
    table[15].setOrthotropic(1, 2, 3);
    ConductivityTable copy = table;
    // The original is changed after the copy was made. If both shared their records, the copy
    // would turn isotropic as well and its third value would be 9 instead of 3.
    table[15].setIsotropic(9.0);
    EXPECT_EQ(copy[15].type(), QStringLiteral("Orthotropic"));
    EXPECT_DOUBLE_EQ(copy[15].value(2), 3.0);
    EXPECT_DOUBLE_EQ(table[15].value(2), 9.0);
}

}  // namespace
}  // namespace tessaro
