/*
 * Voxelizes an analytic geometry into a grid, makes the result the core's current structure, and
 * edits the object list by number. voxelizeAsCurrent either builds a new grid or draws into the
 * core's own, with addObjectsToVG doing the drawing in both cases. When adding, the core's
 * objects, IDs and statistics are copied first, because its analytic data are cleared before the
 * combined set is installed. Objects and IDs are paired by index, and a missing ID counts as 0
 * where they are read one by one.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <new>

namespace tessaro {

namespace {

constexpr int kMatching = 0;
constexpr int kNoObjects = 2;

int voxelizerOverlapMode(int domainMode)
{
    return domainMode >= 0 && domainMode <= 3 ? domainMode : 0;
}

}  // namespace

bool TadGeometry::addObjectsToVG(VG& grid, VoxelStacks& stats, QString& errorText) const
{
    // The domain must exist here, as it is dereferenced below without a test; voxelizeAsCurrent
    // checks it first.
    Voxelizer voxelizer(&grid, nullptr, domain.get(),
                        std::clamp(StructureHost::current().numberOfThreads(), 1, Voxelizer::maxThreads));
    voxelizer.setOverlapMode(voxelizerOverlapMode(domain->OverlapMode));
    if (domain->OverlapMode == 3)
        voxelizer.setGivenMaterial(static_cast<unsigned>(domain->OverlapMaterialID));
    ProgressScope scope(QStringLiteral("Add TAD-Objects"), static_cast<std::int64_t>(objects.size()));
    ProgressData& progress = ProgressData::instance();
    bool hollow = false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        const int id = i < materialIds.size() ? materialIds[i] : 0;
        // Object numbers start at 1, and the IDs are cut to their low eight bits. A failure or a
        // cancel returns with the earlier objects already in the grid and stats not yet set.
        if (!voxelizer.addToVG(objects[i].get(), static_cast<unsigned char>(id & 0xff),
                               static_cast<std::int32_t>(i + 1))) {
            errorText = QStringLiteral("Could not voxelize object %1 (%2).").arg(i + 1).arg(objects[i]->typeName());
            return false;
        }
        hollow = hollow || (domain->HollowMaterialID != 0 && objects[i]->isHollow());
        if (progress.isCancelled()) {
            errorText = QStringLiteral("Cancelled.");
            return false;
        }
    }
    // The cavities come last, once all objects are in the grid, and only if some hollow object was
    // met while the domain has a nonzero HollowMaterialID.
    if (hollow)
        addCavitiesToVG(grid, *domain, objects);
    stats = voxelizer.getStacks();
    return true;
}

bool TadGeometry::voxelizeAsCurrent(bool add, QString& errorText)
{
    StructureHost& core = StructureHost::current();
    if (!domain) {
        errorText = QStringLiteral("The analytic geometry has no domain.");
        return false;
    }
    std::vector<std::unique_ptr<BaseTAD>> kept;
    std::vector<int> keptIds;
    std::unique_ptr<VoxelStacks> keptStats;
    std::unique_ptr<VG> created;
    VG* grid = nullptr;
    if (add) {
        // This is the core's own grid, so the objects are drawn straight into the current
        // structure.
        grid = core.getVG();
        if (!grid) {
            errorText = QStringLiteral("No structure in memory to add the objects to.");
            return false;
        }
        if (core.getTADState() != kNoObjects) {
            for (const BaseTAD* o : core.getTADObjects())
                kept.push_back(o->clone());
            keptIds = core.getTADMaterialIDs();
        }
        keptStats = copyCoreStats();
        // The grid's size is given by the core, so this geometry's domain takes over its voxel
        // counts, a lasting change to the member.
        if (const Domain* coreDomain = core.getDomain()) {
            if (domain->getNX() != coreDomain->getNX())
                domain->setNX(coreDomain->getNX());
            if (domain->getNY() != coreDomain->getNY())
                domain->setNY(coreDomain->getNY());
            if (domain->getNZ() != coreDomain->getNZ())
                domain->setNZ(coreDomain->getNZ());
        }
    } else {
        created = std::make_unique<VG>();
        created->resize(domain->getNX(), domain->getNY(), domain->getNZ());
        grid = created.get();
    }

    VoxelStacks accumulator;
    if (!addObjectsToVG(*grid, accumulator, errorText))
        return false;

    // Kept objects come first, new ones behind, and the IDs are joined in the same order, so that
    // the index still pairs them.
    std::vector<std::unique_ptr<BaseTAD>> all = std::move(kept);
    for (const auto& o : objects)
        all.push_back(o->clone());
    std::vector<int> ids = keptIds;
    ids.insert(ids.end(), materialIds.begin(), materialIds.end());

    std::unique_ptr<VoxelStacks> statistics;
    // When adding to a core without statistics none are set, since the accumulator knows the new
    // objects alone.
    if (keptStats || !add) {
        statistics = std::make_unique<VoxelStacks>(domain->getNX(), domain->getNY(), domain->getNZ());
        statistics->assign(accumulator);
        if (keptStats)
            statistics->add(*keptStats);
    }

    grid->gatherStatistics();
    if (!add) {
        core.setVG(std::move(created), domain->voxelLength());
    } else {
        core.notifyVGModified(false);
        core.clearTAD();
    }
    core.setCurrentTad(std::move(all), ids, std::make_unique<Domain>(*domain), kMatching);
    if (statistics)
        core.setTADStats(std::move(statistics));
    return true;
}

void TadGeometry::removeObjects(const std::set<std::uint64_t>& indices)
{
    // From the highest index down, so the lower ones stay valid.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        // Indices past the end are ignored; the set holds each index once, so no neighbour is
        // erased by a repeat.
        if (*it >= objects.size())
            continue;
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(*it));
        if (*it < materialIds.size())
            materialIds.erase(materialIds.begin() + static_cast<std::ptrdiff_t>(*it));
    }
}

void TadGeometry::edit(const std::vector<int>& remove, const std::vector<int>& recolour,
                       const std::vector<int>& replace, const std::vector<int>& newIds,
                       const std::vector<const BaseTAD*>& replacements)
{
    std::vector<std::unique_ptr<BaseTAD>> newObjects;
    std::vector<int> ids;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The lists name objects by numbers from 1. Removal wins over the other two, and when a
        // number is repeated in replace or recolour its last usable entry counts.
        const int k = static_cast<int>(i + 1);
        if (std::find(remove.begin(), remove.end(), k) != remove.end())
            continue;
        // Replacements may point into objects: the old list stays alive until the new one is
        // complete.
        const BaseTAD* source = objects[i].get();
        for (std::size_t j = 0; j < replace.size() && j < replacements.size(); ++j)
            if (replace[j] == k && replacements[j])
                source = replacements[j];
        int id = i < materialIds.size() ? materialIds[i] : 0;
        // For example, a new ID of -1 has the remainder -1 and ends as 15, while 20 ends as 4.
        for (std::size_t j = 0; j < recolour.size() && j < newIds.size(); ++j)
            if (recolour[j] == k)
                // A negative remainder is folded back into 0..15 as well.
                id = ((newIds[j] % 16) + 16) % 16;
        newObjects.push_back(source->clone());
        ids.push_back(id);
    }
    objects = std::move(newObjects);
    materialIds = std::move(ids);
}

}  // namespace tessaro
