#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// "Morvane:ReScale": changes the resolution of the structure. ROUND doubles
// it with rounded edges, STRICT repeats every voxel scale times per axis,
// SHRINK halves it with a vote of the eight voxels per ID bit; the voxel
// length follows, so the physical extent stays. Objects stay in place and
// become not matching.
class ReScaleCmd : public Cmd
{
public:
    enum Mode { Round = 0, Strict = 1, Shrink = 2 };
    // "ROUND", "STRICT", "SHRINK": the index is the stored mode.
    static const QStringList& modeNames();

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:ReScale"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // -1 for a text outside the list.
    int rescaleMode = Strict;
    int scale = 2;
};

}  // namespace tessaro
