/*
 * Builds a set of regions that do not share volume out of overlapping object surfaces. Each added
 * surface is tested against the regions so far, the triangles that cut each other are traced and
 * retriangulated, and the resulting patches are sorted into object regions (list 0) and overlap
 * regions (list 1). The box goes through the same steps to clip the regions and form the pore
 * space. Within a step the order is fixed: search, split by marks, trace, retriangulate, empty the
 * regions, recompose. The searches and retriangulations run in parallel, while merging and
 * recomposing stay serial.
 */
#include "modules/skeletons/composer/RegionComposer.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/mesh/MeshTolerance.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/StructureHost.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>

namespace tessaro {

using namespace meshvec;

namespace {

// Runs body(i) for every i in [0, n) on the OpenMP threads. The first
// exception a thread throws (a failed allocation, say) is rethrown on the
// calling thread once the loop is done, not let out through the thread.
template <class Body>
void forEachInParallel(std::int64_t n, Body&& body)
{
    std::exception_ptr failure;
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < n; ++i) {
        try {
            body(i);
        } catch (...) {
#pragma omp critical(composer_loop_failure)
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

using MeshPtr = std::unique_ptr<ComposerMesh>;

// The hit and kept parts of one region for one insertion or box cut.
struct RegionWork
{
    // One bit per region face, 32 to a word, set for faces that the inserted surface cuts.
    std::vector<std::uint32_t> marks;
    MeshPtr hit = std::make_unique<ComposerMesh>();
    MeshPtr kept = std::make_unique<ComposerMesh>();
    // One list of lines per face of hit, in the order of hit's faces and not the region's.
    CutLists cuts;
    ComposerSoup retriangulated;
    bool cut() const { return hit->faceCount() > 0; }
};

// An empty soup gives an empty mesh and never null, so callers can ask for its face count without
// a check.
MeshPtr buildPart(const ComposerSoup& soup)
{
    auto mesh = std::make_unique<ComposerMesh>();
    if (!soup.triangles.empty())
        mesh->build(soup, true, -1.0);
    return mesh;
}

ComposerTriangle composerFaceTriangle(const ComposerMesh& m, std::size_t f)
{
    ComposerTriangle t;
    m.getTriangle(f, t.p0, t.p1, t.p2);
    return t;
}

// Face 70 lands in word 2 at bit 6. Relaxed order is enough, because the marks are read only after
// the parallel loop has joined.
void setMark(std::vector<std::uint32_t>& marks, std::size_t f)
{
    // Triangles of different threads can hit faces whose bits share a word.
    std::atomic_ref<std::uint32_t>(marks[f / 32]).fetch_or(std::uint32_t(1) << (f % 32), std::memory_order_relaxed);
}

bool isMarked(const std::vector<std::uint32_t>& marks, std::size_t f)
{
    return (marks[f / 32] >> (f % 32)) & 1u;
}

// Marked faces into the hit part, the others into the kept part, which is
// built only when something is marked.
void splitByMarks(const ComposerMesh& region, RegionWork& w)
{
    ComposerSoup hit, kept;
    for (std::size_t f = 0; f < region.faceCount(); ++f)
        (isMarked(w.marks, f) ? hit : kept).addTriangle(composerFaceTriangle(region, f), -1);
    w.hit = buildPart(hit);
    if (!hit.triangles.empty())
        w.kept = buildPart(kept);
    w.cuts.assign(w.hit->faceCount(), {});
}

// The split of a surface's triangles into those that cut a marked region face
// and the rest; fills marks. prune skips regions and triangles by their boxes.
void searchHits(const ComposerSoup& surface, MeshList<double> (&lists)[2], std::vector<RegionWork> (&work)[2],
                bool prune, ComposerSoup& hitList, ComposerSoup& keptList)
{
    const BoundingBox surfaceBox = BoundingBox::fromCorners(surface.getMin(), surface.getMax());
    const std::int64_t n = static_cast<std::int64_t>(surface.triangles.size());
    // Bytes rather than vector<bool>, whose packed bits would make threads writing neighbouring
    // triangles race on one word.
    std::vector<std::uint8_t> hits(static_cast<std::size_t>(n), 0);
    forEachInParallel(n, [&](std::int64_t t) {
        const ComposerTriangle& tri = surface.triangles[static_cast<std::size_t>(t)];
        const BoundingBox triBox = BoundingBox::fromCorners(tri.minCorner(), tri.maxCorner());
        bool any = false;
        for (int L = 0; L < 2; ++L)
            for (std::size_t i = 0; i < work[L].size(); ++i) {
                const ComposerMesh& region = *lists[L].getMesh(static_cast<int>(i));
                // A triangle is skipped for a region when the whole surface or the triangle itself
                // misses the region's box; createPoreSpace turns this off and tests every pair.
                if (prune) {
                    const BoundingBox regionBox = BoundingBox::fromCorners(region.getMin(), region.getMax());
                    if (!surfaceBox.overlaps(regionBox) || !regionBox.overlaps(triBox))
                        continue;
                }
                // No early exit after the first hit: every face the triangle cuts needs its mark,
                // as unmarked faces go to the kept part and are never traced.
                for (std::size_t f = 0; f < region.faceCount(); ++f)
                    if (trianglesCut(tri, composerFaceTriangle(region, f))) {
                        setMark(work[L][i].marks, f);
                        any = true;
                    }
            }
        hits[static_cast<std::size_t>(t)] = any;
    });
    // Appended in triangle order, so the parts do not depend on the threads.
    for (std::int64_t t = 0; t < n; ++t)
        (hits[static_cast<std::size_t>(t)] ? hitList : keptList)
            .addTriangle(surface.triangles[static_cast<std::size_t>(t)], -1);
}

void retriangulateRegions(const RegionComposer& composer, std::vector<RegionWork>& work, int list)
{
    const std::int64_t n = static_cast<std::int64_t>(work.size());
    forEachInParallel(n, [&](std::int64_t i) {
        RegionWork& w = work[static_cast<std::size_t>(i)];
        if (w.cut())
            w.retriangulated = composer.retriangulateCutFaces(*w.hit, w.cuts, RegionId{list, static_cast<std::int32_t>(i)});
    });
    // Merging sets the shared tolerance bounds, so it waits for the loop.
    for (RegionWork& w : work)
        if (w.cut())
            w.kept->merge(w.retriangulated);
}

}  // namespace

// Both comparisons are strict, so boxes that only touch do not overlap: for [0,1] and [1,2] the
// test 1 < 1 fails.
bool BoundingBox::overlaps(const BoundingBox& o) const
{
    const auto axis = [](double lo, double ext, double olo, double oext) {
        return lo < olo + oext && olo < lo + ext;
    };
    return axis(lower.x, extent.x, o.lower.x, o.extent.x) && axis(lower.y, extent.y, o.lower.y, o.extent.y) &&
           axis(lower.z, extent.z, o.lower.z, o.extent.z);
}

// Each entry must hold nine coordinates, x, y and z for the three corners in turn.
ComposerSoup makeScaledTriangleList(std::vector<TriangleListEntry> triangles, double scale)
{
    ComposerSoup soup;
    for (const TriangleListEntry& e : triangles) {
        const std::vector<double>& c = e.coordinates;
        soup.addTriangle(ComposerTriangle(Vec3<double>(c[0] * scale, c[1] * scale, c[2] * scale),
                                          Vec3<double>(c[3] * scale, c[4] * scale, c[5] * scale),
                                          Vec3<double>(c[6] * scale, c[7] * scale, c[8] * scale)),
                         -1);
    }
    return soup;
}

RegionComposer::RegionComposer() : m_triangulate(defaultTriangulator()) {}

// The given object number is not used; the region's number is the composer's own count of added
// surfaces.
void RegionComposer::addObject(std::vector<TriangleListEntry> triangles, int objectNumber, double scale)
{
    (void)objectNumber;
    const ComposerSoup surface = makeScaledTriangleList(std::move(triangles), scale);
    addSurface(surface);
}

// Inserts a closed surface as a new object region. Where it meets existing regions, the shared
// volume moves to new overlap regions and both partners keep only what is left of them. Older
// overlap regions in list 1 are cut in the same way as object regions.
void RegionComposer::addSurface(const ComposerSoup& surface)
{
    const Vec3<double> sLo = surface.getMin(), sHi = surface.getMax();
    const Vec3<double> rLo = m_regions[0].getMin(), rHi = m_regions[0].getMax();
    // One low and one high value across all three axes, over the surface and the object regions.
    // They are set before the search, outside the parallel loops that run the tolerance tests.
    meshCoordLow = std::min({sLo.x, sLo.y, sLo.z, rLo.x, rLo.y, rLo.z});
    meshCoordHigh = std::max({sHi.x, sHi.y, sHi.z, rHi.x, rHi.y, rHi.z});
    // filePatch collects the new region's interface patches here, so leftovers of the last
    // insertion must go first.
    m_scratch.clear();
    ProgressScope progress(QStringLiteral("Object number:") + QString::number(m_objectCounter), 4);
    ProgressData& data = ProgressData::instance();

    // Hit search.
    data.setValue(1);
    logDebug("searching intersecting triangles\n");
    std::vector<RegionWork> work[2];
    for (int L = 0; L < 2; ++L) {
        work[L].resize(m_regions[L].size());
        // Rounded up to whole words: 33 faces take two words, and an empty region takes none.
        for (std::size_t i = 0; i < work[L].size(); ++i)
            work[L][i].marks.assign((m_regions[L].getMesh(static_cast<int>(i))->faceCount() + 31) / 32, 0);
    }
    ComposerSoup hitList, keptList;
    searchHits(surface, m_regions, work, true, hitList, keptList);
    MeshPtr newKept = buildPart(keptList);
    MeshPtr newHit = buildPart(hitList);

    // Cut tracing.
    data.setValue(2);
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i)
            splitByMarks(*m_regions[L].getMesh(static_cast<int>(i)), work[L][i]);
    logDebug("tracing cuts of triangles iteration:%d\n", m_objectCounter);
    CutLists newCuts(newHit->faceCount());
    const RegionId inserted{-1, -1};
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i) {
            RegionWork& w = work[L][i];
            if (!w.cut())
                continue;
            const RegionId id{L, static_cast<std::int32_t>(i)};
            // Traced in both directions, since each mesh needs the lines listed by its own faces.
            // newCuts collects the lines from all regions, while w.cuts holds just those of its
            // region.
            traceMeshCuts(*newHit, *w.hit, inserted, id, newCuts);
            traceMeshCuts(*w.hit, *newHit, id, inserted, w.cuts);
        }

    // Retriangulation.
    logDebug("retriangulating triangles iteration:%d\n", m_objectCounter);
    newKept->merge(retriangulateCutFaces(*newHit, newCuts, inserted));
    for (int L = 0; L < 2; ++L)
        retriangulateRegions(*this, work[L], L);
    // Cut regions can be emptied now because their faces live on in hit and kept. Recomposition
    // fills the same slots again, which keeps the region indices stable.
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i)
            if (work[L][i].cut())
                m_regions[L][static_cast<int>(i)] = std::make_unique<ComposerMesh>();
    m_regionMap.clear();
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i)
            if (work[L][i].cut()) {
                // Reserves one overlap region per cut region: if region {0, 2} is cut while three
                // overlaps exist, its entry is {1, 3}. The loops run over work, which still has
                // the old sizes, so the overlaps added here are not visited.
                m_regionMap[RegionId{L, static_cast<std::int32_t>(i)}] =
                    RegionId{1, static_cast<std::int32_t>(m_regions[1].size())};
                m_regions[1].addMesh(std::make_unique<ComposerMesh>());
            }

    // Recomposition.
    data.setValue(3);
    logDebug("recomposing iteration:%d\n", m_objectCounter);
    const std::int32_t newIndex = m_objectCounter;
    // The slot must exist before recomposition, because patches are merged straight into it.
    m_regions[0].addMesh(std::make_unique<ComposerMesh>());
    ++m_objectCounter;
    if (newHit->faceCount() > 0) {
        splitAlongCuts(newCuts, *newKept);
        recomposeRegion(newCuts, *newKept, 0, newIndex);
    } else {
        // Without a hit triangle nothing was cut, and the surface becomes the region as it is.
        m_regions[0][newIndex] = std::move(newKept);
    }
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i) {
            RegionWork& w = work[L][i];
            if (!w.cut())
                continue;
            splitAlongCuts(w.cuts, *w.kept);
            recomposeRegion(w.cuts, *w.kept, L, static_cast<std::int32_t>(i));
        }
    // Has to follow the loop above, in which filePatch puts the flipped patches of the old regions
    // into m_scratch. They close the new region where the old ones were taken out of it.
    slot(0, newIndex).merge(removeDoubleTriangles(m_scratch));
    data.setValue(4);
}

// Clips all regions to the box and gathers the pore space from the outer parts of the box surface
// and the reversed region surfaces. No overlap regions arise here, so m_regionMap plays no part. A
// pore space from an earlier call is replaced.
void RegionComposer::createPoreSpace(const ComposerSoup& box)
{
    m_poreSpace = std::make_unique<ComposerSoup>();
    ProgressScope progress(QStringLiteral("Creating Porespace"), 4);
    ProgressData& data = ProgressData::instance();
    data.setValue(1);

    logDebug("searching intersecting triangles\n");
    std::vector<RegionWork> work[2];
    for (int L = 0; L < 2; ++L) {
        work[L].resize(m_regions[L].size());
        for (std::size_t i = 0; i < work[L].size(); ++i)
            work[L][i].marks.assign((m_regions[L].getMesh(static_cast<int>(i))->faceCount() + 31) / 32, 0);
    }
    ComposerSoup boxHitList, boxKeptList;
    searchHits(box, m_regions, work, false, boxHitList, boxKeptList);
    MeshPtr boxKept = buildPart(boxKeptList);
    MeshPtr boxHit = buildPart(boxHitList);
    data.setValue(2);
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i)
            splitByMarks(*m_regions[L].getMesh(static_cast<int>(i)), work[L][i]);

    logDebug("tracing cuts of triangles for boundary\n");
    const RegionId boxId{-2, -2};
    CutLists boxCuts(boxHit->faceCount());
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i) {
            RegionWork& w = work[L][i];
            if (!w.cut())
                continue;
            const RegionId id{L, static_cast<std::int32_t>(i)};
            traceMeshCuts(*boxHit, *w.hit, boxId, id, boxCuts);
            traceMeshCuts(*w.hit, *boxHit, id, boxId, w.cuts);
        }

    logDebug("retriangulating triangles boundary\n");
    boxKept->merge(retriangulateCutFaces(*boxHit, boxCuts, boxId));
    for (int L = 0; L < 2; ++L)
        retriangulateRegions(*this, work[L], L);
    // Only slots that will be filled again are replaced. An uncut region with faces is left as it
    // stands.
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i)
            if (work[L][i].cut() || m_regions[L].getMesh(static_cast<int>(i))->faceCount() == 0)
                m_regions[L][static_cast<int>(i)] = std::make_unique<ComposerMesh>();
    data.setValue(3);

    logDebug("recomposing boundary\n");
    // The box patches go first: filePatch caps the emptied regions with them, and clipRegionToBox
    // then adds the regions' own inner patches to the same slots.
    if (boxHit->faceCount() > 0) {
        splitAlongCuts(boxCuts, *boxKept);
        recomposeRegion(boxCuts, *boxKept, -2, -2);
    } else {
        // No box triangle cuts a region, so the whole box surface bounds the pore space.
        m_poreSpace->append(box, true);
    }
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < work[L].size(); ++i) {
            RegionWork& w = work[L][i];
            const std::int32_t index = static_cast<std::int32_t>(i);
            if (w.cut()) {
                splitAlongCuts(w.cuts, *w.kept);
                clipRegionToBox(w.cuts, *w.kept, L, index);
            } else if (slot(L, index).faceCount() == 0) {
                m_regions[L][index] = std::move(w.kept);
            }
        }
    // A region's outer surface is an inner wall of the pore space, hence the flip. It works on a
    // copy and leaves the region as it is. Overlap regions are included, so interfaces between
    // regions and the box caps arrive in both orientations before the double triangles are
    // handled.
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < m_regions[L].size(); ++i) {
            ComposerSoup reversed = m_regions[L].getMesh(static_cast<int>(i))->toSTLmesh();
            reversed.flip();
            m_poreSpace->append(std::move(reversed), true);
        }
    *m_poreSpace = removeDoubleTriangles(*m_poreSpace);
    data.setValue(4);
}

// Works on triangle copies of all regions and rebuilds the meshes at the end. The pore space is
// not touched, so a collapse after createPoreSpace would leave it with the old interfaces.
void RegionComposer::collapseShortEdges(double fraction)
{
    std::vector<ComposerSoup> soups[2];
    for (int L = 0; L < 2; ++L) {
        const std::int64_t n = static_cast<std::int64_t>(m_regions[L].size());
        soups[L].resize(static_cast<std::size_t>(n));
        forEachInParallel(n, [&](std::int64_t i) {
            soups[L][static_cast<std::size_t>(i)] = m_regions[L].getMesh(static_cast<int>(i))->toSTLmesh();
        });
    }
    for (int L = 0; L < 2; ++L)
        for (ComposerSoup& own : soups[L]) {
            // Serial on purpose: each region is collapsed after the edges of those before it have
            // already been applied to it, so the result depends on the region order.
            const ComposerSoup::EdgeList collapsed = own.collapseShortEdges(fraction);
            if (collapsed.empty())
                continue;
            // The same edges in every region keep shared interfaces identical.
            for (int L2 = 0; L2 < 2; ++L2)
                for (ComposerSoup& other : soups[L2])
                    other.collapseEdges(collapsed);
        }
    for (int L = 0; L < 2; ++L) {
        const std::int64_t n = static_cast<std::int64_t>(m_regions[L].size());
        forEachInParallel(n, [&](std::int64_t i) {
            ComposerSoup& soup = soups[L][static_cast<std::size_t>(i)];
            if (!soup.triangles.empty())
                soup.computeBoundingBox();
            // A region that lost all its triangles stays in the list as an empty mesh, so the
            // indices still match the objects and their materials.
            m_regions[L][static_cast<int>(i)] = buildPart(soup);
        });
    }
}

// Returns the object regions in the order they were added, then the overlap regions, then the pore
// space if there is one. objectMaterials needs an entry for each object region, and surplus
// entries are ignored.
std::unique_ptr<MeshList<double>> RegionComposer::toMeshList(const std::vector<int>& objectMaterials,
                                                             int overlapMaterial) const
{
    auto list = std::make_unique<MeshList<double>>();
    for (int L = 0; L < 2; ++L)
        for (std::size_t i = 0; i < m_regions[L].size(); ++i) {
            // Material and normals are set on a copy, so the composer can go on and be exported
            // again.
            auto mesh = std::make_unique<ComposerMesh>(*m_regions[L].getMesh(static_cast<int>(i)));
            mesh->updateNormals();
            if (L == 0) {
                if (i >= objectMaterials.size())
                    throw std::runtime_error("object region " + std::to_string(i) + " has no material ID (" +
                                             std::to_string(objectMaterials.size()) + " given)");
                // Materials are kept in 16 bits, so 65537 would be stored as 1.
                mesh->material = static_cast<std::uint16_t>(objectMaterials[i] & 0xffff);
            } else {
                mesh->material = static_cast<std::uint16_t>(overlapMaterial & 0xffff);
            }
            list->addMesh(std::move(mesh));
        }
    if (m_poreSpace) {
        auto mesh = buildPart(*m_poreSpace);
        mesh->material = 0;
        list->addMesh(std::move(mesh));
    }
    return list;
}

// Takes the materials from the current structure host. Without a domain there, the overlap
// material is that of a default Domain.
std::unique_ptr<MeshList<double>> RegionComposer::toMeshList() const
{
    const StructureHost& host = StructureHost::current();
    const Domain* domain = host.getDomain();
    return toMeshList(host.getTADMaterialIDs(), domain ? domain->OverlapMaterialID : Domain().OverlapMaterialID);
}

}  // namespace tessaro
