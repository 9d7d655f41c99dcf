/*
 * Keeps quads in one list per pair of direction and material, so a writer can walk one material at
 * a time; lists are filled by addQuad() and joined by appendQuads().
 */
#include "modules/skeletons/QuadTable.h"

namespace tessaro {

std::uint64_t countQuads(const QuadTable& table)
{
    std::uint64_t count = 0;
    for (const auto& list : table)
        count += list.size();
    return count;
}

void clearQuads(QuadTable& table)
{
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    for (auto& list : table)
        std::vector<Quad>().swap(list);
}

void addQuad(QuadTable& table, const Quad& quad, int direction, unsigned char material)
{
    // The mask keeps the low four bits, so material 17 goes to list 1; direction is not checked
    // and must be in range.
    table[static_cast<std::size_t>(direction) * QuadMaterials + (material & 15u)].push_back(quad);
}

void setQuadCorner(Quad& quad, int k, std::uint16_t x, std::uint16_t y, std::uint16_t z)
{
    quad.c[static_cast<std::size_t>(k)] = {x, y, z};
}

void appendQuads(QuadTable& target, const QuadTable& source)
{
    // Source must not be the target itself: inserting a vector's own range into it is undefined.
    for (std::size_t i = 0; i < target.size(); ++i)
        target[i].insert(target[i].end(), source[i].begin(), source[i].end());
}

}  // namespace tessaro
