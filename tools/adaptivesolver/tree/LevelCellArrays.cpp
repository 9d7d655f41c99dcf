/*
 * Sizes the per-cell work arrays for levels lo to hi and sets the shifted pointers that address
 * them by global cell number. lo, hi and offset must be set first, since lengths and shift both
 * come from them. allocate() resizes one set's vectors, as parallel tasks when a scheduler is
 * given, then calls rebase(), because a resize may move the storage.
 */
#include "tools/adaptivesolver/tree/LevelCellArrays.h"

#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <functional>

namespace tessaro::Ramix {

namespace {

// With first = 8, element [8] is storage[0]; cells below first have no element.
template <typename T>
T* baseOf(std::vector<T>& storage, std::size_t first)
{
    // The base may lie before the storage: element [cell] is the cell's value.
    return storage.empty() ? nullptr : storage.data() - first;
}

}  // namespace

template <typename I, bool B>
void LevelCellArrays<I, B>::allocate(CellArraySet set)
{
    const auto first = static_cast<std::size_t>(offset[static_cast<std::size_t>(lo)]);
    const auto cellsTo = [&](int last) -> std::size_t {
        return last < lo ? 0 : static_cast<std::size_t>(offset[static_cast<std::size_t>(last + 1)]) - first;
    };
    // With lo = 1, hi = 3 and offset[1] to offset[4] = 8, 24, 56, 120, coarse is 56 - 8 = 48 and
    // all is 120 - 8 = 112.
    const std::size_t coarse = cellsTo(hi - 1);
    const std::size_t all = cellsTo(hi);
    if (set == CellArraySet::ratio) {
        cellMarkStorage.resize(coarse, 0);
        cellKindStorage.resize(all, 0);
    } else {
        // Each step resizes a different vector, so their order is free; they capture coarse and
        // all by reference and must finish before this function returns.
        std::vector<std::function<void()>> steps{
            [&] { coarseScalarStorage.resize(coarse, 0.0); },
            [&] { coarseXStorage.resize(coarse, ValuePair{}); },
            [&] { coarseYStorage.resize(coarse, ValuePair{}); },
            [&] { coarseZStorage.resize(coarse, ValuePair{}); },
            [&] { pressureStorage.resize(all, 0.0); },
        };
        if constexpr (B) {
            steps.push_back([&] { resistivityStorage.resize(all, 0.0); });
        }
        steps.push_back([&] { velocityXStorage.resize(all, ValuePair{}); });
        steps.push_back([&] { velocityYStorage.resize(all, ValuePair{}); });
        steps.push_back([&] { velocityZStorage.resize(all, ValuePair{}); });
        if (allocationScheduler == nullptr) {
            for (const auto& step : steps) {
                step();
            }
        } else {
            // One array a task: zeroing them puts every page in place, about
            // 130 MB at 128^3, which one thread does while the others wait.
            TaskGraph graph(steps.size(), *allocationScheduler);
            for (std::size_t k = 0; k < steps.size(); ++k) {
                graph.tasks[k] = steps[k];
            }
            graph.prepare();
            allocationScheduler->run(graph);
        }
    }
    rebase();
}

// Moves no values: if offset[lo] changes, kept elements come to belong to other cells. A copied
// struct needs this call too, as its pointers still refer to the source's vectors.
template <typename I, bool B>
void LevelCellArrays<I, B>::rebase()
{
    const auto first = static_cast<std::size_t>(offset[static_cast<std::size_t>(lo)]);
    cellMark = baseOf(cellMarkStorage, first);
    cellKind = baseOf(cellKindStorage, first);
    coarseScalar = baseOf(coarseScalarStorage, first);
    coarseX = baseOf(coarseXStorage, first);
    coarseY = baseOf(coarseYStorage, first);
    coarseZ = baseOf(coarseZStorage, first);
    pressure = baseOf(pressureStorage, first);
    resistivity = baseOf(resistivityStorage, first);
    velocityX = baseOf(velocityXStorage, first);
    velocityY = baseOf(velocityYStorage, first);
    velocityZ = baseOf(velocityZStorage, first);
}

template struct LevelCellArrays<std::uint32_t, false>;
template struct LevelCellArrays<std::uint32_t, true>;
template struct LevelCellArrays<std::uint64_t, false>;
template struct LevelCellArrays<std::uint64_t, true>;

}  // namespace tessaro::Ramix
