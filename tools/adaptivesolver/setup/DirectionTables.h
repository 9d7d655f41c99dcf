#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// Three components of -1, 0 or +1, kept in a 4-byte slot.
struct DirectionTriple {
    std::int8_t x = 0;
    std::int8_t y = 0;
    std::int8_t z = 0;
    std::int8_t unused = 0;

    bool operator==(const DirectionTriple&) const = default;
};

// The process-wide direction tables. The 27-neighbourhood index of a
// triple is d(x) + 3 d(y) + 9 d(z) with d(0) = 0, d(-1) = 1, d(+1) = 2;
// the 19-neighbourhood is the same order without the eight corners. All
// tables are constant, so any thread reads them without a lock.

// Entry 2a is the lower face of axis a, entry 2a + 1 its upper face.
inline constexpr std::array<DirectionTriple, 6> faceDirections{{
    {-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}}};

// (0,0,0), then the faces in the order of faceDirections.
extern const std::array<DirectionTriple, 7> axisDirections;
extern const std::array<DirectionTriple, 27> neighbourDirections27;
extern const std::array<DirectionTriple, 19> neighbourDirections19;

extern const std::array<std::uint64_t, 27> oppositeDirection;
// Row j, column i at 27 j + i: the signs of triple(i) + triple(j).
extern const std::array<std::uint64_t, 27 * 27> directionSum;
// Row j, column i: triple(i) where it is non-zero, else triple(j).
extern const std::array<std::uint64_t, 27 * 27> directionOverride;

// Factors of the 2-bit neighbour size codes; they differ only for code 0.
inline constexpr std::array<double, 4> deltaFactors{0.0, 0.5, 1.0, 2.0};
inline constexpr std::array<double, 4> deltaFactorsUnit{1.0, 0.5, 1.0, 2.0};

// Codes are positions in boundaryTypeNames; note VinPoutOut before VinPoutIn.
enum class BoundaryType : int {
    Periodic = 0,
    PeriodicIn = 1,
    PeriodicOut = 2,
    Symmetric = 3,
    SymmetricIn = 4,
    SymmetricOut = 5,
    VinPoutOut = 6,
    VinPoutIn = 7,
    NoSlip = 8
};
inline constexpr std::array<const char*, 9> boundaryTypeNames{
    "Periodic", "PeriodicIn", "PeriodicOut", "Symmetric", "SymmetricIn", "SymmetricOut", "VinPoutOut", "VinPoutIn",
    "NoSlip"};
inline constexpr std::array<const char*, 9> boundaryFamilyNames{
    "Periodic", "Periodic", "Periodic", "Symmetric", "Symmetric", "Symmetric", "VinPout", "VinPout", "NoSlip"};

// Per direction i, ascending: the directions non-zero on exactly the axes
// of i, and the octants (bit 0 x positive, bit 1 y, bit 2 z) inside i's region.
extern const std::array<std::vector<std::uint64_t>, 27> sameAxesLists;
extern const std::array<std::vector<std::uint64_t>, 27> octantLists;

// Per direction of neighbourDirections19 and of the 27-neighbourhood, the
// faces (numbered as faceDirections) through which it leaves a cell, ascending.
extern const std::array<std::vector<std::uint64_t>, 19> directionFaces19;
extern const std::array<std::vector<std::uint64_t>, 27> directionFaces27;
// The same over the own cell and the six faces (axisDirections): none for
// the own cell, face i - 1 for the i-th; and over the own cell alone.
using DirectionFaceLists = std::array<std::vector<std::uint64_t>, 7>;
using OwnFaceLists = std::array<std::vector<std::uint64_t>, 1>;
extern const DirectionFaceLists directionFaces7;
extern const OwnFaceLists ownFaces;

// Octant x 27 directions x N members, two signed 32-bit numbers each; zero
// at start, filled by the driver at the start of every solve.
using ChildNeighbourEntry = std::array<std::int32_t, 2>;
extern std::array<ChildNeighbourEntry, 8 * 27 * 7> childNeighbourTable7;
extern std::array<ChildNeighbourEntry, 8 * 27 * 19> childNeighbourTable19;
extern std::array<ChildNeighbourEntry, 8 * 27 * 27> childNeighbourTable27;

// The triple of a 27-neighbourhood index; an index above 25 gives (1,1,1).
DirectionTriple neighbourOffset(std::uint64_t index);
namespace detail {
// Per component: 0 none, 1 negative, 2 positive.
inline std::uint64_t directionDigit(int component)
{
    return component == 0 ? 0 : (component < 0 ? 1 : 2);
}
}  // namespace detail

// Only the sign of each component counts. Inline, as the descents and the
// cell classification ask it for every cell and face.
inline std::uint64_t neighbourIndex(const DirectionTriple& direction)
{
    return detail::directionDigit(direction.x) + 3 * detail::directionDigit(direction.y) +
           9 * detail::directionDigit(direction.z);
}
// The triple of a 19-neighbourhood index; 19 or more gives (1,1,1).
DirectionTriple neighbourOffset19(std::uint64_t index);
// Decided by the signs of z, then y, then x; a corner gives 19.
inline std::uint64_t neighbourIndex19(const DirectionTriple& d)
{
    const std::uint64_t x = detail::directionDigit(d.x);
    const std::uint64_t y = detail::directionDigit(d.y);
    if (d.z < 0) {
        // (0,0,-1) 9, (-1,0,-1) 10, (1,0,-1) 11, (0,-1,-1) 12, (0,1,-1) 13
        return d.y == 0 ? 9 + x : (d.x == 0 ? 11 + y : 19);
    }
    if (d.z > 0) {
        return d.y == 0 ? 14 + x : (d.x == 0 ? 16 + y : 19);
    }
    return x + 3 * y;
}

}  // namespace tessaro::Ramix
