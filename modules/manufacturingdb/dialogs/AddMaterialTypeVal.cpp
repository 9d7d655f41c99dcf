/*
 * Lets the user define a new web type as two sets of parameters, gathers both in memory and writes
 * them as one item. AddMaterialTypeVal is the outer window: _onAdd() opens a modal editor for the
 * structural or the functional set and hands it the address of the window's resultMap. The editor
 * fills a map of its own and merges it into that one in its _onSave(), so an editor that does not
 * get that far adds nothing. When an editor closes, checkComplete() looks for both sections and
 * shows the Ok button if they are there. The window's _onSave() then adds the item to the store,
 * writes its file and makes its folder.
 */
#include "modules/manufacturingdb/dialogs/AddMaterialTypeVal.h"

#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/manufacturingdb/ItemKind.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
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

// Makes no widgets. buildDialog() has to run before the slots are used, because they work on
// fields such as countField and kindButtons that are made there.
AddMaterialTypeVal::AddMaterialTypeVal(QWidget* parent, ManufacturingDataBase* dataBase, const QString& name,
                                       const QString& machineType, Qt::WindowFlags flags)
    : InputMachineTypeVal(parent, dataBase, name, flags)
    , relatedMachineType(machineType)
{
}

bool AddMaterialTypeVal::buildDialog()
{
    item = std::make_unique<TypeValues>();
    item->setMachineTypeName(relatedMachineType);
    // The type page comes first because buildPages() ends with _onButtonClicked(0), which reads
    // countField.
    buildTypePage();
    buildPages(QString());
    auto* column = new QVBoxLayout(this);
    column->addWidget(typePage);
    column->addWidget(pages);
    setWindowTitle(QStringLiteral("Add a new web type"));
    // Hidden only now because buildPages() makes the button; checkComplete() decides from then on
    // whether it shows.
    typeOkButton->hide();
    return true;
}

void AddMaterialTypeVal::buildTypePage()
{
    typePage = new QGroupBox(QStringLiteral("Add a new web type"));
    auto* column = new QVBoxLayout(typePage);
    auto* form = new QFormLayout;
    nameField = new QLineEdit(itemName);
    nameField->setEnabled(false);
    form->addRow(QStringLiteral("Name of web type"), nameField);
    relatedMachineLabel = new QLabel(QStringLiteral("Related machine type"));
    relatedMachineEdit = new QLineEdit(relatedMachineType);
    relatedMachineEdit->setEnabled(false);
    form->addRow(relatedMachineLabel, relatedMachineEdit);
    descriptionField = new QTextEdit;
    form->addRow(QStringLiteral("Description"), descriptionField);
    column->addLayout(form);

    auto* counts = new QHBoxLayout;
    // The validator is given no range, so 0 and negative numbers can be typed; the limits of 1 to
    // 99 are applied later, in InputMaterialTypeStructVal::_onOk(). The edit is the validator's
    // parent and deletes it along with itself.
    const auto countEdit = [&](const QString& label, const QString& toolTip) {
        auto* edit = new QLineEdit;
        edit->setValidator(new QIntValidator(edit));
        edit->setToolTip(toolTip);
        counts->addWidget(new QLabel(label));
        counts->addWidget(edit);
        return edit;
    };
    countField = countEdit(QStringLiteral("Count of structural parameters"),
                           QStringLiteral("Put the number of structural parameters"));
    functionalCountEdit = countEdit(QStringLiteral("Count of functional parameters"),
                                    QStringLiteral("Put the number of functional parameters"));
    machineCountEdit = countEdit(QStringLiteral("Count of machine parameters"),
                                 QStringLiteral("This number is obtained from the related machine type"));
    // With NONE there is no machine type to look up, so the count is 0 without asking the store.
    machineCountEdit->setText(relatedMachineType == QLatin1String("NONE")
                                  ? QStringLiteral("0")
                                  : QString::number(store->machineTypeParamCount(relatedMachineType)));
    machineCountEdit->setEnabled(false);
    column->addLayout(counts);
    // Typing in either count re-evaluates the Add button, so clearing the field of the chosen set
    // disables it at once. The machine count is left out: the user cannot edit it and
    // _onButtonClicked() does not read it.
    connect(countField, &QLineEdit::textChanged, this, &AddMaterialTypeVal::_onTextChanged);
    connect(functionalCountEdit, &QLineEdit::textChanged, this, &AddMaterialTypeVal::_onTextChanged);
}

void AddMaterialTypeVal::buildPages(const QString& /*title*/)
{
    pages = new QStackedWidget;
    emptyPage = new QWidget;
    auto* grid = new QGridLayout(emptyPage);
    structuralButton = new QRadioButton(QStringLiteral("Structural parameters"));
    structuralButton->setToolTip(QStringLiteral("Push the button if structural parameters will be added "));
    structuralButton->setChecked(true);
    functionalButton = new QRadioButton(QStringLiteral("Functional parameters"));
    functionalButton->setToolTip(QStringLiteral("Push the button if functional parameters will be added"));
    machineButton = new QRadioButton(QStringLiteral("Machine parameters"));
    machineButton->setToolTip(QStringLiteral("Push the button if machine parameters will be added"));
    // The button keeps id 2 in the group but cannot be chosen, which lets _onAdd() treat
    // everything that is not structural as functional.
    machineButton->hide();
    kindButtons = new QButtonGroup(this);
    kindButtons->addButton(structuralButton, 0);
    kindButtons->addButton(functionalButton, 1);
    kindButtons->addButton(machineButton, 2);
    addButton = new QPushButton(QStringLiteral("Add"));
    typeOkButton = new QPushButton(QStringLiteral("Ok"));
    typeOkButton->setToolTip(QStringLiteral("Save data, close the window"));
    closeButton = new QPushButton(QStringLiteral("Close"));
    grid->addWidget(structuralButton, 0, 0);
    grid->addWidget(functionalButton, 1, 0);
    grid->addWidget(machineButton, 2, 0);
    grid->addWidget(addButton, 3, 0);
    grid->addWidget(typeOkButton, 3, 1);
    grid->addWidget(closeButton, 3, 2);
    pages->addWidget(emptyPage);
    connect(kindButtons, &QButtonGroup::idClicked, this, &AddMaterialTypeVal::_onButtonClicked);
    connect(addButton, &QPushButton::clicked, this, &AddMaterialTypeVal::_onAdd);
    connect(typeOkButton, &QPushButton::clicked, this, &AddMaterialTypeVal::_onSave);
    connect(closeButton, &QPushButton::clicked, this, &AddMaterialTypeVal::_onCancelPrevNext);
    // Sets the first state of Add. The structural button is checked and countField is still empty,
    // so Add starts disabled.
    _onButtonClicked(0);
}

// The id is the one given in buildPages(): 0 tests the structural count, 1 the functional count.
// Any other id, including the -1 that checkedId() returns when nothing is checked, disables Add.
// The test is for an empty text, not for a useful number, so "0" enables Add and the editor has to
// deal with the value.
void AddMaterialTypeVal::_onButtonClicked(int id)
{
    if (id == 0)
        addButton->setEnabled(!countField->text().isEmpty());
    else if (id == 1)
        addButton->setEnabled(!functionalCountEdit->text().isEmpty());
    else
        addButton->setEnabled(false);
}

void AddMaterialTypeVal::_onTextChanged(const QString& /*text*/)
{
    _onButtonClicked(kindButtons->checkedId());
}

void AddMaterialTypeVal::_onAdd()
{
    const QString name = nameField->text();
    // An index of -1 means that the store has no web type of this name. Asking before an editor
    // opens keeps the user from entering parameters under a name that is already taken.
    if (store->indexOfItem(QStringLiteral("MaterialTypes"), name) != -1) {
        showInformation(QStringLiteral("The item with name ") + name +
                        QStringLiteral(" already exists. Please choose an other name."));
        return;
    }
    InputMaterialTypeStructVal* editor = nullptr;
    if (structuralButton->isChecked()) {
        editor = new InputMaterialTypeStructVal(this, store, &resultMap, name, relatedMachineEdit->text(), QString());
        // toInt() gives 0 for a text that is not a number, such as a lone minus sign; prepare()
        // then leaves its type page visible so that a count can be typed there.
        editor->prepare(countField->text().toInt(), QStringLiteral("Add structural parameters for ") + name);
    } else {
        editor = new InputMaterialTypeFunctVal(this, store, &resultMap, name, relatedMachineEdit->text(), QString());
        editor->prepare(functionalCountEdit->text().toInt(), QStringLiteral("Add functional parameters for ") + name);
    }
    // exec() returns when the editor has closed, so whatever the editor merged is already in
    // resultMap when checkComplete() looks.
    editor->exec();
    // Add stays off until the user clicks a radio button or changes a count, since both lead to
    // _onButtonClicked().
    addButton->setEnabled(false);
    checkComplete();
}

void AddMaterialTypeVal::checkComplete()
{
    // The section names are looked up from the top of the map, so a prefix left over from earlier
    // work must not be in force.
    resultMap.resetPrefix();
    typeOkButton->setVisible(resultMap.contains(QStringLiteral("StructuralParameters")) &&
                             resultMap.contains(QStringLiteral("FunctionalParameters")));
}

void AddMaterialTypeVal::_onSave()
{
    const QString name = nameField->text();
    SettingsMap* map = store->addItem(QStringLiteral("MaterialTypes"), name);
    if (!map)
        return;
    map->put(QStringLiteral("Header:Release"), QString::fromStdString(releaseName(PresentRelease)), QString());
    map->put(QStringLiteral("Header:Creator"), QString::fromLocal8Bit(userName()), QString());
    map->put(QStringLiteral("Header:Revision"), FileHeader().getRevision(), QString());
    // Keys put from here on land below this level, so "Name" becomes "MaterialType:Name". The
    // merged sections have no such level of their own, as checkComplete() finds them at the top of
    // resultMap; the push places them too, for example as "MaterialType:StructuralParameters".
    map->push(QStringLiteral("MaterialType"));
    map->put(QStringLiteral("Name"), name, QString());
    map->put(QStringLiteral("Description"), descriptionField->toPlainText(), QString());
    map->put(QStringLiteral("MachineTypeName"), relatedMachineEdit->text(), QString());
    resultMap.resetPrefix();
    map->merge(&resultMap);
    map->pop(1);
    // The copy for the file is taken from the top of the map, so that it holds the Header entries
    // as well as the MaterialType block.
    map->resetPrefix();
    std::unique_ptr<SettingsMap> copy = map->makeSubMap();
    const QString kindFolder = store->path() + QStringLiteral("/MaterialTypes");
    if (!store->writeItemFile(*copy, QStringLiteral("MaterialTypes"), name))
        return;
    // Reached when the file has been written. Any entry with this name, file or folder, leads to
    // the message and leaves the window open, because accept() is skipped.
    if (QFileInfo::exists(kindFolder + QLatin1Char('/') + name)) {
        showInformation(QStringLiteral("Sub-directory  with the name ") + name + QStringLiteral(" exists in ") +
                        QStringLiteral("MaterialTypes"));
        return;
    }
    QDir(kindFolder).mkdir(name);
    accept();
}

// The collecting map is borrowed: only the pointer is kept and nothing here deletes it, so the map
// must stay valid until _onSave() has merged into it.
InputMaterialTypeStructVal::InputMaterialTypeStructVal(QWidget* parent, ManufacturingDataBase* dataBase,
                                                       SettingsMap* collecting, const QString& name,
                                                       const QString& machineType, const QString& description,
                                                       Qt::WindowFlags flags)
    : InputMachineTypeVal(parent, dataBase, name, flags)
    , relatedMachineType(machineType)
    , typeDescription(description)
    , collector(collecting)
{
}

// Makes both pages and then runs _onOk() itself, so that a usable count takes the user straight to
// the first parameter. With a count of 5 the type page is hidden and the item is defined with 5
// parameters. With 0 or 120, _onOk() shows its message and leaves the type page visible, with the
// Ok button still enabled, for another count.
void InputMaterialTypeStructVal::prepare(int count, const QString& title)
{
    item = std::make_unique<TypeValues>();
    item->setMachineTypeName(relatedMachineType);
    typePage = new QGroupBox(QStringLiteral("Add a new web type"));
    auto* form = new QFormLayout(typePage);
    nameField = new QLineEdit(itemName);
    nameField->setEnabled(false);
    form->addRow(QStringLiteral("Name of web type"), nameField);
    relatedMachineLabel = new QLabel(QStringLiteral("Related machine type"));
    relatedMachineEdit = new QLineEdit(relatedMachineType);
    relatedMachineEdit->setEnabled(false);
    form->addRow(relatedMachineLabel, relatedMachineEdit);
    descriptionField = new QTextEdit;
    form->addRow(QStringLiteral("Description"), descriptionField);
    countField = new QLineEdit(count != 0 ? QString::number(count) : QString());
    countField->setValidator(new QIntValidator(countField));
    form->addRow(QStringLiteral("Number of parameters"), countField);
    typeOkButton = new QPushButton(QStringLiteral("Ok"));
    typeCancelButton = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(typeOkButton);
    buttons->addWidget(typeCancelButton);
    form->addRow(buttons);
    connectTypePageButtons();
    if (count != 0)
        typePage->hide();
    buildPages(title);
    auto* column = new QVBoxLayout(this);
    column->addWidget(typePage);
    column->addWidget(pages);
    setWindowTitle(QStringLiteral("Edit an existing web type"));
    // Has to follow buildPages() and the form above, as it works on the fields of both.
    _onOk();
    pages->setCurrentIndex(1);
}

void InputMaterialTypeStructVal::_onOk()
{
    // A set without parameters has nothing to define, and parameter blocks
    // are numbered with two digits.
    const int count = countField->text().toInt();
    if (count < 1 || count > 99) {
        showInformation(QStringLiteral("The number of parameters has to be between 1 and 99. "));
        typePage->show();
        return;
    }
    // From here the number of parameters is fixed. The Ok button and the count field are locked so
    // that the field cannot drift from the count given to define() below; the previous button is
    // off because parameter 1 has nothing before it.
    typeOkButton->setEnabled(false);
    previousButton->setEnabled(false);
    countField->setEnabled(false);
    numberField->setText(QStringLiteral("1"));
    _onContValue();
    item->define(nameField->text(), descriptionField->toPlainText(), count, QStringLiteral("MaterialType"),
                 QStringLiteral("Name"));
    pages->setCurrentIndex(1);
}

bool InputMaterialTypeStructVal::_onNext(bool showAllParameters)
{
    // Stepping is left to storeAndAdvance(), which gets the writing of the section as a callback.
    // writeSection() is virtual, so the functional editor uses the same steps and replaces just
    // that part.
    return storeAndAdvance(showAllParameters, 0, typeDescription, [this] { writeSection(); });
}

void InputMaterialTypeStructVal::writeSection()
{
    item->writeStructuralParameters(resultMap);
}

void InputMaterialTypeStructVal::_onSave()
{
    // Merging from the top hands over the whole result and not just a part below a leftover
    // prefix. accept() then ends the exec() in AddMaterialTypeVal::_onAdd().
    resultMap.resetPrefix();
    collector->merge(&resultMap);
    accept();
}

void InputMaterialTypeFunctVal::prepare(int count, const QString& title)
{
    InputMaterialTypeStructVal::prepare(count, title);
    setMinimumHeight(320);
}

// Writes the other kind of section from the same sort of item. Both editors merge into one
// collector, where checkComplete() expects the two sections side by side.
void InputMaterialTypeFunctVal::writeSection()
{
    item->writeFunctionalParameters(resultMap);
}

}  // namespace tessaro
