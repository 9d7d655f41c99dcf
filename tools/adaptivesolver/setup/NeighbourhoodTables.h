#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// A child link: low byte the child's ordinal in its parent's children
// list, high byte its 27-neighbourhood index; kNoChild stands for none.
using ChildLink = std::uint16_t;
inline constexpr ChildLink kNoChild = 0xff00;

inline constexpr ChildLink childEntry(std::uint64_t ordinal, std::uint64_t index)
{
    return static_cast<ChildLink>((index << 8) | ordinal);
}

// A fixed-capacity inline list, so that no lookup allocates.
template <std::size_t Capacity>
struct ChildEntryList {
    std::array<ChildLink, Capacity> entries{};
    std::uint64_t count = 0;

    bool push(ChildLink entry)
    {
        if (count >= Capacity) {
            return false;
        }
        entries[count++] = entry;
        return true;
    }
};

// One row per 14-bit child pattern g: bits 0-7 excluded octants, bits 8-10
// split axes, bits 11-13 both-sides axes.
struct ChildPatternTables {
    static constexpr std::size_t kPatterns = 16384;

    std::vector<std::uint32_t> splitAxes;
    std::vector<std::uint32_t> excludedOctants;
    std::vector<std::uint32_t> oneSidedAxes;
    std::vector<ChildEntryList<8>> children;
    std::vector<std::array<ChildEntryList<4>, 27>> childrenTowardsShort;
    std::vector<std::array<ChildEntryList<8>, 27>> childrenTowardsLong;
    // Entries 0 to 26 used: the child lying towards each direction, or kNoChild.
    std::vector<std::array<ChildLink, 64>> childTowards;
};

// Cell shapes (ex, ey, ez): 2^ex x 2^ey x 2^ez voxels, spread at most 5 and
// cubes from an edge of 128 on; 316 of them, numbered ascending z, y, x.
struct ShapeTables {
    static constexpr std::size_t kShapes = 316;

    // A 16-way trie over the exponents z, y, x; the leaves hold shape ids.
    std::vector<std::uint64_t> trie;
    std::vector<std::array<std::int8_t, 4>> shapes;
    // Entries 0 to 26 used: the shape with the edges on the axes of the
    // direction halved or doubled, projected onto an admissible shape.
    std::vector<std::array<std::uint16_t, 64>> halved;
    std::vector<std::array<std::uint16_t, 64>> doubled;
};

// The child touches the part of the parent that lies towards d.
bool fitsDirection(std::uint32_t bothSides, const DirectionTriple& d, const DirectionTriple& c);
// The child lies in the direction d on every split axis.
bool liesTowards(std::uint32_t bothSides, const DirectionTriple& d, const DirectionTriple& c);

// Built once per process on the main thread, read-only afterwards; later
// calls return at once.
void buildChildPatternTables();
void buildShapeTables();

namespace detail {
// Empty until built; no code runs to make them, so any static
// initialiser may already read them.
extern constinit ChildPatternTables childPatternTableStore;
extern constinit ShapeTables shapeTableStore;
}  // namespace detail

// Inline: the sweeps read them per cell, where a call each time was
// about one per cent of a solve.
inline const ChildPatternTables& childPatternTables() { return detail::childPatternTableStore; }
inline const ShapeTables& shapeTables() { return detail::shapeTableStore; }

// From slot s, steps through the trie by t[n], ..., t[0] under the clamping
// rule and returns the entry reached; n < 0 gives the entry at s.
std::uint64_t walkTransitionTable(const std::array<int, 3>& t, int n, std::uint64_t slot);
// The admissible shape a triple of exponents projects onto.
std::uint16_t shapeOf(const std::array<int, 3>& exponents);

std::string lengthName();

}  // namespace tessaro::Ramix
