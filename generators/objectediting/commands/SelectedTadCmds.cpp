#include "generators/objectediting/commands/DeleteSelectedTadCmd.h"
#include "generators/objectediting/commands/ReassignSelectedTadCmd.h"

#include "app/core/TS.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/objects/Domain.h"

#include <set>
#include <vector>

namespace tessaro {

namespace {

// The working copy of the core's geometry.
TadGeometry coreGeometry()
{
    TS& core = TS::instance();
    const std::vector<BaseTAD*> objects = core.getTADObjects();
    const std::vector<const BaseTAD*> view(objects.begin(), objects.end());
    const Domain* domain = core.getDomain();
    return TadGeometry(domain ? *domain : Domain(), core.getTADMaterialIDs(), view);
}

}  // namespace

bool checkSelectedTadState(QString& errorText)
{
    switch (TS::instance().getTADState()) {
    case 0:
        return true;
    case 1:
        errorText = QStringLiteral("TAD data must match VG to do this (green dot).");
        return false;
    default:
        errorText = QStringLiteral("No TAD data in memory to delete.");
        return false;
    }
}

bool DeleteSelectedTadCmd::run()
{
    TadGeometry geometry = coreGeometry();
    geometry.removeObjects(TS::instance().selectedTadObjects);
    return geometry.voxelizeAsCurrent(false, m_errorMessage);
}

bool ReassignSelectedTadCmd::readParameters(SettingsMap& map)
{
    m_materialID = map.getInt(QStringLiteral("MaterialID"), 0);
    return true;
}

bool ReassignSelectedTadCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("MaterialID"), m_materialID);
    return true;
}

bool ReassignSelectedTadCmd::checkPreconditions()
{
    return checkSelectedTadState(m_errorMessage);
}

bool ReassignSelectedTadCmd::run()
{
    TS& core = TS::instance();
    TadGeometry geometry = coreGeometry();
    const std::set<std::uint64_t> selection = core.selectedTadObjects;
    std::vector<int> numbers;
    for (std::uint64_t index : selection)
        numbers.push_back(static_cast<int>(index + 1));
    const std::vector<int> ids(numbers.size(), m_materialID);
    geometry.edit({}, numbers, {}, ids, {});
    const bool ok = geometry.voxelizeAsCurrent(false, m_errorMessage);
    // Installing cleared nothing of the selection, but views may have.
    core.selectedTadObjects = selection;
    emit core.TADSelectionChanged();
    return ok;
}

}  // namespace tessaro
