/*
 * Checks how a table selection becomes clipboard text and how a tree keeps a single branch open.
 * Copy() puts the result of selectionText() on the clipboard, one line per row with tabs between
 * fields, and the copy shortcut leads to the same text. The tree test connects itemExpanded to
 * setToCurrentItem itself, and the collapsing runs through that connection.
 */
#include "gui/widgets/ExtendedTableWidget.h"
#include "gui/widgets/TSTreeWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class ExtendedTableWidgetTest : public ::testing::Test
{
protected:
    ExtendedTableWidgetTest()
        : table(nullptr)
    {
        table.setRowCount(3);
        table.setColumnCount(3);
        // Each text is its row and column, so "12" in a result means row 1, column 2.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                table.setItem(r, c, new QTableWidgetItem(QString("%1%2").arg(r).arg(c)));
        // A known text shows whether a copy touched the clipboard, which is shared between tests.
        QApplication::clipboard()->setText("before");
    }

    // Adds to the selection instead of replacing it; call clearSelection() first for a fresh one.
    void select(int row, int column)
    {
        table.setRangeSelected(QTableWidgetSelectionRange(row, column, row, column), true);
    }

    ExtendedTableWidget table;
};

TEST_F(ExtendedTableWidgetTest, CopiesTheSelectionAsTabSeparatedRows)
{
    table.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");  // nothing selected

    table.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    table.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "11\t12\n21\t22\n");

    table.clearSelection();
    select(0, 2);
    table.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "02\n");

    // Gaps leave rows with fewer fields.
    select(1, 0);
    select(2, 1);
    select(2, 2);
    // The 02 is still selected from above. Row 1 gives only its first cell, without tabs for the
    // cells left out.
    EXPECT_EQ(table.selectionText(), "02\n10\n21\t22\n");
}

TEST_F(ExtendedTableWidgetTest, CellWidgetsGiveTheirTextOrIndex)
{
    // The items are empty, so text in the result can only come from the cell widgets.
    table.setItem(0, 0, new QTableWidgetItem(QString()));
    table.setItem(0, 1, new QTableWidgetItem(QString()));
    auto* edit = new QLineEdit("typed");
    table.setCellWidget(0, 0, edit);
    auto* combo = new QComboBox;
    combo->addItems({"a", "b"});
    table.setCellWidget(0, 1, combo);
    table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 2), true);
    // A combo box gives its index, 0, not its text "a"; the third cell has no widget and gives its
    // item's text.
    EXPECT_EQ(table.selectionText(), "typed\t0\t02\n");
    combo->setCurrentIndex(1);
    EXPECT_EQ(table.selectionText(), "typed\t1\t02\n");
}

TEST_F(ExtendedTableWidgetTest, TheCopyShortcutCopies)
{
    select(1, 2);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    // Guards the premise: the key must be the platform's copy shortcut, or the test would prove
    // nothing.
    ASSERT_TRUE(copy.matches(QKeySequence::Copy));
    QApplication::sendEvent(&table, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "12\n");
    EXPECT_TRUE(copy.isAccepted());
}

TEST(TSTreeWidgetTest, SingleBranchModeKeepsOneBranchExpanded)
{
    TSTreeWidget tree(1);
    QObject::connect(&tree, &QTreeWidget::itemExpanded, &tree, &TSTreeWidget::setToCurrentItem);
    auto* a = new QTreeWidgetItem(&tree, {"A"});
    auto* a1 = new QTreeWidgetItem(a, {"A1"});
    new QTreeWidgetItem(a1, {"A1x"});
    auto* b = new QTreeWidgetItem(&tree, {"B"});
    new QTreeWidgetItem(b, {"B1"});

    a->setExpanded(true);
    // A is the parent of A1 and has to stay open when A1 expands.
    a1->setExpanded(true);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(a1->isExpanded());
    b->setExpanded(true);
    EXPECT_TRUE(b->isExpanded());
    EXPECT_FALSE(a->isExpanded());
    // Collapsing a parent in Qt leaves its children's state alone, so A1 has to be collapsed
    // separately.
    EXPECT_FALSE(a1->isExpanded());
    // Signals left blocked would keep later expansions from reaching the slot.
    EXPECT_FALSE(tree.signalsBlocked());

    tree.setSingleBranchMode(0);
    EXPECT_EQ(tree.singleBranchMode(), 0);
    a->setExpanded(true);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(b->isExpanded());
}

}  // namespace
}  // namespace tessaro
