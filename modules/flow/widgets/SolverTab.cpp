/*
 * Assembles the common solver inputs in one group and passes writing, reading and layout on to it.
 * The constructor flags decide which optional inputs exist; the pointers of the others stay null.
 * Construction does not lay anything out: a subclass first adds its own inputs to the group and
 * then calls buildLayout(). check() adds the rules that span several inputs.
 */
#include "modules/flow/widgets/SolverTab.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/BoolInput.h"
#include "modules/flow/widgets/RestartFileBox.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

SolverTab::SolverTab(QWidget* parent, const QString& prefix, DialogInput* extra, ParallelDataInput* parallel,
                     bool restart, bool files, bool lateralChoice, bool relativeStopping, bool errorBound,
                     bool residual, ResultFileNameInput* resultName)
    : QWidget(parent)
    , m_group(this, prefix)
    , m_heading(parallel != nullptr && restart)
    , m_parallel(parallel)
{
    // This input adds itself to the group it is given, so there is no add() call for it. The Qt
    // parent makes the tab delete it.
    m_stopping = new ToleranceErrorBoundInput(&m_group, lateralChoice, errorBound, residual);
    m_stopping->setParent(this);
    if (relativeStopping)
        m_relative = new BoolInput(
            &m_group, QStringLiteral("Stop relative to fully saturated permeability"), keys::RelativeStoppingCriterion,
            QStringLiteral("This option dramatically reduces the overall run-time.\nIt computes the value for small "
                           "permeabilities with a relative\nerror to the largest permeability (fully saturated case)."));
    m_maxIterations = new UIntWithCheckInput(
        &m_group, QStringLiteral("Maximal Iterations"), keys::UseMaxIterations, keys::MaxNumberOfIterations, QString(),
        QStringLiteral("Stops the solver if the number of iterations exceeds the given number of maximal iterations"),
        QStringLiteral("min1"));
    m_maxTime = new DoubleWithCheckInput(
        &m_group, QStringLiteral("Maximal Run Time"), keys::UseMaxTime, keys::MaximalSolverRunTime, QStringLiteral("h"),
        QStringLiteral("Stops the solver if the runtime exceeds the given maximal runtime (in hours)"),
        QStringLiteral("positive"));
    // The order of the add() calls is the order of the group. Inputs of a subclass come after
    // these, because its constructor body runs later.
    if (extra)
        m_group.add(extra);
    if (parallel)
        m_group.add(parallel);
    if (restart) {
        // The box gets the dialog's result name so that its check can refuse a restart from the
        // file about to be written.
        m_restart = new RestartFileBox(QStringLiteral("tsr"), resultName, this);
        m_group.add(m_restart);
    }
    if (files) {
        m_discard = new BoolInput(&m_group, QStringLiteral("Discard PDE Solver Files"), keys::DiscardTemporaryFiles,
                                  QStringLiteral("Choose this option to save hard disk space:\nAll log files, flow "
                                                 "fields etc are removed after the run.\nOnly the Tessaro result file "
                                                 "is stored.\nThis disables the 3D Visualization of the results."));
        m_skipAnalysis = new BoolInput(
            &m_group, QStringLiteral("Do NOT Analyze Geometry"), keys::DoNotAnalyzeGeometry,
            QStringLiteral("Choose this option to disable geometry analysis if not necessary.\nThe analysis runs "
                           "before the solver to know if a through path exists\nand remove unconnected slid "
                           "components and fill up unconnected empty spaces."));
    }
    // The stopping inputs sit one level below the heading that buildLayout() adds under the same
    // condition.
    if (m_heading) {
        m_stopping->setIndent(1);
        m_maxIterations->indent = 1;
        m_maxTime->indent = 1;
    }
}

SolverTab::~SolverTab() = default;

void SolverTab::buildLayout()
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The heading takes row 0 and pushes the group down by one. With a group of 8 rows, the group
    // fills rows 1 to 8 and the stretch goes to row 9; without the heading it fills 0 to 7 and the
    // stretch goes to row 8.
    if (m_heading)
        grid->addWidget(new QLabel(QStringLiteral("Simulation Stopping Criterion")), row++, 0, 1, 3);
    m_group.addToLayout(grid, row, 0);
    grid->setRowStretch(row + m_group.rowCount(), 1);
}

void SolverTab::write(SettingsMap& map)
{
    m_group.write(map);
}

void SolverTab::read(SettingsMap& map)
{
    m_group.read(map);
}

bool SolverTab::check(QString& message)
{
    // The restart box is also in the group, but asking it first lets its message win over those of
    // inputs added before it.
    if (m_restart && !m_restart->check(message))
        return false;
    if (!m_group.check(message))
        return false;
    // This has to be tested here because the criteria are spread over three inputs. A run-time
    // limit alone is enough; with everything unchecked the solver would have no stopping rule from
    // this tab.
    if (!m_stopping->isAnyCriterionChecked() && !m_maxIterations->isChecked() && !m_maxTime->isChecked()) {
        message = QStringLiteral("Please choose at least one of the stopping criterions");
        return false;
    }
    return true;
}

// Places the bare group in a foreign grid, without the heading or the stretch row of
// buildLayout().
void SolverTab::addToLayout(QGridLayout* grid, int row, int column)
{
    m_group.addToLayout(grid, row, column);
}

}  // namespace tessaro
