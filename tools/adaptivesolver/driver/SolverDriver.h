#pragma once

#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/MemoryEstimate.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"
#include "tools/adaptivesolver/driver/SchemeTable.h"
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

// One run of a configuration on its tree and terms: the geometry analysis
// and the ratio balance build the tree; the memory estimate follows, and an
// estimate-only run ends there. Then the scheme table, whose coarse sweep
// marks the grid cells of the coarser levels and whose scheme sweep
// classifies the cells, and the matrices; the refinement control that
// follows is not built yet, so a full run ends there with a fatal error,
// never with a result.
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
    reportError(true, "RefinementControl is not available yet");
}

}  // namespace tessaro::Ramix
