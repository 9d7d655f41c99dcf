/*
 * Collects the input for generating a web and hands it to the web type's Python script. The page
 * opens one of two dialogs: the first takes structural values directly and runs the script, the
 * second takes machine settings, looks for the stored web whose machine lies closest, and opens
 * the first dialog filled with that web's structural values. Each dialog is constructed first and
 * gets its widgets in setUp(), which must run before its rows are used. The order of the parameter
 * rows carries the meaning throughout: script arguments, distances and copied values all go by
 * index.
 */
#include "modules/manufacturingdb/dialogs/WebGenerDialogPage.h"

#include "app/scripting/PyAPI.h"
#include "core/startup/MessageBox.h"
#include "modules/manufacturingdb/ItemKind.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/TypeValues.h"
#include "modules/manufacturingdb/dialogs/NumberValidator.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaro {

namespace {

// Range labels and validator of a value row, as both dialogs build them.
void setRange(ParameterRow& row, const ItemParameter& p)
{
    // A Boolean ignores the range in its definition and shows [0,1]. Other kinds show the stored
    // texts: "0" and "10" give "Range:[0," and "10]", in two labels for two grid columns.
    if (p.valueKind == Boolean) {
        row.rangeStartLabel = new QLabel(QStringLiteral("[0"));
        row.rangeEndLabel = new QLabel(QStringLiteral(",1]"));
    } else {
        row.rangeStartLabel = new QLabel(QStringLiteral("Range:[") + p.rangeMin + QStringLiteral(","));
        row.rangeEndLabel = new QLabel(p.rangeMax + QStringLiteral("]"));
    }
    // The edit must already be in the row when this is called.
    setParameterValidator(row.firstEdit, p.valueKind);
}

QLineEdit* sizeEdit(const QString& text, const QString& toolTip)
{
    auto* edit = new QLineEdit(text);
    edit->setToolTip(toolTip);
    // Restricts typing to whole numbers; the edit owns the validator.
    auto* validator = new QIntValidator(edit);
    edit->setValidator(validator);
    return edit;
}

}  // namespace

// createWidgets() is called from this body because a virtual call made while the base class is
// being constructed would not reach the override here.
WebGenerDialogPage::WebGenerDialogPage(QV_DBdialog* ownerDialog, const QString& pageTitle, Qt::WindowFlags flags)
    : SearchMaterialDialogPage(ownerDialog, pageTitle, flags, false)
{
    createWidgets();
}

void WebGenerDialogPage::createWidgets()
{
    // The base version comes first, since the lines below relabel the widgets it provides.
    SearchMaterialDialogPage::createWidgets();
    firstLabel->setText(QStringLiteral("from structural parameters"));
    secondLabel->setText(QStringLiteral("from machine parameters"));
    openButton->setText(QStringLiteral("Create"));
}

// The second radio button leads to the machine settings, otherwise the structural dialog opens.
// The pointers keep the dialog opened last; an earlier one is no longer reachable through them.
void WebGenerDialogPage::_onChooseType()
{
    chosenType = typeCombo->currentText();
    owner->runGuarded([this] {
        if (secondRadio->isChecked()) {
            machineDialog = new CreateWebUsingMachines(this, chosenType);
            machineDialog->setUp();
        } else {
            openedDialog = new CreateWeb(this, chosenType);
            openedDialog->setUp();
        }
    });
}

CreateWeb::CreateWeb(SearchMaterialDialogPage* page, const QString& type, Qt::WindowFlags flags)
    : SearchMaterials(page, type, flags)
{
}

// Lays out one grid: the type in row 0, the n parameters in rows 1 to n, an empty row, then voxel
// length, image size and buttons. With n = 3 these last three are rows 5, 6 and 7. The second
// definition set is not used here.
QGroupBox* CreateWeb::createPage(const TypeValues& first, const TypeValues* /*second*/)
{
    auto* box = new QGroupBox(QStringLiteral("Set structural parameters for the web"));
    auto* grid = new QGridLayout(box);
    typeLabel = new QLabel(QStringLiteral("Web type:"));
    typeLabel->setEnabled(false);
    grid->addWidget(typeLabel, 0, 0);
    auto* typeEdit = new QLineEdit(typeName);
    typeEdit->setEnabled(false);
    grid->addWidget(typeEdit, 0, 3, 1, 2);

    const int n = first.paramCount();
    for (int k = 0; k < n; ++k) {
        const ItemParameter& p = first.parameter(k);
        ParameterRow row;
        row.firstEdit = new QLineEdit;
        row.firstEdit->setToolTip(QStringLiteral("Set parameter value from the given range"));
        row.nameLabel = new QLabel(p.name + QStringLiteral(":") + p.description);
        setRange(row, p);
        // The typical value is the preset, so a dialog left as it opened passes typical values to
        // the script.
        row.firstEdit->setText(p.typicalValue);
        row.firstEdit->setEnabled(true);
        grid->addWidget(row.nameLabel, k + 1, 0, 1, 2);
        grid->addWidget(row.rangeStartLabel, k + 1, 2);
        grid->addWidget(row.rangeEndLabel, k + 1, 3);
        grid->addWidget(row.firstEdit, k + 1, 4, 1, 2);
        // The push order is the order of the definitions, and scriptArguments() passes the values
        // on in it.
        structuralRows.push_back(row);
    }

    grid->addWidget(new QLabel(QStringLiteral("Voxel length [*1.e-6] m")), n + 2, 0);
    voxelLengthEdit = new QLineEdit(QStringLiteral("6"));
    voxelLengthEdit->setToolTip(QStringLiteral("Change the voxel size if necessary"));
    setParameterValidator(voxelLengthEdit, Continuous);
    grid->addWidget(voxelLengthEdit, n + 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Image size [voxels] ")), n + 3, 0);
    nxEdit = sizeEdit(QStringLiteral("500"), QStringLiteral("Change image size in X direction if necessary"));
    nyEdit = sizeEdit(QStringLiteral("500"), QStringLiteral("Change image size in Y direction if necessary"));
    nzEdit = sizeEdit(QStringLiteral("250"), QStringLiteral("Change image size in Z direction if necessary"));
    grid->addWidget(nxEdit, n + 3, 1);
    grid->addWidget(nyEdit, n + 3, 2);
    grid->addWidget(nzEdit, n + 3, 3);

    executeButton = new QPushButton(QStringLiteral("Generate"));
    cancelButton = new QPushButton(QStringLiteral("Close"));
    grid->addWidget(executeButton, n + 4, 0);
    grid->addWidget(cancelButton, n + 4, 1);
    connect(executeButton, &QPushButton::clicked, this, &SearchMaterials::_onexecute);
    connect(cancelButton, &QPushButton::clicked, this, &SearchMaterials::_onCancel);
    return box;
}

QString CreateWeb::scriptPath() const
{
    // The type name may come from a web's file: only a stored web type of a
    // valid name gives a script inside the data base.
    if (!ManufacturingDataBase::isValidItemName(typeName) ||
        store()->indexOfItem(QStringLiteral("MaterialTypes"), typeName) == -1)
        return QString();
    return store()->path() + QStringLiteral("/MaterialTypes/") + typeName + QStringLiteral("/generate.py");
}

// The script gets its arguments by position. With the presets and two rows holding 0.5 and 12 the
// list is 6, 500, 500, 250, 0.5, 12, so a new argument put in front would shift the ones after it.
QStringList CreateWeb::scriptArguments() const
{
    QStringList arguments{voxelLengthEdit->text(), nxEdit->text(), nyEdit->text(), nzEdit->text()};
    for (const ParameterRow& row : structuralRows)
        arguments << row.firstEdit->text();
    return arguments;
}

void CreateWeb::execute()
{
    const QString script = scriptPath();
    if (script.isEmpty()) {
        messageBoxCritical(this, QStringLiteral("Generation failed"),
                           QStringLiteral("Unknown web type '") + typeName + QStringLiteral("'!"), MsgOk, MsgOk);
        return;
    }
    // A failure reported as std::runtime_error ends in a message box, and the dialog stays usable
    // for another try with changed values.
    try {
        PythonInterpreter::instance().runScript(script, scriptArguments(), nullptr);
    } catch (const std::runtime_error& e) {
        messageBoxCritical(this, QStringLiteral("Generation failed"), QString::fromUtf8(e.what()), MsgOk, MsgOk);
    }
}

CreateWebUsingMachines::CreateWebUsingMachines(SearchMaterialDialogPage* page, const QString& type,
                                               Qt::WindowFlags flags)
    : SearchMachines(page, type, flags)
{
}

// Builds the page from the machine type's definitions alone, hence no second set. Title, label and
// button text are set after createPage(), as they replace what the page came with.
void CreateWebUsingMachines::setUp()
{
    std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("MachineTypes"), typeName);
    TypeValues machine;
    map->resetPrefix();
    machine.readMachineType(*map);
    pageGroup = createPage(machine, nullptr);
    layout->addWidget(pageGroup, 0, 0);
    pageGroup->setTitle(QStringLiteral("Generate web from chosen machine parameters"));
    typeLabel->setText(QStringLiteral("Machine type"));
    executeButton->setText(QStringLiteral("Find closest neighbor"));
    executeButton->setEnabled(true);
    show();
}

// Columns 0 to 3 hold name, range and the entered value. Columns 4 and 5 wait for the result of
// the search: the name of the closest web and its machine's value. No check boxes are made, so
// that list is left as it was.
QLayout* CreateWebUsingMachines::createRangeRows(const QString& rowsTitle, const TypeValues& type,
                                                 std::vector<ParameterRow>& rows, std::vector<QCheckBox*>& /*boxes*/)
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(rowsTitle), 0, 0);
    for (int k = 0; k < type.paramCount(); ++k) {
        const ItemParameter& p = type.parameter(k);
        ParameterRow row;
        row.firstEdit = new QLineEdit(p.typicalValue);
        row.firstEdit->setToolTip(QStringLiteral("Set machine parameter from range"));
        row.nameLabel = new QLabel(p.name + QStringLiteral(": "));
        setRange(row, p);
        row.noteLabel = new QLabel(QStringLiteral("     "));
        row.noteLabel->setEnabled(false);
        row.secondEdit = new QLineEdit;
        // Disabled because it is output only; showNeighborValues() fills it.
        row.secondEdit->setEnabled(false);
        const int r = k + 1;
        grid->addWidget(row.nameLabel, r, 0);
        grid->addWidget(row.rangeStartLabel, r, 1);
        grid->addWidget(row.rangeEndLabel, r, 2);
        grid->addWidget(row.firstEdit, r, 3);
        grid->addWidget(row.noteLabel, r, 4);
        grid->addWidget(row.secondEdit, r, 5);
        rows.push_back(row);
    }
    return grid;
}

// Entered 3 and 10 against a machine's 0 and 14 gives 9 + 16 = 25, so a distance of 5. The
// differences are not scaled, so a parameter with large numbers outweighs one with small numbers.
double CreateWebUsingMachines::machineDistance(const TypeValues& machine) const
{
    double sum = 0.0;
    // Parameters that only one side has do not add to the distance.
    const int n = std::min<int>(machine.paramCount(), static_cast<int>(structuralRows.size()));
    for (int i = 0; i < n; ++i) {
        // Text that is no number counts as 0.
        const double entered = structuralRows[static_cast<std::size_t>(i)].firstEdit->text().toDouble();
        const double value = machine.parameter(i).value.toDouble();
        sum += (entered - value) * (entered - value);
    }
    return std::sqrt(sum);
}

// Reads the machine the web was made on, which is stored in the web's own "Material" block.
ObjectValues CreateWebUsingMachines::readWebMachine(const QString& webName) const
{
    std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("Materials"), webName);
    map->push(QStringLiteral("Material"));
    ObjectValues machine(1);
    machine.readMachine(*map);
    return machine;
}

// Goes through the stored web files in list order and loads each one, so the time taken grows with
// the number of webs.
QString CreateWebUsingMachines::findClosestNeighbor()
{
    QString best;
    QString first;
    double bestDistance = std::numeric_limits<double>::infinity();
    int candidates = 0;
    for (const QString& file : store()->listItemFiles(QStringLiteral("Materials"))) {
        // "Felt1.txt" becomes the item name "Felt1", which is what findItem() is asked for.
        const int end = file.indexOf(QStringLiteral(".txt"));
        const QString name = end < 0 ? file : file.left(end);
        const ObjectValues machine = readWebMachine(name);
        // Machines of another type have other parameters at the same index, so their distances
        // would mean nothing.
        if (machine.getMachineTypeName() != typeName)
            continue;
        if (candidates++ == 0)
            first = name;
        // Strictly closer only: of equal distances the web listed first stays.
        const double distance = machineDistance(machine);
        // Distances 5, 2, 2 choose the second web: 5 beats infinity, 2 beats 5, and the last 2 is
        // not smaller.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    if (candidates == 0) {
        showInformation(QStringLiteral("There is no machine data of type ") + typeName);
        return QString();
    }
    // Distances that overflow to infinity or are no number still give a web:
    // the first listed.
    if (best.isEmpty())
        best = first;
    // Just the name was kept during the search, so the winner's machine is read once more for
    // display.
    showNeighborValues(readWebMachine(best), best);
    return best;
}

// Writes the result beside the entered values and leaves those untouched, so the search can be
// repeated with changed settings.
void CreateWebUsingMachines::showNeighborValues(const TypeValues& machine, const QString& webName)
{
    const int n = std::min<int>(machine.paramCount(), static_cast<int>(structuralRows.size()));
    for (int i = 0; i < n; ++i) {
        structuralRows[static_cast<std::size_t>(i)].secondEdit->setText(machine.parameter(i).value);
        structuralRows[static_cast<std::size_t>(i)].noteLabel->setText(webName);
    }
}

// Does not run the script itself: it opens a dialog where the values can still be changed before
// "Generate" is clicked.
void CreateWebUsingMachines::execute()
{
    const QString name = findClosestNeighbor();
    if (name.isEmpty())
        return;
    std::unique_ptr<SettingsMap> map = store()->findItem(QStringLiteral("Materials"), name);
    ObjectValues web(0);
    web.readMaterialStructuralValues(*map);
    // The web type comes from the found web, as typeName is the machine type in this class.
    webDialog = new CreateWeb(parentPage, web.typeName());
    webDialog->setUp();
    // Rows beyond the web's values keep the typical values that createPage() put there.
    const int n = std::min<int>(web.paramCount(), static_cast<int>(webDialog->structuralRows.size()));
    for (int i = 0; i < n; ++i)
        webDialog->structuralRows[static_cast<std::size_t>(i)].firstEdit->setText(web.parameter(i).value);
    webDialog->setWindowTitle(QStringLiteral("Structural parameters corresponding to ") + name);
}

}  // namespace tessaro
