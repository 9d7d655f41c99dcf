#include "gui/util/GuiUtilities.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace tessaro {

namespace {

constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kCornerPosition[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The six faces, corners in cyclic order.
constexpr int kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                    {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

int edgeBetween(int a, int b)
{
    for (int k = 0; k < 12; ++k)
        if ((kEdgeCorners[k][0] == a && kEdgeCorners[k][1] == b) || (kEdgeCorners[k][0] == b && kEdgeCorners[k][1] == a))
            return k;
    return -1;
}

struct Tables
{
    std::array<int, 256> edgeMask{};
    std::array<std::array<signed char, 16>, 256> triangles{};
};

// The triangle rows follow from the cube itself rather than from a pasted
// table. The patch boundary is traced face by face. On a face whose
// corners alternate, the corners of the smaller side (inside with at most 4
// inside corners, else outside) are cut off one by one; this is the choice
// the standard table makes, so a pattern and its complement give the same
// surface with opposite facing and no cell needs more than 5 triangles.
// Each closed loop of cut edges is fanned from its lowest edge number and
// turned so that its normal points to the inside corners.
Tables buildTables()
{
    Tables tables;
    for (int pattern = 0; pattern < 256; ++pattern) {
        const auto inside = [pattern](int corner) { return (pattern >> corner & 1) != 0; };
        int mask = 0;
        for (int k = 0; k < 12; ++k)
            if (inside(kEdgeCorners[k][0]) != inside(kEdgeCorners[k][1]))
                mask |= 1 << k;
        tables.edgeMask[static_cast<std::size_t>(pattern)] = mask;

        const int insideCount = __builtin_popcount(static_cast<unsigned>(pattern));
        const bool separateInside = insideCount <= 4;
        std::array<std::vector<int>, 12> links;
        for (const auto& face : kFaceCorners) {
            int cut[4];
            int cuts = 0;
            for (int j = 0; j < 4; ++j)
                if (inside(face[j]) != inside(face[(j + 1) % 4]))
                    cut[cuts++] = edgeBetween(face[j], face[(j + 1) % 4]);
            const auto link = [&links](int a, int b) {
                links[static_cast<std::size_t>(a)].push_back(b);
                links[static_cast<std::size_t>(b)].push_back(a);
            };
            if (cuts == 2) {
                link(cut[0], cut[1]);
            } else if (cuts == 4) {
                for (int j = 0; j < 4; ++j) {
                    if (inside(face[j]) != separateInside)
                        continue;
                    link(edgeBetween(face[(j + 3) % 4], face[j]), edgeBetween(face[j], face[(j + 1) % 4]));
                }
            }
        }

        std::array<bool, 12> visited{};
        std::size_t out = 0;
        for (int start = 0; start < 12; ++start) {
            if (!(mask >> start & 1) || visited[static_cast<std::size_t>(start)])
                continue;
            std::vector<int> loop{start};
            visited[static_cast<std::size_t>(start)] = true;
            int previous = -1;
            int current = start;
            for (;;) {
                const std::vector<int>& next = links[static_cast<std::size_t>(current)];
                assert(next.size() == 2);
                const int step = next[0] != previous ? next[0] : next[1];
                if (step == start)
                    break;
                loop.push_back(step);
                visited[static_cast<std::size_t>(step)] = true;
                previous = current;
                current = step;
            }
            // Newell's normal over the edge midpoints against the direction
            // from the outside to the inside corner of every cut edge.
            double normal[3] = {0, 0, 0};
            double towardsInside[3] = {0, 0, 0};
            const auto midpoint = [](int edge, int axis) {
                return 0.5 * (kCornerPosition[kEdgeCorners[edge][0]][axis] + kCornerPosition[kEdgeCorners[edge][1]][axis]);
            };
            for (std::size_t i = 0; i < loop.size(); ++i) {
                const int a = loop[i];
                const int b = loop[(i + 1) % loop.size()];
                for (int axis = 0; axis < 3; ++axis) {
                    const int u = (axis + 1) % 3;
                    const int v = (axis + 2) % 3;
                    normal[axis] += (midpoint(a, u) - midpoint(b, u)) * (midpoint(a, v) + midpoint(b, v));
                }
                const int c0 = kEdgeCorners[a][0];
                const int c1 = kEdgeCorners[a][1];
                const int in = inside(c0) ? c0 : c1;
                const int outCorner = in == c0 ? c1 : c0;
                for (int axis = 0; axis < 3; ++axis)
                    towardsInside[axis] += kCornerPosition[in][axis] - kCornerPosition[outCorner][axis];
            }
            const double facing =
                normal[0] * towardsInside[0] + normal[1] * towardsInside[1] + normal[2] * towardsInside[2];
            if (facing < 0)
                std::reverse(loop.begin() + 1, loop.end());
            for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
                auto& row = tables.triangles[static_cast<std::size_t>(pattern)];
                row[out++] = static_cast<signed char>(loop[0]);
                row[out++] = static_cast<signed char>(loop[i]);
                row[out++] = static_cast<signed char>(loop[i + 1]);
            }
        }
        assert(out <= 15);
        auto& row = tables.triangles[static_cast<std::size_t>(pattern)];
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(out), row.end(), static_cast<signed char>(-1));
    }
    return tables;
}

const Tables& tables()
{
    static const Tables built = buildTables();
    return built;
}

}  // namespace

int marchingCubesEdgeMask(int pattern)
{
    return tables().edgeMask[static_cast<std::size_t>(pattern & 255)];
}

const signed char* marchingCubesTriangles(int pattern)
{
    return tables().triangles[static_cast<std::size_t>(pattern & 255)].data();
}

int polygoniseCell(int flipWinding, const double values[8], const Point3f corners[8], double iso, Triangle3f* out,
                   const bool edgeAllowed[12])
{
    int pattern = 0;
    for (int c = 0; c < 8; ++c)
        if (values[c] < iso)
            pattern |= 1 << c;
    const int mask = marchingCubesEdgeMask(pattern);
    if (mask == 0)
        return 0;
    Point3f vertex[12];
    for (int k = 0; k < 12; ++k) {
        if (mask >> k & 1) {
            const int a = kEdgeCorners[k][0];
            const int b = kEdgeCorners[k][1];
            vertex[k] = interpolateEdgeVertex(iso, corners[a], corners[b], values[a], values[b]);
        }
    }
    const signed char* row = marchingCubesTriangles(pattern);
    int written = 0;
    for (int i = 0; row[i] != -1; i += 3) {
        const int e0 = row[i];
        const int e1 = row[i + 1];
        const int e2 = row[i + 2];
        if (!edgeAllowed[e0] || !edgeAllowed[e1] || !edgeAllowed[e2])
            continue;
        Triangle3f& t = out[written++];
        t.p[0] = vertex[e0];
        t.p[1] = flipWinding == 1 ? vertex[e2] : vertex[e1];
        t.p[2] = flipWinding == 1 ? vertex[e1] : vertex[e2];
    }
    return written;
}

int polygoniseCell(int flipWinding, const double values[8], const Point3f corners[8], double iso, Triangle3f* out)
{
    static const bool all[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    return polygoniseCell(flipWinding, values, corners, iso, out, all);
}

int polygoniseCellBetweenMaterials(int flipWinding, const double values[8], const Point3f corners[8], double iso,
                                   Triangle3f* out, const int materials[8], int materialA, int materialB)
{
    const auto either = [&](int corner) { return materials[corner] == materialA || materials[corner] == materialB; };
    bool allowed[12];
    for (int k = 0; k < 12; ++k)
        allowed[k] = either(kEdgeCorners[k][0]) && either(kEdgeCorners[k][1]);
    return polygoniseCell(flipWinding, values, corners, iso, out, allowed);
}

}  // namespace tessaro
