/*
 * Builds a graph from a thinned voxel skeleton, simplifies it and recolours the structure by its
 * edges. The two maps own all nodes and edges, which refer to each other by raw pointers, so links
 * have to be undone before an object is freed. Two nodes share at most one edge:
 * connectNeighbours() looks for an existing one, contractNode() stops before making a second, and
 * collapseEdge() merges those it causes. The flood that spreads edge labels comes last, as it
 * overwrites the structure.
 */
#include "modules/skeletons/SkeletonGraph.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "modules/skeletons/Skeletonizer.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/voxelizer/StructureHost.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <deque>

namespace tessaro {

bool SkeletonGraph::EdgeOrder::operator()(const Edge* a, const Edge* b) const
{
    // Ordering by id rather than by address makes the walk over a node's edges, and the choices
    // that depend on it, the same in every run.
    return a->id < b->id;
}

SkeletonGraph::SkeletonGraph(VG& structure)
    : m_structure(structure), m_nx(structure.nx()), m_ny(structure.ny()), m_nz(structure.nz())
{
}

SkeletonGraph::~SkeletonGraph() = default;

SkeletonGraph::Edge* SkeletonGraph::makeEdge(Node* a, Node* b, std::vector<Position> interior)
{
    auto edge = std::make_unique<Edge>(Edge{m_nextEdgeId++, a, b, std::move(interior)});
    Edge* e = edge.get();
    m_edges.emplace(e->id, std::move(edge));
    a->edges.insert(e);
    b->edges.insert(e);
    return e;
}

void SkeletonGraph::eraseEdge(Edge* e)
{
    // The sets compare by id and so read the edge; both entries have to go before m_edges frees
    // it.
    e->a->edges.erase(e);
    e->b->edges.erase(e);
    m_edges.erase(e->id);
}

void SkeletonGraph::build()
{
    // Thinning works on a copy because writeFiberDirections() still needs the full solid.
    m_thinned = std::make_shared<VG>(m_structure);
    Skeletonizer(*m_thinned).thin();
    createNodes();
    connectNeighbours();
    logDebug("%d nodes found\n", static_cast<int>(m_nodes.size()));

    simplify("Simplifying graph");

    std::vector<Edge*> edges;
    edges.reserve(m_edges.size());
    for (const auto& entry : m_edges)
        edges.push_back(entry.second.get());
    // collapseEdge() makes no new edges, so these ids cover the whole loop. Length and degrees are
    // read at each edge's turn, since earlier collapses may have changed both.
    std::vector<std::uint64_t> ids;
    ids.reserve(edges.size());
    for (const Edge* e : edges)
        ids.push_back(e->id);
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Collapsing short edges"), static_cast<std::int64_t>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i % 100 == 0)
            progress.setValue(static_cast<std::int64_t>(i));
        // Edges removed by earlier collapses are gone from the set; the id
        // never comes back, so looking it up is safe.
        const auto found = m_edges.find(ids[i]);
        if (found == m_edges.end())
            continue;
        // A spur with 2 interior voxels between a junction of degree 3 and a tip of degree 1 is
        // collapsed; the same chain between two tips stays.
        Edge* e = found->second.get();
        // Two ends of degree 1: an isolated piece, kept however short.
        if (e->interior.size() < 4 && !(e->a->degree() == 1 && e->b->degree() == 1))
            collapseEdge(e);
    }
    progress.finish();
    progress.pop();

    simplify("Simplifying graph (pass 2)");
    // Recolours the structure by edge and writes "fiber_directions.vap".
    writeFiberDirections();
}

void SkeletonGraph::simplify(const char* title)
{
    // Listed in advance because contractNode() erases from m_nodes. One pass is enough: each
    // neighbour of a contracted node loses one edge and gains one, so its degree stays the same.
    std::vector<Node*> list;
    list.reserve(m_nodes.size());
    for (const auto& entry : m_nodes)
        list.push_back(entry.second.get());
    ProgressData& progress = ProgressData::instance();
    progress.push(QString::fromLatin1(title), static_cast<std::int64_t>(list.size()));
    // Only its own contraction removes a node, so no later entry dangles.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i % 100 == 0)
            progress.setValue(static_cast<std::int64_t>(i));
        contractNode(list[i]);
    }
    progress.finish();
    progress.pop();
}

void SkeletonGraph::createNodes()
{
    const VG& grid = *m_thinned;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                if (grid.get(x, y, z) != 0) {
                    const Position p{x, y, z};
                    m_nodes.emplace(p, std::make_unique<Node>(Node{p, {}}));
                }
}

void SkeletonGraph::connectNeighbours()
{
    for (const auto& entry : m_nodes) {
        Node* v = entry.second.get();
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0 && dz == 0)
                        continue;
                    const Position q{v->position[0] + dx, v->position[1] + dy, v->position[2] + dz};
                    const auto found = m_nodes.find(q);
                    if (found == m_nodes.end())
                        continue;
                    Node* w = found->second.get();
                    bool joined = false;
                    // Each adjacent pair comes up twice, once from either end; the second visit
                    // finds the edge the first one made.
                    for (const Edge* e : v->edges)
                        joined = joined || e->other(v) == w;
                    if (!joined)
                        makeEdge(v, w, {});
                }
    }
}

// Replaces v and its two edges by one edge. From A - v - B with empty interiors comes A - B with
// interior {v}. A separate ring of degree-2 nodes shrinks to three, where the neighbours of each
// are already joined.
void SkeletonGraph::contractNode(Node* v)
{
    if (v->degree() != 2)
        return;
    auto it = v->edges.begin();
    Edge* p = *it++;
    Edge* r = *it;
    Node* q = p->other(v);
    Node* s = r->other(v);
    // A second edge between q and s must not arise, so triangles at
    // junctions stay as they are.
    for (const Edge* e : q->edges)
        if (e->other(q) == s)
            return;
    std::vector<Position> interior = p->interior;
    interior.push_back(v->position);
    interior.insert(interior.end(), r->interior.begin(), r->interior.end());
    eraseEdge(p);
    eraseEdge(r);
    makeEdge(q, s, std::move(interior));
    // Comes last, because eraseEdge() still reaches v's edge set through both edges.
    removeNode(v);
}

void SkeletonGraph::removeNode(Node* v)
{
    m_nodes.erase(v->position);
}

// Merges b into a and moves a onto one voxel of the chain; the chain's other voxels leave the
// graph. Relies on e being the only edge between a and b, as a second one would end with a at both
// ends.
void SkeletonGraph::collapseEdge(Edge* e)
{
    Node* a = e->a;
    Node* b = e->b;
    // Both leave the map under their old positions, since the key must match the position and a's
    // is about to change. The held pointers keep the nodes alive meanwhile.
    auto heldA = std::move(m_nodes.at(a->position));
    auto heldB = std::move(m_nodes.at(b->position));
    m_nodes.erase(a->position);
    m_nodes.erase(b->position);

    std::vector<Position> chain;
    chain.reserve(e->interior.size() + 2);
    chain.push_back(a->position);
    chain.insert(chain.end(), e->interior.begin(), e->interior.end());
    chain.push_back(b->position);
    // With 2 interior voxels the chain has 4 entries and index 2 picks the second of them; with
    // none, index 1 picks b. The place is free, as interior voxels are not nodes.
    a->position = chain[chain.size() / 2];

    a->edges.erase(e);
    b->edges.erase(e);
    auto heldE = std::move(m_edges.at(e->id));
    m_edges.erase(e->id);

    // The edges keep their ids, so the sets at their far ends stay in order and need no update.
    for (Edge* f : b->edges) {
        if (f->a == b)
            f->a = a;
        else
            f->b = a;
        a->edges.insert(f);
    }
    heldB.reset();
    m_nodes.emplace(a->position, std::move(heldA));

    // Parallel edges to one neighbour become one edge carrying all voxels.
    std::vector<Edge*> incident(a->edges.begin(), a->edges.end());
    std::set<Edge*> marked;
    for (std::size_t i = 0; i < incident.size(); ++i) {
        Edge* h = incident[i];
        if (marked.count(h))
            continue;
        const Node* o = h->other(a);
        for (std::size_t j = i + 1; j < incident.size(); ++j) {
            Edge* g = incident[j];
            if (marked.count(g) || g->other(a) != o)
                continue;
            h->interior.insert(h->interior.end(), g->interior.begin(), g->interior.end());
            marked.insert(g);
        }
    }
    // The neighbours lose degree here and may drop to 2, which gives the second simplify() in
    // build() new chains to merge.
    for (Edge* g : marked)
        eraseEdge(g);
}

std::shared_ptr<VG> SkeletonGraph::renderEdges(std::uint64_t minimumInterior) const
{
    auto grid = std::make_shared<VG>();
    grid->resize(m_nx, m_ny, m_nz);
    for (const auto& entry : m_edges) {
        const Edge& e = *entry.second;
        if (e.interior.size() < minimumInterior)
            continue;
        for (const Position& p : e.interior)
            grid->set(p[0], p[1], p[2], 1);
    }
    return grid;
}

void SkeletonGraph::writeFiberDirections()
{
    VG32 labels(m_nx, m_ny, m_nz);
    std::vector<const Edge*> edges;
    edges.reserve(m_edges.size());
    for (const auto& entry : m_edges)
        edges.push_back(entry.second.get());

    // All seeds enter before any neighbour, so the queue hands each solid
    // voxel the label of an edge at the fewest steps from it.
    struct Record
    {
        std::int32_t x, y, z, label;
    };
    std::deque<Record> queue;
    // Labels are the index plus 1, which leaves 0 for voxels not reached. An edge without interior
    // voxels seeds nothing, so its label never appears.
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (const Position& p : edges[i]->interior)
            queue.push_back({p[0], p[1], p[2], std::int32_t(i + 1)});
    // Among labels at equal distance the entry queued first wins, so the order of these rows can
    // decide ties and affects the result.
    static const int offsets[26][3] = {
        {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},  {-1, -1, 1}, {1, 1, -1},  {-1, 1, -1}, {1, -1, -1},
        {-1, -1, -1}, {1, 1, 0},  {-1, 1, 0},  {1, -1, 0},  {-1, -1, 0}, {1, 0, 1},   {-1, 0, 1},
        {1, 0, -1},  {-1, 0, -1}, {0, 1, 1},   {0, 1, -1},  {0, -1, 1},  {0, -1, -1}, {1, 0, 0},
        {-1, 0, 0},  {0, 1, 0},   {0, -1, 0},  {0, 0, 1},   {0, 0, -1}};
    while (!queue.empty()) {
        const Record r = queue.front();
        queue.pop_front();
        // Neighbours are queued unchecked and may lie one step outside the grid, so this test has
        // to precede the reads below.
        if (r.x < 0 || r.x >= m_nx || r.y < 0 || r.y >= m_ny || r.z < 0 || r.z >= m_nz)
            continue;
        if (m_structure.get(r.x, r.y, r.z) == 0 || labels.get(r.x, r.y, r.z) != 0)
            continue;
        labels.set(r.x, r.y, r.z, static_cast<unsigned int>(r.label));
        for (const auto& d : offsets)
            queue.push_back({r.x + d[0], r.y + d[1], r.z + d[2], r.label});
    }

    // Has to wait for the flood, which reads the structure to tell solid from pore.
    m_structure.clear();
    // Label 14 gives material 15, label 15 gives 1 and label 16 gives 2, so a labelled voxel never
    // turns into pore, and labels 15 apart share a material.
    for (std::int32_t z = 0; z < m_nz; ++z)
        for (std::int32_t y = 0; y < m_ny; ++y)
            for (std::int32_t x = 0; x < m_nx; ++x)
                if (const unsigned int k = labels.get(x, y, z); k != 0)
                    m_structure.set(x, y, z, static_cast<unsigned char>(k % 15 + 1));

    // Entry 0 stays the zero vector and serves voxels without a label, so the lookup while writing
    // needs no test.
    std::vector<std::array<float, 3>> directions(edges.size() + 1, {0.0f, 0.0f, 0.0f});
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Position& a = edges[i]->a->position;
        const Position& b = edges[i]->b->position;
        // Ends a = (3, 4, 0) and b = (0, 0, 0) have length 5 and give (0.6, 0.8, 0). Coinciding
        // ends would divide by zero and keep the zero vector instead.
        const float dx = float(a[0] - b[0]), dy = float(a[1] - b[1]), dz = float(a[2] - b[2]);
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f)
            directions[i + 1] = {dx / length, dy / length, dz / length};
    }

    const char* name = "fiber_directions.vap";
    std::FILE* file = std::fopen(name, "wb");
    if (!file) {
        logMessage("Could not open file '%s' for writing.\n", name);
        return;
    }
    const double h = StructureHost::current().getVoxelLength();
    std::fprintf(file,
                 "TufVersion VAP1\nHeaderLength 1024\nNameOfCreator Filomant\nNx %d\nNy %d\nNz %d\n"
                 "VoxelLength %f,%f,%f\nNumberOfImages 1\nNamesOfImages Velocity\nEntriesOfImages 3\n"
                 "Image1:Names VelocityX,VelocityY,VelocityZ\nImage1:Meaning vector\n"
                 "Image1:Types float,float,float\nImage1:Grids center,center,center\nImage1:Units 1,1,1\n",
                 int(m_nx), int(m_ny), int(m_nz), h, h, h);
    // The header is padded with zeros up to 1024, then one float triple per
    // voxel, x fastest.
    bool written = std::fseek(file, 1024, SEEK_SET) == 0;
    std::vector<float> row(std::size_t(m_nx) * 3);
    for (std::int32_t z = 0; z < m_nz && written; ++z)
        for (std::int32_t y = 0; y < m_ny && written; ++y) {
            for (std::int32_t x = 0; x < m_nx; ++x) {
                const std::array<float, 3>& d = directions[std::size_t(labels.get(x, y, z))];
                std::copy(d.begin(), d.end(), row.begin() + std::ptrdiff_t(x) * 3);
            }
            written = std::fwrite(row.data(), sizeof(float), row.size(), file) == row.size();
        }
    // fclose() stands first so that the file is closed even after a failed write. It also flushes
    // buffered data, so it can be the first call to report an error.
    if (std::fclose(file) != 0 || !written)
        logMessage("Error while writing file '%s'.\n", name);
}

}  // namespace tessaro
