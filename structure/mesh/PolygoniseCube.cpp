#include "structure/mesh/PolygoniseCube.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

constexpr int kCubeEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kCubeCornerPosition[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kCubeFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

int cubeEdgeBetween(int a, int b)
{
    for (int k = 0; k < 12; ++k)
        if ((kCubeEdgeCorners[k][0] == a && kCubeEdgeCorners[k][1] == b) ||
            (kCubeEdgeCorners[k][0] == b && kCubeEdgeCorners[k][1] == a))
            return k;
    return -1;
}

struct CubeTables
{
    std::array<int, 256> edgeMask{};
    std::array<std::array<signed char, 16>, 256> rows{};
};

// The rows are derived from the cube rather than pasted: the cut loop is
// traced face by face; on a face whose corners alternate the corners of the
// smaller side (set corners when at most four are set) are cut off, the
// choice of the published table. Each loop is fanned from its lowest edge and
// turned so that its normal points to the set corners.
CubeTables buildCubeTables()
{
    CubeTables tables;
    for (int index = 0; index < 256; ++index) {
        const auto set = [index](int corner) { return (index >> corner & 1) != 0; };
        int mask = 0;
        for (int k = 0; k < 12; ++k)
            if (set(kCubeEdgeCorners[k][0]) != set(kCubeEdgeCorners[k][1]))
                mask |= 1 << k;
        tables.edgeMask[static_cast<std::size_t>(index)] = mask;

        const bool cutSetCorners = __builtin_popcount(static_cast<unsigned>(index)) <= 4;
        std::array<std::vector<int>, 12> links;
        const auto link = [&links](int a, int b) {
            links[static_cast<std::size_t>(a)].push_back(b);
            links[static_cast<std::size_t>(b)].push_back(a);
        };
        for (const auto& face : kCubeFaceCorners) {
            int cut[4];
            int cuts = 0;
            for (int j = 0; j < 4; ++j)
                if (set(face[j]) != set(face[(j + 1) % 4]))
                    cut[cuts++] = cubeEdgeBetween(face[j], face[(j + 1) % 4]);
            if (cuts == 2) {
                link(cut[0], cut[1]);
            } else if (cuts == 4) {
                for (int j = 0; j < 4; ++j)
                    if (set(face[j]) == cutSetCorners)
                        link(cubeEdgeBetween(face[(j + 3) % 4], face[j]), cubeEdgeBetween(face[j], face[(j + 1) % 4]));
            }
        }

        auto& row = tables.rows[static_cast<std::size_t>(index)];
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
            // Newell's normal of the loop of edge midpoints against the sum of
            // the directions from each cut edge's unset to its set corner.
            const auto mid = [](int edge, int axis) {
                return 0.5 * (kCubeCornerPosition[kCubeEdgeCorners[edge][0]][axis] +
                              kCubeCornerPosition[kCubeEdgeCorners[edge][1]][axis]);
            };
            double normal[3] = {0, 0, 0};
            double towardsSet[3] = {0, 0, 0};
            for (std::size_t i = 0; i < loop.size(); ++i) {
                const int a = loop[i];
                const int b = loop[(i + 1) % loop.size()];
                for (int axis = 0; axis < 3; ++axis) {
                    const int u = (axis + 1) % 3;
                    const int v = (axis + 2) % 3;
                    normal[axis] += (mid(a, u) - mid(b, u)) * (mid(a, v) + mid(b, v));
                }
                const int c0 = kCubeEdgeCorners[a][0];
                const int c1 = kCubeEdgeCorners[a][1];
                const int in = set(c0) ? c0 : c1;
                const int outCorner = in == c0 ? c1 : c0;
                for (int axis = 0; axis < 3; ++axis)
                    towardsSet[axis] += kCubeCornerPosition[in][axis] - kCubeCornerPosition[outCorner][axis];
            }
            if (normal[0] * towardsSet[0] + normal[1] * towardsSet[1] + normal[2] * towardsSet[2] < 0)
                std::reverse(loop.begin() + 1, loop.end());
            for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
                row[out++] = static_cast<signed char>(loop[0]);
                row[out++] = static_cast<signed char>(loop[i]);
                row[out++] = static_cast<signed char>(loop[i + 1]);
            }
        }
        assert(out <= 15);
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(out), row.end(), static_cast<signed char>(-1));
    }
    return tables;
}

const CubeTables& cubeTables()
{
    static const CubeTables built = buildCubeTables();
    return built;
}

void edgeVertex(double iso, const float* p1, const float* p2, double v1, double v2, float* out)
{
    if (std::fabs(iso - v1) < 1e-5) {
        std::copy(p1, p1 + 3, out);
        return;
    }
    if (std::fabs(iso - v2) < 1e-5) {
        std::copy(p2, p2 + 3, out);
        return;
    }
    if (std::fabs(v1 - v2) < 1e-5) {
        for (int i = 0; i < 3; ++i)
            out[i] = 0.5f * p1[i] + 0.5f * p2[i];
        return;
    }
    const float f = static_cast<float>((iso - v1) / (v2 - v1));
    for (int i = 0; i < 3; ++i)
        out[i] = p1[i] + f * (p2[i] - p1[i]);
}

}  // namespace

int cubeEdgeMask(int index)
{
    return cubeTables().edgeMask[static_cast<std::size_t>(index & 255)];
}

const signed char* cubeTriangleRow(int index)
{
    return cubeTables().rows[static_cast<std::size_t>(index & 255)].data();
}

int polygoniseCube(bool orient, const double values[8], const float corners[8][3], double iso,
                   CubeTriangle out[5])
{
    int index = 0;
    for (int k = 0; k < 8; ++k)
        if (values[k] > iso)
            index |= 1 << k;
    const int mask = cubeEdgeMask(index);
    if (mask == 0)
        return 0;
    float vertex[12][3];
    for (int e = 0; e < 12; ++e)
        if (mask >> e & 1) {
            const int a = kCubeEdgeCorners[e][0];
            const int b = kCubeEdgeCorners[e][1];
            edgeVertex(iso, corners[a], corners[b], values[a], values[b], vertex[e]);
        }
    const signed char* row = cubeTriangleRow(index);
    int count = 0;
    for (int i = 0; row[i] != -1; i += 3) {
        const int first = row[i];
        const int second = orient ? row[i + 2] : row[i + 1];
        const int third = orient ? row[i + 1] : row[i + 2];
        CubeTriangle& t = out[count++];
        std::copy(vertex[first], vertex[first] + 3, t.p[0]);
        std::copy(vertex[second], vertex[second] + 3, t.p[1]);
        std::copy(vertex[third], vertex[third] + 3, t.p[2]);
    }
    return count;
}

}  // namespace tessaro
