/*
 * Exercises SettingsMap in memory: a graph of numbered nodes in which a cursor, the prefix,
 * decides where relative keys start. The tests build small maps with put, push and assign, then
 * inspect them through getters, the name-ordered flat text or the node dump, which also shows ids
 * and links. Getters and text output work from the cursor, so several tests reset the prefix
 * before they check.
 */
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// dumpNodes prints to standard output, so the text is captured there. As it holds ids and links,
// two maps can be compared for identical structure and not only for equal values.
std::string dumpOf(const SettingsMap& map)
{
    ::testing::internal::CaptureStdout();
    map.dumpNodes();
    return ::testing::internal::GetCapturedStdout();
}

// Counts the id lines of the dump, which shows whether removed nodes are really gone. The search
// resumes one character after a hit so that the same hit is not found again.
int nodeCount(const SettingsMap& map)
{
    const std::string dump = dumpOf(map);
    int count = 0;
    for (std::size_t at = dump.find("node id = "); at != std::string::npos; at = dump.find("node id = ", at + 1))
        ++count;
    return count;
}

// Flat layout in name order, which makes the expected text independent of insertion order.
QString flat(const SettingsMap& map)
{
    return map.toText(false, true);
}

TEST(SettingsMap, FreshMapHoldsOnlyTheRootAndGivesId2Next)
{
    SettingsMap map;
    EXPECT_EQ(map.currentPrefix(), QString());
    EXPECT_EQ(dumpOf(map), "node 1:\nnode id = 1\n  left:\n   Base -1\n  right:\n  unit: \n");

    // Links are stored on both sides: the root lists K 2 on its right, node 2 lists K 1 on its
    // left. The value is a right entry too, with 0 in place of a node id.
    map.put("K", "v", "m");
    EXPECT_EQ(dumpOf(map),
              "node 1:\nnode id = 1\n  left:\n   Base -1\n  right:\n    K 2\n  unit: \n"
              "node 2:\nnode id = 2\n  left:\n   K 1\n  right:\n    v 0\n  unit: m\n");
}

TEST(SettingsMap, PushAndPopFollowColonComponents)
{
    SettingsMap map;
    map.push("A:B");
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("A:B"));
    map.pop(1);
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("A"));
    map.push("B");
    map.pop(QStringLiteral("A:B"));
    EXPECT_EQ(map.currentPrefix(), QString());

    map.push("");
    EXPECT_EQ(map.currentPrefix(), QString());
    map.pop(0);

    map.setPrefix("X:Y");
    map.replaceTop("Z");
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("X:Z"));
    map.put("K", 1);
    // Names are resolved from the cursor, so full paths need the root. X:Y exists although nothing
    // was put there, because moving the prefix creates the nodes.
    map.resetPrefix();
    EXPECT_TRUE(map.contains("X:Z:K"));
    EXPECT_TRUE(map.contains("X:Y"));
}

TEST(SettingsMap, PopBeyondTheStackReportsOnceAndReturnsToBase)
{
    SettingsMap map;
    map.push("A");
    map.push("B");
    ::testing::internal::CaptureStderr();
    // Two levels are open and three are popped: one message results, and the cursor ends at the
    // root, where the next put lands.
    map.pop(3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SettingsMap::pop() error: cannot pop empty prefix\n");
    EXPECT_EQ(map.currentPrefix(), QString());
    map.put("K", 1);
    EXPECT_TRUE(map.contains("K"));
    EXPECT_FALSE(map.contains("A:B:K"));
}

TEST(SettingsMap, PutSkipsEmptyKeyComponentsAndKeepsThePrefix)
{
    SettingsMap map;
    map.push("P");
    map.put("A::B", "1");
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("P"));
    EXPECT_EQ(map.getString("A:B"), QStringLiteral("1"));
    EXPECT_FALSE(map.hasError());
    map.resetPrefix();
    EXPECT_EQ(flat(map), QStringLiteral("P:A:B 1\n"));
}

// X and Y are two names of one node, so value, unit and sub-nodes appear under both. Removing Y
// takes away one name; removing the last name also reclaims Sub and leaves just the root.
TEST(SettingsMap, AssignedNamesShareOneNodeUntilBothAreRemoved)
{
    SettingsMap map;
    ASSERT_TRUE(map.assign("X", "Y"));
    map.put("Y", "7", "s");
    EXPECT_EQ(map.getString("X"), QStringLiteral("7"));
    EXPECT_EQ(map.getUnit("X"), QStringLiteral("s"));
    map.put("X:Sub", "1");
    EXPECT_TRUE(map.contains("Y:Sub"));

    map.remove("Y");
    EXPECT_FALSE(map.contains("Y"));
    EXPECT_TRUE(map.contains("X:Sub"));
    EXPECT_EQ(nodeCount(map), 3);  // root, X and Sub
    map.remove("X");
    EXPECT_EQ(nodeCount(map), 1);
    EXPECT_EQ(flat(map), QString());
}

// An alias inside its own target would make the node its own descendant, and a walk would never
// end. In the last case the target B does not exist before the call.
TEST(SettingsMap, AssignmentToAnAncestorOrItselfIsRefused)
{
    struct Case
    {
        const char* alias;
        const char* target;
    };
    for (const Case c : {Case{"A:B", "A"}, Case{"A:B:C", "A"}, Case{"B:C", "B"}}) {
        SCOPED_TRACE(c.alias);
        SettingsMap map;
        map.put("A:K", "1");
        EXPECT_FALSE(map.assign(c.alias, c.target));
        EXPECT_TRUE(map.hasError());
        EXPECT_TRUE(map.errorText().contains("refused"));
        EXPECT_EQ(map.currentPrefix(), QString());
        // Walks still end.
        EXPECT_FALSE(map.keys(true).isEmpty());
        EXPECT_FALSE(flat(map).isEmpty());
    }
}

TEST(SettingsMap, AliasThatHeldItsTargetBecomesTheTarget)
{
    SettingsMap map;
    map.put("A:B:K", "1");
    map.put("A:Other", "2");
    // The node of A:B has to outlive the old A that contained it. What remains is the root, that
    // node under the name A, and K; Other goes with the old block.
    ASSERT_TRUE(map.assign("A", "A:B"));
    EXPECT_EQ(map.getString("A:K"), QStringLiteral("1"));
    EXPECT_FALSE(map.contains("A:Other"));
    EXPECT_EQ(flat(map), QStringLiteral("A:K 1\n"));
    EXPECT_EQ(nodeCount(map), 3);
}

TEST(SettingsMap, AssigningTheSameNameTwiceChangesNothing)
{
    SettingsMap map;
    map.put("T:K", "1");
    ASSERT_TRUE(map.assign("A", "T"));
    const std::string before = dumpOf(map);
    ASSERT_TRUE(map.assign("A", "T"));
    EXPECT_EQ(dumpOf(map), before);
}

TEST(SettingsMap, RemoveReclaimsWhatBecomesUnreachable)
{
    SettingsMap map;
    map.put("A:X:K", "1");
    map.put("A:V", "2");
    ASSERT_TRUE(map.assign("Y", "A:X"));

    map.remove("Missing:Key");
    map.remove("A:Missing");
    EXPECT_FALSE(map.hasError());

    // X is still linked from Y, so it survives together with K, while A and V go.
    map.remove("A");
    EXPECT_FALSE(map.contains("A"));
    EXPECT_EQ(map.getString("Y:K"), QStringLiteral("1"));
    EXPECT_EQ(nodeCount(map), 3);  // root, X (now only Y) and K
}

TEST(SettingsMap, RemoveOfTheRootsOwnValueDropsTheEntry)
{
    SettingsMap map;
    map.push("K");
    map.resetPrefix();
    map.put("K", "v");
    map.push("K");
    // Seen from node K, the value text names the entry to remove. The value becomes empty but the
    // node stays.
    map.remove("v");  // the value entry of the node at the cursor
    map.resetPrefix();
    EXPECT_EQ(map.getString("K"), QString());
    EXPECT_TRUE(map.contains("K"));
}

TEST(SettingsMap, PutOnABlockReclaimsItsSubNodes)
{
    SettingsMap map;
    map.put("A:B", "1");
    ASSERT_TRUE(map.assign("C", "A:B"));
    map.put("A", "5");
    EXPECT_FALSE(map.contains("A:B"));
    EXPECT_EQ(map.getString("C"), QStringLiteral("1"));
    // B is reached through C alone now, so it is no longer shared.
    EXPECT_EQ(flat(map), QStringLiteral("A 5\nC 1\n"));
}

TEST(SettingsMap, SubMapAtRootEqualsSourceWithSameIds)
{
    SettingsMap map;
    // B goes in before A so that ids do not follow name order; the alias C checks that shared
    // nodes stay shared.
    map.put("B:Y", "2");
    map.put("A", "1", "m");
    ASSERT_TRUE(map.assign("C", "B"));
    const auto sub = map.makeSubMap();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(dumpOf(*sub), dumpOf(map));
}

TEST(SettingsMap, SubMapAtPrefixHasTheBlockAsRoot)
{
    SettingsMap map;
    map.put("Outer:Block:K", "1", "m");
    map.put("Outer:Block:Inner:L", "2");
    map.put("Outer:Other", "3");
    map.push("Outer:Block");
    const auto sub = map.makeSubMap();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->currentPrefix(), QString());
    EXPECT_EQ(flat(*sub), QStringLiteral("Inner:L 2\nK 1 [m]\n"));
    // Block, K, Inner and L; Outer and Other lie outside the block.
    EXPECT_EQ(nodeCount(*sub), 4);
    // Node ids are those of the source: the block was node 3.
    EXPECT_NE(dumpOf(*sub).find("node 3:\nnode id = 3\n  left:\n   Base -1\n"), std::string::npos);
}

// A copy takes the nodes and the precision, but not the cursor, the errors or quoteValues.
// Assignment replaces the content and leaves the target's own error text and quoteValues in place.
TEST(SettingsMap, CopyStartsAtRootWithFreshErrorStateAndSwitches)
{
    SettingsMap source;
    source.put("A:K", "1");
    source.precision = 16;
    source.quoteValues = false;
    source.push("A");
    source.addError("old");

    SettingsMap copy(source);
    EXPECT_EQ(copy.currentPrefix(), QString());
    EXPECT_FALSE(copy.hasError());
    EXPECT_EQ(copy.precision, 16);
    EXPECT_TRUE(copy.quoteValues);
    EXPECT_EQ(copy.getString("A:K"), QStringLiteral("1"));
    copy.put("A:K", "2");
    // The source cursor still stands in A, so K means A:K; the old value shows that the copy has
    // nodes of its own.
    EXPECT_EQ(source.getString("K"), QStringLiteral("1"));

    SettingsMap assigned;
    assigned.addError("mine");
    assigned.quoteValues = false;
    assigned.put("Gone", "x");
    assigned = source;
    EXPECT_EQ(assigned.errorText(), QStringLiteral("mine\n"));
    EXPECT_FALSE(assigned.quoteValues);
    EXPECT_FALSE(assigned.contains("Gone"));
    EXPECT_EQ(dumpOf(assigned), dumpOf(source));
}

TEST(SettingsMap, MoveTakesPrefixAndErrorsAndLeavesAFreshSource)
{
    SettingsMap source;
    source.put("A:K", "1");
    source.push("A");
    source.addError("pending");
    SettingsMap moved(std::move(source));
    EXPECT_EQ(moved.currentPrefix(), QStringLiteral("A"));
    EXPECT_EQ(moved.getString("K"), QStringLiteral("1"));
    EXPECT_EQ(moved.errorText(), QStringLiteral("pending\n"));

    EXPECT_EQ(nodeCount(source), 1);  // a moved-from map is a fresh map
    EXPECT_FALSE(source.hasError());
    source.put("B", "2");
    EXPECT_EQ(flat(source), QStringLiteral("B 2\n"));
}

TEST(SettingsMap, ClearKeepsTheTextButResetsTheFlag)
{
    SettingsMap map;
    map.put("K", "1");
    map.push("K");
    map.addError("first");
    map.addError("second");
    EXPECT_EQ(map.errorText(), QStringLiteral("first\nsecond\n"));
    map.clear();
    EXPECT_FALSE(map.hasError());
    EXPECT_EQ(map.errorText(), QStringLiteral("first\nsecond\n"));
    EXPECT_EQ(map.currentPrefix(), QString());
    EXPECT_EQ(nodeCount(map), 1);
    map.put("N", "1");
    EXPECT_NE(dumpOf(map).find("node 2:"), std::string::npos);
    map.clearError();
    EXPECT_EQ(map.errorText(), QString());
}

// Turning the switch on with an error pending throws at once. The text survives that throw, so the
// next exception starts with it. Unlike errorText, what() has no final line break.
TEST(SettingsMap, ThrowOnErrorCarriesEverythingCollected)
{
    SettingsMap map;
    map.addError("one");
    try {
        map.setThrowOnError(true);
        FAIL() << "switching on with a pending error throws";
    } catch (const SettingsMap::Exception& e) {
        EXPECT_STREQ(e.what(), "one");
    }
    map.push("P");
    try {
        map.getDouble("Missing");
        FAIL() << "a getter error throws";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "one\nKey 'P:Missing' not found.");
    }
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("P"));
}

// The two cursors pick both ends: the content of Src lands in Dst. K is overwritten together with
// its unit, Keep stays, and a null map adds nothing.
TEST(SettingsMap, MergeAddsTheOtherCursorsSubTreeBelowThisCursor)
{
    SettingsMap other;
    other.put("Src:K", "new", "m");
    other.put("Src:Sub:L", "2");
    ASSERT_TRUE(other.assign("Src:Alias", "Src:Sub"));
    other.push("Src");

    SettingsMap map;
    map.put("Dst:K", "old");
    map.put("Dst:Keep", "1");
    map.push("Dst");
    map.merge(&other);
    map.merge(nullptr);
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("Dst"));
    EXPECT_FALSE(map.hasError());
    map.resetPrefix();
    EXPECT_EQ(map.getString("Dst:K"), QStringLiteral("new"));
    EXPECT_EQ(map.getUnit("Dst:K"), QStringLiteral("m"));
    EXPECT_EQ(map.getString("Dst:Keep"), QStringLiteral("1"));
    // Writing through Alias and reading through Sub shows that the merge kept the sharing instead
    // of making two separate blocks.
    map.put("Dst:Alias:L", "3");
    EXPECT_EQ(map.getString("Dst:Sub:L"), QStringLiteral("3"));
}

}  // namespace
}  // namespace tessaro
