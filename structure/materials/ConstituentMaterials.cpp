/*
 * Turns a command's list of new materials into material IDs and records the outcome. init may
 * first take over the materials of the structure in memory; assignMaterialIDs then puts them in
 * front of the new ones, forms groups and derives one ID per entry, while setMaterials takes the
 * IDs from the caller instead. checkMaterialIDLimit judges the result, and writeToSettings turns
 * it into a table by ID for the host. init, the mode and the sharing flags have to be set before
 * the assignment, since later changes do not touch IDs already given.
 */
#include "structure/materials/ConstituentMaterials.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <algorithm>

namespace tessaro {

namespace {

const QString perObjectType = QStringLiteral("MaterialIDPerObjectType");
const QString sectionPrefix = QStringLiteral("ConstituentMaterials");
constexpr int materialIdCount = 16;

bool isManual(const ConstituentMaterial& m)
{
    return m.solidName == QLatin1String("Manual") || m.fluidName == QLatin1String("Manual");
}

// Pads the ID to two digits, so 5 gives "Material05" and 12 gives "Material12".
QString materialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

}  // namespace

ConstituentMaterials::ConstituentMaterials() : materialIDMode(perObjectType) {}

// Refills the structure lists only; the entries and IDs of an earlier assignment stay until the
// next assignMaterialIDs or setMaterials. Without a host or a structure the lists stay empty and
// the result is 0.
int ConstituentMaterials::init(bool addToStructure)
{
    structureMaterials.clear();
    structureMaterialIDs.clear();
    fromStructure = addToStructure;
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    const VG* structure = host ? host->structure() : nullptr;
    if (addToStructure && structure) {
        for (int id = 0; id < materialIdCount; ++id) {
            // ID 0 is taken over even when it has no voxels, so the first entry taken over has ID
            // 0.
            if (id != 0 && structure->voxelCount(id) == 0)
                continue;
            structureMaterials.push_back(host->constituentMaterial(id));
            structureMaterialIDs.push_back(id);
        }
    }
    return int(structureMaterials.size());
}

int ConstituentMaterials::setReservedMaterialIDs(int n)
{
    reservedMaterialIDs = n;
    availableMaterialIDs = materialIdCount - n;
    return availableMaterialIDs;
}

void ConstituentMaterials::setMaterialIDMode(const QString& mode)
{
    materialIDMode = mode;
}

// Looks for the lowest gap: with 0, 2 and 5 in use, the next groups get 1, 3 and 4. No upper limit
// applies here; checkMaterialIDLimit reports an ID above 15.
std::int32_t ConstituentMaterials::nextGroupID() const
{
    std::int32_t id = 0;
    while (std::find(groupIDs.begin(), groupIDs.end(), id) != groupIDs.end())
        ++id;
    return id;
}

// The ID and the group are appended together because groupIDs and groups are matched by position.
// An entry of the structure brings its own ID along.
void ConstituentMaterials::startGroup(int index)
{
    const bool ofStructure = fromStructure && std::size_t(index) < structureMaterials.size();
    groupIDs.push_back(ofStructure ? structureMaterialIDs[std::size_t(index)] : nextGroupID());
    groups.push_back({materials[std::size_t(index)], {index}});
}

void ConstituentMaterials::assignMaterialIDs(std::vector<ConstituentMaterial> newMaterials)
{
    materials.clear();
    groups.clear();
    groupIDs.clear();
    // The structure's entries go first, so their IDs are all in groupIDs before nextGroupID has to
    // find a free one.
    if (fromStructure)
        materials = structureMaterials;
    materials.insert(materials.end(), newMaterials.begin(), newMaterials.end());

    const bool byObjectType = materialIDMode == perObjectType;
    for (int i = 0; i < int(materials.size()); ++i) {
        const ConstituentMaterial& m = materials[std::size_t(i)];
        if (i == 0 || (fromStructure && std::size_t(i) < structureMaterials.size())) {
            // The structure's own materials never merge with one another.
            startGroup(i);
        } else if (byObjectType) {
            // groups.front() exists here, since entry 0 has already started a group.
            if (shareFirstMaterialID && m == groups.front().material)
                groups.front().members.push_back(i);
            else
                startGroup(i);
        } else if (!compareManualByValue && isManual(m)) {
            // Two records named "Manual" can be equal and still stand for different property
            // values, which are not part of the record, so they stay apart unless
            // compareManualByValue is on.
            startGroup(i);
        } else {
            // The search covers the structure's groups too, so a new material equal to one already
            // in the structure takes over its ID.
            auto match = std::find_if(groups.begin(), groups.end(),
                                      [&](const MaterialGroup& g) { return g.material == m; });
            if (match != groups.end())
                match->members.push_back(i);
            else
                startGroup(i);
        }
    }

    // Example: with the structure IDs 0 and 3 and two equal new materials unlike both, grouping by
    // material gives the IDs 0, 3, 1, 1.
    materialIDs.assign(materials.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (int member : groups[g].members)
            materialIDs[std::size_t(member)] = groupIDs[g];
    }
}

// ids has to run parallel to newMaterials, because materialsByID uses a position in the one list
// as index into the other. The groups stay empty afterwards.
void ConstituentMaterials::setMaterials(std::vector<ConstituentMaterial> newMaterials,
                                        std::vector<std::int32_t> ids)
{
    materials.clear();
    materialIDs.clear();
    groups.clear();
    groupIDs.clear();
    if (fromStructure) {
        materials = structureMaterials;
        materialIDs = structureMaterialIDs;
    }
    materials.insert(materials.end(), newMaterials.begin(), newMaterials.end());
    materialIDs.insert(materialIDs.end(), ids.begin(), ids.end());
}

bool ConstituentMaterials::checkMaterialIDLimit(QString& message) const
{
    // Groups are counted, not entries: 20 entries that share 5 IDs need 5. The structure's own
    // groups count as well.
    if (qsizetype(availableMaterialIDs) < qsizetype(groups.size())) {
        message = QStringLiteral("One cannot use more than the ") + QString::number(availableMaterialIDs) +
                  QStringLiteral(" available material IDs.\n");
        if (materialIDMode == perObjectType) {
            message += QStringLiteral(
                "Switch the 'MaterialIDMode' to 'MaterialIDPerMaterial' to reduce the number of used material "
                "IDs.\nFor 'MaterialIDPerMaterial' e.g. all 'Glass' materials get the same material ID");
            message += compareManualByValue
                           ? QStringLiteral(".")
                           : QStringLiteral("\n(each 'Manual' material gets a separate material ID).\n");
        }
        return false;
    }
    // The cast turns a negative ID into a large number, so -1 fails the same test as 16.
    for (std::int32_t id : materialIDs) {
        if (std::uint32_t(id) > 15u) {
            message = QStringLiteral("The materil ID for a constituent material must be in the range from 0 to 15.");
            return false;
        }
    }
    return true;
}

MaterialTable ConstituentMaterials::materialsByID() const
{
    MaterialTable table;
    for (int id = 0; id < materialIdCount; ++id) {
        auto it = std::find(materialIDs.begin(), materialIDs.end(), id);
        if (it != materialIDs.end())
            table[std::size_t(id)] = materials[std::size_t(it - materialIDs.begin())];
    }
    return table;
}

void ConstituentMaterials::writeToSettings() const
{
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    if (!host) {
        logDebug("   - no application core: the constituent materials are not recorded.\n");
        return;
    }
    MaterialTable table = materialsByID();
    SettingsMap& map = host->currentSettings();
    map.resetPrefix();
    map.push(sectionPrefix);
    // The host calls expect the section prefix to be pushed. The changed IDs are collected first
    // and their property blocks written after the data-base check, which may turn a record into
    // "Manual"; the core then gets the table in that final form.
    const MaterialIdSet changed = host->updateMaterialsInMap(map, table);
    host->updateConstituentMaterialsFromDataBase(map, table);
    host->writeConstituentMaterials(map, table, changed);
    map.pop(1);
    host->setConstituentMaterials(table);
}

std::int32_t firstUnusedMaterialID(std::vector<std::int32_t> ids)
{
    // The loop can stop at 14, because 15 is the answer both when it is free and when nothing is.
    for (std::int32_t id = 1; id < 15; ++id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            return id;
    }
    return 15;
}

void setConstituentMaterial(int id, const ConstituentMaterial& material)
{
    ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance();
    if (!host) {
        logDebug("   - no application core: the constituent material is not recorded.\n");
        return;
    }
    MaterialTable table;
    for (int i = 0; i < materialIdCount; ++i)
        table[std::size_t(i)] = host->constituentMaterial(i);
    // The range test stands before the table access, and an unchanged material ends here without
    // touching the settings.
    if (id < 0 || id >= materialIdCount || table[std::size_t(id)] == material)
        return;

    SettingsMap& map = host->currentSettings();
    map.resetPrefix();
    map.push(sectionPrefix);
    table[std::size_t(id)] = material;
    // write may change the names in the record, so it works on a copy, and the table keeps the
    // material as given for the data-base check.
    ConstituentMaterial written = material;
    written.write(map, materialKey(id));
    host->updateConstituentMaterialsFromDataBase(map, table);
    MaterialIdSet ids;
    ids.set(std::size_t(id));
    host->writeConstituentMaterials(map, table, ids);
    map.pop(1);
    // The record as the data-base check left it, so that the core and the
    // settings agree.
    setStructureMaterial(id, table[std::size_t(id)]);
}

void setStructureMaterial(int id, const ConstituentMaterial& material)
{
    if (ConstituentMaterialsHost* host = ConstituentMaterialsHost::instance())
        host->setConstituentMaterial(id, material);
}

}  // namespace tessaro
