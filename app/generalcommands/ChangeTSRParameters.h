#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:ChangeTSRParameters": replaces the parameter map of a result file
// and keeps every other block of it. The map travels flattened in the
// parameters ("ParameterMap" with "NumberOfKeys" and "Parameter<i>" blocks),
// so that a recorded macro can replay the change.
class ChangeTSRParameters : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:ChangeTSRParameters"); }
    bool run() override;
    bool checkPreconditions() override;
    // Refuses a map that would not read back unchanged from the result file.
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString resultFileName;
    SettingsMap parameterMap;
};

}  // namespace tessaro
