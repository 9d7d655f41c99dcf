/*
 * Builds one options dialog that serves three solver commands, and defines the orientation-file
 * question shared with the thermal dialog. The constructor picks the variant from the command word
 * and sets one of m_af, m_ld and m_vox; buildWidgets() then creates the tabs and inputs that
 * belong to it. The inputs are registered with InputGroups, which writeToMap(), readFromMap() and
 * checkInputs() handle as wholes under the same variant conditions. A change to what a variant
 * builds therefore has to be carried through all of these methods.
 */
#include "modules/elasticity/dialogs/TensivarDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/elasticity/widgets/BoundaryInput.h"
#include "modules/elasticity/widgets/LoadCasesInput.h"
#include "modules/elasticity/widgets/OutputInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QTabWidget>

namespace tessaro {

namespace {

// Shared by the two post-processing pages, the one for m_vox and the one for m_af.
const QString kDirectionTip = QStringLiteral(
    "Compute the direction dependent stiffness in the XY-, XZ- and YZ-plane.\n"
    "This analysis is done in the original coordinate system.\n"
    "This is only possible if all six load cases are computed.");

// Hands back two things: the page as the return value and its layout through grid. The page has no
// parent yet; the addTab() call it is passed to takes ownership.
QWidget* pageWith(QGridLayout*& grid)
{
    auto* page = new QWidget;
    grid = new QGridLayout(page);
    return page;
}

}  // namespace

// Returns true if loading a tof-file is in order. The question appears only for TAD state 0, when
// the orientation could be computed from data in memory; for other states the file is accepted
// without asking. On refusal, message tells the user which box to uncheck, and the caller's check
// fails.
bool confirmOrientationFile(QString& message)
{
    if (TS::instance().getTADState() != 0)
        return true;
    // Cancel is the default button, so confirming without reading does not choose the file over
    // the data in memory.
    const unsigned answer =
        messageBoxQuestion(nullptr, QStringLiteral("Tensivar"),
                           QStringLiteral("The orientation can be computed from the tad-data in memory!\n"
                                          "Do you still want to load a tof-file instead?"),
                           MsgOk | MsgCancel, MsgCancel);
    // Only an explicit OK counts as consent; any other answer ends in the refusal below.
    if (answer == MsgOk)
        return true;
    message = QStringLiteral("Uncheck 'Load Orientation Information from File' to compute orientation from tad-data.");
    return false;
}

// Joins the two words into the command name, so SolveKestraneLD is preceded by the module word and
// a colon. A command word other than the two tested here selects the m_vox variant.
TensivarDialog::TensivarDialog(const QString& moduleWord, const QString& commandWord)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(moduleWord + QLatin1Char(':') + commandWord)
{
    if (commandWord == QLatin1String("SolveKestraneAF")) {
        m_af = true;
        setWindowTitle(QStringLiteral("Kestrane Analytic Elasticity Approximation"));
    } else if (commandWord == QLatin1String("SolveKestraneLD")) {
        m_ld = true;
        setWindowTitle(QStringLiteral("Kestrane Large Deformation Options"));
    } else {
        m_vox = true;
        setWindowTitle(QStringLiteral("Kestrane Elasticity Solver Options"));
    }
    // The variant flag has to be set by now, because buildWidgets() decides by it which tabs and
    // inputs to create.
    createButtons();
    loadCurrentSettings();
    resize(sizeHint());
}

TensivarDialog::~TensivarDialog() = default;

// Creates the inputs for the chosen variant. Materials and load case tabs exist in all three;
// solver and output tabs belong to m_vox and m_ld, and post-processing to m_vox and m_af. Members
// made only under such a condition may be used only under the same one.
QLayout* TensivarDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    // Belongs to the load group, not the solver group, because the m_af variant has no solver
    // inputs but still needs ResultFileName in its SolverData block.
    m_resultFile = new TextInput(&m_loadGroup, QStringLiteral("Result File Name (*.tsr)"),
                                 QStringLiteral("ResultFileName"), QString());
    m_resultFile->addToLayout(grid, 0, 0);
    m_tabs = new QTabWidget;
    grid->addWidget(m_tabs, 1, 0, 1, 3);

    // Filled by pageWith() now and used at the end of the method, when the materials input is
    // placed on this first tab.
    QGridLayout* materialsGrid = nullptr;
    m_tabs->addTab(pageWith(materialsGrid), QStringLiteral("Constituent Materials"));

    QGridLayout* loadGrid = nullptr;
    m_tabs->addTab(pageWith(loadGrid), m_ld ? QStringLiteral("Macroscopic Load Case") : QStringLiteral("Load Case"));
    m_loadCases = new LoadCasesInput(&m_loadGroup, this, m_vox, m_ld, m_af);
    m_loadCases->addToLayout(loadGrid, 0, 0);
    auto* boundaryBox = new QGroupBox(QStringLiteral("Boundary Conditions"));
    auto* boundaryGrid = new QGridLayout(boundaryBox);
    m_boundary = new BoundaryInput(&m_boundaryGroup, boundaryBox, false, true, false);
    m_boundary->addToLayout(boundaryGrid, 0, 0);
    // Row 20 keeps the box well below the load case input, which starts at row 0; grid rows left
    // empty take up no height of their own.
    loadGrid->addWidget(boundaryBox, 20, 0, 1, 3);
    loadGrid->setRowStretch(21, 1);
    m_boundaryBox = boundaryBox;
    // The box and m_boundary are created for all variants, so the pointer is set in each, but only
    // m_vox shows them.
    boundaryBox->setVisible(m_vox);

    // m_loadTof, m_tofName, m_parallel and m_output are created only in this branch. readFromMap()
    // and checkInputs() repeat the condition before they touch them.
    if (m_vox || m_ld) {
        QGridLayout* solverGrid = nullptr;
        m_tabs->addTab(pageWith(solverGrid), QStringLiteral("Solver"));
        int row = 0;
        (new DoubleInput(&m_solverGroup, QStringLiteral("Tolerance"), QStringLiteral("Tolerance"), QString(),
                         QString(), QStringLiteral("positive")))
            ->addToLayout(solverGrid, row++, 0);
        (new UintInput(&m_solverGroup, QStringLiteral("Maximal Iterations"), QStringLiteral("MaxNumberOfIterations"),
                       QString(), QString(), QStringLiteral("min1")))
            ->addToLayout(solverGrid, row++, 0);
        (new DoubleInput(&m_solverGroup, QStringLiteral("Maximal Run Time"), QStringLiteral("MaximalSolverRunTime"),
                         QStringLiteral("h"), QString(), QStringLiteral("positive")))
            ->addToLayout(solverGrid, row++, 0);
        (new ComboInput(&m_solverGroup, QStringLiteral("Method"), QStringLiteral("IterativeMethod"),
                        QStringLiteral("Fast (Conjugate Gradient);Memory Efficient (Neumann Series)"),
                        QStringLiteral("CG;NeumannSeries"),
                        QStringLiteral("Fast: Conjugate Gradient (CG) Method (only for linear problems).\n"
                                       "Memory Efficient: Neumann Series.")))
            ->addToLayout(solverGrid, row++, 0);
        // The two semicolon lists run in step: the second label, Maintain Mass, goes with the
        // second stored value, Mass. A new choice needs an entry at the same place in both.
        m_resampling = new ComboInput(
            &m_solverGroup, QStringLiteral("Resampling"), QStringLiteral("Resampling"),
            QStringLiteral("Maintain Volume;Maintain Mass"), QStringLiteral("Volume;Mass"),
            QStringLiteral("Maintain Volume: the resampling of the deformed geometry to voxels maintains the "
                           "volume.\nMaintain Mass: the resampling of the deformed geometry to voxels maintains the "
                           "mass.\nBoth methods do not maintain the background material."));
        m_resampling->addToLayout(solverGrid, row++, 0);
        m_deformPeriodic = new BoolInput(
            &m_solverGroup, QStringLiteral("Deform Periodically"), QStringLiteral("DeformPeriodic"),
            QStringLiteral("Parts of the structure which leave the domain during deformation are entered "
                           "periodcally,\notherwise they vanish."));
        m_deformPeriodic->addToLayout(solverGrid, row++, 0);
        // The parallelization row stands here but its input is made after
        // the orientation inputs, so the block lists its keys last.
        const int parallelRow = row++;
        m_downsampling = new BoolInput(
            &m_solverGroup, QStringLiteral("Use Downsampling"), QStringLiteral("UseDownSampling"),
            QStringLiteral("Computes on a downsampled structure, with 1/4 the resolution of the original geometry, "
                           "using mixed laminate voxels (4x4x4 voxels become one voxel).\nThis provides a fast "
                           "solution with still high accuracy.\nThe result-fields are written for the original "
                           "structure size."));
        m_downsampling->addToLayout(solverGrid, row++, 0);
        m_loadTof = new BoolInput(
            &m_solverGroup, QStringLiteral("Load Orientation Information from File"), QStringLiteral("LoadTOFFile"),
            QStringLiteral("Allows to load an orientation file (*.tof) if needed, e.g. for transverse isotropic "
                           "materials.\nOtherwise this information is created from the tad-data in memory (if "
                           "possible)."));
        m_loadTof->addToLayout(solverGrid, row++, 0);
        m_tofName = new FileInput(&m_solverGroup, QStringLiteral("Orientation File Name"),
                                  QStringLiteral("TOFFileName"), QStringLiteral("tof"),
                                  QStringLiteral("Give the orientation file (tof-file) you want to load."), QString());
        m_tofName->addToLayout(solverGrid, row++, 0);
        m_parallel = new ParallelDataInput(&m_solverGroup, QStringLiteral("Parallelization"));
        // Switches off modes 2 to 6, as in the thermal dialog, and leaves 0 and 1 as they are.
        for (int mode = 2; mode < 7; ++mode)
            m_parallel->setModeAllowed(mode, false);
        // Uses the row set aside above, which is 6, although row itself has moved on to 10 by now.
        m_parallel->addToLayout(solverGrid, parallelRow, 0);
        solverGrid->setRowStretch(row, 1);
        // Done before the connection, so this first change does not reach m_tofName. readFromMap()
        // later sets the enabled state from the value it has read.
        m_loadTof->setChecked(true);
        connect(m_loadTof, &QCheckBox::toggled, m_tofName, &FileInput::setEnabled);
        // All solver inputs are created for both variants and those that do not apply are hidden.
        // The m_vox variant thus shows downsampling but neither resampling nor periodic
        // deformation, and m_ld the other way round.
        if (!m_ld) {
            m_resampling->setGUIMode(Hidden);
            m_deformPeriodic->setGUIMode(Hidden);
        }
        if (!m_vox)
            m_downsampling->setGUIMode(Hidden);

        QGridLayout* outputGrid = nullptr;
        m_tabs->addTab(pageWith(outputGrid), QStringLiteral("Output"));
        m_output = new OutputInput(&m_outputGroup, this, m_ld);
        m_output->addToLayout(outputGrid, 0, 0);
    }

    if (m_vox) {
        QGridLayout* postGrid = nullptr;
        m_tabs->addTab(pageWith(postGrid), QStringLiteral("Post-Processing"));
        auto* original = new BoolInput(
            &m_voxPostGroup, QStringLiteral("Post-Processing in Original Coordinate System"),
            QStringLiteral("OriginalSystem"),
            QStringLiteral("Compute the engineering parameters and elasticity-tensor approximations in the original "
                           "coordinate system."));
        auto* pma = new BoolInput(
            &m_voxPostGroup, QStringLiteral("Post-Processing in 'Principal Material Axes' (PMA)"), QStringLiteral("PMA"),
            QStringLiteral("Find the 'Principal Material Axes' (PMA) of the material.\nCompute the engineering "
                           "parameters and elasticity-tensor approximations in the PMA system.\nThis is only "
                           "possible if all six load cases are computed."));
        auto* direction = new BoolInput(&m_voxPostGroup, QStringLiteral("Compute Direction Dependent Stiffness"),
                                        QStringLiteral("DirectionStiffness"), kDirectionTip);
        m_angleResolution = new DoubleInput(&m_voxPostGroup, QStringLiteral("Angle Resolution"),
                                            QStringLiteral("AngleResolution"), QString::fromUtf8("\u00b0"), QString(),
                                            QStringLiteral("positive"));
        // Indented because the angle resolution is a detail of the direction dependent stiffness
        // above it.
        m_angleResolution->indent = 1;
        auto* norris = new BoolInput(
            &m_voxPostGroup, QStringLiteral("Compute Norris Approximation"), QStringLiteral("Norris"),
            QStringLiteral("Computes the cubic approximation of the elasticity tensor after the Norris "
                           "approximation of elastic moduli\n(J. Acoust. Soc. Am. vol. 119 no. 4, 2006).\nThis is "
                           "only possible if all six load cases are computed."));
        int row = 0;
        // The list order is the display order: the five inputs take rows 0 to 4, and the stretch
        // then falls on row 5.
        for (DialogInput* input : std::initializer_list<DialogInput*>{original, pma, direction, m_angleResolution,
                                                                       norris})
            input->addToLayout(postGrid, row++, 0);
        postGrid->setRowStretch(row, 1);
        // Holds the four check boxes only; the angle resolution has its own member.
        m_voxPost = {original, pma, direction, norris};
        // Three analyses and the angle resolution need all six load cases, so they follow this
        // signal: active when the set is complete, inactive when it is not. The post-processing in
        // the original system has no such need and is left out. Passing this as context ends the
        // connection with the dialog, so the lambda cannot run on a destroyed one.
        connect(m_loadCases, &LoadCasesInput::allLoadCases, this, [this, pma, direction, norris](bool all) {
            for (DialogInput* input : std::initializer_list<DialogInput*>{pma, direction, m_angleResolution, norris})
                input->setGUIMode(all ? Active : Inactive);
        });
    }
    // The constructor never sets m_af together with m_vox, so m_angleResolution is assigned only
    // once although both branches create it. The inputs here go to m_afPostGroup, which the map
    // methods choose for this variant.
    if (m_af) {
        QGridLayout* postGrid = nullptr;
        m_tabs->addTab(pageWith(postGrid), QStringLiteral("Post-Processing"));
        (new BoolInput(&m_afPostGroup, QStringLiteral("Compute Direction Dependent Stiffness"),
                       QStringLiteral("DirectionStiffness"), kDirectionTip))
            ->addToLayout(postGrid, 0, 0);
        m_angleResolution = new DoubleInput(&m_afPostGroup, QStringLiteral("Angle Resolution"),
                                            QStringLiteral("AngleResolution"), QString::fromUtf8("\u00b0"), QString(),
                                            QStringLiteral("positive"));
        m_angleResolution->indent = 1;
        m_angleResolution->addToLayout(postGrid, 1, 0);
        postGrid->setRowStretch(2, 1);
    }

    // The flags go by position: of the eleven only the fourth is true here, while the thermal
    // dialog sets only the sixth.
    m_materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, false, false,
                                   true, false, false, false, false, false, false, false);
    m_materials->addToLayout(materialsGrid, 0, 0);
    m_materials->readMaterialDataBase();
    return grid;
}

// Writes each group inside its own block, e.g. SolverData:Tolerance or
// PostProcessing:AngleResolution, and skips blocks the variant does not have: m_af gets no
// OutputData, m_ld no PostProcessing. Each push() needs its pop(1), or the following blocks would
// be nested in the one left open. The materials are written at the outer level.
bool TensivarDialog::writeToMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    m_loadGroup.write(map);
    if (m_vox || m_ld)
        m_solverGroup.write(map);
    map.pop(1);
    if (m_vox || m_ld) {
        map.push(QStringLiteral("OutputData"));
        m_outputGroup.write(map);
        map.pop(1);
    }
    if (m_vox || m_af) {
        map.push(QStringLiteral("PostProcessing"));
        (m_vox ? m_voxPostGroup : m_afPostGroup).write(map);
        map.pop(1);
    }
    m_materialsGroup.write(map);
    return true;
}

// Mirrors writeToMap() with the same blocks under the same conditions, so a key that moves to
// another block has to move in both.
bool TensivarDialog::readFromMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    m_loadGroup.read(map);
    if (m_vox || m_ld)
        m_solverGroup.read(map);
    map.pop(1);
    if (m_vox || m_ld) {
        map.push(QStringLiteral("OutputData"));
        m_outputGroup.read(map);
        map.pop(1);
        // Needed because toggled is not emitted when the value read equals the one the box already
        // had. It stays inside this condition, since m_af creates neither of the two inputs.
        m_tofName->setEnabled(m_loadTof->isChecked());
    }
    if (m_vox || m_af) {
        map.push(QStringLiteral("PostProcessing"));
        (m_vox ? m_voxPostGroup : m_afPostGroup).read(map);
        map.pop(1);
    }
    m_materialsGroup.read(map);
    return true;
}

// Passes on the materials alone, without the solver, output and post-processing blocks.
void TensivarDialog::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

bool TensivarDialog::applySettings()
{
    m_materials->applyConstituentMaterials();
    return true;
}

// Stops at the first failure, so message keeps the text of the check that failed. Only groups that
// exist for the variant are checked.
bool TensivarDialog::checkInputs()
{
    message.clear();
    // The || leaves the load group unchecked once the materials fail, so a later check cannot
    // replace the first message.
    if (!m_materialsGroup.check(message) || !m_loadGroup.check(message))
        return false;
    if (m_vox || m_ld) {
        if (!m_solverGroup.check(message) || !m_outputGroup.check(message))
            return false;
        // The question to the user follows the solver and output checks, so it does not appear
        // while one of those values still has to be corrected.
        if (m_loadTof->isChecked() && !confirmOrientationFile(message))
            return false;
    }
    if (m_vox && !m_voxPostGroup.check(message))
        return false;
    if (m_af && !m_afPostGroup.check(message))
        return false;
    return true;
}

}  // namespace tessaro
