/*
 * Tests the three inputs that pair a check box with a value: a floating-point number, an unsigned
 * count and a file name. The cases place an input on a page, drive it directly or through its
 * group, and compare the settings written with those read. Shared expectations are that the value
 * is stored even while the box is off, and that an invalid number or a missing file is refused
 * only while it is on. The browse case answers a modal dialog from a timer.
 */
#include "solverrun/inputs/widgets/CheckedFileInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"

#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class CheckedInputsTest : public ::testing::Test
{
protected:
    // The grid is installed on the page, so inputs laid out in it become children of the page and
    // are deleted with it. The tests therefore create them with new and do not delete them. The
    // page has to be declared before the grid pointer that is initialised from it.
    CheckedInputsTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
    {
    }

    QWidget page;
    InputGroup group;
    QGridLayout* grid;
    SettingsMap map;
};

TEST_F(CheckedInputsTest, DoubleInputStoresStateAndTextUnderTwoKeys)
{
    // The last argument holds the range word: "positive" is what makes the 0 entered further down
    // fail.
    auto* input = new DoubleWithCheckInput(&group, "Maximal Run Time", "UseMaxTime", "MaximalSolverRunTime", "h",
                                           "limit", "positive");
    input->addToLayout(grid, 0, 0);
    EXPECT_EQ(input->text(), "Maximal Run Time [h]");
    EXPECT_FALSE(input->isChecked());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), input->edit());

    // Unchecked: an invalid number passes and is written unchanged.
    input->edit()->setText("abc");
    QString message;
    EXPECT_TRUE(group.check(message));
    group.write(map);
    EXPECT_EQ(map.getString("UseMaxTime"), "false");
    EXPECT_EQ(map.getString("MaximalSolverRunTime"), "abc");

    // Once the box is on, the same edit is checked: 0 is not positive and fails with a message
    // naming the label, while 2.5 passes.
    input->setChecked(true);
    input->edit()->setText("0");
    EXPECT_FALSE(input->check(message));
    EXPECT_TRUE(message.contains("Maximal Run Time")) << message.toStdString();
    input->edit()->setText("2.5");
    EXPECT_TRUE(input->check(message));

    SettingsMap stored;
    stored.put("UseMaxTime", true);
    stored.put("MaximalSolverRunTime", 1.0 / 3.0);
    // An input without a group is read by a direct call. Placing it on the grid still gives it the
    // page as its owner.
    auto* other = new DoubleWithCheckInput(nullptr, "Time", "UseMaxTime", "MaximalSolverRunTime", "", "", "");
    other->addToLayout(grid, 1, 0);
    EXPECT_EQ(other->text(), "Time");
    other->read(stored);
    EXPECT_TRUE(other->isChecked());
    // One third is shown with six significant digits.
    EXPECT_EQ(other->edit()->text(), "0.333333");
    other->setChecked(false);
    // Off: the label greys, the edit takes the fixed look of a value not in use.
    EXPECT_EQ(other->edit()->palette(), makeFixedPalette(Inactive));
    // Switched off is a matter of looks only; the text can still be changed.
    EXPECT_FALSE(other->edit()->isReadOnly());
}

TEST_F(CheckedInputsTest, DoubleInputEditSpansTheSetColumns)
{
    auto* input = new DoubleWithCheckInput(&group, "Tolerance", "UseTolerance", "Tolerance", "", "", "");
    // The span has to be set before the input is placed, since the grid takes it over at that
    // point.
    input->setColumnSpan(1);
    input->addToLayout(grid, 0, 0);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(input->edit()), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(columnSpan, 1);
}

TEST_F(CheckedInputsTest, UIntInputRangeWords)
{
    struct Case
    {
        const char* words;
        int minimum, maximum;
    };
    // Covers no words at all, single and combined words, blanks and mixed case, and two words that
    // set the same limit, where the last one wins. 2147483647 is the largest 32-bit int, the limit
    // when no maximum is given.
    const Case cases[] = {
        {"", 0, 2147483647},
        {"min1", 1, 2147483647},
        {"positive;max10", 1, 10},
        {" MAX20 ; Min5 ", 5, 20},
        {"min3;positive", 1, 2147483647},
    };
    for (const Case& c : cases) {
        // This input lives on the stack and is never laid out, so its destructor has to delete the
        // spin box itself.
        UIntWithCheckInput input(nullptr, "Iterations", "UseMaxIterations", "MaxNumberOfIterations", "", "",
                                 c.words);
        EXPECT_EQ(input.spinBox()->minimum(), c.minimum) << c.words;
        EXPECT_EQ(input.spinBox()->maximum(), c.maximum) << c.words;
    }
}

TEST_F(CheckedInputsTest, UIntInputClampsAStoredValueAndWritesItBack)
{
    auto* input = new UIntWithCheckInput(&group, "Iterations", "UseMaxIterations", "MaxNumberOfIterations", "", "",
                                         "positive;max10");
    input->addToLayout(grid, 0, 0);
    map.put("UseMaxIterations", true);
    // Above the maximum of 10, so the spin box clamps it. The following write stores 10, and the
    // original 25 is not kept.
    map.put("MaxNumberOfIterations", 25);
    group.read(map);
    EXPECT_TRUE(input->isChecked());
    EXPECT_EQ(input->spinBox()->value(), 10);
    SettingsMap written;
    group.write(written);
    EXPECT_EQ(written.getString("MaxNumberOfIterations"), "10");
    EXPECT_EQ(written.getString("UseMaxIterations"), "true");
    // The box is on after the read, so both calls are real changes and each one emits toggled.
    input->setChecked(false);
    EXPECT_EQ(input->spinBox()->palette(), makeFixedPalette(Inactive));
    input->setChecked(true);
    EXPECT_EQ(input->spinBox()->palette(), makeFixedPalette(Active));

    // Larger than any int: still the maximum, not a wrapped negative.
    map.put("MaxNumberOfIterations", 4000000000u);
    // The limit must be lifted first: at a maximum of 10 the spin box would show 10 and the
    // conversion of the large number would not be seen.
    input->spinBox()->setMaximum(2147483647);
    group.read(map);
    EXPECT_EQ(input->spinBox()->value(), 2147483647);
}

TEST_F(CheckedInputsTest, FileInputKeysAndExistenceCheck)
{
    // The single key "InitialParticle" is the stem of both stored keys, "UseInitialParticleFile"
    // and "InitialParticleFileName", and also names the file filter.
    auto* input = new CheckedFileInput(&group, "Load from File", "InitialParticle", "", "*.tpp");
    input->addToLayout(grid, 0, 0);
    EXPECT_EQ(input->fileFilter(), "InitialParticle File (*.tpp)");
    EXPECT_FALSE(input->fileEdit()->isEnabled());
    // Even when enabled the name is not meant for typing; the test sets it by code in place of the
    // browse button.
    EXPECT_TRUE(input->fileEdit()->isReadOnly());
    EXPECT_FALSE(input->browseButton()->isEnabled());

    map.put("UseInitialParticleFile", true);
    map.put("InitialParticleFileName", "missing.tpp");
    group.read(map);
    EXPECT_TRUE(input->fileEdit()->isEnabled());
    EXPECT_TRUE(input->browseButton()->isEnabled());
    QString message;
    EXPECT_FALSE(group.check(message));
    EXPECT_TRUE(message.startsWith("File 'missing.tpp' does not exist.")) << message.toStdString();

    const auto present = testing::testDir() / "present.tpp";
    testing::writeFile(present, "1 2 3\n");
    // With an existing file the input passes while it is still switched on.
    input->fileEdit()->setText(QString::fromStdString(present.string()));
    EXPECT_TRUE(input->check(message));

    // The missing name is put back with the box off: it no longer fails the check, yet it is
    // written unchanged.
    input->fileEdit()->setText("missing.tpp");
    input->setChecked(false);
    EXPECT_TRUE(input->check(message));
    SettingsMap written;
    group.write(written);
    EXPECT_EQ(written.getString("UseInitialParticleFile"), "false");
    EXPECT_EQ(written.getString("InitialParticleFileName"), "missing.tpp");
}

TEST_F(CheckedInputsTest, CancellingBrowseEmptiesTheName)
{
    auto* input = new CheckedFileInput(&group, "Load from File", "InitialParticle", "", "*.tpp");
    input->addToLayout(grid, 0, 0);
    input->setChecked(true);
    input->fileEdit()->setText("before.tpp");
    bool seen = false;
    // The click further down does not return while the dialog is open, so the answer must come
    // from a timer that fires inside the dialog's own event loop. It has to be started before the
    // click.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up; it then just waits for the next tick.
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seen = true;
        dialog->reject();
    });
    poll->start(10);
    input->browseButton()->click();
    // Guards against a pass without any dialog, in which case the name would not have been
    // cancelled at all.
    EXPECT_TRUE(seen);
    EXPECT_EQ(input->fileEdit()->text(), "");
}

}  // namespace
}  // namespace tessaro
