/*
 * Tests how the values of a new web are collected in a window and written to a material file,
 * along with the parameter editor that window opens and the page button that starts it all. A
 * modal dialog blocks the code that opens it, so Answers polls from a timer inside the nested
 * event loop and hands the dialogs prepared functions, some of them built by values(). Other tests
 * build InputMachineVal directly over a SettingsMap and step it by hand. SetUp builds the
 * data-base dialog first, so a test that writes a type file later calls readAll() or builds the
 * dialog anew, except where a stale store is the point.
 */
#include "modules/manufacturingdb/dialogs/AddNewWeb.h"

#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/dialogs/InputMaterialVal.h"
#include "modules/manufacturingdb/dialogs/ItemView.h"
#include "modules/manufacturingdb/dialogs/MaterialDialogPage.h"
#include "modules/manufacturingdb/dialogs/NameTypeInputDialog.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QIntValidator>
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

// Hands each new modal dialog of the action to the next answer; message
// boxes are closed and their texts recorded.
struct Answers {
    // Used up in order, one for each dialog handed over. An object without answers still works as
    // a plain closer of message boxes, since the final count check then compares 0 with 0.
    std::vector<std::function<void(QDialog*)>> answers;
    // When set, the class each answer is for: another dialog that is modal
    // for a moment (while one closes and the next opens) is passed over.
    std::vector<const QMetaObject*> expected;
    // Filled in step with titles: entry i of both lists belongs to the same box, in the order the
    // boxes were closed.
    QStringList boxes;
    QStringList titles;

    // The action usually blocks in a modal event loop, and the poll keeps firing inside that loop.
    // The timer and the counters are locals captured by reference, which works because the timer
    // is destroyed when run() returns. A dialog that gets no answer stays open and keeps the
    // action from returning.
    void run(const std::function<void()>& action)
    {
        std::size_t next = 0;
        // The dialog answered last stays modal for several ticks while its answer works, so it is
        // remembered and not handed a second answer.
        QWidget* last = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Boxes are tested first because QMessageBox is itself a QDialog and would otherwise
            // use up an answer meant for a real dialog. One box is closed per tick, and done()
            // lets the code that opened it go on.
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                boxes << box->text();
                titles << box->windowTitle();
                box->done(QMessageBox::Ok);
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(modal);
            // The bound on next also guards the index into answers below.
            if (!dialog || dialog == last || !dialog->isVisible() || next >= answers.size())
                return;
            // The expected list may be shorter than answers or empty; answers beyond its end take
            // whichever dialog comes. The cast gives null unless the dialog is of that class or
            // derived from it, and the answer then waits for a later tick.
            if (next < expected.size() && !expected[next]->cast(dialog))
                return;
            // Marked before the answer is queued, so that a tick arriving before the answer has
            // finished does not hand over the same dialog again.
            last = dialog;
            // Later steps of an answer may open boxes; let the poll run on.
            QTimer::singleShot(0, [answer = answers[next++], dialog] { answer(dialog); });
        });
        poll.start(10);
        action();
        // Fails when a dialog that had an answer waiting did not open, which the blocked action
        // alone would not show.
        EXPECT_EQ(next, answers.size()) << "dialogs answered";
    }
};

// Values typed one per parameter with Next, then Save.
std::function<void(QDialog*)> values(const QStringList& typed, const QString& title, QStringList* seen = nullptr)
{
    // The texts are captured by copy, so the function can be stored and run after the caller's
    // temporaries are gone. The seen pointer is copied as a pointer only: its list has to live
    // until the dialog has been answered.
    return [=](QDialog* d) {
        auto* editor = qobject_cast<InputMaterialVal*>(d);
        // A failed ASSERT leaves just this lambda. The editor would then stay open, as nothing
        // else closes it.
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->typePage->isHidden());
        EXPECT_EQ(qobject_cast<QGroupBox*>(editor->parameterPage)->title(), title);
        EXPECT_FALSE(editor->parameterNameField->isEnabled());
        for (const QString& value : typed) {
            // Read before the field is overwritten, so the list holds the presets, such as
            // "Speed=10", and not the typed values.
            if (seen)
                *seen << editor->parameterNameField->text() + QLatin1Char('=') + editor->valueField->text();
            editor->valueField->setText(value);
            editor->nextButton->click();
        }
        // Page 2 is reached by the Next after the last parameter, so typed needs one value for
        // each parameter: two for Carding, one for the structural set of Felt. A shorter list
        // would leave the editor on page 1.
        EXPECT_EQ(editor->pages->currentIndex(), 2);
        editor->_onSave();
    };
}

class AddNewWebTest : public testing::ManufacturingFixture
{
protected:
    // The base set-up has to run before the dialog is built, because the dialog reads its store
    // from the fixture's files.
    void SetUp() override
    {
        ManufacturingFixture::SetUp();
        dialog = std::make_unique<QV_DBdialog>();
    }
    std::unique_ptr<QV_DBdialog> dialog;
};

// Goes through the sets in the order structural, functional, machine. The structural set is the
// one chosen when the window opens, so its Add is pressed without choosing first. Save stays
// hidden until the third set is in.
TEST_F(AddNewWebTest, ThreeValueSetsAreCollectedAndOkWritesTheWeb)
{
    AddNewWeb window(nullptr, dialog->dataBase(), QStringLiteral("Web9"), QStringLiteral("Felt"));
    ASSERT_TRUE(window.buildDialog());
    window.show();
    EXPECT_EQ(window.relatedMachineEdit->text(), QStringLiteral("Carding"));
    // The count belongs to the chosen set, here the structural one with a single parameter.
    EXPECT_EQ(window.countField->text(), QStringLiteral("1"));
    EXPECT_EQ(window.functionalCountEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(window.machineCountEdit->text(), QStringLiteral("2"));
    EXPECT_FALSE(window.countField->isEnabled());
    EXPECT_TRUE(window.addButton->isEnabled());
    EXPECT_TRUE(window.saveButton->isHidden());
    window.descriptionField->setPlainText(QStringLiteral("A new web"));

    // Declared outside the run because values() keeps its address and writes to it while the
    // machine editor is open.
    QStringList seen;
    Answers structural;
    // Checks the presets and one refusal, then passes the same open dialog on to values(). The
    // refusal opens its box inside click(), so this answer depends on the poll still running to
    // close that box.
    structural.answers = {[&](QDialog* d) {
        auto* editor = qobject_cast<InputMaterialVal*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->descriptionField->toPlainText(), QStringLiteral("A new web"));
        EXPECT_EQ(editor->rangeFields[1]->text(), QStringLiteral("5"));
        EXPECT_EQ(editor->rangeFields[3]->text(), QStringLiteral("mm"));
        // The typical value is the preset.
        EXPECT_EQ(editor->valueField->text(), QStringLiteral("2"));
        // Above the range: refused, the parameter stays.
        editor->valueField->setText(QStringLiteral("6"));
        editor->nextButton->click();
        EXPECT_EQ(editor->pages->currentIndex(), 1);
        // The refused 6 left the editor on its first parameter, so a single value still completes
        // the set.
        values({"1.25"}, QStringLiteral("Add structural parameters for Web9"))(d);
    }};
    structural.run([&] { window.addButton->click(); });
    EXPECT_EQ(structural.boxes, (QStringList{"The typical parameter value is outside the range !!! "}));
    // A disabled button ignores click(), so the answer count of the next run also proves that
    // choosing another set enables Add again.
    EXPECT_FALSE(window.addButton->isEnabled());

    window.functionalButton->click();
    Answers functional;
    functional.answers = {values({"0.3"}, QStringLiteral("Add functional parameters for Web9"))};
    functional.run([&] { window.addButton->click(); });
    // Two of the three sets are in, which is not enough for Save.
    EXPECT_TRUE(window.saveButton->isHidden());

    window.machineButton->click();
    Answers machine;
    machine.answers = {values({"12", "4"}, QStringLiteral("Carding parameters"), &seen)};
    machine.run([&] { window.addButton->click(); });
    // The presets of the two Carding parameters, recorded before 12 and 4 replaced them; the 4 is
    // looked up again in the saved file below.
    EXPECT_EQ(seen, (QStringList{"Speed=10", "Layers=3"}));
    // With all three sets collected Add stays enabled, unlike after the first set.
    EXPECT_TRUE(window.addButton->isEnabled());
    EXPECT_FALSE(window.saveButton->isHidden());

    window.saveButton->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Reads the saved file from disk, so the checks cover what was written and not what the window
    // still holds.
    SettingsMap file;
    ASSERT_TRUE(file.readFile(path() + QStringLiteral("/Materials/Web9.txt")));
    ObjectValues web(0);
    ASSERT_TRUE(web.readMaterialStructuralValues(file));
    EXPECT_EQ(web.typeName(), QStringLiteral("Felt"));
    EXPECT_EQ(web.getMachineTypeName(), QStringLiteral("Carding"));
    EXPECT_EQ(web.description(), QStringLiteral("A new web"));
    // The keys below are full paths that begin at Material, so the lookup has to start from the
    // root again after the structured read.
    file.resetPrefix();
    EXPECT_EQ(file.getString(QStringLiteral("Material:StructuralParameters:Parameter01:Value")),
              QStringLiteral("1.25"));
    EXPECT_EQ(file.getString(QStringLiteral("Material:FunctionalParameters:Parameter01:Value")), QStringLiteral("0.3"));
    EXPECT_EQ(file.getString(QStringLiteral("Material:MachineParameters:Parameter02:Value")), QStringLiteral("4"));
    EXPECT_EQ(file.getString(QStringLiteral("Material:MachineParameters:Parameter01:Name")), QStringLiteral("Speed"));
}

// Uses one BOOLEAN and one CONTINUOUS parameter, so that each step swaps the choice buttons for
// the value field or back.
TEST_F(AddNewWebTest, BooleanValuesAreChosenAndKeptWhenSteppingBack)
{
    // Hooks has an empty range and no typical value, while Width lies in 0 to 10 with 5 as its
    // preset. ParamCount has to match the number of blocks.
    write("MachineTypes/Loom.txt",
          "<MachineType>\n  Name Loom\n  Description \"\"\n  ParamCount 2\n"
          "  <Parameter01>\n    Name Hooks\n    ValType BOOLEAN\n    Range \",\"\n  </Parameter01>\n"
          "  <Parameter02>\n    Name Width\n    ValType CONTINUOUS\n    Range \"0,10\"\n    TypicalValue 5\n"
          "  </Parameter02>\n</MachineType>\n");
    // The store was filled in SetUp, before Loom.txt existed, so it has to be read again for the
    // editor to find the type.
    dialog->dataBase()->readAll();
    // The editor gets a pointer to this map and writes its values there on saving. Being declared
    // first, the map outlives the editor.
    SettingsMap collected;
    InputMachineVal editor(nullptr, dialog->dataBase(), &collected, QStringLiteral("W"), QStringLiteral("Felt"),
                           QStringLiteral("Loom"));
    ASSERT_TRUE(editor.buildDialog());
    // These two calls lead straight to the first parameter, with no AddNewWeb window and no click
    // on the type page.
    editor.hideTypePage();
    editor._onOk();
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add new machine parameters"));
    // isHidden() asks whether the widget itself is hidden, whereas isVisible() would also depend
    // on its parents being shown.
    EXPECT_FALSE(editor.firstChoice->isHidden());
    EXPECT_TRUE(editor.valueField->isHidden());
    // The second choice is the opposite of what is saved in the end, so the later TRUE proves that
    // the changed choice was taken over.
    editor.secondChoice->setChecked(true);
    editor.nextButton->click();
    EXPECT_EQ(editor.parameterNameField->text(), QStringLiteral("Width"));
    EXPECT_FALSE(editor.valueField->isHidden());
    EXPECT_TRUE(editor.firstChoice->isHidden());
    EXPECT_EQ(editor.valueField->text(), QStringLiteral("5"));
    EXPECT_FALSE(editor.numberField->isEnabled());

    // The 7 is typed but not confirmed with Next, so stepping back has to keep it by itself.
    editor.valueField->setText(QStringLiteral("7"));
    editor.previousButton->click();
    EXPECT_EQ(editor.parameterNameField->text(), QStringLiteral("Hooks"));
    EXPECT_TRUE(editor.secondChoice->isChecked());
    EXPECT_TRUE(editor.valueField->isHidden());
    // Changes the stored answer for Hooks after the return; the next click has to replace the
    // earlier choice.
    editor.firstChoice->setChecked(true);
    editor.nextButton->click();
    // The value typed before stepping back is shown again.
    EXPECT_EQ(editor.valueField->text(), QStringLiteral("7"));
    editor.nextButton->click();
    EXPECT_EQ(editor.pages->currentIndex(), 2);
    editor._onSave();
    collected.resetPrefix();
    EXPECT_EQ(collected.getString(QStringLiteral("Material:MachineParameters:Parameter01:Value")),
              QStringLiteral("TRUE"));
    EXPECT_EQ(collected.getString(QStringLiteral("Material:MachineParameters:Parameter02:Value")),
              QStringLiteral("7"));
}

// The machine editor opens on its first parameter with the unit locked as
// built; from the next parameter on the unit can be read but not edited.
TEST_F(AddNewWebTest, TheMachineUnitIsDisabledOnTheFirstParameterAndReadOnlyAfterNext)
{
    // Works on the type Carding from the fixture, so no type file is written and no second read is
    // needed.
    SettingsMap collected;
    InputMachineVal editor(nullptr, dialog->dataBase(), &collected, QStringLiteral("W"), QStringLiteral("Felt"),
                           QStringLiteral("Carding"));
    ASSERT_TRUE(editor.buildDialog());
    editor.hideTypePage();
    editor._onOk();
    EXPECT_EQ(editor.rangeFields[3]->text(), QStringLiteral("m/min"));
    EXPECT_FALSE(editor.rangeFields[3]->isEnabled());
    EXPECT_FALSE(editor.numberField->isEnabled());
    // Nothing is typed before this click: the preset value is accepted as it stands.
    editor.nextButton->click();
    EXPECT_EQ(editor.parameterNameField->text(), QStringLiteral("Layers"));
    // Enabled and read-only are separate states of a line edit, so both are checked: an enabled
    // read-only field still lets its text be selected and copied.
    EXPECT_TRUE(editor.rangeFields[3]->isEnabled());
    EXPECT_TRUE(editor.rangeFields[3]->isReadOnly());
    EXPECT_FALSE(editor.numberField->isEnabled());
}

TEST_F(AddNewWebTest, AWrongBooleanValueIsReportedAndLeavesNeitherChoice)
{
    // Hooks presets TRUE, which selects the first choice. Clamps presets "yes", which is neither
    // of the boolean values and triggers the report.
    write("MachineTypes/Loom.txt",
          "<MachineType>\n  Name Loom\n  Description \"\"\n  ParamCount 2\n"
          "  <Parameter01>\n    Name Hooks\n    ValType BOOLEAN\n    Range \",\"\n    TypicalValue TRUE\n"
          "  </Parameter01>\n"
          "  <Parameter02>\n    Name Clamps\n    ValType BOOLEAN\n    Range \",\"\n    TypicalValue yes\n"
          "  </Parameter02>\n</MachineType>\n");
    dialog->dataBase()->readAll();
    SettingsMap collected;
    InputMachineVal editor(nullptr, dialog->dataBase(), &collected, QStringLiteral("W"), QStringLiteral("Felt"),
                           QStringLiteral("Loom"));
    ASSERT_TRUE(editor.buildDialog());
    editor.hideTypePage();
    editor._onOk();
    editor.show();
    // Without a choice on Hooks, the later check that nothing is carried over to Clamps would
    // prove nothing.
    ASSERT_TRUE(editor.firstChoice->isChecked());
    Answers modal;
    // No answers are given, so this run just closes the box that opens inside the click.
    modal.run([&] { editor.nextButton->click(); });
    EXPECT_EQ(modal.boxes, QStringList{QStringLiteral("Bool value for parameter Clamps is wrong ")});
    // The report does not hold the editor back: it has already moved on to Clamps.
    EXPECT_EQ(editor.parameterNameField->text(), QStringLiteral("Clamps"));
    // The choice of the parameter before is not carried over.
    EXPECT_FALSE(editor.firstChoice->isChecked());
    EXPECT_FALSE(editor.secondChoice->isChecked());
}

// A web type without functional parameters: the count shows 0, which still
// enables "Add", but the functional set cannot be chosen.
TEST_F(AddNewWebTest, AWebTypeWithoutFunctionalParametersCannotChooseThatSet)
{
    // The functional block is present with a count of 0 and no parameters; the structural set has
    // one parameter, and Carding supplies the machine set.
    write("MaterialTypes/Bare.txt",
          "<MaterialType>\n  Name Bare\n  MachineTypeName Carding\n  Description \"\"\n"
          "  <FunctionalParameters>\n    ParamCount 0\n  </FunctionalParameters>\n"
          "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n"
          "      ValType CONTINUOUS\n      Range \"0,5\"\n    </Parameter01>\n  </StructuralParameters>\n"
          "</MaterialType>\n");
    dialog->dataBase()->readAll();
    AddNewWeb window(nullptr, dialog->dataBase(), QStringLiteral("Web9"), QStringLiteral("Bare"));
    ASSERT_TRUE(window.buildDialog());
    EXPECT_EQ(window.functionalCountEdit->text(), QStringLiteral("0"));
    EXPECT_FALSE(window.functionalCountEdit->isEnabled());
    EXPECT_FALSE(window.machineCountEdit->isEnabled());
    EXPECT_FALSE(window.functionalButton->isEnabled());
    EXPECT_TRUE(window.structuralButton->isEnabled());
    EXPECT_TRUE(window.machineButton->isEnabled());
    EXPECT_TRUE(window.addButton->isEnabled());
    // Moving from the structural to the machine set must not switch Add off, even though the
    // functional set is empty.
    window.machineButton->click();
    EXPECT_TRUE(window.addButton->isEnabled());
}

// The validator chosen for the first parameter stays for all of them.
TEST_F(AddNewWebTest, AnOrdinalFirstParameterKeepsTheIntegerValidatorForLaterOnes)
{
    // The order of the two parameters matters: the ORDINAL one comes first and decides the
    // validator, while Depth has the fractional preset 1.5.
    write("MachineTypes/Needle.txt",
          "<MachineType>\n  Name Needle\n  Description \"\"\n  ParamCount 2\n"
          "  <Parameter01>\n    Name Boards\n    ValType ORDINAL\n    Range \"1,4\"\n    TypicalValue 2\n"
          "  </Parameter01>\n"
          "  <Parameter02>\n    Name Depth\n    ValType CONTINUOUS\n    Range \"0,20\"\n    TypicalValue 1.5\n"
          "  </Parameter02>\n</MachineType>\n");
    dialog->dataBase()->readAll();
    SettingsMap collected;
    InputMachineVal editor(nullptr, dialog->dataBase(), &collected, QStringLiteral("W"), QStringLiteral("Felt"),
                           QStringLiteral("Needle"));
    ASSERT_TRUE(editor.buildDialog());
    editor.hideTypePage();
    editor._onOk();
    // The cast gives null both for a validator of another type and for none at all, so this proves
    // that an integer validator is set.
    EXPECT_NE(qobject_cast<const QIntValidator*>(editor.valueField->validator()), nullptr);
    editor.nextButton->click();
    EXPECT_EQ(editor.parameterNameField->text(), QStringLiteral("Depth"));
    EXPECT_NE(qobject_cast<const QIntValidator*>(editor.valueField->validator()), nullptr);
}

// "Add.." of the web page: the name dialog offers the web types and the
// web window belongs to the chosen one; closing it writes nothing.
TEST_F(AddNewWebTest, AddOfTheWebPageOpensTheWebWindowOfTheChosenType)
{
    // The button opens two dialogs one after the other, and both are answered within a single run.
    MaterialDialogPage* page = dialog->webs();
    EXPECT_TRUE(page->addButton()->isEnabled());
    Answers answers;
    answers.answers = {[](QDialog* d) {
                           auto* names = qobject_cast<NameTypeInputDialog*>(d);
                           ASSERT_NE(names, nullptr);
                           EXPECT_EQ(names->typeInput->itemText(0), QStringLiteral("Felt"));
                           names->nameField->setText(QStringLiteral("Web9"));
                           names->okButton->click();
                       },
                       [](QDialog* d) {
                           auto* window = qobject_cast<AddNewWeb*>(d);
                           ASSERT_NE(window, nullptr);
                           EXPECT_EQ(window->webTypeEdit->text(), QStringLiteral("Felt"));
                           window->closeButton->click();
                       }};
    // One class for each answer, in the same order, so the second function is not spent on a
    // dialog other than the web window.
    answers.expected = {&NameTypeInputDialog::staticMetaObject, &AddNewWeb::staticMetaObject};
    answers.run([&] { page->addButton()->click(); });
    EXPECT_FALSE(exists("Materials/Web9.txt"));
    EXPECT_EQ(page->combo()->count(), 2);
}

TEST_F(AddNewWebTest, AWebTypeWithMoreThan99ParametersIsRefused)
{
    // The structural set gets 100 parameters, one more than is accepted, and the functional set
    // gets one, so the structural set alone causes the refusal.
    std::string blocks;
    // Numbers below 10 get a leading zero, giving Parameter01 up to Parameter99 and then
    // Parameter100 with three digits.
    for (int i = 1; i <= 100; ++i)
        blocks += "    <Parameter" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                  ">\n      Name P" + std::to_string(i) + "\n      ValType CONTINUOUS\n      Range \"0,1\"\n    </Parameter" +
                  std::string(i < 10 ? "0" : "") + std::to_string(i) + ">\n";
    write("MaterialTypes/Wide.txt",
          "<MaterialType>\n  Name Wide\n  MachineTypeName Carding\n  Description \"\"\n"
          "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name F\n"
          "      ValType CONTINUOUS\n      Range \"0,1\"\n    </Parameter01>\n  </FunctionalParameters>\n"
          "  <StructuralParameters>\n    ParamCount 100\n" +
              blocks + "  </StructuralParameters>\n</MaterialType>\n");
    // A new dialog reads the store with Wide.txt in it. The page is fetched afterwards, because
    // the pages of the replaced dialog are gone.
    dialog = std::make_unique<QV_DBdialog>();
    MaterialDialogPage* page = dialog->webs();
    // A selected web makes the view visible; the last two checks need this state to show that the
    // page was left alone.
    page->combo()->setCurrentIndex(page->combo()->findText(QStringLiteral("Web1")));
    Answers answers;
    answers.answers = {[](QDialog* d) {
        auto* names = qobject_cast<NameTypeInputDialog*>(d);
        ASSERT_NE(names, nullptr);
        names->typeInput->setCurrentText(QStringLiteral("Wide"));
        names->nameField->setText(QStringLiteral("Web9"));
        names->okButton->click();
    }};
    // One answer is enough, because the refusal arrives as a message box instead of a web window.
    answers.expected = {&NameTypeInputDialog::staticMetaObject};
    answers.run([&] { page->addButton()->click(); });
    EXPECT_EQ(answers.boxes, QStringList{"The web type Wide has more than 99 parameters in a set"});
    EXPECT_EQ(answers.titles, QStringList{"Read manufacturing data base "});
    EXPECT_FALSE(exists("Materials/Web9.txt"));
    // The refused editor leaves the page as it was: no refill.
    EXPECT_EQ(page->combo()->currentText(), QStringLiteral("Web1"));
    EXPECT_FALSE(page->view()->isHidden());
}

// A web type the store cannot find is no error the page handles: the
// data-base dialog ends and its opener gets the error.
TEST_F(AddNewWebTest, AnEditorThatCannotFindItsWebTypeEndsTheDataBaseDialog)
{
    // Listed on disk after the store was read: the store holds no map for it.
    write("MaterialTypes/Ghost.txt", "<MaterialType>\n  Name Ghost\n</MaterialType>\n");
    // No readAll() here, in contrast to the other tests that write a type: the gap between disk
    // and store is what is being tested.
    MaterialDialogPage* page = dialog->webs();
    Answers answers;
    answers.answers = {[](QDialog* d) {
        auto* names = qobject_cast<NameTypeInputDialog*>(d);
        ASSERT_NE(names, nullptr);
        names->typeInput->setCurrentText(QStringLiteral("Ghost"));
        names->nameField->setText(QStringLiteral("Web9"));
        names->okButton->click();
    }};
    answers.expected = {&NameTypeInputDialog::staticMetaObject};
    bool ended = false;
    answers.run([&] {
        // Queued before exec(), so the click runs inside the event loop of the data-base dialog.
        // The catch below therefore sees an error only if it makes its way out of exec().
        QTimer::singleShot(0, [&] { page->addButton()->click(); });
        // Only so that a dialog that stays open fails the test instead of hanging.
        QTimer::singleShot(3000, [&] { dialog->reject(); });
        try {
            dialog->exec();
        } catch (const std::runtime_error&) {
            // Set nowhere else, so a normal return of exec(), including the one after the timed
            // reject, leaves it false and fails the test.
            ended = true;
        }
    });
    EXPECT_TRUE(ended);
    // An empty list shows that the error was not turned into a message box, as the refusal of a
    // type with too many parameters is.
    EXPECT_TRUE(answers.boxes.isEmpty()) << answers.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(exists("Materials/Web9.txt"));
}

}  // namespace
}  // namespace tessaro
