#pragma once

#include "modules/poreanalysis/commands/GeometricPSD.h"
#include "modules/poreanalysis/commands/PoreSizeCmd.h"

namespace tessaro {

// "Lacuvar:GeometricPSD": the geometric (granulometric) pore size
// distribution of the structure in memory, and its post-processing twin.
class LacuvarPSDCmd : public PoreSizeCmd
{
public:
    QString name() override { return QStringLiteral("Lacuvar:GeometricPSD"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool run() override;

    const PoreSizeParameters& parameters() const { return m_parameters; }

protected:
    QString kind() const override { return QStringLiteral("PSD"); }

private:
    PoreSizeParameters m_parameters;
};

}  // namespace tessaro
