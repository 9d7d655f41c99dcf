// The filter-element life-time run: set-up, batch loop with restart, the
// final flow, and the decks and clean-up of the batch folders.

#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/SettingsStore.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterEfficiencyData.h"
#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/filtration/commands/LifeTimeBlocks.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

// Picks solver and equation by batch number: batch 1 uses the initial pair, later ones the
// iterative pair. The files get bare names and land in the current folder, so the caller must have
// entered the batch folder first.
void PleatLifeTimeCmd::writeFlowInputs(int batch)
{
    if (!volumeFractionField || !filterScaleMedia)
        throw CmdError("No deposit field: the run has not been set up.");
    volumeFractionField->writeFlowStructure("Flow.tst");
    const int solver = batch == 1 ? pleatInitialSolver : pleatIterativeSolver;
    const int pde = batch == 1 ? pleatInitialPDE : pleatIterativePDE;
    // Same condition as in writeFlowDeck(), which names this file in the deck for these two
    // equations. Change both together, or the deck may point to a file that was not written.
    if (pde == 0 || pde == 1)
        filterScaleMedia->writeResistivityFile(*volumeFractionField, "Flow.tfr");
    writeFlowDeck(solver, pde);
}

// Builds the deck from the members as they stand at the call, including the experiment's mean
// velocity and the last flow field. The geometry and resistivity files it names are those that
// writeFlowInputs() has just put in the same folder.
void PleatLifeTimeCmd::writeFlowDeck(int solver, int pde)
{
    SettingsMap deck;
    // An equation of 0 selects the Stokes form, and other values the Navier-Stokes form. A solver
    // other than 0 or 1 leaves the entry out.
    if (solver == 0)
        deck.put("Equation", pde != 0 ? "NAVIERSTOKES_BRINKMAN_DUROZOZUV" : "STOKES_BRINKMAN_DUROZOZUV");
    else if (solver == 1)
        deck.put("Equation", pde != 0 ? "NAVIERSTOKES_BRINKMAN" : "STOKES_BRINKMAN");
    deck.put("GeometryDescriptionFile", "Flow.tst");
    deck.put("SolutionOutputFile", "FlowField.vap");
    if (solver == 1) {
        ramixOptions.writeDeck(deck);
        ramixExpertOptions.writeDeck(deck);
        if (pde == 0 || pde == 1)
            deck.put("FlowResistivityFile", "Flow.tfr");
    } else if (solver == 0) {
        durozoZUVOptions.writeDeck(deck);
        deck.put("RestartSaveIntervalTime", "21600");
        deck.put("DurozoZUVSolverType", "SIMPLE");
        // Equation 1 stops by a tolerance type, while the others are given a number of check
        // points instead.
        if (pde == 1)
            deck.put("StoppingToleranceType", "Physics");
        else
            deck.put("NumberOfCheckPoints", durozoZUVNumberOfCheckPoints);
        if (pde == 0 || pde == 1) {
            deck.put("FlowResistivityFile", "Flow.tfr");
            deck.put("KappaAverageType", "HARMONIC");
        }
        deck.put("SlipLength", durozoZUVSlipLength);
        if (boundaryConditionType != 0)
            deck.put("NormalBoundaryZ", "VinPout");
        // Angles up to 1e-10 in size count as zero. As soon as one is larger, both are written, so
        // the direction is complete.
        if (std::abs(flowAngleZX) > 1e-10 || std::abs(flowAngleZY) > 1e-10) {
            deck.put("FlowAngleZX", flowAngleZX);
            deck.put("FlowAngleZY", flowAngleZY);
        }
    }
    deck.put("FlowDirection", "z");
    deck.put("VelocityInterpolation", "NONE");
    deck.put("NumberOfProcesses", flowParallel.getNumberOfProcesses());
    deck.put("LogFileName", "FlowSolver.log");
    deck.put("VoxelLength", domain.voxelLength());
    deck.put("PhysicalViscosity", viscosity);
    deck.put("PhysicalDensity", density);
    deck.put("PressureDifference", "666");
    if (experiment)
        deck.put("MeanVelocity", experiment->meanVelocity());
    deck.put("ResultsFileName", "FlowResults.txt");
    deck.put("WriteLayeredPressure", "1");
    deck.put("ProjectDirectory", QDir::currentPath());
    // The previous flow field serves as the starting point of the new solve. With an empty name
    // the entry is left out.
    if (!currentFlowFieldFile.isEmpty())
        deck.put("LoadRestartFile", currentFlowFieldFile);
    deck.put("OutputPrecisionFloat", "1");
    // Flat and sorted by name, as the other flow decks of particle runs.
    if (!deck.writeFile("Flow.pde", false, true))
        throw FileWriteError(fileWriteErrorText("Flow.pde", deck.errorText()));
}

// Runs the solver on the deck in the current folder, so writeFlowInputs() has to come first. A
// failed run or an unreadable result file ends in an exception, and currentFlowFieldFile then
// still names the earlier field.
void PleatLifeTimeCmd::runFlowSolver(int batch)
{
    QString module;
    const int solver = batchSolver(batch);
    ScriptManager manager(flowSolverArguments(solver, batchEquation(batch), module),
                          solver == SolverRamix ? "Ramix-Stokes" : "DurozoZUV", flowParallel.getNumberOfCores());
    manager.setModuleName(module);
    manager.setProgressGraph(true);
    if (!manager.run())
        throw CmdError(manager.getErrorMessage());
    SettingsMap results;
    if (!results.readFile("FlowResults.txt"))
        throw CmdError(results.errorText());
    // Kept as an absolute path, because the next batches use this field from folders of their own:
    // the tracker reads it, and the next solve restarts from it.
    currentFlowFieldFile = QDir::currentPath() + "/FlowField.vap";
    SettingsMap& log = getResultMap();
    log.push("Flow");
    log.put("Runtime:Total", manager.runTime(), "s");
    log.put("Iterations", static_cast<unsigned long long>(results.getULongLong("Iterations")), "1");
    importLogMap("FlowSolver.log");
    log.pop(1);
}

// Stored as the number 1 or 0, which htmlReport() reads back with getBool().
void PleatLifeTimeCmd::putFlowAccuracy(SettingsMap& record, bool reached) const
{
    record.put("FlowAccuracyReached", reached ? 1 : 0);
}

double PleatLifeTimeCmd::flowPressureDifference()
{
    // The media command's reader also keeps the measured velocity that a
    // constant-pressure experiment divides by.
    return readPressureDrop();
}

// Finds the pressure difference in a flow file that this run did not compute. The experiment type
// has the first say; the two general keys count only when the type is neither of the known ones.
// The name is used as it stands, so run() puts the absolute path in the member for the duration of
// the call.
double PleatLifeTimeCmd::initialFlowPressureDifference() const
{
    TufFile file(initialFlowFileName);
    if (file.openTyped(TufFile::readMode, "VAP1") == nullptr)
        throw FileOpenError(fileOpenErrorText(initialFlowFileName, QString::fromStdString(file.getErrorMessage())));
    double p = 0.0;
    bool found = false;
    std::int32_t missing = 0;
    const double info = file.getDouble("Info:PressureDifference", 0.0, missing);
    if (missing == 0) {
        p = info;
        found = true;
    }
    // When both keys are present this one wins, since it is read second and overwrites p.
    const double plain = file.getDouble("PressureDifference", 0.0, missing);
    if (missing == 0) {
        p = plain;
        found = true;
    }
    const std::string experimentType = file.get("Experiment", "");
    // For a known experiment type the key is mandatory. A missing one throws, even if one of the
    // general keys above was found.
    const auto need = [&](const char* key) {
        std::int32_t absent = 0;
        const double value = file.getDouble(key, 0.0, absent);
        if (absent != 0)
            throw CmdError(QString("No ") + key + " found in " + initialFlowFileName);
        return value;
    };
    if (experimentType == "PressureDrop")
        return need("PressureDropInput");
    if (experimentType == "MeanVelocity")
        return need("PressureDropOutput");
    if (!found)
        throw CmdError("No difference drop information found in " + initialFlowFileName);
    return p;
}

void PleatLifeTimeCmd::prepareTrackerInput(ParticleSimulationInput& options, double time, double duration,
                                           int batch) const
{
    // Must stay first: the assignments below replace some of the general options with what this
    // run needs.
    fillTrackerOptions(options);
    options.flowDirection = 2;
    options.outletLength = outletLength;
    options.diffusionOnly = false;
    options.withDerozuv = false;
    options.slidingOn = false;
    // constrainParticleTracks() works on the stored trajectories after the tracker has ended, so
    // they are requested whether or not the user wants to keep the file.
    options.storeTrajectories = true;
    options.storeCollisions = true;
    options.useParticleMotionUDF = false;
    // The code 34 lies above 31, the limit past which constrainTrack() deposits a particle at its
    // last point.
    options.trapCodeStalledParticles = 34;
    options.geometryFileName = "Tracker.tst";
    options.momentsFileName = currentFlowFieldFile;
    options.particleMotionUDFFileName.clear();
    options.usePassThroughModel = handlePassThroughModelInTracker;
    if (handlePassThroughModelInTracker) {
        // Before batch 1 no deposit has been written, so no file is named. Later batches get the
        // one written at the end of the batch before, or the one found by a restart.
        options.volumeFractionFileName = batch == 1 ? QString() : currentVolumeFractionFile;
        if (resistivityModel) {
            options.rhoMinCake = resistivityModel->rhoMinCake();
            options.rhoMaxCake = resistivityModel->rhoMaxCake();
            options.rhoMinDepth = resistivityModel->rhoMinDepth();
            options.rhoMaxDepth = resistivityModel->rhoMaxDepth();
        }
        options.maxDiameterOfSmallParticles = maxDiameterOfSmallParticles;
    }
    if (experiment)
        options.distribution = experiment->particleDistribution();
    options.randomSeed = randomSeed;
    options.useMaximalTime = true;
    // The end is an absolute time, whereas the time step below is a length: a batch that starts at
    // 20 s and lasts 10 s gets 30 here and 10 there.
    options.maximalTime = time + duration;
    options.writeAtFixedTimes = false;
    options.timeStep = duration;
    options.writeAtDistance = true;
    options.writeMultiplicity = particleMultiplicity;
}

// Refers to "Tracker.tst" and to the current flow field, so run() calls it after the structure is
// written and the flow is known.
void PleatLifeTimeCmd::writeTrackerDeck(double time, double duration, int batch)
{
    ParticleSimulationInput options;
    prepareTrackerInput(options, time, duration, batch);
    SettingsMap deck;
    options.write(deck);
    if (!deck.writeFile("tracker.pde", true, false))
        throw CmdError(deck.errorText());
}

// The two removals here act on the current folder, not on that of the given batch. In the loop of
// run() this is the folder of the batch just finished, while the number passed belongs to an older
// one. "Trajectories_Orig.tpt" is the tracker's own output, set aside by
// constrainParticleTracks().
void PleatLifeTimeCmd::cleanUpBatchFiles(int batch, int vapMode, int tvfMode, int initMode, int finalMode)
{
    QFile::remove("Trajectories_Orig.tpt");
    if (!writeTrajectoryFile)
        QFile::remove("Trajectories.tpt");
    // No electrostatics here, and "Tracker.tst" always goes.
    cleanBatchFolder(batch, vapMode, 1, tvfMode, initMode, finalMode, 1);
}

// Each pass of the loop takes one batch from time point j - 1 to time point j: flow if due,
// injection, tracking, deposition, then the record. The result file is rewritten at both ends, so
// a stopped run can be continued. A failed copy of the initial flow returns false, other failures
// throw, and otherwise the result is that of the last write.
bool PleatLifeTimeCmd::run()
{
    const QString project = getProjectFolder();
    // Resolved before the current folder changes below; afterwards the fallback to the current
    // path would give another place.
    const QString resultFile =
        QDir(project.isEmpty() ? QDir::currentPath() : project).absoluteFilePath(getResultFileName());
    // The dialog keeps a file of the project folder by its name alone; the
    // batches work in folders of their own. The parameters keep the name.
    const QString initialFlow =
        QDir(project.isEmpty() ? QDir::currentPath() : project).absoluteFilePath(initialFlowFileName);
    const QString resultFolder = getResultFolder();
    QDir::setCurrent(resultFolder);
    nextParticleId = 0;
    TS& core = TS::instance();
    structure = core.getVG();
    if (structure == nullptr)
        throw CmdError("You need a structure in memory to do this.");
    voxelLength = core.getVoxelLength();
    domain.setByVoxelNumber({0.0, 0.0, 0.0}, TS::getVGDim(0), TS::getVGDim(1), TS::getVGDim(2), voxelLength,
                            {true, true, false});
    SettingsMap record;
    record.put("FlowDirection", "2");

    // Whether the deposit counts as porous or solid has to be settled before the field and the
    // media are set up from the materials.
    if (handlePassThroughModelInTracker)
        materials[std::size_t(ResistivityModel::kDepositMaterial)].setManualPorous();
    else
        materials[std::size_t(ResistivityModel::kDepositMaterial)].setManualSolid();
    volumeFractionField = std::make_unique<VolumeFractionField>(*structure, domain, *resistivityModel, materials);
    if (!filterScaleMedia)
        filterScaleMedia = std::make_unique<FilterScaleMedia>(materials);
    filterScaleMedia->init(structure, resistivityModel.get(), voxelLength, viscosity, tfrInputMode, tfrFileName, loadTsf,
                           tsfFileName, &particleDistribution, materials);

    FilterEfficiencyData statistics;
    statistics.reset(particleDistribution.types.size());
    experiment->setUp(particleDistribution, domain);
    typeMultiplicities.assign(particleDistribution.types.size(), 1);
    record.put("MeanVelocity", experiment->meanVelocity());
    const lifetime::ProgressLevel progressLevel("Colamer-Element");
    logDebug("   - set fluid %s.\n", qPrintable(fluidName));
    ConstituentMaterial pore;
    pore.setManualFluid();
    pore.fluidName = fluidName;
    materials[0] = pore;
    // Core and settings are touched only if the pore material really differs.
    if (!(core.getConstituentMaterial(0) == pore)) {
        core.setConstituentMaterial(0, pore);
        pore.write(SettingsStore::instance().current, "ConstituentMaterials:Material00");
    }
    saveResultStructure();

    // A millionth of the final time absorbs the rounding error of summed steps. For 3600 s it is
    // 0.0036 s, so a sum that ends a hair short does not start another tiny batch.
    const double eps = maximalTime / 1e6;
    // At least 1, as the batch number is taken modulo this value.
    const int period = std::max(batchesPerFlowField, 1);
    SettingsMap& log = getResultMap();
    // Particles still under way at the end of a batch. One batch fills the list and the injection
    // of the next one uses it.
    std::vector<ParticleRecord> carriedOver;
    int j = 1;
    int criterion = 0;
    double t = 0.0;
    double p = 0.0;
    double p0 = 0.0;
    double dust = 0.0;
    // Shows whichever limit is closer. With p0 = 100, p = 150 and an allowed increase of 200 the
    // pressure gives 0.25; 1800 of 3600 s gives 0.5, so the bar stands at 50. A limit of zero is
    // skipped to avoid a division by zero, and the clamp covers a drop below p0.
    const auto progress = [&] {
        double f = 0.0;
        if (maxPressureDropIncrease != 0.0)
            f = std::max(f, (p - p0) / maxPressureDropIncrease);
        if (maximalTime != 0.0)
            f = std::max(f, t / maximalTime);
        ProgressData::instance().setValue(std::int64_t(std::clamp(f, 0.0, 1.0) * 100.0));
    };
    // Writes the whole record again with its plots and page, not just what was added.
    const auto rewrite = [&] {
        SettingsMap plots;
        addLifeTimePlots(plots, record, false);
        return writeResultFileFull(record, nullptr, &plots, htmlReport(record));
    };
    bool restart = continuePreviousRun;
    bool looping = maximalTime - eps > 0.0;
    while (looping) {
        // Both branches end with the flow, the deposit and the counters ready for batch j, and
        // then share the batch code below. The restart branch is taken at most once.
        if (!restart) {
            lifetime::setBatchPrefix(log, j);
            enterBatchFolder(j);
            // With a period of 3 the flow is renewed at batches 1, 4, 7 and so on. Batches between
            // them reuse the field and keep the last pressure drop.
            const bool flowPoint = (j - 1) % period == 0;
            const bool fromFile = j == 1 && initialFlowFromFile;
            if (flowPoint && fromFile) {
                currentFlowFieldFile = QDir::currentPath() + "/FlowField.vap";
                // QFile::copy() does not overwrite, so a field left by an earlier run must go
                // first.
                QFile::remove(currentFlowFieldFile);
                if (!QFile::copy(initialFlow, currentFlowFieldFile)) {
                    m_errorMessage = "Could not copy " + initialFlowFileName + " to " + currentFlowFieldFile;
                    return false;
                }
                // The member is switched to the absolute path for the reader and then set back, so
                // that the parameters keep the short name.
                const QString stored = initialFlowFileName;
                initialFlowFileName = initialFlow;
                p = initialFlowPressureDifference();
                initialFlowFileName = stored;
                logDebug("Initial Flow is loaded from %s successfually.\n", qPrintable(initialFlowFileName));
                p0 = p;
            } else if (flowPoint) {
                writeFlowInputs(j);
                runFlowSolver(j);
                p = flowPressureDifference();
                if (j == 1)
                    p0 = p;
            }
            // Time point j - 1 is the start of batch j. Together with what the previous batch
            // stored, these entries complete what the restart search below asks for. The structure
            // file is named here before the batch writes it.
            record.push(lifetime::timeBlock(j - 1));
            record.put("Time", t, "s");
            record.put("TotalDepositedDust", dust);
            record.put("StructureFile", batchFilePath(j, "Tracker.tst"));
            record.put("NextParticleID", static_cast<unsigned long long>(nextParticleId));
            experiment->writeResults(record);
            record.pop(1);
            if (flowPoint)
                recordFlow(record, j - 1, j, p, fromFile);
            rewrite();
            if (flowPoint)
                progress();
            if (p - p0 >= maxPressureDropIncrease) {
                criterion = 1;
                break;
            }
        } else {
            // Cleared at once, so the next pass goes through the normal branch.
            restart = false;
            const ResultInfo old(resultFile);
            log = old.getLogMap();
            lifetime::setBatchPrefix(log, 1);
            SettingsMap previous = old.getResultMap();
            const int last = previous.getInt("NumberOfBatches", 0);
            int k = -1;
            // Searches downwards for the latest time point with complete restart data. If the file
            // holds 4 batches and was stopped right after the fourth, time point 4 still lacks its
            // structure file and next particle ID, so the search settles on 3 and batch 4 is run
            // again. Time point 0 needs no volume fractions, as nothing has been deposited yet.
            for (int c = last + 1; c >= 0 && k < 0; --c) {
                const QString b = lifetime::timeBlock(c) + ":";
                if (previous.contains(b + "Time") && previous.contains(b + "TotalDepositedDust")
                    && (c == 0 || previous.contains(b + "VolumeFractionsFile")) && previous.contains(b + "StructureFile")
                    && previous.contains(b + "NextParticleID"))
                    k = c;
            }
            if (k < 0)
                throw CmdError("Cannot restart from file '" + resultFile
                               + "'. No time >= 0 has all restart information.");
            logDebug("Restarting from point 'Time%d'\n", k);
            record = previous;
            // The reference drop is always that of time point 0, not that of the point where the
            // run resumes.
            p0 = record.getDouble(lifetime::timeBlock(0) + ":PressureDrop", 0.0);
            record.push(lifetime::timeBlock(k));
            t = record.getDouble("Time");
            if (t >= maximalTime) {
                record.pop(1);
                throw CmdError("Restart not possible:\nLast time in restart file is t=" + QString::number(t, 'g', 6)
                               + " s, which is >= the final time point.");
            }
            dust = record.getDouble("TotalDepositedDust");
            const bool hasFlow = record.contains("MomentsFile");
            if (hasFlow) {
                // File names in the record are resolved against the result folder, because the
                // work goes on in batch folders.
                currentFlowFieldFile = QDir(resultFolder).absoluteFilePath(record.getString("MomentsFile"));
                logDebug("the current vap file is %s\n", qPrintable(currentFlowFieldFile));
            }
            experiment->readRestartState(record);
            nextParticleId = record.getULongLong("NextParticleID");
            p = record.getDouble("PressureDrop", 0.0);
            if (k > 0) {
                currentVolumeFractionFile =
                    QDir(resultFolder).absoluteFilePath(record.getString("VolumeFractionsFile"));
                volumeFractionField->readVolumeFractionFile(currentVolumeFractionFile);
            }
            record.pop(1);
            // These are the final particles of batch k, the one that ended at time point k. The
            // list is empty for a restart at 0.
            if (k > 0)
                readCarriedParticles(
                    QDir(resultFolder).absoluteFilePath(record.getString(lifetime::batchBlock(k) + ":ParticlesFile")), carriedOver);
            j = k + 1;
            if (!hasFlow) {
                // The flow the next batch uses: that of the last flow point;
                // only at a flow point itself is a new flow due. The first
                // time point has none before it.
                const int earlier = ((k - 1) / period) * period;
                const QString key = lifetime::timeBlock(earlier) + ":MomentsFile";
                if (k > 0 && record.contains(key)) {
                    currentFlowFieldFile = QDir(resultFolder).absoluteFilePath(record.getString(key));
                    if (!QFileInfo::exists(currentFlowFieldFile))
                        logDebug("%s does not exist, Flow has not got restart file.\n", qPrintable(currentFlowFieldFile));
                }
                // A run that ended at its final time with doNotRunFinalFlow set leaves such a
                // point, so its flow is made up for here and added to the time point already
                // recorded.
                if (k % period == 0) {
                    enterBatchFolder(j);
                    writeFlowInputs(j);
                    runFlowSolver(j);
                    p = flowPressureDifference();
                    record.push(lifetime::timeBlock(k));
                    record.put("PressureDrop", p, "Pa");
                    record.put("MomentsFile", batchFilePath(j, "FlowField.vap"));
                    record.put("SolverResultFile", batchFilePath(j, "FlowResults.txt"));
                    std::vector<double> layered;
                    readLayeredPressure(layered);
                    record.put("LayeredPressureValues", layered);
                    record.pop(1);
                    // The increase is measured from the first time point's drop.
                    if (k == 0)
                        p0 = p;
                }
            }
        }

        lifetime::setBatchPrefix(log, j);
        // The seed depends on the batch number alone: with a seed of 10, batch 3 starts from 13,
        // whether it is reached by the loop or by a restart.
        seedRandom(std::uint64_t(std::int64_t(randomSeed) + j));
        enterBatchFolder(j);
        // Taken before the injection, so that the statistics can tell this batch's new particles
        // from those carried over.
        const std::uint64_t firstId = nextParticleId;
        double dt = timeStepMode == 1 ? experiment->durationForParticles(particlesPerBatch) : timePerBatch;
        // Shortens the last batch to end on the final time: at t = 95 with a step of 10 and a
        // limit of 100 it lasts 5.
        if (t + dt > maximalTime)
            dt = maximalTime - t;
        if (!injectParticles("TrackerInitialParticles.tpp", dt, t, carriedOver)) {
            criterion = 2;
            break;
        }
        if (handlePassThroughModelInTracker)
            volumeFractionField->writeCollisionStructure("Tracker.tst");
        else
            filterScaleMedia->writeStructure(*volumeFractionField, "Tracker.tst");
        writeTrackerDeck(t, dt, j);
        runTracker();
        logDebug("Tracker finished\n");

        const std::vector<double> before = volumeFractionField->sliceSums();
        const double total0 = volumeFractionField->sum();
        // The old list has been used by the injection above. It must be empty before one of the
        // two calls below refills it, or particles would be injected twice.
        carriedOver.clear();
        if (handlePassThroughModelInTracker)
            updateVolumeFractions("TrackerFinalParticles.tpp", carriedOver);
        else
            constrainParticleTracks(firstId, carriedOver);
        const std::vector<double> after = volumeFractionField->sliceSums();
        // Cuts cells filled beyond 1 and returns the volume cut off. The slice sums above are
        // taken before this step, the added volume after it.
        const double loss = volumeFractionField->clampTo(1.0);
        const double added = volumeFractionField->sum() - total0;
        logActiveFilterVolume(before, after);
        // Share of the deposit lost to the cut: 90 added and 10 lost give 0.1. Without a loss the
        // division is skipped, which also covers a batch that deposited nothing.
        const double lossFraction = loss != 0.0 ? loss / (added + loss) : 0.0;

        double mass = 0.0;
        // Has to follow the deposition step, since constrainParticleTracks() replaces the final
        // particle file that is read here.
        statistics.computeFromTwoFiles(true, "TrackerInitialParticles.tpp", "TrackerFinalParticles.tpp",
                                       experiment->particleDistribution(), mass, std::int64_t(firstId));
        const double batchDust = mass / experiment->inflowArea();
        dust += batchDust;
        // Written after the cut, so the next tracker run and a restart see the same field as the
        // memory.
        volumeFractionField->writeVolumeFractionFile("VolumeFractions.tvf");
        currentVolumeFractionFile = QDir::currentPath() + "/VolumeFractions.tvf";
        experiment->advance(dt, statistics.virtualEfficiencyPerType);
        record.put("NumberOfBatches", j);
        t += dt;

        record.push(lifetime::batchBlock(j));
        statistics.writeResults(record, true);
        if (writeTrajectoryFile)
            record.put("TrajectoriesFile", batchFilePath(j, "Trajectories.tpt"));
        record.put("ParticlesFile", batchFilePath(j, "TrackerFinalParticles.tpp"));
        record.put("VolumeAdded", added);
        record.put("VolumeLoss", lossFraction);
        record.put("DepositedDust", batchDust, "kg/m^2");
        experiment->writeBatchState(record);
        record.pop(1);
        // The end of this batch is the start of the next, which adds the structure file and the
        // next particle ID to the same block.
        record.push(lifetime::timeBlock(j));
        record.put("Time", t, "s");
        record.put("VolumeFractionsFile", batchFilePath(j, "VolumeFractions.tvf"));
        record.put("TotalDepositedDust", dust);
        experiment->writeResults(record);
        record.pop(1);
        rewrite();
        // Leaves before j is raised, so j is still the batch just run. At the final time below, j
        // has already moved on to the next number.
        if (experiment->remainingVolume(t) <= 0.0) {
            criterion = 3;
            break;
        }
        progress();
        // Cleaning lags behind by the period plus one. With a period of 3, batch 5 clears batch 1,
        // whose flow field was last needed as the starting point for the solve of batch 4.
        cleanUpBatchFiles(j - period - 1, keepVAPMode, keepTVFMode, keepInitTPPMode, keepTPPMode);
        log.resetPrefix();
        ++j;
        if (t >= maximalTime - eps) {
            criterion = 0;
            break;
        }
    }

    lifetime::setBatchPrefix(log, j);
    // Only a run that reached its final time, or had none to cover, gets this closing step. Batch
    // folder j then holds the flow inputs for the last deposit, although no particles are tracked
    // in it.
    if (criterion == 0) {
        enterBatchFolder(j);
        writeFlowInputs(j);
        if (!doNotRunFinalFlow) {
            runFlowSolver(j);
            p = flowPressureDifference();
            recordFlow(record, j - 1, j, p, false);
        }
        if (handlePassThroughModelInTracker)
            volumeFractionField->writeCollisionStructure("Tracker.tst");
        else
            filterScaleMedia->writeStructure(*volumeFractionField, "Tracker.tst");
        // Completes the last time point, so that a later run with a longer final time can continue
        // from it.
        record.push(lifetime::timeBlock(j - 1));
        record.put("NextParticleID", static_cast<unsigned long long>(nextParticleId));
        record.put("StructureFile", batchFilePath(j, "Tracker.tst"));
        experiment->writeResults(record);
        record.pop(1);
    }
    log.resetPrefix();
    QDir::setCurrent(resultFolder);
    // Catches up on the batches the loop had not reached yet. With a period of 3 and j = 8 these
    // are 4 to 6; batch 4 solved a flow, since (4 - 1) % 3 is 0, and so gets mode 0 for its flow
    // field in place of the user's setting.
    for (int b = j - period - 1; b <= j - 2; ++b)
        cleanUpBatchFiles(b, (b - 1) % period == 0 ? 0 : keepVAPMode, keepTVFMode, keepInitTPPMode, keepTPPMode);
    cleanUpBatchFiles(j - 1, keepVAPMode, 0, 0, 0);
    cleanUpBatchFiles(j, 0, 0, 0, 0);
    QDir::setCurrent(resultFolder);
    record.put("StoppingCriterion", criterion);
    const bool written = rewrite();
    ProgressData::instance().finish();
    return written;
}

}  // namespace tessaro
