/*
 * Lets the user give values to parameters whose definitions come from a stored web or machine
 * type. A constructor or a load method puts the definitions into item, buildDialog shows them
 * locked, and _onOk opens the first parameter. Next and Previous carry values between the input
 * widgets and item. Save writes no file: it merges the finished section into a map handed in by
 * the caller. The derived editors change the section name, the source of the definitions and parts
 * of the page, and reuse this flow.
 */
#include "modules/manufacturingdb/dialogs/InputMaterialVal.h"

#include "core/errors/CmdError.h"
#include "modules/manufacturingdb/ItemKind.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/dialogs/NumberValidator.h"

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

#include <stdexcept>

namespace tessaro {

// machineType goes to the base as itemName. item starts as an ObjectValues without definitions;
// those of a web type come from a separate load call, which belongs before buildDialog because the
// pages read paramCount() and parameter(0) while they are built. collecting is kept as a plain
// pointer until _onSave, so it has to outlive that call.
InputMaterialVal::InputMaterialVal(QWidget* parent, ManufacturingDataBase* dataBase, SettingsMap* collecting,
                                   const QString& web, const QString& webType, const QString& machineType,
                                   Qt::WindowFlags flags)
    : InputMachineTypeVal(parent, dataBase, machineType, flags)
    , collector(collecting)
    , webTypeName(webType)
    , webName(web)
    , machineTypeName(machineType)
    , sectionName(QStringLiteral("StructuralParameters"))
{
    auto values = std::make_unique<ObjectValues>(0);
    values->setTypeName(webTypeName);
    item = std::move(values);
}

// The cast is unchecked. It holds because the constructors put an ObjectValues into item and
// buildDialog, unlike the base version, does not replace it.
ObjectValues& InputMaterialVal::values() const
{
    return static_cast<ObjectValues&>(*item);
}

// Web types are looked up under "MaterialTypes". A type that readEmbeddedType refuses raises
// CmdError, while InputMachineVal shows a message in the same case and carries on.
void InputMaterialVal::loadStructuralDefinitions()
{
    std::unique_ptr<SettingsMap> map = store->findItem(QStringLiteral("MaterialTypes"), webTypeName);
    if (!values().readEmbeddedType(*map))
        throw CmdError(QStringLiteral("Can not read the web type ") + webTypeName);
}

QString InputMaterialVal::typePageTitle() const
{
    return QStringLiteral("Add a new web ");
}

QString InputMaterialVal::editorTitle() const
{
    return QStringLiteral("Add a new web");
}

QString InputMaterialVal::valueToolTip() const
{
    return QStringLiteral("Set value for the material parameter ");
}

// Does not call the base version, which would put a new TypeValues into item and drop the
// definitions already loaded.
bool InputMaterialVal::buildDialog()
{
    buildTypePage();
    buildPages(QString());
    auto* column = new QVBoxLayout(this);
    column->addWidget(typePage);
    column->addWidget(pages);
    setWindowTitle(editorTitle());
    return true;
}

namespace {

QLineEdit* lockedField(const QString& text)
{
    auto* field = new QLineEdit(text);
    field->setEnabled(false);
    return field;
}

}  // namespace

// The name and description can be edited, while the type and count are locked because they follow
// from the loaded definitions. _onOk may read the count back from countField, so its text has to
// stay a number.
void InputMaterialVal::buildTypePage()
{
    typePage = new QGroupBox(typePageTitle());
    auto* form = new QFormLayout(typePage);
    nameField = new QLineEdit(webName);
    form->addRow(QStringLiteral("Name of web"), nameField);
    form->addRow(QStringLiteral("Web type"), lockedField(webTypeName));
    form->addRow(QStringLiteral("Used machine"), lockedField(QString()));
    descriptionField = new QTextEdit;
    descriptionField->setPlainText(item->description());
    form->addRow(QStringLiteral("Description"), descriptionField);
    countField = lockedField(QString::number(item->paramCount()));
    form->addRow(QStringLiteral("Number of parameters"), countField);
    typeOkButton = new QPushButton(QStringLiteral("Ok"));
    typeCancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(typeOkButton);
    buttons->addWidget(typeCancelButton);
    form->addRow(buttons);
    connectTypePageButtons();
}

// The base call builds the page through this class's buildRangeRow and buildValueKindRow. The
// definition fields are then locked, since they belong to the type and the user enters just a
// value.
QWidget* InputMaterialVal::buildParameterPage(const QString& title)
{
    QWidget* page = InputMachineTypeVal::buildParameterPage(title);
    numberField->setText(QStringLiteral("1"));
    numberField->setEnabled(false);
    parameterNameField->setEnabled(false);
    parameterDescriptionField->setEnabled(false);
    if (item->paramCount() > 0) {
        parameterNameField->setText(item->parameter(0).name);
        parameterDescriptionField->setPlainText(item->parameter(0).description);
    }
    return page;
}

QWidget* InputMaterialVal::buildRangeRow()
{
    QWidget* row = InputMachineTypeVal::buildRangeRow();
    const ItemParameter first = item->paramCount() > 0 ? item->parameter(0) : ItemParameter();
    const QString texts[] = {first.rangeMin, first.rangeMax, first.typicalValue, first.unit};
    for (int i = 0; i < 4; ++i) {
        rangeFields[static_cast<std::size_t>(i)]->setText(texts[i]);
        rangeFields[static_cast<std::size_t>(i)]->setEnabled(false);
    }
    return row;
}

// Replaces the base's choice of kind with an input for the value. The two buttons get automatic
// ids, so checkedId() must not be read as a ValueKind in these editors, and thirdChoice stays
// null.
QWidget* InputMaterialVal::buildValueKindRow()
{
    auto* box = new QGroupBox(QStringLiteral("Set value "));
    auto* row = new QHBoxLayout(box);
    valueField = new QLineEdit;
    valueField->setToolTip(valueToolTip());
    valueKindLabel = new QLabel(valueKindText(item->paramCount() > 0 ? item->parameter(0).valueKind : Continuous));
    firstChoice = new QRadioButton(QStringLiteral("True"));
    secondChoice = new QRadioButton(QStringLiteral("False"));
    valueKindButtons = new QButtonGroup(this);
    valueKindButtons->addButton(firstChoice);
    valueKindButtons->addButton(secondChoice);
    row->addWidget(valueField);
    row->addWidget(valueKindLabel);
    row->addWidget(firstChoice);
    row->addWidget(secondChoice);
    return box;
}

void InputMaterialVal::fillDefinition(const ItemParameter& p, int number)
{
    numberField->setText(QString::number(number));
    parameterNameField->setText(p.name);
    parameterDescriptionField->setPlainText(p.description);
    rangeFields[0]->setText(p.rangeMin);
    rangeFields[1]->setText(p.rangeMax);
    rangeFields[2]->setText(p.typicalValue);
    rangeFields[3]->setText(p.unit);
    valueKindLabel->setText(valueKindText(p.valueKind));
}

void InputMaterialVal::showDefinition(const ItemParameter& p, int number)
{
    fillDefinition(p, number);
    numberField->setEnabled(true);
    rangeFields[2]->setEnabled(false);
    rangeFields[3]->setEnabled(false);
}

// Unlike showBooleanValue, this leaves rangeRow alone, gives no message and checks False for any
// text but "TRUE", so a Boolean without a value shows False.
void InputMaterialVal::showValueChoice(const ItemParameter& p)
{
    if (p.valueKind == Boolean) {
        firstChoice->show();
        secondChoice->show();
        if (p.value == QLatin1String("TRUE"))
            firstChoice->setChecked(true);
        else
            secondChoice->setChecked(true);
        valueField->hide();
    } else {
        firstChoice->hide();
        secondChoice->hide();
        valueField->show();
    }
}

void InputMaterialVal::_onOk()
{
    typeOkButton->setEnabled(false);
    previousButton->setEnabled(false);
    countField->setEnabled(false);
    numberField->setText(QStringLiteral("1"));
    // A set without parameters has nothing to show.
    if (item->paramCount() < 1)
        return;
    ItemParameter& p = item->parameter(0);
    // The first parameter keeps the locks the page was built with.
    if (!definesItem())
        fillDefinition(p, 1);
    // The validator chosen here stays for every parameter.
    if (p.valueKind != Boolean) {
        QValidator* validator = p.valueKind == Ordinal ? static_cast<QValidator*>(new QIntValidator) : numberValidator();
        validator->setParent(valueField);
        valueField->setValidator(validator);
    }
    // p is a reference, so the default reaches item at once: with a typical value of 5 and no
    // value yet, the field shows 5 and item holds it even before Next.
    if (p.value.isEmpty())
        p.value = p.typicalValue;
    valueField->setText(p.value);
    showBooleanValue(p);
    if (definesItem())
        item->define(nameField->text(), descriptionField->toPlainText(), countField->text().toInt(),
                     QStringLiteral("Material"), QStringLiteral("Name"));
    pages->setCurrentIndex(1);
}

bool InputMaterialVal::_onNext(bool showAllParameters)
{
    const int cursor = item->getCursor();
    if (cursor < 0 || cursor >= item->paramCount())
        return false;
    // This is a copy. takeBooleanValue changes it alone, and setValue below is what puts the value
    // into item.
    ItemParameter p = item->parameter(cursor);
    // Values are checked against the range as numbers.
    valueKind = Continuous;
    // The entered value takes the place of the typical one in the check. With a range of 1 to 5, 7
    // is refused and 5 is accepted; an empty value or limit passes without a comparison.
    if (!checkParameterRange(p.rangeMin, p.rangeMax, valueField->text()))
        return false;
    item->setDescription(descriptionField->toPlainText());
    QString value = valueField->text();
    if (p.valueKind == Boolean) {
        takeBooleanValue(p);
        value = p.value;
    }
    const int d = item->setValue(value);
    // d is the index to show next. With 2 parameters, storing the first gives d = 1, shown as
    // number 2; storing the second gives d = 2, so 2 < 3 holds and the section is written.
    if (item->paramCount() < d + 1) {
        resultMap.clear();
        item->writeValues(resultMap, sectionName);
        if (showAllParameters) {
            pages->setCurrentIndex(2);
            resultMap.resetPrefix();
            allParametersText->setPlainText(resultMap.toText(true, false));
            allParametersText->setReadOnly(true);
            allParametersText->setToolTip(QStringLiteral("In this window editing is not possible"));
            descriptionField->setReadOnly(true);
        }
        return true;
    }
    ItemParameter& q = item->parameter(d);
    if (q.value.isEmpty())
        q.value = q.typicalValue;
    showDefinition(q, d + 1);
    valueField->setText(q.value);
    showBooleanValue(q);
    if (d > 0)
        previousButton->setEnabled(true);
    return true;
}

// Keeps the entered value without a range check; Next makes that check when the user comes forward
// again.
void InputMaterialVal::_onPrevious()
{
    const int cursor = item->getCursor();
    if (cursor >= 0 && cursor < item->paramCount()) {
        ItemParameter& shown = item->parameter(cursor);
        // A Boolean keeps its choice; its hidden value field holds no value.
        if (shown.valueKind == Boolean)
            takeBooleanValue(shown);
        else
            shown.value = valueField->text();
    }
    const ItemParameter p = item->previousParameter();
    // Shows or hides rangeRow, which showValueChoice below does not touch. showValueChoice then
    // settles the button for a Boolean that is not "TRUE".
    showBooleanValue(p);
    showDefinition(p, item->getCursor() + 1);
    valueField->setText(p.value);
    showValueChoice(p);
    if (item->getCursor() == 0)
        previousButton->setEnabled(false);
    descriptionField->setReadOnly(false);
}

// Leaves valueField as the last Next read it. Without parameters it returns at once, as n - 1
// would be -1.
void InputMaterialVal::_ongetLast()
{
    const int n = item->paramCount();
    if (n < 1)
        return;
    const ItemParameter p = item->parameter(n - 1);
    pages->setCurrentIndex(1);
    showDefinition(p, n);
    item->moveCursorToLast();
    showValueChoice(p);
    if (item->getCursor() == 0)
        previousButton->setEnabled(false);
    descriptionField->setReadOnly(false);
}

// Rebuilds the section from item, so the merge does not depend on what resultMap held before. Both
// prefixes are reset first, and pop(1) takes the pushed "Material" level off collector again.
void InputMaterialVal::_onSave()
{
    resultMap.clear();
    item->writeValues(resultMap, sectionName);
    resultMap.resetPrefix();
    collector->resetPrefix();
    collector->push(QStringLiteral("Material"));
    collector->merge(&resultMap);
    collector->pop(1);
    accept();
}

void InputMaterialVal::_onCancel()
{
    reject();
}

// The base constructor sets sectionName to the structural section, so the functional name is
// assigned in the body, after the base has run.
InputMatFuncValues::InputMatFuncValues(QWidget* parent, ManufacturingDataBase* dataBase, SettingsMap* collecting,
                                       const QString& web, const QString& webType, const QString& machineType,
                                       Qt::WindowFlags flags)
    : InputMaterialVal(parent, dataBase, collecting, web, webType, machineType, flags)
{
    sectionName = QStringLiteral("FunctionalParameters");
}

// Reads the functional part of the same stored item that loadStructuralDefinitions uses. Failure
// raises std::runtime_error here and CmdError there, so a caller using both has to handle both.
void InputMatFuncValues::loadFunctionalDefinitions()
{
    std::unique_ptr<SettingsMap> map = store->findItem(QStringLiteral("MaterialTypes"), webTypeName);
    if (!values().readMaterialTypeFunctional(*map))
        throw std::runtime_error((QStringLiteral("Can not read the web type ") + webTypeName).toStdString());
}

// Loads its definitions itself, so no load method is needed before buildDialog. An unreadable
// machine type gives a message, not an exception, and construction goes on. The new ObjectValues
// replaces the one made by the base constructor.
InputMachineVal::InputMachineVal(QWidget* parent, ManufacturingDataBase* dataBase, SettingsMap* collecting,
                                 const QString& web, const QString& webType, const QString& machineType,
                                 Qt::WindowFlags flags)
    : InputMaterialVal(parent, dataBase, collecting, web, webType, machineType, flags)
{
    sectionName = QStringLiteral("MachineParameters");
    auto machine = std::make_unique<ObjectValues>(1);
    machine->setTypeName(machineTypeName);
    std::unique_ptr<SettingsMap> map = store->findItem(QStringLiteral("MachineTypes"), machineTypeName);
    if (!machine->readEmbeddedType(*map))
        showInformation(QStringLiteral("Can not read machine type ") + machineTypeName);
    item = std::move(machine);
}

QString InputMachineVal::editorTitle() const
{
    return QStringLiteral("Add new machine parameters");
}

QString InputMachineVal::valueToolTip() const
{
    return QStringLiteral("Set value for the machine parameter ");
}

// Leaves out the web rows and locks the name. It still has to set nameField, descriptionField,
// countField and both buttons, because the inherited slots and connectTypePageButtons use them.
void InputMachineVal::buildTypePage()
{
    typePage = new QGroupBox(QStringLiteral("Add  new machine parameters"));
    auto* form = new QFormLayout(typePage);
    nameField = lockedField(itemName);
    form->addRow(QStringLiteral("Name of machine"), nameField);
    form->addRow(QStringLiteral("Machine type"), lockedField(machineTypeName));
    descriptionField = new QTextEdit;
    descriptionField->setPlainText(item->description());
    form->addRow(QStringLiteral("Description"), descriptionField);
    countField = lockedField(QString::number(item->paramCount()));
    form->addRow(QStringLiteral("Number of parameters"), countField);
    typeOkButton = new QPushButton(QStringLiteral("Ok"));
    typeCancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(typeOkButton);
    buttons->addWidget(typeCancelButton);
    form->addRow(buttons);
    connectTypePageButtons();
}

void InputMachineVal::showDefinition(const ItemParameter& p, int number)
{
    InputMaterialVal::showDefinition(p, number);
    numberField->setEnabled(false);
    // Enabled but read-only, the unit can be selected and copied yet not edited. This has to
    // follow the base call, which disables the field.
    rangeFields[3]->setEnabled(true);
    rangeFields[3]->setReadOnly(true);
}

// Puts the last parameter's stored value into the field, a step the base version leaves out. The
// check on n avoids asking for index -1 when there are no parameters.
void InputMachineVal::_ongetLast()
{
    const int n = item->paramCount();
    if (n >= 1)
        valueField->setText(item->parameter(n - 1).value);
    InputMaterialVal::_ongetLast();
}

}  // namespace tessaro
