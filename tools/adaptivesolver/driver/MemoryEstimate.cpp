/*
 * Turns the accounted bytes and cell counts of a tree into the solve, post-processing and disk
 * figures, prints them in KB, and records the sizes of the start-up tables. The extrapolation is
 * plain arithmetic on its inputs and keeps no state. MemoryEstimate::run records the table sizes
 * first, then takes the memory total and passes it here as the accounted bytes.
 */
#include "tools/adaptivesolver/driver/MemoryEstimate.h"

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/tree/PositionCodes.h"

#include <algorithm>
#include <iostream>

namespace tessaro::Ramix {

namespace {

// Unsigned subtraction would wrap to a huge figure when b exceeds a; 3 and 5 give 0 here.
std::uint64_t minusOrZero(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

template <typename T>
std::uint64_t bytesOf(const std::vector<T>& v)
{
    return v.size() * sizeof(T);
}

template <typename List, std::size_t N>
std::uint64_t listBytes(const std::array<List, N>& lists)
{
    // Sums the elements that the lists hold; the list objects themselves are not counted.
    std::uint64_t bytes = 0;
    for (const auto& list : lists) {
        bytes += bytesOf(list);
    }
    return bytes;
}

// The bound is 2^64 - 2048, the largest double below 2^64, so a non-negative value that passes the
// test fits the cast.
std::uint64_t toBytes(double value)
{
    // Beyond the range of the type the figure is meaningless anyway.
    return value >= 18446744073709549568.0 ? ~std::uint64_t(0) : static_cast<std::uint64_t>(value);
}

}  // namespace

MemoryFigures extrapolateMemory(const EstimateInputs& in)
{
    MemoryFigures out;
    const std::uint64_t t = in.accounted;
    // With discard set, both memory figures are the accounted bytes without margin or scale, and
    // disk stays 0.
    if (in.discard) {
        out.solve = t;
        out.postProcessing = t;
        return out;
    }
    const auto h = toBytes(in.sliceMean * static_cast<double>(in.volume));
    // One cell per eight voxels of the share; a / 7 is the limit of a/8 + a/64 + ..., the coarser
    // levels above them. For h = 560, a is 70 and the full tree 80 cells, from which the existing
    // cells are subtracted.
    const std::uint64_t a = h / 8;
    const std::uint64_t b = minusOrZero(a + a / 7, in.allCells);
    const std::uint64_t c = minusOrZero(a, in.cells);
    // Output slabs: the block layers along z, thinned until a slab holds
    // at most 1e8 voxels.
    std::uint64_t q = 1;
    const std::uint64_t perLayer = in.volume / std::max<std::uint64_t>(in.blocksZ, 1);
    // For 3e8 voxels per layer q goes 1, 2, 4 and stops at 7.5e7.
    while (perLayer / q > 100000000u) {
        q *= 2;
    }
    // The added 1 covers a remainder and keeps at least one slab: cubeZ 1024, blockCubeZ 64 and q
    // 4 give 5.
    const std::uint64_t slabs = in.cubeZ / (q * std::max<std::uint64_t>(in.blockCubeZ, 1)) + 1;
    const std::uint64_t p =
        minusOrZero(16 * in.extentX * in.extentY * slabs + in.treeEntryBytes * b + in.cellBytes * c + t, in.neighbourBytes);
    const std::uint64_t s = std::max(p, t);
    out.solve = toBytes(static_cast<double>(t) * 1.1 * in.scale);
    out.postProcessing = toBytes(static_cast<double>(s) * 1.2 * in.scale);
    out.disk = (in.volume + 256) * 16;
    return out;
}

void printEstimates(const MemoryFigures& figures)
{
    // Integer division drops the remainder, so 1023 bytes print as 0 KB.
    std::cout << "###EstimatedMemoryRequirement### " << figures.solve / 1024 << " KB" << std::endl;
    std::cout << "###EstimatedPostProcessingMemoryRequirement### " << figures.postProcessing / 1024 << " KB" << std::endl;
    std::cout << "###EstimatedDiskSpace### " << figures.disk / 1024 << " KB" << std::endl;
}

void recordStaticTables()
{
    const PositionCodeTables& codes = positionCodeTables();
    recordDebugMemory("Word", "Table",
                      bytesOf(codes.PositionCodeRecords) + bytesOf(codes.ChildPositionCodeTable) +
                          bytesOf(codes.NeighbourPositionCodeTable) + bytesOf(codes.NeighbourStepDirection) +
                          bytesOf(codes.ChildStepDirection));
    const ShapeTables& shapes = shapeTables();
    recordDebugMemory("Length", "Table",
                      bytesOf(shapes.shapes) + bytesOf(shapes.halved) + bytesOf(shapes.doubled) + bytesOf(shapes.trie));
    const ChildPatternTables& patterns = childPatternTables();
    recordDebugMemory("Partitions", "Table",
                      bytesOf(patterns.splitAxes) + bytesOf(patterns.excludedOctants) + bytesOf(patterns.oneSidedAxes) +
                          bytesOf(patterns.children) + bytesOf(patterns.childrenTowardsShort) +
                          bytesOf(patterns.childrenTowardsLong) + bytesOf(patterns.childTowards));
    recordDebugMemory("Travel", "Table",
                      sizeof(childNeighbourTable7) + sizeof(childNeighbourTable19) + sizeof(childNeighbourTable27));
    recordDebugMemory("Visit", "Table",
                      bytesOf(fourStepDirections7()) + bytesOf(buildFarDirections19()) + bytesOf(fourStepDirections27()));
    // Plain arrays are measured with sizeof, but arrays of lists need listBytes, since sizeof
    // would miss their heap elements.
    recordDebugMemory("Vectors", "Table",
                      sizeof(faceDirections) + sizeof(axisDirections) + sizeof(neighbourDirections27) +
                          sizeof(neighbourDirections19) + sizeof(oppositeDirection) + sizeof(directionSum) +
                          sizeof(directionOverride) + listBytes(sameAxesLists) + listBytes(octantLists) +
                          listBytes(directionFaces19) + listBytes(directionFaces27));
}

}  // namespace tessaro::Ramix
