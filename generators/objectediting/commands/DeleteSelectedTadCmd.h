#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// Refuses unless the core's objects match the structure (green dot).
bool checkSelectedTadState(QString& errorText);

// "Solidra:DeleteSelectedTad": removes the core's selected analytic objects
// and installs the rest, voxelized into a new structure. No parameters: the
// selection comes from the core at run time.
class DeleteSelectedTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:DeleteSelectedTad"); }
    bool run() override;
    bool checkPreconditions() override { return checkSelectedTadState(m_errorMessage); }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
