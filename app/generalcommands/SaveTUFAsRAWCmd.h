#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Tessaro:SaveTUFAsRAW": writes the values of a scalar volume field in memory
// as raw 32-bit floats, x fastest, one per cell centre and no header, so that
// the reader needs the field's sizes (those of its TUF header).
class SaveTUFAsRAWCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:SaveTUFAsRAW"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    QString fieldName;
};

}  // namespace tessaro
