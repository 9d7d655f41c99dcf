#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Emitrex:Stack": one PNG image per z slice of the structure in memory, in
// the result folder, named after the result file with the slice number
// (1-based, zero-filled to the digits of nz): grey 16 times the material ID.
class ExportStackCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:Stack"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The image of slice z (0-based) of nz slices.
    static QString sliceFileName(const QString& resultFileName, int z, int nz);
};

}  // namespace tessaro
