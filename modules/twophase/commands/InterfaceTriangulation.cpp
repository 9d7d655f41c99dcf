#include "modules/twophase/commands/InterfaceTriangulation.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "structure/grid/VGT.h"

#include <QElapsedTimer>

#include <emmintrin.h>
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <numeric>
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

// The edge and triangle tables of marching cubes, derived from the cube at
// first use: bit c of a pattern is set when corner c lies above the
// iso-value. The cut edges of every face are linked into closed loops; on a
// face whose corners alternate, the corners of the smaller side (above with
// at most 4 corners above, else below) are cut off, as the tabulated
// classic cases do, so no cell needs more than 5 triangles. Every loop is
// fanned from its first edge, turned so that its normal points to the
// corners below; the caller's (e1, e3, e2) order then faces the corners
// above.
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
        const bool cutAbove = __builtin_popcount(unsigned(pattern)) <= 4;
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
                    if (above(face[j]) == cutAbove)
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

// Has the kernel back the whole pages of [data, data + bytes) now, zeroed,
// for whichever thread calls it; nothing is written. Where the advice is
// unknown the pages come on first touch as before.
void faultIn(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = std::uintptr_t(4096);
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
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

EdgeKey EdgeKey::empty()
{
    constexpr std::int32_t m = std::numeric_limits<std::int32_t>::min();
    return EdgeKey{{m, m, m}, {m, m, m}};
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
    std::int64_t vertex[12];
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
            const std::array<float, 3> p{float(key.a[0]), float(key.a[1]), float(key.a[2])};
            const std::array<float, 3> q{float(key.b[0]), float(key.b[1]), float(key.b[2])};
            const std::array<float, 3> v = interpolateVertex(iso, p, q, values[c0], values[c1]);
            index = std::int64_t(mesh.vertices.size() / 3);
            growLarge(mesh.vertices, 3);
            growLarge(mesh.keys, 1);
            mesh.vertices.insert(mesh.vertices.end(), v.begin(), v.end());
            mesh.edges.insert(key, index, hash);
            mesh.keys.push_back(key);
        }
        vertex[e] = index;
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

// The key of every vertex, in creation order, of a mesh built without its key
// list. The merge takes the source vertices in that order, since the map's
// slot order depends on its capacity and probing. So the slabs of the static
// schedule merge into the numbering of one thread, and the collapse of short
// edges, which follows that numbering, does not depend on the thread count.
std::vector<EdgeKey> keysFromMap(const ThreadMesh& source)
{
    std::vector<EdgeKey> keys(source.vertices.size() / 3, EdgeKey::empty());
    source.edges.forEach([&](const EdgeKey& key, std::int64_t index) { keys[std::size_t(index)] = key; });
    return keys;
}

bool inPlane(const EdgeKey& key, int z)
{
    return key.a[2] == z && key.b[2] == z;
}

// The full merge looks up and enters every key; the plane merge only those
// of the two planes.
std::int64_t mergeInOrder(ThreadMesh& target, const ThreadMesh& source, bool full, int shared, int next)
{
    std::vector<EdgeKey> fromMap;
    const std::size_t count = source.vertices.size() / 3;
    if (source.keys.size() != count)
        fromMap = keysFromMap(source);
    const std::vector<EdgeKey>& keys = source.keys.size() == count ? source.keys : fromMap;
    // Vertices before shareEnd may meet a key of the target: all in the full
    // merge, those of the source's first layer in the plane merge. From there
    // on every vertex is new, and only those from enterFrom (its last layer)
    // can be in plane next.
    const std::size_t shareEnd = full ? count : std::min(count, source.firstLayerEnd);
    const std::size_t enterFrom = full ? count : std::max(shareEnd, std::min(count, source.lastLayerBegin));
    std::vector<std::int64_t> mapped(shareEnd, -1);
    std::int64_t merged = 0;
    // Room for every source vertex, cut back to those appended.
    const std::size_t before = target.vertices.size();
    target.vertices.resize(before + 3 * count);
    float* out = target.vertices.data() + before;
    std::int64_t following = std::int64_t(before / 3);
    for (std::size_t index = 0; index < shareEnd; ++index) {
        const EdgeKey& key = keys[index];
        // A vertex without a key cannot be shared; the empty key must never
        // enter the map.
        if (!(key == EdgeKey::empty())) {
            if (full || inPlane(key, shared)) {
                const std::int64_t existing = target.edges.insertIfAbsent(key, following);
                if (existing >= 0) {
                    mapped[index] = existing;
                    ++merged;
                    continue;
                }
            } else if (inPlane(key, next)) {
                target.edges.insert(key, following);
            }
        }
        const float* v = &source.vertices[3 * index];
        *out++ = v[0];
        *out++ = v[1];
        *out++ = v[2];
        mapped[index] = following++;
    }
    // The rest keep their order, shifted by delta.
    const std::int64_t delta = following - std::int64_t(shareEnd);
    for (std::size_t index = enterFrom; index < count; ++index)
        if (!(keys[index] == EdgeKey::empty()) && inPlane(keys[index], next))
            target.edges.insert(keys[index], std::int64_t(index) + delta);
    if (count > shareEnd)
        std::memcpy(out, &source.vertices[3 * shareEnd], 3 * (count - shareEnd) * sizeof(float));
    following += std::int64_t(count - shareEnd);
    target.vertices.resize(std::size_t(following) * 3);
    const std::size_t first = target.triangles.size();
    target.triangles.resize(first + source.triangles.size());
    std::int64_t* triangle = target.triangles.data() + first;
    const std::int64_t end = std::int64_t(shareEnd);
    for (std::int64_t i : source.triangles)
        *triangle++ = i < end ? mapped[std::size_t(i)] : i + delta;
    return merged;
}

}  // namespace

std::int64_t mergeThreadMesh(ThreadMesh& target, const ThreadMesh& source)
{
    return mergeInOrder(target, source, true, 0, 0);
}

std::int64_t mergeThreadMesh(ThreadMesh& target, const ThreadMesh& source, int shared, int next)
{
    return mergeInOrder(target, source, false, shared, next);
}

namespace {

// The collapse's first pass over count triangles: every edge shorter than
// 0.2 voxels maps its larger vertex to the smaller in remap (-1: none) and
// moves both to its midpoint, in triangle order, so a later edge sees the
// moves of earlier ones. Triangles are left as they are.
void collapseShortEdges(float* vertices, const std::int64_t* triangles, std::size_t count, std::int64_t* remap)
{
    for (std::size_t t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) {
            const std::int64_t i = triangles[3 * t + std::size_t(k)];
            const std::int64_t j = triangles[3 * t + std::size_t((k + 1) % 3)];
            float* p = vertices + 3 * i;
            float* q = vertices + 3 * j;
            const double dx = p[0] - q[0];
            const double dy = p[1] - q[1];
            const double dz = p[2] - q[2];
            // Compared squared: the square root of the test is monotonic.
            if (dx * dx + dy * dy + dz * dz >= 0.04)
                continue;
            remap[std::max(i, j)] = std::min(i, j);
            for (int a = 0; a < 3; ++a) {
                const float m = 0.5f * (p[a] + q[a]);
                p[a] = m;
                q[a] = m;
            }
        }
}

// The second pass over triangles [from, to): indices follow remap to a
// vertex without entry; a triangle with two equal indices is dropped, the
// others move down to kept (the write never passes the read). Returns the
// new kept count.
std::size_t dropCollapsed(std::int64_t* triangles, std::size_t from, std::size_t to, std::size_t kept,
                          const std::int64_t* remap)
{
    // Entries only point to smaller indices, so following them ends.
    const auto follow = [remap](std::int64_t i) {
        while (remap[i] >= 0)
            i = remap[i];
        return i;
    };
    for (std::size_t t = from; t < to; ++t) {
        const std::int64_t a = follow(triangles[3 * t]);
        const std::int64_t b = follow(triangles[3 * t + 1]);
        const std::int64_t c = follow(triangles[3 * t + 2]);
        if (a != b && b != c && a != c) {
            triangles[3 * kept] = a;
            triangles[3 * kept + 1] = b;
            triangles[3 * kept + 2] = c;
            ++kept;
        }
    }
    return kept;
}

}  // namespace

void removeSkinnyTriangles(ThreadMesh& mesh)
{
    const std::size_t count = mesh.triangles.size() / 3;
    std::vector<std::int64_t> remap(mesh.vertices.size() / 3, -1);
    collapseShortEdges(mesh.vertices.data(), mesh.triangles.data(), count, remap.data());
    mesh.triangles.resize(3 * dropCollapsed(mesh.triangles.data(), 0, count, 0, remap.data()));
}

namespace {

// Unit normals (c1 - c0) x (c2 - c0) / |...| of count triangles, the corners
// c taken in metres in double precision; the zero vector for a zero length.
// Two triangles per step in the two lanes of SSE2: the square root and the
// divisions are correctly rounded as the scalar ones, so every bit is the
// same, at about half the scalar loop's time (its square root, divisions and
// errno test per triangle; interfacetriangulation_benchmark).
void triangleNormals(const float* vertices, const std::int64_t* triangles, std::size_t count, double h,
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

// The z layers [first, last] one thread meshed; first > last for none.
struct LayerRange
{
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
};

// True when the threads that meshed any layer did so in thread order, one run
// each, as the static schedule deals them out. Vertices are then shared
// between meshes only on the plane between two threads' layers.
bool layersInOrder(const std::vector<LayerRange>& layers)
{
    for (std::size_t t = 1, previous = 0; t < layers.size(); ++t) {
        if (layers[t].first > layers[t].last)
            continue;
        if (layers[t].first != layers[previous].last + 1)
            return false;
        previous = t;
    }
    return true;
}

// The lists the calling thread fills after the triangulation phase, reserved
// for the sums of the thread meshes (upper bounds) once those are known and
// faulted in by all threads. Fresh pages cost about as much as the writes
// that touch them first (the kernel zeroes them), so the merge, the collapse
// and the output then only write. The merged vertices and triangles are
// left out for one thread, whose mesh is the merged one, and the vertex
// remap without the collapse of short edges.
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
        faultIn(data + std::size_t(k) * chunk, std::min(chunk, bytes - std::size_t(k) * chunk));
}

// The triangulation phase over layers z = -1 .. nz - 1 (static schedule, so
// each thread takes one run of whole layers in thread order). at(x, y, z)
// gives a voxel's distance and phase code inside the grid.
template <class At>
void triangulateLayers(int nx, int ny, int nz, double iso, int count, std::vector<ThreadMesh>& meshes,
                       std::vector<LayerRange>& layers, MergeRoom& room, At&& at)
{
    std::exception_ptr failure;
#pragma omp parallel num_threads(count)
    {
        const std::size_t thread = std::size_t(omp_get_thread_num());
        ThreadMesh& mesh = meshes[thread];
        int previous = std::numeric_limits<int>::min();
        std::size_t previousBegin = 0;
        EdgeMap carried;
#pragma omp for schedule(static)
        for (int z = -1; z < nz; ++z) {
            layers[thread].first = std::min(layers[thread].first, z);
            layers[thread].last = std::max(layers[thread].last, z);
            // Cells of layer z meet only edges of the planes z and z + 1 and
            // between them; of the keys made before, only those of plane z,
            // made by layer z - 1, can come up again. Carrying just those
            // keeps the map a few planes large, in cache, whatever the slab.
            // Two tables take turns, so that after the first layers none
            // is allocated or grown again.
            carried.clearKeepingSize();
            if (previous == z - 1)
                for (std::size_t i = previousBegin; i < mesh.keys.size(); ++i)
                    if (inPlane(mesh.keys[i], z))
                        carried.insert(mesh.keys[i], std::int64_t(i));
            std::swap(mesh.edges, carried);
            if (previous != std::numeric_limits<int>::min() && mesh.firstLayerEnd > mesh.keys.size())
                mesh.firstLayerEnd = mesh.keys.size();
            previous = z;
            previousBegin = mesh.keys.size();
            try {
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
            } catch (...) {
#pragma omp critical(interfaceFailure)
                if (!failure)
                    failure = std::current_exception();
            }
        }
        mesh.lastLayerBegin = previousBegin;
#pragma omp single
        try {
            std::size_t vertices = 0, triangles = 0;
            for (const ThreadMesh& m : meshes) {
                vertices += m.vertices.size();
                triangles += m.triangles.size();
            }
            if (meshes.size() > 1) {
                reserveLarge(room.vertices, vertices);
                reserveLarge(room.triangles, triangles);
            }
            reserveLarge(room.normals, triangles);
            if (room.collapse)
                reserveLarge(room.remap, vertices / 3);
        } catch (...) {
#pragma omp critical(interfaceFailure)
            if (!failure)
                failure = std::current_exception();
        }
        faultInShare(room.vertices);
        faultInShare(room.triangles);
        faultInShare(room.normals);
        faultInShare(room.remap);
        // After the loop's barrier: with the layers in order the merge needs
        // only the keys of the plane after each slab, which its last layer made.
        if (layersInOrder(layers)) {
            EdgeMap next;
            const int plane = layers[thread].last + 1;
            for (std::size_t i = previousBegin; i < mesh.keys.size(); ++i)
                if (inPlane(mesh.keys[i], plane))
                    next.insert(mesh.keys[i], std::int64_t(i));
            mesh.edges = std::move(next);
        }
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

    std::vector<LayerRange> layers(meshes.size());
    MergeRoom room;
    room.collapse = command.removeSkinnyTriangles();
    const auto* distances = dynamic_cast<const VGT<float>*>(&distance);
    const auto* codes = dynamic_cast<const VGT<unsigned char>*>(&phases);
    if (distances && codes && codes->nx() == nx && codes->ny() == ny && codes->nz() == nz) {
        // The grids the command builds: plain reads, no virtual call per corner.
        const float* d = distances->values().data();
        const unsigned char* f = codes->values().data();
        triangulateLayers(nx, ny, nz, iso, count, meshes, layers, room, [=](int x, int y, int z) {
            const std::size_t i = std::size_t((std::int64_t(ny) * z + y) * nx + x);
            return std::pair<float, int>(d[i], int(f[i]));
        });
    } else {
        triangulateLayers(nx, ny, nz, iso, count, meshes, layers, room, [&](int x, int y, int z) {
            return std::pair<float, int>(distance.get(x, y, z), int(phases.get(x, y, z)));
        });
    }
    logMessage("triangulation phase: %d ms\n", int(clock.restart()));

    // With the layers in order only the plane keys are looked up (mesh 0's
    // map holds those of its last plane now); otherwise every key is: the
    // same result, slower.
    const bool inOrder = layersInOrder(layers);
    ThreadMesh& mesh = meshes[0];
    if (!inOrder) {
        std::size_t total = 0;
        for (const ThreadMesh& m : meshes)
            total += m.vertices.size() / 3;
        // One growth instead of a doubling after doubling while the slabs
        // pour in; the layer maps kept only their last planes.
        EdgeMap all;
        all.reserve(total);
        for (std::size_t i = 0; i < mesh.keys.size(); ++i)
            all.insert(mesh.keys[i], std::int64_t(i));
        mesh.edges = std::move(all);
    }
    mesh.keys = std::vector<EdgeKey>();
    // The merged mesh grows in the room made for it, not with a copy per
    // source.
    if (meshes.size() > 1) {
        room.vertices.insert(room.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        room.triangles.insert(room.triangles.end(), mesh.triangles.begin(), mesh.triangles.end());
        mesh.vertices.swap(room.vertices);
        mesh.triangles.swap(room.triangles);
        room.vertices = std::vector<float>();
        room.triangles = std::vector<std::int64_t>();
    }
    for (std::size_t t = 1; t < meshes.size(); ++t) {
        const std::int64_t merged =
            inOrder ? mergeThreadMesh(mesh, meshes[t], layers[t].first, layers[t].last + 1)
                    : mergeThreadMesh(mesh, meshes[t]);
        logMessage("merge count = %d\n", int(merged));
        meshes[t] = ThreadMesh();
    }
    mesh.edges.clear();
    logMessage("merge phase: %d ms\n", int(clock.restart()));
    const double h = TS::instance().getVoxelLength();
    // The collapse's first pass moves vertices; its second, which drops the
    // collapsed triangles, runs block by block together with the normals, so
    // that each block of the index list is read once, in cache, for both.
    const std::size_t faces = mesh.triangles.size() / 3;
    const bool collapse = room.collapse;
    std::vector<std::int64_t> remap = std::move(room.remap);
    if (collapse) {
        reserveLarge(remap, mesh.vertices.size() / 3);
        remap.assign(mesh.vertices.size() / 3, -1);
        collapseShortEdges(mesh.vertices.data(), mesh.triangles.data(), faces, remap.data());
    }
    // Normals from the corners in metres in double precision, before the
    // vertices themselves are scaled to floats.
    std::vector<float> normals = std::move(room.normals);
    reserveLarge(normals, 3 * faces);
    constexpr std::size_t block = 4096;  // triangles
    std::size_t kept = 0;
    for (std::size_t from = 0; from < faces; from += block) {
        const std::size_t to = std::min<std::size_t>(faces, from + block);
        const std::size_t start = kept;
        kept = collapse ? dropCollapsed(mesh.triangles.data(), from, to, kept, remap.data()) : to;
        // Grows within the reserved room: only this block is cleared.
        normals.resize(3 * kept);
        triangleNormals(mesh.vertices.data(), mesh.triangles.data() + 3 * start, kept - start, h,
                        normals.data() + 3 * start);
    }
    mesh.triangles.resize(3 * kept);
    remap = std::vector<std::int64_t>();
    logDebug("surface %s: %lld triangles\n", fileName.toUtf8().constData(), static_cast<long long>(kept));
    if (soup.vertices.empty() && soup.triangles.empty() && !soup.keepsLabels) {
        // A fresh soup takes the lists over instead of a copy. The box in
        // locals: the soup's own fields could alias the vertex stores.
        std::array<float, 3> low = soup.minimum;
        std::array<float, 3> high = soup.maximum;
        float* v = mesh.vertices.data();
        for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
            for (std::size_t a = 0; a < 3; ++a) {
                const float x = float(v[i + a] * h);
                v[i + a] = x;
                low[a] = std::min(low[a], x);
                high[a] = std::max(high[a], x);
            }
        soup.minimum = low;
        soup.maximum = high;
        soup.vertices.swap(mesh.vertices);
        soup.triangles.swap(mesh.triangles);
        soup.normals.swap(normals);
        return;
    }
    const std::int64_t first = soup.pointCount();
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
        soup.addPoint(float(mesh.vertices[i] * h), float(mesh.vertices[i + 1] * h), float(mesh.vertices[i + 2] * h));
    for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        soup.addTriangle(first + mesh.triangles[t], first + mesh.triangles[t + 1], first + mesh.triangles[t + 2],
                         &normals[t], soup.keepsLabels ? 0 : -1);
}

}  // namespace tessaro
