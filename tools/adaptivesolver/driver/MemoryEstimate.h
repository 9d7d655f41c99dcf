#pragma once

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ResultPlans.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// The three figures of an estimate, in bytes.
struct MemoryFigures {
    std::uint64_t solve = 0;
    std::uint64_t postProcessing = 0;
    std::uint64_t disk = 0;
};

// What the extrapolation to the final tree reads (unsigned byte and cell
// counts; extents in voxels or blocks as named).
struct EstimateInputs {
    std::uint64_t accounted = 0;     // T, the recorded memory entries
    double sliceMean = 0.0;          // mean cross-section fraction of the finest cells
    std::uint64_t volume = 0;        // V, domain voxels
    std::uint64_t cells = 0;         // cells of levels minLevel..maxLevel
    std::uint64_t allCells = 0;      // cells of all levels
    std::uint64_t extentX = 0;       // domain x, y extents
    std::uint64_t extentY = 0;
    std::uint64_t cubeZ = 0;         // domain cube z extent
    std::uint64_t blocksZ = 0;       // block grid z extent
    std::uint64_t blockCubeZ = 0;    // block cube z extent
    std::uint64_t treeEntryBytes = 0;
    std::uint64_t cellBytes = 0;
    std::uint64_t neighbourBytes = 0;  // all cells' stencils; 0 without the store
    bool discard = false;
    double scale = 1.0;
};

// The solve, post-processing and disk figures from the accounted memory:
// the final tree is extrapolated from the finest cells' share of the
// domain, the output slabs from the block layers. A tree already larger
// than the extrapolation adds nothing (the differences stop at 0).
MemoryFigures extrapolateMemory(const EstimateInputs& in);

// The three "###Estimated...###" lines in KB.
void printEstimates(const MemoryFigures& figures);

// Byte sizes of the start-up tables, recorded as debug entries of "Table".
void recordStaticTables();

// The tree statistics and the memory estimate of a run ("estimate" node).
// Matrices: one per cell kind, of the configuration's coefficient size.
template <typename Tree>
class MemoryEstimate {
public:
    MemoryEstimate(Tree& tree, const SettingsNode& estimate)
        : slices_(tree, 0)
    {
        estimateOnly = parseBool(estimate.value("estimate_only", "false"));
        optimize = parseBool(estimate.value("optimize", "true"));
        discard = parseBool(estimate.value("discard", "false"));
        scale = fromString<double>(estimate.value("scale", "1.0"));
        reference = fromString<std::uint64_t>(estimate.value("reference", "0"));
    }

    // The three estimate lines of the figures of the last run.
    void printEstimates() const { Ramix::printEstimates(figures); }

    void run(Tree& tree, std::uint64_t matrixBytes)
    {
        using Index = typename Tree::Index;
        for (std::int16_t level = 0; level <= tree.maxLevel; ++level) {
            std::cout << "Level " << level << " \t" << tree.levelCount[static_cast<std::size_t>(level)] << std::endl;
        }
        recordStaticTables();
        std::uint64_t cells = 0;
        std::uint64_t allCells = 0;
        for (std::size_t level = 0; level < Tree::levelSlots; ++level) {
            allCells += tree.levelCount[level];
            if (static_cast<std::int16_t>(level) >= tree.minLevel && static_cast<std::int16_t>(level) <= tree.maxLevel) {
                cells += tree.levelCount[level];
            }
        }
        logMemory("Index", "Tree", sizeof(Index), tree.firstChild.size());
        logMemory("Partition", "Tree", sizeof(std::uint16_t), tree.childPattern.size());
        logMemory("Scheme", "Value", sizeof(std::uint32_t), cells);
        if constexpr (Tree::brinkman) {
            logMemory("Resistivity", "Value", sizeof(double), cells);
        }
        logMemory("Pressure", "Value", sizeof(double), cells);
        for (const char* name : {"VelocityX", "VelocityY", "VelocityZ"}) {
            logMemory(name, "Value", 2 * sizeof(double), cells);
        }
        // One record of the solver's neighbour lists per cell: eleven 32-bit
        // or nine 64-bit words.
        constexpr std::uint64_t stencilBytes = sizeof(Index) == 4 ? 44 : 72;
        if (optimize) {
            logMemory("Neighbor", "Tree", stencilBytes, cells);
        }
        // The image table of short periodic sides: per side cell its key and
        // 27 entries. Recorded whenever the domain has such sides, so a later
        // run's entry replaces an earlier one.
        if (tree.shortPeriodicAxes != 0) {
            logMemory("PeriodicImage", "Tree", 28 * sizeof(Index), tree.imageCellKeys.size());
        }
        const auto matrices = static_cast<std::uint64_t>(std::max<std::int32_t>(tree.kindCount, 0));
        logMemory("Matrix", "Table", matrixBytes, matrices);

        MaxEdgeReduction<Tree> largest(tree);
        setLogValue("Debug:MaxCellSize", toString(static_cast<std::int32_t>(largest.run(tree.maxLevel))));
        setLogValue("NumberOfCells", toString(static_cast<std::uint64_t>(tree.levelCount[static_cast<std::size_t>(tree.maxLevel)])));
        setLogValue("Debug:NumberOfMatrices", toString(matrices));

        EstimateInputs in;
        in.accounted = logMemoryTotal();
        in.discard = discard;
        in.scale = scale;
        if (!discard) {
            in.sliceMean = ParallelReduction::run(slices_, tree.maxLevel);
        }
        in.volume = static_cast<std::uint64_t>(tree.domain.volume());
        in.cells = cells;
        in.allCells = allCells;
        in.extentX = static_cast<std::uint64_t>(tree.domain.extent(0));
        in.extentY = static_cast<std::uint64_t>(tree.domain.extent(1));
        in.cubeZ = static_cast<std::uint64_t>(tree.cube.extent(2));
        in.blocksZ = static_cast<std::uint64_t>(tree.blockGrid.extent(2));
        in.blockCubeZ = static_cast<std::uint64_t>(tree.blockCube.extent(2));
        in.treeEntryBytes = sizeof(Index) + sizeof(std::uint16_t);
        in.cellBytes = 4 + 8 + 3 * 16 + (Tree::brinkman ? 8 : 0);
        in.neighbourBytes = optimize ? cells * stencilBytes : 0;
        figures = extrapolateMemory(in);
    }

    bool estimateOnly = false;
    bool optimize = true;
    bool discard = false;
    double scale = 1.0;
    std::uint64_t reference = 0;
    MemoryFigures figures;

private:
    LayerProfileReduction<Tree> slices_;
};

}  // namespace tessaro::Ramix
