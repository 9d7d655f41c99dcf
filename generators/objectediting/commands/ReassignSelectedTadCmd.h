#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Solidra:ReassignSelectedTad": gives the core's selected analytic objects a
// new material ID (0..15, taken modulo 16) and installs the geometry,
// voxelized into a new structure; the selection stays. The ID is the
// parameter "MaterialID", which the dialog writes before it runs the command
// so that a recorded macro carries it; a block without it means 0.
class ReassignSelectedTadCmd : public Cmd
{
public:
    explicit ReassignSelectedTadCmd(int materialID = 0) : m_materialID(materialID) {}

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:ReassignSelectedTad"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void setMaterialID(int id) { m_materialID = id; }
    int materialID() const { return m_materialID; }

private:
    int m_materialID;
};

}  // namespace tessaro
