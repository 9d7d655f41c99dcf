/*
 * Runs the external solvers for the particle commands and carries data to and from them through
 * files in the current folder. Each solver run goes through one script helper that blocks until it
 * has a run time or throws, and the times end up in the command's result map. Flow results are
 * read back from a text file on every query, so the flow solver must have finished in the same
 * folder first. Life-time plots are built separately, from a history map of numbered time blocks.
 */
#include "modules/filtration/commands/FilterCmdBase.h"

#include "app/commands/CmdError.h"
#include "core/results/plots/PlotData.h"
#include "core/results/plots/PlotGroup.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "solverrun/process/ScriptManager.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace {

// Nothing is cached: each call parses the file again, so it describes the latest flow run in the
// current folder.
SettingsMap readFlowResults()
{
    SettingsMap results;
    if (!results.readFile("FlowResults.txt"))
        throw CmdError(results.errorText());
    return results;
}

// Has a side effect: it tries to write the host file and passes its name on only if that returned
// true. Otherwise the literal SCRIPT takes its place as the last script argument, so the argument
// count stays the same.
QString machineFileOrScript(const ParallelData& parallel, const QString& name)
{
    return parallel.writeHostFile(name) ? name : QStringLiteral("SCRIPT");
}

}  // namespace

FilterCmdBase::FilterCmdBase() = default;

FilterCmdBase::~FilterCmdBase() = default;

// Reads nothing and reports success, as does the writer below; a subclass that wants its members
// filled from the map has to override both.
bool FilterCmdBase::readParameters(SettingsMap&)
{
    return true;
}

bool FilterCmdBase::writeParameters(SettingsMap&)
{
    return true;
}

void FilterCmdBase::fillTrackerOptions(ParticleSimulationInput& options) const
{
    // Turns the time limit on without setting its value, so the caller has to supply the maximal
    // time.
    options.useMaximalTime = true;
    options.timeStepScaling = timeStepScaling;
    options.voxelLength = voxelLength;
    options.fluidDensity = density;
    options.brownianMotion = brownianMotion;
    options.cunninghamCorrection = cunninghamCorrection;
    options.cunninghamLambda = cunninghamLambda;
    options.temperature = temperature;
    options.writeAllCollisions = writeCollisionPoints;
    // Converts voxels to metres: 0.5 voxels at a voxel length of 1e-6 m gives 5e-7 m.
    options.precision = trajectoryPrecision * voxelLength;
    // A fluid without density has no kinematic viscosity; the check of the
    // command refuses it before a deck is written.
    options.kinematicViscosity = density != 0.0 ? viscosity / density : 0.0;
    options.numberOfProcesses = trackerParallel.getNumberOfProcesses();
    options.numberOfThreads = trackerParallel.getNumberOfThreads();
    // Taken at the moment of the call, so the result folder must already be current; the names
    // below carry no path.
    options.projectDirectory = QDir::currentPath();
    options.initialParticlesFileName = "TrackerInitialParticles.tpp";
    options.particlesFileName = "TrackerFinalParticles.tpp";
    options.trajectoriesFileName = "Trajectories.tpt";
    options.collisionsFileName = "CollisionCount.dci";
    options.derozuvFileName = "Derozuv.est";
    options.materials = materials;
}

// Turns a failed run into a CmdError, so callers go on only after success and need no return code.
// The electrostatic runs use the "Tracker" title as well.
double FilterCmdBase::runScript(const QStringList& arguments, int coreCount)
{
    ScriptManager manager(arguments, QStringLiteral("Tracker"), coreCount);
    if (!manager.run())
        throw CmdError(manager.getErrorMessage());
    return manager.runTime();
}

void FilterCmdBase::runDerozuv()
{
    // The force run comes first and is serial: one process, one machine, no machine file and one
    // core. If it throws, the main run is not started.
    if (derozuvForce) {
        const double seconds =
            runScript({derozuvParallel.getHostMode(), "derozuv_force", "DerozuvForce.pde", "1", "1", ""}, 1);
        getResultMap().put("DErozuvForce:Runtime", seconds, "s");
    }
    const QString machines = machineFileOrScript(derozuvParallel, "machines_derozuv.txt");
    // The arguments are positional: host mode, script name, input deck, processes, machines,
    // machine file. Only the script name depends on MPI; the deck is the same for both.
    const double seconds = runScript({derozuvParallel.getHostMode(),
                                      derozuvParallel.isMPI() ? "derozuv_parallel" : "derozuv", "Derozuv.pde",
                                      QString::number(derozuvParallel.getNumberOfProcesses()),
                                      QString::number(derozuvParallel.getNumberOfMachines()), machines},
                                     derozuvParallel.getNumberOfCores());
    getResultMap().put("DErozuv:Runtime", seconds, "s");
}

void FilterCmdBase::runTracker()
{
    const QString machines = machineFileOrScript(trackerParallel, "machines_tracker.txt");
    const double seconds = runScript({trackerParallel.getHostMode(), "tracker", "tracker.pde",
                                      QString::number(trackerParallel.getNumberOfProcesses()),
                                      QString::number(trackerParallel.getNumberOfMachines()), machines},
                                     trackerParallel.getNumberOfCores());
    // The prefix is pushed after the run, so a failed run throws with the map's prefix untouched.
    // The log is imported while "Tracker" is still pushed, and the pop restores the caller's
    // level.
    SettingsMap& log = getResultMap();
    log.push("Tracker");
    log.put("Runtime:Total", seconds, "s");
    importLogMap("Tracker.log");
    log.pop(1);
}

bool FilterCmdBase::flowConverged(int mode)
{
    SettingsMap results = readFlowResults();
    const int flag = results.getInt("StoppingCriteriaFlag");
    // Flag 3 passes with mode 1 but fails with any other mode; flag 0 passes with all of them, and
    // other flags pass with none.
    return flag == 0 || (mode == 1 && flag == 3);
}

void FilterCmdBase::readLayeredPressure(std::vector<double>& values)
{
    SettingsMap results = readFlowResults();
    values = results.getDoubleVector("LayeredPressureValues");
}

void FilterCmdBase::addLifeTimePlots(SettingsMap& plots, SettingsMap& history, bool flowRateMode)
{
    const QString quantity = flowRateMode ? "Flow Rate" : "Pressure Drop";
    const QString unit = flowRateMode ? "l/min" : "Pa";
    const QString key = flowRateMode ? "FlowRate" : "PressureDrop";
    std::vector<double> times;
    std::vector<double> xValues;
    std::vector<double> yValues;
    std::vector<double> dust;
    const auto block = [](int i) { return QString("Time%1").arg(i); };
    // Blocks are read from Time0 up to the first missing number, so the numbering must have no
    // gaps: with Time0, Time1 and Time3 only the first two are plotted.
    for (int i = 0; history.contains(block(i)); ++i) {
        history.push(block(i));
        const double t = history.getDouble("Time");
        times.push_back(t);
        // A block without this quantity adds neither time nor value, which keeps the x and y lists
        // of the first plot equally long.
        if (history.contains(key)) {
            xValues.push_back(t);
            yValues.push_back(history.getDouble(key));
        }
        // kg/m^2 in the history, g/m^2 in the plot.
        if (history.contains("TotalDepositedDust"))
            dust.push_back(history.getDouble("TotalDepositedDust") * 1000.0);
        history.pop(1);
    }
    // An empty history leaves out the "Plots" block altogether instead of writing plots without
    // points.
    if (!times.empty()) {
        plots.push("Plots");
        // Has to match the number of plot calls below.
        plots.put("NumberOfPlots", 2);
        const auto plot = [&plots](const char* name, const QString& title, const QString& yUnit,
                                   const std::vector<double>& x, const std::vector<double>& y) {
            plots.push(name);
            plots.put("PlotGroup", "Life Time");
            plots.put("PlotTitle", title);
            plots.put("XAxisLabel", "Time");
            plots.put("YAxisLabel", title);
            plots.put("XAxisUnit", "s");
            plots.put("YAxisUnit", yUnit);
            plots.put("XAxisRange", "Auto");
            plots.put("YAxisRange", "Auto");
            plots.put("XAxisMinValue", 0);
            plots.put("XAxisMaxValue", 1);
            plots.put("YAxisMinValue", 0);
            plots.put("YAxisMaxValue", 1);
            plots.put("NumberOfGraphs", 1);
            plots.push("Graph1");
            plots.put("DrawStyle", "LinesPoints");
            plots.put("GraphTitle", "None");
            plots.put("XValues", x);
            plots.put("YValues", y);
            // Leaves both the graph and the plot level, so the next plot starts again directly
            // under "Plots".
            plots.pop(2);
        };
        plot("Plot1", quantity, unit, xValues, yValues);
        plot("Plot2", "Deposited Dust", QString("g/m") + QChar(0x00B2), times, dust);
        // Back at the caller's level before the convergence and layered pressure plots are written
        // at the end.
        plots.pop(1);
    }

    QStringList files;
    QStringList fileTitles;
    PlotGroup layered(QStringList(), QStringList(), "LayeredPressureValues", "Pressure", "Pa");
    const QString folder = getResultFolder();
    // A second pass over the same blocks, with the same stop at the first gap. Every block adds
    // one file, one title and one pressure list, so entry i of each list belongs to time step i.
    for (int i = 0; history.contains(block(i)); ++i) {
        history.push(block(i));
        files << folder + "/" + history.getString("SolverResultFile");
        fileTitles << QString("Convergence: Time Step %1").arg(i);
        layered.valueLists.push_back(history.getDoubleVector("LayeredPressureValues"));
        layered.titles << QString("Layered Pressure: Time Step %1").arg(i);
        history.pop(1);
    }
    const PlotData convergence(files, fileTitles);
    convergence.writePlots(plots);
    layered.writePlots(plots);
}

void FilterCmdBase::makeUdfLibraryPath(QString& fileName)
{
    // Done first, while the current folder is still the one the name refers to; the existence
    // checks below then work on the full path.
    fileName = QFileInfo(fileName).absoluteFilePath();
    // Parameter sets of the Windows releases name ".dll" libraries; the
    // library built here for the same UDF is the ".so" beside it.
    if (fileName.endsWith(".dll") && !QFileInfo::exists(fileName)) {
        // Drops the four characters of ".dll". For "udf.dll" with only "udf.so" beside it the path
        // changes to the latter; if neither exists the ".dll" path is kept, so a later message
        // shows the name that was given.
        const QString shared = fileName.left(fileName.size() - 4) + ".so";
        if (QFileInfo::exists(shared))
            fileName = shared;
    }
}

void FilterCmdBase::normalizeUdfName(QString& fileName)
{
    // Works on the text alone and, unlike the function above, does not look at the disk: "udf.dll"
    // becomes "udf.so" even if a ".dll" file is there. The comparison is case-sensitive, so
    // "udf.DLL" stays as it is.
    if (fileName.endsWith(".dll"))
        fileName = fileName.left(fileName.size() - 4) + ".so";
}

}  // namespace tessaro
