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
// The six faces, corners counter-clockwise seen from outside the cube.
constexpr int kCubeFaceCorners[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {7, 6, 2, 3}, {4, 7, 3, 0}, {1, 2, 6, 5}};

int cubeEdgeBetween(int a, int b)
{
    for (int k = 0; k < 12; ++k)
        if ((kCubeEdgeCorners[k][0] == a && kCubeEdgeCorners[k][1] == b) ||
            (kCubeEdgeCorners[k][0] == b && kCubeEdgeCorners[k][1] == a))
            return k;
    return -1;
}

// The faces (bit f for kCubeFaceCorners[f]) that hold edge e.
int cubeEdgeFaces(int e)
{
    int faces = 0;
    for (int f = 0; f < 6; ++f) {
        int corners = 0;
        for (int c : kCubeFaceCorners[f])
            corners += c == kCubeEdgeCorners[e][0] || c == kCubeEdgeCorners[e][1];
        if (corners == 2)
            faces |= 1 << f;
    }
    return faces;
}

// A fan from loop[apex] draws a diagonal to every vertex but its two
// neighbours. A loop that passes a face twice has two vertices there that
// are not neighbours; a diagonal between them would lie in the face, where
// the cube beside it may draw the same one: four triangles on one edge. The
// fan is taken from the first vertex (from the lowest edge on) that has no
// such diagonal; every loop of the table has one.
bool fanStaysOffTheFaces(const std::vector<int>& loop, std::size_t apex)
{
    const std::size_t n = loop.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (k == apex || k == (apex + 1) % n || (k + 1) % n == apex)
            continue;
        if (cubeEdgeFaces(loop[apex]) & cubeEdgeFaces(loop[k]))
            return false;
    }
    return true;
}

struct CubeTables
{
    std::array<int, 256> edgeMask{};
    std::array<std::array<signed char, 16>, 256> rows{};
};

// The rows are derived from the cube rather than pasted. Each face gives
// directed segments between its cut edges: walking its corners
// counter-clockwise (seen from outside), a segment runs from the edge where
// the walk leaves the set corners to the edge where it enters them again. A
// face whose corners alternate keeps its two set corners apart, whatever the
// rest of the cube holds: the neighbouring cube sees the same face, decides it
// alike and walks it the other way, so every segment is met once in each
// direction and the surface closes with one orientation. The segments join
// into loops, each fanned (see fanStaysOffTheFaces). Set corners cut off
// one by one also bound every row to five triangles.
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

        std::array<int, 12> next;
        next.fill(-1);
        for (const auto& face : kCubeFaceCorners) {
            const auto corner = [&face](int j) { return face[(j + 4) % 4]; };
            const bool alternating = set(face[0]) == set(face[2]) && set(face[1]) == set(face[3]) &&
                                     set(face[0]) != set(face[1]);
            for (int j = 0; j < 4; ++j) {
                if (!set(corner(j)) || set(corner(j + 1)))
                    continue;
                const int leave = cubeEdgeBetween(corner(j), corner(j + 1));
                int k = j + 1;
                if (alternating)
                    k = j - 1;
                else
                    while (set(corner(k)) || !set(corner(k + 1)))
                        ++k;
                next[static_cast<std::size_t>(leave)] = cubeEdgeBetween(corner(k), corner(k + 1));
            }
        }

        auto& row = tables.rows[static_cast<std::size_t>(index)];
        std::array<bool, 12> visited{};
        std::size_t out = 0;
        for (int start = 0; start < 12; ++start) {
            if (!(mask >> start & 1) || visited[static_cast<std::size_t>(start)])
                continue;
            // start is the lowest edge of its loop: lower ones were visited.
            std::vector<int> loop;
            for (int e = start; !visited[static_cast<std::size_t>(e)]; e = next[static_cast<std::size_t>(e)]) {
                assert(e >= 0);
                visited[static_cast<std::size_t>(e)] = true;
                loop.push_back(e);
            }
            assert(loop.size() >= 3);
            const std::size_t n = loop.size();
            std::size_t apex = 0;
            while (apex < n && !fanStaysOffTheFaces(loop, apex))
                ++apex;
            assert(apex < n);
            std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(apex), loop.end());
            for (std::size_t i = 1; i + 1 < n; ++i) {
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
