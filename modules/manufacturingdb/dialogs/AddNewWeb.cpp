/*
 * Lets the user enter the values of a new web whose parameters are laid down by an existing web
 * type. The constructor reads that type from the store, takes the related machine type from it and
 * rejects a type it cannot work with; the type page then shows the parameter counts as fixed
 * numbers. _onAdd() opens an editor for the structural, functional or machine set and gives it the
 * address of resultMap. checkWebComplete() shows the Ok button when the sections of all three sets
 * are in that map, and _onSave() adds the item under "Materials" and writes its file. Fields come
 * from AddMaterialTypeVal, while building, adding and saving are done by this class's own methods.
 */
#include "modules/manufacturingdb/dialogs/AddNewWeb.h"

#include "core/errors/CmdError.h"
#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/dialogs/InputMaterialVal.h"

#include <QButtonGroup>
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

#include <stdexcept>

namespace tessaro {

// Checks the web type before any widget exists. A type that cannot be read ends in a
// std::runtime_error, and one with more than 99 parameters in any of its three sets in a CmdError,
// so a caller has to expect both. A set of 99 passes and one of 100 does not.
AddNewWeb::AddNewWeb(QWidget* parent, ManufacturingDataBase* dataBase, const QString& web, const QString& webType,
                     Qt::WindowFlags flags)
    : AddMaterialTypeVal(parent, dataBase, web, webType, flags)
    , webTypeName(webType)
    , webName(web)
{
    std::unique_ptr<SettingsMap> typeMap = store->findItem(QStringLiteral("MaterialTypes"), webTypeName);
    // The base constructor was given the web type name in place of a machine type, so
    // relatedMachineType holds the wrong kind of name until this line replaces it. The count check
    // below and the type page both depend on the new value.
    relatedMachineType = typeMap->getString(QStringLiteral("MaterialType:MachineTypeName"));
    itemName = webName;
    ObjectValues check(0);
    check.setTypeName(webTypeName);
    // The trial read runs on a copy because reading depends on the map's prefix and may leave it
    // changed; typeMap itself stays as it was found.
    SettingsMap copy = *typeMap;
    copy.resetPrefix();
    if (!check.readEmbeddedType(copy))
        throw std::runtime_error((QStringLiteral("Can not read the web type ") + webTypeName).toStdString());
    // Value blocks are numbered with two digits.
    if (store->structuralParamCount(webTypeName) > 99 || store->functionalParamCount(webTypeName) > 99 ||
        store->machineTypeParamCount(relatedMachineType) > 99)
        throw CmdError(QStringLiteral("The web type ") + webTypeName +
                       QStringLiteral(" has more than 99 parameters in a set"));
}

bool AddNewWeb::buildDialog()
{
    item = std::make_unique<TypeValues>();
    item->setMachineTypeName(relatedMachineType);
    // Must come before buildPages(), which reads functionalCountEdit and, through
    // _onButtonClicked(0), countField.
    buildTypePage();
    buildPages(QString());
    auto* column = new QVBoxLayout(this);
    column->addWidget(typePage);
    column->addWidget(pages);
    setWindowTitle(QStringLiteral("Add a new web type"));
    return true;
}

void AddNewWeb::buildTypePage()
{
    typePage = new QGroupBox(QStringLiteral("Add a new web "));
    auto* column = new QVBoxLayout(typePage);
    auto* form = new QFormLayout;
    nameField = new QLineEdit(webName);
    nameField->setEnabled(false);
    form->addRow(QStringLiteral("Name of the web"), nameField);
    webTypeLabel = new QLabel(QStringLiteral("Web type"));
    webTypeEdit = new QLineEdit(webTypeName);
    webTypeEdit->setEnabled(false);
    form->addRow(webTypeLabel, webTypeEdit);
    relatedMachineLabel = new QLabel(QStringLiteral("Related machine type"));
    relatedMachineEdit = new QLineEdit(relatedMachineType);
    relatedMachineEdit->setEnabled(false);
    form->addRow(relatedMachineLabel, relatedMachineEdit);
    descriptionField = new QTextEdit;
    form->addRow(QStringLiteral("Description"), descriptionField);
    column->addLayout(form);

    auto* counts = new QHBoxLayout;
    // Unlike the base window, the counts are filled in and locked: the web type decides how many
    // values a web has, and the user cannot change that here.
    const auto countEdit = [&](const QString& label, const QString& toolTip, int count) {
        auto* edit = new QLineEdit(QString::number(count));
        edit->setValidator(new QIntValidator(edit));
        edit->setToolTip(toolTip);
        edit->setEnabled(false);
        counts->addWidget(new QLabel(label));
        counts->addWidget(edit);
        return edit;
    };
    countField = countEdit(QStringLiteral("Count of structural parameters"),
                           QStringLiteral("Put the number of structural parameters"),
                           store->structuralParamCount(webTypeName));
    functionalCountEdit = countEdit(QStringLiteral("Count of functional parameters"),
                                    QStringLiteral("Put the number of functional parameters"),
                                    store->functionalParamCount(webTypeName));
    machineCountEdit = countEdit(QStringLiteral("Count of machine parameters"),
                                 QStringLiteral("This number is obtained from the related machine type"),
                                 store->machineTypeParamCount(relatedMachineType));
    column->addLayout(counts);
}

void AddNewWeb::buildPages(const QString& /*title*/)
{
    pages = new QStackedWidget;
    emptyPage = new QWidget;
    auto* grid = new QGridLayout(emptyPage);
    structuralButton = new QRadioButton(QStringLiteral("Structural parameters"));
    structuralButton->setToolTip(QStringLiteral("Push the button if structural parameters will be added "));
    structuralButton->setChecked(true);
    functionalButton = new QRadioButton(QStringLiteral("Functional parameters"));
    functionalButton->setToolTip(QStringLiteral("Push the button if functional parameters will be added"));
    functionalButton->setEnabled(functionalCountEdit->text().toInt() != 0);
    machineButton = new QRadioButton(QStringLiteral("Machine parameters"));
    machineButton->setToolTip(QStringLiteral("Push the button if machine parameters will be added"));
    kindButtons = new QButtonGroup(this);
    kindButtons->addButton(structuralButton, 0);
    kindButtons->addButton(functionalButton, 1);
    kindButtons->addButton(machineButton, 2);
    addButton = new QPushButton(QStringLiteral("Add"));
    addButton->setToolTip(QStringLiteral("Add new parameters"));
    saveButton = new QPushButton(QStringLiteral("Ok"));
    saveButton->setToolTip(QStringLiteral("Save data, close the window"));
    // Stays hidden until checkWebComplete() finds the sections, so a web cannot be saved from this
    // button with a set still to be entered.
    saveButton->hide();
    closeButton = new QPushButton(QStringLiteral("Close"));
    closeButton->setToolTip(QStringLiteral("Close window without saving"));
    grid->addWidget(structuralButton, 0, 0);
    grid->addWidget(functionalButton, 1, 0);
    grid->addWidget(machineButton, 2, 0);
    grid->addWidget(addButton, 3, 0);
    grid->addWidget(saveButton, 3, 1);
    grid->addWidget(closeButton, 3, 2);
    pages->addWidget(emptyPage);
    connect(kindButtons, &QButtonGroup::idClicked, this, &AddNewWeb::_onButtonClicked);
    // _onAdd() is not virtual in AddMaterialTypeVal, so the connection has to name the version of
    // this class; naming the base one would open the editors for type definitions.
    connect(addButton, &QPushButton::clicked, this, &AddNewWeb::_onAdd);
    connect(saveButton, &QPushButton::clicked, this, &AddNewWeb::_onSave);
    connect(closeButton, &QPushButton::clicked, this, &AddNewWeb::_onCancelPrevNext);
    _onButtonClicked(0);
}

void AddNewWeb::_onButtonClicked(int id)
{
    // The order of the array has to match the button ids 0, 1 and 2 given in buildPages(). The
    // range test stands before the access, so an id of -1 disables Add without touching the array.
    // The counts are filled from the store, so even a count of 0 is the text "0" and does not
    // disable Add.
    const QLineEdit* counts[] = {countField, functionalCountEdit, machineCountEdit};
    addButton->setEnabled(id >= 0 && id < 3 && !counts[id]->text().isEmpty());
}

// Each branch makes the editor for one set, prepares it without user input and runs it modally.
// Calling _onOk() and hiding the type page by code skips the first page, whose content is already
// known from the web type.
void AddNewWeb::_onAdd()
{
    if (structuralButton->isChecked()) {
        auto* editor = new InputMaterialVal(this, store, &resultMap, webName, webTypeName, relatedMachineType);
        // The definitions are loaded before the dialog is built, and the functional branch keeps
        // the same order with its own loader.
        editor->loadStructuralDefinitions();
        editor->buildDialog();
        // The description typed in this window is carried over before _onOk() runs, so the editor
        // already has it at that step.
        editor->descriptionField->setPlainText(descriptionField->toPlainText());
        editor->_onOk();
        editor->hideTypePage();
        editor->setMinimumHeight(320);
        editor->setParameterPageTitle(QStringLiteral("Add structural parameters for ") + webName);
        editor->exec();
        addButton->setEnabled(false);
        // The editor was given resultMap, so the map is looked at again after each one closes,
        // whether or not it delivered a section.
        checkWebComplete();
    } else if (functionalButton->isChecked()) {
        auto* editor = new InputMatFuncValues(this, store, &resultMap, webName, webTypeName, relatedMachineType);
        editor->loadFunctionalDefinitions();
        editor->buildDialog();
        editor->_onOk();
        editor->hideTypePage();
        editor->setMinimumHeight(320);
        editor->setParameterPageTitle(QStringLiteral("Add functional parameters for ") + webName);
        editor->exec();
        addButton->setEnabled(false);
        checkWebComplete();
    } else if (machineButton->isChecked()) {
        InputMachineVal* editor = nullptr;
        // The constructor and buildDialog() are both covered. A CmdError from either is shown to
        // the user and then passed on to the caller, so exec() and the check after it are not
        // reached.
        try {
            editor = new InputMachineVal(this, store, &resultMap, webName, webTypeName, relatedMachineType);
            editor->buildDialog();
        } catch (const CmdError& e) {
            messageBoxCritical(this, QStringLiteral("Add a new set of machine parameters "), e.getMessage(), MsgOk,
                               MsgOk);
            throw;
        }
        editor->setMinimumHeight(320);
        editor->hideTypePage();
        editor->_onOk();
        editor->exec();
        checkWebComplete();
    } else {
        // Not expected in normal use: the structural button starts out checked, and an exclusive
        // button group keeps one button checked after that.
        throw std::logic_error("Error in AddNewWeb::_onAdd(): no one of radio buttons is checked");
    }
}

// Takes the place of checkComplete(), which looks for two sections at the top of the map. Here
// there are three, and they lie one level down, under "Material", hence the longer keys and the
// reset prefix.
void AddNewWeb::checkWebComplete()
{
    resultMap.resetPrefix();
    saveButton->setVisible(resultMap.contains(QStringLiteral("Material:StructuralParameters")) &&
                           resultMap.contains(QStringLiteral("Material:FunctionalParameters")) &&
                           resultMap.contains(QStringLiteral("Material:MachineParameters")));
}

// Adds the web to the store's items first and then writes it to its file. If the store returns no
// map, nothing is written; if writing fails, accept() is skipped and the window stays open with
// the entries still in it.
void AddNewWeb::_onSave()
{
    SettingsMap* map = store->addItem(QStringLiteral("Materials"), webName);
    if (!map)
        return;
    map->put(QStringLiteral("Header:Release"), QString::fromStdString(releaseName(PresentRelease)), QString());
    map->put(QStringLiteral("Header:Creator"), QString::fromLocal8Bit(userName()), QString());
    map->put(QStringLiteral("Header:Revision"), FileHeader().getRevision(), QString());
    map->push(QStringLiteral("Material"));
    map->put(QStringLiteral("Name"), webName, QString());
    map->put(QStringLiteral("Description"), descriptionField->toPlainText(), QString());
    map->put(QStringLiteral("MaterialTypeName"), webTypeName, QString());
    map->put(QStringLiteral("MachineTypeName"), relatedMachineType, QString());
    // The sections in resultMap already sit under "Material", and map has been pushed to the same
    // level. Setting the prefix lines the two up, so that "Material:StructuralParameters" keeps
    // that key in the item.
    resultMap.setPrefix(QStringLiteral("Material"));
    map->merge(&resultMap);
    map->pop(1);
    // Undoes the prefix set for the merge, so that resultMap is again addressed from the top if
    // the window stays open.
    resultMap.resetPrefix();
    map->resetPrefix();
    // With the prefix back at the top, the copy takes in the Header entries next to the Material
    // block.
    std::unique_ptr<SettingsMap> copy = map->makeSubMap();
    if (store->writeItemFile(*copy, QStringLiteral("Materials"), webName))
        accept();
}

}  // namespace tessaro
