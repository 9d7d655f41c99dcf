// The decks of a life-time batch (flow, electrostatics, tracker), the flow
// solver's run and the pressure drops read back. Everything works in the
// current folder, the batch folder.

#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "core/TSTufLib/TufFile.h"
#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "solverrun/process/ScriptManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLatin1Char>

namespace tessaro {

namespace {

// Turns a false return of writeFile into a FileWriteError that carries the file name and the map's
// own error text, so a batch stops here and no solver is started on a deck that was not written.
void ltWriteDeck(SettingsMap& deck, const QString& fileName)
{
    if (!deck.writeFile(fileName, false, false))
        throw FileWriteError(fileWriteErrorText(fileName, deck.errorText()));
}

// The name is relative, so this reads the results of whichever batch folder is current. It must
// match the ResultsFileName key that writeFlowDeck puts into the deck. A file that cannot be read
// ends the run with a CmdError.
SettingsMap ltReadFlowResults()
{
    SettingsMap results;
    if (!results.readFile("FlowResults.txt"))
        throw CmdError(results.errorText());
    return results;
}

}  // namespace

// Writes the input files of one flow solve: the structure, the resistivity where the equation has
// such a term, and last the deck that refers to both by name. It has to run inside the batch
// folder and before runFlowSolver, which starts the solver on Flow.pde.
void FilterLifeTimeCmd::prepareFlow(int batch)
{
    if (!volumeFractionField)
        throw CmdError("No deposit field: the run has not been set up.");
    volumeFractionField->writeFlowStructure("Flow.tst");
    // Batch 1 takes the initial settings and every other batch the iterative ones. With the member
    // defaults, batch 1 runs SolverEJ and batch 2 SolverSimpleFFT, both with Stokes.
    const int solver = batchSolver(batch);
    const int equation = batchEquation(batch);
    if (equation == StokesBrinkman || equation == NavierStokesBrinkman) {
        // Both sources write the same file name, so the deck does not depend on which model
        // supplied the resistivity.
        if (usePassThroughModel && filterScaleMedia)
            filterScaleMedia->writeResistivityFile(*volumeFractionField, "Flow.tfr");
        else
            volumeFractionField->writeResistivityFile("Flow.tfr", viscosity);
    }
    writeFlowDeck(solver, equation);
}

void FilterLifeTimeCmd::writeFlowDeck(int solver, int equation)
{
    SettingsMap deck;
    // This solver's deck names plain Stokes whatever equation is passed in.
    if (solver == SolverEJ) {
        deck.put("Equation", "STOKES");
    } else if (solver == SolverSimpleFFT) {
        // Indexed by FlowEquation, so the order of the names must follow that enum.
        static const char* const names[] = {"STOKES_DUROZOZUV", "STOKES_BRINKMAN_DUROZOZUV", "NAVIERSTOKES_DUROZOZUV",
                                            "NAVIERSTOKES_BRINKMAN_DUROZOZUV"};
        // An equation outside the list falls back to Stokes instead of reading past the array: 3
        // gives NAVIERSTOKES_BRINKMAN_DUROZOZUV, while -1 or 4 gives STOKES_DUROZOZUV.
        deck.put("Equation", names[equation >= 1 && equation <= 3 ? equation : 0]);
    } else if (solver == SolverRamix) {
        static const char* const names[] = {"STOKES", "STOKES_BRINKMAN", "NAVIERSTOKES", "NAVIERSTOKES_BRINKMAN"};
        deck.put("Equation", names[equation >= 1 && equation <= 3 ? equation : 0]);
    }
    deck.put("GeometryDescriptionFile", "Flow.tst");
    // runFlowSolver builds the path of the finished flow field from this same name; change both
    // together.
    deck.put("SolutionOutputFile", "FlowField.vap");
    if (solver == SolverEJ) {
        ejOptions.writeDeck(deck);
        deck.put("DoNotSaveRestart", "1");
        deck.put("EstimateForFFTW", "1");
        deck.put("RUZeroriType", "DORizize");
        deck.put("NumberOfCheckPoints", ejNumberOfCheckPoints);
        deck.put("SlipLength", ejSlipLength);
    } else if (solver == SolverRamix) {
        ramixOptions.writeDeck(deck);
        ramixExpertOptions.writeDeck(deck);
        // The tree solver reads no resistivity in its Navier-Stokes form.
        if (equation == StokesBrinkman)
            deck.put("FlowResistivityFile", "Flow.tfr");
    } else if (solver == SolverSimpleFFT) {
        durozoZUVOptions.writeDeck(deck);
        deck.put("RestartSaveIntervalTime", "21600");
        deck.put("DurozoZUVSolverType", "SIMPLE");
        if (equation == NavierStokes || equation == NavierStokesBrinkman)
            deck.put("StoppingToleranceType", "Physics");
        deck.put("NumberOfCheckPoints", durozoZUVNumberOfCheckPoints);
        if (equation == StokesBrinkman || equation == NavierStokesBrinkman) {
            deck.put("FlowResistivityFile", "Flow.tfr");
            deck.put("KappaAverageType", "HARMONIC");
        }
        deck.put("SlipLength", durozoZUVSlipLength);
        if (boundaryConditionType != 0)
            deck.put("NormalBoundaryZ", "VinPout");
    }
    deck.put("FlowDirection", "z");
    deck.put("VelocityInterpolation", "NONE");
    // flowSolverArguments passes the same count to the dispatcher script, so deck and command line
    // agree.
    deck.put("NumberOfProcesses", flowParallel.getNumberOfProcesses());
    deck.put("LogFileName", "FlowSolver.log");
    deck.put("VoxelLength", domain.voxelLength());
    deck.put("PhysicalViscosity", viscosity);
    deck.put("PhysicalDensity", density);
    // A constant-flow experiment prescribes the velocity, any other one the pressure difference.
    // Without an experiment neither key is written.
    if (experiment && experiment->isConstantFlow()) {
        deck.put("MeanVelocity", experiment->meanVelocity());
        // The solver drives the flow by the mean velocity; the pressure
        // difference is only its start value.
        deck.put("PressureDifference", "666");
    } else if (experiment) {
        deck.put("PressureDifference", experiment->pressureDifference());
    }
    deck.put("ResultsFileName", "FlowResults.txt");
    deck.put("WriteLayeredPressure", "1");
    deck.put("ProjectDirectory", QDir::currentPath());
    // Starts from the last flow field, which differs from the new one only by the latest changes
    // to the deposit or the settings. The existence check covers a field file that has been
    // removed since; the solve then starts without a restart file.
    if (solver != SolverEJ && !currentFlowFieldFile.isEmpty() && QFileInfo::exists(currentFlowFieldFile))
        deck.put("LoadRestartFile", currentFlowFieldFile);
    deck.put("OutputPrecisionFloat", "1");
    ltWriteDeck(deck, "Flow.pde");
}

// Besides building the list this writes the host file into the current folder, although the method
// is const, so the batch folder must be current. A solver outside the enum adds no script name and
// leaves module as the caller passed it.
QStringList FilterLifeTimeCmd::flowSolverArguments(int solver, int equation, QString& module) const
{
    QString script;
    if (solver == SolverEJ) {
        script = flowParallel.isMPI() ? "stokes_fi_parallel" : "stokes_fi";
        module = "DORizize";
    } else if (solver == SolverSimpleFFT) {
        script = flowParallel.isMPI() ? "durozozuv_parallel" : "stokes_durozozuv";
        static const char* const modules[] = {"DurozoZUVStokes", "DurozoZUVStokesBrinkman", "DurozoZUVNavierStokes",
                                              "DurozoZUVNavierStokesBrinkman"};
        // Uses the same fallback to Stokes as the Equation key of the deck, so module and deck
        // stay in step for an equation outside the list.
        module = modules[equation >= 1 && equation <= 3 ? equation : 0];
    } else if (solver == SolverRamix) {
        script = "stokes_ramix";
        module = "RamixStokes";
    }
    // The last argument is positional: when no host file was written, the word SCRIPT takes its
    // place.
    const QString machines = flowParallel.writeHostFile("machines_flow.txt") ? QStringLiteral("machines_flow.txt")
                                                                             : QStringLiteral("SCRIPT");
    QStringList arguments{flowParallel.getHostMode()};
    if (!script.isEmpty())
        arguments << script;
    arguments << "Flow.pde" << QString::number(flowParallel.getNumberOfProcesses())
              << QString::number(flowParallel.getNumberOfMachines()) << machines;
    return arguments;
}

std::unique_ptr<ScriptManager> FilterLifeTimeCmd::flowSolverScript(int batch) const
{
    QString module;
    const int solver = batchSolver(batch);
    // The arguments are built first because that call also fills module, which is handed to the
    // manager afterwards.
    auto manager = std::make_unique<ScriptManager>(flowSolverArguments(solver, batchEquation(batch), module),
                                                   solver == SolverRamix ? QStringLiteral("Ramix-Stokes")
                                                                         : QStringLiteral("DurozoZUV"),
                                                   flowParallel.getNumberOfCores());
    manager->setModuleName(module);
    manager->setProgressGraph(true);
    return manager;
}

// Runs the solver on the deck prepared for this batch and then reads its results. A failed run or
// an unreadable results file throws before currentFlowFieldFile changes, so that member keeps
// naming the previous field.
void FilterLifeTimeCmd::runFlowSolver(int batch)
{
    const std::unique_ptr<ScriptManager> script = flowSolverScript(batch);
    ScriptManager& manager = *script;
    if (!manager.run())
        throw CmdError(manager.getErrorMessage());
    SettingsMap results = ltReadFlowResults();
    // Stored as an absolute path because the next batch makes another folder current, where a
    // relative name would no longer find this field.
    currentFlowFieldFile = QDir::currentPath() + "/FlowField.vap";
    SettingsMap& log = getResultMap();
    log.push("Flow");
    log.put("Runtime:Total", manager.runTime(), "s");
    log.put("Iterations", static_cast<unsigned long long>(results.getULongLong("Iterations")), "1");
    log.pop(1);
    importLogMap("FlowSolver.log");
}

// Call it after runFlowSolver, while the same batch folder is current. For a constant-pressure
// experiment it also stores the computed mean velocity in the experiment, since there the velocity
// is the result of the solve.
double FilterLifeTimeCmd::readPressureDrop()
{
    SettingsMap results = ltReadFlowResults();
    // The cast yields null for another kind of experiment and also when there is none, so both
    // cases skip the assignment.
    if (auto* constP = dynamic_cast<SinglePassConstPExperiment*>(experiment.get()))
        constP->measuredVelocity = results.getDouble("PhysicalMeanVelocityZ");
    return results.getDouble("PhysicalPressureDifference");
}

// Takes the pressure drop from the header of a given flow field file instead of from
// FlowResults.txt.
double FilterLifeTimeCmd::readInitialFlowPressureDrop()
{
    TufFile file(initialFlowFileName);
    if (file.openTyped(TufFile::readMode, "VAP1") == nullptr)
        throw FileOpenError(fileOpenErrorText(initialFlowFileName, QString::fromStdString(file.getErrorMessage())));
    double pressureDrop = 0.0;
    double velocity = 0.0;
    std::int32_t status = 0;
    // Fetches a key that must be present; a nonzero status means it was not found. The file is
    // closed before the throw, and the message ends with the file name.
    const auto need = [&](const char* key, const char* missing) {
        std::int32_t found = 0;
        const double value = file.getDouble(key, 0.0, found);
        if (found != 0) {
            file.close();
            throw CmdError(QString(missing) + initialFlowFileName);
        }
        return value;
    };
    const double info = file.getDouble("Info:PressureDifference", 0.0, status);
    if (status == 0) {
        pressureDrop = info;
    } else {
        // Which quantity was input and which was output depends on the experiment stored in the
        // file: PressureDrop prescribes the pressure and yields the velocity, MeanVelocity the
        // reverse. The key names follow from that.
        const std::string experimentType = file.get("Experiment", "");
        if (experimentType == "PressureDrop") {
            pressureDrop = need("PressureDropInput", "No PressureDropInput found in ");
            velocity = need("MeanVelocityOutput", "No MeanVelocityOutput found in ");
        } else if (experimentType == "MeanVelocity") {
            pressureDrop = need("PressureDropOutput", "No PressureDropOutput found in ");
            velocity = need("MeanVelocityInput", "No MeanVelocityInput found in ");
        } else {
            file.close();
            throw CmdError("No Experiment information found in " + initialFlowFileName);
        }
    }
    file.close();
    if (auto* constP = dynamic_cast<SinglePassConstPExperiment*>(experiment.get()))
        constP->measuredVelocity = velocity;
    return pressureDrop;
}

// Writes one deck, or two when derozuvForce is set: DerozuvForce.pde first, then Derozuv.pde. Both
// use Derozuv.tst and the same charges, and Derozuv.esf links them, so these names must stay equal
// in both.
void FilterLifeTimeCmd::writeDerozuvDeck()
{
    const auto charges = [this](SettingsMap& deck) {
        if (!useSurfaceChargePerID) {
            deck.put("SurfaceChargeDensity", surfaceCharge);
            return;
        }
        // IDs and charges are paired by position, and the ID is padded to two digits. The lists
        // "1, 12" and "1e-6, 2e-6" give Material01:SurfaceChargeDensity = 1e-6 and
        // Material12:SurfaceChargeDensity = 2e-6.
        const QStringList ids = surfaceChargeIDList.split(',');
        const QStringList values = surfaceChargeList.split(',');
        for (qsizetype i = 0; i < ids.size() && i < values.size(); ++i)
            deck.put(QStringLiteral("Material%1:SurfaceChargeDensity")
                         .arg(ids[i].trimmed().toInt(), 2, 10, QLatin1Char('0')),
                     values[i].trimmed().toDouble());
    };
    const double h = domain.voxelLength();
    SettingsMap deck;
    if (derozuvForce) {
        deck.put("Equation", "DEROZUV");
        deck.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
        deck.put("VoxelLength", h);
        charges(deck);
        deck.put("Permittivity", 8.854188e-12);
        deck.put("GeometryDescriptionFile", "Derozuv.tst");
        deck.put("LogFileName", "DerozuvForce.log");
        deck.put("ForceFile", "Derozuv.esf");
        deck.put("ProjectDirectory", QDir::currentPath());
        ltWriteDeck(deck, "DerozuvForce.pde");
        // Empties the map so that keys of the force deck, such as its log file name, cannot leak
        // into the next one; the shared keys are put again below.
        deck.clear();
    }
    deck.put("Equation", "DEROZUV");
    deck.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
    // The process count comes from derozuvParallel, which is separate from the flow solver's
    // settings.
    deck.put("NumberOfProcesses", derozuvParallel.getNumberOfProcesses());
    deck.put("VoxelLength", h);
    charges(deck);
    deck.put("Permittivity", 8.854188e-12);
    deck.put("GeometryDescriptionFile", "Derozuv.tst");
    deck.put("SolutionOutputFile", "Derozuv.est");
    deck.put("LogFileName", "Derozuv.log");
    deck.put("ProjectDirectory", QDir::currentPath());
    if (derozuvForce)
        deck.put("ForceFile", "Derozuv.esf");
    ltWriteDeck(deck, "Derozuv.pde");
}

// setLifeTimeTrackerOptions first translates the command's settings and the batch's start time and
// duration into tracker options, which then write themselves into the deck. A deck that cannot be
// written ends the run with a CmdError.
void FilterLifeTimeCmd::writeTrackerDeck(double time, double duration, int batch)
{
    ParticleSimulationInput options;
    setLifeTimeTrackerOptions(options, time, duration, batch);
    SettingsMap deck;
    options.write(deck);
    if (!deck.writeFile("tracker.pde", false, false))
        throw CmdError(deck.errorText());
}

}  // namespace tessaro
