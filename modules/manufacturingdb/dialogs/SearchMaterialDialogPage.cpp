/*
 * Builds the search tab and the two dialogs it opens, which look for stored webs whose values lie
 * in the ranges the user has ticked. The tab picks a direction and a type, creates SearchMaterials
 * or SearchMachines and then calls setUp(), which reads the type and builds one row per parameter.
 * A search reads each listed web, compares it row by row and puts the names of the hits into
 * resultsCombo, from which the view buttons load the chosen web again. Opening, searching and
 * viewing run through the owner's runGuarded(), so an unhandled exception closes the whole
 * data-base dialog.
 */
#include "modules/manufacturingdb/dialogs/SearchMaterialDialogPage.h"

#include "core/errors/CmdError.h"
#include "core/startup/MessageBox.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/TypeValues.h"
#include "modules/manufacturingdb/dialogs/NumberValidator.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/manufacturingdb/dialogs/ViewMaterialParameters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tessaro {

SearchMaterialDialogPage::SearchMaterialDialogPage(QV_DBdialog* ownerDialog, const QString& pageTitle,
                                                   Qt::WindowFlags flags)
    : SearchMaterialDialogPage(ownerDialog, pageTitle, flags, true)
{
}

SearchMaterialDialogPage::SearchMaterialDialogPage(QV_DBdialog* ownerDialog, const QString& pageTitle,
                                                   Qt::WindowFlags flags, bool build)
    : QDialog(ownerDialog, flags)
    , title(pageTitle)
    , owner(ownerDialog)
{
    // A virtual call in a constructor reaches this class's createWidgets(), not an override, so a
    // derived page passes false and builds its widgets once it is constructed.
    if (build)
        createWidgets();
}

ManufacturingDataBase* SearchMaterialDialogPage::store() const
{
    return owner->dataBase();
}

void SearchMaterialDialogPage::createWidgets()
{
    // The group has no parent here; it belongs to the tab into which the data-base dialog puts it,
    // not to this page.
    group = new QGroupBox(title);
    layout = new QGridLayout(group);
    firstLabel = new QLabel(QStringLiteral("Find machine from structural parameters"));
    firstRadio = new QRadioButton;
    secondLabel = new QLabel(QStringLiteral("Find web from machine parameters"));
    secondRadio = new QRadioButton;
    layout->addWidget(firstLabel, 0, 0);
    layout->addWidget(firstRadio, 0, 1);
    layout->addWidget(secondLabel, 0, 2);
    layout->addWidget(secondRadio, 0, 3);
    radios = new QButtonGroup(this);
    // The ids are what _onButtonClicked() receives: 0 offers web types, 1 offers machine types.
    radios->addButton(firstRadio, 0);
    radios->addButton(secondRadio, 1);
    firstRadio->setChecked(true);
    connect(radios, &QButtonGroup::idClicked, this, &SearchMaterialDialogPage::_onButtonClicked);

    typeLabel = new QLabel(QStringLiteral("Choose a web type "));
    typeCombo = new QComboBox;
    typeCombo->setToolTip(QStringLiteral("Choose a web type for search"));
    layout->addWidget(typeLabel, 1, 0, 1, 2);
    layout->addWidget(typeCombo, 1, 1, 1, 2);
    helpButton = new QPushButton(QStringLiteral("Help"));
    openButton = new QPushButton(QStringLiteral("Enter search range"));
    openButton->setEnabled(false);
    layout->addWidget(helpButton, 2, 0, 1, 2);
    layout->addWidget(openButton, 2, 2, 1, 2);
    connect(openButton, &QPushButton::clicked, this, &SearchMaterialDialogPage::_onChooseType);
    connect(typeCombo, &QComboBox::currentIndexChanged, this, &SearchMaterialDialogPage::_onCombChooseMaterialType);
    // Checking a radio button from code does not emit idClicked, so the first list is filled by a
    // direct call. It comes last because it uses the label, the combo and the open button.
    _onButtonClicked(0);
}

void fillItemCombo(QComboBox* combo, const QStringList& listing)
{
    if (combo->count() > 0)
        combo->clear();
    // NONE has to stay at index 0, since _onCombChooseMaterialType() takes index 0 for no choice;
    // the first listed file gets index 1.
    combo->insertItem(0, QStringLiteral("NONE"), QVariant::fromValue<void*>(nullptr));
    for (QString name : listing)
        combo->addItem(name.remove(QStringLiteral(".txt")));
    combo->setCurrentIndex(0);
}

// The list holds the types whose parameters are searched by, not what is looked for: finding a
// machine from structural parameters starts from a web type.
void SearchMaterialDialogPage::_onButtonClicked(int id)
{
    const bool webs = id == 0;
    typeLabel->setText(webs ? QStringLiteral("Choose a web type ") : QStringLiteral("Choose a machine type "));
    typeCombo->setToolTip(webs ? QStringLiteral("Choose a web type for search")
                               : QStringLiteral("Choose a machine type for search"));
    fillItemCombo(typeCombo, store()->listItemFiles(webs ? QStringLiteral("MaterialTypes")
                                                         : QStringLiteral("MachineTypes")));
    // Refilling keeps index 0 current without a change signal.
    _onCombChooseMaterialType(typeCombo->currentIndex());
}

void SearchMaterialDialogPage::_onCombChooseMaterialType(int index)
{
    openButton->setEnabled(index != 0);
}

// Each click creates a new dialog with this page as parent, so it lives until the page is deleted
// at the latest; openedDialog points to the newest one. setUp() is a separate call because it is
// virtual and the base constructor could not reach the override.
void SearchMaterialDialogPage::_onChooseType()
{
    chosenType = typeCombo->currentText();
    owner->runGuarded([this] {
        if (firstRadio->isChecked()) {
            openedDialog = new SearchMaterials(this, chosenType);
            openedDialog->setWindowTitle(QStringLiteral("Search for structural parameters"));
            openedDialog->setUp();
        } else {
            openedDialog = new SearchMachines(this, chosenType);
            openedDialog->setUp();
            openedDialog->setWindowTitle(QStringLiteral("Search for machine parameters"));
        }
    });
}

SearchMaterials::SearchMaterials(SearchMaterialDialogPage* page, const QString& type, Qt::WindowFlags flags)
    : QDialog(page, flags)
    , typeName(type)
    , parentPage(page)
{
    layout = new QGridLayout(this);
    setMinimumSize(640, 640);
}

ManufacturingDataBase* SearchMaterials::store() const
{
    return parentPage->store();
}

void SearchMaterials::setUp()
{
    std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("MaterialTypes"), typeName);
    TypeValues structural;
    TypeValues functional;
    // Each reader starts from the root, wherever the one before it left the prefix. The map and
    // both type objects end with this method; the rows keep widgets filled from their text, not
    // references to them.
    map->resetPrefix();
    structural.readMaterialTypeStructural(*map);
    map->resetPrefix();
    functional.readMaterialTypeFunctional(*map);
    pageGroup = createPage(structural, &functional);
    layout->addWidget(pageGroup, 0, 0);
    show();
}

QGroupBox* SearchMaterials::createPage(const TypeValues& first, const TypeValues* second)
{
    return buildSearchGroup(QStringLiteral("Parameter search for a web type "), QStringLiteral("Structural parameters"),
                            first, second);
}

// Fills the members the slots work on: rows, result controls and buttons. The first set of
// parameters goes into structuralRows whatever its kind, so the machine search finds its rows
// there too. With a null second set functionalRows stays empty and adds no condition to the
// search.
QGroupBox* SearchMaterials::buildSearchGroup(const QString& groupTitle, const QString& firstTitle,
                                             const TypeValues& first, const TypeValues* second)
{
    auto* box = new QGroupBox(groupTitle);
    auto* column = new QVBoxLayout(box);

    auto* typeLine = new QHBoxLayout;
    typeLabel = new QLabel(QStringLiteral("Web type:"));
    typeLabel->setEnabled(false);
    auto* typeEdit = new QLineEdit(typeName);
    typeEdit->setEnabled(false);
    typeLine->addWidget(typeLabel);
    typeLine->addWidget(typeEdit);
    column->addLayout(typeLine);

    rowsLayout = createRangeRows(firstTitle, first, structuralRows, structuralBoxes);
    column->addLayout(rowsLayout);
    if (second)
        column->addLayout(createRangeRows(QStringLiteral("Performance parameters"), *second, functionalRows,
                                          functionalBoxes));

    auto* resultsLine = new QHBoxLayout;
    resultsLabel = new QLabel(QStringLiteral("Search results:  "));
    countEdit = new QLineEdit;
    countEdit->setToolTip(QStringLiteral("Number of found webs "));
    countEdit->setEnabled(false);
    resultsCombo = new QComboBox;
    resultsCombo->setToolTip(QStringLiteral("Choose a material for viewing machine parameters"));
    showWebButton = new QPushButton(QStringLiteral("Show web"));
    showWebButton->setToolTip(QStringLiteral("Press the button to view the structural parameters"));
    showMachineButton = new QPushButton(QStringLiteral("Show machine"));
    showMachineButton->setToolTip(QStringLiteral("Press the button to view the machine parameters"));
    // An explicit hide() keeps these controls out of sight when the dialog itself is shown;
    // showResults() brings them up after a search.
    for (QWidget* w : std::initializer_list<QWidget*>{resultsLabel, countEdit, resultsCombo, showWebButton,
                                                      showMachineButton}) {
        resultsLine->addWidget(w);
        w->hide();
    }
    showWebButton->setEnabled(false);
    showMachineButton->setEnabled(false);
    column->addLayout(resultsLine);

    auto* buttons = new QHBoxLayout;
    executeButton = new QPushButton(QStringLiteral("Search webs"));
    executeButton->setEnabled(false);
    cancelButton = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(executeButton);
    buttons->addWidget(cancelButton);
    column->addLayout(buttons);
    // The slots are shared by both searches: each forwards to a virtual method, so SearchMachines
    // overrides the work and needs no connections of its own.
    connect(executeButton, &QPushButton::clicked, this, &SearchMaterials::_onexecute);
    connect(cancelButton, &QPushButton::clicked, this, &SearchMaterials::_onCancel);
    connect(showWebButton, &QPushButton::clicked, this, &SearchMaterials::_onViewMaterialParameters);
    connect(showMachineButton, &QPushButton::clicked, this, &SearchMaterials::_onViewMachineParameters);
    return box;
}

// Appends one row per parameter in the order of the type. That order is a rule: rowsHold()
// compares row i with parameter i of an item. The vectors are not cleared here, so each must be
// empty when passed in.
QLayout* SearchMaterials::createRangeRows(const QString& rowsTitle, const TypeValues& type,
                                          std::vector<ParameterRow>& rows, std::vector<QCheckBox*>& boxes)
{
    auto* grid = new QGridLayout;
    if (!rowsTitle.isEmpty())
        grid->addWidget(new QLabel(rowsTitle), 0, 0);
    for (int k = 0; k < type.paramCount(); ++k) {
        const ItemParameter& p = type.parameter(k);
        ParameterRow row;
        row.firstEdit = new QLineEdit;
        row.firstEdit->setToolTip(QStringLiteral("Set minimal value for search range"));
        row.secondEdit = new QLineEdit;
        row.secondEdit->setToolTip(QStringLiteral("Set maximal value for search range"));
        row.firstEdit->setEnabled(false);
        row.secondEdit->setEnabled(false);
        // A parameter "Thickness" with unit "mm" is labelled "Thickness [mm]: ", and without a
        // unit "Thickness: ".
        const QString unitPart = p.unit.isEmpty() ? QString() : QStringLiteral(" [") + p.unit + QStringLiteral("]");
        row.nameLabel = new QLabel(p.name + unitPart + QStringLiteral(": "));
        // A boolean parameter shows the fixed range [0,1] and starts with empty edits. Others
        // start with the full range of the type: limits 0.5 and 2 show "Range:[0.5," and "2]" and
        // put 0.5 and 2 into the edits.
        if (p.valueKind == Boolean) {
            row.rangeStartLabel = new QLabel(QStringLiteral("[0"));
            row.rangeEndLabel = new QLabel(QStringLiteral(",1]"));
        } else {
            row.rangeStartLabel = new QLabel(QStringLiteral("Range:[") + p.rangeMin + QStringLiteral(","));
            row.rangeEndLabel = new QLabel(p.rangeMax + QStringLiteral("]"));
            row.firstEdit->setText(p.rangeMin);
            row.secondEdit->setText(p.rangeMax);
        }
        setParameterValidator(row.firstEdit, p.valueKind);
        setParameterValidator(row.secondEdit, p.valueKind);
        row.useBox = new QCheckBox;
        row.useBox->setToolTip(QStringLiteral("Check if this parameter has to be used in search"));
        boxes.push_back(row.useBox);
        // The clicked signal comes from the user's click, not from setChecked(), so code that
        // ticks a box has to call _onCheckedRB() itself.
        connect(row.useBox, &QCheckBox::clicked, this, &SearchMaterials::_onCheckedRB);
        row.filterLabel = new QLabel(QStringLiteral("Filter search by "));
        // Grid row 0 is kept for the title, so parameter 0 is in row 1, also when there is no
        // title.
        const int r = k + 1;
        grid->addWidget(row.useBox, r, 0);
        grid->addWidget(row.filterLabel, r, 1);
        grid->addWidget(row.nameLabel, r, 2);
        grid->addWidget(row.rangeStartLabel, r, 3);
        grid->addWidget(row.rangeEndLabel, r, 4);
        grid->addWidget(row.firstEdit, r, 5);
        grid->addWidget(row.secondEdit, r, 6);
        // The row holds plain pointers; the widgets belong to the group box once this grid is
        // added to its column.
        rows.push_back(row);
    }
    return grid;
}

// Results of the previous choice no longer fit the ticked boxes, so they are dropped before the
// rows are counted again. A row may have no useBox and then counts as unticked, but both of its
// edits must exist.
void SearchMaterials::_onCheckedRB()
{
    resultsCombo->clear();
    countEdit->setText(QStringLiteral("0"));
    showMachineButton->setEnabled(false);
    showWebButton->setEnabled(false);
    int checked = 0;
    for (std::vector<ParameterRow>* rows : {&structuralRows, &functionalRows}) {
        for (ParameterRow& row : *rows) {
            const bool on = row.useBox && row.useBox->isChecked();
            row.firstEdit->setEnabled(on);
            row.secondEdit->setEnabled(on);
            checked += on ? 1 : 0;
        }
    }
    // Without a ticked row isInSearchRanges() is false for any web, so a search could find
    // nothing.
    executeButton->setEnabled(checked > 0);
}

void SearchMaterials::_onCancel()
{
    reject();
}

void SearchMaterials::_onexecute()
{
    parentPage->dataBaseDialog()->runGuarded([this] { execute(); });
}

// Compares only as many rows as the item has values: with 5 rows and 3 values, rows 0 to 2 are
// looked at. An unticked row sets no condition, and the first ticked row that fails ends the test.
// anyChecked is set but not reset, so the caller starts it at false and can carry it over several
// calls.
bool SearchMaterials::rowsHold(const std::vector<ParameterRow>& rows, const TypeValues& item, bool& anyChecked)
{
    const int n = std::min<int>(item.paramCount(), static_cast<int>(rows.size()));
    for (int i = 0; i < n; ++i) {
        const ParameterRow& row = rows[static_cast<std::size_t>(i)];
        if (!row.useBox || !row.useBox->isChecked())
            continue;
        anyChecked = true;
        if (!TypeValues::isValueInRange(row.firstEdit->text(), row.secondEdit->text(), i, item))
            return false;
    }
    return true;
}

bool SearchMaterials::isInSearchRanges(const TypeValues& structural, const TypeValues& functional) const
{
    bool anyChecked = false;
    if (!rowsHold(structuralRows, structural, anyChecked) || !rowsHold(functionalRows, functional, anyChecked))
        return false;
    // Both row sets also hold when nothing is ticked; returning the flag keeps that case from
    // matching every web.
    return anyChecked;
}

// A search without hits still shows the count 0 and the empty combo. The view buttons first appear
// with a hit; after that they stay visible and are merely disabled when a later search finds none.
void SearchMaterials::showResults(int count)
{
    resultsLabel->show();
    countEdit->setText(QString::number(count));
    countEdit->show();
    resultsCombo->show();
    const bool found = count >= 1;
    showWebButton->setEnabled(found);
    showMachineButton->setEnabled(found);
    if (found) {
        showWebButton->show();
        showMachineButton->show();
    }
}

void SearchMaterials::_onViewMachineParameters()
{
    parentPage->dataBaseDialog()->runGuarded([this] { viewMachineParameters(); });
}

void SearchMaterials::_onViewMaterialParameters()
{
    parentPage->dataBaseDialog()->runGuarded([this] { viewMaterialParameters(); });
}

// execute() lists only webs whose type equals typeName, so the map need not be asked.
QString SearchMaterials::webTypeOf(SettingsMap& /*web*/) const
{
    return typeName;
}

// Webs made on one machine type can differ in web type, so the name is read from the found web
// itself. The key is meant from the root, hence the reset.
QString SearchMachines::webTypeOf(SettingsMap& web) const
{
    web.resetPrefix();
    return web.getString(QStringLiteral("Material:MaterialTypeName"));
}

// The combo holds names, not loaded items, so the web is read from the store again, together with
// the type that defines its parameters.
void SearchMaterials::viewMaterialParameters()
{
    const QString name = resultsCombo->currentText();
    std::unique_ptr<SettingsMap> web = store()->findItem(QStringLiteral("Materials"), name);
    std::unique_ptr<SettingsMap> type = store()->findItem(QStringLiteral("MaterialTypes"), webTypeOf(*web));
    new ViewMaterialParameters(*web, *type, name, 0, this, store());
}

void SearchMaterials::viewMachineParameters()
{
    const QString name = resultsCombo->currentText();
    std::unique_ptr<SettingsMap> web = store()->findItem(QStringLiteral("Materials"), name);
    // The machine type comes from the web's own data, which lets the web search use this method
    // too although it knows no machine type. The prefix is reset because the key starts at the
    // root.
    web->resetPrefix();
    std::unique_ptr<SettingsMap> machine =
        store()->findItem(QStringLiteral("MachineTypes"), web->getString(QStringLiteral("Material:MachineTypeName")));
    new ViewMaterialParameters(*web, *machine, name, 1, this, store());
}

namespace {

QString itemNameOfFile(const QString& fileName)
{
    // Cuts at the first ".txt": "Felt.txt" gives "Felt", and a name without it is returned
    // unchanged.
    const int end = fileName.indexOf(QStringLiteral(".txt"));
    return end < 0 ? fileName : fileName.left(end);
}

}  // namespace

// Reads the webs one after the other, each into its own map, and tests it at once. A CmdError from
// any of them ends the search with a message; other exceptions raised outside the two section
// reads go on to runGuarded().
void SearchMaterials::execute()
{
    const QStringList listing = store()->listItemFiles(QStringLiteral("Materials"));
    resultsCombo->clear();
    int count = 0;
    try {
        for (const QString& file : listing) {
            const QString name = itemNameOfFile(file);
            std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("Materials"), name);
            // Both section readers below expect to start inside the Material group.
            map->push(QStringLiteral("Material"));
            ObjectValues functional(0);
            ObjectValues structural(0);
            // A section that cannot be read leaves the web with what was read.
            try {
                functional.readFunctionalValues(*map);
            } catch (const CmdError&) {
                // CmdError is caught ahead of runtime_error so that it reaches the outer handler
                // and is reported, not taken for an unreadable section.
                throw;
            } catch (const std::runtime_error&) {
                // A reader that failed midway may have left the prefix deeper in the map; the
                // structural read that follows needs it back at Material.
                map->setPrefix(QStringLiteral("Material"));
            }
            try {
                structural.readStructuralValues(*map);
            } catch (const CmdError&) {
                throw;
            } catch (const std::runtime_error&) {
                map->setPrefix(QStringLiteral("Material"));
            }
            // The type is compared first because the row numbers have a meaning only for webs of
            // the type the rows were built from.
            if (structural.typeName() == typeName && isInSearchRanges(structural, functional)) {
                resultsCombo->addItem(name);
                ++count;
            }
        }
    } catch (const CmdError& e) {
        messageBoxCritical(this, QStringLiteral("Search materials"), e.getMessage(), MsgOk, MsgOk);
        return;
    }
    showResults(count);
    // Runs only with at least one hit, so the combo handed over has an entry.
    if (count >= 1)
        new ViewMaterFromCombo(typeName, resultsCombo, store(), this);
}

SearchMachines::SearchMachines(SearchMaterialDialogPage* page, const QString& type, Qt::WindowFlags flags)
    : SearchMaterials(page, type, flags)
{
}

// Same course as the base, but with a single set of parameters. The texts are changed after
// createPage() because that call creates the button and the label.
void SearchMachines::setUp()
{
    std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("MachineTypes"), typeName);
    TypeValues machine;
    map->resetPrefix();
    machine.readMachineType(*map);
    pageGroup = createPage(machine, nullptr);
    layout->addWidget(pageGroup, 0, 0);
    pageGroup->setTitle(QStringLiteral("Parameter search for machine type "));
    executeButton->setText(QStringLiteral("Search machine parameters"));
    typeLabel->setText(QStringLiteral("Machine type"));
    show();
}

QGroupBox* SearchMachines::createPage(const TypeValues& first, const TypeValues* /*second*/)
{
    // The empty title makes createRangeRows() leave out the heading, and the null second set
    // leaves out the performance rows.
    return buildSearchGroup(QStringLiteral("Parameter search for a machine type "), QString(), first, nullptr);
}

// Takes one item, as the machine rows are all in structuralRows. The declaration hides the base's
// version with two arguments for calls through this class.
bool SearchMachines::isInSearchRanges(const TypeValues& machine) const
{
    bool anyChecked = false;
    return rowsHold(structuralRows, machine, anyChecked) && anyChecked;
}

// Goes through the webs, not the machine types, because the machine values of a product are stored
// with the web. There is no inner handler: anything but a CmdError leaves the loop and reaches
// runGuarded().
void SearchMachines::execute()
{
    const QStringList listing = store()->listItemFiles(QStringLiteral("Materials"));
    resultsCombo->clear();
    int count = 0;
    try {
        for (const QString& file : listing) {
            const QString name = itemNameOfFile(file);
            std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("Materials"), name);
            map->push(QStringLiteral("Material"));
            ObjectValues machine(1);
            machine.readMachine(*map);
            // Only webs made on the chosen machine type are compared, so value i and row i mean
            // the same parameter.
            if (machine.getMachineTypeName() == typeName && isInSearchRanges(machine)) {
                // The hit is the name of the web, which both view methods expect to find in the
                // combo.
                resultsCombo->addItem(name);
                ++count;
            }
        }
    } catch (const CmdError& e) {
        messageBoxCritical(this, QStringLiteral("Search machine parameters"), e.getMessage(), MsgOk, MsgOk);
        return;
    }
    // Unlike the web search, this one opens no viewer by itself; the user goes on with the two
    // buttons.
    showResults(count);
}

}  // namespace tessaro
