// The life-time run: set-up, the batch loop (with the restart from an
// earlier result), the final step, the batch duration and re-entrainment.

#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterEfficiencyData.h"
#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/filtration/commands/LifeTimeBlocks.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro {

namespace {

// Absolute path of a file the record names relative to the result folder.
QString ltAbsolute(const QString& resultFolder, const QString& relative)
{
    // A path that is already absolute comes back unchanged, so a record may hold either form.
    return QDir(resultFolder).absoluteFilePath(relative);
}

double ltNorm(const Vec3<double>& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

// Length of the next batch in seconds. Mode 0 takes the fixed duration, mode 1 asks the experiment
// for the duration of a given number of particles, and any other mode derives that number from the
// wanted volume fraction. Every mode but 0 needs an experiment.
double FilterLifeTimeCmd::batchDuration(double packing, double time, double activeVolume) const
{
    double d = 0.0;
    if (timeStepMode == 0) {
        d = timePerBatch;
    } else if (timeStepMode == 1) {
        d = experiment->durationForParticles(particlesPerBatch);
    } else {
        const double perParticle = experiment->particleDistribution().volumePerParticle();
        // The volume to be filled divided by the volume per particle. With an active volume of
        // 1e-9, a wanted fraction of 0.09, packing 0.9 and 1e-16 per particle this is 1e-10 /
        // 1e-16 = 1e6 particles. The bound of 0.1 limits the effect of a very low packing, and
        // without a particle volume the count is 10.
        double count = perParticle > 0.0 ? activeVolume * desiredVFPerBatch / std::max(packing, 0.1) / perParticle
                                         : 10.0;
        // A small active volume could give less than one particle, which the cast below would turn
        // into 0. The duration has an upper bound as well, from the experiment.
        count = std::max(count, 10.0);
        d = std::min(experiment->durationForParticles(std::uint64_t(count)), experiment->maxBatchDuration());
    }
    // Cuts the batch at the end time: at 95 s with a duration of 10 s and a limit of 100 s it
    // lasts 5 s.
    return time + d > maximalTime ? maximalTime - time : d;
}

// Progress follows the criterion that is closest to stopping the run, not an average. With 20 of
// 100 s and a pressure rise of 30 of 50 Pa the fractions are 0.2 and 0.6, so the bar shows 60. The
// clamp covers a falling pressure drop and an overshoot.
void FilterLifeTimeCmd::updateProgress(double t, double p, double p0, double u0) const
{
    double fraction = 0.0;
    if (useMaxTime && maximalTime > 0.0)
        fraction = std::max(fraction, t / maximalTime);
    if (useMaxPressureDropIncrease && maxPressureDropIncrease > 0.0)
        fraction = std::max(fraction, (p - p0) / maxPressureDropIncrease);
    // The limit is in percent of the first velocity. With u0 = 0.2, a velocity of 0.15 now and a
    // limit of 50 %, the fraction is 0.05 / 0.1 = 0.5.
    if (useMaxFlowRateDecay && u0 * maxFlowRateDecay != 0.0 && experiment)
        fraction = std::max(fraction, (u0 - experiment->meanVelocity()) / (u0 * maxFlowRateDecay / 100.0));
    ProgressData::instance().setValue(std::int64_t(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

// Enters the flow results of one time point. Folder and time point are offset by one: the flow
// solved in the folder of batch n describes the state at time point n - 1. For a flow taken from a
// file neither layered pressures nor an accuracy are recorded.
void FilterLifeTimeCmd::recordFlow(SettingsMap& record, int timePoint, int batch, double pressureDrop, bool fromFile)
{
    record.push(lifetime::timeBlock(timePoint));
    record.put("PressureDrop", pressureDrop, "Pa");
    record.put("MomentsFile", batchFilePath(batch, "FlowField.vap"));
    record.put("SolverResultFile", batchFilePath(batch, "FlowResults.txt"));
    if (!fromFile) {
        std::vector<double> layered;
        readLayeredPressure(layered);
        record.put("LayeredPressureValues", layered);
        putFlowAccuracy(record, flowConverged(batchSolver(batch) == SolverRamix ? 1 : 0));
    }
    record.pop(1);
}

void FilterLifeTimeCmd::putFlowAccuracy(SettingsMap& record, bool reached) const
{
    record.put("FlowAccuracyReached", reached);
}

// Writes a complete result file, plots and page included, while the run is still going. This is
// what gives a later restart its time points if the run is broken off.
void FilterLifeTimeCmd::writeIntermediateResult(SettingsMap& record)
{
    SettingsMap plots;
    addLifeTimePlots(plots, record, experiment && !experiment->isConstantFlow());
    writeResultFileFull(record, nullptr, &plots, lifeTimeReport(record));
}

// One pass of the loop is one batch. It begins with either the restart or the normal start, which
// solves the flow and records time point n - 1, and both go on to the same body, which tracks and
// deposits particles and records batch n and time point n. Some failures throw CmdError; a failed
// copy of a start file returns false with m_errorMessage set.
bool FilterLifeTimeCmd::run()
{
    // --- set-up ---
    const QString project = getProjectFolder();
    // Made absolute before the working directory changes below. Without a project folder the name
    // is relative to the directory the run was started in, which would be lost afterwards.
    const QString resultFile = QDir(project.isEmpty() ? QDir::currentPath() : project).absoluteFilePath(getResultFileName());
    if (useParticleMotionUDF)
        makeUdfLibraryPath(particleMotionUDFFileName);
    const QString resultFolder = getResultFolder();
    QDir::setCurrent(resultFolder);

    TS& core = TS::instance();
    structure = core.getVG();
    if (structure == nullptr)
        throw CmdError("You need a structure in memory to do this.");
    voxelLength = core.getVoxelLength();
    const int nx = TS::getVGDim(0);
    const int ny = TS::getVGDim(1);
    const int nz = TS::getVGDim(2);
    domain.setByVoxelNumber({0.0, 0.0, 0.0}, nx, ny, nz, voxelLength, {true, true, false});

    if (useEnterParticleUDF) {
        makeUdfLibraryPath(enterParticleUDFFileName);
        if (!enterParticleUDF.load(enterParticleUDFFileName))
            throw CmdError(enterParticleUDF.errorText());
        enterParticleGrid = std::make_unique<VG8>(*structure);
    }
    nextParticleId = 0;
    SettingsMap record;
    record.put("FlowDirection", "2");

    // The deposit is porous with the pass-through model and solid without it. This has to be
    // settled before the volume fraction field and the filter media are built, since both are
    // given the materials.
    if (usePassThroughModel)
        materials[std::size_t(ResistivityModel::kDepositMaterial)].setManualPorous();
    else
        materials[std::size_t(ResistivityModel::kDepositMaterial)].setManualSolid();
    volumeFractionField = std::make_unique<VolumeFractionField>(*structure, domain, *resistivityModel, materials);
    if (usePassThroughModel && filterScaleMedia)
        filterScaleMedia->init(structure, resistivityModel.get(), voxelLength, viscosity, 0, QString(), false,
                               QString(), &particleDistribution, materials);

    FilterEfficiencyData efficiencyData;
    efficiencyData.reset(particleDistribution.types.size());
    const Vec3<double> lengths = domain.lengths();
    // First estimate of the volume that takes up dust: half of the space of material 0, the pore.
    // The body of each batch replaces it by a value from the real deposit.
    double activeVolume = structure->volumeFraction(0) * 0.5 * lengths.x * lengths.y * lengths.z;
    experiment->setUp(particleDistribution, domain);
    // Without a time limit the end lies at the largest float, about 3.4e38 s, so the comparisons
    // with maximalTime need no special case.
    if (!useMaxTime)
        maximalTime = double(std::numeric_limits<float>::max());
    // Tolerance for the end of the run, because t is a sum of rounded durations. With an end time
    // of 3600 s a run stops from 0.0036 s before it.
    const double eps = maximalTime / 1e6;

    double t = 0.0;
    // A multi-pass run first advances the experiment with an efficiency of 0 for each type, so its
    // batches start at t = d and not at 0.
    if (auto* multi = dynamic_cast<MultiPassExperiment*>(experiment.get())) {
        // The sampling flows draw 1 % of the reservoir in this time.
        const double d = timeStepMode == 0 ? timePerBatch : multi->reservoirVolume * 60.0 / 100.0 / multi->sampleFlow();
        multi->advance(d, std::vector<double>(particleDistribution.types.size(), 0.0));
        t = d;
    }
    const lifetime::ProgressLevel progressLevel("Colamer-Media");

    logDebug("   - set fluid %s.\n", qPrintable(fluidName));
    ConstituentMaterial pore;
    pore.setManualFluid();
    pore.fluidName = fluidName;
    materials[0] = pore;
    // The shared material and the current settings are changed only if the pore fluid differs, and
    // then both together so that they agree.
    if (!(core.getConstituentMaterial(0) == pore)) {
        core.setConstituentMaterial(0, pore);
        pore.write(SettingsStore::instance().current, "ConstituentMaterials:Material00");
    }
    saveResultStructure();

    SettingsMap& log = getResultMap();
    std::vector<ParticleRecord> carriedOver;
    int n = 1;
    int criterion = 0;
    double p = 0.0;
    double p0 = 0.0;
    double u0 = 0.0;
    double depositTotal = 0.0;
    // If the end is reached before the first batch, the loop is skipped and the final step runs
    // with n = 1 and criterion 0.
    bool stopped = t >= maximalTime - eps;
    bool restart = continuePreviousRun;

    while (!stopped) {
        if (restart) {
            // --- restart from the last complete time point ---
            restart = false;
            const ResultInfo old(resultFile);
            log = old.getLogMap();
            lifetime::setBatchPrefix(log, 1);
            SettingsMap previous = old.getResultMap();
            const int last = previous.getInt("NumberOfBatches", 0);
            int r = -1;
            // Looks backwards for the latest time point with all restart data. The end of batch 7
            // records time point 7 without a structure file and a next particle id; these follow
            // at the start of batch 8. A run broken off in between therefore restarts from time
            // point 6. Volume fractions are not required at time point 0, where no batch has been
            // deposited yet.
            for (int k = last + 1; k >= 0 && r < 0; --k) {
                const QString b = lifetime::timeBlock(k) + ":";
                bool complete = previous.contains(b + "Time") && previous.contains(b + "TotalDepositedDust")
                                && previous.contains(b + "StructureFile") && previous.contains(b + "NextParticleID")
                                && (k == 0 || previous.contains(b + "VolumeFractionsFile"));
                if (multiPass)
                    complete = complete && previous.contains(b + "UpstreamConcentrations");
                if (complete)
                    r = k;
            }
            if (r < 0)
                throw CmdError("Cannot restart from file '" + resultFile
                               + "'. No time >= 0 has all restart information.");
            logDebug("Restarting from point 'Time%d'\n", r);
            // The old results become the start of the new record, so the batches already done stay
            // in the result file.
            record = previous;
            // Drop and velocity of the first time point are the reference of the stopping
            // criteria, so they come from the old run and not from the restart point.
            p0 = record.getDouble(lifetime::timeBlock(0) + ":PressureDrop", 0.0);
            u0 = record.getDouble(lifetime::timeBlock(0) + ":MeanVelocity", 0.0);
            record.push(lifetime::timeBlock(r));
            t = record.getDouble("Time");
            if (t >= maximalTime) {
                record.pop(1);
                throw CmdError("Restart not possible:\nLast time in restart file is t=" + QString::number(t, 'g', 6)
                               + " s, which is >= the final time point.");
            }
            depositTotal = record.getDouble("TotalDepositedDust");
            const bool hasFlow = record.contains("MomentsFile");
            if (hasFlow) {
                currentFlowFieldFile = ltAbsolute(resultFolder, record.getString("MomentsFile"));
                if (QFileInfo::exists(currentFlowFieldFile))
                    logDebug("the current vap file is %s\n", qPrintable(currentFlowFieldFile));
                else
                    logDebug("%s does not exist.\n", qPrintable(currentFlowFieldFile));
            }
            experiment->readRestartState(record);
            nextParticleId = record.getULongLong("NextParticleID");
            p = record.getDouble("PressureDrop", 0.0);
            if (r > 0) {
                currentVolumeFractionFile = ltAbsolute(resultFolder, record.getString("VolumeFractionsFile"));
                volumeFractionField->readVolumeFractionFile(currentVolumeFractionFile);
                if (checkPercolate)
                    percolationDiameter = volumeFractionField->maxPercolationDiameter();
            }
            record.pop(1);
            // The final particle file of batch r supplies the particles that go on into batch r +
            // 1. At time point 0 there is no such batch.
            if (r > 0)
                readCarriedOverParticles(
                    ltAbsolute(resultFolder, record.getString(lifetime::batchBlock(r) + ":ParticlesFile")), carriedOver);
            n = r + 1;
            if (!hasFlow) {
                const int period = std::max(batchesPerFlowField, 1);
                // The flow is not solved in every batch, so this finds the last time point before
                // r that was due for one. With a period of 3 and r = 5 this is (4 / 3) * 3 = 3 in
                // integer division.
                const int j = r > 0 ? ((r - 1) / period) * period : 0;
                const QString earlier = lifetime::timeBlock(j) + ":MomentsFile";
                if (record.contains(earlier)) {
                    currentFlowFieldFile = ltAbsolute(resultFolder, record.getString(earlier));
                    if (!QFileInfo::exists(currentFlowFieldFile))
                        logDebug("%s does not exist, Flow has not got restart file.\n",
                                 qPrintable(currentFlowFieldFile));
                }
                // A flow is due at exactly this time point but was not recorded, so it is solved
                // now. The body below does not solve one unless particles are torn off.
                if (r % period == 0) {
                    enterBatchFolder(n);
                    prepareFlow(n);
                    runFlowSolver(n);
                    p = readPressureDrop();
                    recordFlow(record, r, n, p, false);
                    // The increase is measured from the first time point's drop.
                    if (r == 0)
                        p0 = p;
                }
            }
            // The field is solved again in the folder of the new batch, from the volume fractions
            // just read, and its path in the record is replaced.
            if (useDErozuv) {
                enterBatchFolder(n);
                volumeFractionField->writeFlowStructure("Derozuv.tst");
                writeDerozuvDeck();
                runDerozuv();
                record.put(lifetime::timeBlock(r) + ":DErozuvFile", batchFilePath(n, "Derozuv.est"));
            }
        } else {
            // --- normal start of batch n ---
            lifetime::setBatchPrefix(log, n);
            enterBatchFolder(n);
            // With a period of 3 the flow is due for batches 1, 4 and 7; between them p and the
            // last flow field stay in use. The max keeps a period of 0 from causing a division by
            // zero.
            const bool flowDue = (n - 1) % std::max(batchesPerFlowField, 1) == 0;
            const bool fromFile = n == 1 && initialFlowFromFile;
            if (flowDue && !fromFile) {
                prepareFlow(n);
                runFlowSolver(n);
                p = readPressureDrop();
                if (n == 1) {
                    u0 = experiment->meanVelocity();
                    p0 = p;
                }
            } else if (flowDue) {
                currentFlowFieldFile = QDir::currentPath() + "/FlowField.vap";
                // QFile::copy does not overwrite, so a file left from an earlier run must go
                // first.
                QFile::remove(currentFlowFieldFile);
                if (!QFile::copy(initialFlowFileName, currentFlowFieldFile)) {
                    m_errorMessage = "Could not copy " + initialFlowFileName + " to " + currentFlowFieldFile;
                    return false;
                }
                p = readInitialFlowPressureDrop();
                logDebug("Initial Flow is loaded from %s successfully.\n", qPrintable(initialFlowFileName));
                u0 = experiment->meanVelocity();
                p0 = p;
            }
            if (useDErozuv) {
                // A given start field replaces the solve for the first batch only; from batch 2 on
                // the field follows the deposit.
                if (n == 1 && !loadInitialDErozuvFileName.isEmpty()) {
                    logDebug("######### LoadInitialDErozuvFileName file is %s \n",
                             qPrintable(loadInitialDErozuvFileName));
                    QFile::remove("Derozuv.est");
                    if (!QFile::copy(loadInitialDErozuvFileName, "Derozuv.est")) {
                        m_errorMessage = "Could not copy " + loadInitialDErozuvFileName + " to " + "DErozuv.est";
                        return false;
                    }
                } else {
                    volumeFractionField->writeFlowStructure("Derozuv.tst");
                    writeDerozuvDeck();
                    runDerozuv();
                }
            }
            // With these entries time point n - 1 has what a restart looks for. The record is
            // written to disk below, before the long tracker run, so a break during tracking costs
            // only this batch.
            record.push(lifetime::timeBlock(n - 1));
            record.put("Time", t, "s");
            record.put("TotalDepositedDust", depositTotal);
            record.put("StructureFile", batchFilePath(n, "Tracker.tst"));
            record.put("NextParticleID", static_cast<unsigned long long>(nextParticleId));
            experiment->writeResults(record);
            if (useDErozuv)
                record.put("DErozuvFile", batchFilePath(n, "Derozuv.est"));
            record.pop(1);
            if (flowDue)
                recordFlow(record, n - 1, n, p, fromFile);
            writeIntermediateResult(record);
            if (flowDue)
                updateProgress(t, p, p0, u0);
            // Checked here and not at the end of a batch, because p belongs to the structure as it
            // is now, before new particles are tracked. The break leaves n at a batch without any
            // tracking.
            if (useMaxPressureDropIncrease && p - p0 >= maxPressureDropIncrease) {
                criterion = 1;
                break;
            }
            // With a limit of 40 % and u0 = 0.2 the run stops once the mean velocity is 0.12 or
            // less.
            if (useMaxFlowRateDecay && experiment->meanVelocity() <= (1.0 - maxFlowRateDecay / 100.0) * u0) {
                criterion = 4;
                break;
            }
        }

        // --- body of batch n ---
        lifetime::setBatchPrefix(log, n);
        // Seeding anew for each batch makes its random numbers independent of how many earlier
        // batches have drawn, so batch n starts from the same seed after a restart.
        seedRandom(std::uint64_t(std::int64_t(n) + std::int64_t(randomSeed)));
        enterBatchFolder(n);
        const std::uint64_t firstId = nextParticleId;
        const double dt = batchDuration(0.9, t, activeVolume);
        // Needs the deposit files of the batch before, so it starts with batch 2. If particles are
        // torn off, the structure has changed and the flow is solved again even if none is due.
        // The torn ones join the carried-over particles and are tracked again.
        if (reEntrainment && n >= 2) {
            std::vector<ParticleRecord> torn;
            if (reEntrainParticles("../" + batchFilePath(n - 1, "AllDepositedParticles.tpp"),
                                   "StillDepositedParticles.tpp", currentFlowFieldFile, torn)) {
                prepareFlow(n);
                runFlowSolver(n);
                p = readPressureDrop();
            }
            carriedOver.insert(carriedOver.end(), torn.begin(), torn.end());
        }
        if (checkPercolate && (n - 1) % std::max(batchesPerPercolateCheck, 1) == 0)
            percolationDiameter = volumeFractionField->maxPercolationDiameter();
        // A false result ends the run before any tracking, with the code the report shows as a
        // filled in-flow region.
        if (!writeBatchParticles("TrackerInitialParticles.tpp", dt, t, carriedOver)) {
            criterion = 2;
            break;
        }
        volumeFractionField->writeCollisionStructure("Tracker.tst");
        writeTrackerDeck(t, dt, n);
        runTracker();

        // The old list has gone into the start file above. It is emptied so that depositParticles
        // can fill it with the particles for the next batch, which would otherwise be tracked
        // twice.
        carriedOver.clear();
        const std::vector<double> before = volumeFractionField->sliceSums();
        const double sum0 = volumeFractionField->sum();
        depositParticles("TrackerFinalParticles.tpp", carriedOver);
        const std::vector<double> after = volumeFractionField->sliceSums();
        // Cuts cells filled beyond 1 and returns what was cut. The sum for added is taken after
        // it, so added is what really stayed: of 100 units with 4 cut, 96 are added and the loss
        // is 4 / (96 + 4) = 0.04. The test for 0 avoids 0 / 0 when nothing was deposited.
        const double excess = volumeFractionField->clampTo(1.0);
        const double added = volumeFractionField->sum() - sum0;
        activeVolume = activeFilterVolume(before, after);
        const double volumeLoss = excess != 0.0 ? excess / (added + excess) : 0.0;

        double mass = 0.0;
        // compute also fills mass, which is divided by the inflow area to give the dust per area.
        efficiencyData.compute("TrackerFinalParticles.tpp", experiment->particleDistribution(), mass,
                               std::int64_t(firstId));
        const double depositedDust = mass / experiment->inflowArea();
        depositTotal += depositedDust;
        volumeFractionField->writeVolumeFractionFile("VolumeFractions.tvf");
        currentVolumeFractionFile = QDir::currentPath() + "/VolumeFractions.tvf";
        if (reEntrainment)
            updateDepositedParticleFiles("TrackerFinalParticles.tpp", "StillDepositedParticles.tpp",
                                         "AllDepositedParticles.tpp");
        // The experiment and t move on by the same dt, and both must do so before the state is
        // recorded and the remaining volume is asked for. The efficiencies passed on are the
        // virtual ones.
        experiment->advance(dt, efficiencyData.virtualEfficiencyPerType);
        t += dt;

        record.put("NumberOfBatches", n);
        record.push(lifetime::batchBlock(n));
        efficiencyData.writeResults(record, true);
        if (writeTrajectoryFile)
            record.put("TrajectoriesFile", batchFilePath(n, "Trajectories.tpt"));
        record.put("ParticlesFile", batchFilePath(n, "TrackerFinalParticles.tpp"));
        record.put("VolumeAdded", added);
        record.put("VolumeLoss", volumeLoss);
        record.put("DepositedDust", depositedDust, "kg/m^2");
        experiment->writeBatchState(record);
        record.pop(1);
        record.push(lifetime::timeBlock(n));
        record.put("Time", t, "s");
        record.put("VolumeFractionsFile", batchFilePath(n, "VolumeFractions.tvf"));
        record.put("TotalDepositedDust", depositTotal);
        experiment->writeResults(record);
        record.pop(1);
        writeIntermediateResult(record);
        // The batch is fully recorded at this point, so an empty suspension loses no results. n is
        // not raised, unlike at the end time.
        if (experiment->remainingVolume(t) <= 0.0) {
            criterion = 3;
            break;
        }
        updateProgress(t, p, p0, u0);
        // Cleans a folder only once its flow field has been replaced: with a period of 3, batch 8
        // cleans folder 4, whose flow served batches 4 to 6.
        cleanBatchFolder(n - batchesPerFlowField - 1, keepVAPMode, keepESTMode, keepTVFMode, keepInitTPPMode,
                         keepTPPMode, keepTSTMode);
        log.resetPrefix();
        // Raised before the test of the end time, because the final step expects n to be one past
        // the last tracked batch.
        ++n;
        if (t >= maximalTime - eps) {
            criterion = 0;
            break;
        }
    }

    // --- final step ---
    lifetime::setBatchPrefix(log, n);
    // Only a run that reached its end time gets a closing flow solve, in the folder after the last
    // batch and for time point n - 1. With doNotRunFinalFlow the structure is still written, but
    // no pressure drop is added.
    if (criterion == 0) {
        record.put(lifetime::timeBlock(n - 1) + ":NextParticleID", static_cast<unsigned long long>(nextParticleId));
        enterBatchFolder(n);
        prepareFlow(n);
        if (!doNotRunFinalFlow) {
            runFlowSolver(n);
            p = readPressureDrop();
            recordFlow(record, n - 1, n, p, false);
        }
        volumeFractionField->writeCollisionStructure("Tracker.tst");
        record.push(lifetime::timeBlock(n - 1));
        record.put("StructureFile", batchFilePath(n, "Tracker.tst"));
        experiment->writeResults(record);
        record.pop(1);
    }
    log.resetPrefix();
    QDir::setCurrent(resultFolder);
    // Catches up on the folders the loop left alone. With a period of 3 and n = 10 these are 6, 7
    // and 8; only 7 had a flow due, so it is the one that gets mode 0 for its VAP file.
    for (int a = n - batchesPerFlowField - 1; a <= n - 2; ++a) {
        const bool flowBatch = a >= 1 && (a - 1) % std::max(batchesPerFlowField, 1) == 0;
        cleanBatchFolder(a, flowBatch ? 0 : keepVAPMode, keepESTMode, keepTVFMode, keepInitTPPMode, keepTPPMode,
                         keepTSTMode);
    }
    cleanBatchFolder(n - 1, keepVAPMode, 0, 0, 0, 0, 0);
    cleanBatchFolder(n, 0, 0, 0, 0, 0, 0);
    QDir::setCurrent(resultFolder);
    record.put("StoppingCriterion", criterion);
    SettingsMap plots;
    addLifeTimePlots(plots, record, !experiment->isConstantFlow());
    const bool written = writeResultFileFull(record, nullptr, &plots, lifeTimeReport(record));
    ProgressData::instance().finish();
    return written;
}

// --- re-entrainment ---

Vec3<double> FilterLifeTimeCmd::surfaceStressProbe(const Vec3<double>& centre, double radius,
                                                   const Vec3<double>& direction, const VelocityGrid& velocity) const
{
    // The probe lies one voxel outside the sphere in the given direction. A point outside the
    // domain, or one where no velocity can be interpolated, contributes no stress.
    Vec3<double> probe{centre.x + (radius + voxelLength) * direction.x,
                       centre.y + (radius + voxelLength) * direction.y,
                       centre.z + (radius + voxelLength) * direction.z};
    if (!domain.wrapPoint(probe))
        return {};
    Vec3<double> v;
    if (!velocity.interpolate(domain, probe, v))
        return {};
    // Wall shear: the velocity one voxel off the surface over that distance.
    const double scale = viscosity / voxelLength;
    // With a viscosity of 1.8e-5 kg/(ms), a voxel of 1e-6 m and 0.1 m/s the stress is 1.8 Pa.
    return {v.x * scale, v.y * scale, v.z * scale};
}

// Sums the pressure force along each axis and the shear at six points around the particle. The
// type of the record is used as an index without a test, so the caller has to check it first, as
// reEntrainParticles does.
Vec3<double> FilterLifeTimeCmd::depositedParticleForce(const ParticleRecord& record, const PressureGrid& pressure,
                                                       const VelocityGrid& velocity) const
{
    const double r = particleDistribution.types[std::size_t(record.type)].radius;
    const Vec3<double> centre{record.position[0], record.position[1], record.position[2]};
    // One sixth of the sphere's surface, 4 pi r^2 / 6, as the share of each of the six directions.
    // For r = 1e-6 m this is about 2.1e-12 m^2.
    const double area = 2.0 * std::numbers::pi / 3.0 * r * r;
    const Vec3<double> axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3<double> force;
    for (int e = 0; e < 3; ++e)
        force[e] = area * pressure.pressureDifference(centre, r, axes[e], domain);
    const Vec3<double> px = surfaceStressProbe(centre, r, {1, 0, 0}, velocity);
    const Vec3<double> mx = surfaceStressProbe(centre, r, {-1, 0, 0}, velocity);
    const Vec3<double> py = surfaceStressProbe(centre, r, {0, 1, 0}, velocity);
    const Vec3<double> my = surfaceStressProbe(centre, r, {0, -1, 0}, velocity);
    const Vec3<double> pz = surfaceStressProbe(centre, r, {0, 0, 1}, velocity);
    const Vec3<double> mz = surfaceStressProbe(centre, r, {0, 0, -1}, velocity);
    // Each component takes the shear of the four probes across its axis.
    force.x += area * (py.x + my.x + pz.x + mz.x);
    force.y += area * (px.y + mx.y + pz.y + mz.y);
    force.z += area * (px.z + mx.z + py.z + my.z);
    return force;
}

bool FilterLifeTimeCmd::reEntrainParticles(const QString& allFile, const QString& stillFile,
                                           const QString& flowFieldFile, std::vector<ParticleRecord>& reEntrained)
{
    VelocityGrid velocity;
    PressureGrid pressure;
    QString message;
    // Velocity and pressure come from the same file, the flow field that was last in use. The
    // deposit is judged by the flow before any particle is removed.
    if (!velocity.readVAP(flowFieldFile, message) || !pressure.readVAP(flowFieldFile, message))
        throw FileOpenError(fileOpenErrorText(flowFieldFile, message));
    std::vector<ParticleRecord> deposited;
    {
        ParticleFile in(allFile);
        in.open(ParticleFile::readMode, true);
        ParticleRecord p{};
        while (in.readParticle(p) == 1)
            deposited.push_back(p);
        in.close();
    }
    const std::size_t types = particleDistribution.types.size();
    std::vector<ParticleRecord> still;
    const double z0 = 4e-10;  // m, contact distance of the van der Waals adhesion
    for (ParticleRecord p : deposited) {
        // Checked before the type is used as an index, both here and in depositedParticleForce. A
        // bad record ends the run with FileReadError.
        if (p.type < 0 || std::size_t(p.type) >= types)
            throw FileReadError(fileReadErrorText(
                allFile, QString("found particle with type no %1 (but only %2 types defined)").arg(p.type).arg(types)));
        const ParticleType& type = particleDistribution.types[std::size_t(p.type)];
        Vec3<double> f = depositedParticleForce(p, pressure, velocity);
        // Van der Waals force of a sphere on a flat wall, H d / (12 z0^2). With a Hamaker constant
        // of 1e-19 J and a diameter of 1e-6 m this is about 5.2e-8 N.
        const double adhesion = reEntrainmentHamaker * 2.0 * type.radius / (12.0 * z0 * z0);
        logDebug(" Particle %lld: type=%d pos=(%g,%g,%g) cn=(%g,%g,%g), f=(%g,%g,%g), |f|=%g |F_vdW|=%g\n",
                 static_cast<long long>(p.id), p.type, p.position[0], p.position[1], p.position[2],
                 p.collisionNormal[0], p.collisionNormal[1], p.collisionNormal[2], f.x, f.y, f.z, ltNorm(f),
                 adhesion);
        // The part pressing the particle onto the surface is carried by it.
        const Vec3<double> m{-p.collisionNormal[0], -p.collisionNormal[1], -p.collisionNormal[2]};
        const double s = f.x * m.x + f.y * m.y + f.z * m.z;
        // With f = (3, 0, 4) and m = (0, 0, 1) s is 4 and f becomes (3, 0, 0), so only 3 counts
        // against the adhesion. A force that pulls away from the surface has s below 0 and is kept
        // whole.
        if (s > 0.0)
            f = {f.x - s * m.x, f.y - s * m.y, f.z - s * m.z};
        // Particles with status 34 stay on the surface unless reEntrainSieved is set, however
        // strong the force is.
        if ((reEntrainSieved || p.status != 34) && ltNorm(f) > adhesion) {
            p.status = -2;
            reEntrained.push_back(p);
            logDebug(" Reentrained particle no %lld.\n", static_cast<long long>(p.id));
            // The deposit has to lose the particle as well, or its volume would be counted again
            // when it settles a second time. The flow for the changed structure is solved by the
            // caller.
            volumeFractionField->removeParticle({p.position[0], p.position[1], p.position[2]}, type.collisionRadius);
        } else {
            still.push_back(p);
        }
    }
    // Written even if nothing was torn off, since updateDepositedParticleFiles is given this file
    // after the batch has been tracked.
    ParticleFile out(stillFile, particleDistribution);
    out.open(ParticleFile::writeMode, true);
    for (const ParticleRecord& p : still)
        out.writeParticle(p);
    out.close();
    // Tells the caller whether the structure has changed and a new flow is needed. reEntrained is
    // only appended to, so it must come in empty for this answer to hold.
    return !reEntrained.empty();
}

}  // namespace tessaro
