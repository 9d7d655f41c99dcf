/*
 * Derives the skeleton of a foam, its nodes, connections and faces, from a set of objects.
 * buildElevationMap turns the voxelized objects into a height map, and labelCells floods it from
 * the voxels given by seedVoxels, so that each voxel can be assigned to a cell. findNodes collects
 * the places where at least four labels meet; findTouchingNodes and findDelNodes then pick out
 * nodes that a richer neighbour covers, for removeNodes to drop. findConnections and findFaces
 * work on label sets alone, not on positions. The functions share no state: what one finds reaches
 * the next through its arguments.
 */
#include "tools/generators/foam/FoamNetwork.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/statistics/distancemap/Watershed.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <new>

namespace tessaro::foam {

using namespace vecops;

namespace {

// Integer square root of a squared voxel distance; exact for the values of a
// 32-bit map, where the double root of a perfect square can fall just below.
unsigned int floorSqrt(unsigned int v)
{
    auto r = static_cast<unsigned int>(std::sqrt(static_cast<double>(v)));
    // The products are formed in 64 bits. For v = 4294967295 the root is 65535, and 65536 * 65536
    // would wrap to 0 in 32 bits, so the second loop would run on past the root.
    while (std::uint64_t(r) * r > v)
        --r;
    while (std::uint64_t(r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// All entries of the shorter list occur in the longer one.
bool isSubset(const std::vector<std::uint32_t>& shorter, const std::vector<std::uint32_t>& longer)
{
    return std::all_of(shorter.begin(), shorter.end(), [&](std::uint32_t v) { return contains(longer, v); });
}

// Turns a map without a buffer into an exception before its values are read.
void throwIfEmpty(const void* data)
{
    if (!data)
        throw std::bad_alloc();
}

}  // namespace

// Returns squared heights and puts the largest of them into maximum; labelCells needs both from
// the same call. The height is 0 where the first distance map peaks, grows as that distance falls,
// and goes on growing with the distance in the second map. materialIDs needs an entry for each
// object.
std::unique_ptr<ElevationMap> buildElevationMap(const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                                                const std::vector<int>& materialIDs, int threads,
                                                unsigned int& maximum)
{
    const int nx = domain.getNX();
    const int ny = domain.getNY();
    const int nz = domain.getNZ();
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    {
        Voxelizer voxelizer(grid.get(), nullptr, &domain, threads);
        // The low byte of the material ID goes into the grid, so 257 is stored as 1. It has to
        // differ from 0 for the object to count in the distance maps. The object numbers start at
        // 1.
        for (std::size_t i = 0; i < objects.size(); ++i)
            voxelizer.addToVG(objects[i].get(), static_cast<unsigned char>(materialIDs[i] & 0xff),
                              static_cast<std::int32_t>(i + 1));
    }

    const NonZero<unsigned char> nonZero;
    auto d1 = std::make_unique<ElevationMap>(threads);
    d1->compute(grid.get(), domain.periodic, nonZero);
    // Swaps filled and empty voxels in place, so that the second map measures the other side of
    // the surfaces. The first map has to be computed before this.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                grid->set(x, y, z, grid->get(x, y, z) == 0 ? 1 : 0);
    auto d2 = std::make_unique<ElevationMap>(threads);
    d2->compute(grid.get(), domain.periodic, nonZero);
    throwIfEmpty(d1->data());
    throwIfEmpty(d2->data());

    const std::uint64_t n = std::uint64_t(d1->size());
    unsigned int m = 0;
    for (std::uint64_t i = 0; i < n; ++i)
        m = std::max(m, d1->at(i));
    logDebug("Max pore distance is %u (%u).\n", m, floorSqrt(m));
    const double rootM = std::sqrt(static_cast<double>(m));
    maximum = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        // With a peak of m = 100, a voxel with d1 = 36 and t = 0 gets 10 - 6 = 4, stored as 16.
        // One with d1 = 0 and t = 3 gets 10 + 3 - 1 = 12, stored as 144. Taking 1 off lets the
        // first layer, t = 1, continue at the height of the surface without a step.
        const double fall = std::trunc(rootM - std::sqrt(static_cast<double>(d1->at(i))));
        const unsigned int t = floorSqrt(d2->at(i));
        const double e = t > 0 ? fall + t - 1.0 : fall;
        // The height is a whole number and not negative, since no d1 exceeds m, so the cast loses
        // nothing. The second map is overwritten as the result; its old value at i has been read
        // by now.
        const auto e2 = static_cast<unsigned int>(e * e);
        d2->setAt(i, e2);
        maximum = std::max(maximum, e2);
    }
    logDebug("Max distance is %u (%u).\n", maximum, floorSqrt(maximum));
    return d2;
}

// Appends one voxel index per object to each of the three lists, in object order, so entry i
// belongs to object i as labelCells expects. The lists are not cleared first.
void seedVoxels(const std::vector<std::unique_ptr<BaseTAD>>& objects, const Domain& domain,
                std::vector<std::int32_t>& xs, std::vector<std::int32_t>& ys, std::vector<std::int32_t>& zs)
{
    const double h = domain.voxelLength();
    const std::int32_t n[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    std::vector<std::int32_t>* out[3] = {&xs, &ys, &zs};
    for (const auto& object : objects) {
        const V3 p = object->position();
        for (int axis = 0; axis < 3; ++axis) {
            // Reduced by whole periods at once: a far-away point costs no loop.
            long long i = std::llround(p[axis] / h);
            // The guard avoids a remainder by zero. In C++ a remainder takes the sign of the
            // dividend: on 100 voxels, 250 becomes 50, while -3 stays -3 and needs the period
            // added to become 97.
            if (n[axis] > 0) {
                i %= n[axis];
                if (i < 0)
                    i += n[axis];
            }
            out[axis]->push_back(static_cast<std::int32_t>(i));
        }
    }
}

// Object i marks its seed voxel with label 3 + i, so the first object owns label 3, and the
// watershed then works on this same grid. The coordinate lists need at least objectCount entries,
// each inside the grid. If two objects share a voxel, the later label replaces the earlier one.
std::unique_ptr<VG32> labelCells(const ElevationMap& map, unsigned int maximum, const Domain& domain,
                                 std::size_t objectCount, const std::vector<std::int32_t>& xs,
                                 const std::vector<std::int32_t>& ys, const std::vector<std::int32_t>& zs)
{
    auto labels = std::make_unique<VG32>(domain.getNX(), domain.getNY(), domain.getNZ());
    for (std::size_t i = 0; i < objectCount; ++i)
        labels->set(xs[i], ys[i], zs[i], static_cast<unsigned int>(3 + i));
    Watershed watershed(map, domain.periodic, static_cast<int>(maximum), static_cast<int>(objectCount));
    QString message;
    watershed.run(*labels, message, false);
    return labels;
}

// Looks at each voxel with its up to 26 neighbours and gathers the different labels. Voxels that
// see exactly the same set of labels feed one node, wherever they lie, so a node can hold many
// positions. Ids count from 1 in the order in which the sets are first met.
std::vector<FoamNode> findNodes(const VG32& labels, const Domain& domain)
{
    const int n[3] = {labels.nx(), labels.ny(), labels.nz()};
    const double h = domain.voxelLength();
    std::vector<FoamNode> nodes;
    std::map<std::vector<std::uint32_t>, std::size_t> byLabels;
    std::vector<std::uint32_t> seen;
    // Wraps c once on a periodic axis; -1 for a neighbour outside the grid,
    // which is not read.
    const auto wrap = [&](int c, int axis) {
        if (c < 0)
            return domain.periodic[std::size_t(axis)] ? c + n[axis] : -1;
        if (c >= n[axis])
            return domain.periodic[std::size_t(axis)] ? c - n[axis] : -1;
        return c;
    };
    for (int x = 0; x < n[0]; ++x) {
        for (int y = 0; y < n[1]; ++y) {
            for (int z = 0; z < n[2]; ++z) {
                const std::uint32_t e = labels.get(x, y, z);
                seen.clear();
                V3 last;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int ux = wrap(x + dx, 0);
                    if (ux < 0)
                        continue;
                    for (int dy = -1; dy <= 1; ++dy) {
                        const int uy = wrap(y + dy, 1);
                        if (uy < 0)
                            continue;
                        for (int dz = -1; dz <= 1; ++dz) {
                            const int uz = wrap(z + dz, 2);
                            // The comparison uses wrapped indices: on a periodic axis of one
                            // voxel, a step leads back to the voxel itself.
                            if (uz < 0 || (ux == x && uy == y && uz == z))
                                continue;
                            last = V3(ux * h, uy * h, uz * h);
                            const std::uint32_t c = labels.get(ux, uy, uz);
                            if (c != e && c != 0 && !contains(seen, c))
                                seen.push_back(c);
                        }
                    }
                }
                // The voxel's own label was kept out of the search above, so it enters the list
                // once.
                seen.push_back(e);
                // Three cells meet along a line, and it takes a fourth to mark a point on it.
                if (seen.size() < 4)
                    continue;
                // Sorting makes the list a key that does not depend on the order of the search.
                // The falling order is also relied on by findFaces, which takes the earlier of two
                // labels as the higher one.
                std::sort(seen.begin(), seen.end(), std::greater<>());
                const auto found = byLabels.find(seen);
                if (found == byLabels.end()) {
                    FoamNode node;
                    // The id is the index plus 1 at this moment; once removeNodes has run, the two
                    // can differ, so later steps look nodes up by id.
                    node.id = static_cast<std::int32_t>(nodes.size() + 1);
                    node.labels = seen;
                    node.positions.push_back(last);
                    byLabels.emplace(seen, nodes.size());
                    nodes.push_back(std::move(node));
                } else {
                    nodes[found->second].positions.push_back(last);
                }
            }
        }
    }
    logDebug("Number of Nodes: %lu.\n", static_cast<unsigned long>(nodes.size()));
    return nodes;
}

// Reports two nodes as touching when any position of one lies within a voxel diagonal of any
// position of the other, across the periodic boundary too. The pairs hold ids, the smaller first,
// and each pair appears once because j is greater than i.
std::vector<FoamTouchingPair> findTouchingNodes(const std::vector<FoamNode>& nodes, const Domain& domain)
{
    const V3 L = domain.lengths();
    const double h = domain.voxelLength();
    const double reach2 = 3.0 * h * h;
    // sqrt(3) h itself counts as touching; the margin takes rounding of the
    // periodic shift off the boundary case.
    const double limit = reach2 * (1.0 + 1e-9);
    // Shifts the difference by whole periods to at most half a period. With a period of 100 h, a
    // step from 0 to 99 h counts as -h.
    const auto periodicDistance2 = [&](const V3& p, const V3& q) {
        double s = 0.0;
        for (int a = 0; a < 3; ++a) {
            double d = q[a] - p[a];
            if (L[a] > 0.0) {
                while (d < -L[a] / 2)
                    d += L[a];
                while (d > L[a] / 2)
                    d -= L[a];
            }
            s += d * d;
        }
        return s;
    };
    // Positions lie on voxels; two within sqrt(3) h differ by at most one
    // voxel per axis, so they fall into the same or neighbouring bins of two
    // voxels (wrapped on every axis, as the distance is). The bins only pick
    // the candidates; the test and the pair order are those of all pairs.
    // That holds while the period is the grid's own: a domain given by a
    // length that is no whole number of voxels shifts the periodic image off
    // the voxels (8.6 h over 9 voxels brings x = 7 h to 1.6 h from x = 0,
    // three bins away), so such a domain compares all pairs.
    const std::int64_t n[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    std::int64_t bins[3];
    bool binned = h > 0.0;
    for (int a = 0; a < 3; ++a) {
        // Rounded up, so 9 voxels give 5 bins and voxel 8 has the last one to itself. At least
        // three bins are needed for the offsets -1, 0 and 1 to lead to different bins.
        bins[a] = (n[a] + 1) / 2;
        binned = binned && bins[a] >= 3 && std::fabs(L[a] - double(n[a]) * h) <= 1e-9 * L[a];
    }
    // Voxels 6 and 7 share bin 3. Adding the bin count between the two remainders brings a
    // negative bin into range as well.
    const auto binOf = [&](const V3& p, int a) {
        const std::int64_t b = std::llround(p[a] / h) / 2;
        return ((b % bins[a]) + bins[a]) % bins[a];
    };
    // Gives each bin a number of its own, as x and y stay below their bin counts: with 50 bins per
    // axis, (3, 2, 1) becomes (1 * 50 + 2) * 50 + 3 = 2603.
    const auto key = [&](std::int64_t x, std::int64_t y, std::int64_t z) { return (z * bins[1] + y) * bins[0] + x; };
    std::map<std::int64_t, std::vector<std::size_t>> nodesInBin;
    std::vector<std::vector<std::array<std::int64_t, 3>>> binsOfNode(nodes.size());
    if (binned) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            for (const V3& p : nodes[i].positions) {
                const std::array<std::int64_t, 3> b{binOf(p, 0), binOf(p, 1), binOf(p, 2)};
                // A node with several positions in one bin is entered there once.
                if (std::find(binsOfNode[i].begin(), binsOfNode[i].end(), b) != binsOfNode[i].end())
                    continue;
                binsOfNode[i].push_back(b);
                nodesInBin[key(b[0], b[1], b[2])].push_back(i);
            }
        }
    }
    std::vector<std::size_t> candidates;
    const auto collectCandidates = [&](std::size_t i) {
        candidates.clear();
        if (!binned) {
            for (std::size_t j = i + 1; j < nodes.size(); ++j)
                candidates.push_back(j);
            return;
        }
        for (const auto& b : binsOfNode[i])
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        // The offset bin lies between -1 and the bin count, so adding the count
                        // once is enough before the remainder.
                        const auto w = [&](std::int64_t c, int a) { return (c + bins[a]) % bins[a]; };
                        const auto it = nodesInBin.find(key(w(b[0] + dx, 0), w(b[1] + dy, 1), w(b[2] + dz, 2)));
                        if (it == nodesInBin.end())
                            continue;
                        for (std::size_t j : it->second)
                            if (j > i)
                                candidates.push_back(j);
                    }
        // A node can turn up through several bins. Sorting and removing repeats gives rising
        // indices, the order in which the unbinned branch lists them.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    };

    std::vector<FoamTouchingPair> pairs;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        collectCandidates(i);
        for (std::size_t j : candidates) {
            bool touching = false;
            for (const V3& p : nodes[i].positions) {
                for (const V3& q : nodes[j].positions) {
                    if (periodicDistance2(p, q) <= limit) {
                        touching = true;
                        break;
                    }
                }
                if (touching)
                    break;
            }
            if (touching)
                pairs.push_back({std::min(nodes[i].id, nodes[j].id), std::max(nodes[i].id, nodes[j].id)});
        }
    }
    logDebug("Number of Touching-Nodes: %lu.\n", static_cast<unsigned long>(pairs.size()));
    return pairs;
}

// Of two touching nodes, the one with fewer labels is reported if the other has all of its labels:
// 7 5 4 3 next to 8 7 5 4 3 gives the id of the first. Nodes with equally many labels both stay.
// An id is listed once, even if several neighbours cover the node.
std::vector<std::int32_t> findDelNodes(const std::vector<FoamNode>& nodes, const std::vector<FoamTouchingPair>& pairs)
{
    std::map<std::int32_t, const FoamNode*> index;
    for (const FoamNode& n : nodes)
        index.emplace(n.id, &n);
    const auto byId = [&](std::int32_t id) -> const FoamNode* {
        const auto it = index.find(id);
        return it == index.end() ? nullptr : it->second;
    };
    std::vector<std::int32_t> ids;
    for (const FoamTouchingPair& pair : pairs) {
        const FoamNode* a = byId(pair.smaller);
        const FoamNode* b = byId(pair.larger);
        if (!a || !b || a->labels.size() == b->labels.size())
            continue;
        const FoamNode* shorter = a->labels.size() < b->labels.size() ? a : b;
        const FoamNode* longer = shorter == a ? b : a;
        if (isSubset(shorter->labels, longer->labels) &&
            std::find(ids.begin(), ids.end(), shorter->id) == ids.end())
            ids.push_back(shorter->id);
    }
    logDebug("Number of Del-Nodes: %lu.\n", static_cast<unsigned long>(ids.size()));
    return ids;
}

// Ids that are not in the list are skipped. The remaining nodes keep their order and their ids,
// but their indices move up.
void removeNodes(const std::vector<std::int32_t>& ids, std::vector<FoamNode>& nodes)
{
    for (std::int32_t id : ids) {
        const auto it = std::find_if(nodes.begin(), nodes.end(), [id](const FoamNode& n) { return n.id == id; });
        if (it != nodes.end())
            nodes.erase(it);
    }
}

// Averages the positions after moving each to the periodic image nearest to the first one. With a
// period of 100, positions 1 and 99 become 1 and -1 and give 0, where a plain mean would give 50.
// The centre can therefore lie outside the box.
void computeNodeCentres(std::vector<FoamNode>& nodes, const Domain& domain)
{
    for (FoamNode& node : nodes) {
        if (node.positions.empty())
            continue;
        const V3 p0 = node.positions.front();
        V3 sum;
        // Taken by value, so the shift leaves the stored positions as they are.
        for (V3 p : node.positions) {
            nearestImage(p, p0, domain);
            sum += p;
        }
        node.centre = sum * (1.0 / double(node.positions.size()));
    }
}

// Links two nodes that have at least three labels in common, as three cells meet along a strut.
// Two passes then thin the links out: first those covered by a richer link at the same node, then
// those that end at a node without another link. The second pass has to count after the first,
// since removals there create new dead ends.
std::vector<FoamConnection> findConnections(const std::vector<FoamNode>& nodes)
{
    // Connections by node indices, with each node's connections in list
    // order; removal only marks, so the order of the rest stays.
    struct Candidate
    {
        std::size_t first;
        std::size_t second;
        std::vector<std::uint32_t> common;
    };
    std::vector<Candidate> candidates;
    std::vector<std::vector<std::size_t>> at(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            std::vector<std::uint32_t> common;
            for (std::uint32_t l : nodes[i].labels)
                if (contains(nodes[j].labels, l))
                    common.push_back(l);
            if (common.size() >= 3) {
                at[i].push_back(candidates.size());
                at[j].push_back(candidates.size());
                candidates.push_back({i, j, std::move(common)});
            }
        }
    }
    std::vector<bool> removed(candidates.size(), false);

    // A connection whose cells are a subset of another's at the same node
    // runs along the same strut; the richer one stays. The marks of a node
    // take effect after all its pairs.
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        // The links still standing when this node's turn comes; removals at earlier nodes count
        // already.
        std::vector<std::size_t> live;
        for (std::size_t c : at[n])
            if (!removed[c])
                live.push_back(c);
        std::vector<std::size_t> marked;
        for (std::size_t a = 0; a < live.size(); ++a) {
            for (std::size_t b = a + 1; b < live.size(); ++b) {
                const auto& la = candidates[live[a]].common;
                const auto& lb = candidates[live[b]].common;
                // Two sets of equal size both stay, even if they are the same. With 5 4 3 and 6 5
                // 4 3 the first link is marked.
                if (la.size() == lb.size())
                    continue;
                if (la.size() < lb.size() ? isSubset(la, lb) : isSubset(lb, la))
                    marked.push_back(la.size() < lb.size() ? live[a] : live[b]);
            }
        }
        for (std::size_t c : marked)
            removed[c] = true;
    }

    // Dead ends carry no load in the skeleton; a removal counts at once for
    // the nodes after it.
    std::vector<std::size_t> count(nodes.size(), 0);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (!removed[c]) {
            ++count[candidates[c].first];
            ++count[candidates[c].second];
        }
    }
    // Taking off one link can leave its other node with a single link, so a hanging chain is
    // peeled from its end. A chain that leads to lower indices needs further passes. The loop ends
    // because each repeated pass has removed at least one link.
    for (bool any = true; any;) {
        any = false;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            if (count[n] != 1)
                continue;
            // A count of 1 means one link here is still standing, so the first unremoved one is
            // it. Both end counts drop, and a pair joined by nothing else goes to 0 at both ends.
            for (std::size_t c : at[n]) {
                if (removed[c])
                    continue;
                removed[c] = true;
                --count[candidates[c].first];
                --count[candidates[c].second];
                break;
            }
            any = true;
        }
    }

    std::vector<FoamConnection> connections;
    // The label lists are moved out, so the candidates must not be read after this loop.
    for (std::size_t c = 0; c < candidates.size(); ++c)
        if (!removed[c])
            connections.push_back(
                {nodes[candidates[c].first], nodes[candidates[c].second], std::move(candidates[c].common)});
    logDebug("Number of Connections: %lu.\n", static_cast<unsigned long>(connections.size()));
    return connections;
}

// Makes a face for each pair of labels that occur together in at least three nodes, the fewest
// that can outline an area. The nodes of a face come in node-list order and are not sorted round
// its outline.
std::vector<FoamFace> findFaces(const std::vector<FoamNode>& nodes)
{
    // The nodes of each label in node-list order; the nodes of a pair of
    // labels are the merge of the two lists.
    std::map<std::uint32_t, std::vector<std::size_t>> byLabel;
    // Visiting the nodes by rising index leaves each list sorted, which set_intersection requires.
    for (std::size_t n = 0; n < nodes.size(); ++n)
        for (std::uint32_t l : nodes[n].labels)
            byLabel[l].push_back(n);
    std::vector<FoamFace> faces;
    std::map<std::pair<std::uint32_t, std::uint32_t>, bool> done;
    for (const FoamNode& node : nodes) {
        if (node.labels.size() < 2)
            continue;
        for (std::size_t a = 0; a < node.labels.size(); ++a) {
            for (std::size_t b = a + 1; b < node.labels.size(); ++b) {
                const std::uint32_t higher = node.labels[a];
                const std::uint32_t lower = node.labels[b];
                // The pair is entered before its nodes are counted, so a pair with too few nodes
                // is not tried again at the next node either.
                if (!done.emplace(std::make_pair(lower, higher), true).second)
                    continue;
                const auto& h = byLabel[higher];
                const auto& l = byLabel[lower];
                std::vector<std::size_t> both;
                std::set_intersection(h.begin(), h.end(), l.begin(), l.end(), std::back_inserter(both));
                if (both.size() < 3)
                    continue;
                FoamFace face;
                for (std::size_t n : both)
                    face.nodes.push_back(nodes[n]);
                face.lowerLabel = lower;
                face.higherLabel = higher;
                faces.push_back(std::move(face));
            }
        }
    }
    logDebug("Number of Faces: %lu.\n", static_cast<unsigned long>(faces.size()));
    return faces;
}

// Moves p in place by whole periods until it lies within half a period of r on each axis that has
// a length. With a period of 100 and r = 1, p = 99 becomes -1; a distance of exactly half a period
// is left alone.
void nearestImage(Vec3<double>& p, const Vec3<double>& r, const Domain& domain)
{
    const V3 L = domain.lengths();
    for (int a = 0; a < 3; ++a) {
        // A period of zero would never bring p closer, and the loops below would not end.
        if (!(L[a] > 0.0))
            continue;
        while (p[a] - r[a] < -L[a] / 2)
            p[a] += L[a];
        while (p[a] - r[a] > L[a] / 2)
            p[a] -= L[a];
    }
}

}  // namespace tessaro::foam
