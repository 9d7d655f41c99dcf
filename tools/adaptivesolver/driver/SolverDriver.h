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
#include "tools/adaptivesolver/driver/SmoothTree.h"
#include "tools/adaptivesolver/driver/SolveLoop.h"
#include "tools/adaptivesolver/driver/SolverSteps.h"
#include "tools/adaptivesolver/driver/StoppingCriteria.h"
#include "tools/adaptivesolver/driver/TreeStructureWriter.h"
#include "tools/adaptivesolver/driver/WriteVap.h"
#include "tools/adaptivesolver/kernels/NavierStokesKernels.h"
#include "tools/adaptivesolver/kernels/RefinementKernels.h"
#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/kernels/TransferKernels.h"
#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FlowFaces.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/results/PressureRescaler.h"
#include "tools/adaptivesolver/results/ResultKeyFile.h"
#include "tools/adaptivesolver/results/VapRefinement.h"
#include "tools/adaptivesolver/setup/ChildNeighbourTables.h"
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace tessaro::Ramix {

// The plans of the solver stage: task-graph plans over the tree's blocks.
template <typename Tree>
using StepPlan = ParallelSweep<Tree>;

// The kernels of a set-up and the plans they run (the Navier-Stokes
// set-ups swap in their own smoothing plan): the block solver, the cells'
// stencils (stored when "optimize" is on), the terms every gather reads
// and the four builders of the solver stage, with the multigrid transfers
// between the levels. With an outflow face the smoothing plan folds the
// outlet sums that the gathers of the next sweep read.
template <typename Tree, TermsKind Kind>
class SolverStage {
public:
    using Index = typename Tree::Index;

    SolverStage(Tree& tree, const EquationTerms<Kind>& terms, const SettingsNode& solver,
                const InterpolationTable& interpolation)
        : blockSolver(terms)
        , store(tree, solver)
    {
        gatherTerms.interpolation = &interpolation;
        // The restriction reads the stencils of a cell's face neighbours:
        // without "optimize" the transfers keep their own.
        if (!store.optimize && std::max<std::int16_t>(tree.minLevel, 0) < tree.maxLevel) {
            transferStore.fill(tree);
        }
        // The outlet faces' sums per block, over the open area of the
        // outlet plane, so the rescaled outflow averages to the inflow.
        if (tree.boundary.vinPoutOutFace != 0) {
            const double area = outletFluidArea(tree, store, tree.boundary.vinPoutOutFace - 1);
            outflow = std::make_unique<OutflowStatistics>(tree.blockCount(), area);
            gatherTerms.outflow = outflow.get();
        }
    }

    SolverStage(const SolverStage&) = delete;
    SolverStage& operator=(const SolverStage&) = delete;

    SolverPlanBuilders<Tree, StepPlan<Tree>> builders()
    {
        SolverPlanBuilders<Tree, StepPlan<Tree>> b;
        // The cycle's transfers: prolongation last on a level, restriction first.
        b.firstStep = [this](Tree& t) { return makeProlongationPlan(t, transfers(), gatherTerms); };
        b.secondStep = [this](Tree& t) { return makeRestrictionPlan(t, blockSolver, transfers(), gatherTerms); };
        b.residualSecondStep = [this](Tree& t, ResidualReduction<StepPlan<Tree>>& sums) {
            return makeRestrictionPlan(t, blockSolver, transfers(), gatherTerms, &sums);
        };
        // The constructor has just filled the store, and the steps are built
        // from a fresh stage after every change of the tree: a list plan
        // would only write the same stencils again.
        b.neighbours = [](Tree&) { return std::unique_ptr<StepPlan<Tree>>(); };
        b.residual = [this](Tree& t) {
            return std::make_unique<ResidualReduction<StepPlan<Tree>>>(
                t, [&](ResidualReduction<StepPlan<Tree>>& sums) {
                    return makeResidualSweep(t, blockSolver, store, gatherTerms, &sums);
                });
        };
        b.schedule = [this](Tree& t, std::uint64_t steps, bool alternating) {
            return makeSmoothingPlan(t, blockSolver, store, gatherTerms, steps, alternating);
        };
        return b;
    }

    const StencilStore<Index>& transfers() const { return store.optimize ? store : transferStore; }

    // The per-block largest gradients of the level's cells, for the
    // threshold search; the plan is built on first use.
    std::vector<std::array<double, 4>> gradients(Tree& tree, std::int16_t level)
    {
        if (!gradientSweep) {
            gradientSweep = std::make_unique<QuadSweep<Tree>>(tree, store, gatherTerms);
        }
        return gradientSweep->run(level);
    }

    std::unique_ptr<QuadSweep<Tree>> gradientSweep;

    CellBlockSolver<Kind> blockSolver;
    std::unique_ptr<OutflowStatistics> outflow;
    TermsHolder gatherTerms;
    StencilStore<Index> store;
    StencilStore<Index> transferStore;
};

// The "stats" result action: the mean velocity of the level, kept in the
// tree for the later actions, and the result key file.
template <typename Tree>
void writeResults(Tree& tree, FlowMonitor<Tree>& monitor, std::int16_t level)
{
    FlowResultRecord record;
    record.viscosity = monitor.viscosity;
    record.voxelLength = monitor.voxelLength;
    record.flowDirection = monitor.direction;
    record.inletLength = monitor.inlet;
    record.outletLength = monitor.outlet;
    record.resultFileName = monitor.fileName;
    record.extent = monitor.extents;
    record.meanVelocity = {&tree.meanVelocityX, &tree.meanVelocityY, &tree.meanVelocityZ};
    record.pressureDifference = &tree.pressureDrop;
    record.meanVelocityReduction = [&monitor](FlowResultRecord::Level l) {
        return ParallelReduction::runAndSumVector(monitor.meanVelocity, static_cast<std::int16_t>(l));
    };
    record.pressureReduction = [&monitor](FlowResultRecord::Level l) {
        return ParallelReduction::runRatioDifference(monitor.pressureDrop, static_cast<std::int16_t>(l));
    };
    writeResultKeyFile(record, level);
}

// The "rescale_VelocityX/Y/Z" result action: the mean velocity of the
// finest level becomes the tree's inflow pairs; then the solution and the
// pressure difference are scaled so that the mean along the axis meets the
// entry's "value". A target that is not a number, or a mean of 0 or not
// finite, is a warning that leaves the solution as it is. The scaling
// reaches the finest level whatever level a debug list passes: the mean is
// measured there, and cells left unscaled below a coarser level would miss
// the target while the pressure difference still moved.
template <typename Tree>
void rescaleVelocity(Tree& tree, FlowMonitor<Tree>& monitor, const SettingsNode& entry, std::size_t axis)
{
    const std::array<double, 3> zyx = ParallelReduction::runAndSumVector(monitor.meanVelocity, tree.maxLevel);
    const std::array<double, 3> m{zyx[2], zyx[1], zyx[0]};
    tree.meanVelocityX = {m[0], m[0]};
    tree.meanVelocityY = {m[1], m[1]};
    tree.meanVelocityZ = {m[2], m[2]};
    const std::string text = entry.value("value", "");
    std::istringstream in(text);
    double target = 0.0;
    const bool number = static_cast<bool>(in >> target) && (in >> std::ws).eof();
    if (reportWarning(!number, "The target of " + entry.name() + " is not a number: \"" + text + "\"") ||
        reportWarning(!(m[axis] != 0.0 && std::isfinite(m[axis])),
                      "The mean velocity of " + entry.name() + " is 0 or not finite")) {
        return;
    }
    VelocityRescaler<Tree> rescaler(tree);
    rescaler.target = target;
    rescaler.rescale(tree.maxLevel, m[axis]);
}

// The references the output steps keep, and the steps built from them;
// every step holds its own copies of the references, all of which outlive
// both step lists. A step reads its entry's settings when it runs.
template <typename Tree, typename Terms>
struct OutputActionContext {
    using Step = std::function<void(typename SolverSteps<Tree, StepPlan<Tree>>::Level)>;
    using Level = typename SolverSteps<Tree, StepPlan<Tree>>::Level;

    // The list being filled.
    std::vector<Step>* actions;
    Tree& tree;
    FlowMonitor<Tree>& measures;
    const InterpolationTable& interpolation;
    // Rebound by "smooth" when it changes the tree.
    std::unique_ptr<ParallelSweep<Tree>>& markPlan;
    SchemeTable<Tree>& positions;
    Terms& terms;

    Step smooth() const
    {
        return [&tree = tree, &interpolation = interpolation, &markPlan = markPlan, &positions = positions,
                &terms = terms](Level) {
            const TermsHolder gather{&interpolation, nullptr};
            smoothTree(tree, gather, [&] {
                markPlan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
                makeCellMarkPlan(*markPlan);
                positions.build();
                terms.constructMatrix(tree);
            });
        };
    }

    Step structureFile(const SettingsNode& entry) const
    {
        return [&tree = tree, &entry](Level) { writeTreeStructureFile(entry, tree); };
    }

    Step resultFile() const
    {
        return [&tree = tree, &measures = measures](Level level) {
            writeResults(tree, measures, static_cast<std::int16_t>(level));
        };
    }

    Step rescaleVelocity(const SettingsNode& entry, std::size_t axis) const
    {
        return [&tree = tree, &measures = measures, &entry, axis](Level) {
            Ramix::rescaleVelocity(tree, measures, entry, axis);
        };
    }

    Step rescalePressure(const SettingsNode& entry) const
    {
        return [&tree = tree, &entry](Level) {
            PressureRescaler rescale(entry, tree.scheduler);
            rescale.run();
        };
    }

    Step rescaleVap(const SettingsNode& entry) const
    {
        return [&entry](Level) { refineVapFile(entry); };
    }

    Step vapFile(const SettingsNode& entry) const
    {
        return [&tree = tree, &entry, &interpolation = interpolation, &terms = terms](Level level) {
            writeVapStep(entry, tree, interpolation, static_cast<VapLevel<Tree>>(level), terms);
        };
    }
};

// One run of a configuration on its tree and terms: the geometry analysis
// and the ratio balance build the tree; then the scheme table, whose coarse
// sweep marks the grid cells of the coarser levels and whose scheme sweep
// classifies the cells, and the matrices; then the refinement control, the
// flow monitor, the stopping criteria, the memory estimate and the output
// actions, each from its section, so a bad section fails before anything is
// estimated. The estimate runs last and an estimate-only run ends there
// (the criteria append no history without a check). Then the initial values
// and the iterations.
template <typename Tree, typename Terms>
void solve(const SettingsNode& equation, Tree& tree, Terms& terms)
{
    RuntimeTimer total("Total", "Other");
    fillChildNeighbourTable<7>();
    fillChildNeighbourTable<19>();
    fillChildNeighbourTable<27>();
    // Whether any open path joins the structure's inlet and outlet planes:
    // without one no flow can settle, and the iterations would never end.
    bool joined = true;
    std::string structureName;
    {
        const GeometryInput input(tree.blockCube, equation.child("input"));
        GeometryAnalysis(input, tree);
        std::uint8_t periodicAxes = 0;
        for (int a = 0; a < 3; ++a) {
            if (tree.boundary.faceType[static_cast<std::size_t>(2 * a)] <= 2 ||
                tree.boundary.faceType[static_cast<std::size_t>(2 * a + 1)] <= 2) {
                periodicAxes |= static_cast<std::uint8_t>(1u << a);
            }
        }
        const int flowAxis = static_cast<int>(tree.boundary.flowDirection);
        joined = input.joinsEndPlanes(flowAxis, tree.domain, periodicAxes);
        structureName = input.structureName;
    }
    RatioBalance<Tree> ratio(tree, equation.child("ratio"));
    ratio.run(tree);
    // The table holder of the terms stage.
    const std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(Tree::brinkman);
    const FlowFaces flowFaces(tree.blockGrid, tree.boundary.flowDirection);
    const bool equalization = parseBool(equation.child("solver").value("equalization", "false"));
    std::unique_ptr<SchemeSweep<Tree>> schemeSweep;
    // Rebound when "smooth" changes the tree.
    auto markPlan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
    makeCellMarkPlan(*markPlan);
    SchemeTable<Tree> schemes(
        tree, equalization, [&](SchemeTable<Tree>&, std::int16_t level) { markGridLevel(tree, *markPlan, level); },
        [&](SchemeTable<Tree>&, std::int16_t level) { schemeSweep->run(level); });
    schemeSweep = std::make_unique<SchemeSweep<Tree>>(
        schemes, tree.scheduler, tree.scheduler.workerCount(),
        [&tree, equalization](std::uint64_t block, std::int16_t level, CellKindList<typename Tree::Index>& list) {
            classifyCellFaces(tree, block, level, list, equalization);
        });
    schemes.build();
    terms.constructMatrix(tree);
    // Set once the stage's kernels exist.
    std::function<std::vector<std::array<double, 4>>(std::int16_t)> gradientSweep;
    RefinementControl refinement(
        equation.child("refinement"),
        [&gradientSweep](std::int16_t level) -> std::vector<std::array<double, 4>> {
            // Set with the stage, before the first refinement asks for it.
            assertFailed(!gradientSweep, "gradient sweep set");
            return gradientSweep(level);
        },
        [&tree, &interpolation, &refinement] {
            // Cells split where a gradient exceeds its threshold; the new
            // cells start from the interpolated solution.
            const TermsHolder gather{interpolation.get(), nullptr};
            const InterpolationContext<Tree> context = newCellInterpolation<Tree>(gather);
            const SolutionReferences solution{gather, refinement.thresholds};
            const auto request = [&solution](std::uint32_t& result, const Tree& t, const SweepItemContext& state,
                                             const PlacedFaceStencilRef<typename Tree::Index>& r) -> std::uint32_t& {
                return solutionSplitRequest(solution, result, t, state, r);
            };
            ParallelSweep<Tree> plan(tree, 1);
            makeRefinementAdaptationPlan(plan, request, &context);
            return refinementLoop(tree, plan, GrowthCheck{refinement.growth});
        });
    FlowMonitor<Tree> monitor(tree, equation.child("termination"));
    StoppingCriteria criteria(equation.child("termination"));
    const std::string stopFile = equation.child("termination").value("stop", "stop");
    MemoryEstimate<Tree> estimate(tree, equation.child("estimate"));
    using Level = typename SolverSteps<Tree, StepPlan<Tree>>::Level;
    std::vector<std::function<void(Level)>> results;
    std::vector<std::function<void(Level)>> debug;
    OutputActionContext<Tree, Terms> context{&results, tree, monitor, *interpolation, markPlan, schemes, terms};
    registerActions(equation.child("output"), "result", context);
    context.actions = &debug;
    registerActions(equation.child("output"), "debug", context);
    // The estimate counts the schemes' matrices, so an estimate-only run
    // builds them too before it ends; nothing above allocates cell values.
    estimate.run(tree, Terms::matrixBytes);
    estimate.printEstimates();
    if (estimate.estimateOnly) {
        return;
    }
    static const char* const axisNames[] = {"x", "y", "z"};
    reportError(!joined, "The structure file " + fileNameOf(structureName)
                             + " has no open path between inlet and outlet along "
                             + axisNames[tree.boundary.flowDirection > 2 ? 2 : tree.boundary.flowDirection]
                             + ": no flow is possible");
    reportError(!enoughMemory(estimate.figures.postProcessing, estimate.reference), "Not enough memory (RAM) available");
    tree.loadInitialValues(equation.child("input"));
    const bool alternating = fromString<std::int32_t>(equation.child("solver").value("alternating", "1")) > 0;
    // The stage binds its plans and stencils to the tree's cells, so a
    // refinement that changed the tree gets a fresh one.
    const auto makeStage = [&] {
        auto flow = std::make_shared<SolverStage<Tree, Terms::kind>>(tree, terms, equation.child("solver"),
                                                                  *interpolation);
        SolverPlanBuilders<Tree, StepPlan<Tree>> plans = flow->builders();
        if constexpr (Terms::kNavier) {
            // The "new" twins give a coarser neighbour the shared-face value too.
            EquationKind word = EquationKind::NavierStokes;
            const bool shareCoarser = equationKind(equation.name(), word) &&
                                      (word == EquationKind::NavierStokesNew ||
                                       word == EquationKind::NavierStokesBrinkmanNew);
            plans.schedule = [stage = flow.get(), shareCoarser, equalization](Tree& t, std::uint64_t steps,
                                                                              bool alternating) {
                return makeNavierStokesSmoothingPlan(t, stage->blockSolver, stage->store, stage->gatherTerms, steps,
                                                     alternating, shareCoarser, equalization);
            };
        }
        gradientSweep = [stage = flow.get(), &tree](std::int16_t level) { return stage->gradients(tree, level); };
        auto steps = std::make_unique<SolverSteps<Tree, StepPlan<Tree>>>(tree, debug, equation.child("solver"),
                                                                         alternating, plans);
        // The stage's plans run these kernels and stencils: they go with the
        // stage, so the result actions start without them.
        steps->kernels = std::move(flow);
        return steps;
    };
    auto stage = makeStage();
    SolveLoopHooks hooks;
    hooks.cellCount = [&tree] { return static_cast<std::uint64_t>(tree.cellCount()); };
    hooks.sample = [&monitor] { return monitor(); };
    hooks.refine = [&](bool first) {
        if (first) {
            refinement.findThreshold(tree);
        }
        if (refinement.flowAnalysis()) {
            ratio.run(tree);
            markPlan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
            makeCellMarkPlan(*markPlan);
            schemes.build();
            terms.constructMatrix(tree);
            const std::int64_t passes = stage->passCount;
            stage.reset();
            stage = makeStage();
            // Its constructor fills the neighbour lists of the new cells.
            stage->passCount = passes;
        }
    };
    if (runSolveLoop(stage, criteria, stopFile, hooks)) {
        total.stop();
        estimate.run(tree, Terms::matrixBytes);
        notifyAll(results, static_cast<Level>(tree.maxLevel));
    }
}

}  // namespace tessaro::Ramix
