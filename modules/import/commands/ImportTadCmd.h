#pragma once

#include "app/commands/Cmd.h"
#include "structure/objects/Domain.h"

#include <cstdint>

namespace tessaro {

// "Ingrevo:ImportTad": voxelizes the objects of an analytic-object file into
// a new structure of the command's own domain (the file's domain is not
// used): all objects or a numbered range, optionally rotated, optionally only
// those that leave voxels in the grid. The core changes only on success.
class ImportTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Ingrevo:ImportTad"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    Domain domain;
    bool importComplete = false;
    std::int32_t startNumber = 0;
    std::int32_t endNumber = 0;
    double psi = 0.0;
    double theta = 0.0;
    double phi = 0.0;
    bool deleteNotVgTad = false;
};

}  // namespace tessaro
