#pragma once

#include "app/commands/Cmd.h"
#include "structure/objects/Domain.h"

namespace tessaro {

// "Tessaro:MakeEmptyGeometry": replaces the structure by an empty one of the
// domain's size, voxel length and matrix material.
class MakeEmptyGeometryCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Tessaro:MakeEmptyGeometry"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    Domain domain;
};

}  // namespace tessaro
