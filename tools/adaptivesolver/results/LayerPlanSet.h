#pragma once

#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

// The work a box plan runs per block: the block's box clipped to the
// plan's box, and the block's linear index (x fastest).
using BoxVisitor = std::function<void(const Box&, std::uint64_t)>;

// One task graph per layer of a box, run strictly layer after layer, whose
// tasks call the bound callback with their own sub-box and item number.
// The loaded runs bring one layer of a file into memory at a time: load
// (and store) are the file object's operations for the layer's box.
struct LayerPlanSet {
    using Callback = BoxVisitor;

    std::vector<Box> intervals;
    Callback callback;
    std::vector<std::unique_ptr<TaskGraph>> plans;

    void run(Callback call)
    {
        bind(std::move(call));
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            plans[i]->pool().run(*plans[i]);
        }
    }

    void runLoaded(Callback call, const std::function<void(const Box&)>& load)
    {
        bind(std::move(call));
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            load(intervals[i]);
            plans[i]->pool().run(*plans[i]);
        }
    }

    // As runLoaded, writing each layer back before the next is loaded.
    void runLoadedStored(Callback call, const std::function<void(const Box&)>& load,
                         const std::function<void(const Box&)>& store)
    {
        bind(std::move(call));
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            load(intervals[i]);
            plans[i]->pool().run(*plans[i]);
            store(intervals[i]);
        }
    }

    // The same with the layers of a field file: each layer's box is loaded
    // into the file's block before its graph runs (and, for the stored run,
    // the block is written back after it).
    template <typename File>
    void runLoaded(Callback call, File& source)
    {
        runLoaded(std::move(call), [&source](const Box& layer) { source.load(layer); });
    }

    template <typename File>
    void runLoadedStored(Callback call, File& source, File& target)
    {
        runLoadedStored(std::move(call), [&source](const Box& layer) { source.load(layer); },
                        [&target](const Box&) { target.store(); });
    }

private:
    void bind(Callback call)
    {
        callback = nullptr;
        callback = std::move(call);
    }
};

}  // namespace tessaro::Ramix
