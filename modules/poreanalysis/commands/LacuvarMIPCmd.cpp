/*
 * Simulates a non-wetting phase entering the pores from chosen faces and derives a pore throat
 * size distribution from it. intrude() uses two distance maps: the first, from the pores to the
 * solid, is calculated once and tells where a sphere fits; the second is calculated for each
 * diameter and tells which voxels the connected spheres cover. Diameters fall from step to step
 * while the filled voxels accumulate, so each bin holds the gain over the step before.
 * checkPreconditions() gathers the voxel counts that intrude() reads, and run() adds plots and a
 * report to the results.
 */
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/NumberOfThreads.h"
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"
#include "modules/poreanalysis/commands/PoreSizeResults.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Threshold for whole-number squared distances: r = 1.5 gives floor(2.25) = 2, which selects the
// same integers as 2.25 would. The cap keeps the threshold below the largest 32-bit value and the
// conversion defined, as C++ gives no result for a double beyond the target's range.
unsigned int cappedSquare(double r)
{
    const double r2 = r * r;
    return r2 >= 4294967294.0 ? 4294967294u : static_cast<unsigned int>(std::floor(r2));
}

}  // namespace

// Brings the inputs of all releases into one form. Below release 4 both fluids are set to pore and
// the ID for filled pores comes from the input or is 15; from release 4 on, intrude() picks that
// ID itself.
bool LacuvarMIPCmd::readParameters(SettingsMap& map)
{
    PoreSizeParameters& p = m_parameters;
    p.release = getRelease();
    const int r = p.release;
    if (r >= 4)
        p.fluidSmallPores.read(map, r, QStringLiteral("FluidSmallPores"));
    else
        p.fluidSmallPores.setPore();
    setResultFileName(map.getString(r > 1 ? QStringLiteral("ResultFileName") : QStringLiteral("FileName"), QString()));
    if (r < 4) {
        p.filledPoreID = r == 3   ? map.getInt(QStringLiteral("PoreMaterial"), 0)
                         : r == 2 ? map.getInt(QStringLiteral("PoreColor"), 0)
                                  : 15;
        p.fluidLargePores.setPore();
    } else {
        p.fluidLargePores.read(map, r, QStringLiteral("FluidLargePores"));
    }
    p.periodic[0] = p.periodic[1] = p.periodic[2] = false;
    // BinSize is a diameter and StepSize a radius, hence the factor: a StepSize of 0.5 becomes
    // 1.0. A missing key gives 0, which checkParameters() rejects.
    p.binSize = r >= 4 ? map.getDouble(QStringLiteral("BinSize"), 0.0) : 2.0 * map.getDouble(QStringLiteral("StepSize"), 0.0);
    p.fractions = map.contains(QStringLiteral("Fractions")) ? map.getDoubleVector(QStringLiteral("Fractions"))
                                                            : std::vector<double>();
    p.writeStructureFiles = map.getBool(QStringLiteral("WriteAllTstFiles"), false);
    static const char* const oldKeys[6] = {"IntrusionDirectionX-", "IntrusionDirectionX+", "IntrusionDirectionY-",
                                           "IntrusionDirectionY+", "IntrusionDirectionZ-", "IntrusionDirectionZ+"};
    // The position in the array is what identifies a face: it has to match onFace and the
    // arguments of touchesBoundary() in intrude().
    for (std::size_t f = 0; f < 6; ++f)
        m_sides[f] = map.getBool(QLatin1String(r > 3 ? OpenAndClosedPorosityCmd::inflowKeys()[f] : oldKeys[f]), false);
    return true;
}

// Uses one set of key names for inputs of any release, so a StepSize of 0.5 is written back as a
// BinSize of 1.
bool LacuvarMIPCmd::writeParameters(SettingsMap& map)
{
    PoreSizeParameters& p = m_parameters;
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("BinSize"), p.binSize, QStringLiteral("Voxels"));
    map.put(QStringLiteral("Fractions"), p.fractions, QStringLiteral("%"));
    map.put(QStringLiteral("WriteAllTstFiles"), p.writeStructureFiles);
    for (std::size_t f = 0; f < 6; ++f)
        map.put(QLatin1String(OpenAndClosedPorosityCmd::inflowKeys()[f]), m_sides[f]);
    p.fluidSmallPores.write(map, QStringLiteral("FluidSmallPores"));
    p.fluidLargePores.write(map, QStringLiteral("FluidLargePores"));
    return true;
}

// Material type 0 is pore and any other type is solid, the same split that intrude() makes. One
// solid voxel is required because the sphere radii are distances to the solid.
bool LacuvarMIPCmd::checkPreconditions()
{
    VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    vg->gatherStatistics();
    std::uint64_t solid = 0;
    for (int id = 0; id < 16; ++id)
        if (structureMaterial(id).materialType != 0)
            solid += vg->voxelCount(id);
    if (solid == 0) {
        m_errorMessage = QStringLiteral("The structure has no solid voxel: distances are not defined.");
        return false;
    }
    return true;
}

// Both limits of the bin size are themselves allowed, and the lower one keeps the divisor of the
// step count in intrude() away from zero. Fractions have to rise strictly, so {10, 50, 50} fails,
// while an empty list passes.
bool LacuvarMIPCmd::checkParameters()
{
    const PoreSizeParameters& p = m_parameters;
    if (p.binSize < 0.1 || p.binSize > 100.0) {
        m_errorMessage = QStringLiteral("Bin size out of range (0.1, 100).");
        return false;
    }
    if (std::none_of(m_sides.begin(), m_sides.end(), [](bool s) { return s; })) {
        m_errorMessage = QStringLiteral("No side chosen for non-wetting phase intrusion.");
        return false;
    }
    for (double f : p.fractions)
        if (f < 0.0 || f > 100.0) {
            m_errorMessage = QStringLiteral("Fraction value out of range.");
            return false;
        }
    for (std::size_t i = 1; i < p.fractions.size(); ++i)
        if (!(p.fractions[i] > p.fractions[i - 1])) {
            m_errorMessage = QStringLiteral("Fractions have to be ascending.");
            return false;
        }
    return true;
}

bool LacuvarMIPCmd::intrude(SettingsMap& resultMap)
{
    VG& grid = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    const PoreSizeParameters& p = m_parameters;
    ProgressData& progress = ProgressData::instance();
    const ProgressScope level(QStringLiteral("Calculating Porosimetry"), 1000);

    std::vector<ConstituentMaterial> materials = structureMaterials();
    materials.resize(16);
    std::vector<int> poreIDs;
    std::uint64_t poreVoxels = 0;
    bool isPore[16] = {};
    for (int id = 0; id < 16; ++id)
        if (materials[std::size_t(id)].materialType == 0) {
            isPore[id] = true;
            poreIDs.push_back(id);
            poreVoxels += grid.voxelCount(id);
        }
    if (poreVoxels == 0)
        throw CmdError(QStringLiteral("Geometry does not contain any pores."));
    // Filled pores need an ID of their own in the step files. With a single pore material the
    // first ID without voxels is taken. poreIDs[1] is read only when step files are written, so
    // having all 16 IDs in use is an error in that case alone.
    if (poreIDs.size() == 1) {
        for (int id = 0; id < 16; ++id)
            if (grid.voxelCount(id) == 0) {
                poreIDs.push_back(id);
                break;
            }
        if (p.writeStructureFiles && poreIDs.size() == 1)
            throw CmdError(QStringLiteral("No free material ID to write the filled pores to tst-file."));
    }

    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    const int parts = getNumberOfThreads();
    NewDistanceMap<unsigned char> poreDistance(parts);
    {
        // All pore materials become one ID because the predicate compares with a single value: a
        // border between two of them would otherwise count as a wall. The block releases this grid
        // before the steps begin.
        VG unified;
        unified.resize(nx, ny, nz);
        std::array<std::uint64_t, 6> onFace{};
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    const int id = grid.get(x, y, z) & 0x0F;
                    unified.set(x, y, z, static_cast<unsigned char>(isPore[id] ? poreIDs[0] : id));
                    if (!isPore[id])
                        continue;
                    onFace[0] += x == 0;
                    onFace[1] += x == nx - 1;
                    onFace[2] += y == 0;
                    onFace[3] += y == ny - 1;
                    onFace[4] += z == 0;
                    onFace[5] += z == nz - 1;
                }
        // A pore voxel on a chosen face also ensures that the last step fills something, so the
        // bins are not empty afterwards.
        bool reachable = false;
        for (std::size_t f = 0; f < 6; ++f)
            reachable = reachable || (m_sides[f] && onFace[f] > 0);
        if (!reachable)
            throw CmdError(QStringLiteral("No pores connected to the non-wetting phase intrusion sides."));
        poreDistance.compute(&unified, {false, false, false}, UnEqual<unsigned char>(poreIDs[0]));
    }
    const std::int64_t count = poreDistance.size();
    const unsigned int* d1 = poreDistance.data();
    const unsigned int largest = *std::max_element(d1, d1 + count);
    const double porosity = double(poreVoxels) / (double(nx) * double(ny) * double(nz));
    const int digits = int(std::floor(std::log(2.0 * largest) / std::log(10.0))) + 1;
    const double b = p.binSize;
    // With largest = 16 and b = 1 this is int(5 / 0.5 + 1) = 11. In steps 11 to 9 the radius runs
    // from 5 to 4 and no sphere fits; in step 8 it is 3.5, the threshold 12 is below 16, and the
    // bin spans diameters of 7 to 8 voxels.
    const int steps = int((std::sqrt(double(largest)) + 1.0) / (b * 0.5) + 1.0);

    std::vector<bool> filled(std::size_t(count), false);
    std::vector<PoreSizeBin> bins;
    double s0 = 0.0, v0 = 0.0;
    NewDistanceMap<unsigned char> reach(parts);
    // The last step has r = 0: each pore voxel is then a centre, and the saturation ends at the
    // share of pore voxels joined to a chosen face.
    for (int d = steps; d >= 1; --d) {
        const double r = (d - 1) * b * 0.5;
        const double u = d * b * 0.5;
        progress.setValue(std::int64_t(s0 * 1000));
        const unsigned int t = cappedSquare(r);
        // 0 marks the centres of spheres of radius r that fit.
        VG step;
        step.resize(nx, ny, nz);
        for (std::int64_t i = 0; i < count; ++i)
            if (d1[i] <= t)
                step.set(int(i % nx), int((i / nx) % ny), int(i / (std::int64_t(nx) * ny)), 1);
        // Centres joined to no intrusion side through 26-neighbours drop out.
        {
            ComponentGraph graph(step, {0}, true, false, false, false, 2);
            graph.build(false);
            // A sphere may fit in a wide pore that is closed or lies behind a throat too narrow
            // for it. Such centres are dropped for this diameter and can still be reached at a
            // smaller one.
            for (const ComponentGraph::Component& c : graph.getComponents())
                if (c.colour == 0 &&
                    !graph.touchesBoundary(c, m_sides[0], m_sides[1], m_sides[2], m_sides[3], m_sides[4], m_sides[5]))
                    for (const auto& v : graph.collectVoxels(c))
                        step.set(v[0], v[1], v[2], 1);
        }
        // The spheres around the remaining centres fill their voxels.
        reach.compute(&step, {false, false, false}, Zero<unsigned char>());
        const unsigned int* d2 = reach.data();
        std::uint64_t g = 0;
        // The solid is farther than r from a centre and filling ends at r, so no solid voxel is
        // filled and g counts pore voxels alone. Flags stay set from step to step, as the smaller
        // spheres need not cover each voxel that a larger one did.
        for (std::int64_t i = 0; i < count; ++i) {
            if (d2[i] <= t)
                filled[std::size_t(i)] = true;
            if (filled[std::size_t(i)])
                ++g;
        }
        if (p.writeStructureFiles)
            writePoreStepStructure(grid, filled, isPore, poreIDs[0], poreIDs[1],
                                   p.release < 4 ? p.filledPoreID : poreIDs[1], materials, p.fluidSmallPores,
                                   p.fluidLargePores, 2.0 * r, digits, h);
        const double s = double(g) / double(poreVoxels);
        const double v = double(g) * h * h * h;
        logDebug("r = %lf, saturation = %lf.\n", r, s);
        // Bins start with the first step that fills something; later steps without a gain are kept
        // with zero.
        if (s > 0.0)
            bins.push_back({2 * r * h, 2 * u * h, std::max(s - s0, 0.0), std::max(v - v0, 0.0), s});
        s0 = s;
        v0 = v;
    }
    // Tested before the results are saved, so run() returns false and writes no result file.
    if (progress.isCancelled())
        return false;
    saveResultStructure();
    const std::vector<double> diameters = porosimetryCharacteristicDiameters(bins, p.fractions);
    const double weight = structureWeight(grid, h, structureMaterials(), currentDensities());
    writePoreSizeResults(p.fractions, resultMap, bins, diameters, porosity, weight, true);
    return true;
}

bool LacuvarMIPCmd::run()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    const QString previous = QDir::currentPath();
    // intrude() hands no path to the step-file writer, so the result folder is made current first.
    QDir::setCurrent(getResultFolder());
    SettingsMap resultMap;
    bool done = false;
    try {
        done = intrude(resultMap);
    } catch (...) {
        QDir::setCurrent(previous);
        throw;
    }
    if (!done)
        return false;
    resetHistogramOptions();
    SettingsMap plots;
    QString report;
    postProcess(resultMap, plots, report);
    return writeResultFileFull(resultMap, nullptr, &plots, report);
}

}  // namespace tessaro
