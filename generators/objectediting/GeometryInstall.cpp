/*
 * Exchanges an analytic geometry with the core: setAsCurrent hands over copies of the objects, the
 * IDs and a domain, copyCoreStats fetches a copy of the voxel statistics, and changeVoxelLength
 * rescales the geometry to another voxel size.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/VoxelStacks.h"

namespace tessaro {

namespace {

constexpr int kNoObjects = 2;

}  // namespace

void TadGeometry::setAsCurrent(int state, std::unique_ptr<VoxelStacks> statistics) const
{
    StructureHost& core = StructureHost::current();
    core.clearTAD();
    if (state == kNoObjects)
        return;
    // The core takes ownership, so it gets clones and this const geometry keeps its own objects.
    std::vector<std::unique_ptr<BaseTAD>> clones;
    clones.reserve(objects.size());
    for (const auto& o : objects)
        clones.push_back(o->clone());
    // A geometry without a domain of its own keeps the one the core rebuilt.
    const Domain* source = domain ? domain.get() : core.getDomain();
    StructureHost::current().setCurrentTad(std::move(clones), materialIds, source ? std::make_unique<Domain>(*source) : nullptr, state);
    if (statistics)
        core.setTADStats(std::move(statistics));
}

std::unique_ptr<VoxelStacks> TadGeometry::copyCoreStats()
{
    const StructureHost& core = StructureHost::current();
    const VoxelStacks* stats = core.getTADStats();
    const Domain* coreDomain = core.getDomain();
    if (!stats || !coreDomain)
        return nullptr;
    auto copy = std::make_unique<VoxelStacks>(coreDomain->getNX(), coreDomain->getNY(), coreDomain->getNZ());
    copy->add(*stats);
    return copy;
}

bool TadGeometry::changeVoxelLength(double h, QString& errorText)
{
    const double old = domain ? domain->voxelLength() : 0.0;
    // Written as negated comparisons so that NaN is refused as well; a missing domain arrives here
    // as old = 0.
    if (!allResizable || !(old > 0.0) || !(h > 0.0)) {
        errorText += QStringLiteral("Not all objects can be moved.\n");
        return false;
    }
    const double f = h / old;
    domain->setVoxelLength(h);
    for (auto& o : objects) {
        // The translation carries the position along by the same factor as the size: from h = 1 to
        // 2, f is 2, and an object whose position is then x = 10 moves by 10 to 20.
        o->scale(f);
        const Vec3<double> p = o->position();
        o->translate(Vec3<double>(p.x * f - p.x, p.y * f - p.y, p.z * f - p.z));
    }
    return true;
}

}  // namespace tessaro
