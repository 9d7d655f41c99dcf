#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:ScaleTad": scales every object in memory about its own reference
// point by ScalingFactor and revoxelizes them into the same domain. The
// factor is not checked: each object's own scale decides what a factor of 0
// or below does to it.
class ScaleTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:ScaleTad"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool run() override;

private:
    double m_factor = 1.0;
};

}  // namespace tessaro
