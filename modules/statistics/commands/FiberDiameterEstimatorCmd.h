#pragma once

#include "app/commands/Cmd.h"
#include "gui/inputs/MaterialAnalysisChoice.h"

namespace tessaro {

// "Filomant:FiberDiameterEstimator": the distribution of fibre diameters of
// the selected materials, measured as the geometric pore size distribution
// of an inverted copy of the structure (the fibres become the pore space),
// with its volume-weighted mean and standard deviation. Reads only.
class FiberDiameterEstimatorCmd : public Cmd
{
public:
    FiberDiameterEstimatorCmd();

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Filomant:FiberDiameterEstimator"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // "MinFiberDiameter", "MaxFiberDiameter", "FiberDiameterVolumeFraction";
    // false with the error text set.
    bool computeDistribution(SettingsMap& resultMap);
    // The HTML report; adds "AverageDiameter" and "StandardDeviation".
    QString writeReport(SettingsMap& resultMap);

    MaterialAnalysisChoice& selection() { return m_selection; }

private:
    MaterialAnalysisChoice m_selection;
};

}  // namespace tessaro
