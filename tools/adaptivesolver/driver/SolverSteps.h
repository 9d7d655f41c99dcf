#pragma once

#include "tools/adaptivesolver/driver/OutputActions.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

// A plan of the solver stage: a level parameter, passes per run and a
// count of passes run (ParallelSweep has exactly these; StepPlan names it
// so in the driver). Running it at a
// level sets the level, runs it and counts its passes.
template <typename Plan>
void runAtLevel(Plan& plan, std::uint64_t level)
{
    plan.levelLimit = static_cast<decltype(plan.levelLimit)>(level);
    plan.run();
}

// The residual sweep and its sums: per block one two-lane sum for each
// velocity component and one sum for the pressure, filled by a run at a
// level; cellCount is the voxel count of the domain box.
template <typename Plan>
struct ResidualReduction {
    using Pair = std::array<double, 2>;
    std::unique_ptr<Plan> sweep;
    std::vector<Pair> residualX;
    std::vector<Pair> residualY;
    std::vector<Pair> residualZ;
    std::vector<double> residualP;
    double cellCount = 1.0;

    ResidualReduction() = default;
    // One zero entry per block of the tree in every list; cellCount is the
    // voxel count of the domain box (extents multiplied in double, x y
    // first). makeSweep builds the sweep whose block tasks fill the lists.
    template <typename Tree, typename MakeSweep>
    ResidualReduction(const Tree& tree, MakeSweep&& makeSweep)
        : residualX(tree.blockCount(), Pair{0.0, 0.0})
        , residualY(tree.blockCount(), Pair{0.0, 0.0})
        , residualZ(tree.blockCount(), Pair{0.0, 0.0})
        , residualP(tree.blockCount(), 0.0)
        , cellCount(static_cast<double>(tree.domain.extent(0)) * static_cast<double>(tree.domain.extent(1))
                    * static_cast<double>(tree.domain.extent(2)))
    {
        sweep = makeSweep(*this);
    }

    // The sums of velocity component axis (0 x, 1 y, 2 z).
    std::vector<Pair>& residualAlong(std::size_t axis)
    {
        return axis == 0 ? residualX : (axis == 1 ? residualY : residualZ);
    }

    // Runs the reduction's sweep at the level and gives the means.
    template <typename Level>
    static std::array<double, 4> run(ResidualReduction& plan, Level level)
    {
        return plan.runWith(*plan.sweep, level);
    }

    // The same with a step that fills these sums in the sweep's place. The
    // sums start from 0 on every run: on a level above the block level only
    // the root's block reports. Per velocity component (sum of lane 0 + sum
    // of lane 1) * 0.5 / cellCount, in block order; the pressure's sum /
    // cellCount.
    template <typename Level>
    std::array<double, 4> runWith(Plan& step, Level level)
    {
        for (std::size_t k = 0; k < 3; ++k) {
            std::fill(residualAlong(k).begin(), residualAlong(k).end(), Pair{0.0, 0.0});
        }
        std::fill(residualP.begin(), residualP.end(), 0.0);
        runAtLevel(step, level);
        std::array<double, 4> r{};
        for (std::size_t k = 0; k < 3; ++k) {
            double lane0 = 0.0;
            double lane1 = 0.0;
            for (const Pair& pair : residualAlong(k)) {
                lane0 += pair[0];
                lane1 += pair[1];
            }
            r[k] = (lane0 + lane1) * 0.5 / cellCount;
        }
        double sum = 0.0;
        for (const double p : residualP) {
            sum += p;
        }
        r[3] = sum / cellCount;
        return r;
    }
};

// Leaves new elements default-initialised: the lists' records are sized
// per cell but nothing reads their contents, so zeroing them would only
// touch every page of a large block (about 90 MB at 128^3).
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Per-cell neighbour lists of the levels minLevel..maxLevel; the plan
// fills the record of every cell of the level it runs at. Rebuilt after
// every accepted refinement; empty when "optimize" is false. A builder
// without a plan (a stage whose constructor has just filled its stencil
// store, which is what the plan would fill) sizes the lists and runs
// nothing.
template <typename Tree, typename Plan>
class NeighbourLists {
public:
    using Record = std::conditional_t<sizeof(typename Tree::Index) == 4, std::array<std::uint32_t, 11>,
                                      std::array<std::uint64_t, 9>>;

    NeighbourLists(Tree& tree, const SettingsNode& solver, std::unique_ptr<Plan> plan)
        : plan_(std::move(plan))
        , optimize_(parseBool(solver.value("optimize", "true")))
    {
        optimize(tree);
    }

    void optimize(Tree& tree)
    {
        entries.clear();
        base = nullptr;
        if (optimize_) {
            // Without a plan the lists are only sized: the stage that filled
            // its stencils has timed that.
            std::optional<RuntimeTimer> timer;
            if (plan_)
                timer.emplace("Optimizing", "Input");
            const auto low = static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0));
            const auto high = static_cast<std::size_t>(tree.maxLevel);
            entries.resize(static_cast<std::size_t>(tree.levelEnd[high] - tree.levelBegin[low]));
            // Addressed by cell index: the first cell of the lowest level is entry 0.
            base = entries.data() - tree.levelBegin[low];
            for (std::size_t level = low; plan_ && level <= high; ++level) {
                runAtLevel(*plan_, level);
            }
        }
        valid = true;
    }

    void invalidate()
    {
        valid = false;
        entries.clear();
        base = nullptr;
    }

    bool valid = false;
    std::vector<Record, UninitialisedAllocator<Record>> entries;
    Record* base = nullptr;

private:
    std::unique_ptr<Plan> plan_;
    bool optimize_;
};

// The four plans a configuration's solver stage runs, from the builders of
// its kernels; the schedule runs `steps` relaxation passes per run.
template <typename Tree, typename Plan>
struct SolverPlanBuilders {
    std::function<std::unique_ptr<Plan>(Tree&)> firstStep;
    std::function<std::unique_ptr<Plan>(Tree&)> secondStep;
    std::function<std::unique_ptr<Plan>(Tree&)> neighbours;
    std::function<std::unique_ptr<ResidualReduction<Plan>>(Tree&)> residual;
    std::function<std::unique_ptr<Plan>(Tree&, std::uint64_t steps, bool alternating)> schedule;
    // Optional: the second step that also fills the residual plan's sums of
    // the level below its own, to the bit, from the residuals it restricts
    // anyway; it stands in for the residual plan and the second step where
    // the residual lines of a level come just before the restriction from it.
    std::function<std::unique_ptr<Plan>(Tree&, ResidualReduction<Plan>&)> residualSecondStep;
};

// The solver stage: one V-shaped cycle over the levels per call of
// iterate(), relaxing on the finest level and, when the tree has coarser
// levels, descending through them and back. After each sweep the hook
// prints the residual lines (when "residual" is set) and calls the debug
// outputs with the sweep's level. Level is the configuration's level
// width (u32 for narrow trees, u64 for wide ones).
template <typename Tree, typename Plan>
class SolverSteps {
public:
    using Level = std::conditional_t<sizeof(typename Tree::Index) == 4, std::uint32_t, std::uint64_t>;
    using Action = std::function<void(Level)>;

    SolverSteps(Tree& tree, const std::vector<Action>& outputs, const SettingsNode& solver, bool alternating,
                const SolverPlanBuilders<Tree, Plan>& build)
        : firstStep(build.firstStep(tree))
        , secondStep(build.secondStep(tree))
        , neighbourLists(tree, solver, build.neighbours(tree))
        , residualPlan(build.residual(tree))
        , maxLevel(static_cast<Level>(tree.maxLevel))
        , minLevel(static_cast<Level>(std::max<std::int16_t>(tree.minLevel, 0)))
        , outputs_(outputs)
    {
        std::uint64_t steps = fromString<std::uint64_t>(solver.value("steps", "50"));
        if (tree.maxLevel != tree.minLevel) {
            steps >>= 1;
        }
        schedule = build.schedule(tree, steps, alternating);
        residual = parseBool(solver.value("residual", "false"));
        equalization = parseBool(solver.value("equalization", "false"));
        if (residual && build.residualSecondStep) {
            residualSecondStep = build.residualSecondStep(tree, *residualPlan);
        }
        buildNoSlipTable(tree);
        if (residual) {
            const std::array<double, 4> r = residuals(maxLevel);
            double m = std::max({0.0, r[0], r[1], r[2]});
            if (m == 0.0) {
                m = 1.0;
            }
            scales = {m, m, m, 1.0};
        }
    }

    SolverSteps(const SolverSteps&) = delete;
    SolverSteps& operator=(const SolverSteps&) = delete;

    void iterate()
    {
        sweepFinest();
        if (minLevel < maxLevel) {
            descend(maxLevel - 1);
            afterSweep(maxLevel);
            relaxFinest();
        } else {
            afterSweep(maxLevel);
        }
    }

    void afterSweep(Level a)
    {
        if (residual) {
            printResiduals(a, residuals(a));
        }
        notifyAll(outputs_, a);
    }

    // Means of the residual sums at the level.
    std::array<double, 4> residuals(Level a) { return ResidualReduction<Plan>::run(*residualPlan, a); }

    // What the plans run on (the kernels and their stencils), when the
    // stage is not its only user. Declared first, so it goes last, after
    // the plans: destroying the stage frees it before the post-processing.
    std::shared_ptr<void> kernels;
    std::unique_ptr<Plan> firstStep;
    std::unique_ptr<Plan> secondStep;
    NeighbourLists<Tree, Plan> neighbourLists;
    // Held on the heap: its plan's tasks write into its arrays.
    std::unique_ptr<ResidualReduction<Plan>> residualPlan;
    std::unique_ptr<Plan> schedule;
    // The builders' residualSecondStep, when there is one and the residual
    // lines are printed.
    std::unique_ptr<Plan> residualSecondStep;
    bool residual = false;
    bool equalization = false;
    std::array<double, 4> scales{};
    std::int64_t passCount = 0;
    Level maxLevel;
    Level minLevel;
    // Per scheme: 1.0 per face (x-, x+, y-, y+, z-, z+) whose whole-face
    // neighbour code is not 0, then 1.0 when the code is not 0, then 0.
    std::vector<std::array<double, 8>> noSlipTable;

private:
    // The cycle below level a + 1, whose sweep has run and whose hook has
    // not: the hook and the restriction to a, then level a as the V goes.
    void descend(Level a)
    {
        restrictTo(a);
        afterSweep(a);
        runAtLevel(*schedule, a);
        if (a > minLevel) {
            descend(a - 1);
        } else {
            afterSweep(a);
        }
        afterSweep(a);
        runAtLevel(*schedule, a);
        afterSweep(a);
        runAtLevel(*firstStep, a);
    }

    // The hook of level a + 1, then the restriction to a; one pass for both
    // where the residual second step can take them (no debug output runs
    // between them and a is at or below the plan's own nodes).
    void restrictTo(Level a)
    {
        if (residualSecondStep && outputs_.empty() && bindsLevel(*residualSecondStep, a)) {
            printResiduals(a + 1, residualPlan->runWith(*residualSecondStep, a));
            return;
        }
        afterSweep(a + 1);
        runAtLevel(*secondStep, a);
    }

    static bool bindsLevel(const Plan& plan, Level a)
    {
        if constexpr (requires { plan.nodeLevel(); }) {
            return static_cast<std::int64_t>(a) >= static_cast<std::int64_t>(plan.nodeLevel());
        } else {
            return true;
        }
    }

    void printResiduals(Level a, const std::array<double, 4>& r) const
    {
        static constexpr const char* names[4] = {"VelocityX", "VelocityY", "VelocityZ", "Pressure"};
        for (std::size_t k = 0; k < 4; ++k) {
            std::cout << static_cast<std::int32_t>(a) << " residual" << names[k] << " " << r[k] / scales[k]
                      << std::endl;
        }
    }


    void sweepFinest()
    {
        runAtLevel(*schedule, maxLevel);
        passCount += static_cast<std::int64_t>(schedule->layers);
    }

    void relaxFinest()
    {
        sweepFinest();
        afterSweep(maxLevel);
    }

    void buildNoSlipTable(const Tree& tree)
    {
        const auto count = static_cast<std::size_t>(std::max<std::int32_t>(tree.kindCount, 0));
        noSlipTable.assign(count, {});
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint64_t code = tree.kindNeighbourCode[j];
            for (std::size_t f = 0; f < 6; ++f) {
                noSlipTable[j][f] = ((code >> (10 * f)) & 3u) != 0 ? 1.0 : 0.0;
            }
            noSlipTable[j][6] = code != 0 ? 1.0 : 0.0;
        }
        logMemory("NoSlip", "Table", 64, count);
    }

    const std::vector<Action>& outputs_;
};

}  // namespace tessaro::Ramix
