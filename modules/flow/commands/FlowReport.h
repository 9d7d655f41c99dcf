#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

// Pieces of the flow commands' per-direction report.

// The asymptotic-estimate lines; an estimate of 0 adds no line.
void appendAsymptoticEstimates(double pressureDrop, double meanVelocity, double permeability, QString& report);

// The accuracy warning unless the run stopped for "tolerance" or "error
// bound", and the volume-field warning when notSaved is above 0 (2: no disk
// space); the latter's closing line has diskClosingMarks exclamation marks.
void appendRunWarnings(const QString& stop, int notSaved, int diskClosingMarks, QString& report);

// Where the layered-pressure profiles of the plots come from.
enum class LayeredSource
{
    SolverFiles,  // LayeredPressureValues of each solver result file
    ResultMap     // LayeredPressureValues + letter of the result map
};

// The layered-pressure and convergence plots of the directions whose solver
// result file the result map names (SolverResultFile + letter), into plots.
// The convergence histories always come from the solver result files.
void writeFlowPlots(SettingsMap& results, const QString& resultFolder, SettingsMap& plots,
                    LayeredSource layered = LayeredSource::SolverFiles);

}  // namespace tessaro
