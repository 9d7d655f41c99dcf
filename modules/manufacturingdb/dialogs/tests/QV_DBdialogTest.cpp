/*
 * Drives the real QV_DBdialog on the data base folder the fixture supplies and checks the outcome
 * in the widgets, in the files on disk and in the captured log. Actions that block in a modal box
 * run through ModalAnswers, whose timer answers the box from inside the box's own event loop. The
 * interactive mode is off for each test, so refusals and damage are expected in the log, while the
 * delete question and the folder chooser still open. A dialog reads the data base when it is
 * built, so files a test needs in it are written first.
 */
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"

#include "core/startup/Config.h"
#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/dialogs/ItemView.h"
#include "modules/manufacturingdb/dialogs/MachineTypeDialogPage.h"
#include "modules/manufacturingdb/dialogs/MaterialDialogPage.h"
#include "modules/manufacturingdb/dialogs/MaterialTypeDialogPage.h"
#include "modules/manufacturingdb/dialogs/TreeModel.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>

namespace tessaro {
namespace {

// Clicks the button of every plain Qt box that opens during the action and
// answers the folder chooser with the folder.
struct ModalAnswers {
    // Has to be one of the standard buttons the box offers, because QMessageBox::button() returns
    // null for one it does not have.
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString folder;
    // Collects over several runs, as run() does not empty it. A test that compares the whole list
    // after an earlier run clears it first.
    QStringList boxTexts;
    // The chooser already recorded. Later ticks meet the same open chooser and must not add its
    // title again; the pointer is only compared, never followed.
    QFileDialog* seen = nullptr;

    // The action blocks while its box is open, but the box's event loop still delivers the
    // timeouts, and each one answers whatever box is then active. Several boxes in a row are
    // therefore answered one after the other before the action returns.
    void run(const std::function<void()>& action)
    {
        // A new chooser can be given the address of one from an earlier run, and would then pass
        // for already recorded.
        seen = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                // Recorded before the click, which may close the box. Title and text are joined,
                // so a box titled "Delete item" gives "Delete item: Delete the MachineType
                // 'Airlay'?".
                boxTexts << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->button(button)->click();
            } else if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser && chooser->isVisible()) {
                if (chooser != seen) {
                    seen = chooser;
                    boxTexts << chooser->windowTitle();
                }
                // Typed as the user would, and accepted at once: the chooser loads
                // its folders in the background and its own check would race them.
                auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                edit->setText(folder);
                // QFileDialog declares done() protected, whereas it is public in QDialog. The cast
                // only gives access: the call is virtual and still runs the chooser's own version.
                static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
            }
        });
        // Timeouts need a running event loop. An action that opens no box and returns directly
        // gets none, which leaves boxTexts as it was.
        poll.start(10);
        action();
        poll.stop();
    }
};

class QV_DBdialogTest : public testing::ManufacturingFixture
{
protected:
    void SetUp() override
    {
        ManufacturingFixture::SetUp();
        // The mode belongs to the one Config of the whole program, so it is saved before it is
        // changed and TearDown() puts it back.
        wasGui = Config::instance().gui;
        wasInteractive = Config::instance().isInteractive();
        Config::instance().setMode(false, false);
    }
    // The later tests of this program answer real boxes.
    void TearDown() override { Config::instance().setMode(wasGui, wasInteractive); }

    bool wasGui = true;
    bool wasInteractive = true;

    // The order of the combo is kept, so comparing with a list checks the sorting and the place of
    // "NONE" as well as the names.
    static QStringList entries(const ComboInput* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    // Selects an item as a user would, so that the page's own handler loads it into the view. An
    // unknown name makes findText() return -1, and the assertions are there to catch that. They
    // leave only this helper: the calling test goes on after a failure.
    static void choose(MachineTypeDialogPage* page, const QString& name)
    {
        page->combo()->setCurrentIndex(page->combo()->findText(name));
        ASSERT_TRUE(page->view()->model());
        ASSERT_EQ(page->view()->model()->name(), name);
    }

    // A member, so the capture is in place before SetUp() runs and before a test builds its
    // dialog.
    testing::LogCapture log;
};

// No exec() is called: the constructor alone has to show the dialog, make it modal and fill its
// pages.
TEST_F(QV_DBdialogTest, OpensOnTheFolderWithAPagePerKind)
{
    const std::string before = read("MachineTypes/Carding.txt");
    QV_DBdialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Manufacturing Data-Base"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(dialog.folderLabel()->text(), path());
    QTabWidget* tabs = dialog.tabWidget();
    // Fatal on failure, because the loop below asks for five tabs by index.
    ASSERT_EQ(tabs->count(), 5);
    const char* titles[] = {"Machine type", "Web type", "Web", "Search DB", "Create web"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(titles[i]));
        EXPECT_TRUE(tabs->isTabEnabled(i)) << i;
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(entries(dialog.machineTypes()->combo()), (QStringList{"NONE", "Airlay", "Carding"}));
    EXPECT_EQ(entries(dialog.webTypes()->combo()), (QStringList{"NONE", "Felt"}));
    EXPECT_EQ(entries(dialog.webs()->combo()), (QStringList{"NONE", "Web1"}));
    EXPECT_EQ(dialog.webTypes()->kind(), MaterialTypeKind);
    EXPECT_EQ(dialog.webs()->folder(), path() + QStringLiteral("/Materials"));
    // "NONE" is current and nothing is shown; opening wrote nothing.
    EXPECT_TRUE(dialog.machineTypes()->view()->isHidden());
    EXPECT_EQ(read("MachineTypes/Carding.txt"), before);
    EXPECT_TRUE(dialog.machineTypes()->addButton()->isEnabled());
    EXPECT_TRUE(dialog.webTypes()->addButton()->isEnabled());
    EXPECT_TRUE(dialog.webs()->addButton()->isEnabled());
    // indexOf() returns -1 for a text that is absent, so this expects no report of damage. The
    // test with a damaged file looks for the same words and expects them.
    EXPECT_EQ(log.qtext().indexOf(QStringLiteral("Read Manufacturing data base")), -1) << log.text();

    EXPECT_EQ(dialog.minimumSize(), QSize(640, 640));
    auto* group = dialog.folderLabel()->parentWidget();
    EXPECT_EQ(qobject_cast<QGroupBox*>(group)->title(), QStringLiteral("Manufacturing Data-Base"));
    QPushButton* close = nullptr;
    QPushButton* chooseFolder = nullptr;
    // The buttons are picked out by their text. A pointer still null after the loop means that the
    // dialog has no such button.
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == QLatin1String("Close"))
            close = b;
        if (b->text() == QLatin1String("Choose..."))
            chooseFolder = b;
    }
    ASSERT_NE(close, nullptr);
    ASSERT_NE(chooseFolder, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close the dialog"));
    EXPECT_EQ(chooseFolder->toolTip(), QStringLiteral("Select a material database directory."));
    EXPECT_EQ(chooseFolder->parentWidget(), group);
    close->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// An edit lives in the tree model until the page writes its item. Two triggers are covered: a
// change of tab for Carding and a change of selection for Web1. The inner block destroys the first
// dialog before the web is read back and a second dialog is built from the files.
TEST_F(QV_DBdialogTest, TreeEditsReachTheFileOnTabChangeAndSelection)
{
    {
        QV_DBdialog dialog;
        MachineTypeDialogPage* page = dialog.machineTypes();
        choose(page, QStringLiteral("Carding"));
        TreeModel* model = page->view()->model();
        ASSERT_EQ(model->rowCount(), 1);
        QStandardItem* group = model->item(0);
        EXPECT_EQ(group->text(), QStringLiteral("MachineParameters"));
        ASSERT_EQ(group->rowCount(), 2);
        EXPECT_EQ(group->child(0, 4)->text(), QStringLiteral("1,50"));
        EXPECT_FALSE(group->child(0, 1)->isEditable());
        EXPECT_EQ(model->horizontalHeaderItem(5)->text(), QStringLiteral("TypicalValue"));
        group->child(0, 5)->setText(QStringLiteral("20"));
        // Leaving the description puts it into the item.
        page->view()->descriptionField()->setPlainText(QStringLiteral("Faster card"));
        // The event is sent by hand, since nothing in the test gives the field the keyboard focus.
        // sendEvent() delivers it before returning, so the description is in the item when the tab
        // changes.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(page->view()->descriptionField(), &out);

        // The file is read on the next lines without any event processing, so the write has to
        // happen within this call.
        dialog.tabWidget()->setCurrentIndex(1);
        SettingsMap carding;
        ASSERT_TRUE(carding.readFile(path() + QStringLiteral("/MachineTypes/Carding.txt")));
        EXPECT_EQ(carding.getString(QStringLiteral("MachineType:Parameter01:TypicalValue")), QStringLiteral("20"));
        EXPECT_EQ(carding.getString(QStringLiteral("MachineType:Description")), QStringLiteral("Faster card"));
        // Never edited here: rewriting the file must carry over the parameters that did not
        // change.
        EXPECT_EQ(carding.getString(QStringLiteral("MachineType:Parameter02:Name")), QStringLiteral("Layers"));

        // A web: its three sets, its title, values written without their unit.
        MachineTypeDialogPage* webs = dialog.webs();
        choose(webs, QStringLiteral("Web1"));
        TreeModel* web = webs->view()->model();
        ASSERT_EQ(web->rowCount(), 3);
        EXPECT_EQ(web->item(1)->text(), QStringLiteral("StructuralParameters"));
        EXPECT_EQ(web->columnCount(), 2);
        EXPECT_EQ(webs->view()->title(), QStringLiteral("Web1  Felt  Carding"));
        web->item(1)->child(0, 1)->setText(QStringLiteral("1.8"));
        // Choosing "NONE" writes the web back.
        webs->combo()->setCurrentIndex(0);
        EXPECT_TRUE(webs->view()->isHidden());
        dialog.clickedCancel();
    }
    SettingsMap web;
    ASSERT_TRUE(web.readFile(path() + QStringLiteral("/Materials/Web1.txt")));
    EXPECT_EQ(web.getString(QStringLiteral("Material:StructuralParameters:Parameter01:Value")), QStringLiteral("1.8"));
    EXPECT_TRUE(web.getUnit(QStringLiteral("Material:StructuralParameters:Parameter01:Value")).isEmpty());
    // The machine value was not touched, so writing the web back must leave it at 12.
    EXPECT_EQ(web.getString(QStringLiteral("Material:MachineParameters:Parameter01:Value")), QStringLiteral("12"));

    // The edits are what the next dialog reads.
    QV_DBdialog again;
    choose(again.machineTypes(), QStringLiteral("Carding"));
    EXPECT_EQ(again.machineTypes()->view()->model()->item(0)->child(0, 5)->text(), QStringLiteral("20"));
}

// Every change of tab, back to the first as well, writes the item each of
// the three item pages shows, edited or not.
TEST_F(QV_DBdialogTest, EveryTabChangeWritesTheItemsOfAllThreePages)
{
    QV_DBdialog dialog;
    choose(dialog.machineTypes(), QStringLiteral("Carding"));
    choose(dialog.webTypes(), QStringLiteral("Felt"));
    choose(dialog.webs(), QStringLiteral("Web1"));
    const char* files[] = {"MachineTypes/Carding.txt", "MaterialTypes/Felt.txt", "Materials/Web1.txt"};
    // The dialog starts on tab 0, so 3 and then 0 are two real changes. Setting the index that is
    // already current would emit no signal.
    for (int tab : {3, 0}) {
        // An unedited item may be written with the content it had, which a comparison could not
        // tell from no write at all. With the file removed first, its return proves the write.
        for (const char* file : files)
            std::filesystem::remove(folder / file);
        dialog.tabWidget()->setCurrentIndex(tab);
        for (const char* file : files)
            EXPECT_TRUE(exists(file)) << file << " after tab " << tab;
    }
}

// The check for use comes before the question, so no box may open. Carding is named by the web
// Web1 and by the web type Felt, and Felt by Web1, so both deletions are refused and their files
// stay.
TEST_F(QV_DBdialogTest, ItemsInUseAreNotDeleted)
{
    QV_DBdialog dialog;
    ModalAnswers answers;
    choose(dialog.machineTypes(), QStringLiteral("Carding"));
    answers.run([&] { dialog.machineTypes()->onDelete(); });
    EXPECT_TRUE(answers.boxTexts.isEmpty());
    // The users stand one to a line, the web before the web type.
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("The machine type: Carding can not be deleted. \n It is used in "
                                                 "following items: \nWeb1\nFelt\n")),
              -1)
        << log.text();
    choose(dialog.webTypes(), QStringLiteral("Felt"));
    answers.run([&] { dialog.webTypes()->onDelete(); });
    EXPECT_TRUE(answers.boxTexts.isEmpty());
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("The item: Felt can not be deleted. \n It is used in following "
                                                 "items: \nWeb1\n")),
              -1)
        << log.text();
    EXPECT_TRUE(exists("MachineTypes/Carding.txt"));
    EXPECT_TRUE(exists("MaterialTypes/Felt.txt"));
}

// An item consists of a file, perhaps a folder of the same name, and an entry in the combo. Cancel
// must leave the file alone, and Ok must remove all three.
TEST_F(QV_DBdialogTest, DeleteAsksThenRemovesFileFolderAndEntry)
{
    // With a file inside, the folders are not empty, so a removal that handles only empty
    // directories would fail here.
    write("MachineTypes/Airlay/notes.txt", "x");
    write("Materials/Web1/picture.png", "x");
    QV_DBdialog dialog;
    ModalAnswers answers;
    MachineTypeDialogPage* page = dialog.machineTypes();
    choose(page, QStringLiteral("Airlay"));
    answers.button = QMessageBox::Cancel;
    answers.run([&] { page->onDelete(); });
    EXPECT_EQ(answers.boxTexts, QStringList{"Delete item: Delete the MachineType 'Airlay'?"});
    EXPECT_TRUE(exists("MachineTypes/Airlay.txt"));

    answers.button = QMessageBox::Ok;
    answers.run([&] { page->onDelete(); });
    EXPECT_FALSE(exists("MachineTypes/Airlay.txt"));
    EXPECT_FALSE(exists("MachineTypes/Airlay"));
    EXPECT_EQ(entries(page->combo()), (QStringList{"NONE", "Carding"}));
    EXPECT_EQ(page->combo()->currentIndex(), 0);
    EXPECT_TRUE(page->view()->isHidden());
    // Not written again by the next tab change.
    dialog.tabWidget()->setCurrentIndex(2);
    // A change of tab writes the item each page shows. A page that still held Airlay would bring
    // its file back at this point.
    EXPECT_FALSE(exists("MachineTypes/Airlay.txt"));

    answers.boxTexts.clear();
    choose(dialog.webs(), QStringLiteral("Web1"));
    answers.run([&] { dialog.webs()->onDelete(); });
    EXPECT_EQ(answers.boxTexts, QStringList{"Delete item: Delete the Material 'Web1'?"});
    EXPECT_FALSE(exists("Materials/Web1.txt"));
    EXPECT_FALSE(exists("Materials/Web1"));
    EXPECT_EQ(entries(dialog.webs()->combo()), QStringList{"NONE"});

    // "NONE" names no item: asked, nothing removed, the combo stays.
    answers.boxTexts.clear();
    answers.run([&] { dialog.webTypes()->onDelete(); });
    EXPECT_EQ(answers.boxTexts, QStringList{"Delete item: Delete the MaterialType 'NONE'?"});
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("MaterialType did not exist\n")), -1) << log.text();
    EXPECT_EQ(entries(dialog.webTypes()->combo()), (QStringList{"NONE", "Felt"}));
    // A folder named "NONE" goes before the store finds no such item.
    write("MachineTypes/NONE/notes.txt", "x");
    // The button is still Ok from the deletion of Airlay, so the question about "NONE" is
    // confirmed.
    answers.run([&] { page->onDelete(); });
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("MachineType did not exist\n")), -1) << log.text();
    EXPECT_FALSE(exists("MachineTypes/NONE"));
    EXPECT_EQ(entries(page->combo()), (QStringList{"NONE", "Carding"}));
    EXPECT_EQ(page->combo()->currentIndex(), 0);
}

// T is a real folder with a link in it, and U is itself a link to a folder. Deleting has to remove
// the links without following them, so the files in "kept" and "keptToo" survive.
TEST_F(QV_DBdialogTest, DeletingAWebTypeLeavesWhatItsLinksPointAt)
{
    const std::string type = "<MaterialType>\n  Name NAME\n  MachineTypeName Carding\n  Description \"\"\n"
                             "  <FunctionalParameters>\n    ParamCount 0\n  </FunctionalParameters>\n"
                             "  <StructuralParameters>\n    ParamCount 0\n  </StructuralParameters>\n"
                             "</MaterialType>\n";
    // The expression is case-sensitive: it replaces only the capitals NAME and leaves the keys
    // Name and MachineTypeName as they are.
    for (const std::string name : {"T", "U"})
        write("MaterialTypes/" + name + ".txt", std::regex_replace(type, std::regex("NAME"), name));
    write("MaterialTypes/T/generate.py", "x");
    write("kept/inside.txt", "x");
    write("keptToo/inside.txt", "x");
    // The target comes first and the new link second.
    std::filesystem::create_directory_symlink(folder / "kept", folder / "MaterialTypes/T/link");
    // A type folder that is itself a link.
    std::filesystem::create_directory_symlink(folder / "keptToo", folder / "MaterialTypes/U");
    QV_DBdialog dialog;
    ModalAnswers answers;
    for (const char* name : {"T", "U"}) {
        choose(dialog.webTypes(), QString::fromUtf8(name));
        answers.run([&] { dialog.webTypes()->onDelete(); });
    }
    EXPECT_FALSE(exists("MaterialTypes/T.txt"));
    EXPECT_FALSE(exists("MaterialTypes/T"));
    EXPECT_FALSE(exists("MaterialTypes/U.txt"));
    // is_symlink() looks at the entry itself. A check that follows the link would answer for its
    // target instead.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "MaterialTypes/U"));
    EXPECT_TRUE(exists("kept/inside.txt"));
    EXPECT_TRUE(exists("keptToo/inside.txt"));
    EXPECT_TRUE(exists("MaterialTypes/Felt.txt"));
    EXPECT_EQ(entries(dialog.webTypes()->combo()), (QStringList{"NONE", "Felt"}));
}

TEST_F(QV_DBdialogTest, ADamagedDataBaseIsReportedAndRefused)
{
    // The closing tag is missing, so the file appears in the folder listing but cannot be read.
    write("MachineTypes/Airlay.txt", "<MachineType>\n  Name Airlay\n");
    // The listed file has no map of its own, so its page cannot be built.
    EXPECT_THROW(QV_DBdialog dialog, std::runtime_error);
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Read Manufacturing data base\n Could not read ") + path() +
                                  QStringLiteral("/MachineTypes Airlay.txt'!")),
              -1)
        << log.text();
}

// A missing folder counts as an empty one: it is logged, the page offers just "NONE", and
// construction goes on. A damaged file, in contrast, ends it.
TEST_F(QV_DBdialogTest, AMissingKindFolderStillGivesEveryTab)
{
    std::filesystem::remove_all(folder / "Materials");
    QV_DBdialog dialog;
    EXPECT_EQ(dialog.tabWidget()->count(), 5);
    EXPECT_EQ(entries(dialog.webs()->combo()), QStringList{"NONE"});
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("No Materials found in '") + path() + QStringLiteral("'!")), -1)
        << log.text();
}

TEST_F(QV_DBdialogTest, ChoosingAFolderRebuildsEveryPageAndIsKept)
{
    // This data base has a single machine type and no folders for web types or webs, so entries
    // left over from the first one would show.
    const std::filesystem::path other = folder / "other";
    std::filesystem::create_directories(other / "MachineTypes");
    testing::writeFile(other / "MachineTypes/Needle.txt",
                       "<MachineType>\n  Name Needle\n  ParamCount 1\n  <Parameter01>\n    Name Depth\n"
                       "  </Parameter01>\n</MachineType>\n");
    QV_DBdialog dialog;
    MachineTypeDialogPage* oldPage = dialog.machineTypes();
    // A QPointer turns null when its object is destroyed. It therefore shows that the old page is
    // really gone once pickDBClicked() returns, not merely taken out of the tabs.
    QPointer<MachineTypeDialogPage> guard(oldPage);
    ModalAnswers answers;
    answers.folder = QString::fromStdString(other.string());
    answers.run([&] { dialog.pickDBClicked(); });
    EXPECT_EQ(answers.boxTexts, QStringList{"Select a manufacturing database directory"});
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(dialog.path(), answers.folder);
    EXPECT_EQ(dialog.folderLabel()->text(), answers.folder);
    EXPECT_EQ(entries(dialog.machineTypes()->combo()), (QStringList{"NONE", "Needle"}));
    EXPECT_EQ(entries(dialog.webs()->combo()), QStringList{"NONE"});
    EXPECT_EQ(dialog.tabWidget()->count(), 5);
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The key below is written in full from the root of the map, so no prefix may be in force.
    startup.resetPrefix();
    EXPECT_EQ(startup.getString(QStringLiteral("ManufacturingDB:Path")), answers.folder);
    // The next dialog opens there.
    QV_DBdialog next;
    EXPECT_EQ(next.path(), answers.folder);
}

// The dialog is built while Web2 does not exist, so its store has no map for the web that the
// folder then lists. The check for use throws on it before anything is deleted.
TEST_F(QV_DBdialogTest, AnErrorOfAPageEndsTheModalRunAndReachesTheOpener)
{
    QV_DBdialog dialog;
    // A web listed after the store was read has no map: the usage check fails.
    write("Materials/Web2.txt", "<Material>\n  Name Web2\n</Material>\n");
    choose(dialog.webTypes(), QStringLiteral("Felt"));
    // The timer fires only once exec() runs its event loop, so the error arises inside that loop.
    // Qt does not support exceptions that pass through its event loop; the test expects this one
    // to come out of exec() after the dialog has closed.
    QTimer::singleShot(0, [&] { dialog.webTypes()->onDelete(); });
    EXPECT_THROW(dialog.exec(), std::runtime_error);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(exists("MaterialTypes/Felt.txt"));
}

}  // namespace
}  // namespace tessaro
