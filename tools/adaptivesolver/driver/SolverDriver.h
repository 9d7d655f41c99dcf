#pragma once

#include "tools/adaptivesolver/driver/FlowMonitor.h"
#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/InitialValues.h"
#include "tools/adaptivesolver/driver/MemoryEstimate.h"
#include "tools/adaptivesolver/driver/OutputActions.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"
#include "tools/adaptivesolver/driver/RefinementControl.h"
#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/driver/SolveLoop.h"
#include "tools/adaptivesolver/driver/SolverSteps.h"
#include "tools/adaptivesolver/driver/StoppingCriteria.h"
#include "tools/adaptivesolver/results/FlowFaces.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/setup/ChildNeighbourTables.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"

#include <memory>

namespace tessaro::Ramix {

// The plans of the solver stage: task-graph plans over the tree's blocks.
template <typename Tree>
using StepPlan = ParallelSweep<Tree>;

// One run of a configuration on its tree and terms: the geometry analysis
// and the ratio balance build the tree; the memory estimate follows, and an
// estimate-only run ends there. Then the scheme table, whose coarse sweep
// marks the grid cells of the coarser levels and whose scheme sweep
// classifies the cells, the matrices, the refinement control, the flow
// monitor, the stopping criteria, the output actions and the initial
// values. The solver stage needs the kernels' step plans, which are not
// built yet, so a full run ends there with a fatal error, never with a
// result.
template <typename Tree, typename Terms>
void solve(const SettingsNode& equation, Tree& tree, Terms& terms)
{
    RuntimeTimer total("Total", "Other");
    fillChildNeighbourTable<7>();
    fillChildNeighbourTable<19>();
    fillChildNeighbourTable<27>();
    {
        const GeometryInput input(tree.blockCube, equation.child("input"));
        GeometryAnalysis(input, tree);
    }
    RatioBalance<Tree> ratio(tree, equation.child("ratio"));
    ratio.run(tree);
    // The table holder of the terms stage.
    const std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(Tree::brinkman);
    const FlowFaces flowFaces(tree.blockGrid, tree.boundary.flowAxis);
    // The estimate reads the tree as the balance left it: the scheme table
    // and the matrices come before it in the full pipeline.
    MemoryEstimate<Tree> estimate(tree, equation.child("estimate"));
    estimate.run(tree, Terms::matrixBytes);
    printEstimates(estimate.figures);
    if (estimate.estimateOnly) {
        return;
    }
    reportError(!enoughMemory(estimate.figures.postProcessing, estimate.reference), "Not enough memory (RAM) available");
    const bool equalization = parseBool(equation.child("solver").value("equalization", "false"));
    std::unique_ptr<SchemeSweep<Tree>> schemeSweep;
    ParallelSweep<Tree> markPlan(tree, 1);
    makeCellMarkPlan(markPlan);
    SchemeTable<Tree> schemes(
        tree, equalization, [&](SchemeTable<Tree>&, std::int16_t level) { markGridLevel(tree, markPlan, level); },
        [&](SchemeTable<Tree>&, std::int16_t level) { schemeSweep->run(level); });
    schemeSweep = std::make_unique<SchemeSweep<Tree>>(
        schemes, tree.scheduler, tree.scheduler.workerCount(),
        [&tree](std::uint64_t block, std::int16_t level, CellKindList<typename Tree::Index>& list) {
            classifyCellFaces(tree, block, level, list);
        });
    schemes.build();
    terms.constructMatrix(tree);
    RefinementControl refinement(
        equation.child("refinement"),
        [](std::int16_t) -> std::vector<std::array<double, 4>> {
            reportError(true, "The gradient sweep is not available yet");
            return {};
        },
        [] {
            reportError(true, "The flow refinement sweep is not available yet");
            return false;
        });
    FlowMonitor<Tree> monitor(tree, equation.child("termination"));
    StoppingCriteria criteria(equation.child("termination"));
    using Level = typename SolverSteps<Tree, StepPlan<Tree>>::Level;
    std::vector<std::function<void(Level)>> results;
    std::vector<std::function<void(Level)>> debug;
    const auto create = [](const SettingsNode& entry, std::vector<std::function<void(Level)>>& list) {
        createOutputAction(entry, list);
    };
    registerOutputActions(equation.child("output"), "result", results, create);
    registerOutputActions(equation.child("output"), "debug", debug, create);
    loadInitialValues(tree, equation.child("input"));
    const bool alternating = fromString<std::int32_t>(equation.child("solver").value("alternating", "1")) > 0;
    const auto pending = [](const char* plan) {
        return [plan](Tree&) -> std::unique_ptr<StepPlan<Tree>> {
            reportError(true, std::string("The ") + plan + " of the solver stage is not available yet");
            return nullptr;
        };
    };
    SolverPlanBuilders<Tree, StepPlan<Tree>> plans;
    plans.firstStep = pending("first step plan");
    plans.secondStep = pending("second step plan");
    plans.neighbours = pending("neighbour list plan");
    plans.residual = [](Tree&) -> std::unique_ptr<ResidualPlan<StepPlan<Tree>>> {
        reportError(true, "The residual plan of the solver stage is not available yet");
        return nullptr;
    };
    plans.schedule = [](Tree&, std::uint64_t, bool) -> std::unique_ptr<StepPlan<Tree>> {
        reportError(true, "The iteration schedule of the solver stage is not available yet");
        return nullptr;
    };
    auto stage =
        std::make_unique<SolverSteps<Tree, StepPlan<Tree>>>(tree, debug, equation.child("solver"), alternating, plans);
    SolveLoopHooks hooks;
    hooks.cellCount = [&tree] { return tree.nodeCount(); };
    hooks.sample = [&monitor] { return monitor(); };
    hooks.refine = [&](bool first) {
        if (first) {
            refinement.findThreshold(tree);
        }
        if (refinement.flowAnalysis()) {
            ratio.run(tree);
            stage->neighbourLists.invalidate();
            stage->neighbourLists.optimize(tree);
            schemes.build();
            terms.constructMatrix(tree);
        }
    };
    const std::string stopFile = equation.child("termination").value("stop", "stop");
    if (runSolveLoop(stage, criteria, stopFile, hooks)) {
        total.stop();
        estimate.run(tree, Terms::matrixBytes);
        notifyAll(results, static_cast<Level>(tree.maxLevel));
    }
}

}  // namespace tessaro::Ramix
