#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Substrel:SkeletonizeCmd": replaces the structure in memory by its skeleton
// (Skeletonizer). No parameters and no result file; runs only with a structure.
class SkeletonizeCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Substrel:SkeletonizeCmd"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
