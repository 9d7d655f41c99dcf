/*
 * Collects parameter definitions one at a time in a dialog and saves them as a new machine type.
 * buildDialog creates the empty item and the widgets, and has to run before the slots, which use
 * both. _onOk fixes the parameter count and opens the parameter page. Next and Previous then copy
 * the fields into item and move its cursor to another parameter. After the last one the item is
 * written to resultMap and shown as text, and _onSave merges that map into the store and writes
 * the file.
 */
#include "modules/manufacturingdb/dialogs/InputMachineTypeVal.h"

#include "core/startup/MessageBox.h"
#include "modules/manufacturingdb/ItemKind.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/dialogs/NumberValidator.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tessaro {

// Creates no widgets: the build methods are virtual, and a call from here would not reach a
// derived editor's versions. The caller runs buildDialog on the finished object. The two vectors
// get their four slots now so that buildRangeRow can assign by index.
InputMachineTypeVal::InputMachineTypeVal(QWidget* parent, ManufacturingDataBase* dataBase, const QString& name,
                                         Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , store(dataBase)
    , itemName(name)
    , rangeLabels(4, nullptr)
    , rangeFields(4, nullptr)
{
    setMinimumSize(640, 640);
}

InputMachineTypeVal::~InputMachineTypeVal() = default;

// Puts a new, empty TypeValues into item before the pages are built. An editor that keeps another
// class in item needs its own buildDialog, as this one would replace that object.
bool InputMachineTypeVal::buildDialog()
{
    kind = 1;
    item = std::make_unique<TypeValues>();
    buildTypePage();
    buildPages(QString());
    auto* column = new QVBoxLayout(this);
    column->addWidget(typePage);
    column->addWidget(pages);
    setWindowTitle(QStringLiteral("Add a new machine type"));
    return true;
}

void InputMachineTypeVal::buildTypePage()
{
    typePage = new QGroupBox(QStringLiteral("Add a new machine type"));
    auto* form = new QFormLayout(typePage);
    nameField = new QLineEdit(itemName);
    nameField->setEnabled(false);
    form->addRow(QStringLiteral("Name of machine type"), nameField);
    descriptionField = new QTextEdit;
    form->addRow(QStringLiteral("Description"), descriptionField);
    countField = new QLineEdit;
    // Keeps letters out but still lets 0 or 100 through; the limit of 1 to 99 is enforced in
    // _onOk.
    countField->setValidator(new QIntValidator(countField));
    form->addRow(QStringLiteral("Number of parameters"), countField);
    typeOkButton = new QPushButton(QStringLiteral("OK"));
    typeCancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(typeOkButton);
    buttons->addWidget(typeCancelButton);
    form->addRow(buttons);
    connectTypePageButtons();
}

void InputMachineTypeVal::connectTypePageButtons()
{
    connect(typeCancelButton, &QPushButton::clicked, this, &InputMachineTypeVal::_onCancel);
    connect(typeOkButton, &QPushButton::clicked, this, &InputMachineTypeVal::_onOk);
}

// The order of the addWidget calls fixes the page numbers the slots switch by: 0 empty, 1
// parameter page, 2 list of all parameters. The stack starts on page 0, so no parameter can be
// entered before _onOk.
void InputMachineTypeVal::buildPages(const QString& title)
{
    pages = new QStackedWidget;
    emptyPage = new QWidget;
    pages->addWidget(emptyPage);
    parameterPage = buildParameterPage(title);
    pages->addWidget(parameterPage);
    allParametersPage = buildAllParametersPage();
    pages->addWidget(allParametersPage);
}

QWidget* InputMachineTypeVal::buildParameterPage(const QString& title)
{
    auto* box = new QGroupBox(title.isEmpty() ? itemName + QStringLiteral(" parameters") : title);
    auto* column = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    numberField = new QLineEdit;
    numberField->setEnabled(false);
    form->addRow(QStringLiteral("Parameter Nr."), numberField);
    parameterNameField = new QLineEdit;
    form->addRow(QStringLiteral("Parameter name."), parameterNameField);
    parameterDescriptionField = new QTextEdit;
    form->addRow(QStringLiteral("Description"), parameterDescriptionField);
    column->addLayout(form);
    // These casts are unchecked, so an override of buildRangeRow or buildValueKindRow has to
    // return a QGroupBox.
    rangeRow = static_cast<QGroupBox*>(buildRangeRow());
    valueKindRow = static_cast<QGroupBox*>(buildValueKindRow());
    column->addWidget(rangeRow);
    column->addWidget(valueKindRow);
    column->addLayout(buildNavigationRow());
    return box;
}

// Fills the slots in a fixed order that the other methods rely on: 0 minimum, 1 maximum, 2 typical
// value, 3 unit. Slots 0 to 2 hold numbers and get validators later; the unit is free text.
QWidget* InputMachineTypeVal::buildRangeRow()
{
    auto* box = new QGroupBox;
    auto* row = new QHBoxLayout(box);
    const char* texts[] = {"Minimal value", "Maximal value", "Typical value", "Unit"};
    for (int i = 0; i < 4; ++i) {
        rangeLabels[static_cast<std::size_t>(i)] = new QLabel(QString::fromLatin1(texts[i]));
        rangeFields[static_cast<std::size_t>(i)] = new QLineEdit;
        row->addWidget(rangeLabels[static_cast<std::size_t>(i)]);
        row->addWidget(rangeFields[static_cast<std::size_t>(i)]);
    }
    return box;
}

QWidget* InputMachineTypeVal::buildValueKindRow()
{
    auto* box = new QGroupBox(QStringLiteral("Value type"));
    auto* row = new QHBoxLayout(box);
    firstChoice = new QRadioButton(QStringLiteral("Continuous"));
    secondChoice = new QRadioButton(QStringLiteral("Ordinal"));
    thirdChoice = new QRadioButton(QStringLiteral("Boolean"));
    firstChoice->setChecked(true);
    valueKindButtons = new QButtonGroup(this);
    // The button ids are the ValueKind values themselves. That lets checkedId() be cast straight
    // back to a ValueKind and lets showParameter find the button for a stored kind.
    valueKindButtons->addButton(firstChoice, Continuous);
    valueKindButtons->addButton(secondChoice, Ordinal);
    valueKindButtons->addButton(thirdChoice, Boolean);
    for (QRadioButton* b : {firstChoice, secondChoice, thirdChoice})
        row->addWidget(b);
    // In an exclusive group the button being left reports its toggle before the newly chosen one.
    // Going from Continuous to Boolean first runs _onContValue, which shows the fields, and then
    // _onBoolValue, which hides them, so the chosen kind has the last word.
    connect(firstChoice, &QRadioButton::toggled, this, [this](bool) { _onContValue(); });
    connect(secondChoice, &QRadioButton::toggled, this, [this](bool) { _onOrdValue(); });
    connect(thirdChoice, &QRadioButton::toggled, this, &InputMachineTypeVal::_onBoolValue);
    return box;
}

QLayout* InputMachineTypeVal::buildNavigationRow()
{
    auto* row = new QHBoxLayout;
    previousButton = new QPushButton(QStringLiteral("Previous"));
    previousButton->setToolTip(QStringLiteral("Push the button for editing the previous parameter"));
    nextButton = new QPushButton(QStringLiteral("Next"));
    nextButton->setToolTip(QStringLiteral("Push the button for editing the next parameter"));
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    cancelButton->setToolTip(QStringLiteral("Close the window without saving changes"));
    row->addWidget(previousButton);
    row->addWidget(nextButton);
    row->addWidget(cancelButton);
    connect(previousButton, &QPushButton::clicked, this, &InputMachineTypeVal::_onPrevious);
    connect(nextButton, &QPushButton::clicked, this, qOverload<>(&InputMachineTypeVal::_onNext));
    connect(cancelButton, &QPushButton::clicked, this, &InputMachineTypeVal::_onCancelPrevNext);
    return row;
}

// The text box stays empty until the Next that completes the last parameter fills it. Previous
// leads to _ongetLast here, which puts the cursor on the last parameter instead of stepping back
// by one.
QWidget* InputMachineTypeVal::buildAllParametersPage()
{
    auto* box = new QGroupBox(QStringLiteral("View all parameters"));
    box->setObjectName(QStringLiteral("_pageViewAllMachPar"));
    auto* form = new QFormLayout(box);
    allParametersText = new QTextEdit;
    form->addRow(QStringLiteral("List of all parameters"), allParametersText);
    auto* previous = new QPushButton(QStringLiteral("Previous"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(previous, &QPushButton::clicked, this, &InputMachineTypeVal::_ongetLast);
    connect(save, &QPushButton::clicked, this, &InputMachineTypeVal::_onSave);
    connect(cancel, &QPushButton::clicked, this, &InputMachineTypeVal::_onCancel);
    return box;
}

// Shows all four pairs, in case a Boolean had hidden them, and puts number validators on the first
// three. setValidator does not take ownership, so each validator gets its field as parent.
void InputMachineTypeVal::_onContValue()
{
    for (int i = 0; i < 4; ++i) {
        rangeLabels[static_cast<std::size_t>(i)]->show();
        rangeFields[static_cast<std::size_t>(i)]->show();
    }
    for (int i = 0; i < 3; ++i) {
        QValidator* validator = numberValidator();
        validator->setParent(rangeFields[static_cast<std::size_t>(i)]);
        rangeFields[static_cast<std::size_t>(i)]->setValidator(validator);
    }
}

void InputMachineTypeVal::_onOrdValue()
{
    for (int i = 0; i < 4; ++i) {
        rangeLabels[static_cast<std::size_t>(i)]->show();
        rangeFields[static_cast<std::size_t>(i)]->show();
    }
    for (int i = 0; i < 3; ++i)
        rangeFields[static_cast<std::size_t>(i)]->setValidator(new QIntValidator(rangeFields[static_cast<std::size_t>(i)]));
}

void InputMachineTypeVal::_onBoolValue(bool on)
{
    // Being switched off needs no work: the button chosen instead runs its own handler, which
    // shows the fields again.
    if (!on)
        return;
    for (int i = 0; i < 4; ++i) {
        rangeLabels[static_cast<std::size_t>(i)]->hide();
        rangeFields[static_cast<std::size_t>(i)]->hide();
        // A Boolean is stored without range, typical value or unit. Texts typed earlier are lost,
        // even if the user switches back to another kind.
        rangeFields[static_cast<std::size_t>(i)]->clear();
    }
}

void InputMachineTypeVal::_onOk()
{
    // Parameter blocks are numbered with two digits, and a type without
    // parameters has nothing to enter.
    const int count = countField->text().toInt();
    if (count < 1 || count > 99) {
        showInformation(QStringLiteral("The number of parameters has to be between 1 and 99. "));
        return;
    }
    typeOkButton->setEnabled(false);
    previousButton->setEnabled(false);
    countField->setEnabled(false);
    numberField->setText(QStringLiteral("1"));
    // The Continuous button was checked before its signal was connected, so no handler has set the
    // first validators yet.
    _onContValue();
    item->define(nameField->text(), descriptionField->toPlainText(), count, QStringLiteral("MachineType"),
                 QStringLiteral("Name"));
    pages->setCurrentIndex(1);
}

void InputMachineTypeVal::showParameter(const ItemParameter& p)
{
    parameterNameField->setText(p.name);
    parameterDescriptionField->setPlainText(p.description);
    rangeFields[0]->setText(p.rangeMin);
    rangeFields[1]->setText(p.rangeMax);
    rangeFields[2]->setText(p.typicalValue);
    rangeFields[3]->setText(p.unit);
    // Comes last because checking a button can run the value-kind handlers: a change to Boolean
    // clears and hides the range fields just filled. button() gives null for an unknown id, and
    // the choice then stays as it was.
    if (QAbstractButton* button = valueKindButtons->button(p.valueKind))
        button->setChecked(true);
}

void InputMachineTypeVal::_onNext()
{
    _onNext(true);
}

bool InputMachineTypeVal::_onNext(bool showAllParameters)
{
    return storeAndAdvance(showAllParameters, 1, descriptionField->toPlainText(), [this] {
        item->writeTypeFile(resultMap, kind, itemName, item->description());
    });
}

bool InputMachineTypeVal::storeAndAdvance(bool showAllParameters, int side, const QString& itemDescription,
                                          const std::function<void()>& writeResult)
{
    if (parameterNameField->text().isEmpty()) {
        messageBoxCritical(this, QStringLiteral("Input machine type values"),
                           QStringLiteral("Parameter name has to be specified"), MsgOk, MsgOk);
        return false;
    }
    const QString description = parameterDescriptionField->toPlainText();
    const QString minimum = rangeFields[0]->text();
    const QString maximum = rangeFields[1]->text();
    const QString typical = rangeFields[2]->text();
    const QString unit = rangeFields[3]->text();
    valueKind = static_cast<ValueKind>(valueKindButtons->checkedId());
    if (!checkParameterRange(minimum, maximum, typical))
        return false;
    // Never past the last parameter.
    if (item->getCursor() >= item->paramCount())
        return false;
    item->setKind(side, 0);
    item->setDescription(itemDescription);
    const int c = item->setParameter(parameterNameField->text(), description, minimum, maximum, typical, valueKind,
                                     unit);
    // c is the index of the parameter to show next. With 3 parameters, storing the first gives c =
    // 1, and parameter(1) appears as number 2; storing the third gives c = 3, so 3 < 4 holds and
    // the result is written instead.
    if (item->paramCount() < c + 1) {
        resultMap.clear();
        writeResult();
        if (showAllParameters) {
            pages->setCurrentIndex(2);
            resultMap.resetPrefix();
            allParametersText->setPlainText(resultMap.toText(true, false));
            allParametersText->setReadOnly(true);
            allParametersText->setToolTip(QStringLiteral("In this window editing is not possible"));
            // _onSave merges resultMap as it stands, so a description changed from here on would
            // not be saved. _ongetLast unlocks the field again.
            descriptionField->setReadOnly(true);
        }
        return true;
    }
    _onContValue();
    numberField->setText(QString::number(c + 1));
    showParameter(item->parameter(c));
    if (c > 0)
        previousButton->setEnabled(true);
    return true;
}

// Stores the shown fields without the name and range checks of Next, so a half-filled parameter is
// kept while the user steps back. Next checks it on the way forward.
void InputMachineTypeVal::_onPrevious()
{
    const int c = item->getCursor();
    if (c >= 0 && c < item->paramCount()) {
        ItemParameter& p = item->parameter(c);
        p.rangeMin = rangeFields[0]->text();
        p.rangeMax = rangeFields[1]->text();
        p.typicalValue = rangeFields[2]->text();
        p.unit = rangeFields[3]->text();
        p.name = parameterNameField->text();
        valueKind = static_cast<ValueKind>(valueKindButtons->checkedId());
        p.valueKind = valueKind;
        p.description = parameterDescriptionField->toPlainText();
    }
    // previousParameter moves the cursor, so the number is read from getCursor() afterwards: from
    // the third parameter, cursor 2, it goes to cursor 1 and shows 2.
    const ItemParameter q = item->previousParameter();
    numberField->setText(QString::number(item->getCursor() + 1));
    showParameter(q);
    if (item->getCursor() == 0)
        previousButton->setEnabled(false);
}

// Returns from the list to the last parameter. _onOk has made sure of at least one, so n - 1 is a
// valid index. With a single parameter the cursor ends at 0 and Previous is disabled.
void InputMachineTypeVal::_ongetLast()
{
    const int n = item->paramCount();
    const ItemParameter p = item->parameter(n - 1);
    pages->setCurrentIndex(1);
    numberField->setText(QString::number(n));
    showParameter(p);
    item->moveCursorToLast();
    if (item->getCursor() == 0)
        previousButton->setEnabled(false);
    descriptionField->setReadOnly(false);
}

// Relies on resultMap as the last Next left it; item is not written out again here. The dialog
// closes only when the file was written and otherwise stays open.
void InputMachineTypeVal::_onSave()
{
    SettingsMap* stored = store->addItem(QStringLiteral("MachineTypes"), itemName);
    // A name taken meanwhile: the store has said so, nothing is written.
    if (!stored)
        return;
    resultMap.resetPrefix();
    stored->merge(&resultMap);
    stored->resetPrefix();
    std::unique_ptr<SettingsMap> copy = stored->makeSubMap();
    if (store->writeItemFile(*copy, QStringLiteral("MachineTypes"), itemName))
        accept();
}

void InputMachineTypeVal::_onCancel()
{
    reject();
}

// Serves Cancel on the parameter page. It is not virtual, so a derived _onCancel has no effect on
// that button.
void InputMachineTypeVal::_onCancelPrevNext()
{
    reject();
}

// The caller has to set valueKind first. The limits themselves are allowed: minimum 2, maximum 10
// and typical 10 pass, a typical 12 is refused as outside, and minimum 10 with maximum 2 as
// reversed. If one text is empty nothing is compared, and a Boolean passes.
bool InputMachineTypeVal::checkParameterRange(const QString& minimum, const QString& maximum, const QString& typical)
{
    if (minimum.isEmpty() || maximum.isEmpty() || typical.isEmpty())
        return true;
    const QString larger = QStringLiteral("The minimal value is larger as the maximal value !!! ");
    const QString outside = QStringLiteral("The typical parameter value is outside the range !!! ");
    if (valueKind == Continuous) {
        const double low = minimum.toDouble();
        const double high = maximum.toDouble();
        const double typ = typical.toDouble();
        if (low > high) {
            showInformation(larger);
            return false;
        }
        if (low > typ || high < typ) {
            showInformation(outside);
            return false;
        }
    } else if (valueKind == Ordinal) {
        const int low = minimum.toInt();
        const int high = maximum.toInt();
        const int typ = typical.toInt();
        if (high < low) {
            showInformation(larger);
            return false;
        }
        if (typ < low || high < typ) {
            showInformation(outside);
            return false;
        }
    }
    return true;
}

// Meant for editors whose buildValueKindRow creates valueField and uses the first two buttons as
// True and False. The row built in this class creates no valueField.
void InputMachineTypeVal::showBooleanValue(const ItemParameter& p)
{
    if (p.valueKind != Boolean) {
        firstChoice->hide();
        secondChoice->hide();
        valueField->show();
        rangeRow->show();
        return;
    }
    firstChoice->show();
    secondChoice->show();
    valueField->hide();
    rangeRow->hide();
    const bool isTrue = p.value == QLatin1String("TRUE");
    const bool isFalse = p.value == QLatin1String("FALSE");
    if (isTrue) {
        firstChoice->setChecked(true);
    } else if (isFalse) {
        secondChoice->setChecked(true);
    } else {
        // Neither choice: an empty or unreadable value carries no choice over
        // from the parameter shown before.
        valueKindButtons->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, which is why
        // exclusivity is lifted around these two calls.
        firstChoice->setChecked(false);
        secondChoice->setChecked(false);
        valueKindButtons->setExclusive(true);
    }
    if (!isTrue && !isFalse && !p.value.isEmpty()) {
        messageBoxCritical(this, QStringLiteral("Machine parameters "),
                           QStringLiteral("Bool value for parameter ") + p.name + QStringLiteral(" is wrong "), MsgOk,
                           MsgOk);
    }
}

// Leaves parameters of other kinds untouched. With neither button checked the stored value is
// FALSE.
void InputMachineTypeVal::takeBooleanValue(ItemParameter& p)
{
    if (p.valueKind == Boolean)
        p.value = firstChoice->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

void InputMachineTypeVal::setParameterPageTitle(const QString& text)
{
    if (auto* box = qobject_cast<QGroupBox*>(parameterPage))
        box->setTitle(text);
}

// Needs buildTypePage to have run, since typePage is null before. The hidden widgets stay alive,
// so the slots can still read the name, description and count from them.
void InputMachineTypeVal::hideTypePage()
{
    typePage->hide();
}

}  // namespace tessaro
