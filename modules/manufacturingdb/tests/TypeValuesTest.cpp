/*
 * Checks how parameter lists of machine and material types, and of the items that use them, are
 * filled, written, read back and refused. Most tests parse a short settings text and compare what
 * the reader made of it; one writes a definition first, so writer and reader are checked against
 * each other. Refusals and missing values are checked through the log, which a LogCapture collects
 * while the reader runs. The last tests read whole materials with nested sections, where the
 * prefix of the map decides which section a reader starts from.
 */
#include "modules/manufacturingdb/TypeValues.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "core/text/TextFormat.h"
#include "modules/manufacturingdb/ItemKind.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <stdexcept>

namespace tessaro {
namespace {

// Parses a settings text with one key and value per line. A parse failure is reported with the
// error text of the map but does not end the test, so the caller goes on with whatever was read.
SettingsMap mapOf(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

TEST(ItemKindTest, FoldersPrefixesAndNumbers)
{
    EXPECT_EQ(itemKindToDirectory(MaterialTypeKind), QStringLiteral("MaterialTypes"));
    EXPECT_EQ(itemKindToPrefix(MaterialKind), QStringLiteral("Material"));
    // Written with try and FAIL because EXPECT_THROW would check only the exception type, while
    // the message text is tested here as well. FAIL leaves the test at once if nothing is thrown.
    try {
        itemKindToPrefix(3);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Illegal enum value for conversion to prefix string");
    }
    EXPECT_THROW(itemKindToDirectory(-1), std::logic_error);
    // The number is padded to at least two digits and never cut: 7 becomes 07, but 100 keeps its
    // three digits.
    EXPECT_EQ(twoDigitNumber(7), QStringLiteral("07"));
    EXPECT_EQ(twoDigitNumber(100), QStringLiteral("100"));
    // A spelling that is not recognised leaves the output argument untouched, so the starting
    // value Ordinal survives the lower-case text and is replaced only by BOOLEAN.
    ValueKind kind = Ordinal;
    parseValueKind(QStringLiteral("continuous"), kind);
    EXPECT_EQ(kind, Ordinal);
    parseValueKind(QStringLiteral("BOOLEAN"), kind);
    EXPECT_EQ(kind, Boolean);
    // An unknown value kind gives an empty text, unlike an unknown item kind, which throws.
    EXPECT_EQ(valueKindText(5), QString());
}

TEST(TypeValuesTest, MachineTypeRoundTrip)
{
    TypeValues type;
    type.define(QStringLiteral("Carding"), QStringLiteral("card"), 2, QStringLiteral("MachineType"),
                QStringLiteral("Name"));
    type.setParameter(QStringLiteral("Speed"), QStringLiteral("belt"), QStringLiteral("1"), QStringLiteral("50"),
                      QStringLiteral("10"), Continuous, QStringLiteral("m/min"));
    // setParameter takes no index; the calls fill the list in turn. The second call returns 2,
    // while Layers is found at index 1 after the round trip, so the result is one above the index.
    EXPECT_EQ(type.setParameter(QStringLiteral("Layers"), QString(), QStringLiteral("1"), QStringLiteral("9"),
                                QStringLiteral("3"), Ordinal, QString()),
              2);
    SettingsMap map;
    // The second argument picks the section: 1 writes below MachineType, and 0, used at the end of
    // this test, writes below MaterialType. The names passed here are the ones written, which is
    // why the second file says Felt although the object was defined as Carding.
    type.writeTypeFile(map, 1, QStringLiteral("Carding"), QStringLiteral("card"));
    EXPECT_EQ(map.getString(QStringLiteral("Header:Creator")), QStringLiteral("Orvantis GmbH"));
    // Minimum and maximum are stored as one value joined by a comma, and the reader has to split
    // them again.
    EXPECT_EQ(map.getString(QStringLiteral("MachineType:Parameter01:Range")), QStringLiteral("1,50"));

    // Going through text covers the writer and parser of the map too, so a value that survives
    // only in memory would be noticed.
    SettingsMap reread = mapOf(map.toText(true, false));
    TypeValues back;
    ASSERT_TRUE(back.readMachineType(reread));
    EXPECT_EQ(back.itemName(), QStringLiteral("Carding"));
    EXPECT_EQ(back.description(), QStringLiteral("card"));
    ASSERT_EQ(back.paramCount(), 2);
    const ItemParameter& p = back.parameter(1);
    EXPECT_EQ(p.name, QStringLiteral("Layers"));
    EXPECT_EQ(p.valueKind, Ordinal);
    EXPECT_EQ(p.rangeMin, QStringLiteral("1"));
    EXPECT_EQ(p.rangeMax, QStringLiteral("9"));
    EXPECT_EQ(back.parameter(0).unit, QStringLiteral("m/min"));
    EXPECT_EQ(back.dirForWriting(), QStringLiteral("MachineTypes"));

    SettingsMap web;
    type.writeTypeFile(web, 0, QStringLiteral("Felt"), QString());
    EXPECT_EQ(web.getString(QStringLiteral("MaterialType:MaterialTypeName")), QStringLiteral("Felt"));
}

// Each text must make the read return false and log the given fragment. The cases are a count of
// 0, a count that is no number, a count of 2 with only the first parameter named, and a count of
// 100. The third message speaks of index 2, so messages number the parameters from 1.
TEST(TypeValuesTest, BrokenDefinitionsAreRefused)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"MachineType:Name A\nMachineType:ParamCount 0",
         "Read type parameters\n The file corresponding to type A seems to be corrupt\nType A does not contain any "
         "parameters "},
        {"MachineType:Name A\nMachineType:ParamCount x", "Type A does not contain any parameters "},
        {"MachineType:Name A\nMachineType:ParamCount 2\nMachineType:Parameter01:Name P\n",
         "The parameter with the index 2 does not contain a parameter name\n"},
        // More parameters than the file holds keys: damage, not a list to size.
        {"MachineType:Name A\nMachineType:ParamCount 100\nMachineType:Parameter01:Name P\n",
         "Type A does not contain any parameters "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case keeps the message of an earlier case from satisfying a later
        // check. It has to exist before the read that logs.
        testing::LogCapture log;
        SettingsMap map = mapOf(QString::fromLatin1(c.text));
        TypeValues type;
        EXPECT_FALSE(type.readMachineType(map));
        // The third case announces two parameters, hence the bound of 2. After the case with 100
        // it proves that no list of that size is left behind.
        EXPECT_LE(type.paramCount(), 2);
        EXPECT_NE(log.qtext().indexOf(QString::fromLatin1(c.message)), -1) << log.text();
    }
}

TEST(TypeValuesTest, EachMissingValueIsALineOfItsOwn)
{
    // The keys carry no section name because readValues works at the current prefix, which is the
    // root for a newly parsed map. A missing Value does not make the read fail; it is only logged.
    SettingsMap map = mapOf(QStringLiteral("ParamCount 2\nParameter01:Name P\nParameter02:Name Q\n"));
    TypeValues values;
    testing::LogCapture log;
    ASSERT_TRUE(values.readValues(map));
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Parameter Phad no Value\n")), -1) << log.text();
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Parameter Qhad no Value\n")), -1) << log.text();
}

TEST(TypeValuesTest, RangesAndValueKinds)
{
    SettingsMap map = mapOf(QStringLiteral(
        "MachineType:Name A\nMachineType:ParamCount 3\nMachineType:Parameter01:Name P\n"
        "MachineType:Parameter01:Range \"1,2,3\"\nMachineType:Parameter02:Name Q\nMachineType:Parameter02:Range 5\n"
        "MachineType:Parameter02:ValType continuous\nMachineType:Parameter03:Name R\n"
        "MachineType:Parameter03:Range \"1,3\"\nMachineType:Parameter03:ValType ORDINAL"));
    TypeValues type;
    ASSERT_TRUE(type.readMachineType(map));
    // Three parts leave P without a minimum and a single part leaves Q without a maximum, yet the
    // definition as a whole is accepted.
    EXPECT_TRUE(type.parameter(0).rangeMin.isEmpty());
    EXPECT_TRUE(type.parameter(1).rangeMax.isEmpty());
    EXPECT_EQ(type.parameter(1).valueKind, Continuous);
    type.parameter(2).value = QStringLiteral("2.9");
    // 2.9 is no integer and counts as 0 for an ordinal parameter.
    EXPECT_FALSE(TypeValues::isValueInRange(QStringLiteral("1"), QStringLiteral("3"), 2, type));
    // With the same value read as a continuous number, the bounds passed in decide: 2.9 lies
    // within 1 to 3 but not within 3 to 4, although the parameter's own Range is 1,3.
    type.parameter(2).valueKind = Continuous;
    EXPECT_TRUE(TypeValues::isValueInRange(QStringLiteral("1"), QStringLiteral("3"), 2, type));
    EXPECT_FALSE(TypeValues::isValueInRange(QStringLiteral("3"), QStringLiteral("4"), 2, type));

    // A range is a list: empty parts are dropped before the two are counted.
    const struct {
        // Without the empty parts, the first text leaves only 1, the second the pair 1 and 2, and
        // the third only 4. A single remaining part sets neither bound.
        const char* range;
        const char* min;
        const char* max;
    } lists[] = {{"\"1,\"", "", ""}, {"\"1,,2\"", "1", "2"}, {"\",4,\"", "", ""}};
    for (const auto& l : lists) {
        SettingsMap one = mapOf(QStringLiteral("MachineType:Name A\nMachineType:ParamCount 1\n"
                                               "MachineType:Parameter01:Name P\nMachineType:Parameter01:Range ") +
                                QLatin1String(l.range));
        TypeValues t;
        ASSERT_TRUE(t.readMachineType(one)) << l.range;
        EXPECT_EQ(t.parameter(0).rangeMin, QLatin1String(l.min)) << l.range;
        EXPECT_EQ(t.parameter(0).rangeMax, QLatin1String(l.max)) << l.range;
    }

    // Stepping back stops at the first parameter: from 0 it returns P again and the cursor stays
    // at 0. From the last index, 2, the same step gives Q at index 1.
    EXPECT_EQ(type.getCursor(), 0);
    EXPECT_EQ(type.previousParameter().name, QStringLiteral("P"));
    EXPECT_EQ(type.getCursor(), 0);
    EXPECT_EQ(type.moveCursorToLast(), 2);
    EXPECT_EQ(type.previousParameter().name, QStringLiteral("Q"));
}

class ObjectValuesTest : public testing::ManufacturingFixture {};

TEST_F(ObjectValuesTest, ReadsAWebWithItsSections)
{
    SettingsMap map;
    ASSERT_TRUE(map.readFile(path() + QStringLiteral("/Materials/Web1.txt")));
    // The constructor argument is 0 for the materials and 1 for the machine in these tests, the
    // same numbers writeTypeFile takes.
    ObjectValues web(0);
    // No embedded type: false, but the sections were read.
    EXPECT_FALSE(web.readMaterial(map));
    EXPECT_EQ(web.itemName(), QStringLiteral("Web1"));
    EXPECT_EQ(web.typeName(), QStringLiteral("Felt"));
    EXPECT_EQ(web.getMachineTypeName(), QStringLiteral("Carding"));
    ASSERT_EQ(web.paramCount(), 1);
    // The structural values replace the functional ones.
    EXPECT_EQ(web.parameter(0).name, QStringLiteral("Thickness"));
    EXPECT_EQ(web.parameter(0).value, QStringLiteral("1.5"));

    // The machine is read relative to the prefix, so the prefix is set explicitly instead of
    // relying on where readMaterial left it.
    map.resetPrefix();
    map.push(QStringLiteral("Material"));
    ObjectValues machine(1);
    ASSERT_TRUE(machine.readMachine(map));
    EXPECT_EQ(machine.parameter(0).name, QStringLiteral("Speed"));
    EXPECT_EQ(machine.parameter(0).value, QStringLiteral("12"));

    // Without functional values the web is refused even with complete structural ones.
    SettingsMap partial = mapOf(QStringLiteral("Material:Name W\nMaterial:StructuralParameters:ParamCount 1\n"
                                               "Material:StructuralParameters:Parameter01:Name T\n"
                                               "Material:StructuralParameters:Parameter01:Value 1\n"
                                               "Material:MachineType:Name M\nMaterial:MachineType:ParamCount 1\n"
                                               "Material:MachineType:Parameter01:Name T"));
    ObjectValues other(0);
    EXPECT_FALSE(other.readMaterial(partial));

    // A complete web with its embedded web type: the type's structural
    // definitions and own texts end up in the item.
    SettingsMap whole = mapOf(QStringLiteral("Material:Name W\nMaterial:MaterialTypeName Felt\n"
                                             "Material:FunctionalParameters:ParamCount 1\n"
                                             "Material:FunctionalParameters:Parameter01:Name F\n"
                                             "Material:FunctionalParameters:Parameter01:Value 2\n"
                                             "Material:StructuralParameters:ParamCount 1\n"
                                             "Material:StructuralParameters:Parameter01:Name T\n"
                                             "Material:StructuralParameters:Parameter01:Value 1\n"
                                             "Material:MaterialType:Name Felt\n"
                                             "Material:MaterialType:MachineTypeName Carding\n"
                                             "Material:MaterialType:StructuralParameters:ParamCount 1\n"
                                             "Material:MaterialType:StructuralParameters:Parameter01:Name T\n"
                                             "Material:MaterialType:StructuralParameters:Parameter01:Range 0,4\n"
                                             "Material:MaterialType:StructuralParameters:Parameter01:ValType ORDINAL"));
    ObjectValues complete(0);
    ASSERT_TRUE(complete.readMaterial(whole));
    // The text names the item W, but after the read itemName gives the type's name. Parameter T is
    // put together from two places: its value 1 comes from the item's own section, its maximum 4
    // and its kind from the embedded type.
    EXPECT_EQ(complete.itemName(), QStringLiteral("Felt"));
    EXPECT_EQ(complete.getMachineTypeName(), QStringLiteral("Carding"));
    EXPECT_EQ(complete.parameter(0).value, QStringLiteral("1"));
    EXPECT_EQ(complete.parameter(0).rangeMax, QStringLiteral("4"));
    EXPECT_EQ(complete.parameter(0).valueKind, Ordinal);
}

// With two parameters against one, takeValues throws and logs the name of the receiving item. Once
// b is defined again with two, the same call goes through.
TEST_F(ObjectValuesTest, TakeValuesNeedsEqualCounts)
{
    ObjectValues a(0);
    a.define(QStringLiteral("A"), QString(), 2, QStringLiteral("Material"), QStringLiteral("Name"));
    ObjectValues b(0);
    b.define(QStringLiteral("B"), QStringLiteral("desc"), 1, QStringLiteral("Material"), QStringLiteral("Name"));
    testing::LogCapture log;
    EXPECT_THROW(a.takeValues(b), CmdError);
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Error for the item  A")), -1) << log.text();
    b.define(QStringLiteral("B"), QStringLiteral("desc"), 2, QStringLiteral("Material"), QStringLiteral("Name"));
    // setValue fills the parameters in turn, so the second call sets index 1, the one checked in a
    // after the transfer.
    b.setValue(QStringLiteral("1"));
    b.setValue(QStringLiteral("2"));
    a.takeValues(b);
    EXPECT_EQ(a.parameter(1).value, QStringLiteral("2"));
    // The description travels along with the values; a was defined without one.
    EXPECT_EQ(a.description(), QStringLiteral("desc"));
}

}  // namespace
}  // namespace tessaro
