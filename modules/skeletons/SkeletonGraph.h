#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tessaro {

class VG;

// The skeleton of a structure as a graph: nodes where skeleton curves end or
// meet, edges for the voxel chains between them.
//
//   SkeletonGraph graph(structure);
//   graph.build();
//   std::shared_ptr<VG> edges = graph.renderEdges(5);
//
// build() thins a copy of the structure (Skeletonizer, which also drops the
// core's analytic objects and announces a structure change), makes every
// skeleton voxel a node and every 26-adjacent pair an edge, then merges chains
// of degree-2 nodes, collapses edges of fewer than 4 interior voxels that are
// not isolated pieces (spurs, junction clusters) and merges chains again;
// last it writes the fibre direction field (writeFiberDirections), which
// recolours the structure grid by edge.
// One node and one edge per skeleton voxel before the simplification; lookups
// are ordered-map lookups. One thread; the thinning inside runs in parallel.
// Edges are ordered by the order they were made in, so a build gives the same
// graph every time.
class SkeletonGraph
{
public:
    using Position = std::array<std::int32_t, 3>;
    struct Edge;
    struct EdgeOrder
    {
        bool operator()(const Edge* a, const Edge* b) const;
    };
    struct Node
    {
        Position position;
        std::set<Edge*, EdgeOrder> edges;
        std::size_t degree() const { return edges.size(); }
    };
    struct Edge
    {
        std::uint64_t id;
        Node* a;
        Node* b;
        std::vector<Position> interior;
        Node* other(const Node* n) const { return n == a ? b : a; }
    };

    // The structure must outlive the graph.
    explicit SkeletonGraph(VG& structure);
    ~SkeletonGraph();
    SkeletonGraph(const SkeletonGraph&) = delete;
    SkeletonGraph& operator=(const SkeletonGraph&) = delete;

    void build();
    // A grid of the structure's extents: 1 at the interior voxels of every
    // edge with at least minimumInterior of them, 0 elsewhere (nodes too).
    std::shared_ptr<VG> renderEdges(std::uint64_t minimumInterior) const;
    // Gives every solid voxel joined to an edge the edge nearest to it (a
    // breadth-first flood from all interior voxels at once, 26 neighbours),
    // recolours the structure by edge label (label k becomes material
    // k mod 15 + 1, unreached voxels pore; statistics not recounted) and
    // writes each voxel's edge direction, end B to end A, as the vector field
    // "fiber_directions.vap" in the current folder. The queue may hold each
    // voxel up to 26 times. A file that cannot be written is logged; the
    // structure is recoloured all the same.
    void writeFiberDirections();

    // Ordered by x, then y, then z.
    const std::map<Position, std::unique_ptr<Node>>& nodes() const { return m_nodes; }
    const std::map<std::uint64_t, std::unique_ptr<Edge>>& edges() const { return m_edges; }
    const std::shared_ptr<VG>& thinned() const { return m_thinned; }

    void createNodes();
    void connectNeighbours();
    void contractNode(Node* v);
    void removeNode(Node* v);
    void collapseEdge(Edge* e);

private:
    Edge* makeEdge(Node* a, Node* b, std::vector<Position> interior);
    void eraseEdge(Edge* e);
    void simplify(const char* title);

    VG& m_structure;
    std::int32_t m_nx;
    std::int32_t m_ny;
    std::int32_t m_nz;
    std::shared_ptr<VG> m_thinned;
    std::map<Position, std::unique_ptr<Node>> m_nodes;
    std::map<std::uint64_t, std::unique_ptr<Edge>> m_edges;
    std::uint64_t m_nextEdgeId = 0;
};

}  // namespace tessaro
