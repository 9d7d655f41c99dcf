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
    // Inline: every probe compares a slot with it.
    static constexpr EdgeKey empty()
    {
        constexpr std::int32_t m = std::numeric_limits<std::int32_t>::min();
        return EdgeKey{{m, m, m}, {m, m, m}};
    }
};

// A vertex triangulateCell made, with its edge key and the key's hash.
struct KeyedVertex
{
    EdgeKey key;
    std::uint64_t hash;
    std::int64_t index;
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
    // Empties the slots of the listed keys and the rest of their probe runs:
    // for a map whose keys all stand in known lists, by the number of
    // entries instead of the table's size.
    void clearListed(const std::vector<KeyedVertex>& list);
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
    // Indices into this mesh's own vertices. 32 bits halve the lists the
    // calling thread reads after the parallel loop; a mesh that would pass
    // 2^32 vertices is refused.
    std::vector<std::uint32_t> triangles;
    EdgeMap edges;
    // The vertices triangulateCell made, in order: all of them, unless the
    // layer bookkeeping below keeps just those of the current layer.
    std::vector<KeyedVertex> made;

    // Layer bookkeeping (beginLayer, endSlab) of a slab of consecutive z
    // layers. Cells of layer z meet only edges of the planes z and z + 1 and
    // between them, so the map carries into a layer just the keys of its
    // lower plane (the previous layer's upper one) and stays a few planes
    // large, in cache, whatever the slab. Slabs of neighbouring threads share
    // vertices only on the plane between them: the merge looks up only
    // firstPlane (the first layer's vertices on its lower plane) and passes
    // on only nextPlane (the last layer's on the plane after it).
    int firstLayer = std::numeric_limits<int>::max();
    int lastLayer = std::numeric_limits<int>::min();
    std::size_t firstLayerEnd = 0;  // vertices made by the first layer
    std::vector<KeyedVertex> carried;
    std::vector<KeyedVertex> firstPlane;
    std::vector<KeyedVertex> nextPlane;

    bool hasLayers() const { return firstLayer <= lastLayer; }
};

// Before meshing layer z of a slab: z must follow the previous layer.
void beginLayer(ThreadMesh& mesh, int z);
// After the slab's last layer: sets nextPlane and leaves the map holding
// just those keys, as the merge target of the next slab needs.
void endSlab(ThreadMesh& mesh);

// Where a merged mesh's source vertices went: indices below mapped.size()
// through the table, the others shifted by delta.
struct IndexMap
{
    std::vector<std::int64_t> mapped;
    std::int64_t delta = 0;

    std::int64_t operator()(std::uint32_t i) const
    {
        return i < mapped.size() ? mapped[i] : std::int64_t(i) + delta;
    }
};

// The iso-point on the edge from p (value a) to q (value b).
std::array<float, 3> interpolateVertex(double iso, const std::array<float, 3>& p, const std::array<float, 3>& q,
                                       double a, double b);
// Marching cubes of the cell with base (x, y, z) into mesh.
void triangulateCell(ThreadMesh& mesh, int x, int y, int z, const double values[8], const int phases[8], double iso);
// Appends source to target in source vertex order, unifying vertices of equal
// edge keys; returns how many were unified. Every key of source (made, or
// its map) is looked up and entered.
std::int64_t mergeThreadMesh(ThreadMesh& target, const ThreadMesh& source);
// The same for the slab that follows target's last one (layer bookkeeping on
// both): only source.firstPlane is looked up, and target.edges is left with
// source.nextPlane. The vertices, triangles and count are those of the full
// merge.
std::int64_t mergeSlab(ThreadMesh& target, const ThreadMesh& source);
// The vertex half of mergeSlab: appends the vertices, counts the unified ones
// into merged and gives where source's indices went; the triangles are left
// to the caller.
IndexMap mergeSlabVertices(ThreadMesh& target, const ThreadMesh& source, std::int64_t& merged);
// Collapses edges shorter than 0.2 voxels and drops the degenerate triangles.
void removeSkinnyTriangles(ThreadMesh& mesh);

}  // namespace interface

// The interface of a step into soup (metres, voxel length of the structure in
// memory). fileName only names the surface in the log; the caller writes it.
void triangulateInterface(const CapillaryPressureCmd& command, const QString& fileName,
                          const VGBase<float>& distance, const VGBase<unsigned char>& phases, double iso,
                          TriangleSoup& soup, int threads = 0);

}  // namespace tessaro
