/*
 * Computes the permeability of each enabled phase by a flow simulation per saturation state and
 * direction. Reading translates three generations of settings into one set of members, and writing
 * uses the newest layout whatever was read. solveState copies those members into a Stokes solver,
 * runs it and collects run statistics from the text file of that state. Two things carry over
 * between calls: the flow field of the preceding state, used as a starting point, and the largest
 * permeability so far. The states of a phase therefore profit from being solved in increasing
 * order.
 */
#include "modules/twophase/commands/RelativePermCmd.h"

#include "solverrun/solvers/Solver.h"
#include "solverrun/solvers/StokesSolver.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The position in this list is the number kept in solver, so reordering it changes the meaning of
// the comparisons with 1 and 2. A name not listed gives -1.
const QStringList& permSolverNames()
{
    static const QStringList names{QStringLiteral("EJ"), QStringLiteral("DurozoZUV"), QStringLiteral("Ramix")};
    return names;
}

// Positions are the values of refinement; 2, "MANUAL", is the one tested for in the code.
const QStringList& permRefinementNames()
{
    static const QStringList names{QStringLiteral("ENABLED"), QStringLiteral("DISABLED"), QStringLiteral("MANUAL")};
    return names;
}

const char* const permAxisLetters[3] = {"X", "Y", "Z"};

}  // namespace

RelativePermCmd::RelativePermCmd()
    : RelativePropCmd({QStringLiteral("Imbuvar:RelativePermeability"), QStringLiteral("Permeability"),
                       QStringLiteral("RelativePermeability"), QStringLiteral("m^2"),
                       QStringLiteral("m") + QChar(0x00B2), QStringLiteral("K"), true, true, false},
                      0.0001, false, QStringLiteral("RelPermeability.tsr"))
{
}

bool RelativePermCmd::readParameters(SettingsMap& map)
{
    RelativePropCmd::readParameters(map);
    const int release = getRelease();
    const QString solverBlock = QStringLiteral("SolverParameters");
    // The solver name lies outside the SolverParameters block, so it is read before the push. It
    // also decides which keys are looked up inside; solver 0 has just the relative stopping
    // criterion.
    if (release >= Release2017) {
        solver = int(permSolverNames().indexOf(map.getString(QStringLiteral("Solver"), QStringLiteral("DurozoZUV"))));
        map.push(solverBlock);
        relativeStoppingCriterion = map.getBool(QStringLiteral("RelativeStoppingCriterion"), true);
        if (solver == 1) {
            relaxationVelocity = map.getDouble(QStringLiteral("RelaxationVelocity"), 1.0);
            relaxationPressure = map.getDouble(QStringLiteral("RelaxationPressure"), 1.0);
            useErrorBound = map.getBool(QStringLiteral("UseErrorBound"), true);
            errorBound = map.getDouble(QStringLiteral("ErrorBound"), 0.01);
        } else if (solver == 2) {
            // Any text other than "Memory" counts as speed, and on the next line any text other
            // than "Ramix-Tree" selects the regular grid.
            optimization = map.getString(QStringLiteral("Optimization"), QStringLiteral("Speed")) != QLatin1String("Memory");
            regularGrid = map.getString(QStringLiteral("GridType"), QStringLiteral("Ramix-Tree")) != QLatin1String("Ramix-Tree");
            refinement = int(permRefinementNames().indexOf(map.getString(QStringLiteral("Refinement"), QStringLiteral("DISABLED"))));
            if (refinement == 2) {
                threshold = map.getDouble(QStringLiteral("Threshold"), 0.1);
                numberOfRefinements = map.getInt(QStringLiteral("NumberOfRefinements"), 0);
            } else {
                // Resets values left from an earlier read, so that a manual refinement does not
                // survive a change of mode.
                numberOfRefinements = 0;
                threshold = 0.1;
            }
            relaxation = map.getDouble(QStringLiteral("Relaxation"), 1.0);
            useErrorBound = map.getBool(QStringLiteral("UseErrorBound"), true);
            errorBound = map.getDouble(QStringLiteral("ErrorBound"), 0.01);
        }
        map.pop(solverBlock);
    } else if (release == Release2015) {
        solver = int(permSolverNames().indexOf(map.getString(QStringLiteral("Solver"), QStringLiteral("DurozoZUV"))));
        if (solver == 1) {
            map.push(solverBlock);
            relaxationVelocity = map.getDouble(QStringLiteral("RelaxationVelocity"), 1.0);
            relaxationPressure = map.getDouble(QStringLiteral("RelaxationPressure"), 1.0);
            // Replaces the false that the base class has just set for this release.
            useResidual = map.getInt(QStringLiteral("StoppingCriterion"), 0) == 1;
            map.pop(solverBlock);
        } else if (solver == 2) {
            map.push(solverBlock);
            optimization = map.getBool(QStringLiteral("Optimization"), true);
            regularGrid = map.getBool(QStringLiteral("Regular"), false);
            relaxation = map.getDouble(QStringLiteral("Relaxation"), 1.0);
            // Here "Refinement" is a count and not a mode. Storing mode 2 keeps it when written: a
            // count of 3 becomes "MANUAL" with NumberOfRefinements 3.
            refinement = 2;
            threshold = map.getDouble(QStringLiteral("Threshold"), 0.1);
            numberOfRefinements = map.getInt(QStringLiteral("Refinement"), 0);
            map.pop(solverBlock);
        }
        restart = map.getBool(QStringLiteral("Restart"), true);
        // The relative criterion and the error bound are switched off for this release, whatever
        // the members held before, so old settings stop by tolerance or residual.
        relativeStoppingCriterion = false;
        useErrorBound = false;
        errorBound = 0.01;
    } else {
        solver = 1;
    }
    assignPhases();
    return true;
}

bool RelativePermCmd::writeParameters(SettingsMap& map)
{
    RelativePropCmd::writeParameters(map);
    map.put(QStringLiteral("Solver"), permSolverNames().value(solver));
    const QString solverBlock = QStringLiteral("SolverParameters");
    map.push(solverBlock);
    map.put(QStringLiteral("RelativeStoppingCriterion"), relativeStoppingCriterion);
    if (solver == 1) {
        map.put(QStringLiteral("RelaxationVelocity"), relaxationVelocity);
        map.put(QStringLiteral("RelaxationPressure"), relaxationPressure);
        map.put(QStringLiteral("UseErrorBound"), useErrorBound);
        map.put(QStringLiteral("ErrorBound"), errorBound);
    } else if (solver == 2) {
        map.put(QStringLiteral("UseErrorBound"), useErrorBound);
        map.put(QStringLiteral("ErrorBound"), errorBound);
        map.put(QStringLiteral("Relaxation"), relaxation);
        map.put(QStringLiteral("Optimization"), optimization ? QStringLiteral("Speed") : QStringLiteral("Memory"));
        map.put(QStringLiteral("GridType"), regularGrid ? QStringLiteral("RegularGrid") : QStringLiteral("Ramix-Tree"));
        // The range check keeps an unlisted mode of -1 from indexing the list and writes
        // "DISABLED" for it.
        map.put(QStringLiteral("Refinement"), refinement >= 0 && refinement <= 2 ? permRefinementNames()[refinement]
                                                                                 : QStringLiteral("DISABLED"));
        if (refinement == 2) {
            map.put(QStringLiteral("NumberOfRefinements"), numberOfRefinements);
            map.put(QStringLiteral("Threshold"), threshold);
        }
    }
    map.pop(solverBlock);
    return true;
}

void RelativePermCmd::readExpertSettings(SettingsMap& map)
{
    RelativePropCmd::readExpertSettings(map);
    restart = map.getBool(QStringLiteral("Restart"), true);
}

void RelativePermCmd::solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                                 SettingsMap& info)
{
    StokesSolver flow;
    configureSolver(flow, p, i, k, state, 10);
    flow.stoppingErrorBound = errorBound;
    flow.useErrorBound = useErrorBound;
    flow.solverType = solver;
    // Both variants of the pressure coupling get the same factors, so one pair of settings serves
    // whichever is used.
    flow.relaxationVelocitySimple = flow.relaxationVelocitySimplec = relaxationVelocity;
    flow.relaxationPressureSimple = flow.relaxationPressureSimplec = relaxationPressure;
    flow.relaxation = relaxation;
    // The solver receives the number of refinements, not the mode stored in refinement.
    flow.refinement = numberOfRefinements;
    flow.threshold = threshold;
    flow.storeNeighbors = optimization;
    flow.regularGrid = regularGrid;
    // Fixed values serve both phases, whatever their fluid: Stokes flow is linear, so viscosity
    // and pressure difference cancel out of the permeability.
    flow.density = 1.213;
    flow.viscosity = 1.84e-5;
    flow.setPressureDifference(200.0);
    flow.vinPout = true;
    flow.addInletOutlet = true;
    flow.inletLength = 16;
    flow.outletLength = 0;
    flow.writeLayeredPressure = true;
    flow.referencePermeability = referencePermeability;
    // Starts from the solution of the preceding state with the same phase and direction: state 3
    // looks for the ".vap" file of state 2. The first state and solver 0 start afresh, and so does
    // a state whose predecessor left no file.
    if (i > 0 && restart && solver != 0) {
        const QString previous = stateFileBase(p, i - 1, k) + QStringLiteral(".vap");
        if (QFileInfo::exists(previous)) {
            flow.loadRestart = true;
            flow.restartFile = QFileInfo(previous).absoluteFilePath();
        }
    }
    for (std::size_t id = 0; id < 16; ++id) {
        flow.materialTable[id] = fluidMaterials[id];
        flow.fluidNames[id] = fluidMaterials[id].fluidName;
    }
    flow.fluid = phaseFluid(p);
    Solver::runFlow(flow);
    out0 = flow.permeability[0];
    out1 = flow.permeability[1];
    out2 = flow.permeability[2];
    // Keeps the largest magnitude along the solved direction. After 2e-12 and then 5e-13 it stays
    // 2e-12, so a poorly conducting state is measured against the best one so far. It is updated
    // after the run, so a state never serves as its own reference.
    if (relativeStoppingCriterion)
        referencePermeability = std::max(referencePermeability, std::abs(flow.permeability[std::size_t(k)]));

    const QString keyFile = stateFileBase(p, i, k) + QStringLiteral(".txt");
    SettingsMap run;
    // The statistics can be read once the run has ended. A file that cannot be read raises an
    // error here, before anything is put into info.
    if (!run.readFile(keyFile))
        throw CmdError(run.errorText());
    const QString letter = QLatin1String(permAxisLetters[k]);
    info.put(QStringLiteral("Flow:Runtime:") + letter, run.getDouble(QStringLiteral("Runtime"), 0.0),
             QStringLiteral("s"));
    info.put(QStringLiteral("Flow:Iterations:") + letter, run.getInt(QStringLiteral("Iterations"), 0),
             QStringLiteral("1"));
    // Divides by 1024 to get KB, so 2048 is stored as 2. For direction index 2 the key is
    // "Flow:Memory:Z".
    info.put(QStringLiteral("Flow:Memory:") + letter, run.getDouble(QStringLiteral("MemoryUsage"), 0.0) / 1024.0,
             QStringLiteral("KB"));
}

}  // namespace tessaro
