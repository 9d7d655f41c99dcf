#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Filomant:FiberCurvatureEstimator": prepares the fibre geometry and hands
// the curvature analysis to the installed script
// "Python/tsmodules/skeletonAnalyzer.py" with the command's parameter block.
// With "UseTAD" the objects in memory go to <result name>/structure.tad;
// otherwise the structure in memory is thinned in place to its skeleton (so
// the executor keeps an undo copy) and the objects are dropped.
class FiberCurvatureEstimatorCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Filomant:FiberCurvatureEstimator"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The installation's script the run starts.
    static QString scriptPath();

    double fiberDiameter = 0.0;
    bool generateReport = false;
    bool useTAD = false;
};

}  // namespace tessaro
