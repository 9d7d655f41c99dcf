/*
 * Keeps the materials of a grid command in one ordered list: the matrix at position 0, the objects
 * from 1 on and the overlap, if there is one, at the end. read and install build the list from the
 * settings of several releases, while write, id and record take it back out of the model by
 * position. read or install therefore has to come before the lookups.
 */
#include "generators/grids/commands/GridMaterials.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

namespace tessaro {

namespace {

const QString modeKey = QStringLiteral("MaterialMode");
const QString matrixKey = QStringLiteral("MatrixMaterial");
const QString overlapKey = QStringLiteral("OverlapMaterial");

}  // namespace

void GridMaterials::read(SettingsMap& map, int release, const GridMaterialKeys& keys)
{
    const int n = static_cast<int>(keys.materialKeys.size());
    // Four object keys with an overlap give 6 records, one key without it gives 2.
    std::vector<ConstituentMaterial> records(static_cast<std::size_t>(n + 1 + (keys.hasOverlap ? 1 : 0)));
    records[0].setPore();
    for (std::size_t i = 1; i < records.size(); ++i)
        records[i].setManualSolid();
    std::vector<std::int32_t> ids(records.size(), 0);
    if (release >= Release2015) {
        // A missing mode leaves an empty text, which is read as IDs here and turned down later by
        // checkMode.
        materialMode = map.getString(modeKey, QString());
        if (byMaterial()) {
            records[0].read(map, release, matrixKey);
            for (int k = 0; k < n; ++k)
                records[std::size_t(k + 1)].read(map, release, keys.materialKeys[k]);
            if (keys.hasOverlap)
                records.back().read(map, release, overlapKey);
        } else {
            for (int k = 0; k < n; ++k)
                ids[std::size_t(k + 1)] = map.getInt(keys.idKeys[k], 0);
        }
    } else {
        materialMode = QStringLiteral("MaterialID");
        // Release2014 blocks hold the IDs under the material keys; still older ones use separate
        // names.
        const QStringList& idKeys = release == Release2014 ? keys.materialKeys : keys.oldIdKeys;
        for (int k = 0; k < n; ++k)
            ids[std::size_t(k + 1)] = map.getInt(idKeys[k], 0);
    }
    install(std::move(records), std::move(ids), keys.hasOverlap);
}

void GridMaterials::install(std::vector<ConstituentMaterial> records, std::vector<std::int32_t> ids,
                            bool hasOverlap)
{
    const std::size_t n = records.size();
    // The overlap material takes the first ID the objects leave free.
    if (!byMaterial() && hasOverlap && n >= 2 && ids.size() == n) {
        // The range skips the matrix and the overlap's own slot: of {0, 2, 4, 3, 1, 0} only 2, 4,
        // 3 and 1 count as taken.
        ids[n - 1] = firstUnusedMaterialID(std::vector<std::int32_t>(ids.begin() + 1, ids.end() - 1));
    }
    // The matrix fluid is passed on to records of type 0 and 2, so they share its name. The list
    // must hold at least the matrix.
    if (records[0].hasFluid) {
        for (ConstituentMaterial& r : records) {
            if (r.materialType == 0 || r.materialType == 2) {
                r.hasFluid = 1;
                r.fluidName = records[0].fluidName;
            }
        }
    }
    // In material mode the model assigns the IDs and the ids argument is dropped, so id() has to
    // ask the model.
    if (byMaterial())
        model.assignMaterialIDs(std::move(records));
    else
        model.setMaterials(std::move(records), std::move(ids));
}

void GridMaterials::write(SettingsMap& map, const GridMaterialKeys& keys) const
{
    map.put(modeKey, materialMode);
    std::vector<ConstituentMaterial> records = model.getMaterials();
    const std::vector<std::int32_t> ids = model.getMaterialIDs();
    const int n = static_cast<int>(keys.materialKeys.size());
    // The output has the layout that read expects from Release2015 on. The size tests stop at the
    // end of a list shorter than the keys.
    if (byMaterial()) {
        if (!records.empty())
            records[0].write(map, matrixKey);
        for (int k = 0; k < n && std::size_t(k + 1) < records.size(); ++k)
            records[std::size_t(k + 1)].write(map, keys.materialKeys[k]);
        if (keys.hasOverlap && records.size() > std::size_t(n + 1))
            records[std::size_t(n + 1)].write(map, overlapKey);
    } else {
        // The overlap ID is not written, because install works it out again.
        for (int k = 0; k < n && std::size_t(k + 1) < ids.size(); ++k)
            map.put(keys.idKeys[k], ids[std::size_t(k + 1)]);
    }
}

bool GridMaterials::checkMode(QString& errorText) const
{
    if (materialMode != QLatin1String("MaterialID") && materialMode != QLatin1String("Material")) {
        errorText = QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
        return false;
    }
    return true;
}

std::int32_t GridMaterials::id(std::size_t position) const
{
    const std::vector<std::int32_t> ids = model.getMaterialIDs();
    // A position past the end gives 0 instead of reading outside the list.
    return position < ids.size() ? ids[position] : 0;
}

ConstituentMaterial GridMaterials::record(std::size_t position) const
{
    const std::vector<ConstituentMaterial> records = model.getMaterials();
    return position < records.size() ? records[position] : ConstituentMaterial();
}

}  // namespace tessaro
