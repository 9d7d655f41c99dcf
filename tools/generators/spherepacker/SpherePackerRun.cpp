/*
 * Runs the sphere packer from the deck to the result files. runSpherePacker sets the locale and
 * guards run, which reads the deck, seeds the random numbers, places the spheres, packs or settles
 * them and writes the results. The state travels in two objects: PackerSettings with the deck
 * values, the box, alpha and the progress of the run, and SphereSet with the spheres. Reading has
 * a fixed order: output names are checked, the log is set, the working directory changes, and only
 * then is the size distribution read. finishRun empties the SphereSet, so nothing may use the
 * spheres after it.
 */
#include "tools/generators/spherepacker/SpherePackerRun.h"

#include "core/TSUtilityLib/RunFilePaths.h"
#include "tools/generators/input/GuardedRun.h"
#include "tools/generators/input/RunFileNames.h"
#include "tools/generators/spherepacker/BinLevel.h"
#include "tools/generators/spherepacker/GravityCell.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/PackerTrajectory.h"
#include "tools/generators/spherepacker/SphereSet.h"
#include "tools/generators/spherepacker/readSizeDistribution.h"
#include "tools/generators/spherepacker/sedimentSpheres.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/Timer.h"
#include "core/errors/FatalError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace tessaro::packer {

namespace {

// Named in the message of the early termination due to alpha.
constexpr const char* kSupportContact = "the support of your installation";

// Pads text with blanks to 63 columns and closes it with '#', so the line is as wide as the 64
// hashes of the banner. "#" becomes a hash, 62 blanks and a hash. Longer text is not cut; its
// closing '#' moves to the right.
std::string frameLine(const std::string& text)
{
    std::string line = text;
    if (line.size() < 63)
        line.resize(63, ' ');
    return line + "#\n";
}

void writeStartBanner()
{
    const std::string hashes(64, '#');
    logMessage("%s\n", hashes.c_str());
    logMessage("%s", frameLine("#").c_str());
    logMessage("%s", frameLine("# RozoDezovaz for Windows version 1.2.").c_str());
    logMessage("%s", frameLine(std::string("# Revision of ") + __DATE__ + " " + __TIME__).c_str());
    logMessage("%s", frameLine("# Sphere packer of the Tessaro structure generators.").c_str());
    logMessage("%s", frameLine("#").c_str());
    logMessage("%s\n", hashes.c_str());
    logMessage("# Start of run: %s", Timer::timeText(Timer::seconds()).toLatin1().constData());
}

void writeEndBanner()
{
    const std::string hashes(64, '#');
    logMessage("%s\n", hashes.c_str());
    logMessage("# RozoDezovaz: End of run: %s", Timer::timeText(Timer::seconds()).toLatin1().constData());
    logMessage("%s\n", hashes.c_str());
    logMessage("\n");
}

std::string text(SettingsMap& map, const char* key)
{
    return map.getString(QLatin1String(key)).toLocal8Bit().toStdString();
}

// Whether name is one of the per-sphere trajectory text files of a run with
// n spheres in folder: "SphereTrajectory<1..n>.txt".
bool isTrajectoryTextFile(const std::filesystem::path& name, const std::filesystem::path& folder, int n)
{
    const std::string file = name.filename().string();
    const std::string head = "SphereTrajectory";
    const std::string tail = ".txt";
    // At least one character must be left between head and tail, so that digits[0] below exists:
    // "SphereTrajectory.txt" has exactly 16 + 4 characters and fails here.
    if (file.size() <= head.size() + tail.size() || file.rfind(head, 0) != 0 ||
        file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
    // Ten digits at most keep std::stoll in range. A leading zero is refused because
    // std::to_string writes none: with n = 12, the numbers 7 and 12 match, while 07 and 13 do not.
    if (digits.size() > 10 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoll(digits) <= n && sameFile(name.parent_path(), folder);
}

// Every file the run writes, checked against the deck, the inputs and the
// run folder before the log opens. The log resolves against the start
// folder, the results against ProjectDirectory. A restart may read the
// .tad and "restart.txt" of the run it continues: they are replaced only
// after they were read, as a chain of runs does.
void checkOutputNames(SettingsMap& map, const char* deckName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path start = fs::current_path(ec);
    const fs::path deck = fs::absolute(deckName, ec);
    fs::path folder = start;
    // A relative ProjectDirectory counts from the start folder and an absolute one replaces it, as
    // operator/ of std::filesystem::path does. The process itself is still in the start folder at
    // this point.
    if (map.contains(QStringLiteral("ProjectDirectory")))
        folder = (start / text(map, "ProjectDirectory")).lexically_normal();
    const std::string base = text(map, "SolutionOutputFile");
    const bool trajectories = map.getBool(QStringLiteral("WriteTrajectory"));

    std::vector<RunFile> outputs;
    if (map.contains(QStringLiteral("LogFileName")))
        outputs.push_back({"LogFileName", text(map, "LogFileName"), start});
    if (map.getInt(QStringLiteral("SaveTwoPointCorelationFile")) > 0)
        outputs.push_back({"SolutionOutputFile", base + ".tpc", folder});
    if (map.getBool(QStringLiteral("AnalyzeCniContacts")))
        outputs.push_back({"SolutionOutputFile", base + ".cni", folder});
    outputs.push_back({"result file", "result.txt", folder});
    if (map.getInt(QStringLiteral("PackMode")) == 0)
        outputs.push_back({"convergence file", "convergence.txt", folder});
    if (trajectories) {
        outputs.push_back({"trajectory file", "trajectories.tpt", folder});
        outputs.push_back({"particle file", "particles.tpp", folder});
    }
    // Entries before this index must differ from the restart inputs. The two appended next may
    // share a name with those, so they are compared with the deck and the distribution file only.
    const std::size_t chained = outputs.size();
    outputs.push_back({"SolutionOutputFile", base + ".tad", folder});
    outputs.push_back({"restart file", "restart.txt", folder});

    std::vector<RunFile> inputs = {{"SphereVolumeDistribution", text(map, "SphereVolumeDistribution"), folder}};
    std::vector<RunFile> restartInputs;
    if (map.getBool(QStringLiteral("RestartFromFile")))
        restartInputs = {{"RestartTXTFileName", text(map, "RestartTXTFileName"), folder},
                         {"RestartTADFileName", text(map, "RestartTADFileName"), folder}};

    keepRunFiles(outputs, deck, inputs);
    keepRunFiles({}, deck, restartInputs);
    std::string problem = runOutputProblem(outputs, deck, inputs);
    for (std::size_t k = 0; problem.empty() && k < chained; ++k) {
        for (const RunFile& in : restartInputs) {
            if (!outputs[k].name.empty() && !in.name.empty() && sameFile(outputs[k].path(), in.path())) {
                problem = "output file " + outputs[k].name + " (" + outputs[k].key + ") is the input file " +
                          in.name + " (" + in.key + ") of this run; a file of its own is expected";
                break;
            }
        }
    }
    // These names are not in outputs, as there is one file per sphere. The inputs are matched
    // against the name pattern instead: convertTrajectories deletes the text files, and an input
    // of that name would go with them.
    if (problem.empty() && trajectories) {
        const int n = map.getInt(QStringLiteral("NumberOfBalls"));
        std::vector<fs::path> read = {deck};
        for (const auto* list : {&inputs, &restartInputs})
            for (const RunFile& in : *list)
                if (!in.name.empty())
                    read.push_back(in.path());
        for (const fs::path& name : read) {
            if (isTrajectoryTextFile(name, folder, n)) {
                problem = "the trajectory text file " + name.filename().string() + " of WriteTrajectory is the " +
                          "input file " + name.string() + " of this run; a file of its own is expected";
                break;
            }
        }
    }
    // Found out now rather than after the whole packing.
    for (std::size_t k = 0; problem.empty() && k < outputs.size(); ++k) {
        if (outputs[k].name.empty())
            continue;
        if (const std::string why = writeProblem(outputs[k].path()); !why.empty())
            problem = "output file " + outputs[k].name + " (" + outputs[k].key + ") cannot be written (" + why +
                      "); a name the run can write is expected";
    }
    // No input may be the stop file that the packing polls for in its run
    // folder; the one of the start folder, left by an earlier run, goes now,
    // unless it is a file this run reads.
    std::vector<RunFile> read = inputs;
    read.insert(read.end(), restartInputs.begin(), restartInputs.end());
    if (problem.empty())
        problem = staleStopProblem(folder / "stop", read);
    const fs::path stop = start / "stop";
    if (problem.empty() && fs::exists(stop, ec)) {
        problem = staleStopProblem(stop, read);
        if (problem.empty()) {
            fs::remove(stop, ec);
            logDebug("Old stop file found and deleted.\n");
        }
    }
    if (!problem.empty())
        logError("RozoDezovaz error: %s!\n", problem.c_str());
    map.clearError();
}

// A finite value within [lower, upper] when the deck holds the key; a missing
// key reads as 0, as the packer has always taken it.
void checkRange(SettingsMap& map, const char* deckName, const char* key, double value, double lower, double upper,
                const char* expected)
{
    if (std::isfinite(value) && value >= lower && value <= upper)
        return;
    logError("RozoDezovaz error: value '%s' of key %s in input file %s is out of range; %s is expected!\n",
             text(map, key).c_str(), key, deckName, expected);
}

} // namespace

// Fills s in steps that depend on each other: names, log, folder, keys, box, materials, size
// classes. checkOutputNames takes the current folder as the start folder, so it has to run before
// the change of directory.
bool readInput(PackerSettings& s, const char* deckName)
{
    SettingsMap map;
    if (!map.readFile(QString::fromLocal8Bit(deckName))) {
        logError("RozoDezovaz error: input file %s not found!\n", deckName);
        return true;
    }
    map.clearError();
    checkOutputNames(map, deckName);

    const bool hasDirectory = map.contains(QStringLiteral("ProjectDirectory"));
    if (hasDirectory)
        s.projectDirectory = text(map, "ProjectDirectory");
    if (map.contains(QStringLiteral("LogFileName"))) {
        s.logFileName = text(map, "LogFileName");
        // Stands before the change of directory because checkOutputNames resolves a relative log
        // name against the start folder.
        setLogFile(s.logFileName.c_str());
        setDebugToConsole(true);
        logDebug("Ruduvudivu Log file name: %s\n", s.logFileName.c_str());
    } else {
        setLogFile(nullptr);
        setDebugToConsole(false);
        logMessage("No log file specified!\n");
    }
    writeStartBanner();
    if (hasDirectory) {
        std::error_code error;
        std::filesystem::current_path(s.projectDirectory, error);
        if (error)
            logError("RozoDezovaz error: cannot change to the working directory %s: %s\n",
                     s.projectDirectory.c_str(), error.message().c_str());
    } else {
        logMessage("Warning: No working directory specified.\n");
    }

    s.packMode = map.getInt(QStringLiteral("PackMode"));
    text(map, "Structure");
    s.distributionFile = text(map, "SphereVolumeDistribution");
    s.outputName = text(map, "SolutionOutputFile");
    s.sphereCount = map.getInt(QStringLiteral("NumberOfBalls"));
    s.randomSeed = map.getInt(QStringLiteral("RandomSeed"));
    s.twoPointCorrelation = map.getInt(QStringLiteral("SaveTwoPointCorelationFile"));
    map.getBool(QStringLiteral("ProbabilityVolume"));
    s.forceControl = map.getBool(QStringLiteral("ForceControl"));
    s.gravity = map.getBool(QStringLiteral("Gravity"));
    s.writeTrajectory = map.getBool(QStringLiteral("WriteTrajectory"));
    s.analyzeContacts = map.getBool(QStringLiteral("AnalyzeCniContacts"));
    s.nx = map.getInt(QStringLiteral("NX"));
    s.ny = map.getInt(QStringLiteral("NY"));
    s.restart = map.getBool(QStringLiteral("RestartFromFile"));
    s.restartTadFile = text(map, "RestartTADFileName");
    s.restartTextFile = text(map, "RestartTXTFileName");
    s.fileComment = text(map, "FileComment");
    s.contactDistance = s.analyzeContacts ? map.getDouble(QStringLiteral("ContactDistance")) : 0.0;
    // Pack mode 0 takes the box height, the density target and the limits from the deck and
    // derives the voxel length below. The other modes read the voxel length and no NZ; in mode 1
    // settleSpheres sets nz from the height of the pile.
    if (s.packMode != 0) {
        s.voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
        s.randomStart = map.getBool(QStringLiteral("RandomStart"));
    } else {
        s.maximalTime = map.getDouble(QStringLiteral("MaximalTime"));
        s.maxSteps = map.getInt(QStringLiteral("MaxNumberOfSteps"));
        s.nz = map.getInt(QStringLiteral("NZ"));
        s.targetDensity = map.getDouble(QStringLiteral("PackingDensity"));
    }
    // Values that would write a packing of no density, or never end.
    if (s.packMode == 0) {
        checkRange(map, deckName, "PackingDensity", s.targetDensity, 0.0, 1.0, "a solid volume fraction from 0 to 1");
        checkRange(map, deckName, "MaximalTime", s.maximalTime, 0.0, std::numeric_limits<double>::max(),
                   "a finite time of at least 0 hours");
        checkRange(map, deckName, "MaxNumberOfSteps", s.maxSteps, 0.0, std::numeric_limits<int>::max(),
                   "a step count of at least 0");
    }
    // Without a box every later length is undefined.
    if (s.nx <= 0 || s.ny <= 0 || (s.packMode == 0 && s.nz <= 0))
        logError("RozoDezovaz error: the box of %d x %d x %d voxels is empty!\n", s.nx, s.ny, s.nz);
    if (s.packMode != 0 && !(s.voxelLength > 0.0))
        logError("RozoDezovaz error: the voxel length %g is not positive!\n", s.voxelLength);
    if (s.packMode == 0) {
        // Lengths are scaled so that the x edge is 1: 200 x 100 x 50 voxels give a box of 1 x 0.5
        // x 0.25 and a voxel length of 0.005. nx is the divisor, so the check for an empty box has
        // to come earlier.
        s.boxX = 1.0;
        s.boxY = static_cast<double>(s.ny) / s.nx;
        s.boxZ = static_cast<double>(s.nz) / s.nx;
        s.voxelLength = 1.0 / s.nx;
    } else {
        s.boxX = s.nx * s.voxelLength;
        s.boxY = s.ny * s.voxelLength;
    }
    if (s.sphereCount < 0)
        logError("RozoDezovaz error: NumberOfBalls %d is negative!\n", s.sphereCount);
    s.alpha.assign(static_cast<std::size_t>(s.sphereCount), 0.0);

    s.materials.assign(16, ConstituentMaterial());
    for (int id = 0; id < 16; ++id) {
        // The id is padded with zeros to two digits, so 3 reads the keys under
        // ConstituentMaterial:Material03 and 12 those under ConstituentMaterial:Material12.
        const QString prefix = QStringLiteral("ConstituentMaterial:Material%1").arg(id, 2, 10, QLatin1Char('0'));
        s.materials[static_cast<std::size_t>(id)].read(map, PresentRelease, prefix);
    }
    s.materialsSet = true;

    const int classes = readSizeDistribution(s, s.distributionFile);
    logDebug("Length of Sphere volume distribution is: %d\n", classes);
    // The last cumulative entry is the number of spheres in all classes together. It has to equal
    // NumberOfBalls, because initSphereSet looks up a class for each sphere index from 0 to N - 1.
    const std::int32_t total = s.classes.cumulative.back();
    if (total != s.sphereCount)
        logError("RozoDezovaz error: NumberOfBalls is %d, but the size distribution %s holds %d spheres!\n",
                 s.sphereCount, s.distributionFile.c_str(), total);
    return false;
}

namespace {

// Tells run how packSpheres ended. Only Finished, which covers the density, step and time limits,
// leads on to gravity and the trajectory conversion; after the other two run writes the results at
// once.
enum class PackingEnd
{
    Finished,
    Stopped,
    Alpha
};

// Sphere volume over box volume. Overlapping parts count twice, so the value is a true solid
// fraction only once rescaleAllLevels has brought the radii to contact.
double currentDensity(const PackerSettings& s, const SphereSet& set)
{
    return set.totalVolume() / (s.boxX * s.boxY * s.boxZ);
}

double largestAlpha(const PackerSettings& s)
{
    double a = 0.0;
    for (const double v : s.alpha)
        a = std::max(a, v);
    return a;
}

void iterationLine(int it, const PackerSettings& s)
{
    logMessage("it %7d, force %1.2e, step %1.2e, vol %1.2e, %1.2e seconds \n", it, largestAlpha(s), s.step, s.density,
               Timer::elapsedSeconds());
}

// The force-biased packing loop with its termination rules. A loop that
// ends normally writes its last iteration line with the state of its last
// check. The radii are then rescaled to contact once more however the loop
// ended, since the moves after the last check can leave pairs overlapping.
PackingEnd packSpheres(PackerSettings& s, SphereSet& set, int& it)
{
    std::vector<BinLevel> levels(static_cast<std::size_t>(s.levels));
    s.thresholds.assign(levels.size(), 0.0);
    // Each threshold is half of the one before: a largest radius of 0.08 with three levels gives
    // 0.08, 0.04 and 0.02. SphereSet::assignLevels compares the radii with them.
    s.thresholds[0] = set.maxRadius();
    for (std::size_t k = 1; k < levels.size(); ++k)
        s.thresholds[k] = s.thresholds[k - 1] / 2.0;
    for (auto k = levels.size(); k-- > 0;)
        levels[k].init(static_cast<int>(k), s.binsX, s.binsY, s.binsZ);
    rebuildBins(levels, set, s, true);
    logDebug("Wall clock time for init = %f seconds\n", Timer::elapsedSeconds());

    logProgress("yCaption", "packing density");
    logProgress("xCaption", "time [s]");
    s.convergenceTimes = {0.0};
    s.convergenceDensities = {0.0};
    const double timeLimit = s.maximalTime * 3600.0;
    PackingEnd end = PackingEnd::Finished;
    it = 0;
    while (Timer::elapsedSeconds() < timeLimit) {
        if (it >= s.maxSteps || !(s.targetDensity > s.density))
            break;
        if (s.writeTrajectory) {
            // Iteration 0 records nothing, iteration 1 all spheres. After that each tenth
            // iteration records only the spheres that travelled at least 1% of the x edge since
            // their last record, and the time index rises only if there was one. recordAllSpheres
            // raises the index by itself.
            if (it == 1) {
                recordAllSpheres(s, set);
            } else if (it > 1 && it % 10 == 0) {
                bool any = false;
                for (std::uint32_t k = 0; k < set.count; ++k) {
                    if (s.pathSinceRecord[k] >= s.boxX / 100.0) {
                        recordSphere(s, set, k);
                        any = true;
                    }
                }
                if (any)
                    ++s.timeIndex;
            }
        }
        if (stopRequested()) {
            end = PackingEnd::Stopped;
            break;
        }
        // The check runs at iterations 0, 64, 128 and so on. Rescaling comes first, since the
        // density is computed from the radii it sets.
        if (it % 64 == 0) {
            rescaleAllLevels(levels, set, s);
            s.density = currentDensity(s, set);
            iterationLine(it, s);
            const double elapsed = Timer::elapsedSeconds();
            // Progress is the larger of two percentages: a density of 0.25 with a target of 0.5
            // gives 50, a fifth of the time limit gives 20, so 50 is reported. The cap at 1e9
            // keeps the time share within int when the limit is tiny.
            const int byDensity = static_cast<int>(100.0 * s.density / s.targetDensity);
            const int byTime = timeLimit > 0.0 ? static_cast<int>(std::min(100.0 * elapsed / timeLimit, 1e9)) : 0;
            logProgress(std::max(byDensity, byTime), elapsed, s.density);
            s.convergenceTimes.push_back(elapsed);
            s.convergenceDensities.push_back(s.density);
            // A gain below 1e-6 since the reference counts as a stall, and each stall multiplies
            // all alphas by 1.25, which makes the repulsion fall off faster. From a start of 8 the
            // largest alpha passes 1024 at the 22nd stall, from where on the step is halved each
            // time, and 2000000 at the 56th, which ends the packing.
            if (s.density - s.lastDensity >= 1e-6) {
                s.lastDensity = s.density;
            } else {
                for (double& a : s.alpha)
                    a *= 1.25;
                const double top = largestAlpha(s);
                if (top > 2000000.0) {
                    end = PackingEnd::Alpha;
                    break;
                }
                if (top > 1024.0)
                    s.step *= 0.5;
                // With 0 as the reference, any density of at least 1e-6 counts as a gain at the
                // next check. The packing thus gets time to respond to the new alphas before
                // another stall can be found.
                s.lastDensity = 0.0;
            }
            // computeForces reads the radius and alpha of the neighbours from the copies in the
            // bins, and both may have changed in this check.
            for (auto& level : levels)
                level.refresh(set, s.alpha);
        }
        // The forces need bins that fit the current positions. The move makes the bins outdated,
        // so they are emptied and filled again before the next iteration uses them.
        computeAllForces(levels, set, s);
        set.move(s, s.step);
        for (auto& level : levels)
            clearBins(level);
        rebuildBins(levels, set, s, false);
        ++it;
        if (Timer::elapsedSeconds() >= timeLimit)
            break;
    }
    if (end == PackingEnd::Finished)
        iterationLine(it, s);
    // Fewer than two spheres give no pair to scale by; the density of the last check then stands.
    if (set.count >= 2 && rescaleAllLevels(levels, set, s))
        s.density = currentDensity(s, set);
    return end;
}

void finishRun(PackerSettings& s, SphereSet& set)
{
    // Writing comes first because release empties the sphere arrays. Neither set nor s.alpha holds
    // data after this function.
    set.writeResults(s);
    set.release();
    s.alpha = {};
    logMessage("Wall clock time for output = %f seconds\n", Timer::elapsedSeconds());
    writeEndBanner();
}

// Settles the spheres under gravity; false when a stop request ended it
// (the results are then written already).
bool settleSpheres(PackerSettings& s, SphereSet& set)
{
    logDebug("Start gravity.\n");
    GravityGrid grid;
    grid.init(s);
    NeighbourLists previous(set.count);
    NeighbourLists current(set.count);
    // The index rises before the records here and again before those after the settling, so the
    // two states get times of their own. recordSphere leaves the index alone, unlike
    // recordAllSpheres.
    if (s.writeTrajectory) {
        ++s.timeIndex;
        for (std::uint32_t k = 0; k < set.count; ++k)
            recordSphere(s, set, k);
    }
    // Passes repeat until the neighbour lists no longer differ from those of the pass before. Pack
    // mode 1 makes a single pass, and pack mode 0 ends after 100 at the latest, pass 0 to 99.
    for (int pass = 0;; ++pass) {
        logDebug("it %7d for sedimentation\n", pass);
        if (!sedimentSpheres(set, s, current, grid)) {
            finishRun(s, set);
            return false;
        }
        const bool changed = neighbourListsDiffer(current, previous);
        previous = current;
        if (!changed || s.packMode == 1 || pass >= 99)
            break;
    }
    if (s.writeTrajectory) {
        ++s.timeIndex;
        for (std::uint32_t k = 0; k < set.count; ++k)
            recordSphere(s, set, k);
    }
    if (s.packMode == 1) {
        // The pile decides the box height: its highest point is rounded down to whole voxels and
        // one voxel is added. With voxels of 0.25 a top of 0.9 gives 3 + 1 = 4 layers and a height
        // of 1.0, while a top of exactly 1.0 gives 5 layers and 1.25. Without spheres one layer
        // remains.
        double top = 0.0;
        for (std::uint32_t k = 0; k < set.count; ++k)
            top = std::max(top, set.positions[k].z + set.radii[k]);
        s.nz = static_cast<int>(top / s.voxelLength) + 1;
        s.boxZ = s.nz * s.voxelLength;
    }
    return true;
}

int run(int argc, char** argv)
{
    setDebugToFile(true);
    if (argc < 2) {
        logMessage("No input file specified!\n");
        logError("No input file specified!\n");
    }
    const char* deckName = argv[1];
    logDebug("The input file is: %s!\n", deckName);

    keepRunFile(deckName);
    if (const std::string problem = reservedDeckNameProblem(deckName, true); !problem.empty())
        logError("RozoDezovaz error: %s!\n", problem.c_str());
    PackerSettings s;
    s.step = 0.001;
    Timer::addRecord(QStringLiteral("<no description>"));
    if (readInput(s, deckName))
        return 1;

    setRandomSeeding(true);
    // Must precede initSphereSet, which draws the start positions. A negative seed is
    // sign-extended and wraps: -1 becomes 18446744073709551615.
    seedRandom(static_cast<std::uint64_t>(static_cast<std::int64_t>(s.randomSeed)), true);

    SphereSet set;
    initSphereSet(set, s);
    s.timeIndex = 0;
    if (s.writeTrajectory) {
        // SphereSet::move adds up path lengths only while pathSinceRecord has one entry per
        // sphere, so this line switches the tracking on.
        s.pathSinceRecord.assign(set.count, 0.0);
        s.recordCount.assign(set.count, 0);
        s.trajectoryFiles.clear();
        // File numbers count from 1: sphere 0 writes SphereTrajectory1.txt. isTrajectoryTextFile
        // relies on this pattern and must change with it.
        for (std::uint32_t k = 0; k < set.count; ++k)
            s.trajectoryFiles.push_back("SphereTrajectory" + std::to_string(k + 1) + ".txt");
    }

    if (s.packMode == 0) {
        logDebug("Start forced bias.\n");
        int it = 0;
        const PackingEnd end = packSpheres(s, set, it);
        // A packing that was stopped or ended by alpha skips the settling and the trajectory
        // conversion, but still writes its results and returns 0.
        if (end == PackingEnd::Stopped) {
            finishRun(s, set);
            return 0;
        }
        if (end == PackingEnd::Alpha) {
            const std::string line(84, '=');
            logMessage("%s\n", line.c_str());
            logMessage("Early termination due to alpha - in case of questions, contact %s\n", kSupportContact);
            logMessage("%s\n", line.c_str());
            logMessage("Wall clock time for numerics = %f seconds\n", Timer::elapsedSeconds());
            finishRun(s, set);
            return 0;
        }
        logMessage("Wall clock time for numerics = %f seconds\n", Timer::elapsedSeconds());
        if (s.writeTrajectory)
            recordAllSpheres(s, set);
        s.convergenceDue = true;
    }

    // Other pack modes read the keys of pack mode 1 but neither pack nor settle.
    if ((s.gravity && s.packMode == 0) || s.packMode == 1) {
        // On false the set is already released, so run has to end here without a second finishRun.
        if (!settleSpheres(s, set))
            return 0;
    }

    // Comes after the settling, which adds the last records and may set the box height, and before
    // finishRun, which empties set.
    if (s.writeTrajectory)
        convertTrajectories(s, set);

    finishRun(s, set);
    return 0;
}

} // namespace

int runSpherePacker(int argc, char** argv)
{
    // Decks and result files use the decimal point whatever the locale.
    std::setlocale(LC_ALL, "C");
    // std::setlocale governs the C runtime only; Qt keeps a default locale of its own, which needs
    // this second call.
    QLocale::setDefault(QLocale::c());
    return runGuarded("RozoDezovaz", [&] { return run(argc, argv); });
}

} // namespace tessaro::packer
