#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Fumivo:CreateTriangles" (mode 0) and "Fumivo:CreateSquares" (mode 1): the
// wall-flow filter block of a particulate filter. Channels run along z
// through filter wall (ID 1); each channel is plugged (ID 2) at one end and
// its edge neighbours at the other, so the gas must cross the walls. Channel
// space is ID 0. Lengths in metres. The structure replaces the one in memory;
// inflow and outflow layers come from "Morvane:Embed" with its stored
// material.
class FumivoCmd : public Cmd
{
public:
    explicit FumivoCmd(int mode) : m_mode(mode) {}

    // The block replaces the structure in memory: an undo back-up first, and
    // the main window refreshed after the run.
    int modifiesStructure() override { return 2; }
    QString name() override;
    bool run() override;
    bool checkPreconditions() override { return true; }
    // Refuses what would give no grid or a plug beyond the filter.
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    double voxelLength = 0.0;
    double filterLength = 0.0;
    int numberOfColumns = 0;
    int numberOfRows = 0;
    double wallThickness = 0.0;
    double plugThickness = 0.0;
    double inFlowLength = 0.0;
    double outFlowLength = 0.0;
    double xPeriod = 0.0;
    // Mode 1 only; the triangles take sqrt(3) * xPeriod.
    double yPeriod = 0.0;

private:
    int m_mode;
};

}  // namespace tessaro
