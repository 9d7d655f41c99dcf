#include "generators/objectediting/commands/TadEditCmd.h"

#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/commands/CoreTad.h"
#include "generators/objectediting/commands/ObjectBlocks.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

const QString removeKey = QStringLiteral("RemoveTadObjects");
const QString recolourKey = QStringLiteral("ChangeMaterialIndex");
const QString newIdKey = QStringLiteral("ChangeToMaterialID");
const QString replaceKey = QStringLiteral("ChangeObjectIndex");

constexpr int kNoObjects = 2;

// A missing list is an empty one.
std::vector<int> intList(SettingsMap& map, const QString& key)
{
    if (!map.contains(key))
        return {};
    const std::vector<std::int32_t> list = map.getIntVector(key);
    return std::vector<int>(list.begin(), list.end());
}

std::vector<std::int32_t> toInt32s(const std::vector<int>& list)
{
    return std::vector<std::int32_t>(list.begin(), list.end());
}

}  // namespace

bool TadEditCmd::readParameters(SettingsMap& map)
{
    m_replacements.clear();
    const int release = getRelease();
    if (release >= Release2015) {
        m_recolour = intList(map, recolourKey);
        m_newIds = intList(map, newIdKey);
    } else if (release == Release2014) {
        m_recolour = intList(map, recolourKey);
        m_newIds = intList(map, QStringLiteral("ChangeToMaterial"));
    } else {
        m_recolour = intList(map, QStringLiteral("ChangeColorIndex"));
        m_newIds = intList(map, QStringLiteral("ChangeToColor"));
    }
    m_remove = intList(map, removeKey);
    m_replace = intList(map, replaceKey);
    for (std::size_t i = 1; i <= m_replace.size(); ++i) {
        map.push(objectBlockName(i));
        QString reason;
        std::unique_ptr<BaseTAD> object = createTAD(map, reason);
        map.pop(1);
        if (!object) {
            m_errorMessage = QStringLiteral("Could not create object no %1").arg(i);
            return false;
        }
        m_replacements.push_back(std::move(object));
    }
    if (map.hasError()) {
        m_errorMessage = map.errorText();
        return false;
    }
    return true;
}

bool TadEditCmd::writeParameters(SettingsMap& map)
{
    DiameterScope diameters;
    map.put(removeKey, toInt32s(m_remove));
    map.put(recolourKey, toInt32s(m_recolour));
    map.put(newIdKey, toInt32s(m_newIds));
    map.put(replaceKey, toInt32s(m_replace));
    for (std::size_t i = 0; i < m_replacements.size(); ++i) {
        map.push(objectBlockName(i + 1));
        m_replacements[i]->writeToMap(map);
        map.pop(1);
    }
    return true;
}

bool TadEditCmd::checkParameters()
{
    for (int id : m_newIds) {
        if (id < 0) {
            m_errorMessage = QStringLiteral("The 'ChangeToMaterialID' values must not be negative.");
            return false;
        }
    }
    if (m_newIds.size() < m_recolour.size()) {
        m_errorMessage = QStringLiteral("The 'ChangeToMaterialID' list is shorter than the 'ChangeMaterialIndex' list.");
        return false;
    }
    return true;
}

bool TadEditCmd::checkPreconditions()
{
    if (StructureHost::current().getTADState() == kNoObjects) {
        m_errorMessage = QStringLiteral("No tad-Data in memory to edit.");
        return false;
    }
    return true;
}

bool TadEditCmd::run()
{
    TadGeometry geometry = coreTadGeometry();
    std::vector<const BaseTAD*> replacements;
    for (const auto& o : m_replacements)
        replacements.push_back(o.get());
    geometry.edit(m_remove, m_recolour, m_replace, m_newIds, replacements);
    const bool ok = geometry.voxelizeAsCurrent(false, m_errorMessage);
    m_replacements.clear();
    return ok;
}

}  // namespace tessaro
