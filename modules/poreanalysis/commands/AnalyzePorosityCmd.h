#pragma once

#include "app/commands/Cmd.h"

#include <array>
#include <vector>

namespace tessaro {

// "Lacuvar:AnalyzePorosity": the fraction of material-ID-0 voxels in a box
// window moved over the structure in fixed steps, with the mean, population
// standard deviation, extremes and a histogram table of these local
// porosities. Run by name only (no dialog).
class AnalyzePorosityCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:AnalyzePorosity"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

private:
    std::array<int, 3> m_dimension{};
    std::array<int, 3> m_shift{};
    double m_binSize = 0.0;
};

}  // namespace tessaro
