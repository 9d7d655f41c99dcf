/*
 * Builds a two-tab Qt dialog for the options of an Abaqus run and moves its values to and from a
 * SettingsMap. Reading and writing mirror each other: the solver page's values live under
 * "SolverData", while the material panel, constructed on the m_top group, is handled after that
 * section has been left again. The command mode fixed at construction picks the command name and
 * decides whether the result file name and the discard option take part. The widgets come into
 * being in buildWidgets, which has to run before the methods that dereference them.
 */
#include "modules/export/gui/dialogs/AbaqusSolverOptionsDLG.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "modules/export/gui/dialogs/ComboSelection.h"
#include "modules/materialdb/panels/PhysicsInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace tessaro {

namespace {

// Each word is a check box caption and also the tail of a settings key, and its position is the
// index into m_loadCases. Rewording one would orphan the value stored under the old key.
const char* const kLoadCaseWords[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};

// Index 3, for example, gives "LoadCaseEnabledYZ". Reading and writing both go through here, so
// the keys cannot drift apart.
QString loadCaseKey(int i)
{
    return QStringLiteral("LoadCaseEnabled") + QLatin1String(kLoadCaseWords[i]);
}

QLineEdit* doubleEdit()
{
    auto* edit = new QLineEdit;
    // The edit owns the validator and deletes it with itself. It restrains typing, not setText, so
    // values loaded from the settings are not filtered by it.
    auto* validator = new QDoubleValidator(0.0, 1000000.0, 20, edit);
    edit->setValidator(validator);
    return edit;
}

using detail::selectIndex;

}  // namespace

// The mode is set before the body runs because commandName and buildWidgets branch on it. The size
// hint is taken last, once the content is in place.
AbaqusSolverOptionsDLG::AbaqusSolverOptionsDLG(int commandMode)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandMode(commandMode)
{
    setWindowTitle(QStringLiteral("Abaqus - Solver Options"));
    createButtons();
    loadCurrentSettings();
    resize(sizeHint());
}

AbaqusSolverOptionsDLG::~AbaqusSolverOptionsDLG() = default;

QString AbaqusSolverOptionsDLG::commandName()
{
    return m_commandMode != 0 ? QStringLiteral("Tensivar:SolveAbaqus") : QStringLiteral("Emitrex:Abaqus");
}

QLayout* AbaqusSolverOptionsDLG::buildWidgets()
{
    auto* layout = new QGridLayout;
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs, 0, 0);

    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    m_materials = new PhysicsInput(&m_top, QStringLiteral("ConstituentMaterials"), false, false, false, true, false,
                                   false, false, false, false, false, false);
    m_materials->addToLayout(materialsGrid, 0, 0);
    m_materials->readMaterialDataBase();
    tabs->addTab(materialsPage, QStringLiteral("Constituent Materials"));

    auto* solverPage = new QWidget;
    auto* grid = new QGridLayout(solverPage);
    m_fileNameLabel = new QLabel(QStringLiteral("Result File Name (*.tsr)"));
    m_fileName = new QLineEdit;
    grid->addWidget(m_fileNameLabel, 0, 0);
    grid->addWidget(m_fileName, 0, 1);

    m_solverType = new QComboBox;
    // The entry's position is what gets stored as SolverType, and showAccEdit relies on 1 being
    // "Iterative", so the order must stay.
    m_solverType->addItems({QStringLiteral("Direct"), QStringLiteral("Iterative")});
    grid->addWidget(new QLabel(QStringLiteral("Solver Type")), 1, 0);
    grid->addWidget(m_solverType, 1, 1);

    m_accuracy = doubleEdit();
    grid->addWidget(new QLabel(QStringLiteral("Accuracy")), 2, 0);
    grid->addWidget(m_accuracy, 2, 1);

    m_version = new QComboBox;
    m_version->addItems({QStringLiteral("Abaqus 6.9"), QStringLiteral("Abaqus 6.11")});
    grid->addWidget(new QLabel(QStringLiteral("Abaqus Version")), 3, 0);
    grid->addWidget(m_version, 3, 1);

    auto* displacementLabel = new QLabel(QStringLiteral("Displacement Ratio"));
    displacementLabel->setToolTip(
        QStringLiteral("The ratio of the displacement of the starting and \nending faces to the original length of "
                       "the structure as follows:\nCase XX: NX * VoxelLength for X planes\nCase YY: NY * "
                       "VoxelLength for Y planes\nCase ZZ: NZ * VoxelLength for Z planes\nCase YZ: NZ * "
                       "VoxelLength for Z planes\nCase XZ: NZ * VoxelLength for Z planes\nCase XY: NY * "
                       "VoxelLength for Y planes\n"));
    m_displacement = doubleEdit();
    grid->addWidget(displacementLabel, 4, 0);
    grid->addWidget(m_displacement, 4, 1);

    // Both buttons share the page as parent, so they exclude each other.
    m_periodic = new QRadioButton(QStringLiteral("Periodic"));
    // Neither button has a parent yet; adding them to the page's grid gives them one.
    m_dirichlet = new QRadioButton(QStringLiteral("Dirichlet"));
    grid->addWidget(m_periodic, 5, 0);
    grid->addWidget(m_dirichlet, 5, 1);

    auto* loadCasesBox = new QGroupBox(QStringLiteral("Load Cases"));
    auto* boxGrid = new QGridLayout(loadCasesBox);
    m_checkAll = new QPushButton(QStringLiteral("Check all"));
    m_uncheckAll = new QPushButton(QStringLiteral("Uncheck all"));
    boxGrid->addWidget(m_checkAll, 0, 0);
    boxGrid->addWidget(m_uncheckAll, 0, 1);
    for (int i = 0; i < 6; ++i) {
        m_loadCases[std::size_t(i)] = new QCheckBox(QLatin1String(kLoadCaseWords[i]));
        // Row 0 holds the two buttons, so the boxes start in row 1, three per row: XZ with i = 4
        // lands in row 1 + 4 / 3 = 2, column 4 % 3 = 1.
        boxGrid->addWidget(m_loadCases[std::size_t(i)], 1 + i / 3, i % 3);
    }
    grid->addWidget(loadCasesBox, 6, 0, 1, 2);

    m_discardLabel = new QLabel(QStringLiteral("Discard Abaqus Files"));
    m_discard = new QCheckBox;
    m_discard->setToolTip(QStringLiteral("Choose this option to save hard disk space:\nAll log files, temporary data "
                                         "etc are removed after the run.\nOnly the Tessaro result file is stored.\n"
                                         "This disables the 3D Visualisation of the results."));
    grid->addWidget(m_discardLabel, 7, 0);
    grid->addWidget(m_discard, 7, 1);
    grid->setRowStretch(8, 1);
    tabs->addTab(solverPage, QStringLiteral("Solver"));

    // The widgets are hidden rather than left out, so the accessors still return valid pointers in
    // export mode.
    if (exportMode()) {
        m_fileNameLabel->hide();
        m_fileName->hide();
        m_discardLabel->hide();
        m_discard->hide();
    }

    // A user's choice only: selecting programmatically leaves the edit as is.
    connect(m_solverType, QOverload<int>::of(&QComboBox::activated), this, &AbaqusSolverOptionsDLG::showAccEdit);
    connect(m_checkAll, &QPushButton::clicked, this, &AbaqusSolverOptionsDLG::checkAllLoadCase);
    connect(m_uncheckAll, &QPushButton::clicked, this, &AbaqusSolverOptionsDLG::uncheckAllLoadCase);
    return layout;
}

bool AbaqusSolverOptionsDLG::readFromMap(SettingsMap& map)
{
    // Missing keys read as false, 0 or the empty text.
    map.push(QStringLiteral("SolverData"));
    for (int i = 0; i < 6; ++i)
        m_loadCases[std::size_t(i)]->setChecked(map.getBool(loadCaseKey(i), false));
    if (!exportMode()) {
        m_fileName->setText(map.getString(QStringLiteral("FileName"), QString()));
        m_discard->setChecked(map.getBool(QStringLiteral("DiscardTemporaryFiles"), false));
    }
    // Six significant digits are shown, so 1234567 appears as 1.23457e+06, and writeToMap later
    // parses that shown text.
    m_accuracy->setText(QString::number(map.getDouble(QStringLiteral("Accuracy"), 0.0), 'g', 6));
    selectIndex(m_version, map.getInt(QStringLiteral("AbaqusVersion"), 0));
    m_displacement->setText(QString::number(map.getDouble(QStringLiteral("Displacement"), 0.0), 'g', 6));
    const int solverType = map.getInt(QStringLiteral("SolverType"), 0);
    selectIndex(m_solverType, solverType);
    // Selecting from code does not emit activated, so the edit's state is set by hand. An
    // out-of-range stored value such as 7 changes neither the selection nor the state.
    showAccEdit(solverType);
    const bool periodic = map.getBool(QStringLiteral("IsPeriodic"), false);
    m_periodic->setChecked(periodic);
    // An exclusive button ignores setChecked(false) while it is the checked one. Going from
    // Periodic to Dirichlet therefore happens through this second call, which unchecks the other.
    m_dirichlet->setChecked(!periodic);
    map.pop(1);
    m_top.read(map);
    return true;
}

// In export mode the file name and discard keys are not touched, so the map keeps whatever it held
// for them.
bool AbaqusSolverOptionsDLG::writeToMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    for (int i = 0; i < 6; ++i)
        map.put(loadCaseKey(i), m_loadCases[std::size_t(i)]->isChecked() ? 1 : 0);
    if (!exportMode()) {
        map.put(QStringLiteral("FileName"), m_fileName->text());
        map.put(QStringLiteral("DiscardTemporaryFiles"), m_discard->isChecked() ? 1 : 0);
    }
    // Text that is not a number is written as 0.
    map.put(QStringLiteral("Accuracy"), m_accuracy->text().toDouble());
    map.put(QStringLiteral("AbaqusVersion"), m_version->currentIndex());
    map.put(QStringLiteral("Displacement"), m_displacement->text().toDouble());
    map.put(QStringLiteral("SolverType"), m_solverType->currentIndex());
    map.put(QStringLiteral("IsPeriodic"), m_periodic->isChecked() ? 1 : 0);
    // The pop must balance the push above, or the materials would be written inside "SolverData",
    // where readFromMap does not look for them.
    map.pop(1);
    m_top.write(map);
    return true;
}

void AbaqusSolverOptionsDLG::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

// Clearing first keeps the text of an earlier failed check from showing up again. The group m_top
// alone decides the result; the solver page's edits are not examined here.
bool AbaqusSolverOptionsDLG::checkInputs()
{
    message.clear();
    return m_top.check(message);
}

bool AbaqusSolverOptionsDLG::applySettings()
{
    m_materials->applyConstituentMaterials();
    return true;
}

// Accuracy applies to the iterative solver. Disabling the edit keeps its text, which writeToMap
// still stores, and an index other than 0 or 1 leaves the state alone.
void AbaqusSolverOptionsDLG::showAccEdit(int index)
{
    if (index == 0)
        m_accuracy->setEnabled(false);
    else if (index == 1)
        m_accuracy->setEnabled(true);
}

// Changes the boxes alone; the map sees the new state at the next writeToMap.
void AbaqusSolverOptionsDLG::checkAllLoadCase()
{
    for (QCheckBox* box : m_loadCases)
        box->setChecked(true);
}

void AbaqusSolverOptionsDLG::uncheckAllLoadCase()
{
    for (QCheckBox* box : m_loadCases)
        box->setChecked(false);
}

}  // namespace tessaro
