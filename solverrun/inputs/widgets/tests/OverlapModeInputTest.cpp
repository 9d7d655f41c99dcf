/*
 * Tests the overlap mode input and the dialog that edits its removal options. One part checks that
 * modes, radios, display text and stored keys agree, including a stored mode that is not offered.
 * Another follows lengths between the stored unit and the shown one, where a factor of 1000 turns
 * 0.00002 into 0.02. The dialog is tested both on its own and through the edit button, where a
 * timer has to answer it because the click blocks.
 */
#include "solverrun/inputs/widgets/OverlapModeInput.h"
#include "solverrun/inputs/widgets/RemoveOverlapDialog.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"

#include <QApplication>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using M = OverlapModeInput;

// A shown page with one input, whose seven flags are passed on in order. The widget is shown
// because isVisible() is false for children of a hidden window, whatever their own state. It is
// declared first and so destroyed last, after the group.
struct Page
{
    Page(bool allow, bool prohibit, bool remove, bool isolation, bool existing, bool force, bool negative)
        : group(nullptr)
        , input(new OverlapModeInput(&group, &group, allow, prohibit, remove, isolation, existing, force, negative))
    {
        input->addToLayout(new QGridLayout(&widget), 0, 0);
        widget.show();
    }

    QWidget widget;
    InputGroup group;
    OverlapModeInput* input;
};

TEST(OverlapModeInputTest, ReadsAnUnofferedModeAsTheFirstOffered)
{
    // Of the modes, just prohibit and isolation distance are offered here; the last flag permits
    // negative distances.
    Page page(false, true, false, true, false, false, true);
    EXPECT_FALSE(page.input->radio(M::Allow)->isVisible());
    EXPECT_EQ(page.input->getOverlapMode(), "");  // the checked radio is not offered
    SettingsMap map;
    map.put("OverlapMode", "AllowOverlap");
    page.input->read(map);
    EXPECT_TRUE(page.input->radio(M::Prohibit)->isChecked());
    EXPECT_EQ(page.input->getOverlapMode(), "ProhibitOverlap");
    SettingsMap written;
    page.input->write(written);
    // The distance is written although prohibit is chosen, because its mode is offered. No removal
    // options appear, since removal is not.
    EXPECT_EQ(written.keys(false), QStringList({"OverlapMode", "IsolationDistance"}));
}

TEST(OverlapModeInputTest, IsolationDistanceInTheShownUnit)
{
    Page page(true, true, true, true, true, true, true);
    // The factor gives shown units per stored unit, so stored lengths are multiplied by 1000 for
    // display and divided again on writing.
    page.input->setUnit("mm", 1000.0);
    EXPECT_EQ(page.input->radio(M::Isolation)->text(), "Use Isolation Distance [mm]: ");
    SettingsMap map;
    map.put("OverlapMode", "IsolationDistance");
    map.put("IsolationDistance", 0.00002);
    // Created after setUnit(), so it records just what the read causes.
    QSignalSpy distance(page.input, &OverlapModeInput::isolationDist);
    page.input->read(map);
    EXPECT_EQ(page.input->isolationEdit()->text(), "0.02");
    EXPECT_TRUE(page.input->isolationEdit()->isVisible());
    EXPECT_FALSE(page.input->displayEdit()->isVisible());
    ASSERT_FALSE(distance.isEmpty());
    // Listeners get the distance in the stored unit, not the 0.02 that is shown.
    EXPECT_DOUBLE_EQ(distance.last().at(0).toDouble(), 0.00002);
    SettingsMap written;
    page.input->write(written);
    EXPECT_DOUBLE_EQ(written.getDouble("IsolationDistance"), 0.00002);
    EXPECT_EQ(written.getString("OverlapMode"), "IsolationDistance");
    // Removal options are stored whenever that mode is offered, even with another one chosen.
    EXPECT_TRUE(written.contains("RemoveOverlap:Iterations"));
}

TEST(OverlapModeInputTest, DisplayAndButtonFollowTheMode)
{
    Page page(true, true, true, true, true, true, true);
    M& in = *page.input;
    EXPECT_FALSE(in.editButton()->isEnabled());
    QSignalSpy remove(&in, &OverlapModeInput::removeOV);
    QSignalSpy notWithVG(&in, &OverlapModeInput::notWithVG);
    // Each row is chosen in turn on the same page, so it also tests leaving the row before.
    // Removal is not last, which lets the loop see its button enabled and then disabled again.
    const struct
    {
        M::Choice choice;
        const char* display;
        const char* mode;
    } cases[] = {{M::Prohibit, "0", "ProhibitOverlap"},         {M::Remove, "0", "RemoveOverlap"},
                 {M::ProhibitWithExisting, "-", "ProhibitWithExisting"}, {M::ForceConnection, "<=0", "ForceConnection"},
                 {M::Allow, "-", "AllowOverlap"}};
    for (const auto& c : cases) {
        in.radio(c.choice)->setChecked(true);
        EXPECT_EQ(in.displayEdit()->text(), c.display);
        EXPECT_TRUE(in.displayEdit()->isVisible());
        EXPECT_FALSE(in.isolationEdit()->isVisible());
        EXPECT_EQ(in.getOverlapMode(), c.mode);
        EXPECT_EQ(in.editButton()->isEnabled(), c.choice == M::Remove);
    }
    // One signal for entering the removal mode and one for leaving it.
    ASSERT_EQ(remove.count(), 2);
    EXPECT_TRUE(remove.at(0).at(0).toBool());
    EXPECT_FALSE(remove.at(1).at(0).toBool());
    ASSERT_EQ(notWithVG.count(), 2);
    EXPECT_FALSE(in.prohibitWithExistingChecked());
    // An argument of 0 hides the mode that refers to existing objects, and 2 brings it back.
    in.ovWithStrucActive(0);
    EXPECT_FALSE(in.radio(M::ProhibitWithExisting)->isVisible());
    in.ovWithStrucActive(2);
    EXPECT_TRUE(in.radio(M::ProhibitWithExisting)->isVisible());
}

TEST(OverlapModeInputTest, ChecksIsolationSignAndRemovalOptions)
{
    // The two pages differ in the last flag alone, which decides whether a negative distance is
    // accepted.
    Page allowed(true, true, true, true, true, true, true);
    allowed.input->isolationEdit()->setText("-1");
    QString message;
    EXPECT_TRUE(allowed.input->check(message));

    Page strict(true, true, true, true, true, true, false);
    strict.input->isolationEdit()->setText("-1");
    EXPECT_FALSE(strict.input->check(message));
    EXPECT_EQ(message, "The isolation distance is not allowed to be negative.");
    // The distance is made valid again so that the next failure can come only from the removal
    // options. They are checked although the test has not selected the removal mode.
    strict.input->isolationEdit()->setText("1");
    strict.input->options.ShiftDistance = 0;
    EXPECT_FALSE(strict.input->check(message));
    EXPECT_EQ(message, "'ShiftDistance' must be positive.");
}

TEST(OverlapModeInputTest, EditButtonRunsTheRemovalDialogOnItsOptions)
{
    Page page(true, true, true, true, true, true, true);
    page.input->radio(M::Remove)->setChecked(true);
    // A value set just before the click shows that the dialog is filled from the input's own
    // options.
    page.input->options.Iterations = 77;
    QString title;
    auto* poll = new QTimer;
    // The click blocks in the modal dialog, so this timer reads and answers it from within. The
    // cast also makes sure that it is the removal dialog that opened.
    QObject::connect(poll, &QTimer::timeout, [poll, &title] {
        auto* dialog = qobject_cast<RemoveOverlapDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        // Title and count are joined into one string, so a single comparison outside the lambda
        // covers both.
        title = dialog->windowTitle() + QString::number(dialog->iterations->value());
        dialog->iterations->setValue(5);
        dialog->clickedOk();
    });
    poll->start(10);
    page.input->editButton()->click();
    EXPECT_EQ(title, "Remove Overlap Options77");
    EXPECT_EQ(page.input->options.Iterations, 5);
}

TEST(RemoveOverlapDialogTest, OkCopiesTheWidgetsAndCancelKeepsTheOptions)
{
    RemoveOverlapOptions options;
    options.AllowDeformation = false;
    // Shown in mm with a factor of 1000, this becomes 0.003.
    options.IsolationDistance = 3e-6;
    {
        RemoveOverlapDialog dialog(options, "mm", 1000.0);
        EXPECT_EQ(dialog.windowTitle(), "Remove Overlap Options");
        EXPECT_EQ(dialog.iterations->value(), 1000);
        EXPECT_EQ(dialog.isolationDistance->text(), "0.003");
        dialog.numberOfRotations->setValue(7);
        // The cast calls setText() of QLineEdit itself, so the text goes in as shown, in mm,
        // whatever DoubleInput may declare under that name.
        static_cast<QLineEdit*>(dialog.isolationDistance)->setText("0.5");
        dialog.allowDeformation->setChecked(true);
        dialog.clickedCancel();
    }
    // Still the default and the value set above: edits stay in the widgets until OK copies them.
    EXPECT_EQ(options.NumberOfRotations, 20);
    EXPECT_FALSE(options.AllowDeformation);

    RemoveOverlapDialog dialog(options, "mm", 1000.0);
    dialog.numberOfRotations->setValue(7);
    static_cast<QLineEdit*>(dialog.isolationDistance)->setText("0.5");
    dialog.allowDeformation->setChecked(true);
    dialog.shiftDistance->setValue(4);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options.NumberOfRotations, 7);
    EXPECT_EQ(options.ShiftDistance, 4);
    EXPECT_TRUE(options.AllowDeformation);
    // 0.5 mm divided by the factor of 1000.
    EXPECT_DOUBLE_EQ(options.IsolationDistance, 0.0005);
    // A widget that was not touched gives back the value it was filled with.
    EXPECT_DOUBLE_EQ(options.MaximalAngle, 45.0);
}

}  // namespace
}  // namespace tessaro
