/*
 * Checks the editor for coupled distributions, a list of probabilities with several value columns
 * beside it, as dialog, as widget and as settings input. The dialog's table has the probabilities
 * in column 0, so table column c belongs to value column c - 1. The widget takes a factor and a
 * unit for each column by position, the input one shared unit with a flag per column. Both hold
 * display units and hand back stored ones, and a dialog changes the distribution only when OK
 * accepts the probability sum.
 */
#include "generators/distributions/widgets/CoupledDistributionDialog.h"
#include "generators/distributions/widgets/CoupledDistributionInput.h"
#include "generators/distributions/widgets/CoupledDistributionWidget.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/distributions/widgets/tests/ModalRun.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::whileModal;

// The probabilities and the columns may differ in length, which a test below uses.
CoupledDistribution coupled(std::vector<double> p, std::vector<std::vector<double>> columns)
{
    CoupledDistribution d;
    d.setTable(p, columns);
    return d;
}

// Two headers give three columns, the probability being added in front. OK stores all ten rows,
// with empty cells as 0, and the single 1 in the first row makes the sum valid.
TEST(CoupledDistributionDialogTest, EmptyTableStoresEveryRow)
{
    BoxLog log;
    CoupledDistribution d;
    CoupledDistributionDialog dialog(&d, {"Diameter 1 [m]", "Diameter 2 [m]"});
    EXPECT_EQ(dialog.windowTitle(), "Coupled Distribution");
    EXPECT_EQ(dialog.minimumSize(), QSize(375, 550));
    EXPECT_EQ(dialog.table->numberOfColumns, 3);
    EXPECT_EQ(dialog.table->numberOfRows, 10);
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(0)->text(), "Count Probability [1]");
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(2)->text(), "Diameter 2 [m]");

    dialog.table->setCellText(0, 0, "1");
    dialog.table->setCellText(0, 1, "2");
    dialog.table->setCellText(0, 2, "3");
    dialog.clickedOk();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(d.probabilities.size(), 10u);
    EXPECT_EQ(d.probabilities[0], 1);
    EXPECT_EQ(d.probabilities[9], 0);
    ASSERT_EQ(d.columnCount(), 2);
    // Table column 2 is value column 1, so the 3 typed there is found in columns[1].
    EXPECT_EQ(d.columns[1][0], 3);
    EXPECT_EQ(d.columns[1][5], 0);
}

// Four probabilities meet columns of three values, so only three rows are shown. The first three
// probabilities add up to 1; the fourth, 0.1, is left out of the table.
TEST(CoupledDistributionDialogTest, ShowsTheShortestListAndRefusesBadSums)
{
    BoxLog log;
    CoupledDistribution d = coupled({0.25, 0.25, 0.5, 0.1}, {{1, 2, 3}, {4, 5, 6}});
    CoupledDistributionDialog dialog(&d, {"a", "b"});
    ASSERT_EQ(dialog.table->numberOfRows, 3);
    EXPECT_EQ(dialog.table->getCellText(2, 0), "0.5");
    EXPECT_EQ(dialog.table->getCellText(2, 2), "6");

    // The sum is now 0.25 + 0.25 + 0.4 = 0.9. OK warns, the dialog stays unaccepted, and the
    // distribution keeps its four probabilities.
    dialog.table->setCellText(2, 0, "0.4");
    dialog.clickedOk();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Probabilitiy Distribution", "Percentages do not add up to 1"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(d.probabilities.size(), 4u);

    log.clear();
    // A table without rows has the sum 0 and is refused in the same way.
    dialog.table->setRowCount(0);
    dialog.clickedOk();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Probabilitiy Distribution", "Percentages do not add up to 1"));
}

// Factors and units are matched to the columns by position. The third column has neither, so it is
// held with factor 1 and named without brackets; the probabilities are not scaled.
TEST(CoupledDistributionWidgetTest, EachColumnInItsOwnUnit)
{
    BoxLog log;
    CoupledDistributionWidget widget({"Diameter", "Length", "Count"}, {1000000, 1000}, {"um", "mm"});
    EXPECT_EQ(widget.namesLabel->text(), "Diameter [um], Length [mm], Count");
    widget.setDistribution(coupled({0.5, 0.5}, {{0.00001, 0.00002}, {0.001, 0.004}, {3, 4}}));
    EXPECT_DOUBLE_EQ(widget.distribution.columns[0][0], 10);
    EXPECT_DOUBLE_EQ(widget.distribution.columns[1][1], 4);
    EXPECT_EQ(widget.distribution.columns[2][1], 4);  // beyond the factors: unit 1
    EXPECT_EQ(widget.distribution.probabilities, std::vector<double>({0.5, 0.5}));

    whileModal<CoupledDistributionDialog>([&] { widget.editButton->click(); },
                                          [&](CoupledDistributionDialog& dialog) {
                                              EXPECT_EQ(dialog.headers,
                                                        QStringList({"Diameter [um]", "Length [mm]", "Count"}));
                                              EXPECT_EQ(dialog.table->getCellText(0, 1), "10");
                                              // Row 1 of table column 1 is the second diameter,
                                              // and 30 um is stored as 30 / 1000000 = 0.00003 m.
                                              dialog.table->setCellText(1, 1, "30");
                                              dialog.okButton->click();
                                          });
    CoupledDistribution stored = widget.getDistribution();
    EXPECT_DOUBLE_EQ(stored.columns[0][0], 0.00001);
    EXPECT_DOUBLE_EQ(stored.columns[0][1], 0.00003);
    EXPECT_DOUBLE_EQ(stored.columns[1][1], 0.004);
    EXPECT_EQ(stored.probabilities, std::vector<double>({0.5, 0.5}));

    // New factors rescale what is held, so the length of 4 mm becomes 0.004 m.
    widget.setUnits({1, 1}, {"m", "m"});
    EXPECT_DOUBLE_EQ(widget.distribution.columns[1][1], 0.004);
    EXPECT_EQ(widget.namesLabel->text(), "Diameter [m], Length [m], Count");

    // Two factors but one unit: the second name goes without brackets.
    CoupledDistributionWidget named({"Length", "Angle"}, {1, 1}, {"m"});
    EXPECT_EQ(named.namesLabel->text(), "Length [m], Angle");
}

// Only the flagged column takes part in the unit. The diameter 0.002 is held as 2 in mm, while the
// angle stays 30 and shows no unit.
TEST(CoupledDistributionInputTest, SharedUnitOnTheFlaggedColumnsOnly)
{
    InputGroup group(nullptr);
    auto* input = new CoupledDistributionInput(&group, {"D1", "Angle"}, "Diameters", 1000, "mm", {true, false});
    EXPECT_EQ(input->namesLabel->text(), "D1 [mm], Angle");
    QWidget page;
    auto* grid = new QGridLayout(&page);
    input->addToLayout(grid, 0, 0);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), input->namesLabel.data());
    EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), input->editButton.data());
    // The input has no summary line, and the grid column between label and button stays empty.
    EXPECT_EQ(grid->itemAtPosition(0, 1), nullptr);

    input->setDistribution(coupled({1}, {{0.002}, {30}}));
    EXPECT_DOUBLE_EQ(input->distribution.columns[0][0], 2);
    EXPECT_EQ(input->distribution.columns[1][0], 30);

    SettingsMap map;
    group.write(map);
    // Same key but another factor: the map holds stored units, so 0.002 is read back as 2000 um
    // whatever unit it was written from.
    CoupledDistributionInput other({"D1", "Angle"}, "Diameters", 1000000, "um", {true, false});
    other.read(map);
    EXPECT_DOUBLE_EQ(other.distribution.columns[0][0], 2000);
    EXPECT_EQ(other.distribution.columns[1][0], 30);
    EXPECT_DOUBLE_EQ(other.getDistribution().columns[0][0], 0.002);
    other.setUnit("m", 1);
    EXPECT_EQ(other.namesLabel->text(), "D1 [m], Angle");
    EXPECT_DOUBLE_EQ(other.distribution.columns[0][0], 0.002);

    BoxLog log;
    whileModal<CoupledDistributionDialog>([&] { other.startDialog(); },
                                          [&](CoupledDistributionDialog& dialog) {
                                              EXPECT_EQ(dialog.headers, QStringList({"D1 [m]", "Angle"}));
                                              // Table column 2 is the angle. Cancel drops the 45,
                                              // and 30 remains.
                                              dialog.table->setCellText(0, 2, "45");
                                              dialog.cancelButton->click();
                                          });
    EXPECT_EQ(other.getDistribution().columns[1][0], 30);
    delete input;
}

}  // namespace
}  // namespace tessaro
