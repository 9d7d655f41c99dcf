#pragma once

#include "structure/grid/VGBase.h"
#include "structure/mesh/TriangleSoup.h"

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessaro {

class CapillaryPressureCmd;
template <class T>
class VGT;

// The fluid-fluid interface of one radius step as a triangle mesh: the
// marching-cubes iso-surface of the distance-to-solid field (voxels) at the
// iso-value, kept only in cells whose edges join two fluid voxels (phase 1
// non-wetting or 2 wetting), so the mesh has holes at solid walls. Each
// thread meshes its own z slabs with vertices shared through edge keys; the
// partial meshes are merged through the same keys, so the merged mesh does
// not depend on the thread count. Output in metres, one unit normal per
// triangle pointing to the larger distance (away from the solid).
namespace interface {

// A cell edge as its two integer end points, equal in either order.
struct EdgeKey
{
    std::array<std::int32_t, 3> a;
    std::array<std::int32_t, 3> b;

    bool operator==(const EdgeKey& other) const
    {
        // Spelled out: the array comparison becomes a memcmp call on the
        // hot probing path.
        const auto same = [](const std::array<std::int32_t, 3>& p, const std::array<std::int32_t, 3>& q) {
            return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
        };
        return (same(a, other.a) && same(b, other.b)) || (same(a, other.b) && same(b, other.a));
    }
    // Product of the FNV-1a hashes of both end points: the same in either order.
    std::uint64_t hash() const;
    static EdgeKey empty();
};

// Open addressing from edge key to vertex index; 32 slots at the start,
// doubled before the load reaches one half.
class EdgeMap
{
public:
    EdgeMap() { clear(); }
    void clear();
    // Empties every slot but keeps the table's size, for a map refilled
    // again and again with about as many keys.
    void clearKeepingSize();
    // The index stored for key, or -1.
    std::int64_t find(const EdgeKey& key) const;
    void insert(const EdgeKey& key, std::int64_t index);
    // The same with key.hash() given, which a cell computes once per corner.
    std::int64_t find(const EdgeKey& key, std::uint64_t hash) const;
    void insert(const EdgeKey& key, std::int64_t index, std::uint64_t hash);
    // The index stored for key; when there is none, enters index and gives -1.
    std::int64_t insertIfAbsent(const EdgeKey& key, std::int64_t index);
    // Grows the table at once so that it holds entries keys without growing.
    void reserve(std::size_t entries);
    std::size_t size() const { return m_count; }
    std::size_t capacity() const { return m_slots.size(); }
    template <class F>
    void forEach(F&& f) const
    {
        for (const Slot& s : m_slots)
            if (!(s.key == EdgeKey::empty()))
                f(s.key, s.index);
    }

private:
    // The hash is kept: probes compare it before the key, and growing does
    // not hash again.
    struct Slot
    {
        EdgeKey key;
        std::int64_t index;
        std::uint64_t hash;
    };
    std::size_t slotOf(const EdgeKey& key, std::uint64_t hash) const;
    void rehash(std::size_t size);
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// Whole cache lines each: every append writes the lists' ends here, and the
// meshes of neighbouring threads sit side by side in one vector.
struct alignas(64) ThreadMesh
{
    std::vector<float> vertices;
    std::vector<std::int64_t> triangles;
    EdgeMap edges;
    // The edge key of each vertex, in vertex order, as triangulateCell
    // creates them; empty for a mesh built otherwise (the map then tells).
    std::vector<EdgeKey> keys;
    // Set by the layer loop: vertices from firstLayerEnd on were made after
    // the mesh's first layer, those before lastLayerBegin before its last.
    // The plane merge looks up keys only before the one and enters them only
    // from the other; the defaults take in every vertex.
    std::size_t firstLayerEnd = std::numeric_limits<std::size_t>::max();
    std::size_t lastLayerBegin = 0;
};

// The iso-point on the edge from p (value a) to q (value b).
std::array<float, 3> interpolateVertex(double iso, const std::array<float, 3>& p, const std::array<float, 3>& q,
                                       double a, double b);
// Marching cubes of the cell with base (x, y, z) into mesh.
void triangulateCell(ThreadMesh& mesh, int x, int y, int z, const double values[8], const int phases[8], double iso);
// Appends source to target in source vertex order, unifying vertices of equal
// edge keys; returns how many were unified.
std::int64_t mergeThreadMesh(ThreadMesh& target, const ThreadMesh& source);
// The same for meshes of whole z layers in order, where only keys with both
// end points in one plane z = c can be shared, by the layers c - 1 and c:
// only keys in plane shared (the source's first layer) are looked up in
// target.edges, and only those in plane next (the one after its last layer)
// are entered for the meshes still to come. The vertices, triangles and
// count are those of the full merge.
std::int64_t mergeThreadMesh(ThreadMesh& target, const ThreadMesh& source, int shared, int next);
// Collapses edges shorter than 0.2 voxels and drops the degenerate triangles.
void removeSkinnyTriangles(ThreadMesh& mesh);

}  // namespace interface

// The interface of a step into soup (metres, voxel length of the structure in
// memory). fileName only names the surface in the log; the caller writes it.
void triangulateInterface(const CapillaryPressureCmd& command, const QString& fileName,
                          const VGBase<float>& distance, const VGBase<unsigned char>& phases, double iso,
                          TriangleSoup& soup, int threads = 0);

}  // namespace tessaro
