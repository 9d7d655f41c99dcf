/*
 * Checks the table used to edit distributions, and the copy and paste of the grid inside it. The
 * outer widget keeps the row count, the spin box, the probability sum and the number check in step
 * with the cells, and it saves and loads text files. The tests enter text through setCellText(), a
 * file or the clipboard, then compare the shown cells and the logged message boxes. A refused file
 * or paste must leave the cells as they were, so the tests look at them after a failure too.
 */
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"

#include "core/testsupport/TestDir.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;

// Reads the shown texts of one column from top to bottom, as many as numberOfRows says.
std::vector<QString> column(const DistributionTableWidget& table, int c)
{
    std::vector<QString> texts;
    for (int r = 0; r < table.numberOfRows; ++r)
        texts.push_back(table.getCellText(r, c));
    return texts;
}

QString file(const char* name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

// With the third argument true a probability header is put in front and the given names move one
// column to the right. In a table of two columns the second name then has no place. With false the
// names start at column 0.
TEST(DistributionTableWidgetTest, StartsWithTenEmptyRowsAndHeaders)
{
    DistributionTableWidget table(2, {"Value [m]", "unused"}, true, true);
    EXPECT_EQ(table.numberOfRows, 10);
    EXPECT_EQ(table.numberOfColumns, 2);
    EXPECT_EQ(table.rowsSpinBox->value(), 10);
    EXPECT_EQ(table.sumLabel->text(), "Probability Sum: ");
    EXPECT_EQ(table.innerTable->horizontalHeaderItem(0)->text(), "Count Probability [1]");
    EXPECT_EQ(table.innerTable->horizontalHeaderItem(1)->text(), "Value [m]");
    // New cells must already have an item, since item() returns null for a cell that was never
    // set.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_NE(table.innerTable->item(r, c), nullptr);

    DistributionTableWidget plain(2, {"Position", "Density"}, false, true);
    EXPECT_EQ(plain.innerTable->horizontalHeaderItem(0)->text(), "Position");
    EXPECT_EQ(plain.innerTable->horizontalHeaderItem(1)->text(), "Density");
}

// Growing keeps the texts and gives the new rows items too. Shrinking to one row removes row 1,
// and reading a cell that no longer exists gives an empty text.
TEST(DistributionTableWidgetTest, SpinBoxResizesAndKeepsCells)
{
    DistributionTableWidget table(2, {"Value"}, true, true);
    table.setCellText(1, 1, "7");
    table.rowsSpinBox->setValue(14);
    EXPECT_EQ(table.numberOfRows, 14);
    ASSERT_NE(table.innerTable->item(13, 1), nullptr);
    EXPECT_EQ(table.getCellText(1, 1), "7");
    table.rowsSpinBox->setValue(1);
    EXPECT_EQ(table.innerTable->rowCount(), 1);
    EXPECT_EQ(table.getCellText(1, 1), "");
}

// A text that is no number is emptied again and adds nothing: 0.25 + 0.1 = 0.35. Three edits give
// three signals, so emptying the refused cell must not send one of its own.
TEST(DistributionTableWidgetTest, CheckedCellRefusesTextAndSumIgnoresIt)
{
    DistributionTableWidget table(2, {"Value"}, true, true);
    QSignalSpy changed(&table, &DistributionTableWidget::cellChanged);
    table.setCellText(0, 0, "0.25");
    table.setCellText(1, 0, "abc");
    table.setCellText(2, 0, "1e-1");
    EXPECT_EQ(table.getCellText(1, 0), "");
    EXPECT_DOUBLE_EQ(table.probabilitySum, 0.35);
    EXPECT_EQ(table.sumLabel->text(), "Probability Sum: 0.35");
    EXPECT_EQ(changed.count(), 3);

    // Unchecked tables keep any text but still report the edit.
    table.setNumberCheck(false);
    table.setCellText(3, 1, "word");
    EXPECT_EQ(table.getCellText(3, 1), "word");
    EXPECT_EQ(changed.count(), 4);
}

// Each probability is divided by the sum and shown with six digits. 1, 1, 2 has the sum 4 and
// becomes 0.25, 0.25, 0.5, which adds up to 1 again. Three thirds become 0.333333 each, and their
// sum 0.999999 brings up the warning.
TEST(DistributionTableWidgetTest, NormalizeDividesTheFirstColumnBySum)
{
    struct Case
    {
        std::vector<const char*> typed;
        std::vector<QString> shown;
        bool warned;
    };
    const std::vector<Case> cases = {
        {{"1", "1", "2"}, {"0.25", "0.25", "0.5"}, false},
        {{"1", "1", "1"}, {"0.333333", "0.333333", "0.333333"}, true},
        {{"0", "", "0"}, {"0", "", "0"}, true},  // nothing to divide by: left as typed
    };
    for (const Case& c : cases) {
        BoxLog log;
        DistributionTableWidget table(2, {"Value"}, true, true);
        table.setRowCount(3);
        for (int r = 0; r < 3; ++r)
            table.setCellText(r, 0, c.typed[r]);
        table.normPro();
        EXPECT_EQ(column(table, 0), c.shown) << c.typed[0];
        const QString warning = BoxLog::box("Warning", "Distribution",
                                            "Normalization not possible due to rounding errors.\n Adjust by hand.");
        EXPECT_EQ(log.text(), c.warned ? warning : QString()) << c.typed[0];
        // After a warning the sum is not 1, so the label is compared only in the other case.
        if (!c.warned) {
            EXPECT_EQ(table.sumLabel->text(), "Probability Sum: 1");
        }
    }
}

// A line of the file is one row, its values separated by a space and written with six decimals and
// an exponent. The empty cell in the second row is written as zero, so the lines keep the same
// number of values.
TEST(DistributionTableWidgetTest, SavesRowsInExponentialFormWithZeroForEmptyCells)
{
    DistributionTableWidget table(2, {"a", "b"}, false, true);
    table.setRowCount(2);
    table.setCellText(0, 0, "1");
    table.setCellText(0, 1, "2");
    table.setCellText(1, 0, "-3.5");
    ASSERT_TRUE(table.saveToFile(file("saved.txt")));
    EXPECT_EQ(testing::readFile(testing::testDir() / "saved.txt"),
              "1.000000e+00 2.000000e+00\n-3.500000e+00 0.000000e+00\n");

    BoxLog log;
    // The folder does not exist, so the file cannot be opened. Saving then returns false and shows
    // a box naming the file; only the start of its message is compared.
    const QString bad = file("missing-folder/saved.txt");
    EXPECT_FALSE(table.saveToFile(bad));
    EXPECT_TRUE(log.text().startsWith("\n** Critical **\n Distribution\n The file " + bad + " could not be written"))
        << log.text().toStdString();
}

// Lines are split at single spaces, so two spaces in a row enclose an empty value. In the first
// file that gives the second line three values after a first line of two, and loading is refused
// with the table still at 10 rows and 2 columns.
TEST(DistributionTableWidgetTest, LoadsAFileAndRefusesChangingLineLengths)
{
    BoxLog log;
    DistributionTableWidget table(2, {"Value"}, true, true);
    testing::writeFile(testing::testDir() / "three.txt", "0.5 1e-3\n0.25  x\n0.25 7 \n");
    EXPECT_FALSE(table.loadFromFile(file("three.txt")));  // the second line has three values
    EXPECT_EQ(log.text(),
              BoxLog::box("Critical", "Distribution", "The number of values per line is not allowed to change."));
    EXPECT_EQ(table.numberOfRows, 10);
    EXPECT_EQ(table.numberOfColumns, 2);

    log.clear();
    // The same line fits here, as the first one has three values too. Its empty value and its x
    // are both loaded as 0, the carriage return does not spoil the 2, and 1e-3 is shown as 0.001.
    testing::writeFile(testing::testDir() / "good.txt", "0.5 1e-3 2\r\n0.25  x\n");
    ASSERT_TRUE(table.loadFromFile(file("good.txt")));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(table.numberOfRows, 2);
    EXPECT_EQ(table.numberOfColumns, 3);
    EXPECT_EQ(table.rowsSpinBox->value(), 2);
    const std::vector<std::vector<QString>> expected = {{"0.5", "0.001", "2"}, {"0.25", "0", "0"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(table.getCellText(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(table.innerTable->horizontalHeaderItem(1)->text(), "Value");  // headers untouched

    // A file that cannot be opened gives false without a box, unlike a failed save.
    EXPECT_FALSE(table.loadFromFile(file("absent.txt")));
    EXPECT_EQ(table.numberOfRows, 2);
    EXPECT_EQ(log.text(), "");

    // An empty file counts as valid and leaves a table with no rows and no columns.
    testing::writeFile(testing::testDir() / "empty.txt", "");
    ASSERT_TRUE(table.loadFromFile(file("empty.txt")));
    EXPECT_EQ(table.innerTable->rowCount(), 0);
    EXPECT_EQ(table.innerTable->columnCount(), 0);
}

// A table whose owner reads its columns by position keeps them: a file of
// another width is refused like a line of another length.
TEST(DistributionTableWidgetTest, ATableThatKeepsItsColumnsRefusesAFileOfAnotherWidth)
{
    BoxLog log;
    DistributionTableWidget table(4, {"T", "Density", "Dynamic", "Kinematic"}, false, true);
    table.keepsColumnCount = true;
    table.setCellText(0, 0, "20");
    testing::writeFile(testing::testDir() / "two.txt", "20 998\n80 972\n");
    testing::writeFile(testing::testDir() / "nothing.txt", "");
    // Both files are valid in themselves, but their widths are 2 and 0 where the table has 4. The
    // text typed before must survive both refusals.
    for (const char* name : {"two.txt", "nothing.txt"}) {
        log.clear();
        EXPECT_FALSE(table.loadFromFile(file(name))) << name;
        EXPECT_EQ(log.text(),
                  BoxLog::box("Critical", "Distribution", "The number of values per line is not allowed to change."));
        EXPECT_EQ(table.numberOfColumns, 4);
        EXPECT_EQ(table.innerTable->columnCount(), 4);
        EXPECT_EQ(table.getCellText(0, 0), "20");
    }
    // A file of the right width still sets the row count, here from ten to one. The cells show the
    // numbers in the table's own form, so 1e-6 reads 1e-06.
    testing::writeFile(testing::testDir() / "four.txt", "20 998 0.001 1e-6\n");
    ASSERT_TRUE(table.loadFromFile(file("four.txt")));
    EXPECT_EQ(table.numberOfRows, 1);
    EXPECT_EQ(table.getCellText(0, 3), "1e-06");
}

// The spin box stops at its maximum of 1000 while the table takes all 1500 rows. If that change of
// the spin box were passed on as a resize, the table would be cut to 1000 rows.
TEST(DistributionTableWidgetTest, LongFileGrowsPastTheSpinBoxMaximum)
{
    std::string text;
    for (int i = 0; i < 1500; ++i)
        text += std::to_string(i) + " 1\n";
    testing::writeFile(testing::testDir() / "long.txt", text);
    DistributionTableWidget table(2, {"Value"}, true, true);
    ASSERT_TRUE(table.loadFromFile(file("long.txt")));
    EXPECT_EQ(table.numberOfRows, 1500);
    EXPECT_EQ(table.innerTable->rowCount(), 1500);
    EXPECT_EQ(table.rowsSpinBox->value(), 1000);
    EXPECT_EQ(table.getCellText(1499, 0), "1499");
}

// The texts are already in the form the table gives to loaded numbers, with at most six
// significant digits. So 123457 is saved as 1.234570e+05 and comes back as the same text; a longer
// number would not.
TEST(DistributionTableWidgetTest, SaveAndLoadRoundTrip)
{
    DistributionTableWidget table(2, {"Value"}, true, true);
    table.setRowCount(3);
    const std::vector<std::vector<QString>> cells = {{"0.2", "1e-06"}, {"0.3", "-2"}, {"0.5", "123457"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table.setCellText(r, c, cells[r][c]);
    ASSERT_TRUE(table.saveToFile(file("trip.txt")));
    DistributionTableWidget loaded(2, {"Value"}, true, true);
    ASSERT_TRUE(loaded.loadFromFile(file("trip.txt")));
    ASSERT_EQ(loaded.numberOfRows, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(loaded.getCellText(r, c), cells[r][c]);
}

// A plain 3 x 3 grid without number check, filled with letters. The tests hide its middle column,
// which holds y, h and i.
struct CopyTable
{
    CopyTable()
    {
        table.setColumnCount(3);
        table.setRowCount(3);
        const char* texts[3][3] = {{"x", "y", "z"}, {"a", "h", "b"}, {"c", "i", "d"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                table.setItem(r, c, new QTableWidgetItem(texts[r][c]));
    }
    void select(int top, int left, int bottom, int right)
    {
        // Clears first, because setRangeSelected() adds to the selection that is there.
        table.clearSelection();
        table.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
    }
    QTableWithCopyPaste table;
};

// Cells are joined by tabs, and each row ends with a line break, the last one included. Copying
// without a selection leaves the clipboard untouched.
TEST(QTableWithCopyPasteTest, CopiesTheSelectionAsTabbedLines)
{
    CopyTable t;
    QApplication::clipboard()->setText("kept");
    t.table.clearSelection();
    t.table.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");

    t.select(1, 0, 2, 2);
    // The selection spans all three columns, but the hidden one is left out, so h and i are
    // missing from the text.
    t.table.setColumnHidden(1, true);
    t.table.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\nc\td\n");

    t.table.setColumnHidden(1, false);
    t.select(1, 0, 2, 1);
    QApplication::clipboard()->clear();
    // Goes through the key handling this time, which must lead to the same copy.
    QTest::keyClick(&t.table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\th\nc\ti\n");
}

// A paste starts at the current cell and is done completely or not at all. Here the table has
// three rows and two columns, and the boxes name the size of the block and the room left from the
// current cell on.
TEST(QTableWithCopyPasteTest, PastesBlocksThatFitAndRefusesOthers)
{
    struct Case
    {
        const char* clipboard;
        int row, column;
        std::vector<QString> cells;  // row by row over the 2 x 3 table afterwards
        QString box;
    };
    const QString tail = " left at you current position. No data will be inserted. Check your insert position and "
                         "adjust the size of the table to insert.";
    // Text without a line break at its end, as in the second case, pastes nothing and shows no
    // box. In the third case the lines have three and one values; they are taken in reading order
    // and fill two rows of two.
    const std::vector<Case> cases = {
        {"1\t2\n3\t4\n", 0, 0, {"1", "2", "3", "4", "", ""}, {}},
        {"1\t2", 0, 0, {"", "", "", "", "", ""}, {}},
        {"1\t2\t3\n4\n", 0, 0, {"1", "2", "3", "4", "", ""}, {}},
        {"5\n6\n", 1, 1, {"", "", "", "5", "", "6"}, {}},
        {"1\t2\t3\n", 0, 0, {"", "", "", "", "", ""},
         "The table you have tried to insert has 3 columns, but only 2 columns are" + tail},
        {"1\t2\n", 0, 1, {"", "", "", "", "", ""},
         "The table you have tried to insert has 2 columns, but only 1 column is" + tail},
        {"1\n2\n", 2, 0, {"", "", "", "", "", ""},
         "The table you have tried to insert has 2 rows, but only 1 row is" + tail},
        {"1\n", 0, 0, {"1", "", "", "", "", ""}, {}},
    };
    for (const Case& c : cases) {
        BoxLog log;
        DistributionTableWidget widget(2, {"a", "b"}, false, true);
        widget.setRowCount(3);
        QSignalSpy grown(widget.innerTable, &QTableWithCopyPaste::sizeChanged);
        widget.innerTable->setCurrentCell(c.row, c.column);
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        widget.innerTable->paste();
        std::vector<QString> cells;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 2; ++col)
                cells.push_back(widget.getCellText(r, col));
        EXPECT_EQ(cells, c.cells) << c.clipboard;
        EXPECT_EQ(log.text(), c.box.isEmpty() ? QString() : BoxLog::box("Critical", "Tessaro", c.box)) << c.clipboard;
        // sizeChanged is sent once for a paste that was carried out, and not at all for a refused
        // one or for text without a line break.
        EXPECT_EQ(grown.count(), c.box.isEmpty() && QString(c.clipboard).contains('\n') ? 1 : 0) << c.clipboard;
    }
}

// A hidden column takes no pasted cell and does not count as room.
TEST(QTableWithCopyPasteTest, PasteSkipsHiddenColumns)
{
    CopyTable t;
    t.table.setColumnHidden(1, true);
    t.table.setCurrentCell(0, 0);
    QApplication::clipboard()->setText("1\t2\n");
    // The second value passes over the hidden column and lands in column 2, while the y in between
    // stays.
    t.table.paste();
    EXPECT_EQ(t.table.item(0, 0)->text(), "1");
    EXPECT_EQ(t.table.item(0, 1)->text(), "y");
    EXPECT_EQ(t.table.item(0, 2)->text(), "2");

    BoxLog log;
    // Three values meet two visible columns, so the paste is refused and column 2 keeps the 2 from
    // before.
    QApplication::clipboard()->setText("1\t2\t3\n");
    t.table.paste();
    EXPECT_TRUE(log.text().contains("has 3 columns, but only 2 columns are left")) << log.text().toStdString();
    EXPECT_EQ(t.table.item(0, 2)->text(), "2");
}

// Pasted cells go through the same number check as typed ones. The two words are emptied while the
// numbers beside them stay, and the probability sum counts only the 0.5 in the first column.
TEST(QTableWithCopyPasteTest, PastedTextIsCheckedAsAnEdit)
{
    DistributionTableWidget widget(2, {"Value"}, true, true);
    widget.innerTable->setCurrentCell(0, 0);
    QApplication::clipboard()->setText("0.5\tword\nnone\t3\n");
    QTest::keyClick(widget.innerTable, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(widget.getCellText(0, 0), "0.5");
    EXPECT_EQ(widget.getCellText(0, 1), "");
    EXPECT_EQ(widget.getCellText(1, 0), "");
    EXPECT_EQ(widget.getCellText(1, 1), "3");
    EXPECT_DOUBLE_EQ(widget.probabilitySum, 0.5);
}

}  // namespace
}  // namespace tessaro
