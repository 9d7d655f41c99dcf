/*
 * Tests the group that treats many inputs as one: it passes read, write, check, layout and mode on
 * to its members, and groups can be nested. A small recording input stands in for real widgets, so
 * the tests can see what reached each member. They follow the key prefixes through nested groups,
 * the joining of check messages and the counting of rows.
 */
#include "gui/inputs/InputGroup.h"

#include "core/settings/SettingsMap.h"

#include <QGridLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Writes its number under its key, remembers what it read, fails its check
// on demand and records where it was placed.
struct Probe : DialogInput
{
    // The probe adds itself to its group, whereas a nested group has to be added by hand.
    Probe(InputGroup* group, QString key, int rows = 1)
        : key(std::move(key))
        , rows(rows)
    {
        group->add(this);
    }
    void write(SettingsMap& map) override { map.put(key, number); }
    void read(SettingsMap& map) override { readValue = map.getInt(key); }
    bool check(QString& message) override
    {
        if (failText.isEmpty())
            return true;
        message = failText;
        return false;
    }
    void addToLayout(QGridLayout*, int row, int column) override { placedAt = {row, column}; }
    int rowCount() override { return rows; }
    void setGUIMode(Mode m) override { mode = m; }

    QString key;
    int rows;
    int number = 7;
    // Differs from the numbers written in the tests, so a read that never happened would be
    // noticed.
    int readValue = -1;
    QString failText;
    std::pair<int, int> placedAt{-1, -1};
    Mode mode = Active;
};

TEST(InputGroupTest, EmptyGroupDoesNothing)
{
    InputGroup group(nullptr);
    SettingsMap map;
    group.write(map);
    group.read(map);
    EXPECT_TRUE(map.keys(false).isEmpty());
    // Compared with a new map, so the test makes no assumption about what a prefix looks like at
    // the start.
    EXPECT_EQ(map.currentPrefix(), SettingsMap().currentPrefix());
    QString message = "old";
    EXPECT_TRUE(group.check(message));
    // A check that passes still clears text left over from an earlier one.
    EXPECT_EQ(message, "");
    EXPECT_EQ(group.rowCount(), 0);
}

TEST(InputGroupTest, NestedPrefixesResolveOuterThenInner)
{
    InputGroup outer(nullptr, "B");
    Probe top(&outer, "Top");
    InputGroup inner(nullptr, "A");
    outer.add(&inner);
    Probe deep(&inner, "Deep");
    deep.number = 3;
    // One prefix may hold two levels: the key below becomes B, then C, then D, then the name.
    InputGroup twoLevels(nullptr, "C:D");
    outer.add(&twoLevels);
    Probe deeper(&twoLevels, "Deeper");

    SettingsMap map;
    outer.write(map);
    EXPECT_EQ(map.getInt("B:Top"), 7);
    EXPECT_EQ(map.getInt("B:A:Deep"), 3);
    EXPECT_EQ(map.getInt("B:C:D:Deeper"), 7);
    // Prefixes set on the way in must be taken back, or later keys in the same map would land
    // below them.
    EXPECT_EQ(map.currentPrefix(), SettingsMap().currentPrefix());

    map.put("B:A:Deep", 11);
    outer.read(map);
    EXPECT_EQ(deep.readValue, 11);
    EXPECT_EQ(top.readValue, 7);
    EXPECT_EQ(deeper.readValue, 7);

    // An explicit prefix replaces the group's own.
    SettingsMap other;
    // The call starts at the inner group, so the outer B plays no part and X:Y takes the place of
    // A.
    inner.write(other, "X:Y");
    EXPECT_EQ(other.getInt("X:Y:Deep"), 3);
    EXPECT_FALSE(other.contains("A"));
    EXPECT_EQ(other.currentPrefix(), SettingsMap().currentPrefix());
}

TEST(InputGroupTest, CheckRunsAllMembersAndJoinsTheirMessages)
{
    InputGroup group(nullptr);
    Probe first(&group, "a");
    Probe passing(&group, "b");
    Probe second(&group, "c");
    first.failText = "first is wrong";
    second.failText = "second is wrong";
    QString message;
    // The check does not stop at the first failure. Each failing member adds its text and a line
    // break, in the order of adding; the passing one adds nothing.
    EXPECT_FALSE(group.check(message));
    EXPECT_EQ(message, "first is wrong\nsecond is wrong\n");

    first.failText.clear();
    second.failText.clear();
    EXPECT_TRUE(group.check(message));
    EXPECT_EQ(message, "");
}

TEST(InputGroupTest, MembersFillSuccessiveRowsOfOneColumn)
{
    InputGroup group(nullptr);
    Probe a(&group, "a", 1);
    Probe b(&group, "b", 3);
    Probe c(&group, "c", 2);
    // 1 + 3 + 2 rows. Starting at row 4, the second member follows at 4 + 1 = 5 and the third at 5
    // + 3 = 8.
    EXPECT_EQ(group.rowCount(), 6);
    QGridLayout grid;
    group.addToLayout(&grid, 4, 2);
    EXPECT_EQ(a.placedAt, std::make_pair(4, 2));
    EXPECT_EQ(b.placedAt, std::make_pair(5, 2));
    EXPECT_EQ(c.placedAt, std::make_pair(8, 2));

    // Probes start out Active, so finding Fixed shows that the call arrived.
    group.setGUIMode(Fixed);
    EXPECT_EQ(a.mode, Fixed);
    EXPECT_EQ(c.mode, Fixed);
}

}  // namespace
}  // namespace tessaro
