// Cutting a mesh open along its cut lines, and filing its patches.

#include "modules/skeletons/composer/RegionComposer.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/MeshTolerance.h"

#include <cstdio>
#include <stdexcept>

namespace tessaro {

using namespace meshvec;

// The connected pieces of one cut mesh together with what is needed to decide where each goes.
// lines points into the caller's cut lists, so those must outlive the set.
struct RegionComposer::PatchSet
{
    std::vector<ComposerSoup> patches;
    // Turns false once a patch has been filed or dropped, so that no patch is handled twice when
    // several cut lines border it.
    std::vector<bool> present;
    // Per cut line (faces, then lines, in order): its line and the (patch,
    // triangle) pairs of the triangles that have its first segment as an edge.
    std::vector<const CutLine*> lines;
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> pairs;
};

namespace {

// The first corner of t that is neither a nor b.
bool oppositeCorner(const ComposerTriangle& t, const Vec3<double>& a, const Vec3<double>& b, Vec3<double>& w)
{
    for (const Vec3<double>* c : {&t.p0, &t.p1, &t.p2})
        if (!isEqual(*c, a) && !isEqual(*c, b)) {
            w = *c;
            return true;
        }
    return false;
}

}  // namespace

bool hasCornerPair(const ComposerTriangle& t, const Vec3<double>& a, const Vec3<double>& b)
{
    return t.hasPoints(a, b);
}

bool sameTriangle(const ComposerTriangle& t, const ComposerTriangle& u)
{
    return t.sameAs(u);
}

ComposerSoup removeDoubleTriangles(const ComposerSoup& soup)
{
    return soup.removeDuplicateTriangles();
}

// Severs the mesh along the cut lines by unlinking the edges on them, then regroups the faces, so
// that each side of a cut becomes its own patch. The retriangulated faces must already be merged
// in, because the cut segments have to exist as edges. A point or edge that is not found is
// reported and skipped, which leaves the mesh joined there.
void RegionComposer::splitAlongCuts(CutLists cuts, ComposerMesh& mesh) const
{
    std::vector<std::int64_t> cutEdges;
    const auto locate = [&mesh](const Vec3<double>& p) {
        std::int64_t i = mesh.findPoint(p);
        return i >= 0 ? i : mesh.findPointCoarse(p);
    };
    for (const std::vector<CutLine>& lines : cuts)
        for (const CutLine& line : lines) {
            const std::size_t n = line.points.size();
            // A closed line has one segment more than an open one: four points give the pairs 0-1,
            // 1-2, 2-3 and 3-0 when closed, and the first three when open. An empty line gives
            // none.
            const std::size_t pairs = line.closed && n > 0 ? n : (n > 0 ? n - 1 : 0);
            for (std::size_t k = 0; k < pairs; ++k) {
                if (line.closed && k == n - 1)
                    logDebug("decomposing a loop\n");
                const std::int64_t p = locate(line.points[k]);
                const std::int64_t q = locate(line.points[(k + 1) % n]);
                if (p < 0 || q < 0) {
                    std::printf("Point not found\n");
                    continue;
                }
                std::int64_t e = mesh.points[static_cast<std::size_t>(p)].edgeWith(q);
                // The star of a point on an open border is walked only part way
                // round; the other end's star then holds the edge.
                if (e < 0)
                    e = mesh.points[static_cast<std::size_t>(q)].edgeWith(p);
                if (e < 0) {
                    std::printf("Edge not found\n");
                    continue;
                }
                cutEdges.push_back(e);
                if (const std::int64_t twin = mesh.edges[static_cast<std::size_t>(e)].twin; twin >= 0)
                    cutEdges.push_back(twin);
            }
        }
    std::fflush(stdout);
    // Unlinked only after all lookups are done. Each cleared twin opens a border, and edgeWith
    // sees only part of a star there, so cutting inside the loop could hide edges still to be
    // found.
    for (std::int64_t e : cutEdges)
        mesh.edges[static_cast<std::size_t>(e)].twin = -1;
    mesh.labelComponents();
    mesh.groupFacesByComponent();
}

// list is 0 for object regions and 1 for overlap regions. The negative ids of the inserted surface
// and the box have no slot and must not get here.
ComposerMesh& RegionComposer::slot(std::int32_t list, std::int32_t index)
{
    return *m_regions[list].getMesh(index);
}

// Finds the overlap region that addSurface reserved for a region cut in the current insertion; a
// region that was not cut has no entry and throws.
ComposerMesh& RegionComposer::overlapFor(const RegionId& id)
{
    const auto it = m_regionMap.find(id);
    if (it == m_regionMap.end())
        throw std::out_of_range("invalid map<K, T> key");
    return slot(it->second.list, it->second.index);
}

// Files a patch that lies inside the other surface. For an old region A and a new surface B, the
// overlap gets A's patch inside B and B's patch inside A. Each patch also goes, flipped, to the
// other partner, where it closes the hole left by the cut-out part. A box patch is not flipped,
// since it caps the region that reaches through the box.
void RegionComposer::filePatch(CutLine cut, ComposerSoup& patch)
{
    const RegionId own = cut.own, other = cut.other;
    if (own.list == -2) {
        slot(other.list, other.index).merge(patch);
        if (m_poreSpace)
            m_poreSpace->append(patch, true);
    } else if (other.list == -1) {
        ComposerMesh& overlap = overlapFor(own);
        overlap.merge(patch);
        // Flipped only after the overlap has its copy. The turned patch waits in m_scratch until
        // addSurface merges it into the new object's region.
        patch.flip();
        m_scratch.append(patch, true);
    } else {
        ComposerMesh& overlap = overlapFor(other);
        overlap.merge(patch);
        patch.flip();
        slot(other.list, other.index).merge(patch);
    }
}

// Makes one patch per face group and notes which triangles touch the first segment of each line.
// That one segment stands for the whole line, so a line with fewer than two points gets no pairs
// and decides nothing.
RegionComposer::PatchSet RegionComposer::collectPatches(const CutLists& cuts, const ComposerMesh& mesh) const
{
    PatchSet set;
    for (const std::vector<CutLine>& lines : cuts)
        for (const CutLine& line : lines)
            set.lines.push_back(&line);
    set.pairs.resize(set.lines.size());
    set.patches.resize(mesh.faceGroups.size());
    set.present.assign(mesh.faceGroups.size(), true);
    for (std::size_t p = 0; p < mesh.faceGroups.size(); ++p)
        for (std::int32_t f : mesh.faceGroups[p]) {
            ComposerTriangle t;
            mesh.getTriangle(static_cast<std::size_t>(f), t.p0, t.p1, t.p2);
            for (std::size_t c = 0; c < set.lines.size(); ++c) {
                const std::vector<Vec3<double>>& pts = set.lines[c]->points;
                // The size before the triangle is added is the index it is about to get.
                if (pts.size() >= 2 && hasCornerPair(t, pts[0], pts[1]))
                    set.pairs[c].emplace_back(p, set.patches[p].triangles.size());
            }
            set.patches[p].addTriangle(t, -1);
        }
    return set;
}

namespace {

// For the two first pairs of a cut line: whether the far corner of each
// triangle lies on the side the cut's normal points to. Both are decided
// before either patch moves.
void sidesOfCut(const CutLine& line, const std::vector<ComposerSoup>& patches, const std::vector<bool>& present,
                const std::pair<std::size_t, std::size_t> (&pair)[2], bool (&inside)[2])
{
    const Vec3<double>& p0 = line.points[0];
    const Vec3<double>& p1 = line.points[1];
    for (int k = 0; k < 2; ++k) {
        inside[k] = false;
        if (!present[pair[k].first])
            continue;
        Vec3<double> w;
        // With p0 at the origin, a normal of (0,0,-1) and a far corner (0,1,-2) the product is 2,
        // so the triangle lies inside. A corner in the plane of the cut counts as outside.
        if (oppositeCorner(patches[pair[k].first].triangles[pair[k].second], p0, p1, w))
            inside[k] = dot(w - p0, line.normal) > 1e-8;
    }
}

}  // namespace

// Hands out the patches of a cut mesh: those on the inner side of a cut go through filePatch, the
// rest back to the mesh's own region. The region's slot must have been emptied before, as
// everything is merged into it. For the box surface, list -2, the rest goes to the pore space
// instead.
void RegionComposer::recomposeRegion(CutLists cuts, ComposerMesh& mesh, std::int32_t list, std::int32_t index)
{
    PatchSet set = collectPatches(cuts, mesh);
    for (std::size_t c = 0; c < set.lines.size(); ++c) {
        if (set.pairs[c].size() < 2)
            continue;
        const std::pair<std::size_t, std::size_t> pair[2] = {set.pairs[c][0], set.pairs[c][1]};
        bool inside[2];
        sidesOfCut(*set.lines[c], set.patches, set.present, pair, inside);
        for (int k = 0; k < 2; ++k) {
            const std::size_t p = pair[k].first;
            // Both triangles can belong to the same patch, so present is checked again for the
            // second. An outer patch stays present, because a later line may still find it inside
            // another region.
            if (!set.present[p] || !inside[k])
                continue;
            filePatch(*set.lines[c], set.patches[p]);
            set.present[p] = false;
        }
    }
    for (std::size_t p = 0; p < set.patches.size(); ++p) {
        if (!set.present[p])
            continue;
        if (list == -2) {
            if (m_poreSpace)
                m_poreSpace->append(set.patches[p], true);
        } else {
            slot(list, index).merge(set.patches[p]);
        }
    }
}

// Keeps the part of a region inside the box. Unlike recomposeRegion, the first line with two
// triangles settles both of its patches: the inner one is merged and the outer one dropped.
void RegionComposer::clipRegionToBox(CutLists cuts, ComposerMesh& mesh, std::int32_t list, std::int32_t index)
{
    PatchSet set = collectPatches(cuts, mesh);
    for (std::size_t c = 0; c < set.lines.size(); ++c) {
        if (set.pairs[c].size() < 2)
            continue;
        const std::pair<std::size_t, std::size_t> pair[2] = {set.pairs[c][0], set.pairs[c][1]};
        bool inside[2];
        sidesOfCut(*set.lines[c], set.patches, set.present, pair, inside);
        for (int k = 0; k < 2; ++k) {
            const std::size_t p = pair[k].first;
            if (!set.present[p])
                continue;
            if (inside[k])
                slot(list, index).merge(set.patches[p]);
            set.present[p] = false;
        }
    }
    // Patches that no cut line decided stay in the region.
    for (std::size_t p = 0; p < set.patches.size(); ++p)
        if (set.present[p])
            slot(list, index).merge(set.patches[p]);
}

}  // namespace tessaro
