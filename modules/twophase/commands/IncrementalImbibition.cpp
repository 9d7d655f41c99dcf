#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/twophase/commands/PhaseGridPasses.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"
#include "structure/grid/distancemap/NewDistanceMap.h"

#include <omp.h>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// Phase codes of the incremental imbibition's grid.
constexpr unsigned incrementalWetting = 12;

std::uint64_t countValue(const VG& grid, unsigned value)
{
    std::uint64_t count = 0;
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                count += grid.get(x, y, z) == value ? 1 : 0;
    return count;
}

// Every voxel of value into whose squared distance to the nearest voxel of
// value from is at most bound gets value to (non-periodic). False when the
// distance map stopped at a cancel; the grid is then left as it was.
bool dilateInto(VG& grid, unsigned from, unsigned bound, unsigned into, unsigned to)
{
    if (countValue(grid, from) == 0)
        return true;
    NewDistanceMap<unsigned char> distance(omp_get_max_threads());
    if (!distance.compute(&grid, {false, false, false}, Equals<unsigned char>(int(from))))
        return false;
    phasePass(grid, [&](int x, int y, int z, unsigned v) {
        return v == into && distance.get(x, y, z) <= bound ? to : v;
    });
    return true;
}

}  // namespace

void CapillaryPressureCmd::incrementalImbibitionStep(VG& phases, double radius, int bandWidth, int step) const
{
    (void)step;
    const int nx = phases.nx();
    const int ny = phases.ny();
    const int nz = phases.nz();
    // 1-2: the wetting phase and one reservoir layer per wetting face wet the
    // solid within the band width.
    std::array<int, 6> layer{};
    for (std::size_t f = 0; f < 6; ++f)
        layer[f] = m_wettingReservoir[f] ? 1 : 0;
    VG embedded;
    embedded.resize(nx + layer[0] + layer[1], ny + layer[2] + layer[3], nz + layer[4] + layer[5]);
    phasePass(embedded, [](int, int, int, unsigned) { return incrementalWetting; });
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                embedded.set(x + layer[0], y + layer[2], z + layer[4], phases.get(x, y, z));
    if (!dilateInto(embedded, incrementalWetting, unsigned(bandWidth * bandWidth), 1, 2))
        m_distanceCancelled = true;
    VG t;
    t.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                t.set(x, y, z, embedded.get(x + layer[0], y + layer[2], z + layer[4]));
    embedded.resize(0, 0, 0);

    // 3-6: the wetted band that reaches the reservoir, together with the
    // wetting phase on it, is the source of this step's advance.
    replaceValue(t, 1, 0);
    VG u(t);
    phasePass(u, [](int, int, int, unsigned v) { return v == 2 ? 0u : v == incrementalWetting ? 1u : v; });
    replaceValue(t, incrementalWetting, 2);
    reassignUnconnected(t, m_wettingReservoir, 2, 0);
    phasePass(t, [&](int x, int y, int z, unsigned v) { return v | u.get(x, y, z); });
    replaceValue(t, 3, incrementalWetting);

    // 7-10: advance by the radius from the band, then erode by the radius from
    // the non-wetting side; what stays cut off from the reservoir drops out.
    const unsigned bound = unsigned(std::floor(radius * radius));
    if (!dilateInto(t, 2, bound, 0, incrementalWetting))
        m_distanceCancelled = true;
    reassignUnconnected(t, m_wettingReservoir, incrementalWetting, 13);
    if (!dilateInto(t, 0, bound, incrementalWetting, 0))
        m_distanceCancelled = true;
    reassignUnconnected(t, m_wettingReservoir, incrementalWetting, 0);
    replaceValue(t, 13, 0);
    replaceValue(t, 2, 1);

    // 11: solid that received the wetting code stays solid.
    phasePass(phases, [&](int x, int y, int z, unsigned v) { return v | t.get(x, y, z); });
    replaceValue(phases, 13, 1);
}

bool CapillaryPressureCmd::runIncrementalImbibition()
{
    const VG& structure = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    VG working;
    prepareWorkingStructure(structure, working, true, true);
    unsigned maxSquared = 0;
    {
        NewDistanceMap<unsigned char> distance(omp_get_max_threads());
        m_distanceCancelled = !distance.compute(&working, {false, false, false}, NonZero<unsigned char>());
        for (int z = 0; z < working.nz(); ++z)
            for (int y = 0; y < working.ny(); ++y)
                for (int x = 0; x < working.nx(); ++x)
                    maxSquared = std::max(maxSquared, distance.get(x, y, z));
    }
    VG phases(working);
    phasePass(phases, [](int, int, int, unsigned v) { return v == 0 ? 0u : 1u; });
    const std::uint64_t poreVoxels = countValue(phases, 0);

    const double maxRadius = m_radiusWindow ? m_radiusMax : 2.0 * std::sqrt(double(maxSquared));
    ProgressScope progress(QStringLiteral("Calculating Imbibition"), std::int64_t(maxRadius));
    VGT<short> firstStep(working.nx(), working.ny(), working.nz());
    firstStep.fill(-1);
    const double cosTheta = std::cos(m_contactAngle * M_PI / 180.0);

    double r = 0.0;
    std::uint64_t last = 0;
    // The step index is stored in the 16-bit first-step field.
    for (int k = 0; r < maxRadius && k <= std::numeric_limits<short>::max(); ++k) {
        if (m_distanceCancelled || isProgressCancelled() || last >= poreVoxels)
            break;
        VG before(phases);
        incrementalImbibitionStep(phases, r, 7, k);
        if (m_distanceCancelled) {
            // The interrupted step is dropped; the grid returns to the last recorded one.
            phasePass(phases, [&](int x, int y, int z, unsigned) { return before.get(x, y, z); });
            break;
        }
        if (m_writeAllStepFiles) {
            enterRunFolder();
            const QString fileName = QStringLiteral("Imbibition") + QStringLiteral("_it%1").arg(k, 5, 10, QLatin1Char('0'))
                                     + QStringLiteral("_r%1.tst").arg(r, 6, 'f', 1, QLatin1Char('0'));
            VolumeFileTST file(fileName);
            if (!file.writeStructure(phases, h))
                throw FileWriteError(QStringLiteral("Could not write the step structure file '") + fileName
                                     + QStringLiteral("'."));
        }
        const double rho = r * h;
        const double curvature = 1.0 / rho;
        const double pressure = 2.0 * m_surfaceTension * cosTheta / rho;
        logDebug("voxel radius: %f\n", r);
        logDebug("radius %f, mean curvature: %f\n", rho, curvature);
        const std::uint64_t nonWetting = countValue(phases, 0);
        const std::uint64_t wetting = countValue(phases, incrementalWetting);
        const double saturation = poreVoxels > 0 ? double(nonWetting) / double(poreVoxels) : 0.0;
        logDebug("Radius = %g : nwp: %ld  wp: %ld  saturation: %g\n", r, long(nonWetting), long(wetting), saturation);
        recordStep(rho, r, pressure, saturation, curvature);

        int marked = 0;
        for (int z = 0; z < phases.nz(); ++z)
            for (int y = 0; y < phases.ny(); ++y)
                for (int x = 0; x < phases.nx(); ++x)
                    if (phases.get(x, y, z) == incrementalWetting && firstStep.get(x, y, z) == -1) {
                        firstStep.set(x, y, z, short(k));
                        ++marked;
                    }
        logDebug("marking %d voxels in result field at step %d (p=%lf,s=%lf)\n", marked, k, pressure, saturation);

        // The next radius: one more while nothing moved; otherwise the
        // largest radius at which a repeated step stops growing, plus one.
        if (wetting == last) {
            r += 1.0;
        } else {
            last = wetting;
            VG trial(phases);
            incrementalImbibitionStep(trial, r, 7, k);
            while (countValue(trial, incrementalWetting) > wetting && r > 1.0) {
                r -= 1.0;
                phasePass(trial, [&](int x, int y, int z, unsigned) { return phases.get(x, y, z); });
                incrementalImbibitionStep(trial, r, 7, k);
            }
            if (r > 1.0)
                r += 1.0;
        }
        ProgressData::instance().setValue(std::int64_t(r));
    }
    return finishProcess(firstStep, working, false, false);
}

}  // namespace tessaro
