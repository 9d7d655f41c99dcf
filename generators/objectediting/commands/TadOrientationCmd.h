#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Substrel:TadOrientation": the direction tensor of the objects in memory of
// one type (exact type name), its anisotropy parameters and the Euler angles
// of its principal axes, written to the result file. Reads the objects only.
class TadOrientationCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:TadOrientation"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

private:
    QString m_type;
};

}  // namespace tessaro
