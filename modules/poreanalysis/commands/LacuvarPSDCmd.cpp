/*
 * Reads the settings of several releases into one PoreSizeParameters object, validates it and runs
 * the geometric pore size computation on the structure in memory. readParameters and
 * writeParameters move m_parameters from and to a settings map, checkParameters tests the ranges
 * of what was read, and run hands the same object to computeGeometricPSD. The map filled there
 * feeds postProcess, and its plots and report go into the result file together with that map.
 */
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <QDir>

namespace tessaro {

bool LacuvarPSDCmd::readParameters(SettingsMap& map)
{
    PoreSizeParameters& p = m_parameters;
    p.release = getRelease();
    const int r = p.release;
    if (r >= 4)
        p.fluidSmallPores.read(map, r, QStringLiteral("FluidSmallPores"));
    else
        p.fluidSmallPores.setPore();
    setResultFileName(map.getString(r > 1 ? QStringLiteral("ResultFileName") : QStringLiteral("FileName"), QString()));
    const auto readPeriodic = [&] {
        p.periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
        p.periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
        p.periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    };
    if (r >= 4) {
        p.fluidLargePores.read(map, r, QStringLiteral("FluidLargePores"));
        readPeriodic();
    } else {
        p.fluidLargePores.setPore();
        // Releases 2 and 3 differ only in the key of the pore ID. For release 1 neither the ID nor
        // the periodicity is read, so both get fixed values.
        if (r >= 2) {
            p.filledPoreID = map.getInt(r == 3 ? QStringLiteral("PoreMaterial") : QStringLiteral("PoreColor"), 0);
            readPeriodic();
        } else {
            p.filledPoreID = 15;
            p.periodic[0] = p.periodic[1] = p.periodic[2] = false;
        }
    }
    // StepSize of older maps is half a bin: 0.5 there becomes a binSize of 1.0. A missing key
    // gives 0.0, which checkParameters rejects because its lower limit is 0.1.
    p.binSize = r >= 4 ? map.getDouble(QStringLiteral("BinSize"), 0.0) : 2.0 * map.getDouble(QStringLiteral("StepSize"), 0.0);
    p.fractions = map.contains(QStringLiteral("Fractions")) ? map.getDoubleVector(QStringLiteral("Fractions"))
                                                            : std::vector<double>();
    p.writeStructureFiles = map.getBool(QStringLiteral("WriteAllTstFiles"), false);
    return true;
}

// Uses the key names that readParameters expects from release 4 on, whatever release the values
// were read from.
bool LacuvarPSDCmd::writeParameters(SettingsMap& map)
{
    PoreSizeParameters& p = m_parameters;
    map.put(QStringLiteral("PeriodicX"), p.periodic[0]);
    map.put(QStringLiteral("PeriodicY"), p.periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), p.periodic[2]);
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("BinSize"), p.binSize, QStringLiteral("Voxel"));
    map.put(QStringLiteral("Fractions"), p.fractions, QStringLiteral("%"));
    map.put(QStringLiteral("WriteAllTstFiles"), p.writeStructureFiles);
    p.fluidSmallPores.write(map, QStringLiteral("FluidSmallPores"));
    p.fluidLargePores.write(map, QStringLiteral("FluidLargePores"));
    return true;
}

bool LacuvarPSDCmd::checkPreconditions()
{
    VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    // Without a solid voxel the pore distances are the map's sentinels.
    vg->gatherStatistics();
    // Relies on the counts refreshed by gatherStatistics just before. Every material type other
    // than 0 counts as solid here.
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

bool LacuvarPSDCmd::checkParameters()
{
    const PoreSizeParameters& p = m_parameters;
    if (p.binSize < 0.1 || p.binSize > 100.0) {
        m_errorMessage = QStringLiteral("Bin size out of range (0.1, 100.0).");
        return false;
    }
    for (double f : p.fractions)
        if (f < 0.0 || f > 100.0) {
            m_errorMessage = QStringLiteral("Fraction value out of range.");
            return false;
        }
    // Strictly ascending: 10, 50, 90 passes, while 10, 50, 50 fails at i = 2. An empty list or a
    // single value skips the loop and is accepted.
    for (std::size_t i = 1; i < p.fractions.size(); ++i)
        if (!(p.fractions[i] > p.fractions[i - 1])) {
            m_errorMessage = QStringLiteral("Fractions have to be ascending.");
            return false;
        }
    return true;
}

bool LacuvarPSDCmd::run()
{
    VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No object created yet.");
        return false;
    }
    const QString folder = getResultFolder();
    const QString previous = QDir::currentPath();
    // Relative file names resolve in the result folder during the computation. If it throws, the
    // previous folder is set again before the exception travels on.
    QDir::setCurrent(folder);
    SettingsMap resultMap;
    try {
        computeGeometricPSD(m_parameters, resultMap, *vg, TS::instance().getVoxelLength(), structureMaterials());
    } catch (...) {
        QDir::setCurrent(previous);
        throw;
    }
    saveResultStructure();
    resetHistogramOptions();
    SettingsMap plots;
    QString report;
    postProcess(resultMap, plots, report);
    return writeResultFileFull(resultMap, nullptr, &plots, report);
}

}  // namespace tessaro
