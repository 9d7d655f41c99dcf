/*
 * Drives the window for a new web type through its widgets and checks the file, the collected map
 * and the list that result. Clicking "Add" opens a modal editor and does not return until that
 * closes, so a timer set up beforehand has to answer the dialogs from inside the blocked call.
 * answering() does this for a fixed sequence of dialogs, and define() supplies the answer that
 * fills in one parameter set. Expected names and numbers such as "Felt", "Carding" and the machine
 * count of 2 come from the fixture's data base.
 */
#include "modules/manufacturingdb/dialogs/AddMaterialTypeVal.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/dialogs/MaterialTypeDialogPage.h"
#include "modules/manufacturingdb/dialogs/NameTypeInputDialog.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace tessaro {
namespace {

// Hands every new modal dialog of the action to the next answer in turn.
void answering(std::vector<std::function<void(QDialog*)>> answers, const std::function<void()>& action)
{
    std::size_t next = 0;
    QWidget* last = nullptr;
    QTimer poll;
    // Runs in the event loop of the modal dialog while action() is still waiting.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog may still be open after its answer has returned, so the last one is remembered
        // and not answered twice. One beyond the end of the list gets no answer and keeps action()
        // waiting.
        if (!dialog || dialog == last || !dialog->isVisible() || next >= answers.size())
            return;
        last = dialog;
        // The index moves on before the answer runs, so the next dialog meets the next answer.
        answers[next++](dialog);
    });
    poll.start(10);
    action();
    // Fails when fewer dialogs appeared than expected, for instance because a click hit a disabled
    // button.
    EXPECT_EQ(next, answers.size()) << "dialogs answered";
}

// A definition editor: n parameters named after the prefix, then Save
// (or Cancel when cancel is set).
std::function<void(QDialog*)> define(const QString& prefix, int n, const QString& title, bool cancel = false)
{
    // Captures by copy, since the answer runs after define() has returned and its parameters are
    // gone.
    return [=](QDialog* d) {
        auto* editor = qobject_cast<InputMaterialTypeStructVal*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit an existing web type"));
        EXPECT_TRUE(editor->typePage->isHidden());
        // The editor opens directly on the parameter page; the type page is skipped.
        EXPECT_EQ(editor->pages->currentIndex(), 1);
        EXPECT_EQ(qobject_cast<QGroupBox*>(editor->parameterPage)->title(), title);
        if (cancel) {
            editor->cancelButton->click();
            return;
        }
        for (int i = 1; i <= n; ++i) {
            // The number field shows which parameter is being entered, and each click on "Next"
            // moves it on by one.
            EXPECT_EQ(editor->numberField->text(), QString::number(i));
            editor->parameterNameField->setText(prefix + QString::number(i));
            // Minimum, maximum and typical value in this order. The typical value is the
            // parameter's number, so a later check can tell the parameters apart.
            editor->rangeFields[0]->setText(QStringLiteral("0"));
            editor->rangeFields[1]->setText(QStringLiteral("10"));
            editor->rangeFields[2]->setText(QString::number(i));
            editor->nextButton->click();
        }
        // The click after the last parameter leads on to the closing page, from where the set is
        // saved.
        EXPECT_EQ(editor->pages->currentIndex(), 2);
        editor->_onSave();
    };
}

class AddMaterialTypeValTest : public testing::ManufacturingFixture
{
protected:
    void SetUp() override
    {
        // The fixture comes first, so the dialog is created with its data base in place.
        ManufacturingFixture::SetUp();
        dialog = std::make_unique<QV_DBdialog>();
    }

    std::unique_ptr<QV_DBdialog> dialog;
};

TEST_F(AddMaterialTypeValTest, SetsAreDefinedInTurnAndOkWritesTheType)
{
    AddMaterialTypeVal window(nullptr, dialog->dataBase(), QStringLiteral("Mat"), QStringLiteral("Carding"));
    ASSERT_TRUE(window.buildDialog());
    // Shown without exec(), so the test goes on and an editor is the only modal dialog that
    // answering() can meet.
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Add a new web type"));
    EXPECT_EQ(window.machineCountEdit->text(), QStringLiteral("2"));
    EXPECT_FALSE(window.machineCountEdit->isEnabled());
    EXPECT_TRUE(window.machineButton->isHidden());
    EXPECT_TRUE(window.typeOkButton->isHidden());
    EXPECT_FALSE(window.addButton->isEnabled());
    // "Add" depends on the count of the selected set: 2 structural parameters enable it, and
    // switching to the functional set, which has no count yet, disables it again.
    window.countField->setText(QStringLiteral("2"));
    EXPECT_TRUE(window.addButton->isEnabled());
    window.functionalButton->click();
    EXPECT_FALSE(window.addButton->isEnabled());

    window.structuralButton->click();
    answering({define("S", 2, "Add structural parameters for Mat")}, [&] { window.addButton->click(); });
    // One set is not enough: the OK button stays hidden until both have been handed over.
    EXPECT_FALSE(window.addButton->isEnabled());
    EXPECT_TRUE(window.typeOkButton->isHidden());
    window.functionalCountEdit->setText(QStringLiteral("1"));
    window.functionalButton->click();
    // A cancelled editor hands nothing over.
    answering({define("F", 1, "Add functional parameters for Mat", true)}, [&] { window.addButton->click(); });
    EXPECT_TRUE(window.typeOkButton->isHidden());
    // The functional set is selected again and added with the same count, which shows that
    // cancelling does not block a second try.
    window.functionalButton->click();
    answering({define("F", 1, "Add functional parameters for Mat")}, [&] { window.addButton->click(); });
    EXPECT_FALSE(window.typeOkButton->isHidden());

    window.descriptionField->setPlainText(QStringLiteral("A mat"));
    window.typeOkButton->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Accepting leaves a folder for the type as well as the "Mat.txt" beside it.
    EXPECT_TRUE(exists("MaterialTypes/Mat"));
    SettingsMap file;
    ASSERT_TRUE(file.readFile(path() + QStringLiteral("/MaterialTypes/Mat.txt")));
    EXPECT_EQ(file.getString(QStringLiteral("Header:Creator")), QString::fromLocal8Bit(userName()));
    EXPECT_EQ(file.getString(QStringLiteral("MaterialType:MachineTypeName")), QStringLiteral("Carding"));
    EXPECT_EQ(file.getString(QStringLiteral("MaterialType:Description")), QStringLiteral("A mat"));
    TypeValues structural;
    TypeValues functional;
    ASSERT_TRUE(structural.readMaterialTypeStructural(file));
    // The first read moved the prefix, and the functional set has to be found from the root.
    file.resetPrefix();
    ASSERT_TRUE(functional.readMaterialTypeFunctional(file));
    ASSERT_EQ(structural.paramCount(), 2);
    // Index 1 is the second parameter, hence "S2" with the typical value 2.
    EXPECT_EQ(structural.parameter(1).name, QStringLiteral("S2"));
    EXPECT_EQ(structural.parameter(1).typicalValue, QStringLiteral("2"));
    ASSERT_EQ(functional.paramCount(), 1);
    EXPECT_EQ(functional.parameter(0).name, QStringLiteral("F1"));
    EXPECT_EQ(functional.itemName(), QStringLiteral("Mat"));
}

TEST_F(AddMaterialTypeValTest, AnExistingFolderKeepsTheWindowOpen)
{
    // Writing a file into it creates the folder "Mat" before the window tries to.
    write("MaterialTypes/Mat/generate.py", "");
    AddMaterialTypeVal window(nullptr, dialog->dataBase(), QStringLiteral("Mat"), QStringLiteral("NONE"));
    ASSERT_TRUE(window.buildDialog());
    // "NONE" stands for no related machine type, so there are no machine parameters to count.
    EXPECT_EQ(window.machineCountEdit->text(), QStringLiteral("0"));
    QStringList boxes;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            boxes << box->text();
            // done() hides the box, so the next tick of the timer does not record it a second
            // time.
            box->done(QMessageBox::Ok);
        }
    });
    poll.start(10);
    window._onSave();
    EXPECT_EQ(boxes, (QStringList{"Sub-directory  with the name Mat exists in MaterialTypes"}));
    EXPECT_NE(window.result(), QDialog::Accepted);
    // The type file is written although the folder was refused.
    EXPECT_TRUE(exists("MaterialTypes/Mat.txt"));
}

// A name the store holds already opens no editor; a set added again with
// fewer parameters replaces the count and leaves the older blocks behind.
TEST_F(AddMaterialTypeValTest, AddRefusesAKnownNameAndASecondSetReplacesTheCount)
{
    AddMaterialTypeVal known(nullptr, dialog->dataBase(), QStringLiteral("Felt"), QStringLiteral("Carding"));
    ASSERT_TRUE(known.buildDialog());
    known.show();
    known.countField->setText(QStringLiteral("1"));
    QStringList boxes;
    answering({[&](QDialog* d) {
                  auto* box = qobject_cast<QMessageBox*>(d);
                  // An editor opening instead of the message would be recorded as such and fail
                  // the comparison below, rather than leave the test waiting.
                  boxes << (box ? box->text() : QStringLiteral("an editor"));
                  d->done(QMessageBox::Ok);
              }},
              [&] { known.addButton->click(); });
    EXPECT_EQ(boxes, (QStringList{"The item with name Felt already exists. Please choose an other name."}));
    EXPECT_FALSE(known.resultMap.contains(QStringLiteral("StructuralParameters")));

    AddMaterialTypeVal window(nullptr, dialog->dataBase(), QStringLiteral("Mat"), QStringLiteral("Carding"));
    ASSERT_TRUE(window.buildDialog());
    window.show();
    window.countField->setText(QStringLiteral("3"));
    answering({define("S", 3, "Add structural parameters for Mat")}, [&] { window.addButton->click(); });
    // Typing a new count has to enable "Add" again, as click() does nothing on a disabled button
    // and answering() would then miss its editor.
    window.countField->setText(QStringLiteral("2"));
    answering({define("T", 2, "Add structural parameters for Mat")}, [&] { window.addButton->click(); });
    SettingsMap& collected = window.resultMap;
    // The keys below are full paths, so the lookups have to start at the root.
    collected.resetPrefix();
    EXPECT_EQ(collected.getInt(QStringLiteral("StructuralParameters:ParamCount")), 2);
    EXPECT_EQ(collected.getString(QStringLiteral("StructuralParameters:Parameter02:Name")), QStringLiteral("T2"));
    // The third block is still the one from the first set. A reader that stops at ParamCount, now
    // 2, does not reach it.
    EXPECT_EQ(collected.getString(QStringLiteral("StructuralParameters:Parameter03:Name")), QStringLiteral("S3"));
    EXPECT_FALSE(collected.hasError());
}

// "Add.." of the web type page: the name dialog offers the machine types.
TEST_F(AddMaterialTypeValTest, AddOfTheWebTypePageReachesTheFileAndTheList)
{
    MaterialTypeDialogPage* page = dialog->webTypes();
    // Four dialogs follow one click: the name dialog, the type window and an editor for each of
    // the two sets.
    answering({[](QDialog* d) {
                   auto* names = qobject_cast<NameTypeInputDialog*>(d);
                   ASSERT_NE(names, nullptr);
                   EXPECT_EQ(names->typeInput->count(), 2);
                   EXPECT_EQ(names->typeInput->itemText(1), QStringLiteral("Carding"));
                   names->nameField->setText(QStringLiteral("Mat"));
                   // Index 1 is "Carding", as checked above.
                   names->typeInput->setCurrentIndex(1);
                   names->okButton->click();
               },
               [](QDialog* d) {
                   auto* window = qobject_cast<AddMaterialTypeVal*>(d);
                   ASSERT_NE(window, nullptr);
                   EXPECT_EQ(window->relatedMachineEdit->text(), QStringLiteral("Carding"));
                   window->countField->setText(QStringLiteral("1"));
                   window->functionalCountEdit->setText(QStringLiteral("1"));
                   // Each click on "Add" blocks until its editor closes. Run from the event loop,
                   // the clicks start after this answer has returned, which leaves the polling
                   // timer free to fire again and answer the editors.
                   QTimer::singleShot(0, [window] {
                       window->addButton->click();
                       window->functionalButton->click();
                       window->addButton->click();
                       window->typeOkButton->click();
                   });
               },
               define("S", 1, "Add structural parameters for Mat"), define("F", 1, "Add functional parameters for Mat")},
              [&] { page->addButton()->click(); });
    EXPECT_TRUE(exists("MaterialTypes/Mat.txt"));
    // The page's list has to hold the new type without the dialog being opened again.
    QStringList items;
    for (int i = 0; i < page->combo()->count(); ++i)
        items << page->combo()->itemText(i);
    EXPECT_EQ(items, (QStringList{"NONE", "Felt", "Mat"}));
}

}  // namespace
}  // namespace tessaro
