#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/PositionCodes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// The start-up tables under the names the tree code reads them by. A
// relation code is a position code: per axis, a column of digits that says
// whether the entry's cell is as large as the stencil's cell (no digit),
// half as large (+-1 in row 0, on that side of the cell) or 2^n times as
// large (n digits +-2, row 0 the half of the entry's cell the stencil cell
// lies in, row 1 the half of that half, and so on). All tables are built
// before the first tree exists and only read afterwards.

// The children of a pattern that do not conflict with position p; at most
// the first four of them.
inline const ChildEntryList<8>& childOverlapLists(std::uint64_t pattern, std::uint64_t p)
{
    return childPatternTables().childrenTowardsLong[pattern][p];
}
inline const ChildEntryList<4>& childFaceLists(std::uint64_t pattern, std::uint64_t p)
{
    return childPatternTables().childrenTowardsShort[pattern][p];
}
// Where a target box lies against a cell's midpoints, per axis: +1 in the
// upper half only, -1 in the lower half only, 0 reaching into both. Its
// child-overlap list is the children a region descent enters, so pruning
// costs one table read per cell and no child box is tested.
using RegionSideDirection = DirectionTriple;
inline RegionSideDirection regionSide(const Box& cell, const Box& target)
{
    RegionSideDirection side;
    std::int8_t* c[3] = {&side.x, &side.y, &side.z};
    for (int k = 0; k < 3; ++k) {
        const std::int32_t m = (std::int32_t{cell.lower[k]} + std::int32_t{cell.upper[k]}) >> 1;
        *c[k] = static_cast<std::int8_t>((m < target.upper[k] ? 1 : 0) - (target.lower[k] < m ? 1 : 0));
    }
    return side;
}
inline const ChildEntryList<8>& regionChildren(std::uint64_t pattern, const Box& cell, const Box& target)
{
    return childOverlapLists(pattern, neighbourIndex(regionSide(cell, target)));
}
// The one child in position q's place, or kNoChild.
inline ChildLink childAtPosition(std::uint64_t pattern, std::uint64_t q) { return childPatternTables().childTowards[pattern][q]; }
// Bits 11-13 of a pattern as a 3-bit set.
inline std::uint32_t patternOneSided(std::uint64_t pattern) { return childPatternTables().oneSidedAxes[pattern]; }

// log2 of a shape class's extent along an axis, and the shape of the child
// in a position.
inline int edgeExponent(std::uint64_t shape, int axis)
{
    return shapeTables().shapes[shape][static_cast<std::size_t>(axis)];
}
inline std::uint16_t shapeStep(std::uint64_t shape, std::uint64_t position) { return shapeTables().halved[shape][position]; }

// The code of the child in position q of an entry with code r (one level
// down inside the entry), and the code of the same entry seen from the
// stencil cell's child in position q.
inline std::uint16_t relationStep(std::uint64_t r, std::uint64_t q) { return positionCodeTables().ChildPositionCodeTable[r][q]; }
inline std::uint16_t relationMap(std::uint64_t r, std::uint64_t q)
{
    return positionCodeTables().NeighbourPositionCodeTable[r][q];
}
// The step for relationMap when a child at `position` looks at place q of
// a source cell: q on the axes the child halves; on the others the child
// is as long as its parent, so the code keeps that axis.
inline std::uint64_t relationPlace(std::uint64_t q, std::uint64_t position)
{
    const DirectionTriple t = neighbourDirections27[q];
    const DirectionTriple c = neighbourDirections27[position];
    return neighbourIndex({static_cast<std::int8_t>(c.x != 0 ? t.x : 0), static_cast<std::int8_t>(c.y != 0 ? t.y : 0),
                           static_cast<std::int8_t>(c.z != 0 ? t.z : 0), 0});
}

// The place inside an entry's cell that the stencil cell's footprint lies
// in: per axis the side of the row-0 digit where the entry is larger, 0
// where it is as large or smaller. The child of the entry there, if any,
// is the one to take one level down.
inline std::uint64_t relationPlaceInEntry(std::uint64_t r) { return positionCodeTables().NeighbourStepDirection[r]; }

// For the entry in 19-stencil direction d with code r: the place inside the
// entry's cell whose children face the stencil cell (toward the cell along
// d's axes, the stencil cell's half along the others).
inline std::uint64_t directionRelationMap(std::uint64_t d, std::uint64_t r)
{
    return buildFarDirections19()[d * PositionCodeTrie::kCodes + r];
}
// The row-0 digit of axis a: 0 same size, +-1 finer, +-2 coarser.
inline int relationClass(std::uint64_t r, int axis)
{
    return positionCodeTables().PositionCodeRecords[r].digit(0, axis);
}

inline constexpr const std::array<double, 4>& neighbourSizeCentre = deltaFactors;
inline constexpr const std::array<double, 4>& neighbourSizeFace = deltaFactorsUnit;
inline constexpr const std::array<const char*, 9>& boundaryNames = boundaryTypeNames;
// Per 27-direction the octants inside its region.
inline constexpr const std::array<std::vector<std::uint64_t>, 27>& octantsToward = octantLists;

// Per face number 1..6 the field of the face's group in the packed
// neighbour code that gives the spacing across it: the field of the face's
// own direction.
inline std::uint64_t neighbourFieldSelect(int faceNumber)
{
    const auto f = static_cast<std::size_t>(faceNumber);
    return orthogonalPosition[f][f];
}

// Builds every table above; the tree constructor calls it on the driver
// thread, with its pool, so that no worker ever builds one on its own.
inline void buildRelationTables(TaskScheduler* pool = nullptr)
{
    buildChildPatternTables();
    buildShapeTables();
    buildPositionCodeTables(pool);
    buildFarDirections19();
    fourStepDirections7();
    fourStepDirections27();
}

// The interpolation-table entry of a relation code: the place its row-0
// digits give (0, -1, +1, -2, +2 per axis, x fastest). Codes of neighbours
// more than one size step away keep their outermost half.
inline std::size_t interpolationEntry(std::uint16_t code)
{
    static const std::vector<std::uint8_t> table = [] {
        const auto& records = positionCodeTables().PositionCodeRecords;
        std::vector<std::uint8_t> t(records.size(), 0);
        const auto slot = [](int d) { return d == 0 ? 0 : (d == -1 ? 1 : (d == 1 ? 2 : (d == -2 ? 3 : 4))); };
        for (std::size_t c = 0; c < records.size(); ++c) {
            t[c] = static_cast<std::uint8_t>(slot(records[c].digit(0, 0)) + 5 * slot(records[c].digit(0, 1)) +
                                             25 * slot(records[c].digit(0, 2)));
        }
        return t;
    }();
    return table[code];
}

}  // namespace tessaro::Ramix
