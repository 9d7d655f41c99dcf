#include "structure/mesh/MultiMaterialCell.h"

#include "structure/mesh/PolygonTriangulation.h"

#include <algorithm>
#include <cassert>

namespace tessaro {

namespace {

// Node offsets from the cell centre, by id - 1.
constexpr double nodeOffset[18][3] = {
    {0, .5, -.5}, {-.5, .5, 0}, {0, .5, .5},   {.5, .5, 0},  {.5, 0, -.5}, {-.5, 0, -.5},
    {-.5, 0, .5}, {.5, 0, .5},  {0, -.5, -.5}, {-.5, -.5, 0}, {0, -.5, .5}, {.5, -.5, 0},
    {0, .5, 0},   {0, 0, -.5},  {-.5, 0, 0},   {0, 0, .5},   {.5, 0, 0},   {0, -.5, 0}};

// The edge node between two corners.
constexpr int edgeNode(int a, int b)
{
    constexpr int pairs[12][2] = {{2, 6}, {2, 3}, {3, 7}, {6, 7}, {4, 6}, {0, 2},
                                  {1, 3}, {5, 7}, {0, 4}, {0, 1}, {1, 5}, {4, 5}};
    for (int i = 0; i < 12; ++i)
        if ((pairs[i][0] == a && pairs[i][1] == b) || (pairs[i][0] == b && pairs[i][1] == a))
            return i + 1;
    return 0;
}

// Faces in the order segments are made: centre node, corners counter-clockwise
// from outside, edge segments (P, Q), corner cuts.
struct FaceSpec
{
    int centre;
    int ccw[4];
    int edges[4][2];
    int cuts[4];
};

constexpr FaceSpec faceSpecs[6] = {
    {13, {6, 2, 3, 7}, {{6, 2}, {2, 3}, {3, 7}, {7, 6}}, {2, 3, 7, 6}},
    {14, {4, 0, 2, 6}, {{4, 0}, {0, 2}, {2, 6}, {6, 4}}, {0, 2, 6, 4}},
    {15, {3, 2, 0, 1}, {{2, 0}, {3, 2}, {1, 3}, {0, 1}}, {2, 3, 1, 0}},
    {16, {3, 1, 5, 7}, {{1, 5}, {3, 1}, {7, 3}, {5, 7}}, {1, 3, 7, 5}},
    {17, {5, 4, 6, 7}, {{5, 4}, {4, 6}, {6, 7}, {7, 5}}, {4, 6, 7, 5}},
    {18, {0, 4, 5, 1}, {{0, 4}, {1, 0}, {5, 1}, {4, 5}}, {0, 1, 5, 4}},
};

// The face table resolved once: corner numbers and node ids of every
// candidate segment, so that a cell only compares labels.
struct EdgeCandidate
{
    int P, Q, node;
};
struct CutCandidate
{
    int P, O, Q, R, from, to;
};
struct FaceCandidates
{
    int centre;
    int ccw[4];
    EdgeCandidate edges[4];
    CutCandidate cuts[4];
};

constexpr std::array<FaceCandidates, 6> resolveFaces()
{
    std::array<FaceCandidates, 6> out{};
    for (int k = 0; k < 6; ++k) {
        const FaceSpec& f = faceSpecs[k];
        FaceCandidates& c = out[static_cast<std::size_t>(k)];
        c.centre = f.centre;
        for (int j = 0; j < 4; ++j) {
            c.ccw[j] = f.ccw[j];
            c.edges[j] = {f.edges[j][0], f.edges[j][1], edgeNode(f.edges[j][0], f.edges[j][1])};
            const int P = f.cuts[j];
            int i = 0;
            while (f.ccw[i] != P)
                ++i;
            const int O = f.ccw[(i + 3) % 4], Q = f.ccw[(i + 1) % 4], R = f.ccw[(i + 2) % 4];
            c.cuts[j] = {P, O, Q, R, edgeNode(O, P), edgeNode(P, Q)};
        }
    }
    return out;
}

constexpr std::array<FaceCandidates, 6> faceCandidates = resolveFaces();

Vec3<double> localPosition(const CellNode& n)
{
    const double* d = nodeOffset[n.id - 1];
    return Vec3<double>(d[0], d[1], d[2]);
}

}  // namespace

int cornerCutLabel(int p, int s, int t, int o)
{
    if (p == o) {
        if (s != t)
            return p;
        if (s == o)
            return -1;
        return std::min(p, s);
    }
    return s == t ? s : -1;
}

std::vector<Vec3<double>> appendPoints(std::vector<Vec3<double>> a, std::vector<Vec3<double>> b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

CellSegment* CellNode::segmentFor(int key) const
{
    for (CellSegment* s : segments())
        if (s->labelAt(this) == key)
            return s;
    throw PolygonTriangulationError("a cell node has no segment with the label on its side");
}

CellNode* CellNode::otherEnd(int key) const
{
    const CellSegment* s = segmentFor(key);
    return s->from == this ? s->to : s->from;
}

bool CellNode::touchesLabel(int key) const
{
    for (const CellSegment* s : segments())
        if (s->first == key || s->second == key)
            return true;
    return false;
}

void CellFace::classify()
{
    // Each label counts when it differs from every one before it.
    const int distinct = 1 + (l1 != l0) + (l2 != l0 && l2 != l1) + (l3 != l0 && l3 != l1 && l3 != l2);
    flagged = distinct >= 3 && l0 != l3 && l1 != l2;
}

MultiMaterialCell::MultiMaterialCell(const Vec3<double>& centre, int L, const std::array<int, 8>& corners)
    : m_centre(centre), m_corners(corners), m_label(L)
{
    for (int id = 1; id <= 18; ++id) {
        CellNode& n = node(id);
        n.id = id;
        n.faceCentre = id > 12;
        const double* d = nodeOffset[id - 1];
        n.position = Vec3<double>(centre.x + d[0], centre.y + d[1], centre.z + d[2]);
    }
    const auto label = [this](int corner) { return m_corners[static_cast<std::size_t>(corner)]; };
    const auto add = [this](int from, int to, int first, int second) {
        assert(m_segmentCount < m_segments.size());
        CellSegment& s = m_segments[m_segmentCount];
        s.from = &node(from);
        s.to = &node(to);
        s.first = first;
        s.second = second;
        m_segmentOrder[m_segmentCount++] = &s;
    };
    for (const FaceCandidates& f : faceCandidates) {
        // A star face has no corner cuts: with both diagonals differing every
        // corner's cut label is -1.
        if (diagonalsDiffer(label(f.ccw[0]), label(f.ccw[1]), label(f.ccw[2]), label(f.ccw[3]))) {
            for (const EdgeCandidate& e : f.edges)
                if (separates(label(e.P), label(e.Q)))
                    add(e.node, f.centre, label(e.Q), label(e.P));
            continue;
        }
        for (const CutCandidate& c : f.cuts) {
            const int X = cornerCutLabel(label(c.P), label(c.O), label(c.Q), label(c.R));
            if (X != label(c.P) && X != -1 && label(c.P) != -1 && (m_label == label(c.P) || m_label == X))
                add(c.from, c.to, label(c.P), X);
        }
    }
    for (CellSegment* s : segments()) {
        s->from->addSegment(s);
        s->to->addSegment(s);
    }
    // Order x-, x+, y-, y+, z-, z+ with (l0, l3) and (l1, l2) diagonal.
    static constexpr int faceCorners[6][4] = {{1, 3, 0, 2}, {4, 6, 5, 7}, {1, 0, 5, 4},
                                             {2, 3, 6, 7}, {0, 2, 4, 6}, {5, 7, 1, 3}};
    static constexpr int faceCentres[6] = {15, 17, 18, 13, 14, 16};
    for (int k = 0; k < 6; ++k) {
        CellFace& f = m_faces[static_cast<std::size_t>(k)];
        f.l0 = label(faceCorners[k][0]);
        f.l1 = label(faceCorners[k][1]);
        f.l2 = label(faceCorners[k][2]);
        f.l3 = label(faceCorners[k][3]);
        f.centre = faceCentres[k];
        f.classify();
        m_flagged += f.flagged ? 1 : 0;
    }
}

std::vector<Vec3<double>> MultiMaterialCell::triangles()
{
    ++m_pass;
    std::vector<Vec3<double>> result;
    if (std::find(m_corners.begin(), m_corners.end(), m_label) == m_corners.end())
        return result;
    if (m_flagged > 2) {
        result.reserve(3 * m_segmentCount);
        for (const CellSegment* s : segments()) {
            if (s->first == m_label)
                result.insert(result.end(), {s->from->position, s->to->position, m_centre});
            else if (s->second == m_label)
                result.insert(result.end(), {s->to->position, s->from->position, m_centre});
        }
        return result;
    }

    // The two flagged faces, if any, are bridged through their centres; the
    // faces are taken in the order x+, x-, y+, y-, z+, z-.
    CellNode* U = nullptr;
    CellNode* V = nullptr;
    for (int k : {1, 0, 3, 2, 5, 4}) {
        const CellFace& f = m_faces[static_cast<std::size_t>(k)];
        if (!f.flagged)
            continue;
        if (!U)
            U = &node(f.centre);
        else if (!V)
            V = &node(f.centre);
    }
    for (CellNode& N : m_nodes) {
        if (N.stamp == m_pass || !N.touchesLabel(m_label) || N.faceCentre)
            continue;
        const CellSegment* S = N.segmentFor(m_label);
        const int K = std::max(S->first, S->second);
        N.stamp = m_pass;
        // The loop is triangulated in cell-local coordinates, exact
        // multiples of 1/2, so that a tie between equal diagonals falls the
        // same way wherever the cell lies; its points are moved back below,
        // giving the nodes' own coordinates.
        std::vector<Vec3<double>> polygon;
        polygon.reserve(64);
        polygon.push_back(localPosition(N));
        CellNode* current = N.otherEnd(K);
        current->stamp = m_pass;
        // A consistent net closes within its 18 nodes and the bridge.
        for (int steps = 0; current != &N; ++steps) {
            if (steps > 40)
                throw PolygonTriangulationError("a cell boundary loop does not close");
            polygon.push_back(localPosition(*current));
            if (current == U && V) {
                polygon.push_back(localPosition(*V));
                current = V->otherEnd(K);
            } else if (current == V && U) {
                polygon.push_back(localPosition(*U));
                current = U->otherEnd(K);
            } else {
                current = current->otherEnd(K);
            }
            current->stamp = m_pass;
        }
        std::vector<Vec3<double>> tris = triangulateByDiagonals(std::move(polygon));
        for (Vec3<double>& p : tris)
            p = Vec3<double>(m_centre.x + p.x, m_centre.y + p.y, m_centre.z + p.z);
        if (K != m_label)
            std::reverse(tris.begin(), tris.end());
        result = appendPoints(std::move(result), std::move(tris));
    }
    return result;
}

}  // namespace tessaro
