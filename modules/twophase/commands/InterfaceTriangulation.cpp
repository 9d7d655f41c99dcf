#include "modules/twophase/commands/InterfaceTriangulation.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "structure/grid/VGT.h"

#include <QElapsedTimer>

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tessaro {

namespace interface {

namespace {

constexpr int cellCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                  {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int cellEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int cellFace[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

int edgeJoining(int a, int b)
{
    for (int k = 0; k < 12; ++k)
        if ((cellEdge[k][0] == a && cellEdge[k][1] == b) || (cellEdge[k][0] == b && cellEdge[k][1] == a))
            return k;
    return -1;
}

// The faces (bits of cellFace) that hold cell edge e.
int edgeFaces(int e)
{
    int faces = 0;
    for (int f = 0; f < 6; ++f)
        for (int j = 0; j < 4; ++j)
            if (edgeJoining(cellFace[f][j], cellFace[f][(j + 1) % 4]) == e)
                faces |= 1 << f;
    return faces;
}

// The edge and triangle tables of marching cubes, derived from the cube at
// first use: bit c of a pattern is set when corner c lies above the
// iso-value. The cut edges of every face are linked into closed loops; on a
// face whose corners alternate, the corners above are cut off, as the
// classic table does at this index. The choice must not depend on the rest
// of the cell: the two cells of a face would cut it differently and leave a
// crack. No cell needs more than 5 triangles. Every loop is
// fanned, turned so that its normal points to the corners below; the
// caller's (e1, e3, e2) order then faces the corners above, the larger
// distance. That is the reverse of the classic table's order: the point and
// face curvatures of the mesh (and so the measured pressures) take their
// signs from this side.
struct CubeTables
{
    std::array<int, 256> edges{};
    std::array<std::array<signed char, 16>, 256> triangles{};
};

CubeTables buildCubeTables()
{
    CubeTables t;
    for (int pattern = 0; pattern < 256; ++pattern) {
        const auto above = [pattern](int c) { return ((pattern >> c) & 1) != 0; };
        int mask = 0;
        for (int k = 0; k < 12; ++k)
            if (above(cellEdge[k][0]) != above(cellEdge[k][1]))
                mask |= 1 << k;
        t.edges[std::size_t(pattern)] = mask;
        std::array<std::vector<int>, 12> links;
        const auto link = [&links](int a, int b) {
            links[std::size_t(a)].push_back(b);
            links[std::size_t(b)].push_back(a);
        };
        for (const auto& face : cellFace) {
            int cut[4];
            int cuts = 0;
            for (int j = 0; j < 4; ++j)
                if (above(face[j]) != above(face[(j + 1) % 4]))
                    cut[cuts++] = edgeJoining(face[j], face[(j + 1) % 4]);
            if (cuts == 2)
                link(cut[0], cut[1]);
            else if (cuts == 4)
                for (int j = 0; j < 4; ++j)
                    if (above(face[j]))
                        link(edgeJoining(face[(j + 3) % 4], face[j]), edgeJoining(face[j], face[(j + 1) % 4]));
        }
        std::array<bool, 12> seen{};
        std::size_t out = 0;
        auto& row = t.triangles[std::size_t(pattern)];
        for (int start = 0; start < 12; ++start) {
            if (!((mask >> start) & 1) || seen[std::size_t(start)])
                continue;
            std::vector<int> loop{start};
            seen[std::size_t(start)] = true;
            int previous = -1;
            int current = start;
            for (;;) {
                const std::vector<int>& next = links[std::size_t(current)];
                const int step = next[0] != previous ? next[0] : next[1];
                if (step == start)
                    break;
                loop.push_back(step);
                seen[std::size_t(step)] = true;
                previous = current;
                current = step;
            }
            // Newell's normal of the loop of edge midpoints against the sum of
            // the directions from the corner above to the corner below.
            const auto mid = [](int e, int axis) {
                return 0.5 * (cellCorner[cellEdge[e][0]][axis] + cellCorner[cellEdge[e][1]][axis]);
            };
            double normal[3] = {0, 0, 0};
            double down[3] = {0, 0, 0};
            for (std::size_t i = 0; i < loop.size(); ++i) {
                const int a = loop[i];
                const int b = loop[(i + 1) % loop.size()];
                for (int axis = 0; axis < 3; ++axis) {
                    const int u = (axis + 1) % 3;
                    const int v = (axis + 2) % 3;
                    normal[axis] += (mid(a, u) - mid(b, u)) * (mid(a, v) + mid(b, v));
                }
                const int high = above(cellEdge[a][0]) ? cellEdge[a][0] : cellEdge[a][1];
                const int low = high == cellEdge[a][0] ? cellEdge[a][1] : cellEdge[a][0];
                for (int axis = 0; axis < 3; ++axis)
                    down[axis] += cellCorner[low][axis] - cellCorner[high][axis];
            }
            if (normal[0] * down[0] + normal[1] * down[1] + normal[2] * down[2] < 0)
                std::reverse(loop.begin() + 1, loop.end());
            // A loop that crosses one face twice must not be fanned from a
            // vertex on that face: the chord would lie in the face, and the
            // neighbouring cell covers it too. Rotating keeps the orientation.
            const std::size_t n = loop.size();
            for (std::size_t s = 0; s < n; ++s) {
                bool chordOnFace = false;
                for (std::size_t j = 2; j + 1 < n; ++j)
                    chordOnFace = chordOnFace || (edgeFaces(loop[s]) & edgeFaces(loop[(s + j) % n])) != 0;
                if (!chordOnFace) {
                    std::rotate(loop.begin(), loop.begin() + std::ptrdiff_t(s), loop.end());
                    break;
                }
            }
            for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
                row[out++] = static_cast<signed char>(loop[0]);
                row[out++] = static_cast<signed char>(loop[i]);
                row[out++] = static_cast<signed char>(loop[i + 1]);
            }
        }
        std::fill(row.begin() + std::ptrdiff_t(out), row.end(), static_cast<signed char>(-1));
    }
    return t;
}

const CubeTables& cubeTables()
{
    static const CubeTables tables = buildCubeTables();
    return tables;
}

std::uint64_t fnv1a(const std::array<std::int32_t, 3>& p)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::int32_t v : p) {
        const std::uint32_t u = std::uint32_t(v);
        for (int byte = 0; byte < 4; ++byte) {
            h ^= (u >> (8 * byte)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Room for n values in list, asked for in huge pages. The merged lists are
// tens of megabytes written once on the calling thread; in 4 KiB pages their
// first touch costs more than the writes (a page fault each).
template <class T>
void reserveLarge(std::vector<T>& list, std::size_t n)
{
    if (n <= list.capacity())
        return;
    // A fresh block advised before anything is written into it.
    std::vector<T> grown;
    grown.reserve(n);
    adviseHugePages(grown.data(), n * sizeof(T));
    grown.insert(grown.end(), list.begin(), list.end());
    list.swap(grown);
}

// Room for extra more values, doubling as a vector does, but in advised
// blocks: a thread's lists reach tens of megabytes, and without huge pages
// the first touch of each doubling's block serialises the threads on the
// kernel's page allocator.
template <class T>
void growLarge(std::vector<T>& list, std::size_t extra)
{
    if (list.size() + extra > list.capacity())
        reserveLarge(list, std::max(2 * list.capacity(), list.size() + extra));
}

}  // namespace

std::uint64_t EdgeKey::hash() const
{
    return fnv1a(a) * fnv1a(b);
}

void EdgeMap::clear()
{
    m_slots.assign(32, Slot{EdgeKey::empty(), -1, 0});
    m_count = 0;
}

void EdgeMap::clearKeepingSize()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{EdgeKey::empty(), -1, 0});
    m_count = 0;
}

void EdgeMap::clearListed(const std::vector<KeyedVertex>& list)
{
    // Linear probing keeps every run of full slots unbroken from a key's home
    // slot to its own: clearing on from each listed home to the next empty
    // slot empties every slot those keys hold, whatever the order.
    const std::size_t mask = m_slots.size() - 1;
    for (const KeyedVertex& v : list)
        for (std::size_t i = std::size_t(v.hash) & mask; !(m_slots[i].key == EdgeKey::empty()); i = (i + 1) & mask) {
            m_slots[i] = Slot{EdgeKey::empty(), -1, 0};
            --m_count;
        }
}

std::size_t EdgeMap::slotOf(const EdgeKey& key, std::uint64_t hash) const
{
    // Linear probing; the table is never more than half full.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = std::size_t(hash) & mask;
    for (;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.key == EdgeKey::empty() || (s.hash == hash && s.key == key))
            return i;
    }
}

std::int64_t EdgeMap::find(const EdgeKey& key) const
{
    return find(key, key.hash());
}

std::int64_t EdgeMap::find(const EdgeKey& key, std::uint64_t hash) const
{
    const Slot& s = m_slots[slotOf(key, hash)];
    return s.key == EdgeKey::empty() ? -1 : s.index;
}

void EdgeMap::reserve(std::size_t entries)
{
    std::size_t size = m_slots.size();
    while (2 * entries >= size)
        size *= 2;
    rehash(size);
}

void EdgeMap::rehash(std::size_t size)
{
    if (size <= m_slots.size())
        return;
    std::vector<Slot> old(size, Slot{EdgeKey::empty(), -1, 0});
    old.swap(m_slots);
    for (const Slot& s : old)
        if (!(s.key == EdgeKey::empty()))
            m_slots[slotOf(s.key, s.hash)] = s;
}

void EdgeMap::insert(const EdgeKey& key, std::int64_t index)
{
    insert(key, index, key.hash());
}

void EdgeMap::insert(const EdgeKey& key, std::int64_t index, std::uint64_t hash)
{
    if (2 * (m_count + 1) >= m_slots.size())
        rehash(2 * m_slots.size());
    Slot& s = m_slots[slotOf(key, hash)];
    if (s.key == EdgeKey::empty())
        ++m_count;
    s = Slot{key, index, hash};
}

std::int64_t EdgeMap::insertIfAbsent(const EdgeKey& key, std::int64_t index)
{
    if (2 * (m_count + 1) >= m_slots.size())
        rehash(2 * m_slots.size());
    const std::uint64_t hash = key.hash();
    Slot& s = m_slots[slotOf(key, hash)];
    if (!(s.key == EdgeKey::empty()))
        return s.index;
    ++m_count;
    s = Slot{key, index, hash};
    return -1;
}

std::array<float, 3> interpolateVertex(double iso, const std::array<float, 3>& p, const std::array<float, 3>& q,
                                       double a, double b)
{
    if (std::abs(iso - a) < 1e-5)
        return p;
    if (std::abs(iso - b) < 1e-5)
        return q;
    if (std::abs(a - b) < 1e-5)
        return {0.5f * (p[0] + q[0]), 0.5f * (p[1] + q[1]), 0.5f * (p[2] + q[2])};
    const float t = float((iso - a) / (b - a));
    return {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])};
}

void triangulateCell(ThreadMesh& mesh, int x, int y, int z, const double values[8], const int phases[8], double iso)
{
    const CubeTables& tables = cubeTables();
    int pattern = 0;
    for (int c = 0; c < 8; ++c)
        if (values[c] > iso)
            pattern |= 1 << c;
    const int mask = tables.edges[std::size_t(pattern)];
    if (mask == 0)
        return;
    const auto fluid = [](int phase) { return phase == 1 || phase == 2; };
    // An edge key's hash is the product of its corners' hashes: each corner
    // is hashed once, when an edge first needs it.
    std::uint64_t cornerHash[8];
    bool hashed[8] = {};
    const auto hashOf = [&](int c) {
        if (!hashed[c]) {
            cornerHash[c] = fnv1a({x + cellCorner[c][0], y + cellCorner[c][1], z + cellCorner[c][2]});
            hashed[c] = true;
        }
        return cornerHash[c];
    };
    std::uint32_t vertex[12];
    bool valid[12];
    for (int e = 0; e < 12; ++e) {
        if (!((mask >> e) & 1))
            continue;
        const int c0 = cellEdge[e][0];
        const int c1 = cellEdge[e][1];
        valid[e] = fluid(phases[c0]) && fluid(phases[c1]);
        const EdgeKey key{{x + cellCorner[c0][0], y + cellCorner[c0][1], z + cellCorner[c0][2]},
                          {x + cellCorner[c1][0], y + cellCorner[c1][1], z + cellCorner[c1][2]}};
        const std::uint64_t hash = hashOf(c0) * hashOf(c1);
        std::int64_t index = mesh.edges.find(key, hash);
        if (index < 0) {
            index = std::int64_t(mesh.vertices.size() / 3);
            if (index > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                throw std::length_error("The interface mesh of one thread exceeds 2^32 vertices.");
            const std::array<float, 3> p{float(key.a[0]), float(key.a[1]), float(key.a[2])};
            const std::array<float, 3> q{float(key.b[0]), float(key.b[1]), float(key.b[2])};
            const std::array<float, 3> v = interpolateVertex(iso, p, q, values[c0], values[c1]);
            growLarge(mesh.vertices, 3);
            mesh.vertices.insert(mesh.vertices.end(), v.begin(), v.end());
            mesh.edges.insert(key, index, hash);
            mesh.made.push_back(KeyedVertex{key, hash, index});
        }
        vertex[e] = std::uint32_t(index);
    }
    const signed char* row = tables.triangles[std::size_t(pattern)].data();
    for (int i = 0; i < 15 && row[i] != -1; i += 3) {
        const int e1 = row[i];
        const int e2 = row[i + 1];
        const int e3 = row[i + 2];
        if (valid[e1] && valid[e2] && valid[e3]) {
            growLarge(mesh.triangles, 3);
            mesh.triangles.insert(mesh.triangles.end(), {vertex[e1], vertex[e3], vertex[e2]});
        }
    }
}

namespace {

bool inPlane(const EdgeKey& key, int z)
{
    return key.a[2] == z && key.b[2] == z;
}

void keepInPlane(const std::vector<KeyedVertex>& made, int z, std::vector<KeyedVertex>& out)
{
    out.clear();
    for (const KeyedVertex& v : made)
        if (inPlane(v.key, z))
            out.push_back(v);
}

}  // namespace

void beginLayer(ThreadMesh& mesh, int z)
{
    if (mesh.hasLayers() && z != mesh.lastLayer + 1)
        throw std::logic_error("Interface slab layers out of order.");
    if (!mesh.hasLayers()) {
        mesh.firstLayer = z;
    } else if (z == mesh.firstLayer + 1) {
        mesh.firstLayerEnd = mesh.vertices.size() / 3;
        keepInPlane(mesh.made, mesh.firstLayer, mesh.firstPlane);
    }
    // Of the keys made so far only those of plane z, made by layer z - 1, can
    // come up again. The map holds just the carried keys and those the
    // previous layer made, so it is emptied by those two lists. nextPlane,
    // set only by endSlab, serves as the spare list meanwhile.
    std::vector<KeyedVertex>& carry = mesh.nextPlane;
    keepInPlane(mesh.made, z, carry);
    mesh.edges.clearListed(mesh.carried);
    mesh.edges.clearListed(mesh.made);
    if (mesh.edges.size() != 0)
        mesh.edges.clearKeepingSize();  // keys entered otherwise than by cells
    for (const KeyedVertex& v : carry)
        mesh.edges.insert(v.key, v.index, v.hash);
    mesh.carried.swap(carry);
    mesh.made.clear();
    mesh.lastLayer = z;
}

void endSlab(ThreadMesh& mesh)
{
    if (!mesh.hasLayers())
        return;
    if (mesh.firstLayer == mesh.lastLayer) {
        mesh.firstLayerEnd = mesh.vertices.size() / 3;
        keepInPlane(mesh.made, mesh.firstLayer, mesh.firstPlane);
    }
    keepInPlane(mesh.made, mesh.lastLayer + 1, mesh.nextPlane);
    mesh.edges.clearListed(mesh.carried);
    mesh.edges.clearListed(mesh.made);
    if (mesh.edges.size() != 0)
        mesh.edges.clearKeepingSize();
    for (const KeyedVertex& v : mesh.nextPlane)
        mesh.edges.insert(v.key, v.index, v.hash);
    mesh.carried = std::vector<KeyedVertex>();
    mesh.made = std::vector<KeyedVertex>();
}

namespace {

// The keyed vertices of source in creation order, for a mesh whose made list
// does not hold them all: from its map. The merge takes the source vertices
// in that order, since the map's slot order depends on its capacity and
// probing. So the slabs of the static schedule merge into the numbering of
// one thread, and the collapse of short edges, which follows that numbering,
// does not depend on the thread count.
std::vector<KeyedVertex> keyedFromMap(const ThreadMesh& source)
{
    std::vector<KeyedVertex> keyed;
    source.edges.forEach([&](const EdgeKey& key, std::int64_t index) {
        keyed.push_back(KeyedVertex{key, key.hash(), index});
    });
    std::sort(keyed.begin(), keyed.end(),
              [](const KeyedVertex& u, const KeyedVertex& v) { return u.index < v.index; });
    return keyed;
}

// Appends source's vertices to target's, the first shareEnd one by one (those
// that meet a key of target.edges through lookup are unified), the rest in
// bulk; returns where they went. lookup(index) gives the key of a source
// vertex to look up, or null.
template <class Lookup>
IndexMap appendVertices(ThreadMesh& target, const ThreadMesh& source, std::size_t shareEnd, std::int64_t& merged,
                        Lookup&& lookup)
{
    const std::size_t count = source.vertices.size() / 3;
    shareEnd = std::min(shareEnd, count);
    IndexMap map;
    map.mapped.assign(shareEnd, -1);
    const std::size_t before = target.vertices.size();
    target.vertices.resize(before + 3 * count);
    float* out = target.vertices.data() + before;
    std::int64_t following = std::int64_t(before / 3);
    for (std::size_t index = 0; index < shareEnd; ++index) {
        if (const KeyedVertex* v = lookup(index)) {
            const std::int64_t existing = target.edges.insertIfAbsent(v->key, following);
            if (existing >= 0) {
                map.mapped[index] = existing;
                ++merged;
                continue;
            }
        }
        const float* p = &source.vertices[3 * index];
        *out++ = p[0];
        *out++ = p[1];
        *out++ = p[2];
        map.mapped[index] = following++;
    }
    // The rest keep their order, shifted by delta.
    map.delta = following - std::int64_t(shareEnd);
    if (count > shareEnd)
        std::memcpy(out, &source.vertices[3 * shareEnd], 3 * (count - shareEnd) * sizeof(float));
    target.vertices.resize(3 * (std::size_t(following) + count - shareEnd));
    return map;
}

void appendTriangles(ThreadMesh& target, const ThreadMesh& source, const IndexMap& map)
{
    if (target.vertices.size() / 3 > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("The merged interface mesh exceeds 2^32 vertices.");
    const std::size_t first = target.triangles.size();
    target.triangles.resize(first + source.triangles.size());
    std::uint32_t* triangle = target.triangles.data() + first;
    for (std::uint32_t i : source.triangles)
        *triangle++ = std::uint32_t(map(i));
}

}  // namespace

std::int64_t mergeThreadMesh(ThreadMesh& target, const ThreadMesh& source)
{
    const std::size_t count = source.vertices.size() / 3;
    std::vector<KeyedVertex> fromMap;
    if (source.made.size() != count)
        fromMap = keyedFromMap(source);
    const std::vector<KeyedVertex>& keyed = source.made.size() == count ? source.made : fromMap;
    // A vertex without a key cannot be shared; the empty key must never
    // enter the map.
    std::vector<const KeyedVertex*> byIndex(count, nullptr);
    for (const KeyedVertex& v : keyed)
        if (!(v.key == EdgeKey::empty()) && v.index >= 0 && std::size_t(v.index) < count)
            byIndex[std::size_t(v.index)] = &v;
    std::int64_t merged = 0;
    const IndexMap map =
        appendVertices(target, source, count, merged, [&](std::size_t index) { return byIndex[index]; });
    appendTriangles(target, source, map);
    return merged;
}

IndexMap mergeSlabVertices(ThreadMesh& target, const ThreadMesh& source, std::int64_t& merged)
{
    merged = 0;
    if (!source.hasLayers())
        return appendVertices(target, source, 0, merged, [](std::size_t) { return nullptr; });
    // firstPlane is in vertex order: one pass along it.
    std::size_t at = 0;
    const std::vector<KeyedVertex>& plane = source.firstPlane;
    const auto lookup = [&](std::size_t index) -> const KeyedVertex* {
        while (at < plane.size() && std::size_t(plane[at].index) < index)
            ++at;
        return at < plane.size() && std::size_t(plane[at].index) == index ? &plane[at] : nullptr;
    };
    IndexMap map = appendVertices(target, source, source.firstLayerEnd, merged, lookup);
    // Only the plane after this slab can be shared with the next one.
    EdgeMap passed;
    passed.reserve(source.nextPlane.size());
    for (const KeyedVertex& v : source.nextPlane)
        passed.insert(v.key, map(std::uint32_t(v.index)), v.hash);
    target.edges = std::move(passed);
    return map;
}

std::int64_t mergeSlab(ThreadMesh& target, const ThreadMesh& source)
{
    std::int64_t merged = 0;
    const IndexMap map = mergeSlabVertices(target, source, merged);
    appendTriangles(target, source, map);
    return merged;
}

namespace {

// The collapse's first pass over count triangles of one source, its indices
// taken through map: every edge shorter than 0.2 voxels maps its larger
// vertex to the smaller in remap (-1: none) and moves both to its midpoint,
// in triangle order, so a later edge sees the moves of earlier ones.
// Triangles are left as they are.
void collapseShortEdges(float* vertices, const std::uint32_t* triangles, std::size_t count, const IndexMap& map,
                        std::int64_t* remap)
{
    // The three edges written out: as a loop over k with (k + 1) % 3 the
    // compiler kept the corners in memory and divided per edge.
    const auto edge = [vertices, remap](std::int64_t i, std::int64_t j) {
        float* p = vertices + 3 * i;
        float* q = vertices + 3 * j;
        const double dx = p[0] - q[0];
        const double dy = p[1] - q[1];
        const double dz = p[2] - q[2];
        // Compared squared: the square root of the test is monotonic.
        if (dx * dx + dy * dy + dz * dz >= 0.04)
            return;
        remap[std::max(i, j)] = std::min(i, j);
        for (int a = 0; a < 3; ++a) {
            const float m = 0.5f * (p[a] + q[a]);
            p[a] = m;
            q[a] = m;
        }
    };
    for (std::size_t t = 0; t < count; ++t) {
        const std::int64_t c0 = map(triangles[3 * t]);
        const std::int64_t c1 = map(triangles[3 * t + 1]);
        const std::int64_t c2 = map(triangles[3 * t + 2]);
        edge(c0, c1);
        edge(c1, c2);
        edge(c2, c0);
    }
}

// Follows every chain of remap to its end once: entries only point to
// smaller indices, so in ascending order an entry's target is final already.
// Afterwards an entry is the vertex its chain ends at.
void resolveRemap(std::int64_t* remap, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t r = remap[i];
        if (r >= 0 && remap[r] >= 0)
            remap[i] = remap[r];
    }
}

// The second pass over count triangles of one source: indices through map,
// then to the end of their remap chain (remap resolved, or null for none); a
// triangle with two equal indices is dropped, the others are written to out.
// Returns how many were written.
std::size_t dropCollapsed(const std::uint32_t* triangles, std::size_t count, const IndexMap& map,
                          const std::int64_t* remap, std::int64_t* out)
{
    const auto follow = [remap](std::int64_t i) {
        const std::int64_t r = remap[i];
        return r < 0 ? i : r;
    };
    std::size_t kept = 0;
    if (!remap) {
        for (std::size_t k = 0; k < 3 * count; ++k)
            out[k] = map(triangles[k]);
        return count;
    }
    // Every triangle is written at kept, which advances only past those kept:
    // without a branch on the test, which about one triangle in seven fails
    // in no pattern the processor could predict. out holds count triangles.
    for (std::size_t t = 0; t < count; ++t) {
        const std::int64_t a = follow(map(triangles[3 * t]));
        const std::int64_t b = follow(map(triangles[3 * t + 1]));
        const std::int64_t c = follow(map(triangles[3 * t + 2]));
        out[3 * kept] = a;
        out[3 * kept + 1] = b;
        out[3 * kept + 2] = c;
        kept += std::size_t((a != b) & (b != c) & (a != c));
    }
    return kept;
}

}  // namespace

void removeSkinnyTriangles(ThreadMesh& mesh)
{
    const std::size_t count = mesh.triangles.size() / 3;
    const IndexMap identity;
    std::vector<std::int64_t> remap(mesh.vertices.size() / 3, -1);
    collapseShortEdges(mesh.vertices.data(), mesh.triangles.data(), count, identity, remap.data());
    resolveRemap(remap.data(), remap.size());
    std::vector<std::int64_t> kept(3 * count);
    kept.resize(3 * dropCollapsed(mesh.triangles.data(), count, identity, remap.data(), kept.data()));
    mesh.triangles.assign(kept.begin(), kept.end());
}

namespace {

// Unit normals (c1 - c0) x (c2 - c0) / |...| of count triangles, the corners
// c taken in metres in double precision; the zero vector for a zero length.
// Two triangles per step in the two lanes of SSE2: the square root and the
// divisions are correctly rounded as the scalar ones, so every bit is the
// same, at about half the scalar loop's time (its square root, divisions and
// errno test per triangle; interfacetriangulation_benchmark). The fallback
// where the processor lacks AVX.
void triangleNormalsSse2(const float* vertices, const std::int64_t* triangles, std::size_t count, double h,
                          float* normals)
{
    const __m128d scale = _mm_set1_pd(h);
    const __m128d zero = _mm_setzero_pd();
    for (std::size_t t = 0; t < count; t += 2) {
        // An odd last triangle fills both lanes; only the first is stored.
        const std::size_t s = t + 1 < count ? t + 1 : t;
        const auto corner = [&](int k, int axis) {
            const double a = double(vertices[3 * std::size_t(triangles[3 * t + std::size_t(k)]) + std::size_t(axis)]);
            const double b = double(vertices[3 * std::size_t(triangles[3 * s + std::size_t(k)]) + std::size_t(axis)]);
            return _mm_mul_pd(_mm_set_pd(b, a), scale);
        };
        __m128d c0[3], u[3], w[3];
        for (int a = 0; a < 3; ++a)
            c0[a] = corner(0, a);
        for (int a = 0; a < 3; ++a) {
            u[a] = _mm_sub_pd(corner(1, a), c0[a]);
            w[a] = _mm_sub_pd(corner(2, a), c0[a]);
        }
        const __m128d n[3] = {_mm_sub_pd(_mm_mul_pd(u[1], w[2]), _mm_mul_pd(u[2], w[1])),
                              _mm_sub_pd(_mm_mul_pd(u[2], w[0]), _mm_mul_pd(u[0], w[2])),
                              _mm_sub_pd(_mm_mul_pd(u[0], w[1]), _mm_mul_pd(u[1], w[0]))};
        const __m128d length = _mm_sqrt_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(n[0], n[0]), _mm_mul_pd(n[1], n[1])), _mm_mul_pd(n[2], n[2])));
        // Lanes of length 0 (or NaN) give 0, as the scalar test length > 0.
        const __m128d some = _mm_cmpgt_pd(length, zero);
        float lanes[3][4];
        for (int a = 0; a < 3; ++a)
            _mm_storeu_ps(lanes[a], _mm_cvtpd_ps(_mm_and_pd(some, _mm_div_pd(n[a], length))));
        for (int a = 0; a < 3; ++a)
            normals[3 * t + std::size_t(a)] = lanes[a][0];
        if (s != t)
            for (int a = 0; a < 3; ++a)
                normals[3 * s + std::size_t(a)] = lanes[a][1];
    }
}


// Corner k's coordinate axis of the four triangles s, in metres.
__attribute__((target("avx"))) inline __m256d cornersAvx(const float* vertices, const std::int64_t* triangles,
                                                         const std::size_t s[4], int k, int axis, __m256d scale)
{
    // Four floats built into one register, then widened: a store of four
    // doubles and a wide load of them would stall on store forwarding.
    const auto at = [&](std::size_t l) {
        return vertices[3 * std::size_t(triangles[3 * s[l] + std::size_t(k)]) + std::size_t(axis)];
    };
    return _mm256_mul_pd(_mm256_cvtps_pd(_mm_set_ps(at(3), at(2), at(1), at(0))), scale);
}

// The same four triangles a step in AVX lanes, where the processor has it:
// the same operations, so the same bits (no fused multiply-add is enabled
// here). About 0.7 of the two-lane loop's time (15 against 21 ms for 1.8
// million triangles; interfacetriangulation_benchmark).
__attribute__((target("avx"))) void triangleNormalsAvx(const float* vertices, const std::int64_t* triangles,
                                                       std::size_t count, double h, float* normals)
{
    const __m256d scale = _mm256_set1_pd(h);
    const __m256d zero = _mm256_setzero_pd();
    // Two loops over runs of 64 steps: the first gathers the corners and
    // forms the products, the second takes the square roots and divisions.
    // Apart, each loop's steps overlap in the processor; in one loop the
    // chain from the loads through the square root to the divisions of a
    // step left it waiting.
    constexpr std::size_t run = 64;
    __m256d product[run][4];
    for (std::size_t first = 0; first < count; first += 4 * run) {
        const std::size_t steps = std::min(run, (count - first + 3) / 4);
        for (std::size_t k = 0; k < steps; ++k) {
            const std::size_t t = first + 4 * k;
            // A short last step repeats its last triangle; only its own lanes are stored.
            const std::size_t lanes = std::min<std::size_t>(4, count - t);
            std::size_t s[4];
            for (std::size_t l = 0; l < 4; ++l)
                s[l] = t + std::min(l, lanes - 1);
            __m256d c0[3], u[3], w[3];
            for (int a = 0; a < 3; ++a)
                c0[a] = cornersAvx(vertices, triangles, s, 0, a, scale);
            for (int a = 0; a < 3; ++a) {
                u[a] = _mm256_sub_pd(cornersAvx(vertices, triangles, s, 1, a, scale), c0[a]);
                w[a] = _mm256_sub_pd(cornersAvx(vertices, triangles, s, 2, a, scale), c0[a]);
            }
            __m256d* n = product[k];
            n[0] = _mm256_sub_pd(_mm256_mul_pd(u[1], w[2]), _mm256_mul_pd(u[2], w[1]));
            n[1] = _mm256_sub_pd(_mm256_mul_pd(u[2], w[0]), _mm256_mul_pd(u[0], w[2]));
            n[2] = _mm256_sub_pd(_mm256_mul_pd(u[0], w[1]), _mm256_mul_pd(u[1], w[0]));
            n[3] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(n[0], n[0]), _mm256_mul_pd(n[1], n[1])),
                                 _mm256_mul_pd(n[2], n[2]));
        }
        for (std::size_t k = 0; k < steps; ++k) {
            const std::size_t t = first + 4 * k;
            const std::size_t lanes = std::min<std::size_t>(4, count - t);
            const __m256d* n = product[k];
            const __m256d length = _mm256_sqrt_pd(n[3]);
            // Lanes of length 0 (or NaN) give 0, as the scalar test length > 0.
            const __m256d some = _mm256_cmp_pd(length, zero, _CMP_GT_OQ);
            float out[3][4];
            for (int a = 0; a < 3; ++a)
                _mm_storeu_ps(out[a], _mm256_cvtpd_ps(_mm256_and_pd(some, _mm256_div_pd(n[a], length))));
            for (std::size_t l = 0; l < lanes; ++l)
                for (int a = 0; a < 3; ++a)
                    normals[3 * (t + l) + std::size_t(a)] = out[a][l];
        }
    }
}

const bool haveAvx = [] {
    __builtin_cpu_init();  // this may run before the library's own start-up code
    return __builtin_cpu_supports("avx") != 0;
}();

void triangleNormals(const float* vertices, const std::int64_t* triangles, std::size_t count, double h,
                     float* normals)
{
    if (haveAvx)
        triangleNormalsAvx(vertices, triangles, count, h, normals);
    else
        triangleNormalsSse2(vertices, triangles, count, h, normals);
}

// Scales the coordinates of floats / 3 vertices by h, each to float(v * h)
// as the scalar form, and widens the box low/high by them. Four vertices a
// step in SSE2 lanes, the three registers holding the axes in turn (x y z x,
// y z x y, z x y z), folded at the end: a coordinate enters the box only
// when strictly beyond it, so the order matters only among equal values,
// +0 and -0, and no coordinate here is -0 (grid integers, points between
// them and midpoints). About 0.4 of the scalar loop's time.
void scaleAndBound(float* v, std::size_t floats, double h, std::array<float, 3>& low, std::array<float, 3>& high)
{
    const __m128d scale = _mm_set1_pd(h);
    const auto axis = [](int r, int lane) { return std::size_t((4 * r + lane) % 3); };
    __m128 lower[3], upper[3];
    for (int r = 0; r < 3; ++r) {
        lower[r] = _mm_set_ps(low[axis(r, 3)], low[axis(r, 2)], low[axis(r, 1)], low[axis(r, 0)]);
        upper[r] = _mm_set_ps(high[axis(r, 3)], high[axis(r, 2)], high[axis(r, 1)], high[axis(r, 0)]);
    }
    std::size_t i = 0;
    for (; i + 12 <= floats; i += 12)
        for (int r = 0; r < 3; ++r) {
            float* p = v + i + 4 * std::size_t(r);
            const __m128 x = _mm_loadu_ps(p);
            const __m128 s = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x), scale)),
                                           _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), scale)));
            _mm_storeu_ps(p, s);
            // minps(a, b) is a < b ? a : b, as std::min(low, a).
            lower[r] = _mm_min_ps(s, lower[r]);
            upper[r] = _mm_max_ps(s, upper[r]);
        }
    for (int r = 0; r < 3; ++r) {
        float l[4], u[4];
        _mm_storeu_ps(l, lower[r]);
        _mm_storeu_ps(u, upper[r]);
        for (int lane = 0; lane < 4; ++lane) {
            low[axis(r, lane)] = std::min(low[axis(r, lane)], l[lane]);
            high[axis(r, lane)] = std::max(high[axis(r, lane)], u[lane]);
        }
    }
    for (; i + 2 < floats; i += 3)
        for (std::size_t a = 0; a < 3; ++a) {
            const float x = float(v[i + a] * h);
            v[i + a] = x;
            low[a] = std::min(low[a], x);
            high[a] = std::max(high[a], x);
        }
}

// The lists the calling thread fills after the triangulation phase, reserved
// for the sums of the thread meshes (upper bounds) once those are known and
// faulted in by all threads. Fresh pages cost about as much as the writes
// that touch them first (the kernel zeroes them), so the merge, the collapse
// and the output then only write. triangles is the output's own index list,
// written once by the drop; the merged vertices are left out for one thread,
// whose mesh is the merged one, and the vertex remap without the collapse of
// short edges.
struct MergeRoom
{
    bool collapse = true;
    std::vector<float> vertices;
    std::vector<std::int64_t> triangles;
    std::vector<float> normals;
    std::vector<std::int64_t> remap;
};

template <class T>
void faultInShare(const std::vector<T>& list)
{
    // 2 MiB chunks, dealt out over the threads of the enclosing region.
    constexpr std::size_t chunk = std::size_t(1) << 21;
    const std::size_t bytes = list.capacity() * sizeof(T);
    const auto* data = reinterpret_cast<const unsigned char*>(list.data());
    const std::int64_t chunks = std::int64_t((bytes + chunk - 1) / chunk);
#pragma omp for schedule(static) nowait
    for (std::int64_t k = 0; k < chunks; ++k)
        faultInPages(data + std::size_t(k) * chunk, std::min(chunk, bytes - std::size_t(k) * chunk));
}

// The triangulation phase over layers z = -1 .. nz - 1 in the static
// schedule's split: each thread one run of whole layers, in thread order, so
// vertices are shared between meshes only on the plane between two threads'
// layers. at(x, y, z) gives a voxel's distance and phase code inside the
// grid.
template <class At>
void triangulateLayers(int nx, int ny, int nz, double iso, int count, std::vector<ThreadMesh>& meshes,
                       MergeRoom& room, At&& at)
{
    std::exception_ptr failure;
    const auto keep = [&failure] {
#pragma omp critical(interfaceFailure)
        if (!failure)
            failure = std::current_exception();
    };
#pragma omp parallel num_threads(count)
    {
        const int thread = omp_get_thread_num();
        const int team = omp_get_num_threads();
        ThreadMesh& mesh = meshes[std::size_t(thread)];
        // schedule(static) without a chunk size: nearly equal runs, the first
        // (layers mod team) threads one layer more.
        const int layers = nz + 1;
        const int share = layers / team;
        const int extra = layers % team;
        const int begin = -1 + thread * share + std::min(thread, extra);
        const int end = begin + share + (thread < extra ? 1 : 0);
        try {
            for (int z = begin; z < end; ++z) {
                beginLayer(mesh, z);
                for (int y = -1; y < ny; ++y)
                    for (int x = -1; x < nx; ++x) {
                        const bool inside = x >= 0 && y >= 0 && z >= 0;
                        // Across a cell the distance changes by less than 1.9.
                        if (inside && std::abs(double(at(x, y, z).first) - iso) > 1.9)
                            continue;
                        double values[8];
                        int codes[8];
                        for (int c = 0; c < 8; ++c) {
                            const int cx = x + cellCorner[c][0];
                            const int cy = y + cellCorner[c][1];
                            const int cz = z + cellCorner[c][2];
                            const bool in = cx >= 0 && cy >= 0 && cz >= 0 && cx < nx && cy < ny && cz < nz;
                            const auto value = in ? at(cx, cy, cz) : std::pair<float, int>(0.0f, 0);
                            values[c] = double(value.first);
                            codes[c] = value.second;
                        }
                        triangulateCell(mesh, x, y, z, values, codes, iso);
                    }
            }
            endSlab(mesh);
        } catch (...) {
            keep();
        }
#pragma omp barrier
#pragma omp single
        try {
            std::size_t vertices = 0, triangles = 0;
            for (const ThreadMesh& m : meshes) {
                vertices += m.vertices.size();
                triangles += m.triangles.size();
            }
            if (meshes.size() > 1)
                reserveLarge(room.vertices, vertices);
            reserveLarge(room.triangles, triangles);
            reserveLarge(room.normals, triangles);
            if (room.collapse)
                reserveLarge(room.remap, vertices / 3);
        } catch (...) {
            keep();
        }
        faultInShare(room.vertices);
        faultInShare(room.triangles);
        faultInShare(room.normals);
        faultInShare(room.remap);
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace
}  // namespace interface

void triangulateInterface(const CapillaryPressureCmd& command, const QString& fileName,
                          const VGBase<float>& distance, const VGBase<unsigned char>& phases, double iso,
                          TriangleSoup& soup, int threads)
{
    using namespace interface;
    const int nx = distance.nx();
    const int ny = distance.ny();
    const int nz = distance.nz();
    const int count = threads > 0 ? threads : omp_get_max_threads();
    std::vector<ThreadMesh> meshes(std::size_t(std::max(count, 1)));
    logDebug("------------------\nbegin triangulation\n");
    QElapsedTimer clock;
    clock.start();

    MergeRoom room;
    room.collapse = command.removeSkinnyTriangles();
    const auto* distances = dynamic_cast<const VGT<float>*>(&distance);
    const auto* codes = dynamic_cast<const VGT<unsigned char>*>(&phases);
    if (distances && codes && codes->nx() == nx && codes->ny() == ny && codes->nz() == nz) {
        // The grids the command builds: plain reads, no virtual call per corner.
        const float* d = distances->values().data();
        const unsigned char* f = codes->values().data();
        triangulateLayers(nx, ny, nz, iso, count, meshes, room, [=](int x, int y, int z) {
            const std::size_t i = std::size_t((std::int64_t(ny) * z + y) * nx + x);
            return std::pair<float, int>(d[i], int(f[i]));
        });
    } else {
        triangulateLayers(nx, ny, nz, iso, count, meshes, room, [&](int x, int y, int z) {
            return std::pair<float, int>(distance.get(x, y, z), int(phases.get(x, y, z)));
        });
    }
    logMessage("triangulation phase: %d ms\n", int(clock.restart()));

    // The merge unifies the vertices; each thread mesh keeps its own
    // triangles, read through the index map of its vertices by the passes
    // below, so the merged index list is written once, as the output.
    ThreadMesh& mesh = meshes[0];
    std::vector<IndexMap> maps(meshes.size());
    if (meshes.size() > 1) {
        // The merged vertices grow in the room made for them, not with a
        // copy per source.
        room.vertices.insert(room.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        mesh.vertices.swap(room.vertices);
        room.vertices = std::vector<float>();
    }
    for (std::size_t t = 1; t < meshes.size(); ++t) {
        std::int64_t merged = 0;
        maps[t] = mergeSlabVertices(mesh, meshes[t], merged);
        logMessage("merge count = %d\n", int(merged));
        meshes[t].vertices = std::vector<float>();
    }
    mesh.edges.clear();
    logMessage("merge phase: %d ms\n", int(clock.restart()));

    const double h = TS::instance().getVoxelLength();
    const bool collapse = room.collapse;
    std::vector<std::int64_t> remap = std::move(room.remap);
    if (collapse) {
        reserveLarge(remap, mesh.vertices.size() / 3);
        remap.assign(mesh.vertices.size() / 3, -1);
        for (std::size_t t = 0; t < meshes.size(); ++t)
            collapseShortEdges(mesh.vertices.data(), meshes[t].triangles.data(), meshes[t].triangles.size() / 3,
                               maps[t], remap.data());
        resolveRemap(remap.data(), remap.size());
    }
    // The collapse's second pass, which drops the collapsed triangles and
    // writes the merged indices, runs block by block together with the
    // normals, so that each block of the output is still in cache for them.
    // Normals from the corners in metres in double precision, before the
    // vertices themselves are scaled to floats.
    std::size_t faces = 0;
    for (const ThreadMesh& m : meshes)
        faces += m.triangles.size() / 3;
    std::vector<std::int64_t> triangles = std::move(room.triangles);
    std::vector<float> normals = std::move(room.normals);
    reserveLarge(triangles, 3 * faces);
    reserveLarge(normals, 3 * faces);
    constexpr std::size_t block = 4096;  // triangles
    std::size_t kept = 0;
    for (std::size_t t = 0; t < meshes.size(); ++t) {
        const std::size_t total = meshes[t].triangles.size() / 3;
        for (std::size_t from = 0; from < total; from += block) {
            const std::size_t n = std::min(block, total - from);
            // Grows within the reserved room: only this block is cleared.
            triangles.resize(3 * (kept + n));
            const std::size_t written = dropCollapsed(meshes[t].triangles.data() + 3 * from, n, maps[t],
                                                      collapse ? remap.data() : nullptr, triangles.data() + 3 * kept);
            normals.resize(3 * (kept + written));
            triangleNormals(mesh.vertices.data(), triangles.data() + 3 * kept, written, h,
                            normals.data() + 3 * kept);
            kept += written;
        }
        meshes[t].triangles = std::vector<std::uint32_t>();
    }
    triangles.resize(3 * kept);
    remap = std::vector<std::int64_t>();
    logDebug("surface %s: %lld triangles\n", fileName.toUtf8().constData(), static_cast<long long>(kept));
    if (soup.vertices.empty() && soup.triangles.empty() && !soup.keepsLabels) {
        // A fresh soup takes the lists over instead of a copy. The box in
        // locals: the soup's own fields could alias the vertex stores.
        std::array<float, 3> low = soup.minimum;
        std::array<float, 3> high = soup.maximum;
        scaleAndBound(mesh.vertices.data(), mesh.vertices.size(), h, low, high);
        soup.minimum = low;
        soup.maximum = high;
        soup.vertices.swap(mesh.vertices);
        soup.triangles.swap(triangles);
        soup.normals.swap(normals);
        return;
    }
    const std::int64_t first = soup.pointCount();
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
        soup.addPoint(float(mesh.vertices[i] * h), float(mesh.vertices[i + 1] * h), float(mesh.vertices[i + 2] * h));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        soup.addTriangle(first + triangles[t], first + triangles[t + 1], first + triangles[t + 2], &normals[t],
                         soup.keepsLabels ? 0 : -1);
}

}  // namespace tessaro
