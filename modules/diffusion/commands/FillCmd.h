#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

class VG;

// "Doridudez:Fill": every voxel column from the bottom face (z = 0), or the
// top face with "FillFromTop", up to and including its first solid run gets
// the bits of "Color" ORed into its material ID; columns without solid stay.
class FillCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Doridudez:Fill"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The fill itself; the per-material counts follow every change.
    static void fill(VG& grid, int color, bool fromTop);

    int color = 0;
    bool fillFromTop = false;
};

}  // namespace tessaro
