/*
 * Runs one particle simulation from an input deck to the closed result files. The constructor
 * reads and checks the deck; run then loads the structure and the fields, builds one engine for
 * all jobs and opens the outputs. After that the main thread alone hands particles to a thread
 * pool, collects results, exchanges with other processes and writes, while workers only compute
 * and queue their results. The result queue and the failure slot are shared between them under one
 * mutex and signalled by one condition variable.
 */
#include "tools/tracker/Tracker.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/Config.h"
#include "structure/plugins/Plugin.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/settings/SettingsMap.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/DerozuvField.h"
#include "tools/tracker/DistanceField.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/FlowFieldLoader.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/MotionEngine.h"
#include "tools/tracker/ParticleCollisionCheckerFactory.h"
#include "tools/tracker/ParticleManager.h"
#include "tools/tracker/ThreadPool.h"
#include "tools/tracker/TrackedParticle.h"
#include "tools/tracker/ParticleJob.h"
#include "tools/tracker/TrajectoryRecorder.h"
#include "tools/tracker/TrajectoryWriter.h"
#include "tools/tracker/VolumeFractionField.h"
#include "tools/tracker/checkDeckValues.h"
#include "tools/tracker/checkRunFileNames.h"
#include "tools/tracker/warnRepeatedDeckKeys.h"
#include "tools/tracker/loadStructureVoxels.h"

#include <QDir>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace tessaro::tracker {

namespace {

using Job = ParticleJob<const MotionEngine, TrackedParticle>;

std::string fileNameOf(const QString& s)
{
    return s.toStdString();
}

// The voxel counts from the structure file's header, read by rank 0 and
// broadcast; an unreadable header ends the run before any size is sent.
void structureExtents(const std::string& fileName, std::int32_t rank, Communicator& comm, std::int32_t n[3])
{
    // Ranks above 0 keep these zeros only until the broadcast from rank 0 overwrites them.
    n[0] = n[1] = n[2] = 0;
    if (rank == 0) {
        VolumeFileTST file(QString::fromStdString(fileName));
        int nx = 0;
        int ny = 0;
        int nz = 0;
        if (!file.readFileExtents(nx, ny, nz))
            throw Error("Could not read the structure header of file '" + fileName + "'.");
        n[0] = nx;
        n[1] = ny;
        n[2] = nz;
    }
    comm.broadcastValues(n, 3, 0);
}

// Progress in whole percent, formed as the design counts it: both counters
// as single-precision floats, their quotient times 100 in double.
int percentDone(std::uint64_t done, std::uint64_t total)
{
    // Nothing to do counts as complete, which also avoids a division by zero.
    if (total == 0)
        return 100;
    const float quotient = static_cast<float>(done) / static_cast<float>(total);
    // The cast truncates: 29 of 100 shows 28, because the float nearest to 0.29 lies just below
    // it.
    return static_cast<int>(static_cast<double>(quotient) * 100.0);
}

// User libraries load from the settings folder's "UDF" folder only, as in
// the desktop application. The folder is named by the settings rule alone:
// a console run creates no settings folders.
QString udfFolder()
{
    // With the variable set to /data/cfg the result is /data/cfg/UDF; unset or empty, the folder
    // lies under .config in the home directory.
    const QString root = QDir::fromNativeSeparators(qEnvironmentVariable("TESSARO_SETTINGS_DIR"));
    const QString settings = root.isEmpty()
                                 ? QDir::homePath() + QStringLiteral("/.config/") + Config::getProductName()
                                 : QDir::cleanPath(QDir(root).absolutePath());
    return settings + QStringLiteral("/UDF");
}

}  // namespace

Tracker::Tracker(std::int32_t rank_, std::int32_t processCount_, QString inputFile)
    : rank(rank_), processCount(processCount_)
{
    std::error_code ignored;
    // Made absolute now, because run changes the current directory and a relative deck name would
    // then point elsewhere. The error code variant keeps a failure here from throwing.
    deckPath = std::filesystem::absolute(inputFile.toStdString(), ignored).string();
    SettingsMap map;
    if (!map.readFile(inputFile, true))
        throw Error(map.errorText());
    warnRepeatedDeckKeys(deckPath);
    // The types are allocated from this count before any of them is read.
    bool found = false;
    // Read straight from the map, ahead of input.read, so that an excessive count is refused
    // before it can size anything.
    const QString countText = map.valueText(QStringLiteral("ParticleDistribution:NumberOfParticleTypes"), found);
    bool number = false;
    const double typeCount = countText.trimmed().toDouble(&number);
    // The negated comparison also refuses a NaN, which would pass a plain "greater than" test. A
    // missing or non-numeric entry is left to the reading below.
    if (found && number && !(typeCount <= maxParticleTypes))
        throw Error("Error in tracker deck " + deckPath + ": ParticleDistribution:NumberOfParticleTypes is " +
                    countText.toStdString() + "; at most " + std::to_string(maxParticleTypes) +
                    " particle types are expected.");
    input.read(map);
    // Comes after input.read, which supplies the requested number of processes.
    checkProcessCount();
    checkDeckValues(input, map, deckPath);
}

void Tracker::checkProcessCount() const
{
    if (input.numberOfProcesses == processCount)
        return;
    throw Error(std::to_string(input.numberOfProcesses) + " MPI processes are requested but " +
                std::to_string(processCount) + " started\n");
}

int Tracker::run(Communicator& comm)
{
    // Held in an optional so that the step can be ended by hand once everything is loaded, without
    // a scope around all the objects created meanwhile.
    std::optional<TimerScope> inputStep;
    inputStep.emplace("Input", "Input");
    // From here on relative file names, including that of the stop file, refer to the project
    // directory.
    QDir::setCurrent(input.projectDirectory);
    // Before any file is opened: a result must not replace what the run reads.
    checkRunFileNames(input, deckPath);
    // A thread count of zero or less in the deck becomes one, for OpenMP as well as for the pool.
    const int threads = std::max<std::int32_t>(1, input.numberOfThreads);
    omp_set_num_threads(threads);

    const double h = input.voxelLength;
    // The largest collision radius of all types goes into the local world and later, in voxel
    // lengths, into the collision checkers.
    const double maxRadius = input.distribution.maxCollisionRadius();
    std::int32_t n[3];
    // Every process takes part in the broadcast inside, and the local world below cannot be built
    // without the sizes.
    structureExtents(fileNameOf(input.geometryFileName), rank, comm, n);
    LocalWorld world(n[0], n[1], n[2], h, input.flowDirection, maxRadius, rank, processCount);

    auto grid = std::make_shared<VG>();
    {
        TimerScope step("Loading volume", "ReadTST");
        loadStructureVoxels(*grid, fileNameOf(input.geometryFileName), world, comm);
    }
    logMessage("Voxel structure loaded, size %d,%d,%d.\n", grid->nx(), grid->ny(), grid->nz());

    std::unique_ptr<DistanceField> distance;
    {
        TimerScope step("Calculating distance map", "DistanceMap");
        distance = std::make_unique<DistanceField>(*grid, input.flowDirection);
    }
    logMessage("Distances calculated.\n");

    // This field, the flow grids and the volume fractions are created even when their option is
    // off; the engine then receives them without any data loaded.
    auto derozuv = std::make_unique<DerozuvField>();
    if (input.withDerozuv) {
        TimerScope step("Loading derozuv field", "ReadDErozuv");
        loadDerozuvField(*derozuv, fileNameOf(input.derozuvFileName), world, comm);
        logMessage("Electrostatic field loaded.\n");
    }

    auto velocity = std::make_unique<VelocityGrid>();
    auto pressure = std::make_unique<PressureGrid>();
    // Pressure is read only when sliding is on; with diffusion only, no flow file is opened at
    // all.
    if (!input.diffusionOnly) {
        TimerScope step("Loading flow field", "ReadVAP");
        if (input.slidingOn)
            FlowFieldLoader::load(*velocity, *pressure, fileNameOf(input.momentsFileName), world, comm);
        else
            FlowFieldLoader::load(*velocity, fileNameOf(input.momentsFileName), world, comm);
    }
    logMessage("Flow field loaded.\n");

    auto fractions = std::make_unique<VolumeFractionField>();
    if (input.usePassThroughModel) {
        TimerScope step("Loading volume fraction field", "ReadTVF");
        if (loadVolumeFractions(*fractions, fileNameOf(input.volumeFractionFileName), world, comm))
            logMessage("Volume fraction field loaded.\n");
        else
            logMessage("Volume fraction is in the intial state: all set to zero!\n");
    }

    // The engine takes over the fields, so the local pointers are null afterwards. The grid is
    // shared instead, since the checker factory below needs it too. All jobs use this one engine,
    // which is const.
    const MotionEngine engine(input, world, grid, std::move(velocity), std::move(pressure), std::move(distance),
                              std::move(derozuv), std::move(fractions));

    ParticleManager store(rank, processCount, &world, comm);
    store.readInitialParticles(fileNameOf(input.initialParticlesFileName), input.randomSeed);
    TrajectoryWriter writer(rank, processCount, input.writeMultiplicity, comm);
    if (input.storeTrajectories)
        writer.setInitialParticlesFile(fileNameOf(input.initialParticlesFileName));

    // No process opens its output files before every process has read its input.
    comm.barrier();
    store.openParticlesFile(fileNameOf(input.particlesFileName), input.distribution, input.writeCollisionNormal);
    if (input.storeCollisions)
        store.openCollisionsFile(fileNameOf(input.collisionsFileName));
    if (input.storeTrajectories)
        writer.openTrajectoryFile(fileNameOf(input.trajectoriesFileName), input.distribution);
    inputStep.reset();
    logMessage("Particle and trajectory system set up, now starting the simulation.\n");

    // Lengths are passed in voxels: a radius of 5e-6 m with a voxel length of 1e-6 m becomes 5.
    ParticleCollisionCheckerFactory checkers(grid, world.localWorld.periodic[0], world.localWorld.periodic[1],
                                             world.localWorld.periodic[2], maxRadius / h);
    std::mutex queueMutex;
    std::condition_variable resultReady;
    JobResultQueue results;
    // A job that throws leaves its exception here instead of a result; the
    // main thread rethrows it, so that a worker never ends the process.
    std::exception_ptr jobFailure;
    // Each job gets this recorder as its pattern; a 0 stands for a time or distance criterion that
    // is switched off.
    const TrajectoryRecorder recorderTemplate(input.writeAtFixedTimes ? input.timeStep : 0.0,
                                              input.writeAtDistance ? input.precision : 0.0,
                                              input.writeAllCollisions);
    // Reads the queue and the failure slot, so it may only be evaluated while queueMutex is held.
    // A failure has to count as done, or the main thread could wait for a result that never comes.
    const auto jobDone = [&results, &jobFailure] { return resultQueueNotEmpty(results) || bool(jobFailure); };
    // An idle process waits for a finished job as well as for messages.
    if (store.hasExchange())
        store.setIdleWait([&](std::chrono::microseconds longest) {
            // The callback takes the mutex itself, so it must not be called by a thread that
            // already holds it. It returns false when the time runs out without a finished job.
            std::unique_lock<std::mutex> lock(queueMutex);
            return resultReady.wait_for(lock, longest, jobDone);
        });
    {
        TimerScope solving("Simulating particles", "SolveTotal");
        // Declared after the timer and therefore destroyed before it, so the measured time
        // includes joining the workers.
        ThreadPool pool(threads);
        // Jobs submitted whose results have not been taken yet. Only the main thread touches it,
        // so it needs no lock.
        std::int64_t inFlight = 0;
        int lastPercent = 0;
        try {
            for (;;) {
                ParticlePositionRow row{};
                CollisionCounts counts;
                RandomNumberGenerator generator;
                // As long as particles are available they are submitted without waiting; results
                // are collected once none is left to take.
                if (store.takeNextParticle(row, counts, generator)) {
                    // Built on the main thread, so an invalid particle type raises its error here,
                    // straight into the handler below.
                    const TrackedParticle context(row, counts, generator, input.distribution);
                    const ParticleCollisionChecker checker = checkers.createChecker(context.type.collisionRadius / h);
                    Job job(row, context, checker, engine, results, queueMutex, resultReady, recorderTemplate);
                    // The job is captured by value, because the local one ends with this pass. The
                    // synchronisation objects are captured by reference and outlive the pool.
                    pool.submit([job, &queueMutex, &resultReady, &jobFailure]() mutable {
                        try {
                            job();
                        } catch (...) {
                            {
                                std::lock_guard<std::mutex> lock(queueMutex);
                                // Only the first failure is kept; later ones are dropped.
                                if (!jobFailure)
                                    jobFailure = std::current_exception();
                            }
                            resultReady.notify_one();
                        }
                    });
                    ++inFlight;
                    continue;
                }

                std::unique_ptr<ParticleResult> result;
                // With no job under way nothing could wake the main thread, so it goes straight on
                // to the exchange.
                if (inFlight > 0) {
                    std::unique_lock<std::mutex> lock(queueMutex);
                    if (store.hasExchange())
                        waitForResultOrMessage(lock, resultReady, jobDone, [&store] { return store.messageWaiting(); },
                                               ParticleManager::pollInterval);
                    else
                        resultReady.wait(lock, jobDone);
                    // Rethrowing unwinds the lock before the handler runs. That matters because
                    // the pool then waits for running jobs, which need the same mutex to deliver.
                    if (jobFailure)
                        std::rethrow_exception(jobFailure);
                    // Woken by a message instead: the exchange below files it.
                    if (!results.empty()) {
                        // Just one result is taken per pass, and the lock ends with this block, so
                        // workers can deliver while the result is being stored.
                        result = std::move(results.front());
                        results.pop_front();
                        --inFlight;
                    }
                }
                if (result) {
                    // Runs on the main thread without the lock, as does the writer, so neither is
                    // entered by a worker.
                    store.returnJobResult(*result);
                    if (input.storeTrajectories)
                        writer.addJobTrajectory(result->recorder);
                }
                if (input.storeTrajectories)
                    writer.receiveTrajectoryPoints();
                // Called on every pass that submits nothing, even without a result, because other
                // processes may be waiting for this one. The argument tells whether jobs are still
                // waiting for a worker.
                store.sendAll(pool.hasQueuedJobs());
                result.reset();

                if (rank == 0) {
                    const int percent = percentDone(store.particlesDone, store.particlesTotal);
                    // Logged only on a change; since lastPercent starts at 0, zero percent is
                    // never reported.
                    if (percent != lastPercent)
                        logProgress(percent, 0.0, 0.0);
                    std::error_code ignored;
                    // Looked for by rank 0 alone, and only on passes that submit no particle. An
                    // error while looking counts as no stop file.
                    if (std::filesystem::exists("stop", ignored)) {
                        // Removed before the error is thrown, so that the next run in this
                        // directory is not cancelled at once.
                        std::filesystem::remove("stop", ignored);
                        throw Error("Stop file found. Tracker cancelled.");
                    }
                    lastPercent = percent;
                }
                // Tested after the exchange, so the end is noticed in the same pass that brings it
                // about.
                if (store.finished)
                    break;
            }
        } catch (...) {
            // A stop or a failed job abandons the run: particles not yet
            // started are not simulated, only those running finish.
            pool.discardQueuedJobs();
            // Leaving the scope destroys the pool, which joins its workers; running jobs thus end
            // before the queue, the mutex and the engine they use are gone.
            throw;
        }
    }
    // The callback refers to local objects and serves only the simulation loop, so it is taken
    // back before the closing exchange.
    store.setIdleWait(nullptr);

    {
        TimerScope output("Closing files", "Output");
        // Every process must have left its simulation loop before any starts closing and sorting
        // files.
        comm.barrier();
        logMessage("Simulation finished, now closing the files.\n");
        writer.closeAndSortTrajectories();
        store.closeAndSortResults();
    }
    return 0;
}

void runTracker(Communicator& comm, int rank, int processCount, const std::string& deckPath)
{
    // The folder is set first, so that it is in place when collisions look up their user library.
    Plugin::setPluginFolder(udfFolder());
    Tracker tracker(rank, processCount, QString::fromStdString(deckPath));
    tracker.run(comm);
}

}  // namespace tessaro::tracker
