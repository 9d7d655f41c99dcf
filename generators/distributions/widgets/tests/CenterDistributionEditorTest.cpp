/*
 * Checks the editor for center distributions, both the one-line widget and its dialog. The widget
 * tests set a distribution in stored units, change the unit and compare the held values with those
 * handed back. The dialog tests work on a distribution of their own, fill in the fields and
 * confirm with clickedOk(), then look at what was written. Where a dialog is opened through the
 * widget's button, whileModal() takes one function that opens it and one that works on it while it
 * is up.
 */
#include "generators/distributions/widgets/CenterDistributionDialog.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"

#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/distributions/widgets/tests/ModalRun.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::whileModal;

using Points = std::vector<std::pair<double, double>>;

// Builds a density along direction 2, which the dialog's headers name as z. The points are pairs
// of position and density.
CenterDistribution density(const Points& points, bool relative)
{
    CenterDistribution d;
    d.setDensityFunction(2, points, relative);
    return d;
}

// The unknown mode 7 gets the same summary as mode 3, so density is the fallback. The summary is
// read-only in all five cases, as a center has no form that could be typed in.
TEST(CenterDistributionWidgetTest, SummaryForEveryMode)
{
    CenterDistributionWidget widget("Center", 1, "m", 15, false);
    EXPECT_EQ(widget.nameLabel->text(), "Center [m]");
    const std::vector<std::pair<int, QString>> cases = {{0, "<Uniformly Distributed>"},
                                                        {1, "<On Current Objects>"},
                                                        {2, "<Uniformly in Bounded Box>"},
                                                        {3, "<Density Distribution>"},
                                                        {7, "<Density Distribution>"}};
    for (const auto& [mode, summary] : cases) {
        CenterDistribution d;
        d.mode = mode;
        widget.setDistribution(d);
        EXPECT_EQ(widget.summaryLine->text(), summary);
        EXPECT_TRUE(widget.summaryLine->isReadOnly());
        // The shown line holds its whole summary.
        widget.show();
        // The layout must have been carried out before the line's width is measured.
        QApplication::processEvents();
        QStyleOptionFrame option;
        option.initFrom(widget.summaryLine);
        option.lineWidth = widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget.summaryLine);
        const int room =
            widget.style()->subElementRect(QStyle::SE_LineEditContents, &option, widget.summaryLine).width() - 4;
        EXPECT_GE(room, widget.summaryLine->fontMetrics().horizontalAdvance(summary)) << summary.toStdString();
    }
    // An empty unit leaves out the brackets as well.
    CenterDistributionWidget noUnit("Center in Sheet", 1, "", 9, true);
    EXPECT_EQ(noUnit.nameLabel->text(), "Center in Sheet");
}

// Box bounds and absolute positions follow the unit factor, while relative positions and the
// densities themselves stay as they are.
TEST(CenterDistributionWidgetTest, ConvertsAllButRelativePositions)
{
    BoxLog log;
    CenterDistributionWidget widget("Center", 1, "m", 15, false);
    CenterDistribution box;
    box.setBox(0.001, 0.002, 0, 0.003, -0.001, 0.004);
    widget.setDistribution(box);
    widget.setUnit(1000000, "um");
    EXPECT_EQ(widget.nameLabel->text(), "Center [um]");
    EXPECT_DOUBLE_EQ(widget.distribution.xMin, 1000);
    EXPECT_DOUBLE_EQ(widget.getDistribution().xMin, 0.001);
    EXPECT_DOUBLE_EQ(widget.getDistribution().zMin, -0.001);
    // The dialog works in display units: zMax of 0.004 m is shown as 4000 um, and the 5000 typed
    // for xMax comes back as 5000 / 1000000 = 0.005 m.
    whileModal<CenterDistributionDialog>([&] { widget.editButton->click(); },
                                         [&](CenterDistributionDialog& dialog) {
                                             EXPECT_EQ(dialog.windowTitle(), "Center [um]");
                                             EXPECT_EQ(dialog.boundEdits[0]->text(), "1000");
                                             EXPECT_EQ(dialog.boundEdits[5]->text(), "4000");
                                             dialog.boundEdits[1]->setText("5000");
                                             dialog.okButton->click();
                                         });
    EXPECT_DOUBLE_EQ(widget.getDistribution().xMax, 0.005);

    widget.setDistribution(density({{0, 1}, {0.5, 2}}, true));
    widget.setUnit(1000, "mm");
    EXPECT_EQ(widget.distribution.densityFunction.getTable(), (Points{{0, 1}, {0.5, 2}}));
    EXPECT_EQ(widget.getDistribution().densityFunction.getTable(), (Points{{0, 1}, {0.5, 2}}));

    // The factor is still 1000 from the change to mm, so the absolute position 0.001 is held as 1.
    // The density, also 1, is not scaled.
    widget.setDistribution(density({{0.001, 1}}, false));
    EXPECT_EQ(widget.distribution.densityFunction.getTable(), (Points{{1, 1}}));
    EXPECT_DOUBLE_EQ(widget.getDistribution().densityFunction.getTable()[0].first, 0.001);
}

// The dialog names a mode by the identifier 2^mode, so the box, mode 2, is option 4, and the mask
// 15 = 1 + 2 + 4 + 8 offers all four.
TEST(CenterDistributionDialogTest, BoxPageHoldsTheSixBounds)
{
    CenterDistribution d;
    d.setBox(1, 2, 3, 4, 5, 6);
    CenterDistributionDialog dialog(&d, "Center [m]", "m", false, 15);
    EXPECT_TRUE(dialog.isModeChecked(4));
    QStringList options;
    for (const QRadioButton* b : dialog.optionButtons)
        options << b->text();
    EXPECT_EQ(options, QStringList({"Uniformly", "On Current Objects", "Uniformly in Box", "Density Distribution"}));
    auto* grid = qobject_cast<QGridLayout*>(dialog.pages[0]->layout());
    // Bounds come in min/max pairs, one axis per grid row from row 2 on, with the minimum in
    // column 1 and the maximum in column 3. Index 5, the z maximum, lands in row 4, column 3, and
    // its label stands just left of it in column 2.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(grid->itemAtPosition(i / 2 + 2, i % 2 == 0 ? 1 : 3)->widget(), dialog.boundEdits[i]);
        EXPECT_EQ(dialog.boundEdits[i]->text(), QString::number(i + 1));
    }
    EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAtPosition(4, 2)->widget())->text(), "Z-max [m]");

    // Text that is no number is read as 0, so yMin goes from 3 to 0 and OK still succeeds.
    dialog.boundEdits[2]->setText("y");
    dialog.clickedOk();
    EXPECT_EQ(d.mode, CenterDistribution::InBox);
    EXPECT_EQ(std::vector<double>({d.xMin, d.xMax, d.yMin, d.yMax, d.zMin, d.zMax}),
              std::vector<double>({1, 2, 0, 4, 5, 6}));

    CenterDistributionDialog uniform(&d, "Center [m]", "m", false, 15);
    // Identifier 2 is 2^1, the mode on current objects. Confirming it changes the mode but keeps
    // the box bounds, so they are there again when the box is chosen later.
    uniform.selectMode(2);
    uniform.clickedOk();
    EXPECT_EQ(d.mode, CenterDistribution::OnStructure);
    EXPECT_EQ(d.xMax, 2);  // other values stay
}

// The mask 9 = 1 + 8 offers only the uniform and the density option. An empty density starts with
// three rows, and the header follows the tick box at once, the relative form having the unit 1.
TEST(CenterDistributionDialogTest, DensityTableRowsAndHeaders)
{
    CenterDistribution d;
    CenterDistributionDialog dialog(&d, "Center [m]", "m", false, 9);
    EXPECT_EQ(dialog.optionIds, QList<int>({1, 8}));
    EXPECT_TRUE(dialog.isModeChecked(1));
    ASSERT_NE(dialog.densityTable, nullptr);
    EXPECT_EQ(dialog.densityTable->numberOfRows, 3);
    QTableWidget* inner = dialog.densityTable->innerTable;
    EXPECT_EQ(inner->horizontalHeaderItem(0)->text(), "Absolute Position\n in z-Direction [m]");
    EXPECT_EQ(inner->horizontalHeaderItem(1)->text(), "Density");
    dialog.relativeBox->setChecked(true);
    EXPECT_EQ(inner->horizontalHeaderItem(0)->text(), "Relative Position\n in z-Direction [1]");
    dialog.relativeBox->setChecked(false);
    EXPECT_EQ(inner->horizontalHeaderItem(0)->text(), "Absolute Position\n in z-Direction [m]");

    // Empty rows confirm an empty density function.
    dialog.selectMode(8);
    dialog.clickedOk();
    EXPECT_EQ(d.mode, CenterDistribution::ByDensity);
    EXPECT_TRUE(d.densityFunction.isEmpty());
    EXPECT_FALSE(d.relativeDensity);

    CenterDistributionDialog second(&d, "Center [m]", "m", false, 15);
    EXPECT_TRUE(second.isModeChecked(8));
    // The middle row has a position but no density and is dropped on OK, which leaves two points.
    const char* rows[3][2] = {{"0", "1"}, {"0.5", ""}, {"1", "3"}};
    for (int r = 0; r < 3; ++r) {
        second.densityTable->setCellText(r, 0, rows[r][0]);
        second.densityTable->setCellText(r, 1, rows[r][1]);
    }
    second.relativeBox->setChecked(true);
    second.clickedOk();
    EXPECT_EQ(d.densityFunction.getTable(), (Points{{0, 1}, {1, 3}}));
    EXPECT_TRUE(d.relativeDensity);
    EXPECT_EQ(d.direction, 2);

    // Reopening takes the row count from the stored points, so two rows appear here and not three.
    CenterDistributionDialog third(&d, "Center [m]", "m", false, 15);
    EXPECT_EQ(third.densityTable->numberOfRows, 2);
    EXPECT_EQ(third.densityTable->getCellText(1, 1), "3");
    EXPECT_TRUE(third.relativeBox->isChecked());
}

// With the fourth argument true the box is ticked and locked even though the distribution says
// absolute. OK then writes that state back, so relativeDensity changes from false to true without
// an edit by the user.
TEST(CenterDistributionDialogTest, FixedRelativePositionsCannotBeUnticked)
{
    CenterDistribution d = density({{0.2, 1}}, false);
    CenterDistributionDialog dialog(&d, "Center in Sheet", "", true, 9);
    EXPECT_TRUE(dialog.relativeBox->isChecked());
    EXPECT_FALSE(dialog.relativeBox->isEnabled());
    EXPECT_EQ(dialog.densityTable->innerTable->horizontalHeaderItem(0)->text(),
              "Relative Position\n in z-Direction [1]");
    dialog.clickedOk();
    EXPECT_TRUE(d.relativeDensity);
}

// After the call with true the dialog leaves out identifier 2 of the mask 15, which gives 1, 4 and
// 8; the call with false brings the mask back to 15. Cancel must discard both the typed bound and
// the newly selected mode.
TEST(CenterDistributionWidgetTest, CancelAndOfferedModes)
{
    BoxLog log;
    CenterDistributionWidget widget("Center", 1, "m", 15, false);
    CenterDistribution box;
    box.setBox(0, 1, 0, 1, 0, 1);
    widget.setDistribution(box);
    widget.setOnCurrentObjectsOffered(true);
    whileModal<CenterDistributionDialog>([&] { widget.editButton->click(); },
                                         [&](CenterDistributionDialog& dialog) {
                                             EXPECT_EQ(dialog.optionIds, QList<int>({1, 4, 8}));
                                             dialog.boundEdits[0]->setText("0.5");
                                             dialog.selectMode(1);
                                             dialog.cancelButton->click();
                                         });
    EXPECT_EQ(widget.summaryLine->text(), "<Uniformly in Bounded Box>");
    EXPECT_EQ(widget.getDistribution().xMin, 0);
    EXPECT_EQ(widget.getDistribution().mode, CenterDistribution::InBox);
    widget.setOnCurrentObjectsOffered(false);
    EXPECT_EQ(widget.mask, 15);
}

}  // namespace
}  // namespace tessaro
