#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// A voxel corner: voxel (i, j, k) spans corners i..i+1, j..j+1, k..k+1.
struct QuadCorner
{
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t z = 0;

    friend bool operator==(const QuadCorner& a, const QuadCorner& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

// A face rectangle; the corners run counter-clockwise seen from the side the
// face points to. 24 bytes: geometry tables of large structures stay small.
struct Quad
{
    std::array<QuadCorner, 4> c;
};
static_assert(sizeof(Quad) == 24, "a quad holds twelve 16-bit coordinates");

// Face directions: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.
constexpr int QuadDirections = 6;
constexpr int QuadMaterials = 16;

// One list per face direction and material, list 16 d + m.
using QuadTable = std::array<std::vector<Quad>, QuadDirections * QuadMaterials>;

std::uint64_t countQuads(const QuadTable& table);
// Empties every list and releases its storage.
void clearQuads(QuadTable& table);
void addQuad(QuadTable& table, const Quad& quad, int direction, unsigned char material);
void setQuadCorner(Quad& quad, int k, std::uint16_t x, std::uint16_t y, std::uint16_t z);
// Appends each source list to the target list of the same index, in order.
void appendQuads(QuadTable& target, const QuadTable& source);

}  // namespace tessaro
