/*
 * Feeds a material tree with entry strings of the form "Name;Type;Topics" and reads the result
 * back as tree items. Filling builds groups by type and groups by topic side by side at the top
 * level, so a material sits under its type and again as a copy under each of its topics; the group
 * mode decides which kind is shown. A material's index is its position in the order of entry,
 * counted across groups and held as text in column 3, which ties the copies together. Many
 * expected numbers therefore depend on the order of the entries in the fixture.
 */
#include "modules/materialdb/widgets/MaterialTreeView.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// Columns 0 to 3 hold name, type, topics and material index, so Steel reads as "Steel", "Solid",
// "Metal, Construction", "0".
QStringList texts(const QTreeWidgetItem* item)
{
    QStringList result;
    for (int c = 0; c < 4; ++c)
        result.append(item->text(c));
    return result;
}

// Direct children only, in tree order. Hidden children are listed too, so the result tells about
// membership and order, not about what a search left visible.
QStringList childNames(const QTreeWidgetItem* group)
{
    QStringList names;
    for (int i = 0; i < group->childCount(); ++i)
        names.append(group->child(i)->text(0));
    return names;
}

// The match is exact and case-sensitive, and hidden groups are found as well. Type and topic
// groups share the top level, so a name used by both would give whichever stands first. Null means
// no such group, and callers that dereference the result directly rely on the name being there.
QTreeWidgetItem* topLevel(QTreeWidget& tree, const QString& name)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == name)
            return tree.topLevelItem(i);
    return nullptr;
}

// A tree placed on a page, as the dialogs place it.
class MaterialTreeViewTest : public ::testing::Test {
protected:
    // Each test gets its own tree and page. The grid belongs to the page, and a widget added to a
    // layout installed on a page becomes a child of that page, so no test deletes the tree itself.
    void SetUp() override
    {
        tree = new MaterialTreeView(QStringLiteral("Search"));
        auto* grid = new QGridLayout(&page);
        tree->addToLayout(grid, 0, 0);
    }

    // The indices used by the tests follow from this order: Steel 0, Manual 1, Water 2, Brass 3,
    // Sandstone 4. The entries also cover the parsing cases: two topics, no topic field, a blank
    // before a topic and a trailing comma.
    void fill()
    {
        tree->setEntries({QStringLiteral("Steel;Solid;Metal, Construction"), QStringLiteral("Manual;Solid"),
                          QStringLiteral("Water;Fluid;Liquid"), QStringLiteral("Brass;Solid; Metal"),
                          QStringLiteral("Sandstone;Porous;Rock,")});
    }

    QWidget page;
    MaterialTreeView* tree = nullptr;
};

TEST_F(MaterialTreeViewTest, SetEntriesGroupsByTypeAndListsEveryTopic)
{
    fill();
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(tree->headerItem()->text(2), QStringLiteral("Topic"));
    // Under type groups the type column would only repeat the group header, so it is hidden and
    // the topics are shown.
    EXPECT_TRUE(tree->isColumnHidden(1));
    EXPECT_FALSE(tree->isColumnHidden(2));

    ASSERT_EQ(tree->materialCount(), 5);
    EXPECT_EQ(texts(tree->materialItem(0)),
              (QStringList{"Steel", "Solid", "Metal, Construction", "0"}));
    // A two-field entry has no topics and belongs to "Basic".
    EXPECT_EQ(texts(tree->materialItem(1)), (QStringList{"Manual", "Solid", "", "1"}));
    // Valid indices run from 0 to 4; one past the end gives null.
    EXPECT_EQ(tree->materialItem(5), nullptr);

    QTreeWidgetItem* solid = topLevel(*tree, QStringLiteral("Solid"));
    ASSERT_NE(solid, nullptr);
    // Order of entry is kept inside a group even when other types come in between: Steel 0, Manual
    // 1, Brass 3.
    EXPECT_EQ(childNames(solid), (QStringList{"Steel", "Manual", "Brass"}));
    // A header has its name in column 0 only, while a material item has its type in column 1.
    EXPECT_TRUE(solid->text(1).isEmpty());
    EXPECT_FALSE(solid->isHidden());
    EXPECT_TRUE(solid->isExpanded());

    // " Metal" and "Metal" share a group; an empty part after a comma is "Basic".
    const struct {
        const char* topic;
        QStringList names;
    } topics[] = {{"Metal", {"Steel", "Brass"}},
                  {"Construction", {"Steel"}},
                  {"Basic", {"Manual", "Sandstone"}},
                  {"Liquid", {"Water"}},
                  {"Rock", {"Sandstone"}}};
    for (const auto& expected : topics) {
        QTreeWidgetItem* group = topLevel(*tree, QString::fromLatin1(expected.topic));
        // Must be an assertion that stops the test, since the group is dereferenced next.
        ASSERT_NE(group, nullptr) << expected.topic;
        EXPECT_EQ(childNames(group), expected.names) << expected.topic;
        // Topic groups are built at once but stay hidden while the tree is grouped by type.
        EXPECT_TRUE(group->isHidden()) << expected.topic;
    }
    // Brass is the second child of "Metal". Its copy carries all four texts, index "3" included,
    // so a copy can be traced back to the same material.
    EXPECT_EQ(texts(topLevel(*tree, "Metal")->child(1)), texts(tree->materialItem(3)));
    EXPECT_EQ(tree->currentItem(), tree->materialItem(0));
    EXPECT_EQ(tree->currentMaterialIndex(), 0);
}

TEST_F(MaterialTreeViewTest, AddGroupCollectsEntriesAndMakesTheFirstMaterialCurrent)
{
    // Connected before the first group is added, so the change that makes the first material
    // current is counted too.
    QSignalSpy changed(tree, &QTreeWidget::currentItemChanged);
    // The header comes from the first argument, not from the type field of the entries; below,
    // "Pore (Fluid)" takes an entry whose type is "Fluid".
    tree->addGroup(QStringLiteral("Solid"), {QStringLiteral("Manual;Solid"), QStringLiteral("Steel;Solid;Metal")});
    // The group just filled ends collapsed, its topic groups hidden.
    EXPECT_FALSE(topLevel(*tree, QStringLiteral("Solid"))->isExpanded());
    EXPECT_TRUE(topLevel(*tree, QStringLiteral("Metal"))->isHidden());
    tree->addGroup(QStringLiteral("Pore (Fluid)"), {QStringLiteral("Water;Fluid;Liquid")});
    // A name used before extends the existing group, so Brass joins Manual and Steel and no second
    // "Solid" appears.
    tree->addGroup(QStringLiteral("Solid"), {QStringLiteral("Brass;Solid;Metal")});
    tree->addGroup(QStringLiteral("Undefined"), {});

    // Only the first call moved the current item, to Manual; the three later calls left it there.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(tree->topLevelItemCount(), 3 + 3);  // three type groups, topics Basic, Metal, Liquid
    QTreeWidgetItem* solid = topLevel(*tree, QStringLiteral("Solid"));
    EXPECT_EQ(childNames(solid), (QStringList{"Manual", "Steel", "Brass"}));
    // Numbering runs on across groups: Manual 0, Steel 1, Water 2, Brass 3.
    EXPECT_EQ(tree->materialItem(3)->text(3), QStringLiteral("3"));
    EXPECT_EQ(tree->currentItem(), tree->materialItem(0));

    // The childless group reads as its own text with an empty type.
    tree->selectMaterial(QStringLiteral("Undefined"), QString());
    EXPECT_EQ(tree->currentItem(), topLevel(*tree, QStringLiteral("Undefined")));
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Undefined", ""}));
    EXPECT_EQ(tree->currentMaterialIndex(), -1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(MaterialTreeViewTest, GroupHeaderReadsAsUndefinedOfItsType)
{
    fill();
    // A header with children is no material, so its text is returned as the type and the name
    // becomes "Undefined". Index -1 tells it apart from a real material.
    tree->setCurrentItem(topLevel(*tree, QStringLiteral("Solid")));
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Undefined", "Solid"}));
    EXPECT_EQ(tree->currentMaterialIndex(), -1);
}

TEST_F(MaterialTreeViewTest, SelectingFindsNameAndTypeOrLeavesTheCurrentItem)
{
    fill();
    tree->selectMaterial(QStringLiteral("Brass"), QStringLiteral("Solid"));
    EXPECT_EQ(tree->currentItem(), tree->materialItem(3));
    EXPECT_TRUE(topLevel(*tree, "Solid")->isExpanded());
    EXPECT_FALSE(topLevel(*tree, "Fluid")->isExpanded());

    // Name and type must both match. Brass exists, but under "Solid", so nothing is found and the
    // current item stays.
    tree->selectMaterial(QStringLiteral("Brass"), QStringLiteral("Fluid"));
    EXPECT_EQ(tree->currentItem(), tree->materialItem(3));
    // Unlike the search, selecting is case-sensitive.
    tree->selectMaterial(QStringLiteral("brass"), QStringLiteral("Solid"));
    EXPECT_EQ(tree->currentItem(), tree->materialItem(3));

    tree->selectByName(QStringLiteral("Water"));
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Water", "Fluid"}));
    EXPECT_EQ(tree->currentMaterialIndex(), 2);
}

TEST_F(MaterialTreeViewTest, SearchIgnoresCaseAndMakesTheFirstMatchCurrent)
{
    fill();
    tree->selectByName(QStringLiteral("Water"));
    // Typing goes through the search field placed beneath the tree.
    tree->searchField()->setText(QStringLiteral("sol"));
    // "sol" occurs in the type "Solid", so Steel, Manual and Brass stay and Water and Sandstone
    // are hidden. Water was current, and the first match, index 0, takes over.
    for (int i = 0; i < tree->materialCount(); ++i)
        EXPECT_EQ(tree->materialItem(i)->isHidden(), tree->materialItem(i)->text(1) != QLatin1String("Solid")) << i;
    EXPECT_EQ(tree->currentItem(), tree->materialItem(0));

    // Here the match is in the topic text, so name, type and case need not fit.
    tree->search(QStringLiteral("ROCK"));
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Sandstone", "Porous"}));

    // Without a match there is nothing to move to, and Sandstone stays current.
    tree->search(QStringLiteral("nothing"));
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Sandstone", "Porous"}));

    // An emptied field matches every material: all are shown again and the first one becomes
    // current, replacing Sandstone.
    tree->searchField()->clear();
    for (int i = 0; i < tree->materialCount(); ++i)
        EXPECT_FALSE(tree->materialItem(i)->isHidden()) << i;
    EXPECT_EQ(tree->currentItem(), tree->materialItem(0));
}

TEST_F(MaterialTreeViewTest, SearchByTopicShowsMatchesInEveryTopicGroup)
{
    fill();
    tree->groupTopic();
    tree->search(QStringLiteral("metal"));
    QTreeWidgetItem* metal = topLevel(*tree, "Metal");
    QTreeWidgetItem* liquid = topLevel(*tree, "Liquid");
    EXPECT_TRUE(metal->isExpanded());
    EXPECT_FALSE(metal->child(0)->isHidden());
    EXPECT_FALSE(liquid->isExpanded());
    EXPECT_TRUE(liquid->child(0)->isHidden());
    // Steel is the first match: its copy under the first topic group holding it.
    EXPECT_EQ(tree->currentItem(), metal->child(0));
    // The search looks at the material's whole topic text, "Metal, Construction", so Steel also
    // shows under a group whose own name does not match.
    EXPECT_FALSE(topLevel(*tree, "Construction")->child(0)->isHidden());
}

TEST_F(MaterialTreeViewTest, RegroupingKeepsTheCurrentMaterial)
{
    fill();
    tree->selectMaterial(QStringLiteral("Brass"), QStringLiteral("Solid"));

    tree->groupTopic();
    EXPECT_EQ(tree->groupMode(), 1);
    EXPECT_TRUE(tree->isColumnHidden(2));
    EXPECT_FALSE(tree->isColumnHidden(1));
    EXPECT_TRUE(topLevel(*tree, "Solid")->isHidden());
    EXPECT_FALSE(topLevel(*tree, "Metal")->isHidden());
    // The current item moves to the copy of Brass in the first topic group, after Steel. The item
    // differs from the one under "Solid", but the material index is still 3.
    EXPECT_EQ(tree->currentItem(), topLevel(*tree, "Metal")->child(1));
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Brass", "Solid"}));
    EXPECT_EQ(tree->currentMaterialIndex(), 3);

    tree->groupType();
    EXPECT_EQ(tree->groupMode(), 0);
    EXPECT_TRUE(tree->isColumnHidden(1));
    EXPECT_FALSE(topLevel(*tree, "Solid")->isHidden());
    EXPECT_TRUE(topLevel(*tree, "Metal")->isHidden());
    EXPECT_EQ(tree->currentItem(), tree->materialItem(3));

    const QList<QAction*> actions = tree->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Group by Type"));
    // The menu entries drive the same switch as the direct calls: the first stands for type, mode
    // 0, the second for topic, mode 1.
    actions[1]->trigger();
    EXPECT_EQ(tree->groupMode(), 1);
}

TEST_F(MaterialTreeViewTest, ClearingEmptiesTheTreeButKeepsTheGrouping)
{
    fill();
    tree->groupTopic();
    tree->clearMaterials();
    EXPECT_EQ(tree->materialCount(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->groupMode(), 1);
    // With no current item the tree reads as "Undefined" with an empty type, not as an empty list.
    EXPECT_EQ(tree->currentMaterial(), (QStringList{"Undefined", ""}));
    EXPECT_EQ(tree->currentMaterialIndex(), -1);

    // A refill shows the type groups again.
    fill();
    EXPECT_FALSE(topLevel(*tree, "Solid")->isHidden());
    EXPECT_TRUE(topLevel(*tree, "Metal")->isHidden());
    // Clearing also restarts the numbering, so the refilled Steel is 0 and not 5.
    EXPECT_EQ(tree->materialItem(0)->text(3), QStringLiteral("0"));
}

TEST_F(MaterialTreeViewTest, VisibilityCoversTheSearchRow)
{
    tree->setTreeVisible(false);
    // The page is never shown in these tests, so isVisible() would be false in both states;
    // isHidden() reports the explicit setting.
    EXPECT_TRUE(tree->isHidden());
    EXPECT_TRUE(tree->searchLabel()->isHidden());
    EXPECT_TRUE(tree->searchField()->isHidden());
    EXPECT_EQ(tree->searchLabel()->text(), QStringLiteral("Search"));
    tree->setTreeVisible(true);
    EXPECT_FALSE(tree->isHidden());
    EXPECT_FALSE(tree->searchField()->isHidden());
}

}  // namespace
}  // namespace tessaro
