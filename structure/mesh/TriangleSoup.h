#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessaro {

// A triangle mesh as plain lists: three floats per vertex, three indices
// and a normal per triangle, and optional 16-bit labels that appear with the
// first labelled triangle. The bounding box follows every added point.
struct TriangleSoup
{
    std::vector<float> vertices;
    std::vector<std::int64_t> triangles;
    std::vector<float> normals;
    std::vector<std::uint16_t> labels;
    bool keepsLabels = false;
    std::array<float, 3> minimum{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::max()};
    std::array<float, 3> maximum{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max()};

    std::int64_t pointCount() const { return std::int64_t(vertices.size() / 3); }
    std::int64_t triangleCount() const { return std::int64_t(triangles.size() / 3); }

    void addPoint(float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        for (std::size_t a = 0; a < 3; ++a) {
            vertices.push_back(p[a]);
            minimum[a] = std::min(minimum[a], p[a]);
            maximum[a] = std::max(maximum[a], p[a]);
        }
    }

    // label -1: none; a soup that keeps labels gives such a triangle 0.
    void addTriangle(std::int64_t a, std::int64_t b, std::int64_t c, const float normal[3], int label)
    {
        triangles.insert(triangles.end(), {a, b, c});
        normals.insert(normals.end(), {normal[0], normal[1], normal[2]});
        if (label != -1 && !keepsLabels) {
            keepsLabels = true;
            labels.assign(std::size_t(triangleCount() - 1), 0);
        }
        if (keepsLabels)
            labels.push_back(label == -1 ? 0 : std::uint16_t(label));
    }
};

}  // namespace tessaro
