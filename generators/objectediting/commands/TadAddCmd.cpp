#include "generators/objectediting/commands/TadAddCmd.h"

#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/commands/ObjectBlocks.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

const QString automaticPrefix = QStringLiteral("automatic");
const QString keepStructureKey = QStringLiteral("KeepStructure");
const QString numberOfObjectsKey = QStringLiteral("NumberOfObjects");

// The key of an object's material ID in a block of that release.
QString materialIdKey(int release)
{
    if (release >= Release2015)
        return QStringLiteral("MaterialID");
    return release == Release2014 ? QStringLiteral("Material") : QStringLiteral("Color");
}

}  // namespace

bool TadAddCmd::readParameters(SettingsMap& map)
{
    m_objects.clear();
    m_materialIds.clear();
    m_domain.read(map, getRelease(), automaticPrefix);
    // Missing keys mean 0 and false: blocks made under another module word
    // start from nothing.
    const std::uint32_t count = map.contains(numberOfObjectsKey) ? map.getUInt(numberOfObjectsKey) : 0;
    m_keepStructure = map.getBool(keepStructureKey, false);
    const QString idKey = materialIdKey(getRelease());
    for (std::uint32_t i = 1; i <= count; ++i) {
        map.push(objectBlockName(i));
        m_materialIds.push_back(map.getInt(idKey, 0));
        QString reason;
        std::unique_ptr<BaseTAD> object = createTAD(map, reason);
        map.pop(1);
        if (!object) {
            m_errorMessage = reason;
            return false;
        }
        m_objects.push_back(std::move(object));
    }
    if (map.hasError()) {
        m_errorMessage = map.errorText();
        return false;
    }
    return true;
}

bool TadAddCmd::writeParameters(SettingsMap& map)
{
    DiameterScope diameters;
    map.put(keepStructureKey, m_keepStructure);
    map.put(numberOfObjectsKey, static_cast<unsigned>(m_objects.size()));
    m_domain.write(map, getRelease(), automaticPrefix);
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        map.push(objectBlockName(i + 1));
        map.put(QStringLiteral("MaterialID"), m_materialIds[i]);
        m_objects[i]->writeToMap(map);
        map.pop(1);
    }
    return true;
}

bool TadAddCmd::checkPreconditions()
{
    if (m_keepStructure && !StructureHost::current().getVG()) {
        m_errorMessage = QStringLiteral("No structure in memory to add to.");
        return false;
    }
    for (int id : m_materialIds) {
        if (static_cast<unsigned>(id) > 15u) {
            m_errorMessage = QStringLiteral("The 'MaterialID' must be in the range from 0 to 15.");
            return false;
        }
    }
    return m_domain.check(m_errorMessage);
}

bool TadAddCmd::run()
{
    const Domain* coreDomain = StructureHost::current().getDomain();
    const Domain& workDomain = m_keepStructure && coreDomain ? *coreDomain : m_domain;
    TadGeometry geometry(workDomain, m_materialIds, m_objects);
    if (!geometry.voxelizeAsCurrent(m_keepStructure, m_errorMessage))
        return false;
    setConstituentMaterial(0, m_domain.getMatrixMaterial());
    return true;
}

}  // namespace tessaro
