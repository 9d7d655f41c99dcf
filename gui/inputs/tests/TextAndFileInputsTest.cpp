/*
 * Tests the plain text field and the two inputs with a browse button. Text fields swap in a mirror
 * when Fixed, while file inputs stay visible and are merely disabled. Browsing is covered in two
 * ways: real dialogs that a timer cancels, and a scripted chooser that answers at once. In both,
 * the field changes only when a name was actually chosen.
 */
#include "gui/inputs/FileInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/FolderInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/tests/ScriptedFileDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class TextAndFileInputsTest : public ::testing::Test
{
protected:
    TextAndFileInputsTest()
        : group(nullptr)
        , grid(new QGridLayout(&page))
    {
    }

    // Cancels the next modal dialog as soon as it is open.
    static void cancelNextDialog(bool& seen)
    {
        // A modal dialog blocks its caller, but its own event loop still runs timers, so polling
        // from one is how the test reaches it. Call this before opening the dialog. The flag is
        // captured by reference and has to live until the dialog is closed.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, &seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The dialog may not be open yet, or not fully shown; the next tick tries again.
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            // The timer cannot be deleted directly inside its own timeout handler, so the deletion
            // waits for the event loop.
            poll->deleteLater();
            seen = true;
            // Comes last, since closing the dialog lets the blocked caller continue.
            dialog->reject();
        });
        poll->start(10);
    }

    QWidget page;
    InputGroup group;
    QGridLayout* grid;
    SettingsMap map;
};

TEST_F(TextAndFileInputsTest, TextInputStoresTheTextAsShown)
{
    auto* input = new TextInput(&group, "Name", "Name", "tip");
    input->addToLayout(grid, 0, 0);
    EXPECT_EQ(input->label->toolTip(), "tip");
    input->setText(" a name ");
    input->write(map);
    // Leading and trailing blanks belong to the text and are not trimmed.
    EXPECT_EQ(map.getString("Name"), " a name ");
    SettingsMap quoted;
    // The quotes only hold a value with blanks together in the settings text and are not part of
    // what the field shows.
    ASSERT_TRUE(quoted.readString("Name \"x y\"\n"));
    input->read(quoted);
    EXPECT_EQ(input->text(), "x y");
    SettingsMap empty;
    // A missing key empties the field instead of leaving the earlier "x y".
    input->read(empty);
    EXPECT_EQ(input->text(), "");

    input->setText("shown");
    input->setGUIMode(Fixed);
    EXPECT_TRUE(input->isHidden());
    EXPECT_FALSE(input->mirror->isHidden());
    EXPECT_EQ(input->mirror->text(), "shown");
    input->setGUIMode(Hidden);
    EXPECT_TRUE(input->label->isHidden());
    EXPECT_TRUE(input->mirror->isHidden());
    input->show();
    EXPECT_FALSE(input->isHidden());
    EXPECT_FALSE(input->label->isHidden());
}

TEST_F(TextAndFileInputsTest, FileInputLabelAndFiltersFollowItsExtensions)
{
    FileInput structure(&group, "Structure", "StructureFile", "tst;raw", "", "positive");
    // One semicolon-separated list feeds both the label and the dialog's filter, which gets an
    // entry per extension.
    EXPECT_EQ(structure.label->text(), "Structure (*.tst; *.raw)");
    EXPECT_EQ(structure.filterText(), "TST file (*.tst);;RAW file (*.raw)");
    EXPECT_EQ(structure.button->text(), "Browse...");
    ASSERT_EQ(group.members().size(), 1u);
    EXPECT_EQ(group.members().front(), &structure);

    // Built without a group, so it joins none; an empty extension list is labelled as any file.
    FileInput any("Any", "AnyFile", "", "", "");
    EXPECT_EQ(any.label->text(), "Any (*.*)");
    EXPECT_EQ(any.filterText(), " file (*.)");
    EXPECT_EQ(any.openMode, 1);
}

TEST_F(TextAndFileInputsTest, FileInputModesDisableInsteadOfMirroring)
{
    auto* input = new FileInput(&group, "Result", "ResultFile", "tsr", "", "");
    input->addToLayout(grid, 0, 0);
    input->setText("run/out.tsr");
    input->write(map);
    EXPECT_EQ(map.getString("ResultFile"), "run/out.tsr");

    input->setGUIMode(Fixed);
    // Fixed turns off field, label and button together but leaves them in view.
    for (QWidget* part : std::initializer_list<QWidget*>{input, input->label, input->button}) {
        EXPECT_FALSE(part->isEnabled());
        EXPECT_FALSE(part->isHidden());
    }
    input->setGUIMode(Inactive);
    // Hiding and showing must not touch the enabled state: after show() the parts are visible
    // again and still disabled by Inactive.
    input->hide();
    EXPECT_TRUE(input->button->isHidden());
    EXPECT_TRUE(input->label->isHidden());
    input->show();
    for (QWidget* part : std::initializer_list<QWidget*>{input, input->label, input->button}) {
        EXPECT_FALSE(part->isEnabled());
        EXPECT_FALSE(part->isHidden());
    }
    input->setGUIMode(Hidden);
    EXPECT_TRUE(input->isHidden());
    input->setGUIMode(Active);
    EXPECT_TRUE(input->button->isEnabled());
    EXPECT_FALSE(input->button->isHidden());
    // Disabling the field directly carries over to its label, without a change of mode.
    input->setDisabled(true);
    EXPECT_FALSE(input->label->isEnabled());
    EXPECT_FALSE(input->isEnabled());
}

TEST_F(TextAndFileInputsTest, CancellingTheDialogsKeepsTheField)
{
    auto* file = new FileInput(&group, "Result", "ResultFile", "tsr", "", "");
    file->addToLayout(grid, 0, 0);
    auto* folder = new FolderInput(&group, "Folder", "Folder", "", "");
    folder->addToLayout(grid, 1, 0);
    EXPECT_EQ(folder->label->text(), "Folder");

    for (BrowserInput* input : std::initializer_list<BrowserInput*>{file, folder}) {
        input->setText("before");
        bool seen = false;
        // Has to come before the click, which returns only after the dialog was closed.
        cancelNextDialog(seen);
        input->button->click();
        // Without this check the test would also pass if no dialog had opened at all.
        EXPECT_TRUE(seen);
        EXPECT_EQ(input->text(), "before");
    }
    // Repeats the cancelling with the dialog for a file to write.
    file->openMode = 0;
    file->setText("before");
    bool seen = false;
    cancelNextDialog(seen);
    file->browse();
    EXPECT_TRUE(seen);
    EXPECT_EQ(file->text(), "before");
}

TEST_F(TextAndFileInputsTest, AChosenNameReplacesTheField)
{
    testing::ScriptedFileDialogs chooser;
    // One answer per browse call, used in this order: the file to open, the file to write, the
    // folder.
    chooser.answers = {"/data/in.tsr", "/data/out.tsr", "/data"};
    auto* file = new FileInput(&group, "Result", "ResultFile", "tsr", "", "");
    auto* folder = new FolderInput(&group, "Folder", "Folder", "", "");
    file->setText("before");
    file->browse();
    EXPECT_EQ(file->text(), "/data/in.tsr");
    // Open mode 1 asks for an existing file, any other value for a file to write.
    EXPECT_EQ(chooser.startFolders.size(), 1);
    // The first question went to the chooser's open side, so nothing was proposed. After the
    // change of mode the counts swap: still one start folder, but now one proposal.
    EXPECT_TRUE(chooser.proposals.isEmpty());
    file->openMode = 0;
    file->browse();
    EXPECT_EQ(file->text(), "/data/out.tsr");
    EXPECT_EQ(chooser.startFolders.size(), 1);
    EXPECT_EQ(chooser.proposals.size(), 1);
    // The folder question carries neither key nor filter, which is why it is recorded as a bare
    // "|" below.
    folder->browse();
    EXPECT_EQ(folder->text(), "/data");
    // Both file questions remember their folder under the input's own key.
    EXPECT_EQ(chooser.asked(), QStringList({"FileInputResultFile|TSR file (*.tsr)",
                                            "FileInputResultFile|TSR file (*.tsr)", "|"}));
}

}  // namespace
}  // namespace tessaro
