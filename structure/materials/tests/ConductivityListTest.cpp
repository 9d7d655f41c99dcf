/*
 * Exercises a list of conductivity records, one per fluid, together with its current index and its
 * two text forms in a SettingsMap. The tests fill a list by hand or from map text, then look at
 * the entries, the index and the message of the check. Reading and writing work at a prefix
 * relative to the map's current one, so several tests also look at what happens to keys around
 * that prefix. The index counts from 0 in code but from 1 in the text and in messages.
 */
#include "structure/materials/ConductivityList.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// Parses the text into a new map. A parse error is reported with the map's own error text but does
// not stop the test, so later expectations may fail as a consequence.
SettingsMap mapOf(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

ConductivityProperty isotropic(const QString& name, double k)
{
    ConductivityProperty p;
    p.setName(name);
    p.setIsotropic(k);
    return p;
}

TEST(ConductivityListTest, FindOrAddAppendsMissingFluidAsNotDefined)
{
    ConductivityList list;
    EXPECT_FALSE(list.isDefined());
    EXPECT_EQ(list.currentIndex(), 0);

    // An empty name is stored as "Undefined", and appending this first entry is what makes the
    // list defined.
    ConductivityProperty& first = list.findOrAdd(QString());
    EXPECT_EQ(first.name(), QStringLiteral("Undefined"));
    EXPECT_EQ(first.state(), PropertyState::NotDefined);
    EXPECT_TRUE(list.isDefined());
    EXPECT_EQ(list.currentIndex(), 0);

    // The empty name now finds the entry added above instead of appending a second one, so the
    // count stays 1.
    list.findOrAdd(QString()).setIsotropic(1.0);
    EXPECT_EQ(list.count(), 1);

    // Appending moves the current index to the new entry, here from 0 to 1.
    list.findOrAdd(QStringLiteral("Air"));
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentIndex(), 1);
    // A match leaves the current index alone; names compare with case.
    list.findOrAdd(QStringLiteral("Undefined"));
    EXPECT_EQ(list.currentIndex(), 1);
    list.findOrAdd(QStringLiteral("air"));
    EXPECT_EQ(list.count(), 3);
}

TEST(ConductivityListTest, SetCurrentReplacesEntryAtCurrentIndex)
{
    ConductivityList list;
    list.add(isotropic(QStringLiteral("Air"), 1.0));
    list.add(isotropic(QStringLiteral("Water"), 2.0));
    // The index has to be chosen before setCurrent, which overwrites the whole entry it points at,
    // name included; entry 0 must survive.
    list.setCurrentIndex(1);
    list.setCurrent(isotropic(QStringLiteral("Oil"), 3.0));
    EXPECT_EQ(list.entry(0).name(), QStringLiteral("Air"));
    EXPECT_EQ(list.entry(1).name(), QStringLiteral("Oil"));
}

TEST(ConductivityListTest, CheckNeedsValidIndexAndValidEntries)
{
    QString message;
    ConductivityList empty;
    // An empty list has no valid index: the default 0 is printed as 1 against a range whose upper
    // end is the count 0.
    EXPECT_FALSE(empty.check(message));
    EXPECT_EQ(message, QStringLiteral("The current property index 1 is out of the allowed range [1 , 0]."));

    ConductivityList list;
    // The failing entry comes first on purpose: the valid one after it must not clear the message.
    list.add(isotropic(QStringLiteral("Air"), -1.0));
    list.add(isotropic(QStringLiteral("Water"), 2.0));
    message = QStringLiteral("untouched");
    EXPECT_FALSE(list.check(message));
    EXPECT_EQ(message, QStringLiteral("A negative conductivity is not allowed."));

    // Every failing entry replaces the message: the last one is reported.
    ConductivityProperty badType = isotropic(QStringLiteral("Oil"), 1.0);
    badType.setType(QStringLiteral("Cubic"));
    list.add(badType);
    EXPECT_FALSE(list.check(message));
    EXPECT_EQ(message, QStringLiteral("The type must be 'Isotropic', 'TransverseIsotropic' or 'Orthotropic'."));

    // With three entries index 3 is one past the end and is printed as 4. The entries still hold
    // faults, yet the message names the index, so the range fault takes precedence over the entry
    // messages.
    list.setCurrentIndex(3);
    EXPECT_FALSE(list.check(message));
    EXPECT_EQ(message, QStringLiteral("The current property index 4 is out of the allowed range [1 , 3]."));

    ConductivityList good;
    good.add(isotropic(QStringLiteral("Air"), 0.5));
    message = QStringLiteral("untouched");
    EXPECT_TRUE(good.check(message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
}

TEST(ConductivityListTest, ListFormEndsAtFirstMissingNumber)
{
    // Fluid2 is missing, so reading stops after Fluid1 and Fluid3 is never picked up, although its
    // block is complete.
    SettingsMap map = mapOf(QStringLiteral("K:Fluid1:Type Isotropic\nK:Fluid1:Beta 1\n"
                                           "K:Fluid3:Type Isotropic\nK:Fluid3:Beta 3\n"));
    ConductivityList list;
    list.read(map, 5, QStringLiteral("K"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.entry(0).value(0), 1.0);
    EXPECT_TRUE(list.isDefined());
    // Without "Current" the index is -1 and the check names index 0.
    EXPECT_EQ(list.currentIndex(), -1);
    QString message;
    EXPECT_FALSE(list.check(message));
    EXPECT_EQ(message, QStringLiteral("The current property index 0 is out of the allowed range [1 , 1]."));

    // The data-base form always starts at the first entry.
    ConductivityList db;
    // A stale index is set first so that the 0 expected below shows that reading resets it.
    db.setCurrentIndex(5);
    SettingsMap dbMap = mapOf(QStringLiteral("K:Fluid1:Type Isotropic\nK:Fluid1:Parameter None\n"
                                             "K:Fluid1:Conductivity 2\nK:Fluid2:Type Isotropic\n"
                                             "K:Fluid2:Parameter None\nK:Fluid2:Conductivity 4\n"));
    db.readDataBase(dbMap, 5, QStringLiteral("K"));
    ASSERT_EQ(db.count(), 2);
    EXPECT_EQ(db.currentIndex(), 0);
    EXPECT_EQ(db.entry(1).value(0), 4.0);
    // In the data-base form "Parameter None" gives FixedTemp, where the material form gives
    // Manual.
    EXPECT_EQ(db.entry(1).state(), PropertyState::FixedTemp);
}

TEST(ConductivityListTest, SingleFormReadsOneEntryAtPrefix)
{
    SettingsMap map = mapOf(QStringLiteral("Material04:Type Porous\nMaterial04:Name Felt\nMaterial04:Fluid Air\n"
                                           "Material04:ThermalConductivity:Type Isotropic\n"
                                           "Material04:ThermalConductivity:Beta 0.04\n"));
    ConductivityList list;
    // The old entry and an index beyond the new end make the effect visible: reading replaces the
    // entries but leaves the index at 2. The list form above sets it to -1 instead when "Current"
    // is absent.
    list.add(isotropic(QStringLiteral("Old"), 9.0));
    list.setCurrentIndex(2);
    list.read(map, 5, QStringLiteral("Material04:ThermalConductivity"));
    ASSERT_EQ(list.count(), 1);
    // The conductivity block has no name of its own; it comes from "Fluid" of the porous parent
    // material, not from the parent's "Name".
    EXPECT_EQ(list.entry(0).name(), QStringLiteral("Air"));
    EXPECT_EQ(list.entry(0).value(0), 0.04);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_TRUE(list.isDefined());
}

TEST(ConductivityListTest, UndefinedListWritesNothing)
{
    SettingsMap map = mapOf(QStringLiteral("K:Fluid1:Type Isotropic\nK:Fluid1:Beta 1\n"));
    // The snapshot guards against a write that clears the old block first: for an undefined list
    // the existing keys must survive both forms.
    const QString before = map.toText(false, false);
    ConductivityList list;
    list.write(map, QStringLiteral("K"));
    list.writeDataBase(map, QStringLiteral("K"));
    EXPECT_EQ(map.toText(false, false).toStdString(), before.toStdString());
}

TEST(ConductivityListTest, WriteReplacesWholeBlock)
{
    // The same key names are placed at the root and, after the push, below Outer:K. A write that
    // removed keys by name without regard to the prefix would damage the root copy, which the last
    // expectation would catch.
    SettingsMap map = mapOf(QStringLiteral("Current 3\nFluid1:Beta 1\nFluid2:Beta 2\nFluid3:Type Isotropic\n"
                                           "Fluid3:Beta 3\nStray 1\n"));
    map.push(QStringLiteral("Outer"));
    map.readString(QStringLiteral("K:Current 3\nK:Fluid1:Beta 1\nK:Fluid2:Beta 2\nK:Fluid3:Beta 3\nK:Stray 1\n"));
    ConductivityList list;
    list.add(isotropic(QStringLiteral("Air"), 0.5));
    ConductivityProperty second;
    second.setOrthotropic(1.0, 2.0, 3.0);
    list.add(second);
    // Index 1 is written as "Current 2" and must come back as 1.
    list.setCurrentIndex(1);
    list.write(map, QStringLiteral("K"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("Outer"));
    EXPECT_FALSE(map.contains(QStringLiteral("K:Fluid3")));
    EXPECT_FALSE(map.contains(QStringLiteral("K:Stray")));
    // Entering the prefix makes toText list the keys relative to K. The pop below returns to
    // Outer, which the following read needs to find K.
    map.push(QStringLiteral("K"));
    EXPECT_EQ(map.toText(false, false).toStdString(),
              std::string("Current 2\nFluid1:Type Isotropic\nFluid1:Beta 0.5 [W/(m K)]\n"
                             "Fluid2:Type Orthotropic\nFluid2:Beta:InDirection 1 [W/(m K)]\n"
                             "Fluid2:Beta:Orthogonal1 2 [W/(m K)]\nFluid2:Beta:Orthogonal2 3 [W/(m K)]\n"));
    map.pop(1);

    ConductivityList back;
    back.read(map, 5, QStringLiteral("K"));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.currentIndex(), 1);
    EXPECT_EQ(back.entry(1).type(), QStringLiteral("Orthotropic"));
    EXPECT_EQ(back.entry(1).value(2), 3.0);
    // The map outside the prefix is untouched.
    map.resetPrefix();
    EXPECT_TRUE(map.contains(QStringLiteral("Fluid3:Beta")));
}

TEST(ConductivityListTest, DataBaseFormRoundTrips)
{
    ConductivityList list;
    ConductivityProperty& air = list.findOrAdd(QStringLiteral("Air"));
    // Assigning a new record replaces the NotDefined state that findOrAdd gave the entry. The
    // reference is last used before the next findOrAdd extends the list.
    air = ConductivityProperty();
    air.setName(QStringLiteral("Air"));
    air.setParameter(QStringLiteral("Temperature"));
    air.setTable({{0.0, {0.024, 0.024, 0.024}}, {100.0, {0.031, 0.031, 0.031}}});
    list.findOrAdd(QStringLiteral("Water")) = isotropic(QStringLiteral("Water"), 0.6);

    SettingsMap map;
    list.writeDataBase(map, QStringLiteral("Material1:ThermalConductivity"));
    // No index is stored in this form, in line with its reader, which starts at the first entry.
    EXPECT_FALSE(map.contains(QStringLiteral("Material1:ThermalConductivity:Current")));

    ConductivityList back;
    back.readDataBase(map, 5, QStringLiteral("Material1:ThermalConductivity"));
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.entry(0).name(), QStringLiteral("Air"));
    EXPECT_EQ(back.entry(0).state(), PropertyState::TempRange);
    EXPECT_EQ(back.entry(0).table().getTable(), list.entry(0).table().getTable());
    EXPECT_EQ(back.entry(1).name(), QStringLiteral("Water"));
    EXPECT_EQ(back.entry(1).state(), PropertyState::FixedTemp);
    EXPECT_EQ(back.entry(1).value(0), 0.6);
}

TEST(ConductivityListTest, ContainsMatchingEntry)
{
    ConductivityList list;
    ConductivityProperty air;
    air.setIsotropic(0.026);
    ConductivityProperty water;
    water.setTransverseIsotropic(0.6, 0.5);
    list.add(air);
    list.add(water);
    ConductivityProperty probe;
    // 0.6000001 differs from 0.6 by about 1.7e-7 relative and still matches, while 0.51 against
    // 0.5 is 2 percent off.
    probe.setTransverseIsotropic(0.6000001, 0.5);
    EXPECT_TRUE(list.contains(probe));
    probe.setTransverseIsotropic(0.6, 0.51);
    EXPECT_FALSE(list.contains(probe));
    // The value equals the main direction of the water record, but the types differ, so it is no
    // match.
    probe.setIsotropic(0.6);
    EXPECT_FALSE(list.contains(probe));
    EXPECT_FALSE(ConductivityList().contains(air));
}

}  // namespace
}  // namespace tessaro
