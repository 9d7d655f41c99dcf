#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Substrel:ComputeResultNorm": six numbers per volume field in memory
// (2-norm, 1-norm, infinity norm, mean, minimum, maximum), written as result
// keys "<field>_Norm2" ... "<field>_Max" and as a table on the information
// page. The fields are read over the structure's extents, each index clamped
// into the field's own, so a field of another size repeats its border.
// Reads only; one pass over nx * ny * nz values per field.
class ComputeResultNormCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:ComputeResultNorm"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
};

}  // namespace tessaro
