#pragma once

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QStandardItemModel>
#include <QWidget>

#include <span>

namespace tessaro::filterdialogs {

// The particle page's own check, then the types the commands need: an empty
// table is refused here with the commands' text rather than when the run
// starts.
inline bool checkParticleTab(ParticleTab* tab, QString& message)
{
    if (!tab->check(message))
        return false;
    ParticleDistribution distribution;
    tab->toDistribution(distribution);
    return distribution.checkParticleTypes(message);
}

// A page for a tab of the filtration dialogs and its grid.
inline QWidget* newPage(QGridLayout*& grid)
{
    auto* page = new QWidget;
    grid = new QGridLayout(page);
    return page;
}

// The iteration and run-time limits of a solver tab, rows 3 and 4 of the
// given column.
inline void addSolverLimits(InputGroup* group, QGridLayout* grid, int column)
{
    (new UIntWithCheckInput(group, QStringLiteral("Max. Iterations"), QStringLiteral("UseMaxIterations"),
                            QStringLiteral("MaxNumberOfIterations"), QString(),
                            QStringLiteral("The solver finishes once the max. iteration steps are done.\nAccuracy is "
                                           "not achieved in this case!"),
                            QStringLiteral("min1")))
        ->addToLayout(grid, 3, column);
    (new DoubleWithCheckInput(group, QStringLiteral("Max. Run Time"), QStringLiteral("UseMaxTime"),
                              QStringLiteral("MaximalSolverRunTime"), QStringLiteral("h"),
                              QStringLiteral("The solver finishes once the max. time is reached.\nAccuracy is not "
                                             "achieved in this case!"),
                              QStringLiteral("positive")))
        ->addToLayout(grid, 4, column);
}

// The DurozoZUV tab of the life-time dialogs: stopping criterion in row 0,
// the limits in rows 3 and 4, then the two relaxations and the slip length
// from relaxationRow on. The stopping input is no widget of a layout, so
// owner keeps it.
inline void addDurozoZUVInputs(InputGroup* group, QObject* owner, QGridLayout* grid, int relaxationRow)
{
    auto* stopping = new ToleranceErrorBoundInput(group, false, true, true);
    stopping->setParent(owner);
    stopping->addToLayout(grid, 0, 0);
    addSolverLimits(group, grid, 0);
    (new SliderDoubleInput(group, QStringLiteral("Velocity Relaxation"), QStringLiteral("RelaxationVelocity"),
                           QString(), 0.0, 1.0))
        ->addToLayout(grid, relaxationRow, 0);
    (new SliderDoubleInput(group, QStringLiteral("Pressure Relaxation"), QStringLiteral("RelaxationPressure"),
                           QString(), 0.0, 1.0))
        ->addToLayout(grid, relaxationRow + 1, 0);
    (new DoubleInput(group, QStringLiteral("Slip Length"), QStringLiteral("SlipLength"), QStringLiteral("m"),
                     QString(), QString()))
        ->addToLayout(grid, relaxationRow + 2, 0);
}

// Item flags none disable an entry; an emptied current entry moves to the
// first entry still usable.
inline void enableComboItem(QComboBox* combo, int index, bool enabled)
{
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (model == nullptr || model->item(index) == nullptr)
        return;
    model->item(index)->setFlags(enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    if (enabled || combo->currentIndex() != index)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (model->item(i)->flags() != Qt::NoItemFlags) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// A fixed input shows its value read-only; it is set while active so that
// the read-only text follows.
inline void setFixedIndex(ComboInput* input, int index)
{
    input->setGUIMode(Active);
    input->setCurrentIndex(index);
    input->setGUIMode(Fixed);
}

inline const QString& batchesPerFlowFieldTip()
{
    static const QString tip = QStringLiteral(
        "The flow field will be recalculated after this number of batches.\nThis number should usually be left at "
        "1.\nHigher values introduce errors, but speed up the calculation.");
    return tip;
}

inline const QString& timeStepModeTip()
{
    static const QString tip =
        QStringLiteral("A time step in the life time simulation corresponds to a certain number of\nparticles (called "
                       "batch) which will pass the simulated filter area in that time interval.\nChoose in this combo "
                       "box how the time step is determined!");
    return tip;
}

// "BoundaryConditionType", stored as the index: 0 Periodic, 1 VinPout.
inline ComboInput* newBoundaryConditionInput(InputGroup* group)
{
    return new ComboInput(group, QStringLiteral("Boundary Condition"), QStringLiteral("BoundaryConditionType"),
                          QStringLiteral("Periodic;VinPout"),
                          QStringLiteral("Choose the boundary conditon type in the flow direction!\n"));
}

// A keep choice of the output page, stored as its index.
inline ComboInput* addKeepChoice(InputGroup* group, QGridLayout* grid, int row, const char* label, const char* key)
{
    auto* choice = new ComboInput(
        group, QString::fromLatin1(label), QString::fromLatin1(key),
        QStringLiteral("Keep all;Keep last;Keep first, last, and every 10th;Keep first and last"), QString());
    choice->indent = 1;
    choice->addToLayout(grid, row, 0);
    return choice;
}

// "Keep all files for all batches" checked: every keep choice shows "Keep
// all" fixed; unchecked: all are active again.
inline void applyKeepAll(bool all, std::span<ComboInput* const> choices)
{
    for (ComboInput* choice : choices) {
        if (all)
            setFixedIndex(choice, 0);
        else
            choice->setGUIMode(Active);
    }
}

struct TrajectoryOutputs
{
    BoolInput* write = nullptr;
    BoolInput* collisionPoints = nullptr;
    DoubleInput* precision = nullptr;
};

// The trajectory file rows of the output page, from row on; the write switch
// starts checked and drives the two others.
inline TrajectoryOutputs addTrajectoryOutputs(InputGroup* group, QGridLayout* grid, int row)
{
    TrajectoryOutputs out;
    out.write = new BoolInput(group, QStringLiteral("Write Trajectory File"), QStringLiteral("WriteTrajectoryFile"),
                              QStringLiteral("The trajectory (*.tpt) file is needed to\nvisualize the particle "
                                             "movement in the GUI."));
    out.write->addToLayout(grid, row, 0);
    out.collisionPoints = new BoolInput(
        group, QStringLiteral("Trajectory File Contains All Collision Points"), QStringLiteral("WriteCollisionPoints"),
        QStringLiteral("If this option is chosen, every point where a particle touches a fiber is included in the file."));
    out.collisionPoints->indent = 1;
    out.collisionPoints->addToLayout(grid, row + 1, 0);
    out.precision = new DoubleInput(
        group, QStringLiteral("Trajectory Precision"), QStringLiteral("TrajectoryPrecision"), QStringLiteral("Voxels"),
        QStringLiteral("This option defines how many points of the particle trajectory are written to file.\nA point "
                       "is added to the file after a particle has travelled the given distance."),
        QStringLiteral("positive"));
    out.precision->indent = 1;
    out.precision->addToLayout(grid, row + 2, 0);
    out.write->setChecked(true);
    QObject::connect(out.write, &QCheckBox::toggled, out.precision, &DoubleInput::toggleActiveInactive);
    QObject::connect(out.write, &QCheckBox::toggled, out.collisionPoints, &BoolInput::toggleActiveInactive);
    return out;
}

}  // namespace tessaro::filterdialogs
