/*
 * Builds the voxel grid of a mask as a pore layer between an inner and an outer surface. Each
 * surface is turned into triangles, then objects, then voxels, and is closed with a growing radius
 * until nothing passes it along z. The space above it is then labelled, and the two labelled grids
 * are merged voxel by voxel. The outer surface goes first, because the closing radius it needs is
 * the starting value for the inner one.
 */
#include "generators/paper/TuftGeometry.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/poreanalysis/PercolationPathFinder.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>

namespace tessaro {

namespace {

// The cell repeats in x and y; z is the direction through the mask and does not repeat.
constexpr std::array<bool, 3> kCellPeriodicity = {true, true, false};

int maskThreads()
{
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

void clearGrid(VG& grid, const Domain& domain)
{
    grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
    grid.gatherStatistics();
}

void voxelizeAll(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects)
{
    Voxelizer voxelizer(&grid, nullptr, &domain, maskThreads());
    for (const auto& object : objects)
        voxelizer.addToVG(object.get(), 1, 0);
}

// Closing of material 1 by the squared radius k, with j pore layers above and
// below so that the plate does not grow into the domain's z faces.
void closePlate(VG& grid, double k, int j)
{
    VGOperations ops(false);
    ops.embed(&grid, 0, 0, 0, 0, j, j, 0);
    // Growing 1 and then growing 0 by the same radius closes gaps while wide outlines return to
    // their place. The crop must take off the same j layers as the embedding added, or the grid
    // would change its height.
    ops.dilate(kCellPeriodicity, &grid, 1, k, -1, false, 0);
    ops.dilate(kCellPeriodicity, &grid, 0, k, -1, false, 0);
    ops.crop(&grid, 0, 0, 0, 0, j, j);
    grid.gatherStatistics();
}

// Radius (voxels) of the largest sphere that passes the materials along z.
double passingRadius(const VG& grid, std::vector<int> materials)
{
    PercolationPathFinder finder(grid, 2, kCellPeriodicity, std::move(materials), false);
    return finder.maxParticleRadius();
}

// One surface's grid: 2 above it (the pore reaching the top face, grown by
// one voxel), 0 elsewhere. k and j carry the closing radius over surfaces.
bool surfaceGrid(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                 const TuftShape& shape, double& k, int& j, bool marginForGrowth)
{
    // k is a squared radius in voxels, so it is compared with the squared diagonal of the cell:
    // 100 by 100 voxels give 20000.
    const double limit = double(domain.getNX()) * domain.getNX() + double(domain.getNY()) * domain.getNY();
    for (;;) {
        // Each round starts again from the bare objects, so that the closing uses the new radius
        // alone and does not add to the previous round's.
        clearGrid(grid, domain);
        voxelizeAll(grid, domain, objects);
        closePlate(grid, k, j);
        const double radius = passingRadius(grid, {0});
        if (radius == 0.0)
            break;
        k += 2.0;
        // The padding follows the radius: the first increase takes k from 6 to 8 and j from 14 to
        // 18. Both are references, so the larger values reach the caller.
        j = 2 + 2 * int(k);
        logDebug("   - the maximal path radius is: %lf.\n", radius);
        logDebug("   - mask not OK, increase distSq to %lf.\n", k);
        // A plate that stays open however far it is closed never will close.
        if (k > limit)
            return false;
    }
    clearGrid(grid, domain);
    voxelizeAll(grid, domain, objects);
    if (shape.pattern == QLatin1String("Staggered")) {
        const Vec3<double> l = domain.lengths();
        // The shifted objects are voxelized on top of the unshifted ones, which puts a second set
        // half a cell away in x and y. The objects themselves stay moved, so inside the loop above
        // each round would shift them further.
        for (const auto& object : objects)
            object->translate(Vec3<double>(l.x / 2.0, l.y / 2.0, 0.0));
        voxelizeAll(grid, domain, objects);
    }
    closePlate(grid, k, j);

    // Labels go into a copy, so that the grid the components were found in stays unchanged while
    // they are painted.
    VG labelled(grid);
    {
        ComponentGraph graph(grid, true, true, false, 0);
        graph.build(false);
        for (const ComponentGraph::Component& c : graph.getComponents()) {
            // Plate voxels become 3, pore connected to the top face 2, and other pore, such as the
            // space below the plate, keeps 0. Turning 3 into 0 afterwards leaves 2 as the mark for
            // above.
            if (c.colour != 0)
                graph.assignComponent(c, 3, &labelled);
            else if (graph.touchesBoundary(c, false, false, false, false, false, true))
                graph.assignComponent(c, 2, &labelled);
        }
    }
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                grid.set(x, y, z, labelled.get(x, y, z));
    VGOperations ops(false);
    ops.changeColor(&grid, 3, 0);
    if (marginForGrowth) {
        // A layer of 2 is put on both z faces while 2 grows, so it also grows inwards from the
        // bottom and top faces; the crop then removes the two layers.
        ops.embed(&grid, 0, 0, 0, 0, 1, 1, 2);
        ops.dilate(kCellPeriodicity, &grid, 2, 2.0, -1, false, 0);
        ops.crop(&grid, 0, 0, 0, 0, 1, 1);
    } else {
        ops.dilate(kCellPeriodicity, &grid, 2, 2.0, -1, false, 0);
    }
    grid.gatherStatistics();
    return true;
}

}  // namespace

std::unique_ptr<VG> createMaskGrid(const Domain& maskDomain, const BezierCurve& innerWidth,
                                   const BezierCurve& innerLength, const BezierCurve& outerWidth,
                                   const BezierCurve& outerLength, const TuftShape& shape, double voxelLength)
{
    std::vector<std::unique_ptr<BaseTAD>> inner =
        createTriangleObjects(createMaskTriangles(innerWidth, innerLength, maskDomain, shape), voxelLength);
    std::vector<std::unique_ptr<BaseTAD>> outer =
        createTriangleObjects(createMaskTriangles(outerWidth, outerLength, maskDomain, shape), voxelLength);
    // A null result means that no mask could be built: a surface without objects, one that could
    // not be closed, or a pore layer with a hole.
    if (inner.empty() || outer.empty())
        return nullptr;
    // The starting pair fits the rule used for later increases: 2 + 2 * 6 = 14.
    double k = 6.0;
    int j = 14;
    VG outerGrid;
    if (!surfaceGrid(outerGrid, maskDomain, outer, shape, k, j, true))
        return nullptr;
    auto innerGrid = std::make_unique<VG>();
    if (!surfaceGrid(*innerGrid, maskDomain, inner, shape, k, j, false))
        return nullptr;
    for (int z = 0; z < innerGrid->nz(); ++z)
        for (int y = 0; y < innerGrid->ny(); ++y)
            for (int x = 0; x < innerGrid->nx(); ++x) {
                const int o = outerGrid.get(x, y, z), i = innerGrid->get(x, y, z);
                // Not above the inner surface gives 1, above both gives 2, and above the inner but
                // not the outer gives 0, the pore layer. The inner test comes first, so 1 wins
                // where the outer grid is 2 as well. Writing in place works because each voxel
                // depends on its own two values alone.
                innerGrid->set(x, y, z, i == 0 ? 1 : (o != 0 ? 2 : 0));
            }
    innerGrid->gatherStatistics();
    // A path through 1 and 2 from one z face to the other would mean that the pore layer between
    // them is interrupted, so such a grid is refused.
    if (passingRadius(*innerGrid, {1, 2}) > 0.0)
        return nullptr;
    return innerGrid;
}

}  // namespace tessaro
