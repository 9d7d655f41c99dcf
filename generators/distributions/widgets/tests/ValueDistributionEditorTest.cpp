/*
 * Checks the editing of real-valued distributions at three levels: the dialog, the one-line widget
 * and the input that also reads and writes settings. The dialog works on plain numbers and changes
 * the ValueDistribution it was given only when OK accepts the page. The widget adds a factor: it
 * multiplies stored values into display units on the way in, hands display values to the dialog
 * and divides them again in getDistribution. The input adds a named block in a SettingsMap, which
 * holds stored units, so inputs with different units can exchange it.
 */
#include "generators/distributions/widgets/ValueDistributionDialog.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/distributions/widgets/tests/ModalRun.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <QApplication>
#include <QStyle>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::whileModal;

QStringList optionTexts(const DistributionDialog& dialog)
{
    QStringList texts;
    for (const QRadioButton* button : dialog.optionButtons)
        texts << button->text();
    return texts;
}

// The option that is selected and the pages that are not hidden.
struct Shown
{
    // -1 stands for no checked button, which no option id equals.
    int selected = -1;
    std::vector<int> openPages;
};

// Depends on optionButtons and optionIds running in parallel, so that a button's index leads to
// its id. Pages are tested with isHidden because isVisible would be false for all of them in a
// dialog that is not shown.
Shown shown(const DistributionDialog& dialog)
{
    Shown s;
    for (int i = 0; i < dialog.optionButtons.size(); ++i)
        if (dialog.optionButtons[i]->isChecked())
            s.selected = dialog.optionIds[i];
    for (int i = 0; i < dialog.pages.size(); ++i)
        if (!dialog.pages[i]->isHidden())
            s.openPages.push_back(i);
    return s;
}

// The two lists may differ in length: PagesStartWithEveryKindsValues passes three probabilities
// and two values on purpose.
ValueDistribution table(std::vector<double> p, std::vector<double> v)
{
    ValueDistribution d;
    d.setTable(p, v);
    return d;
}

TEST(ValueDistributionDialogTest, OffersTheMaskedKindsWithOnlyTheSelectedPageOpen)
{
    ValueDistribution d;
    d.setUniform(1, 2);
    // The mask 11 is 1+2+8, so Gaussian (4) and log-normal (16) are left out.
    ValueDistributionDialog dialog(&d, "Diameter [m]", "m", 11);
    EXPECT_EQ(dialog.windowTitle(), "Diameter [m]");
    EXPECT_EQ(optionTexts(dialog), QStringList({"Constant", "Uniformly in interval", "Probability Distribution"}));
    EXPECT_EQ(dialog.optionIds, QList<int>({1, 2, 8}));
    EXPECT_EQ(dialog.pages.size(), 3);
    EXPECT_EQ(shown(dialog).selected, 2);
    // Pages are numbered among the offered options only. With this mask the probability table is
    // page 2, while with mask 31 page 2 is the Gaussian one.
    EXPECT_EQ(shown(dialog).openPages, std::vector<int>({1}));
    // isVisibleTo tells whether the button would show once the dialog does, so it gives a useful
    // answer without opening it.
    EXPECT_FALSE(dialog.saveButton->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.loadButton->isVisibleTo(&dialog));

    dialog.selectMode(8);
    EXPECT_EQ(shown(dialog).openPages, std::vector<int>({2}));
    dialog.selectMode(4);  // not offered: the first option
    EXPECT_EQ(shown(dialog).selected, 1);
    EXPECT_EQ(shown(dialog).openPages, std::vector<int>({0}));
    EXPECT_TRUE(dialog.isModeChecked(1));
    EXPECT_FALSE(dialog.isModeChecked(4));
}

TEST(ValueDistributionDialogTest, PagesStartWithEveryKindsValues)
{
    // Only the table kind is selected, but the parameters of all the other kinds are set as well,
    // since each page must be filled whatever the type is.
    ValueDistribution d = table({0.25, 0.75, 0.5}, {1.5, 2.5});
    d.value = 3;
    d.lowerBound = 0.1;
    d.upperBound = 0.2;
    d.mean = 5;
    d.standardDeviation = 1.25;
    d.bound = 2;
    // Has more digits than an edit shows. Six significant digits are kept, so the text is expected
    // as 1.23457.
    d.logMean = 1.23456789;
    d.logStandardDeviation = 0.5;
    d.logLowerBound = 0.01;
    d.logUpperBound = 100;
    ValueDistributionDialog dialog(&d, "t", "mm", 31);
    const std::vector<std::pair<QLineEdit*, QString>> edits = {
        {dialog.valueEdit, "3"},         {dialog.minimumEdit, "0.1"},      {dialog.maximumEdit, "0.2"},
        {dialog.meanEdit, "5"},          {dialog.deviationEdit, "1.25"},   {dialog.boundEdit, "2"},
        {dialog.logMeanEdit, "1.23457"}, {dialog.logDeviationEdit, "0.5"}, {dialog.logLowerEdit, "0.01"},
        {dialog.logUpperEdit, "100"}};
    for (const auto& [edit, text] : edits)
        EXPECT_EQ(edit->text(), text);
    ASSERT_EQ(dialog.table->numberOfRows, 2);  // the shorter list
    EXPECT_EQ(dialog.table->getCellText(1, 0), "0.75");
    EXPECT_EQ(dialog.table->getCellText(1, 1), "2.5");
    EXPECT_EQ(dialog.table->innerTable->horizontalHeaderItem(1)->text(), "Value [mm]");
    EXPECT_EQ(shown(dialog).selected, 8);

    // With mask 31 the Gaussian page is page 2. Its rows are mean, deviation and bound, so the
    // bound's label sits in row 2, column 0.
    auto* label = qobject_cast<QLabel*>(
        qobject_cast<QGridLayout*>(dialog.pages[2]->layout())->itemAtPosition(2, 0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Distribution Bound [mm]");
    EXPECT_EQ(label->toolTip(), "Take only values from mean-bound to mean+bound.");

    // Without table rows to show, the dialog offers three blank ones.
    ValueDistribution empty;
    ValueDistributionDialog fresh(&empty, "t", "m", 8);
    EXPECT_EQ(fresh.table->numberOfRows, 3);
}

TEST(ValueDistributionDialogTest, OkStoresTheSelectedKindOnly)
{
    struct Case
    {
        int option;
        std::vector<std::pair<int, const char*>> typed;  // edit index, text
        ValueDistribution expected;
    };
    ValueDistribution constant;
    constant.setConstant(4.5);
    ValueDistribution uniform;
    uniform.setUniform(3, 1);  // bounds are stored as typed
    ValueDistribution gaussian;
    gaussian.setGaussian(0, 2, 3);  // a text that is no number gives 0
    ValueDistribution logNormal;
    logNormal.setLogNormal(2, 0.5, 1, 4);
    // Each typed pair starts with an index into the edits array built below: 0 is the constant, 1
    // and 2 the interval, 3 to 5 the Gaussian and 6 to 9 the log-normal parameters.
    const std::vector<Case> cases = {
        {1, {{0, "4.5"}}, constant},
        {2, {{1, "3"}, {2, "1"}}, uniform},
        {4, {{3, "mean"}, {4, "2"}, {5, "3"}}, gaussian},
        {16, {{6, "2"}, {7, "0.5"}, {8, "1"}, {9, "4"}}, logNormal},
    };
    for (const Case& c : cases) {
        ValueDistribution d;
        // The 9 differs from every typed number, so the comparison below shows whether OK touched
        // the constant of a kind that was not selected.
        d.setConstant(9);
        ValueDistributionDialog dialog(&d, "t", "m", 31);
        QLineEdit* edits[] = {dialog.valueEdit,     dialog.minimumEdit,    dialog.maximumEdit, dialog.meanEdit,
                              dialog.deviationEdit, dialog.boundEdit,      dialog.logMeanEdit, dialog.logDeviationEdit,
                              dialog.logLowerEdit,  dialog.logUpperEdit};
        dialog.selectMode(c.option);
        for (const auto& [index, text] : c.typed)
            edits[index]->setText(text);
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(d.type, c.expected.type) << c.option;
        ValueDistribution got = d;
        // All ten numbers are compared, not just those of the selected kind, so a page that also
        // wrote another kind's parameters would fail here.
        const std::vector<double> fields = {got.value, got.lowerBound, got.upperBound, got.mean, got.standardDeviation,
                                            got.bound, got.logMean, got.logStandardDeviation, got.logLowerBound,
                                            got.logUpperBound};
        ValueDistribution e = c.expected;
        if (c.option != 1)
            e.value = 9;  // the other kinds' parameters keep their values
        const std::vector<double> wanted = {e.value, e.lowerBound, e.upperBound, e.mean, e.standardDeviation,
                                            e.bound, e.logMean, e.logStandardDeviation, e.logLowerBound,
                                            e.logUpperBound};
        EXPECT_EQ(fields, wanted) << c.option;
    }
}

TEST(ValueDistributionDialogTest, ProbabilityTableMustSumToOne)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> rows;
        bool accepted;
    };
    // The tolerance lies between the third and fourth cases: a sum of 1.000001 is refused, while
    // 0.9999995, off by half as much, passes. The table left blank adds up to 0 and is refused. In
    // the last case, counting the first row would give 2 instead of 1.
    const std::vector<Case> cases = {
        {{{"0.5", "1"}, {"0.5", "2"}, {"", ""}}, true},
        {{{"0.5", "1"}, {"0.4999", "2"}, {"", ""}}, false},
        {{{"0.5", "1"}, {"0.500001", "2"}, {"", ""}}, false},  // 1.000001 is outside
        {{{"0.5", "1"}, {"0.4999995", "2"}, {"", ""}}, true},
        {{{"", ""}, {"", ""}, {"", ""}}, false},
        {{{"1", ""}, {"0.5", "7"}, {"0.5", "8"}}, true},  // a row without a value is skipped
    };
    for (const Case& c : cases) {
        BoxLog log;
        ValueDistribution d;
        d.setConstant(2);
        ValueDistributionDialog dialog(&d, "t", "m", 31);
        dialog.selectMode(8);
        // A new table has three rows, so each case lists three and leaves the unused ones blank.
        for (int r = 0; r < 3; ++r) {
            dialog.table->setCellText(r, 0, c.rows[r].first);
            dialog.table->setCellText(r, 1, c.rows[r].second);
        }
        dialog.clickedOk();
        if (c.accepted) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(d.type, ValueDistribution::Table);
            // Both accepted layouts leave two complete rows. Blank or incomplete rows must not be
            // stored as zeros.
            EXPECT_EQ(d.probabilities.size(), 2u);
            EXPECT_EQ(d.values.size(), 2u);
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            // After a refusal d keeps the constant kind it started with, although the table option
            // was selected.
            EXPECT_EQ(d.type, ValueDistribution::Constant);
            EXPECT_EQ(log.text(), BoxLog::box("Warning", "Probabilitiy Distribution", "Percentages do not add up to 1"));
        }
    }
    // The cases above count rows only. This run compares the contents and checks that column 0 is
    // stored as probabilities and column 1 as values.
    ValueDistribution d;
    ValueDistributionDialog dialog(&d, "t", "m", 8);
    dialog.table->setCellText(0, 0, "0.5");
    dialog.table->setCellText(0, 1, "1");
    dialog.table->setCellText(1, 0, "0.5");
    dialog.table->setCellText(1, 1, "2");
    dialog.clickedOk();
    EXPECT_EQ(d.probabilities, std::vector<double>({0.5, 0.5}));
    EXPECT_EQ(d.values, std::vector<double>({1, 2}));
}

TEST(ValueDistributionDialogTest, LogNormalReportsTheFirstNonPositiveParameter)
{
    struct Case
    {
        const char* texts[4];
        const char* message;
    };
    // The parameters are checked in the order mean, deviation, lower bound, upper bound. Each case
    // has valid entries before the reported one, and the first three have further bad ones after
    // it, so reporting the last or every error would fail. A text that is no number counts as 0
    // and is thus not positive.
    const std::vector<Case> cases = {
        {{"0", "-1", "0", "x"}, "The mean value must be positive"},
        {{"1", "0", "-1", "0"}, "The standard deviation must be positive"},
        {{"1", "1", "lower", "0"}, "The lower bound must be positive"},
        {{"1", "1", "1", "-2"}, "The upper bound must be positive"},
    };
    for (const Case& c : cases) {
        BoxLog log;
        ValueDistribution d;
        ValueDistributionDialog dialog(&d, "t", "m", 31);
        dialog.selectMode(16);
        QLineEdit* edits[] = {dialog.logMeanEdit, dialog.logDeviationEdit, dialog.logLowerEdit, dialog.logUpperEdit};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(c.texts[i]);
        dialog.clickedOk();
        // The whole log is compared, so exactly one box may appear even though several entries are
        // bad.
        EXPECT_EQ(log.text(), BoxLog::box("Warning", "Log-Normal", c.message));
        EXPECT_EQ(d.type, ValueDistribution::Constant);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST(ValueDistributionDialogTest, TruncatedLogNormalOpensOnTheFirstOption)
{
    ValueDistribution d;
    // This type has no option of its own, so no button matches it and the dialog falls back to the
    // constant.
    d.type = ValueDistribution::TruncatedLogNormal;
    d.logMean = 2;
    d.logStandardDeviation = 1;
    d.logLowerBound = 1;
    d.logUpperBound = 3;
    ValueDistributionDialog dialog(&d, "t", "m", 31);
    EXPECT_EQ(shown(dialog).selected, 1);
    dialog.selectMode(16);
    dialog.clickedOk();
    // Selecting log-normal and pressing OK stores the plain kind; the truncated type is not
    // restored. The bounds pass through the page's edits and keep their values.
    EXPECT_EQ(d.type, ValueDistribution::LogNormal);
    EXPECT_EQ(d.logUpperBound, 3);
}

TEST(ValueDistributionWidgetTest, HoldsTheDistributionInDisplayUnits)
{
    // The factor turns stored values into display values: 0.00002 times 1000000 is shown as 20,
    // and a typed 35 is divided back to 0.000035.
    ValueDistributionWidget widget("Diameter", 1000000, "um", 31);
    EXPECT_EQ(widget.nameLabel->text(), "Diameter [um]");
    EXPECT_EQ(widget.summaryLine->text(), "0");
    ValueDistribution stored;
    stored.setConstant(0.00002);
    widget.setDistribution(stored);
    EXPECT_EQ(widget.summaryLine->text(), "20");
    EXPECT_FALSE(widget.summaryLine->isReadOnly());
    widget.summaryLine->setText("35");
    // Compared with a tolerance, since multiplying and dividing by the factor need not give back
    // exactly the same double.
    EXPECT_DOUBLE_EQ(widget.getDistribution().value, 0.000035);

    // The refresh rounds a constant to what it shows.
    ValueDistributionWidget plain("Length", 1, "m", 31);
    stored.setConstant(1.23456789);
    plain.setDistribution(stored);
    // The constant is read back from its own text: 1.23456789 is shown as 1.23457, and that
    // shorter number is then what the widget holds and returns. The digits beyond it are lost just
    // by setting the distribution.
    EXPECT_EQ(plain.distribution.value, 1.23457);
    EXPECT_EQ(plain.getDistribution().value, 1.23457);
}

TEST(ValueDistributionWidgetTest, SummariesAndUnitChanges)
{
    ValueDistributionWidget widget("Length", 1000, "mm", 31);
    ValueDistribution stored;
    stored.setUniform(0.001, 0.002);
    widget.setDistribution(stored);
    EXPECT_EQ(widget.summaryLine->text(), "<Uniformly in [1,2]>");
    EXPECT_TRUE(widget.summaryLine->isReadOnly());
    // Changing the unit rescales what the widget holds, so 1 and 2 mm become 1000 and 2000 um,
    // while the stored upper bound stays 0.002.
    widget.setUnit(1000000, "um");
    EXPECT_EQ(widget.summaryLine->text(), "<Uniformly in [1000,2000]>");
    EXPECT_EQ(widget.nameLabel->text(), "Length [um]");
    EXPECT_DOUBLE_EQ(widget.getDistribution().upperBound, 0.002);

    widget.setDistribution(table({0.25, 0.75}, {0.001, 0.003}));
    widget.setUnit(1, "m");
    // Probabilities have no unit and must not be scaled. Only the values follow the factor: 0.003
    // is held as 3 in mm and as 0.003 again once the unit is m.
    EXPECT_EQ(widget.distribution.probabilities, std::vector<double>({0.25, 0.75}));
    EXPECT_DOUBLE_EQ(widget.distribution.values[1], 0.003);

    struct Case
    {
        int type;
        QString summary;
    };
    // Any type beyond the table kind gets the log-normal summary, including the truncated type and
    // a number such as 9 that belongs to no kind.
    for (const Case& c : std::vector<Case>{{2, "<Gaussian>"}, {3, "<Probability Distribution>"},
                                           {4, "<Log-Normal>"}, {5, "<Log-Normal>"}, {9, "<Log-Normal>"}}) {
        ValueDistribution d;
        d.type = c.type;
        widget.setDistribution(d);
        EXPECT_EQ(widget.summaryLine->text(), c.summary) << c.type;
        EXPECT_TRUE(widget.summaryLine->isReadOnly());
    }
}

TEST(ValueDistributionWidgetTest, DialogChangesTheDistributionOnOkOnly)
{
    BoxLog log;
    ValueDistributionWidget widget("Diameter", 1000, "mm", 31);
    ValueDistribution stored;
    stored.setGaussian(0.01, 0.002, 0.003);
    widget.setDistribution(stored);

    QString title;
    whileModal<ValueDistributionDialog>([&] { widget.editButton->click(); },
                                        [&](ValueDistributionDialog& dialog) {
                                            title = dialog.windowTitle();
                                            // The dialog receives display values: the stored mean
                                            // 0.01 times 1000 is 10.
                                            EXPECT_EQ(dialog.meanEdit->text(), "10");
                                            dialog.selectMode(2);
                                            // Typed just before Cancel, so a widget that let the
                                            // dialog work on its own distribution too early would
                                            // show the interval afterwards.
                                            dialog.minimumEdit->setText("1");
                                            dialog.cancelButton->click();
                                        });
    EXPECT_EQ(title, "Diameter [mm]");
    EXPECT_EQ(widget.summaryLine->text(), "<Gaussian>");
    EXPECT_EQ(widget.getDistribution().type, ValueDistribution::Gaussian);

    // Calls startDialog directly, the way past the button, and must give the same dialog.
    whileModal<ValueDistributionDialog>([&] { widget.startDialog(); },
                                        [&](ValueDistributionDialog& dialog) {
                                            dialog.selectMode(2);
                                            dialog.minimumEdit->setText("1");
                                            dialog.maximumEdit->setText("4");
                                            dialog.okButton->click();
                                        });
    EXPECT_EQ(widget.summaryLine->text(), "<Uniformly in [1,4]>");
    const ValueDistribution result = widget.getDistribution();
    EXPECT_EQ(result.type, ValueDistribution::Uniform);
    // The typed 1 and 4 are in mm, so they come back divided by 1000.
    EXPECT_DOUBLE_EQ(result.lowerBound, 0.001);
    EXPECT_DOUBLE_EQ(result.upperBound, 0.004);
    EXPECT_DOUBLE_EQ(result.mean, 0.01);  // the gaussian's values stay
}

TEST(ValueDistributionInputTest, WritesAndReadsItsBlockInStoredUnits)
{
    InputGroup group(nullptr);
    auto* input = new ValueDistributionInput(&group, "Diameter", "DiameterDistribution", 1000000, "um", 31);
    QWidget page;
    auto* grid = new QGridLayout(&page);
    input->addToLayout(grid, 0, 0);
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), input->nameLabel.data());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), input->summaryLine.data());
    EXPECT_EQ(grid->itemAtPosition(0, 2)->widget(), input->editButton.data());
    // Passing the group to the constructor is enough to register the input; nothing else adds it
    // as a member.
    EXPECT_EQ(group.members(), std::vector<DialogInput*>({input}));

    ValueDistribution stored;
    stored.setUniform(0.00001, 0.00003);
    input->setDistribution(stored);
    EXPECT_EQ(input->summaryLine->text(), "<Uniformly in [10,30]>");
    SettingsMap map;
    group.write(map);
    // Enters the input's block to look at the raw entry. The stored 1 is the distribution's type,
    // whereas the dialog's option id for the same kind is 2.
    map.push("DiameterDistribution");
    EXPECT_EQ(map.getInt("Type"), 1);
    // Leaves the block again, so that the read below starts from the level at which the group
    // wrote.
    map.pop(1);

    ValueDistributionInput other("Diameter", "DiameterDistribution", 1000, "mm", 31);
    other.read(map);
    // The second input shows mm. The block holds 0.00001 and 0.00003, so a factor of 1000 gives
    // 0.01 and 0.03; had the block held the first input's display values, 10 and 30 would have
    // been scaled instead.
    EXPECT_EQ(other.summaryLine->text(), "<Uniformly in [0.01,0.03]>");
    EXPECT_DOUBLE_EQ(other.getDistribution().upperBound, 0.00003);
    QString message;
    EXPECT_TRUE(other.check(message));

    // Here the unit comes first and the factor second, the reverse of the widget's setUnit used
    // above.
    other.setUnit("m", 1);
    other.summaryLine->setText("ignored");  // read-only kinds take no typing
    EXPECT_DOUBLE_EQ(other.getDistribution().lowerBound, 0.00001);
    // Destroyed by hand while the group and the page are still alive, since both are locals that
    // go only at the end of the test.
    delete input;
}

// Placed in a dialog's grid, the summary line holds its whole summary.
TEST(ValueDistributionInputTest, SummaryLineHoldsItsWholeText)
{
    for (int type : {int(ValueDistribution::Table), int(ValueDistribution::Uniform)}) {
        QWidget page;
        auto* grid = new QGridLayout(&page);
        auto* input = new ValueDistributionInput("Filling Diameter", "FillingDiameter", 1, "m", 31);
        input->setParent(&page);
        // The qualified name picks QWidget's own hide, even if the input class declares another
        // function of that name.
        input->QWidget::hide();
        input->addToLayout(grid, 0, 0);
        ValueDistribution stored;
        stored.setUniform(0.000012345, 0.000023456);
        // Replaces the kind after setUniform, so one setup serves both passes; the table pass has
        // no rows, but its summary does not need any.
        stored.type = ValueDistribution::Type(type);
        input->setDistribution(stored);
        page.show();
        // The layout assigns the widths while events are processed, so measuring before this would
        // use sizes that are not final.
        QApplication::processEvents();
        QLineEdit* line = input->summaryLine;
        QStyleOptionFrame option;
        option.initFrom(line);
        option.lineWidth = line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line);
        // The room for text is what the style leaves inside the frame, less 4 pixels. It is
        // compared with the width of the summary in the line's own font, so the check follows the
        // platform's style and font.
        const int room = line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line).width() - 4;
        EXPECT_GE(room, line->fontMetrics().horizontalAdvance(line->text())) << line->text().toStdString();
    }
}

TEST(ValueDistributionInputTest, InactiveLookGreysWithoutDisabling)
{
    ValueDistributionInput input("Diameter", "DiameterDistribution", 1, "m", 31);
    input.activeInactiveEdit(false);
    EXPECT_EQ(input.nameLabel->palette().color(QPalette::WindowText), QColor(125, 125, 125));
    EXPECT_EQ(input.summaryLine->palette().color(QPalette::Base), QColor(210, 210, 210));
    // Line and button take the fixed look: the background too, not only the entry area.
    EXPECT_EQ(input.summaryLine->palette(), makeFixedPalette(Inactive));
    EXPECT_EQ(input.editButton->palette(), makeFixedPalette(Inactive));
    // The inactive look is a matter of palette only: the line stays enabled.
    EXPECT_TRUE(input.summaryLine->isEnabled());
    input.activeInactiveEdit(true);
    // Making the input active again must bring back the application's default entry colour, not
    // just some lighter grey.
    EXPECT_EQ(input.summaryLine->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
}

}  // namespace
}  // namespace tessaro
