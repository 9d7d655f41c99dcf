/*
 * Builds the direction tables from one numbering rule, in which each axis contributes a base-3
 * digit. The make functions produce the triples, the index compositions and the lists, and the
 * definitions below store their results once. They call makeNeighbours27 anew instead of reading
 * the stored table, so they do not depend on the order of the definitions. The child neighbour
 * tables are the exception: they start at zero and are filled later by fillChildNeighbourTable.
 */
#include "tools/adaptivesolver/setup/DirectionTables.h"

namespace tessaro::Ramix {

namespace {

// The inverse of digit: position 0, 1, 2 holds 0, -1, +1. Changing one without the other breaks
// every index.
constexpr std::int8_t kComponent[3] = {0, -1, 1};

int digit(int component) { return component == 0 ? 0 : (component < 0 ? 1 : 2); }

int sign(int value) { return (value > 0) - (value < 0); }

std::array<DirectionTriple, 27> makeNeighbours27()
{
    std::array<DirectionTriple, 27> table{};
    for (int i = 0; i < 27; ++i) {
        // Index 5 has the digits 2, 1, 0 and so gives (1,-1,0).
        table[static_cast<std::size_t>(i)] = {kComponent[i % 3], kComponent[(i / 3) % 3], kComponent[i / 9], 0};
    }
    return table;
}

std::array<DirectionTriple, 19> makeNeighbours19()
{
    std::array<DirectionTriple, 19> table{};
    std::size_t k = 0;
    for (const DirectionTriple& d : makeNeighbours27()) {
        // A corner has no zero component. Dropping corners leaves indices 0 to 8 as they are and
        // closes the gaps after them: (0,1,-1) is 15 among the 27 and 13 here.
        if (d.x == 0 || d.y == 0 || d.z == 0) {
            table[k++] = d;
        }
    }
    return table;
}

// Sums of two triples reach -2 and 2, so only signs are counted: 1 + 1 is taken as +1.
std::uint64_t indexOf(int x, int y, int z)
{
    return static_cast<std::uint64_t>(digit(sign(x)) + 3 * digit(sign(y)) + 9 * digit(sign(z)));
}

template <typename Combine>
std::array<std::uint64_t, 27 * 27> makeComposition(Combine combine)
{
    const auto n = makeNeighbours27();
    std::array<std::uint64_t, 27 * 27> table{};
    for (std::size_t j = 0; j < 27; ++j) {
        for (std::size_t i = 0; i < 27; ++i) {
            // The column's triple is the first argument and the row's the second; this matters for
            // directionOverride, which is not symmetric.
            table[27 * j + i] = combine(n[i], n[j]);
        }
    }
    return table;
}

std::array<std::vector<std::uint64_t>, 27> makeSameAxes()
{
    const auto n = makeNeighbours27();
    std::array<std::vector<std::uint64_t>, 27> lists;
    // One bit per axis that is not zero, whatever its sign. Index 1 therefore lists 1 and 2, index
    // 0 only itself, and a corner all eight corners.
    const auto axes = [](const DirectionTriple& d) { return (d.x != 0) | (d.y != 0) << 1 | (d.z != 0) << 2; };
    for (std::size_t i = 0; i < 27; ++i) {
        for (std::size_t j = 0; j < 27; ++j) {
            if (axes(n[i]) == axes(n[j])) {
                lists[i].push_back(j);
            }
        }
    }
    return lists;
}

std::array<std::vector<std::uint64_t>, 27> makeOctants()
{
    const auto n = makeNeighbours27();
    std::array<std::vector<std::uint64_t>, 27> lists;
    for (std::size_t i = 0; i < 27; ++i) {
        for (int o = 0; o < 8; ++o) {
            const int corner[3] = {o & 1 ? 1 : -1, o & 2 ? 1 : -1, o & 4 ? 1 : -1};
            const int d[3] = {n[i].x, n[i].y, n[i].z};
            bool inside = true;
            for (int a = 0; a < 3; ++a) {
                // A zero component accepts both halves of its axis, so the centre lists 8 octants,
                // a face 4, an edge 2 and a corner 1. Direction +x lists 1, 3, 5 and 7.
                inside = inside && (d[a] == 0 || d[a] == corner[a]);
            }
            if (inside) {
                lists[i].push_back(static_cast<std::uint64_t>(o));
            }
        }
    }
    return lists;
}

template <std::size_t N>
std::array<std::vector<std::uint64_t>, N> makeFaceLists(const std::array<DirectionTriple, N>& directions)
{
    std::array<std::vector<std::uint64_t>, N> lists;
    for (std::size_t k = 0; k < N; ++k) {
        const DirectionTriple& d = directions[k];
        for (std::uint64_t f = 0; f < 6; ++f) {
            const DirectionTriple& face = faceDirections[f];
            const int axis = static_cast<int>(f / 2);
            const int dk = axis == 0 ? d.x : (axis == 1 ? d.y : d.z);
            const int fk = axis == 0 ? face.x : (axis == 1 ? face.y : face.z);
            // On its own axis a face is -1 or +1, so a zero component never matches. (1,-1,0)
            // lists faces 1 and 2; the centre lists none.
            if (dk == fk) {
                lists[k].push_back(f);
            }
        }
    }
    return lists;
}

}  // namespace

const std::array<DirectionTriple, 7> axisDirections{
    {{0, 0, 0, 0}, faceDirections[0], faceDirections[1], faceDirections[2], faceDirections[3], faceDirections[4],
     faceDirections[5]}};
const std::array<DirectionTriple, 27> neighbourDirections27 = makeNeighbours27();
const std::array<DirectionTriple, 19> neighbourDirections19 = makeNeighbours19();

// Swaps the digits 1 and 2 on each axis: 5, with digits 2, 1, 0, maps to 7, with digits 1, 2, 0.
// Applying it twice returns the start.
const std::array<std::uint64_t, 27> oppositeDirection{0,  2,  1,  6,  8,  7,  3,  5,  4,  18, 20, 19, 24, 26,
                                                      25, 21, 23, 22, 9,  11, 10, 15, 17, 16, 12, 14, 13};

const std::array<std::uint64_t, 27 * 27> directionSum =
    makeComposition([](const DirectionTriple& i, const DirectionTriple& j) {
        return indexOf(i.x + j.x, i.y + j.y, i.z + j.z);
    });

// Row 2, column 1 gives 1, because the column's -x wins over the row's +x; directionSum gives 0 at
// the same place, as they cancel.
const std::array<std::uint64_t, 27 * 27> directionOverride =
    makeComposition([](const DirectionTriple& i, const DirectionTriple& j) {
        return indexOf(i.x != 0 ? i.x : j.x, i.y != 0 ? i.y : j.y, i.z != 0 ? i.z : j.z);
    });

const std::array<std::vector<std::uint64_t>, 27> sameAxesLists = makeSameAxes();
const std::array<std::vector<std::uint64_t>, 27> octantLists = makeOctants();
const std::array<std::vector<std::uint64_t>, 19> directionFaces19 = makeFaceLists(makeNeighbours19());
const std::array<std::vector<std::uint64_t>, 27> directionFaces27 = makeFaceLists(makeNeighbours27());
const DirectionFaceLists directionFaces7 = makeFaceLists(std::array<DirectionTriple, 7>{
    {{}, faceDirections[0], faceDirections[1], faceDirections[2], faceDirections[3], faceDirections[4],
     faceDirections[5]}});
const OwnFaceLists ownFaces = makeFaceLists(std::array<DirectionTriple, 1>{});

// Not constant, unlike the tables above: entries read before the fill are zero pairs.
std::array<ChildNeighbourEntry, 8 * 27 * 7> childNeighbourTable7{};
std::array<ChildNeighbourEntry, 8 * 27 * 19> childNeighbourTable19{};
std::array<ChildNeighbourEntry, 8 * 27 * 27> childNeighbourTable27{};

DirectionTriple neighbourOffset(std::uint64_t index)
{
    // Index 26 is itself (1,1,1), so the test changes no valid result and keeps larger indices out
    // of the table.
    return index > 25 ? DirectionTriple{1, 1, 1, 0} : neighbourDirections27[index];
}

DirectionTriple neighbourOffset19(std::uint64_t index)
{
    // neighbourIndex19 returns 19 for every corner, so a corner does not survive the way there and
    // back: (-1,-1,-1) returns as (1,1,1).
    return index >= 19 ? DirectionTriple{1, 1, 1, 0} : neighbourDirections19[index];
}


}  // namespace tessaro::Ramix
