/*
 * Checks the frame that the dialogs share: window flags, margins, logo strip, the grid with
 * content, separator and button row, and which buttons the two ways of opening present. A small
 * dialog with one label as content stands in for a real one and can throw while its content is
 * built. Most tests inspect the dialog without showing it. The last ones check that an exception
 * ends in a box and a fallback value instead of reaching the caller.
 */
#include "gui/dialogs/TSDialog.h"

#include "gui/dialogs/RunGuarded.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro {
namespace {

using testing::BoxLog;

class FrameDialog : public TSDialog
{
public:
    FrameDialog(bool showLogo, bool closeOnly, bool throwing = false)
        : TSDialog(nullptr, Qt::WindowFlags(), showLogo, closeOnly)
        , throwing(throwing)
    {
        // Calls buildWidgets, which reads the throwing flag, so it has to run after the members
        // are set.
        createButtons();
    }

    void clickedOk() override { accept(); }

    QLayout* buildWidgets() override
    {
        if (throwing)
            throw std::runtime_error("no content");
        auto* layout = new QGridLayout;
        // Created without a parent; it becomes a child of the dialog when the layout is installed,
        // which the frame test checks.
        content = new QLabel("content");
        layout->addWidget(content, 0, 0);
        return layout;
    }

    bool throwing;
    QLabel* content = nullptr;
};

// A place in the grid with its spans, comparable as a whole so that one check covers all four
// numbers.
struct Cell
{
    int row, column, rowSpan, columnSpan;
    bool operator==(const Cell&) const = default;
};

Cell cellOf(QGridLayout* grid, int index)
{
    // Zeroed first: for an index that is not in the grid the numbers stay 0, and a span of 0
    // matches no expected cell.
    Cell cell{};
    grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
    return cell;
}

TEST(TSDialogTest, FrameHoldsContentSeparatorAndButtonRow)
{
    FrameDialog dialog(true, false);
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // The top margin of 50 leaves room for the logo; the other sides get 5.
    EXPECT_EQ(dialog.contentsMargins(), QMargins(5, 50, 5, 5));
    EXPECT_FALSE(dialog.logo.isNull());

    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.saveButton)), (Cell{5, 0, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.loadButton)), (Cell{5, 1, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.restoreButton)), (Cell{5, 2, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.restoreStartupButton)), (Cell{5, 3, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.setStartupButton)), (Cell{5, 4, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.applyButton)), (Cell{5, 6, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.okButton)), (Cell{5, 7, 1, 1}));
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.cancelButton)), (Cell{5, 8, 1, 1}));
    // Cancel and Close share a cell, since show presents one or the other depending on the mode.
    EXPECT_EQ(cellOf(grid, grid->indexOf(dialog.closeButton)), (Cell{5, 8, 1, 1}));
    EXPECT_EQ(dialog.content->parentWidget(), &dialog);
    int contentIndex = -1;
    for (int i = 0; i < grid->count(); ++i) {
        // The content sits in a layout of its own inside the grid, so the grid cannot find the
        // label directly and the nested layouts are searched for it.
        if (grid->itemAt(i)->layout() && grid->itemAt(i)->layout()->indexOf(dialog.content) >= 0)
            contentIndex = i;
    }
    ASSERT_GE(contentIndex, 0);
    // Spans columns 0 to 8, the full width of the button row below.
    EXPECT_EQ(cellOf(grid, contentIndex), (Cell{2, 0, 1, 9}));
    EXPECT_EQ(grid->rowStretch(2), 2);
    EXPECT_EQ(grid->rowStretch(4), -1);
    EXPECT_EQ(grid->rowStretch(5), -1);
    // Column 5 holds no button. Its stretch takes up spare width and keeps the settings buttons on
    // the left apart from Apply, OK and Cancel on the right.
    EXPECT_EQ(grid->columnStretch(5), 1);

    // The separator: a raised horizontal line across the row above the buttons.
    QLayoutItem* separatorItem = grid->itemAtPosition(4, 0);
    ASSERT_NE(separatorItem, nullptr);
    auto* separator = qobject_cast<QLabel*>(separatorItem->widget());
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(cellOf(grid, grid->indexOf(separator)), (Cell{4, 0, 1, 9}));
    EXPECT_EQ(separatorItem->alignment(), Qt::AlignBottom);
    EXPECT_EQ(separator->frameShape(), QFrame::HLine);
    EXPECT_EQ(separator->frameShadow(), QFrame::Raised);
    EXPECT_EQ(separator->lineWidth(), 1);
    EXPECT_EQ(separator->midLineWidth(), 1);

    EXPECT_EQ(dialog.okButton->text(), "OK");
    EXPECT_EQ(dialog.cancelButton->text(), "Cancel");
    EXPECT_EQ(dialog.applyButton->text(), "Apply");
    EXPECT_EQ(dialog.closeButton->text(), "Close");
    EXPECT_EQ(dialog.loadButton->toolTip(), "Load settings from file.");
    EXPECT_EQ(dialog.saveButton->toolTip(), "Save current settings to file.");
    EXPECT_EQ(dialog.setStartupButton->toolTip(), "Set current settings as start-up settings.");
    EXPECT_EQ(dialog.restoreButton->toolTip(), "Load built-in default settings.");
    EXPECT_EQ(dialog.restoreStartupButton->toolTip(), "Load start-up settings.");
    EXPECT_FALSE(dialog.saveButton->icon().isNull());
    EXPECT_TRUE(dialog.saveButton->autoRaise());

    // isHidden tells whether a widget was hidden explicitly, so it works on a dialog that has not
    // been shown, where isVisible would be false throughout. Close is among the buttons too, as
    // the choice between modes is left to show and exec.
    for (QWidget* button : dialog.findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->isHidden()) << button->toolTip().toStdString();
}

TEST(TSDialogTest, WithoutLogoTheMarginsStayQtDefaults)
{
    FrameDialog dialog(false, false);
    // Compared with a plain QDialog, because the default margins depend on the style.
    EXPECT_EQ(dialog.contentsMargins(), QDialog().contentsMargins());
    // Without the layout's own minimum, only the logo can widen the dialog.
    dialog.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    dialog.setMinimumSize(0, 0);
    dialog.resize(100, 100);
    // Rendering forces the pending layout and painting, although the dialog is not shown.
    dialog.grab();
    EXPECT_EQ(dialog.minimumWidth(), 0);

    FrameDialog withLogo(true, false);
    withLogo.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    withLogo.setMinimumSize(0, 0);
    withLogo.resize(100, 300);
    withLogo.grab();
    // The same steps as above give 150 instead of 0, so the width comes from the logo.
    EXPECT_EQ(withLogo.minimumWidth(), 150);
}

// The logo's squares keep to the strip above the content: neither its
// rectangle nor its colours reach the first label of the content.
TEST(TSDialogTest, LogoStaysInTheStripAboveTheContent)
{
    FrameDialog dialog(true, false);
    dialog.resize(400, 300);
    const QImage picture = dialog.grab().toImage();
    const QRect logo = dialog.logoRect();
    ASSERT_FALSE(logo.isEmpty());
    EXPECT_LE(logo.bottom(), dialog.contentsMargins().top());
    // Mapped into the dialog's coordinates, as the logo's rectangle is given in those.
    const QRect label(dialog.content->mapTo(&dialog, QPoint(0, 0)), dialog.content->size());
    EXPECT_FALSE(logo.intersects(label)) << logo.bottom() << " " << label.top();
    // The picture's corner pixel is the logo's colour; below the strip, where
    // the content starts, no pixel of the dialog has it.
    const QRgb colour = dialog.logo.toImage().pixel(dialog.logo.width() / 2, dialog.logo.height() / 2);
    // Counts the exact matches in the rows from top up to, but not including, bottom, within the
    // first 160 columns or fewer if the image is narrower.
    const auto logoPixels = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 160 && x < picture.width(); ++x)
                n += picture.pixel(x, y) == colour;
        return n;
    };
    // Without this check, the zero below would also hold if the logo were not painted at all.
    EXPECT_GT(logoPixels(0, dialog.contentsMargins().top()), 0);
    EXPECT_EQ(logoPixels(dialog.contentsMargins().top(), picture.height()), 0);
}

TEST(TSDialogTest, ButtonSettersShowAndHideOneButton)
{
    FrameDialog dialog(true, false);
    dialog.setSaveButtonVisible(false);
    dialog.setLoadButtonVisible(false);
    dialog.setRestoreButtonVisible(false);
    dialog.setSetStartupButtonVisible(false);
    dialog.setRestoreStartupButtonVisible(false);
    dialog.setCancelButtonVisible(false);
    // The dialog has not been shown, so isHidden is asked here and not isVisible.
    for (QWidget* hidden : std::initializer_list<QWidget*>{dialog.saveButton, dialog.loadButton, dialog.restoreButton,
                                                           dialog.setStartupButton, dialog.restoreStartupButton,
                                                           dialog.cancelButton})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(dialog.okButton->isHidden());
    dialog.setLoadButtonVisible(true);
    EXPECT_FALSE(dialog.loadButton->isHidden());

    dialog.enableOk(false);
    EXPECT_FALSE(dialog.okButton->isEnabled());
    dialog.enableOk(true);
    EXPECT_TRUE(dialog.okButton->isEnabled());
}

TEST(TSDialogTest, ShowPresentsCloseOnlyInCloseOnlyMode)
{
    FrameDialog tool(true, true);
    tool.show();
    EXPECT_TRUE(tool.isVisible());
    // Closing a tool window must not count towards ending the application.
    EXPECT_FALSE(tool.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(tool.closeButton->isVisible());
    EXPECT_FALSE(tool.okButton->isVisible());
    EXPECT_FALSE(tool.cancelButton->isVisible());
    EXPECT_FALSE(tool.applyButton->isVisible());
    EXPECT_TRUE(tool.saveButton->isVisible());
    tool.clickedClose();
    // Close ends the dialog as accepted, unlike Cancel further down.
    EXPECT_EQ(tool.result(), QDialog::Accepted);
    EXPECT_FALSE(tool.isVisible());

    FrameDialog settings(true, false);
    settings.show();
    EXPECT_FALSE(settings.closeButton->isVisible());
    EXPECT_TRUE(settings.okButton->isVisible());
    EXPECT_TRUE(settings.applyButton->isVisible());
    settings.cancelButton->click();
    EXPECT_EQ(settings.result(), QDialog::Rejected);
}

TEST(TSDialogTest, ExecHidesApplyAndCloseAndReturnsTheResult)
{
    FrameDialog tool(true, true);
    // Each flag starts with the opposite of the expected value, so the test fails if the timer's
    // function does not run.
    bool okShown = false, applyShown = true, closeShown = true;
    // exec blocks until the dialog is closed, so the look at the buttons and the click are queued
    // beforehand and run inside its event loop.
    QTimer::singleShot(0, &tool, [&] {
        okShown = tool.okButton->isVisible();
        applyShown = tool.applyButton->isVisible();
        closeShown = tool.closeButton->isVisible();
        tool.okButton->click();
    });
    EXPECT_EQ(tool.exec(), 1);
    // The dialog was made in close-only mode, yet exec shows OK and hides Close.
    EXPECT_TRUE(okShown);
    EXPECT_FALSE(applyShown);
    EXPECT_FALSE(closeShown);

    // Runs the same object a second time; the earlier result of 1 must not remain.
    QTimer::singleShot(0, &tool, [&] { tool.cancelButton->click(); });
    EXPECT_EQ(tool.exec(), 0);
}

TEST(TSDialogTest, ThrowingContentLeavesTheButtonRowAndAnErrorBox)
{
    // Declared before the dialog, because the box already appears while the dialog is constructed.
    BoxLog log;
    FrameDialog dialog(true, false, true);
    EXPECT_TRUE(log.text().startsWith("\n** Critical **\n Error\n An unexpected exception occured during execution:\n"
                                      "no content\n\n If you need assistance, send a bug description and the file\n"))
        << log.text().toStdString();
    EXPECT_TRUE(log.text().endsWith("\nto " + supportAddress() + ".\n\n"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    // The content row stays empty, while OK is still in its usual cell, so the user can leave the
    // dialog.
    EXPECT_EQ(grid->itemAtPosition(2, 0), nullptr);
    EXPECT_NE(grid->itemAtPosition(5, 7), nullptr);
}

TEST(TSDialogTest, RunGuardedTurnsExceptionsIntoFallbacks)
{
    BoxLog log;
    // Without an exception the function's own result counts, and the fallback 0 is ignored.
    EXPECT_EQ(runGuarded(nullptr, [] { return 7; }, 0), 7);
    EXPECT_EQ(log.text(), "");
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_EQ(runGuarded(nullptr, []() -> int { throw std::logic_error("bad"); }, -1), -1);
    EXPECT_TRUE(log.text().contains("An unexpected exception occured during execution:\nbad\n\n"));
    log.clear();
    // An int is no std::exception and has no text to show, so the box falls back to the general
    // wording.
    EXPECT_FALSE(runGuarded(nullptr, []() -> bool { throw 42; }, false));
    EXPECT_TRUE(log.text().startsWith("\n** Critical **\n Error\n An unknown exception occured during execution.\n\n"
                                      "Possibly an error message can be found in the console window. If you need "
                                      "assistance, send a bug description and the file\n"));
    log.clear();
    bool ran = false;
    // A function without a result needs no fallback.
    runGuarded(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    // The test going on after this call shows that the exception did not get out.
    runGuarded(nullptr, [] { throw std::runtime_error("void step"); });
    EXPECT_TRUE(log.text().contains("void step"));
}

}  // namespace
}  // namespace tessaro
