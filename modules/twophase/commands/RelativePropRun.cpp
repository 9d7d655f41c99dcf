/*
 * Computes one tensor per achieved saturation for two phases: run turns the saturation targets
 * into voxel states, drops repeated saturations and solves the others in the enabled directions. A
 * state comes either from fitting balls into the phase space or from thresholding a stored level
 * image; both fills take and return the non-wetting saturation, which run flips to the wetting one
 * for p = 0. The lists indexed by p are shared members. prepareSaturationLists must run before the
 * loop, and achieved must hold a value before a solver is configured, because the file names are
 * built from it.
 */
#include "modules/twophase/commands/RelativePropCmd.h"

#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/statistics/components/Connectivity.h"
#include "solverrun/solvers/RUZerori.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

// Indexed by the direction k, which also picks the face pair in phaseConnected and the tensor
// entries in run, so these orders must stay in step.
const char* const relativeAxisWords[3] = {"x", "y", "z"};

// Every phase voxel becomes one phase (the targets 0 and 1).
void fillWhole(VG& state, const std::array<bool, 16>& phase, int id)
{
    // The low four bits of a voxel index phase, which keeps the index below its 16 entries. Voxels
    // outside the phase space keep their value.
    for (int z = 0; z < state.nz(); ++z)
        for (int y = 0; y < state.ny(); ++y)
            for (int x = 0; x < state.nx(); ++x)
                if (phase[state.get(x, y, z) & 15u])
                    state.set(x, y, z, static_cast<unsigned char>(id));
}

}  // namespace

QString RelativePropCmd::stateFileBase(int p, int i, int k) const
{
    // A result name "Perm" with p = 1, saturation 0.25 and k = 2 gives "Perm_p1_s0.25_z". The
    // shortest text that reads back as the same double keeps two different saturations from
    // sharing a name.
    return QStringLiteral("%1_p%2_s%3_%4")
        .arg(getResultName())
        .arg(p)
        .arg(QString::number(achieved[std::size_t(p)][std::size_t(i)], 'g', QLocale::FloatingPointShortest))
        .arg(QLatin1String(relativeAxisWords[k]));
}

QString RelativePropCmd::phaseFluid(int p) const
{
    // A negative id yields an empty name instead of indexing fluidMaterials.
    const int id = p == 0 ? wettingId : nonWettingId;
    return id >= 0 ? fluidMaterials[std::size_t(id)].fluidName : QString();
}

void RelativePropCmd::prepareSaturationLists()
{
    // With a file the ends come from rowsAll, so its lowest and highest saturations count even if
    // their pressures are not finite.
    double lo = 0.0;
    double hi = 1.0;
    if (selection.fromFile && !selection.rowsAll.empty()) {
        lo = selection.rowsAll.front().first;
        hi = selection.rowsAll.back().first;
    }
    for (std::size_t p = 0; p < 2; ++p) {
        if (!phaseEnabled[p])
            continue;
        std::vector<double>& list = saturations[p];
        // Front and back are the ends of an ascending list, so this has to happen before any
        // reversal. Without a file {0.3, 0.6} becomes {0, 0.3, 0.6, 1}. An empty list gets lo
        // here, which makes the call of back() below valid.
        if (list.empty() || list.front() != 0.0)
            list.insert(list.begin(), lo);
        if (list.back() != 1.0)
            list.push_back(hi);
    }
    // The lists hold non-wetting saturations, but run reports 1 - s for phase 0. Reversing {0,
    // 0.3, 1} therefore aims at wetting saturations 0, 0.7, 1. Order 1 thus gives rising
    // saturations of the phase's own fluid in both lists, order 0 falling ones.
    if (phaseEnabled[0] && order == 1)
        std::reverse(saturations[0].begin(), saturations[0].end());
    if (phaseEnabled[1] && order == 0)
        std::reverse(saturations[1].begin(), saturations[1].end());
}

// Bisects a ball radius until the share of the phase space covered by the balls is near x, and
// returns the share reached. It can miss x, because the search also stops at a radius interval of
// 0.25. Voxels are changed only after the search, since the steps read the phase space from state.
double RelativePropCmd::fillByRadius(VG& state, const std::array<bool, 16>& phase, double x, int nonWetting,
                                     int wetting) const
{
    if (x == 0.0) {
        fillWhole(state, phase, wetting);
        return 0.0;
    }
    if (x == 1.0) {
        fillWhole(state, phase, nonWetting);
        return 1.0;
    }
    unsigned char flags[IsPore::MaterialCount];
    for (std::size_t i = 0; i < 16; ++i)
        flags[i] = phase[i] ? 1 : 0;
    const int threads = TS::instance().numberOfThreads();
    NewDistanceMap<unsigned char> toSolid(threads);
    // A false return is taken as a cancel and leaves by exception, before any voxel has changed.
    if (!toSolid.compute(&state, {false, false, false}, IsPore(flags)))
        throw CmdCancelled(QStringLiteral("Cancelled."));
    unsigned largest = 0;
    for (std::int64_t v = 0; v < toSolid.size(); ++v)
        largest = std::max(largest, toSolid.at(std::uint64_t(v)));
    // The map holds squared distances, so a largest entry of 81 gives rmax = 9.
    const double rmax = std::sqrt(double(largest));

    // Bisection on the ball radius: the opening covers less of the phase
    // space the larger the balls.
    double lo = 1.0;
    double hi = rmax;
    double r = 0.0;
    double s = 0.0;
    NewDistanceMap<unsigned int> toCentres(threads);
    bool computed = false;
    // The interval halves in each step: from 1 to 9 it takes at most five steps to reach 0.25. s
    // starts at 0, so a target of 0.004 skips the loop.
    while (hi - lo > 0.25 && std::abs(s - x) > 0.005) {
        r = 0.5 * (lo + hi);
        logDebug("now calculating radius r=%f \n", r);
        // Squared distances are whole numbers, so flooring loses nothing: for r = 2.5 the
        // threshold is 6 instead of 6.25, and 7 is the first value above both.
        if (!toCentres.compute(&toSolid, {false, false, false},
                               GreaterThan<unsigned int>(int(std::floor(r * r)))))
            throw CmdCancelled(QStringLiteral("Cancelled."));
        computed = true;
        std::uint64_t covered = 0;
        std::uint64_t uncovered = 0;
        const double r2 = r * r;
        for (int z = 0; z < state.nz(); ++z)
            for (int y = 0; y < state.ny(); ++y)
                for (int xx = 0; xx < state.nx(); ++xx) {
                    if (!phase[state.get(xx, y, z) & 15u])
                        continue;
                    if (double(toCentres.get(xx, y, z)) <= r2)
                        ++covered;
                    else
                        ++uncovered;
                }
        // An empty phase space would give 0 / 0, so it counts as saturation 0.
        s = covered + uncovered > 0 ? double(covered) / double(covered + uncovered) : 0.0;
        // Too much coverage calls for larger balls. With x = 0.3, bounds 1 and 9 and s = 0.5 at r
        // = 5, the next radius is 7.
        if (s > x)
            lo = r;
        else
            hi = r;
    }
    // Without a bisection step (pores of at most 1.25 voxels or a target
    // within 0.005 of 0) no ball fits: the state stays wetting.
    if (!computed) {
        fillWhole(state, phase, wetting);
        return 0.0;
    }
    // toCentres and s still belong to the last radius tried, so the state written here matches the
    // saturation returned.
    const double r2 = r * r;
    for (int z = 0; z < state.nz(); ++z)
        for (int y = 0; y < state.ny(); ++y)
            for (int xx = 0; xx < state.nx(); ++xx)
                if (phase[state.get(xx, y, z) & 15u])
                    state.set(xx, y, z,
                              static_cast<unsigned char>(double(toCentres.get(xx, y, z)) > r2 ? wetting : nonWetting));
    return s;
}

double RelativePropCmd::fileThreshold(int p, int i) const
{
    const double v = saturations[std::size_t(p)][std::size_t(i)];
    // Exactly 1 and 0 pass through, because the fill turns them into whole-phase states without
    // opening the file.
    if (v == 1.0)
        return 1.0;
    if (v == 0.0)
        return 0.0;
    const std::vector<SaturationSelection::Row>& rows = selection.rowsAll;
    if (rows.empty())
        return v;
    const int n = int(rows.size());
    if (selection.drainage) {
        // The strict comparison keeps the first of two equally near rows: 0.5 between 0.25 and
        // 0.75 picks 0.25 here, while the search from the top further down picks 0.75.
        int nearest = 0;
        for (int r = 1; r < n; ++r)
            if (std::abs(rows[std::size_t(r)].first - v) < std::abs(rows[std::size_t(nearest)].first - v))
                nearest = r;
        // Past the last row 1.0 serves as the neighbour, so a last row of 0.8 gives 0.85.
        const double next = nearest + 1 < n ? rows[std::size_t(nearest + 1)].first : 1.0;
        return 0.75 * rows[std::size_t(nearest)].first + 0.25 * next;
    }
    int nearest = n - 1;
    for (int r = n - 2; r >= 0; --r)
        if (std::abs(rows[std::size_t(r)].first - v) < std::abs(rows[std::size_t(nearest)].first - v))
            nearest = r;
    const double previous = nearest > 0 ? rows[std::size_t(nearest - 1)].first : 0.0;
    return 0.75 * rows[std::size_t(nearest)].first + 0.25 * previous;
}

// Voxels with a stored level above x become wetting, the others non-wetting. The returned share is
// counted from the voxels and need not equal x.
double RelativePropCmd::fillFromSolutionFile(VG& state, const QString& file, const std::array<bool, 16>& phase,
                                             double x, int nonWetting, int wetting) const
{
    if (x == 0.0) {
        fillWhole(state, phase, wetting);
        return 0.0;
    }
    if (x == 1.0) {
        fillWhole(state, phase, nonWetting);
        return 1.0;
    }
    TufFile tuf(file);
    if (!tuf.open(TufFile::readMode))
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
    // The level image must be of this grid, voxel for voxel.
    const std::uint64_t voxels = std::uint64_t(state.nx()) * std::uint64_t(state.ny()) * std::uint64_t(state.nz());
    // A missing size key reads as 0 and so fails the comparison with a non-empty grid.
    if (tuf.getLong("Nx", 0) != state.nx() || tuf.getLong("Ny", 0) != state.ny() || tuf.getLong("Nz", 0) != state.nz()
        || tuf.imageByteSize(2) < voxels * sizeof(float))
        throw CmdError(QStringLiteral("The solution file '") + file +
                       QStringLiteral("' holds no saturation level for every voxel of the structure"));
    std::FILE* in = tuf.seekToImage(2);
    if (!in)
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
    int wettingCount = 0;
    int nonWettingCount = 0;
    for (int z = 0; z < state.nz(); ++z)
        for (int y = 0; y < state.ny(); ++y)
            for (int xx = 0; xx < state.nx(); ++xx) {
                float level = 0.0f;
                // The read comes before the phase test because the image has a level for solid
                // voxels too; skipping one would shift the following levels onto the wrong voxels.
                if (std::fread(&level, sizeof level, 1, in) != 1)
                    throw CmdError(QStringLiteral("Could not read the solution file '") + file + QLatin1Char('\''));
                if (!phase[state.get(xx, y, z) & 15u])
                    continue;
                if (double(level) > x) {
                    state.set(xx, y, z, static_cast<unsigned char>(wetting));
                    ++wettingCount;
                } else {
                    state.set(xx, y, z, static_cast<unsigned char>(nonWetting));
                    ++nonWettingCount;
                }
            }
    const int total = wettingCount + nonWettingCount;
    const double s = total > 0 ? double(nonWettingCount) / double(total) : 0.0;
    logDebug("wp=%d, nwp=%d, nwp-sat:%lf, desired sat:%lf\n", wettingCount, nonWettingCount, s, x);
    tuf.close();
    return s;
}

// Tells whether passable voxels join the two faces of direction k. Where they do not, run skips
// the solve.
bool RelativePropCmd::phaseConnected(VG& state, int p, int k) const
{
    std::array<bool, 16> passable{};
    for (int id = 0; id < 16; ++id)
        passable[std::size_t(id)] = isExtraZezizudor(id);
    // With twoPhase, p decides which fluid must connect; otherwise the wetting id is used for both
    // values of p. A negative id adds no material.
    if (m_property.twoPhase) {
        const int id = p == 0 ? wettingId : nonWettingId;
        if (id >= 0)
            passable[std::size_t(id)] = true;
    } else if (wettingId >= 0) {
        passable[std::size_t(wettingId)] = true;
    }
    std::array<int, 6> roles;
    roles.fill(ClosedFace);
    // The faces are paired by axis: k = 2 uses entries 4 and 5, and the other four stay closed.
    roles[std::size_t(2 * k)] = Inlet;
    roles[std::size_t(2 * k + 1)] = Outlet;
    // Face neighbours: the solvers pass nothing through edges or corners.
    return checkConnectivity(state, roles, passable, 0);
}

void RelativePropCmd::configureSolver(RUZerori& solver, int p, int i, int k, VG& state, int checkPoints) const
{
    solver.stoppingTolerance = tolerance;
    solver.maxIterations = maxIterations;
    solver.maxRunTimeHours = maxRunTime;
    solver.restartSaveIntervalHours = 6000000.0;
    solver.useTolerance = useTolerance;
    solver.useMaxIterations = useMaxIterations;
    solver.useMaxTime = useMaxTime;
    // Must follow the plain settings: the residual replaces the tolerance and switches its use on
    // even if useTolerance is false.
    if (useResidual) {
        solver.stoppingTolerance = residual;
        solver.useTolerance = true;
        solver.stoppingCriterionType = 1;
    } else {
        solver.stoppingCriterionType = 0;
    }
    solver.numberOfCheckPoints = checkPoints;
    solver.parallel = parallelization;
    TS& core = TS::instance();
    solver.projectFolder = const_cast<RelativePropCmd*>(this)->getResultFolder();
    solver.materials.assign(solverMaterials.begin(), solverMaterials.end());
    // The solver gets the address of a state that lives for one pass of run's saturation loop, so
    // it must not be used after that pass.
    solver.structure = &state;
    solver.voxelLength = core.getVoxelLength();
    solver.baseName = stateFileBase(p, i, k);
    solver.direction = k;
}

bool RelativePropCmd::run()
{
    TS& core = TS::instance();
    const VG* structure = core.getVG();
    if (!structure)
        return false;
    QDir::setCurrent(getResultFolder());
    prepareSaturationLists();
    int enabled = 0;
    for (bool on : directionEnabled)
        enabled += on ? 1 : 0;
    ProgressScope level(QStringLiteral("Calculating saturation rates"),
                        std::int64_t(enabled) * std::int64_t(saturations[0].size() + saturations[1].size()));
    std::int64_t done = 0;
    SettingsMap results;
    for (int p = 0; p < 2; ++p) {
        const std::size_t ps = std::size_t(p);
        if (!phaseEnabled[ps])
            continue;
        for (std::size_t i = 0; i < saturations[ps].size(); ++i) {
            // A fresh copy per target, because the fill overwrites the material ids that isPhase
            // is tested against.
            VG state(*structure);
            double x = 0.0;
            double s = 0.0;
            if (selection.fromFile) {
                x = fileThreshold(p, int(i));
                s = fillFromSolutionFile(state, solutionFile, isPhase, x, nonWettingId, wettingId);
            } else {
                x = saturations[ps][i];
                s = fillByRadius(state, isPhase, x, nonWettingId, wettingId);
            }
            // A non-wetting target of 0.3 reached as 0.28 is stored for phase 0 as 0.7 and 0.72.
            if (p == 0) {
                x = 1.0 - x;
                s = 1.0 - s;
            }
            achieved[ps].push_back(s);
            // achieved also takes repeats, so this index fits achieved but not the unique lists.
            const int index = int(achieved[ps].size()) - 1;
            // Equal fills give the same quotient bit for bit, so exact comparison finds them. A
            // different fill with the same saturation is skipped as well.
            if (std::find(achievedUnique[ps].begin(), achievedUnique[ps].end(), s) != achievedUnique[ps].end()) {
                m_repeatedState = true;
                ProgressData::instance().setValue(++done);
                continue;
            }
            state.gatherStatistics();
            // targets, achievedUnique, tensors and stateInfo grow together, so one index serves
            // all four within a phase.
            targets[ps].push_back(x);
            achievedUnique[ps].push_back(s);
            std::array<double, 9> tensor{};
            SettingsMap info;
            // The empty entries give the intermediate reports a place for this state; they are
            // overwritten after each direction.
            tensors[ps].push_back(tensor);
            stateInfo[ps].push_back(info);
            for (int k = 0; k < 3; ++k) {
                if (!directionEnabled[std::size_t(k)])
                    continue;
                // Direction k fills entries k, 3 + k and 6 + k, so k = 1 writes 1, 4 and 7. An
                // unconnected phase leaves them at zero.
                if (phaseConnected(state, p, k))
                    solveState(p, index, k, state, tensor[std::size_t(k)], tensor[std::size_t(3 + k)],
                               tensor[std::size_t(6 + k)], info);
                tensors[ps].back() = tensor;
                stateInfo[ps].back() = info;
                collectResults(results);
                // The cancel test comes after this write, so the direction just finished is in the
                // result file before the exception leaves.
                writeResultFile(results, report(results) + QStringLiteral("\n<b>Unfinished</b>\n"));
                ProgressData::instance().setValue(++done);
                if (isProgressCancelled())
                    throw CmdCancelled(QStringLiteral("Cancelled."));
            }
        }
    }
    if (discardTemporaryFiles)
        clearResultFolder();
    else
        saveResultStructure();
    collectResults(results);
    SettingsMap plots;
    QString text;
    postProcess(results, plots, text);
    if (m_repeatedState)
        text += QStringLiteral("<br><br><b>At least one saturation could not be approximated!</b>");
    SettingsMap expert;
    return writeResultFileFull(results, &expert, &plots, text);
}

}  // namespace tessaro
