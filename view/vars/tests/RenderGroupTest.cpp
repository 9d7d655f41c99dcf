/*
 * Checks that a group of alternative renderers keeps its selection in step with the members' shown
 * flags. Each test starts with A selected and B hidden, then changes flags, settings keys or a
 * clone and looks at the selection, the flags and the member values. writeAllViewKeys is shared by
 * the whole program, so a test that raises it lowers it again right after writing.
 */
#include "view/vars/RenderGroup.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// Two alternative renderers with one member each.
struct Alternatives
{
    Alternatives()
    {
        group.add(&a);
        group.add(&b);
        b.shown().set(false);
        group.setRenderer(QStringLiteral("A"));
    }

    // The order of declaration matters: aValue and bValue attach themselves to their renderers
    // while being constructed, so a and b must exist before them.
    RenderGroup group{QStringLiteral("Structure")};
    RenderVars a{QStringLiteral("A")};
    Var<int> aValue{QStringLiteral("Value"), 1, &a};
    RenderVars b{QStringLiteral("B")};
    Var<int> bValue{QStringLiteral("Value"), 2, &b};
};

TEST(RenderGroupTest, FlagsSelectOneRendererAndTheGroupShowsIt)
{
    Alternatives r;
    EXPECT_TRUE(r.a.isShown());
    QSignalSpy selected(&r.group, &RenderGroup::rendererChanged);
    r.b.shown().set(true);
    EXPECT_EQ(r.group.renderer().value(), QStringLiteral("B"));
    EXPECT_FALSE(r.a.isShown());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("B"));

    // Hiding the group hides B but leaves its name selected, and that name is what brings B back
    // when the group is shown again.
    r.group.shown().set(false);
    EXPECT_FALSE(r.b.isShown());
    EXPECT_EQ(r.group.renderer().value(), QStringLiteral("B"));
    r.group.shown().set(true);
    EXPECT_TRUE(r.b.isShown());

    // An unknown name is kept and shows nothing.
    r.group.setRenderer(QStringLiteral("C"));
    EXPECT_FALSE(r.a.isShown());
    EXPECT_FALSE(r.b.isShown());
}

TEST(RenderGroupTest, WritesTheSelectedRendererOnlyUnlessAllKeysAreWritten)
{
    Alternatives r;
    SettingsMap map;
    r.group.write(map);
    EXPECT_EQ(map.toText(false, false),
              QStringLiteral("StructureShown true\nStructureRenderer A\nA:Value 1\n"));

    writeAllViewKeys = true;
    SettingsMap all;
    r.group.write(all);
    writeAllViewKeys = false;
    EXPECT_TRUE(all.contains(QStringLiteral("B:Value")));
    // The renderers' own flags have no keys.
    EXPECT_FALSE(all.contains(QStringLiteral("AShown")));
    EXPECT_FALSE(all.contains(QStringLiteral("BShown")));

    SettingsMap choice;
    choice.put(QStringLiteral("StructureShown"), true);
    choice.put(QStringLiteral("StructureRenderer"), QStringLiteral("B"));
    // Both values are offered, but only the selected renderer reads its own: bValue becomes 8,
    // while aValue stays at 1 and the 7 is passed over.
    choice.put(QStringLiteral("A:Value"), 7);
    choice.put(QStringLiteral("B:Value"), 8);
    r.group.read(choice, 5);
    EXPECT_TRUE(r.b.isShown());
    EXPECT_FALSE(r.a.isShown());
    EXPECT_EQ(r.bValue.value(), 8);
    EXPECT_EQ(r.aValue.value(), 1);
}

TEST(RenderGroupTest, CloneTakesOverSelectionAndValues)
{
    Alternatives r;
    r.b.shown().set(true);
    r.bValue.set(5);
    r.group.shown().set(false);
    std::unique_ptr<VarBase> copy(r.group.clone());
    copy->assign(r.group);
    auto* group = dynamic_cast<RenderGroup*>(copy.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->renderer().value(), QStringLiteral("B"));
    EXPECT_FALSE(group->shown().value());
    // The group is hidden at this point, so only writing all keys brings the members' values, such
    // as the 5 in B, into the comparison.
    writeAllViewKeys = true;
    SettingsMap original, cloned;
    r.group.write(original);
    copy->write(cloned);
    writeAllViewKeys = false;
    EXPECT_EQ(cloned.toText(false, false), original.toText(false, false));
    // Showing the group again shows the copied selection.
    group->shown().set(true);
    EXPECT_TRUE(group->findRenderer(QStringLiteral("B"))->isShown());
    EXPECT_FALSE(group->findRenderer(QStringLiteral("A"))->isShown());
}

}  // namespace
}  // namespace tessaro
