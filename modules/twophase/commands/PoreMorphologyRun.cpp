/*
 * Runs the displacement by stepping a sphere radius, downwards for drainage and upwards for
 * imbibition, and records pressure and saturation at each step. Both loops recompute the phase
 * codes from scratch for every radius; what must outlast a step lives in two other grids, the
 * markers (trapped regions and fluid present from the start) and firstStep (the step that first
 * filled a voxel, or -1). The order of the passes within a step matters, since later ones overrule
 * earlier ones. All grids in a loop share the padded extent, and are cropped to the inner box for
 * counting and, unless extended output is wanted, for writing.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/twophase/commands/PhaseGridPasses.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"
#include "structure/grid/distancemap/NewDistanceMap.h"

#include <QDir>

#include <omp.h>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The displacement's box inside an extended grid: lower corner and extents.
struct InnerBox
{
    int x0, y0, z0, nx, ny, nz;
};

// Counts of the phase codes 0..4 inside the box.
std::array<std::uint64_t, 5> countPhases(const VG& phases, const InnerBox& box)
{
    // Counting inside the box keeps the reservoir padding out of the saturations. Code 0, the
    // solid, is counted as well but not used by the runs.
    std::array<std::uint64_t, 5> counts{};
    for (int z = box.z0; z < box.z0 + box.nz; ++z)
        for (int y = box.y0; y < box.y0 + box.ny; ++y)
            for (int x = box.x0; x < box.x0 + box.nx; ++x) {
                const unsigned v = phases.get(x, y, z);
                if (v < 5)
                    ++counts[v];
            }
    return counts;
}

// A grid's box as a grid of its own (the "Original" step and state files).
template <class Grid>
void cropToBox(const Grid& source, const InnerBox& box, Grid& target)
{
    // The target is not resized here, so it must already have the box's extents.
    for (int z = 0; z < box.nz; ++z)
        for (int y = 0; y < box.ny; ++y)
            for (int x = 0; x < box.nx; ++x)
                target.set(x, y, z, source.get(x + box.x0, y + box.y0, z + box.z0));
}

std::array<bool, 16> occurringIDs(const VG& grid)
{
    std::array<bool, 16> present{};
    for (int i = 0; i < 16; ++i)
        present[std::size_t(i)] = grid.voxelCount(i) > 0;
    return present;
}

unsigned largestValue(const VGBase<unsigned int>& map)
{
    // For a map of squared distances the root of this is the radius of the largest sphere that
    // fits; a map without voxels gives 0.
    unsigned largest = 0;
    for (int z = 0; z < map.nz(); ++z)
        for (int y = 0; y < map.ny(); ++y)
            for (int x = 0; x < map.nx(); ++x)
                largest = std::max(largest, map.get(x, y, z));
    return largest;
}

}  // namespace

void CapillaryPressureCmd::enterRunFolder() const
{
    // The current directory belongs to the whole process and may change between two writes, so
    // this is called again before each group of output. An empty folder name leaves it alone.
    if (!m_runFolder.isEmpty())
        QDir::setCurrent(m_runFolder);
}

bool CapillaryPressureCmd::run()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    m_runFolder = getResultFolder();
    enterRunFolder();
    saveResultStructure();
    enterRunFolder();
    switch (m_mode) {
    case ImbibitionI:
    case ImbibitionII:
    case ImbibitionIII:
        // The mode's numeric value doubles as the variant, which runImbibition compares with 1 and
        // 2, so renumbering these modes would change which trapping rules apply.
        return runImbibition(m_mode);
    case DrainageI:
        return runDrainage(0);
    case DrainageII:
        return runDrainage(1);
    case IncrementalImbibition:
        return runIncrementalImbibition();
    default:
        return false;
    }
}

// firstStep and grid must have the same extents: the callers pass both padded or both cropped.
bool CapillaryPressureCmd::finishProcess(const VGT<short>& firstStep, const VG& grid, bool drainage,
                                         bool chordLength)
{
    enterRunFolder();
    writeSaturationState(firstStep, grid, m_pressures, m_saturations, drainage);
    m_results.put(QStringLiteral("SolutionFile"), getResultName() + QStringLiteral(".pas"));
    m_results.put(QStringLiteral("WettingPhaseID"), QString::number(m_phaseIDs[0]));
    m_results.put(QStringLiteral("NonWettingPhaseID"), QString::number(m_phaseIDs[2]));
    if (chordLength)
        if (const std::optional<double> chord = mediumChordLength())
            m_results.put(QStringLiteral("MediumChordLength"), *chord);
    return completeRun(m_results, true);
}

// A voxel is invaded when a sphere linked to a non-wetting reservoir covers it, and the shrinking
// radius opens ever narrower throats. Variant 1 also traps wetting fluid that has lost its way to
// a wetting reservoir.
bool CapillaryPressureCmd::runDrainage(int variant)
{
    const VG& structure = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    VG working;
    prepareWorkingStructure(structure, working, true, true);
    VG domain;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    addReservoirs(working, domain, nx, ny, nz);
    const std::array<int, 6> layers = reservoirLayers();
    // reservoirLayers depends only on settings and the voxel length, so this call gives the same
    // shifts that addReservoirs just used.
    const InnerBox box{layers[0], layers[2], layers[4], working.nx(), working.ny(), working.nz()};

    NewDistanceMap<unsigned char> distance(omp_get_max_threads());
    // Squared distance of each voxel to the nearest solid, computed once because the domain does
    // not change between steps. Plain assignment also resets the flag from an earlier run.
    m_distanceCancelled = !distance.compute(&domain, {false, false, false}, NonZero<unsigned char>());
    const unsigned maxSquared = largestValue(distance);

    VG phases(domain);
    // The whole pore as code 1 serves the connectivity test before the loop; the first centre
    // search overwrites it.
    phasePass(phases, [&](int x, int y, int z, unsigned) { return domain.get(x, y, z) == 0 ? 1u : 0u; });
    // Taken from the unpadded grid, to match the counts inside the box.
    const double poreVoxels = double(working.voxelCount(0));

    double start = 0.0;
    double maxRadius = 0.0;
    int steps = 0;
    drainageRadiusRange(variant, domain, maxSquared, start, maxRadius, steps);
    double r = start;
    ProgressScope progress(QStringLiteral("Calculating Saturation"), steps + 1);

    VGT<short> firstStep(nx, ny, nz);
    firstStep.fill(-1);

    // Non-wetting fluid already in the structure, cut off from the reservoir
    // until a sphere reaches it.
    VG inclusionSource;
    inclusionSource.resize(structure.nx(), structure.ny(), structure.nz());
    inclusionSource.clear();
    bool inclusions = false;
    const std::array<bool, 16> present = occurringIDs(structure);
    for (int i = 0; i < 16; ++i) {
        // A material whose ID is already that of the connected non-wetting phase is not treated as
        // an inclusion.
        if (m_materials[std::size_t(i)].fluidName != m_nonWettingFluidName || !present[std::size_t(i)]
            || unsigned(i) == m_phaseIDs[2])
            continue;
        inclusions = true;
        phasePass(inclusionSource,
                  [&](int x, int y, int z, unsigned v) { return structure.get(x, y, z) == i ? 4u : v; });
    }
    VG markers;
    int ex = 0;
    int ey = 0;
    int ez = 0;
    // Same padding as the domain, so marker and phase voxels share coordinates; the returned
    // extents are not needed.
    addReservoirs(inclusionSource, markers, ex, ey, ez);

    const bool residual = variant == 1;
    if (residual) {
        // Pore without any path to a non-wetting reservoir can never be invaded, so it is marked 3
        // before the first step. Inclusions keep their 4.
        reassignUnconnected(phases, m_nonWettingReservoir, 1, 3);
        phasePass(markers, [&](int x, int y, int z, unsigned e) {
            return e == 0 && phases.get(x, y, z) == 3 ? 3u : e;
        });
    }

    // The step files' IDs in the order of the drainage codes 1..4: non-wetting,
    // wetting, trapped wetting, trapped non-wetting.
    const std::array<unsigned, 4> stepIDs{m_phaseIDs[2], m_phaseIDs[0], m_phaseIDs[1], m_phaseIDs[3]};
    std::uint32_t hash = 0;
    for (int k = 0; !m_distanceCancelled; ++k) {
        const float radius = float(r);
        findDrainageCentres(domain, phases, distance, radius);
        if (inclusions) {
            // Marker 5 notes inclusion voxels that are sphere centres themselves. The other
            // inclusion voxels are lent code 1 for the connectivity test, so that an inclusion can
            // link centres on its two sides to the reservoir.
            phasePass(markers, [&](int x, int y, int z, unsigned e) {
                return e == 4 && phases.get(x, y, z) == 1 ? 5u : e;
            });
            setWhere(phases, markers, 4, 1);
        }
        reassignUnconnected(phases, m_nonWettingReservoir, 1, 0);
        // The lent voxels are no centres and must go before growing, or spheres would be drawn
        // around them too.
        if (inclusions)
            setWhere(phases, markers, 4, 0);
        growDrainageRegion(domain, phases, radius);
        if (inclusions) {
            // With the spheres grown, the inclusions are whole again and join the non-wetting
            // phase for a second connectivity test. Those still cut off drop to 0 and then become
            // 4, trapped non-wetting.
            replaceValue(markers, 5, 4);
            setWhere(phases, markers, 4, 1);
            setWhere(phases, markers, 3, 2);
            reassignUnconnected(phases, m_nonWettingReservoir, 1, 0);
            phasePass(phases, [&](int x, int y, int z, unsigned p) {
                return p == 0 && markers.get(x, y, z) == 4 ? 4u : p;
            });
        }
        // Pore that no pass has claimed holds wetting fluid; from here on 0 means solid only.
        phasePass(phases, [&](int x, int y, int z, unsigned p) {
            return p == 0 && domain.get(x, y, z) == 0 ? 2u : p;
        });
        if (residual) {
            // Growing may have covered trapped voxels, and taking them back can cut off
            // non-wetting fluid behind them, so connectivity is tested again. Only when the final
            // extent of code 2 is known can its loss of contact with the wetting reservoir be
            // judged.
            setWhere(phases, markers, 3, 2);
            reassignUnconnected(phases, m_nonWettingReservoir, 1, 2);
            reassignUnconnected(phases, m_wettingReservoir, 2, 3);
            // Trapped wetting phase stays trapped in every later step.
            phasePass(markers, [&](int x, int y, int z, unsigned e) { return phases.get(x, y, z) == 3 ? 3u : e; });
            setWhere(phases, markers, 3, 3);
        }
        // Voxels filled in an earlier step stay non-wetting whatever the passes above gave them,
        // so this comes after all of them.
        phasePass(phases, [&](int x, int y, int z, unsigned p) { return firstStep.get(x, y, z) != -1 ? 1u : p; });
        // Centres and growth may rest on an unfinished distance map, so the step is dropped before
        // anything is written or recorded.
        if (m_distanceCancelled)
            break;

        if (m_writeAllStepFiles) {
            enterRunFolder();
            if (m_extendedStepFiles) {
                hash = writeStepStructure(QStringLiteral("Drainage"), r, domain, phases, stepIDs, hash);
            } else {
                VG cropped;
                cropped.resize(box.nx, box.ny, box.nz);
                cropToBox(phases, box, cropped);
                hash = writeStepStructure(QStringLiteral("Drainage"), r, working, cropped, stepIDs, hash);
            }
        }
        double curvature = 0.0;
        double pressure = 0.0;
        evaluateInterfaceCurvature(QStringLiteral("Drainage"), r, phases, distance, curvature, pressure);

        const std::array<std::uint64_t, 5> c = countPhases(phases, box);
        // Trapped non-wetting fluid counts too: 300 voxels of code 1 and 50 of code 4 in 1000 pore
        // voxels give 0.35. A structure without pore gives 0.
        const double saturation = poreVoxels > 0 ? double(c[1] + c[4]) / poreVoxels : 0.0;
        logDebug("Radius = %g : trapped wp: %ld trapped nwp: %ld nwp: %ld  wp: %ld  saturation(nwp): %g\n", r,
                 long(c[3]), long(c[4]), long(c[1]), long(c[2]), saturation);
        recordStep(r * h, r, pressure, saturation, curvature);

        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (phases.get(x, y, z) == 1 && firstStep.get(x, y, z) == -1)
                        firstStep.set(x, y, z, short(k));

        // From the step index, not by repeated subtraction: a step such as
        // 0.1 would otherwise drift past radius 0 or the window's bound.
        r = start - double(k + 1) * m_stepSize;
        ProgressData::instance().setValue(k);
        // Radius 0 is still a step of its own: from 2 in steps of 0.5 the loop runs for 2, 1.5, 1,
        // 0.5 and 0, then stops at -0.5.
        if (r < 0.0 || isProgressCancelled() || (m_radiusWindow && r < m_radiusMin))
            break;
    }
    // Inclusions are shown as filled from step 0. This has to wait until the loop is over, because
    // a firstStep other than -1 would turn isolated inclusions into connected fluid in the next
    // step.
    if (inclusions)
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (markers.get(x, y, z) == 4)
                        firstStep.set(x, y, z, 0);

    if (m_extendedStepFiles)
        return finishProcess(firstStep, domain, true, true);
    VGT<short> croppedSteps(box.nx, box.ny, box.nz);
    cropToBox(firstStep, box, croppedSteps);
    return finishProcess(croppedSteps, working, true, true);
}

// The radius grows, and wetting fluid takes the pore that the sphere can no longer cover. From
// variant 1 on it must also be linked to a wetting reservoir, and variant 2 further traps
// non-wetting fluid that has lost its own reservoir.
bool CapillaryPressureCmd::runImbibition(int variant)
{
    const VG& structure = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    VG working;
    prepareWorkingStructure(structure, working, true, true);
    VG domain;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    addReservoirs(working, domain, nx, ny, nz);
    const std::array<int, 6> layers = reservoirLayers();
    const InnerBox box{layers[0], layers[2], layers[4], working.nx(), working.ny(), working.nz()};

    NewDistanceMap<unsigned char> distance(omp_get_max_threads());
    m_distanceCancelled = !distance.compute(&domain, {false, false, false}, NonZero<unsigned char>());
    const unsigned maxSquared = largestValue(distance);

    VG phases(domain);
    phasePass(phases, [&](int x, int y, int z, unsigned) { return domain.get(x, y, z) == 0 ? 1u : 0u; });
    const double poreVoxels = double(working.voxelCount(0));

    double start = 0.0;
    double maxRadius = 0.0;
    int steps = 0;
    imbibitionRadiusRange(variant, working, maxSquared, start, maxRadius, steps);
    double r = start;
    ProgressScope progress(QStringLiteral("Calculating Imbibition"), steps + 1);

    VGT<short> firstStep(nx, ny, nz);
    firstStep.fill(-1);

    // Wetting fluid already in the structure: it stays wetting but joins the
    // reservoir's phase only where that reaches it.
    VG inclusionSource;
    inclusionSource.resize(structure.nx(), structure.ny(), structure.nz());
    inclusionSource.clear();
    bool inclusions = false;
    const std::array<bool, 16> present = occurringIDs(structure);
    for (int i = 0; i < 16; ++i) {
        if (m_materials[std::size_t(i)].fluidName != m_wettingFluidName || !present[std::size_t(i)]
            || unsigned(i) == m_phaseIDs[0])
            continue;
        inclusions = true;
        phasePass(inclusionSource,
                  [&](int x, int y, int z, unsigned v) { return structure.get(x, y, z) == i ? 4u : v; });
    }
    VG markers;
    int ex = 0;
    int ey = 0;
    int ez = 0;
    addReservoirs(inclusionSource, markers, ex, ey, ez);

    const bool fromReservoir = variant >= 1;
    if (fromReservoir) {
        // Pore that no wetting reservoir can reach is marked 3 for the whole run and reported as
        // trapped non-wetting, except for the wetting inclusions there.
        reassignUnconnected(phases, m_wettingReservoir, 1, 3);
        phasePass(markers, [&](int x, int y, int z, unsigned e) {
            return e == 0 && phases.get(x, y, z) == 3 ? 3u : e;
        });
    }

    // With a constant angle and no window the loop goes on until no non-wetting voxel is left in
    // the box; otherwise it also ends beyond maxRadius.
    const bool boundedLoop = m_radiusWindow || m_contactAngleMode != ConstantAngle;
    // In the order of the imbibition codes 1..4: non-wetting, wetting,
    // trapped non-wetting, residual wetting.
    const std::array<unsigned, 4> stepIDs{m_phaseIDs[2], m_phaseIDs[0], m_phaseIDs[3], m_phaseIDs[1]};
    std::uint32_t hash = 0;
    for (int k = 0; !m_distanceCancelled; ++k) {
        const float radius = float(r);
        findImbibitionCentres(domain, phases, distance, radius);
        growImbibitionRegion(domain, phases, radius);
        // Trapped voxels count as non-wetting here, so that no wetting path can lead through them
        // in the test below.
        if (fromReservoir)
            setWhere(phases, markers, 3, 1);
        // Inclusions take part as wetting fluid and may bridge gaps to the reservoir. Wetting
        // voxels without a link then fall back to 1, and the inclusions among them become 4,
        // residual wetting fluid.
        if (inclusions)
            setWhere(phases, markers, 4, 2);
        if (fromReservoir)
            reassignUnconnected(phases, m_wettingReservoir, 2, 1);
        if (inclusions)
            phasePass(phases, [&](int x, int y, int z, unsigned p) {
                return p == 1 && markers.get(x, y, z) == 4 ? 4u : p;
            });
        // Has to precede the trapping test, since voxels imbibed earlier stay wetting and can
        // block the way out for the non-wetting fluid.
        phasePass(phases, [&](int x, int y, int z, unsigned p) { return firstStep.get(x, y, z) != -1 ? 2u : p; });
        if (variant == 2) {
            // Freshly trapped voxels go into the markers, so that every later step treats them as
            // closed to the wetting fluid.
            reassignUnconnected(phases, m_nonWettingReservoir, 1, 3);
            phasePass(markers, [&](int x, int y, int z, unsigned e) { return phases.get(x, y, z) == 3 ? 3u : e; });
        }
        // Gives back code 3 to the voxels that were lent code 1 at the start of the step, now that
        // the connectivity tests are done.
        if (fromReservoir)
            setWhere(phases, markers, 3, 3);
        if (m_distanceCancelled)
            break;

        if (m_writeAllStepFiles) {
            enterRunFolder();
            if (m_extendedStepFiles) {
                hash = writeStepStructure(QStringLiteral("Imbibition"), r, domain, phases, stepIDs, hash);
            } else {
                VG cropped;
                cropped.resize(box.nx, box.ny, box.nz);
                cropToBox(phases, box, cropped);
                hash = writeStepStructure(QStringLiteral("Imbibition"), r, working, cropped, stepIDs, hash);
            }
        }
        double curvature = 0.0;
        double pressure = 0.0;
        evaluateInterfaceCurvature(QStringLiteral("Imbibition"), r, phases, distance, curvature, pressure);

        const std::array<std::uint64_t, 5> c = countPhases(phases, box);
        // This is the non-wetting saturation, as in drainage: 600 voxels of code 1 and 50 of code
        // 3 in 1000 pore voxels give 0.65. Code 4 is wetting fluid and stays out.
        const double saturation = poreVoxels > 0 ? double(c[3] + c[1]) / poreVoxels : 0.0;
        logDebug("Radius = %g : trapped: %ld  nwp: %ld  wp: %ld residual-wp: %ld saturation: %g\n", r, long(c[3]),
                 long(c[1]), long(c[2]), long(c[4]), saturation);
        recordStep(r * h, r, pressure, saturation, curvature);

        int marked = 0;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (phases.get(x, y, z) == 2 && firstStep.get(x, y, z) == -1) {
                        firstStep.set(x, y, z, short(k));
                        ++marked;
                    }
        logDebug("marking %d voxels in result field at step %d (p=%lf,s=%lf)\n", marked, k, pressure, saturation);

        // Computed from the step index so that rounding errors do not add up over many steps.
        r = start + double(k + 1) * m_stepSize;
        ProgressData::instance().setValue(k);
        // Once the box holds no code 1, a larger sphere has nothing left to displace there; code 1
        // in the padding is not looked at.
        if (c[1] == 0 || isProgressCancelled() || (boundedLoop && r > maxRadius))
            break;
    }
    // Set after the loop for the same reason as in drainage: a recorded step would make cut-off
    // inclusions count as connected wetting fluid and open paths through them.
    if (inclusions)
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (markers.get(x, y, z) == 4)
                        firstStep.set(x, y, z, 0);

    if (m_extendedStepFiles)
        return finishProcess(firstStep, domain, false, true);
    // The step indices are cropped to the extents of working, which is written with them.
    VGT<short> croppedSteps(box.nx, box.ny, box.nz);
    cropToBox(firstStep, box, croppedSteps);
    return finishProcess(croppedSteps, working, false, true);
}

}  // namespace tessaro
