#pragma once

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/FieldLayout.h"
#include "tools/adaptivesolver/results/LayerPlanSet.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// The parallel streaming of a field file: the file's box cut into the
// blocks of the partition chosen for the scheduler's workers, one task per
// block, grouped by block z into slabs. Each slab has its own graph and the
// part of the file its tasks touch; the slab loop loads that part, runs the
// slab's graph and stores it back. Every task calls action(region, number)
// with its block's part of the file and its x-fastest block number.
struct SlabPlan {
    using Action = BoxVisitor;

    SlabPlan(const FieldLayout& layout, TaskScheduler& scheduler);
    // The tasks refer to the plan.
    SlabPlan(const SlabPlan&) = delete;
    SlabPlan& operator=(const SlabPlan&) = delete;

    Box blockGrid;
    std::vector<Box> slabBoxes;
    Action action;
    std::vector<std::unique_ptr<TaskGraph>> slabGraphs;

    // Halves the block box and the file box together down to single blocks,
    // so a block's region follows from halving the file box, not from the
    // block size.
    void bisect(const Box& blocks, const Box& file);
    // The task of a single block whose halved file box is region.
    void addBlockTask(const Box& block, const Box& region);

private:
    Box fileBox_;
};

// A velocity/pressure file with its slab plan, from the action's node.
struct FieldFileSlabs {
    FieldFileSlabs(const SettingsNode& node, TaskScheduler& scheduler);

    FieldFile field;
    SlabPlan plan;
};

}  // namespace tessaro::Ramix
