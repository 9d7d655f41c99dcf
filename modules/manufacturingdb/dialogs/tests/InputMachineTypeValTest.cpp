/*
 * Tests the editor for new machine types, from the parameter count through the single parameters
 * to the saved file, and the page button that opens it. A fixture holds a ready editor over the
 * store of a data-base dialog; start(), enter() and next() fill in its pages, and next() returns
 * the texts of the message boxes a step raised, so an empty list means the step was accepted.
 * Modal closes these boxes from a timer while the click that opened them is still blocked. The
 * last two tests leave the ready editor aside and work through the page, where Modal's answer slot
 * is refilled for each dialog in turn.
 */
#include "modules/manufacturingdb/dialogs/InputMachineTypeVal.h"

#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/dialogs/ItemView.h"
#include "modules/manufacturingdb/dialogs/MachineTypeDialogPage.h"
#include "modules/manufacturingdb/dialogs/NameTypeInputDialog.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace tessaro {
namespace {

// Runs the action while a poll answers the modal windows: message boxes are
// closed (their "title: text" recorded), other dialogs go to answer.
struct Modal {
    // Title and text are joined with ": ", so a box without a title gives an entry that starts
    // with a colon, as several expected texts below do.
    QStringList boxes;
    // Good for one dialog. An answer that expects a further dialog puts the next function here
    // itself; a dialog that finds the slot empty is left open.
    std::function<void(QDialog*)> answer;

    // Returns when the action does. The timer is local, so polling ends with the run, while boxes
    // keeps what was recorded.
    void run(const std::function<void()>& action)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible() && answer) {
                // The slot is emptied before the call for two reasons: the same dialog is not
                // answered twice, and a function the answer puts into the slot is not wiped
                // afterwards. The explicit null is needed because a moved-from std::function has
                // no specified content.
                auto next = std::move(answer);
                answer = nullptr;
                // Runs inside the timeout handler, so the timer does not fire again until the
                // answer returns. An answer should therefore not open a modal window and wait for
                // it to be closed here.
                next(dialog);
            }
        });
        poll.start(10);
        action();
    }
};

class InputMachineTypeValTest : public testing::ManufacturingFixture
{
protected:
    // The editor works on the store owned by the dialog, so the dialog has to be built first. If
    // buildDialog() fails, the fatal assertion makes the test framework skip the test body.
    void SetUp() override
    {
        ManufacturingFixture::SetUp();
        dialog = std::make_unique<QV_DBdialog>();
        editor = std::make_unique<InputMachineTypeVal>(nullptr, dialog->dataBase(), QStringLiteral("Needle"));
        ASSERT_TRUE(editor->buildDialog());
    }

    // Does not check whether the count was accepted, so the test of refused counts can use it too.
    void start(const QString& count)
    {
        editor->descriptionField->setPlainText(QStringLiteral("A needle loom"));
        editor->countField->setText(count);
        editor->typeOkButton->click();
    }

    // Fills in one parameter without leaving it; next() has to follow for the values to be
    // checked.
    void enter(const QString& name, const QString& low, const QString& high, const QString& typical,
               const QString& unit, int kind = Continuous)
    {
        // The kind comes first, because choosing Boolean empties the range fields and changing the
        // kind can change their validator. The constants for the kinds serve as the button ids of
        // the group.
        editor->valueKindButtons->button(kind)->setChecked(true);
        editor->parameterNameField->setText(name);
        // The four fields have a fixed order: minimum, maximum, typical value, unit.
        editor->rangeFields[0]->setText(low);
        editor->rangeFields[1]->setText(high);
        editor->rangeFields[2]->setText(typical);
        editor->rangeFields[3]->setText(unit);
    }

    // Clicks Next under a fresh Modal, so the returned list holds the boxes of this step alone.
    QStringList next()
    {
        Modal modal;
        modal.run([&] { editor->nextButton->click(); });
        return modal.boxes;
    }

    // Declared before the editor and therefore destroyed after it, which keeps the store alive as
    // long as the editor uses it.
    std::unique_ptr<QV_DBdialog> dialog;
    std::unique_ptr<InputMachineTypeVal> editor;
};

// Follows three parameters of different kinds through stepping forward, back and forward again,
// then compares the saved file with what was entered.
TEST_F(InputMachineTypeValTest, ParametersAreEnteredSteppedBackAndSaved)
{
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add a new machine type"));
    EXPECT_EQ(editor->nameField->text(), QStringLiteral("Needle"));
    EXPECT_EQ(editor->pages->currentIndex(), 0);
    start(QStringLiteral("3"));
    EXPECT_EQ(editor->pages->currentIndex(), 1);
    EXPECT_EQ(editor->numberField->text(), QStringLiteral("1"));
    EXPECT_FALSE(editor->typeOkButton->isEnabled());
    EXPECT_FALSE(editor->previousButton->isEnabled());

    enter(QStringLiteral("Stroke"), QStringLiteral("100"), QStringLiteral("900"), QStringLiteral("400"),
          QStringLiteral("1/min"));
    EXPECT_EQ(next(), QStringList());
    EXPECT_EQ(editor->numberField->text(), QStringLiteral("2"));
    // A parameter not visited before starts empty and does not inherit the texts of the one
    // before.
    EXPECT_EQ(editor->parameterNameField->text(), QString());
    EXPECT_TRUE(editor->previousButton->isEnabled());
    // Typical value 2 lies within 1 to 5, so this parameter passes the check now and again when
    // Next is pressed after stepping back.
    enter(QStringLiteral("Passes"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("2"), QString(),
          Ordinal);
    EXPECT_EQ(next(), QStringList());

    // Back to parameter 2: its texts are shown; the texts of 3 come back after Next.
    enter(QStringLiteral("Hooked"), QString(), QString(), QString(), QString(), Boolean);
    // Hooked has not been confirmed with Next at this point; leaving it backwards must still keep
    // its name and kind.
    editor->previousButton->click();
    EXPECT_EQ(editor->numberField->text(), QStringLiteral("2"));
    EXPECT_EQ(editor->parameterNameField->text(), QStringLiteral("Passes"));
    EXPECT_EQ(editor->valueKindButtons->checkedId(), Ordinal);
    EXPECT_EQ(next(), QStringList());
    EXPECT_EQ(editor->parameterNameField->text(), QStringLiteral("Hooked"));
    EXPECT_EQ(editor->valueKindButtons->checkedId(), Boolean);
    // The restored Boolean kind has to hide the range fields again, not just check its button.
    EXPECT_TRUE(editor->rangeFields[0]->isHidden());

    EXPECT_EQ(next(), QStringList());
    EXPECT_EQ(editor->pages->currentIndex(), 2);
    // Taken from the summary page, before anything is saved.
    const QString text = editor->allParametersText->toPlainText();
    EXPECT_TRUE(editor->allParametersText->isReadOnly());
    for (const char* part : {"<Header>", "<MachineType>", "ParamCount 3", "<Parameter01>", "<Parameter03>",
                             "ValType BOOLEAN"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part << "\n" << text.toStdString();

    // Previous shows the last parameter; Next shows the whole item again.
    editor->findChild<QWidget*>(QStringLiteral("_pageViewAllMachPar"))
        ->findChildren<QPushButton*>()
        .at(0)
        ->click();
    EXPECT_EQ(editor->pages->currentIndex(), 1);
    EXPECT_EQ(editor->numberField->text(), QStringLiteral("3"));
    // The last parameter is checked again and the summary is rebuilt; no fourth parameter is
    // started.
    EXPECT_EQ(next(), QStringList());
    EXPECT_EQ(editor->pages->currentIndex(), 2);

    editor->_onSave();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // The new file reads back as the machine type entered.
    SettingsMap file;
    // Read through a separate SettingsMap and TypeValues, so the checks do not lean on what the
    // editor or the store has in memory.
    ASSERT_TRUE(file.readFile(path() + QStringLiteral("/MachineTypes/Needle.txt")));
    TypeValues type;
    ASSERT_TRUE(type.readMachineType(file));
    EXPECT_EQ(type.itemName(), QStringLiteral("Needle"));
    EXPECT_EQ(type.description(), QStringLiteral("A needle loom"));
    ASSERT_EQ(type.paramCount(), 3);
    // Parameters are counted from 0 here, while the file's blocks start at Parameter01.
    EXPECT_EQ(type.parameter(0).unit, QStringLiteral("1/min"));
    EXPECT_EQ(type.parameter(0).typicalValue, QStringLiteral("400"));
    EXPECT_EQ(type.parameter(1).valueKind, Ordinal);
    EXPECT_EQ(type.parameter(2).name, QStringLiteral("Hooked"));
    EXPECT_EQ(type.parameter(2).valueKind, Boolean);
    // The store holds it as well.
    EXPECT_EQ(dialog->dataBase()->indexOfItem(QStringLiteral("MachineTypes"), QStringLiteral("Needle")), 2);
}

// Checks what switching the kind does to the fields, and how the Previous button and the
// description change between first parameter, last parameter and summary.
TEST_F(InputMachineTypeValTest, KindChoiceFirstParameterAndLaterDescription)
{
    start(QStringLiteral("2"));
    // Boolean hides and empties the range; Continuous shows it again, empty.
    enter(QStringLiteral("Width"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("m"));
    // The buttons are clicked over directly instead of through enter(), which would write the
    // range texts again and hide that they were emptied.
    editor->thirdChoice->setChecked(true);
    editor->firstChoice->setChecked(true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(editor->rangeFields[std::size_t(i)]->isHidden()) << i;
        EXPECT_FALSE(editor->rangeLabels[std::size_t(i)]->isHidden()) << i;
        EXPECT_EQ(editor->rangeFields[std::size_t(i)]->text(), QString()) << i;
    }

    // Back at parameter 1, Previous is off.
    EXPECT_EQ(next(), QStringList());
    EXPECT_TRUE(editor->previousButton->isEnabled());
    editor->previousButton->click();
    EXPECT_EQ(editor->numberField->text(), QStringLiteral("1"));
    // The name survives the switch of kind; the range texts alone were emptied.
    EXPECT_EQ(editor->parameterNameField->text(), QStringLiteral("Width"));
    EXPECT_FALSE(editor->previousButton->isEnabled());
    EXPECT_EQ(next(), QStringList());
    enter(QStringLiteral("Speed"), QString(), QString(), QString(), QString());
    EXPECT_EQ(next(), QStringList());
    // On the summary page the description is locked, since the text shown there already contains
    // it.
    EXPECT_TRUE(editor->descriptionField->isReadOnly());

    // From the whole item back to the last parameter: the description can be
    // changed again, and the next Next writes the item with the new one.
    editor->_ongetLast();
    EXPECT_EQ(editor->numberField->text(), QStringLiteral("2"));
    EXPECT_EQ(editor->parameterNameField->text(), QStringLiteral("Speed"));
    EXPECT_TRUE(editor->previousButton->isEnabled());
    EXPECT_FALSE(editor->descriptionField->isReadOnly());
    editor->descriptionField->setPlainText(QStringLiteral("A drum loom"));
    EXPECT_EQ(next(), QStringList());
    EXPECT_EQ(editor->pages->currentIndex(), 2);
    const QString text = editor->allParametersText->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("A drum loom"))) << text.toStdString();
    // The summary has to be written anew: a text that still held the old description would mean it
    // was appended to or only partly replaced.
    EXPECT_FALSE(text.contains(QStringLiteral("A needle loom"))) << text.toStdString();
}

TEST_F(InputMachineTypeValTest, RangesAndNamesAreChecked)
{
    start(QStringLiteral("1"));
    // Both boxes have no title, hence the leading colon from Modal's joined text.
    const QString larger = QStringLiteral(": The minimal value is larger as the maximal value !!! ");
    const QString outside = QStringLiteral(": The typical parameter value is outside the range !!! ");
    // The limits are compared before the typical value: 5 above 2 gives the first message, and so
    // does 3 above 1. With the limits in order, 7 is outside 2 to 5, and the 0 read from 2.5 is
    // below 1.
    const struct {
        const char* low;
        const char* high;
        const char* typical;
        int kind;
        QString box;
    } cases[] = {
        {"5", "2", "3", Continuous, larger},
        {"2", "5", "7", Continuous, outside},
        {"3", "1", "2", Ordinal, larger},
        // Typed while Continuous was chosen: 2.5 reads as the integer 0.
        {"1", "3", "2.5", Ordinal, outside},
    };
    // A refused Next leaves the editor on the same parameter, so one editor serves all cases and
    // each case overwrites the texts of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typical);
        enter(QStringLiteral("P"), QString::fromLatin1(c.low), QString::fromLatin1(c.high),
              QString::fromLatin1(c.typical), QString(), c.kind);
        if (c.kind == Ordinal)  // the field keeps text typed before the validator changed
            editor->rangeFields[2]->setText(QString::fromLatin1(c.typical));
        EXPECT_EQ(next(), QStringList{c.box});
        EXPECT_EQ(editor->pages->currentIndex(), 1);
    }
    // Without a typical value nothing is checked.
    enter(QString(), QStringLiteral("5"), QStringLiteral("2"), QString(), QString());
    // The range is still 5 to 2, yet the box is about the missing name alone, because the range
    // check needs a typical value.
    EXPECT_EQ(next(), (QStringList{"Input machine type values: Parameter name has to be specified"}));
    enter(QStringLiteral("P"), QStringLiteral("5"), QStringLiteral("2"), QString(), QString());
    EXPECT_EQ(next(), QStringList());
    // With a count of 1 the first accepted Next already leads to the summary page.
    EXPECT_EQ(editor->pages->currentIndex(), 2);
}

// Covers an empty text, zero, a negative number and the first value above the limit. A refusal
// keeps the type page open with its button enabled, so the same editor can take the next count.
TEST_F(InputMachineTypeValTest, AParameterCountOutsideOneTo99IsRefused)
{
    for (const char* count : {"", "0", "-2", "100"}) {
        // Created anew for each count, so that its list holds one box and not those of earlier
        // rounds.
        Modal modal;
        modal.run([&] { start(QString::fromLatin1(count)); });
        EXPECT_EQ(modal.boxes, (QStringList{": The number of parameters has to be between 1 and 99. "})) << count;
        EXPECT_EQ(editor->pages->currentIndex(), 0);
        EXPECT_TRUE(editor->typeOkButton->isEnabled());
    }
}

// "Add.." of the machine type page: name dialog, editor, and the new item in the list.
TEST_F(InputMachineTypeValTest, AddReachesTheFileAndTheList)
{
    // This page belongs to the fixture's dialog and opens an editor of its own; the one built in
    // SetUp plays no part here.
    MachineTypeDialogPage* page = dialog->machineTypes();
    // Runs one whole addition: the name dialog gets the name, then the given function gets the
    // editor. Pass nullptr where no editor should open. The result is the list of boxes shown on
    // the way.
    const auto addNamed = [&](const QString& name, const std::function<void(QDialog*)>& editorAnswer) {
        Modal modal;
        modal.answer = [&, name](QDialog* names) {
            auto* nameDialog = qobject_cast<NameTypeInputDialog*>(names);
            ASSERT_NE(nameDialog, nullptr);
            EXPECT_EQ(nameDialog->windowTitle(), QStringLiteral("Select Name"));
            EXPECT_TRUE(nameDialog->typeInput->isHidden());
            nameDialog->nameField->setText(name);
            // Put in place before the click, since the editor may appear as soon as the name
            // dialog is closed. Modal has already emptied the slot, so this assignment stays.
            modal.answer = editorAnswer;
            nameDialog->okButton->click();
        };
        modal.run([&] { page->addButton()->click(); });
        return modal.boxes;
    };
    EXPECT_EQ(addNamed(QStringLiteral("Carding"), nullptr),
              (QStringList{": The item with name Carding already exists. Please choose an other name."}));
    // Lists everything below the folder, not just MachineTypes, so a file that landed in a
    // neighbouring directory shows up as well. Sorting is needed because the directory iterator
    // promises no order.
    const auto tree = [this] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = tree();
    // An empty name ends the addition without a word and opens no editor.
    bool editorOpened = false;
    // The function would reject an editor that opened anyway, so a failure shows in the flag and
    // does not block the run.
    EXPECT_EQ(addNamed(QString(), [&](QDialog* editorShown) {
                  editorOpened = true;
                  editorShown->reject();
              }),
              QStringList());
    EXPECT_FALSE(editorOpened);
    EXPECT_EQ(tree(), before);
    // Names with a path separator, the two special directory names, and a name that ends in a null
    // character. The null is appended as a QChar so that it counts as part of the string.
    const QString badNames[] = {QStringLiteral("../Out"), QStringLiteral("."), QStringLiteral(".."),
                                QStringLiteral("a/b"), QStringLiteral("Out") + QChar(u'\0')};
    for (const QString& bad : badNames) {
        // An editor that opened anyway is closed, so the run ends without the box.
        EXPECT_EQ(addNamed(bad, [](QDialog* editorShown) { editorShown->reject(); }),
                  (QStringList{QStringLiteral(": The name ") + bad +
                               QStringLiteral(" cannot be a file name. Please choose an other name.")}))
            << bad.toStdString();
    }
    EXPECT_EQ(tree(), before);

    // A count and a name are enough for a valid type: the range stays empty, and without a typical
    // value it is not checked.
    const QStringList boxes = addNamed(QStringLiteral("Loom"), [](QDialog* d) {
        auto* e = qobject_cast<InputMachineTypeVal*>(d);
        ASSERT_NE(e, nullptr);
        e->countField->setText(QStringLiteral("1"));
        e->typeOkButton->click();
        e->parameterNameField->setText(QStringLiteral("Width"));
        e->nextButton->click();
        e->_onSave();
    });
    EXPECT_EQ(boxes, QStringList());
    EXPECT_TRUE(exists("MachineTypes/Loom.txt"));
    // Read after the editor has closed, so the list shows the combo as it was refilled.
    QStringList items;
    for (int i = 0; i < page->combo()->count(); ++i)
        items << page->combo()->itemText(i);
    EXPECT_EQ(items, (QStringList{"NONE", "Airlay", "Carding", "Loom"}));
}

// Cancelling the editor still re-reads the store: a machine type written
// after the dialog opened shows up, and "NONE" is current again.
TEST_F(InputMachineTypeValTest, ACancelledEditorStillRefillsTheCombo)
{
    MachineTypeDialogPage* page = dialog->machineTypes();
    // Selecting an item shows the view; without that, the hidden view and the index 0 at the end
    // would prove no change.
    page->combo()->setCurrentIndex(page->combo()->findText(QStringLiteral("Carding")));
    ASSERT_FALSE(page->view()->isHidden());
    // Written behind the back of the open dialog. Its appearance in the combo later can come only
    // from reading the files again.
    write("MachineTypes/Zed.txt",
          "<MachineType>\n  Name Zed\n  Description \"\"\n  ParamCount 1\n  <Parameter01>\n    Name Flow\n"
          "    ValType CONTINUOUS\n    Range \"0,1\"\n  </Parameter01>\n</MachineType>\n");
    // Stays false if the second dialog is missing or of another class, so the test cannot pass
    // without a cancelled editor.
    bool editorShown = false;
    Modal modal;
    modal.answer = [&](QDialog* names) {
        auto* nameDialog = qobject_cast<NameTypeInputDialog*>(names);
        ASSERT_NE(nameDialog, nullptr);
        EXPECT_EQ(nameDialog->typeInput->toolTip(), QStringLiteral("Select the type of the new MachineType"));
        nameDialog->nameField->setText(QStringLiteral("Loom"));
        // Set from within the first answer, so the name dialog and the editor are served in turn
        // by the same run.
        modal.answer = [&](QDialog* shown) {
            editorShown = qobject_cast<InputMachineTypeVal*>(shown) != nullptr;
            shown->reject();
        };
        nameDialog->okButton->click();
    };
    modal.run([&] { page->addButton()->click(); });
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(modal.boxes.isEmpty()) << modal.boxes.join(QLatin1Char('|')).toStdString();
    QStringList items;
    for (int i = 0; i < page->combo()->count(); ++i)
        items << page->combo()->itemText(i);
    EXPECT_EQ(items, (QStringList{"NONE", "Airlay", "Carding", "Zed"}));
    // Index 0 is the "NONE" entry, so the earlier choice of Carding is not restored.
    EXPECT_EQ(page->combo()->currentIndex(), 0);
    EXPECT_TRUE(page->view()->isHidden());
    EXPECT_FALSE(exists("MachineTypes/Loom.txt"));
}

}  // namespace
}  // namespace tessaro
