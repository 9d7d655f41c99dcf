#include "generators/objectediting/commands/ChangeTadMaterialCmd.h"

#include "generators/objectediting/commands/CoreTad.h"

namespace tessaro {

namespace {

const QString oldKey = QStringLiteral("OldMaterial");
const QString newKey = QStringLiteral("NewMaterial");

}  // namespace

bool ChangeTadMaterialCmd::readParameters(SettingsMap& map)
{
    const bool old = getRelease() < Release2014;
    m_oldId = map.getInt(old ? QStringLiteral("OldColor") : oldKey, 0);
    m_newId = map.getInt(old ? QStringLiteral("NewColor") : newKey, 0);
    return true;
}

bool ChangeTadMaterialCmd::writeParameters(SettingsMap& map)
{
    map.put(oldKey, m_oldId);
    map.put(newKey, m_newId);
    return true;
}

bool ChangeTadMaterialCmd::checkPreconditions()
{
    return checkMatchingTad(QStringLiteral("No TAD data in memory to delete."), m_errorMessage);
}

bool ChangeTadMaterialCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    return geometry.changeMaterial(m_oldId, m_newId, m_errorMessage) &&
           geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
