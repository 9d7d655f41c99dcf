#include "tools/adaptivesolver/results/SlabPlan.h"

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/setup/ParallelDomain.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>

namespace tessaro::Ramix {

SlabPlan::SlabPlan(const FieldLayout& layout, TaskScheduler& scheduler)
    : blockGrid(parallelDomain(layout.box, scheduler.workerCount()))
    , fileBox_(layout.box)
{
    buildChildPatternTables();
    const auto slabs = static_cast<std::size_t>(std::max<std::int64_t>(0, blockGrid.extent(2)));
    slabBoxes.assign(slabs, fileBox_);
    const auto items = static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::int64_t(blockGrid.extent(0)) * blockGrid.extent(1)));
    slabGraphs.clear();
    for (std::size_t z = 0; z < slabs; ++z) {
        slabGraphs.push_back(std::make_unique<TaskGraph>(items, scheduler));
    }
    bisect(blockGrid, fileBox_);
    for (const auto& graph : slabGraphs) {
        graph->prepare();
    }
}

void SlabPlan::bisect(const Box& blocks, const Box& file)
{
    const AxisSet split = blocks.splittableAxes(1);
    if (split.none()) {
        addBlockTask(blocks, file);
        return;
    }
    const auto& entry = childPatternTables().children[split.to_ulong() * 256];
    for (std::uint64_t k = 0; k < entry.count; ++k) {
        const DirectionTriple d = neighbourOffset(entry.entries[k] >> 8);
        bisect(blocks.half(d), file.half(d));
    }
}

void SlabPlan::addBlockTask(const Box& block, const Box& region)
{
    Box part = region;
    for (int a = 0; a < 3; ++a) {
        part.lower[a] = std::max(part.lower[a], fileBox_.lower[a]);
        part.upper[a] = std::min(part.upper[a], fileBox_.upper[a]);
    }
    const std::int64_t x = block.lower[0] - blockGrid.lower[0];
    const std::int64_t y = block.lower[1] - blockGrid.lower[1];
    // Counted from the grid's lower z, so a file box away from the origin
    // still finds its slab instead of reaching past the list.
    const std::int64_t z = block.lower[2] - blockGrid.lower[2];
    const std::int64_t nx = blockGrid.extent(0);
    const std::int64_t ny = blockGrid.extent(1);
    const auto number = static_cast<std::uint64_t>((z * ny + y) * nx + x);
    auto& graph = *slabGraphs[static_cast<std::size_t>(z)];
    auto& task = graph.tasks[static_cast<std::size_t>(y * nx + x)];
    task = nullptr;
    task = [this, part, number] { action(part, number); };
    Box& slab = slabBoxes[static_cast<std::size_t>(z)];
    slab.lower[2] = part.lower[2];
    slab.upper[2] = part.upper[2];
}

FieldFileSlabs::FieldFileSlabs(const SettingsNode& node, TaskScheduler& scheduler)
    : field(node.child("field"))
    , plan(*field.layout, scheduler)
{
}

}  // namespace tessaro::Ramix
