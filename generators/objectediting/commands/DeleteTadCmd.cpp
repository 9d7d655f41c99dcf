#include "generators/objectediting/commands/DeleteTadCmd.h"

#include "generators/objectediting/commands/CoreTad.h"

namespace tessaro {

namespace {

const QString deleteTypeKey = QStringLiteral("DeleteType");
const QString deleteMaterialIdKey = QStringLiteral("DeleteMaterialID");
const QString deleteMaterialKey = QStringLiteral("DeleteMaterial");
const QString typeKey = QStringLiteral("Type");
const QString materialIdKey = QStringLiteral("MaterialID");
const QString materialKey = QStringLiteral("Material");

}  // namespace

bool DeleteTadCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    m_deleteType = map.getBool(deleteTypeKey, false);
    m_type = map.getString(typeKey, QString());
    m_deleteMaterial = false;
    m_material = ConstituentMaterial();
    if (release >= Release2015) {
        m_deleteMaterialId = map.getBool(deleteMaterialIdKey, false);
        m_materialId = map.getInt(materialIdKey, 0);
        m_deleteMaterial = map.getBool(deleteMaterialKey, false);
        if (map.contains(materialKey))
            m_material.read(map, release, materialKey);
    } else if (release == Release2014) {
        m_deleteMaterialId = map.getBool(deleteMaterialKey, false);
        m_materialId = map.getInt(materialKey, 0);
    } else {
        m_deleteMaterialId = map.getBool(QStringLiteral("DeleteColor"), false);
        m_materialId = map.getInt(QStringLiteral("Color"), 0);
    }
    return true;
}

bool DeleteTadCmd::writeParameters(SettingsMap& map)
{
    map.put(deleteTypeKey, m_deleteType);
    map.put(deleteMaterialKey, m_deleteMaterial);
    map.put(deleteMaterialIdKey, m_deleteMaterialId);
    map.put(typeKey, m_type);
    map.put(materialIdKey, m_materialId);
    m_material.write(map, materialKey);
    return true;
}

bool DeleteTadCmd::checkPreconditions()
{
    return checkMatchingTad(QStringLiteral("No TAD data in memory to delete."), m_errorMessage);
}

bool DeleteTadCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    if (m_deleteType)
        geometry.removeObjectsOfType(m_type);
    if (m_deleteMaterialId)
        geometry.removeObjectsWithId(m_materialId);
    if (m_deleteMaterial)
        geometry.removeObjectsOfMaterial(m_material);
    return geometry.voxelizeAsCurrent(false, m_errorMessage);
}

}  // namespace tessaro
