#pragma once

#include "gui/inputs/InputGroup.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"

#include <QGridLayout>
#include <QWidget>

namespace tessaro::filterdialogs {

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

}  // namespace tessaro::filterdialogs
