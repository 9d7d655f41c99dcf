#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:ScaleTad": scales every object in memory about its own reference
// point by ScalingFactor and revoxelizes them into the same domain.
class ScaleTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:ScaleTad"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    // A factor that is not positive and finite would turn or collapse the
    // objects.
    bool checkParameters() override;
    bool run() override;

private:
    double m_factor = 1.0;
};

}  // namespace tessaro
