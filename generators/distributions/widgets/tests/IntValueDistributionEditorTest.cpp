/*
 * Checks how integer distributions are edited, first in the modal dialog and then in the one-line
 * widget that opens it. The dialog tests fill the edits or the table of a dialog that is never
 * shown, call clickedOk directly and read the outcome from the IntValueDistribution whose address
 * the dialog was given. The widget tests pass a distribution in, compare the summary text and
 * getDistribution, and reach the dialog through whileModal. A BoxLog collects message boxes where
 * their text or their absence matters.
 */
#include "generators/distributions/widgets/IntValueDistributionDialog.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"

#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/distributions/widgets/tests/ModalRun.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::whileModal;

TEST(IntValueDistributionDialogTest, OffersTheFourKindsAndOpensOnTheHeldOne)
{
    IntValueDistribution d;
    d.setGaussian(4.5, 1.25, 2);
    IntValueDistributionDialog dialog(&d, "Number of Edges", 31);  // 16 is no integer kind
    QStringList texts;
    for (const QRadioButton* button : dialog.optionButtons)
        texts << button->text();
    EXPECT_EQ(texts, QStringList({"Constant", "Uniformly in interval", "Gaussian", "Probability Distribution"}));
    EXPECT_TRUE(dialog.isModeChecked(4));
    // Page indices count from 0 in the order of the options, so Gaussian, option id 4, is page 2.
    // isHidden reads the page's own flag; isVisible would be false for every page because the
    // dialog is not shown.
    EXPECT_FALSE(dialog.pages[2]->isHidden());
    EXPECT_TRUE(dialog.pages[1]->isHidden());
    EXPECT_EQ(dialog.meanEdit->text(), "4.5");
    EXPECT_EQ(dialog.deviationEdit->text(), "1.25");

    // Minimum and maximum side by side.
    auto* uniform = qobject_cast<QGridLayout*>(dialog.pages[1]->layout());
    EXPECT_EQ(uniform->itemAtPosition(0, 1)->widget(), dialog.minimumEdit);
    EXPECT_EQ(uniform->itemAtPosition(0, 3)->widget(), dialog.maximumEdit);
    EXPECT_NE(dialog.valueEdit->validator(), nullptr);
    EXPECT_EQ(dialog.meanEdit->validator(), nullptr);

    // The held Gaussian has no table rows, so the table opens with three blank ones to type into.
    EXPECT_EQ(dialog.table->numberOfRows, 3);
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(0)->text(), "Count Probability [1]");
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(1)->text(), "Value");
}

TEST(IntValueDistributionDialogTest, OkTruncatesTowardZero)
{
    struct Case
    {
        int option;
        std::vector<std::pair<int, const char*>> typed;
        // What d must hold after OK. Parameters of kinds that were not selected keep their old
        // contents, so value stays 5, as set before the dialog opened, in the uniform and Gaussian
        // cases.
        int type, value, lower, upper;
        double mean;
    };
    // The second case types a text that is no number. setText is not stopped by the validator, so
    // "x" reaches the dialog and is stored as 0 rather than leaving the old 5.
    const std::vector<Case> cases = {
        {1, {{0, "7"}}, 0, 7, 0, 0, 0},
        {1, {{0, "x"}}, 0, 0, 0, 0, 0},
        {2, {{1, "-3"}, {2, "12"}}, 1, 5, -3, 12, 0},
        {4, {{3, "2.75"}}, 2, 5, 0, 0, 2.75},
    };
    for (const Case& c : cases) {
        IntValueDistribution d;
        d.setConstant(5);
        IntValueDistributionDialog dialog(&d, "n", 15);
        // The first member of each typed pair is an index into this array, so its order must match
        // the cases above.
        QLineEdit* edits[] = {dialog.valueEdit, dialog.minimumEdit, dialog.maximumEdit, dialog.meanEdit};
        dialog.selectMode(c.option);
        for (const auto& [index, text] : c.typed)
            edits[index]->setText(text);
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(std::vector<int>({d.type, d.value, d.lowerBound, d.upperBound}),
                  std::vector<int>({c.type, c.value, c.lower, c.upper}))
            << c.option;
        EXPECT_EQ(d.mean, c.mean);
    }

    BoxLog log;
    IntValueDistribution d;
    IntValueDistributionDialog dialog(&d, "n", 15);
    dialog.selectMode(8);
    // The probabilities add up to 1, so the table is accepted and only the conversion of the
    // values is under test. 3.7 becomes 3, and -2.5 becomes -2 where rounding down would give -3.
    const char* rows[3][2] = {{"0.5", "3.7"}, {"0.25", "-2.5"}, {"0.25", "1e12"}};
    for (int r = 0; r < 3; ++r) {
        dialog.table->setCellText(r, 0, rows[r][0]);
        dialog.table->setCellText(r, 1, rows[r][1]);
    }
    dialog.clickedOk();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(d.type, IntValueDistribution::Table);
    EXPECT_EQ(d.probabilities, std::vector<double>({0.5, 0.25, 0.25}));
    EXPECT_EQ(d.values, std::vector<int>({3, -2, INT_MAX}));  // far too large: clamped, not overflowed
}

TEST(IntValueDistributionDialogTest, TableThatDoesNotSumToOneIsRefused)
{
    BoxLog log;
    IntValueDistribution d;
    d.setTable({1}, {2});
    IntValueDistributionDialog dialog(&d, "n", 15);
    ASSERT_TRUE(dialog.isModeChecked(8));
    EXPECT_EQ(dialog.table->numberOfRows, 1);
    EXPECT_EQ(dialog.table->getCellText(0, 1), "2");
    // Lowers the only probability from 1 to 0.9, so the sum check must fail and d must keep the
    // table it came with.
    dialog.table->setCellText(0, 0, "0.9");
    dialog.clickedOk();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Probabilitiy Distribution", "Percentages do not add up to 1"));
    EXPECT_EQ(d.probabilities, std::vector<double>({1}));
    // A QDialog's result is Rejected until it is accepted, so this shows that clickedOk did not
    // accept. It does not show that the dialog was closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(IntValueDistributionWidgetTest, SummaryAndTypedConstant)
{
    IntValueDistributionWidget widget("Fibres per Bundle", 15);
    // Until a distribution is set the line is blank, yet reading the widget already gives a
    // constant of 0.
    EXPECT_EQ(widget.summaryLine->text(), "");
    EXPECT_EQ(widget.getDistribution().type, IntValueDistribution::Constant);
    EXPECT_EQ(widget.getDistribution().value, 0);

    struct Case
    {
        IntValueDistribution d;
        QString summary;
        bool readOnly;
    };
    IntValueDistribution constant, uniform, gaussian, tableKind;
    constant.setConstant(-4);
    uniform.setUniform(2, 9);
    gaussian.setGaussian(1, 1, 1);
    tableKind.setTable({1}, {3});
    for (const Case& c : std::vector<Case>{{constant, "-4", false},
                                           {uniform, "<Uniformly in [2,9]>", true},
                                           {gaussian, "<Gaussian>", true},
                                           {tableKind, "<Probability Distribution>", true}}) {
        widget.setDistribution(c.d);
        EXPECT_EQ(widget.summaryLine->text(), c.summary);
        EXPECT_EQ(widget.summaryLine->isReadOnly(), c.readOnly);
    }

    // The loop above ended on the table kind with a read-only line. Setting a constant makes the
    // typed text count again.
    widget.setDistribution(constant);
    // The typed text must be an integer as a whole: "2.5" gives 0, not 2, unlike a table cell in
    // the dialog, where the fraction is cut off. Empty text gives 0 too.
    for (const auto& [typed, value] : std::vector<std::pair<const char*, int>>{{"12", 12}, {"2.5", 0}, {"", 0}}) {
        widget.summaryLine->setText(typed);
        EXPECT_EQ(widget.getDistribution().value, value) << typed;
    }
}

TEST(IntValueDistributionWidgetTest, DialogStartsFromTheTypedConstant)
{
    BoxLog log;
    IntValueDistributionWidget widget("Edges", 15);
    IntValueDistribution constant;
    constant.setConstant(1);
    widget.setDistribution(constant);
    // The widget was given 1, so a 6 in the dialog proves that the typed text is taken over before
    // the dialog opens.
    widget.summaryLine->setText("6");
    // The click returns only after the dialog has closed, so the second lambda runs while the
    // click is still in progress and has to close the dialog itself.
    whileModal<IntValueDistributionDialog>([&] { widget.editButton->click(); },
                                           [&](IntValueDistributionDialog& dialog) {
                                               EXPECT_EQ(dialog.windowTitle(), "Edges");
                                               EXPECT_EQ(dialog.valueEdit->text(), "6");
                                               dialog.selectMode(2);
                                               dialog.cancelButton->click();
                                           });
    EXPECT_EQ(widget.summaryLine->text(), "6");

    whileModal<IntValueDistributionDialog>([&] { widget.startDialog(); },
                                           [&](IntValueDistributionDialog& dialog) {
                                               dialog.selectMode(2);
                                               dialog.minimumEdit->setText("3");
                                               dialog.maximumEdit->setText("8");
                                               dialog.okButton->click();
                                           });
    EXPECT_EQ(widget.summaryLine->text(), "<Uniformly in [3,8]>");
    const IntValueDistribution d = widget.getDistribution();
    EXPECT_EQ(d.type, IntValueDistribution::Uniform);
    // The typed 6 went into the dialog as the constant and survives the change of kind, because OK
    // writes just the selected kind's parameters.
    EXPECT_EQ(d.value, 6);
    EXPECT_EQ(d.upperBound, 8);
}

}  // namespace
}  // namespace tessaro
