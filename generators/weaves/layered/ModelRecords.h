#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::Textavo::NewWeave {

// One layer of a thread system. Lengths in metres.
struct Layer
{
    // Integer weight of the layer's share of the slots of a stack group.
    std::uint64_t density = 0;
    // Threads of the layer in one repeat.
    std::uint64_t yarnCount = 0;
    // Threads per metre; 1 / pickCount is the thread spacing.
    double pickCount = 0.0;

    // A NaN pick count never compares equal.
    friend bool operator==(const Layer& a, const Layer& b)
    {
        return a.density == b.density && a.yarnCount == b.yarnCount && a.pickCount == b.pickCount;
    }
};

struct GlobalSettings
{
    std::uint64_t cellsInWeftDir = 1;
    std::uint64_t cellsInWarpDir = 1;
    double voxelLength = 0.00001;
    // How a collision push is shared: 1 only warps bend, -1 only wefts.
    double crimpFactor = 0.0;
    double inlet = 0.0;
    double outlet = 0.0;
    // Depth to which two threads may interpenetrate, m.
    double overlap = 0.0;
};

struct SolverSettings
{
    std::uint64_t numIterations = 100;
    // Fractions of the smallest thread radius.
    double maxSegmentLength = 2.0;
    double minSegmentLength = 0.8;
    double maxStepSizeRel = 0.2;
    double maxStepSizeAbs = 0.5;
    // A flag stored as the number 0 or 1.
    double writeDebugOutput = 0.0;
    bool fixLateralWarpShift = true;
};

}  // namespace tessaro::Textavo::NewWeave

namespace tessaro::Textavo::NewWeave {

// One shot of a sequence: a thread of one thread system.
struct Shot
{
    // Slot along the repeat.
    std::uint64_t stackIndex = 0;
    std::uint64_t layerIndex = 0;
    // Material slot 0..3 (A..D).
    std::uint64_t materialIndex = 0;
    // 0-based place in the insertion order.
    std::uint64_t sequenceIndex = 0;
    // Sideways shift, m, added to the layer's shift.
    double individualShift = 0.0;
};

}  // namespace tessaro::Textavo::NewWeave
