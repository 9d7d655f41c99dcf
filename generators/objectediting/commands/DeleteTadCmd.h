#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

namespace tessaro {

// "Solidra:DeleteTad": deletes the objects in memory of a type, of a material
// ID and/or of a material (any switched-on rule that matches) and revoxelizes
// the rest.
class DeleteTadCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:DeleteTad"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

private:
    bool m_deleteType = false;
    bool m_deleteMaterialId = false;
    bool m_deleteMaterial = false;
    QString m_type;
    int m_materialId = 0;
    ConstituentMaterial m_material;
};

}  // namespace tessaro
