/*
 * Turns a grid of pore and solid into fibre objects of one common radius and leaves the walked
 * ridges in memory as the new structure. run sets the folder and the random seed, then identify
 * works in a fixed order: invert the grid, map distances, find maxima, walk ridges, restore the
 * grid, write files, fit the radius, swap the structure. The lists xs, ys, zs and colours run in
 * parallel, one entry per maximum, and can shrink during the walks.
 */
#include "modules/statistics/commands/IdentifyFibersCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/startup/NumberOfThreads.h"
#include "core/text/TextFormat.h"
#include "modules/statistics/distancemap/LocalMaxima.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QDir>
#include <QFileInfo>

#include <cassert>
#include <cmath>
#include <optional>

namespace tessaro {

namespace {

// Added to a grid of 0 pore and 1 solid, fibres leave 1 where solid is missed, 2 where they cover
// pore and 3 where they cover solid.
constexpr unsigned char kFibreMaterial = 2;

}  // namespace

bool IdentifyFibersCmd::readParameters(SettingsMap& map)
{
    minimalDiameter = map.getDouble(QStringLiteral("MinimalDiameter"), 0.0);
    periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
    return true;
}

bool IdentifyFibersCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("MinimalDiameter"), minimalDiameter);
    map.put(QStringLiteral("FileName"), getResultFileName());
    map.put(QStringLiteral("PeriodicX"), periodic[0]);
    map.put(QStringLiteral("PeriodicY"), periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), periodic[2]);
    return true;
}

bool IdentifyFibersCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No vg in memory to analyze.");
        return false;
    }
    if (minimalDiameter < 0.0) {
        m_errorMessage = QStringLiteral("The minimal pore diameter can not be negative.");
        return false;
    }
    // The radius fit steps by a quarter voxel length; at 0 it never advances.
    if (!(TS::instance().getVoxelLength() > 0.0)) {
        m_errorMessage = QStringLiteral("The voxel length of the structure must be positive.");
        return false;
    }
    return true;
}

bool IdentifyFibersCmd::run()
{
    // The file names in identify are relative, so the folder must be set before it runs.
    QDir::setCurrent(getResultFolder());
    m_info = QStringLiteral("<h3>File Information:</h3>\n");
    m_info += QStringLiteral("- the *.leS and the *.t32 file contain the skeletonization<br>");
    m_info += QStringLiteral("- the *.tad file contains the reconstructed fibers");
    m_results = SettingsMap();
    // The walk's tie-breaks repeat from run to run.
    seedRandom(1, true);
    if (!identify())
        return false;
    return writeResultFile(m_results, m_info);
}

// Hands ok back so that callers can test it in place; the message is touched only on failure.
bool IdentifyFibersCmd::failWrite(bool ok, const QString& fileName)
{
    if (!ok)
        m_errorMessage = QStringLiteral("Error while writing file '") + QFileInfo(fileName).absoluteFilePath() +
                         QStringLiteral("'.");
    return ok;
}

// Any failure in here leaves the original structure in memory, because the swap comes after the
// last file is written.
bool IdentifyFibersCmd::identify()
{
    TS& ts = TS::instance();
    VG* vg = ts.getVG();
    // The label grid, the walk and the fibre chain read these members. colours has to be empty as
    // well, because makeLabelGrid appends to it.
    setExtents(vg->nx(), vg->ny(), vg->nz(), ts.getVoxelLength());
    xs.clear();
    ys.clear();
    zs.clear();
    colours.clear();

    // With pore as the nonzero phase, the map gives solid voxels their squared distance to the
    // pore. The shared grid itself is inverted, so each exit before the walk has to undo it.
    VGOperations(true).invert(vg);
    auto map = std::make_unique<NewDistanceMap<unsigned char>>(getNumberOfThreads());
    if (!map->compute(vg, periodic, NonZero<unsigned char>())) {
        VGOperations(true).invert(vg);
        m_errorMessage = QStringLiteral("Cancelled!");
        return false;
    }
    // Half the diameter in whole voxels: a diameter of 6 voxel lengths gives 3.
    const auto r = static_cast<int>(std::lround(minimalDiameter / (2.0 * m_h)));
    std::vector<unsigned int> values;
    int largest = 0, smallest = 0;
    if (!LocalMaxima(*map, periodic, r).find(values, m_errorMessage, largest, smallest, xs, ys, zs)) {
        // The structure goes back to 0 pore, 1 solid; nothing is written.
        VGOperations(true).invert(vg);
        return false;
    }
    logDebug("The minimal value is %ld.\n", long(smallest));
    logDebug("The maximal value is %ld.\n", long(largest));
    logDebug("The number of local maxima is %u.\n", unsigned(values.size()));

    const QString name = QFileInfo(getResultName()).fileName();
    std::vector<std::unique_ptr<CurvedFiberTAD>> fibres;
    // Map values are squared voxel distances, hence the roots below. Maxima between 4 and 9 give
    // threshold 3, e = 1.73 h and, with 11.25 cut to 11, an upper radius of 3.32 h. A smallest
    // value of 1 is cut to threshold 0.
    const auto threshold = static_cast<std::int64_t>(smallest * 0.75);
    const double e = m_h * std::sqrt(double(threshold));
    const double upper = m_h * std::sqrt(double(static_cast<std::int64_t>(largest * 1.25)));
    std::array<double, 9> tensor{};
    // The level stays open over the files and the radius fit, up to the
    // object file; it closes on every way out.
    const auto initial = static_cast<std::int64_t>(values.size());
    std::optional<ProgressScope> progress(std::in_place, QStringLiteral("Skeletonization"), initial);
    // Needs the grid still inverted, since it labels nonzero voxels as pore.
    std::unique_ptr<VG32> labels = makeLabelGrid(colours);
    for (std::size_t k = 0; k < xs.size(); ++k) {
        // Scaled to the maxima still listed: with 10 at the start and 5 left, a walk counts as 2.
        ProgressData::instance().setValue(std::int64_t(k + 1) * (initial / std::int64_t(xs.size())));
        std::deque<Point> points = walk(k, *map, threshold, static_cast<unsigned>(largest), *labels);
        auto fibre = makeFiber(points, e, tensor);
        // A seed without any ridge gives a chain of no segment, which
        // would be an object of no extent in the file.
        if (fibre->numberOfSegments() > 0)
            fibres.push_back(std::move(fibre));
    }
    // Only ridge colours remain after these two calls. They must follow the last walk, which needs
    // both labels to know where it may not step.
    clearVisited(*labels);
    clearPore(*labels);
    VGOperations(true).invert(vg);
    map.reset();

    const QString geometry = name + QStringLiteral("_geometry.tst");
    if (!failWrite(VolumeFileTST(geometry).writeStructure(*vg, m_h), geometry))
        return false;
    const QString failed =
        labels->writeLabelFiles(name + QStringLiteral(".leS"), name + QStringLiteral(".t32"), m_h);
    if (!failWrite(failed.isEmpty(), failed))
        return false;

    auto ridge = std::make_unique<VG>();
    ridge->resize(m_nx, m_ny, m_nz);
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x) {
                // Folds any number of colours into 1 to 15 and never into 0, so no ridge voxel
                // turns into pore: 15 stays 15, 16 gives 2 and 30 gives 1.
                const unsigned l = labels->get(x, y, z);
                ridge->set(x, y, z, static_cast<unsigned char>(l < 16 ? l : l % 15 + 1));
            }
    ridge->gatherStatistics();
    labels.reset();

    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), m_nx, m_ny, m_nz, m_h, periodic);
    double radius = e;
    std::unique_ptr<VG> difference;
    fitRadius(fibres, domain, e, upper, radius, difference);
    // The fit leaves the last radius tried in the fibres, not the best one.
    for (auto& fibre : fibres)
        fibre->setProfile(std::make_unique<CircularFiberProfile>(radius));
    const QString differenceName = name + QStringLiteral("_difference.tst");
    if (!failWrite(VolumeFileTST(differenceName).writeStructure(*difference, m_h), differenceName))
        return false;

    const QString tadName = name + QStringLiteral(".tad");
    TadFile tad(tadName);
    bool written = tad.open(0, getRelease()) && tad.setDomain(domain);
    for (std::size_t i = 0; written && i < fibres.size(); ++i) {
        logDebug("%d, ", int(i));
        written = tad.writeObject(*fibres[i], kFibreMaterial, false);
    }
    // close comes first in the condition so that it also runs after a failed write.
    if (!tad.close() || !written) {
        m_errorMessage = tad.getErrorMessage().isEmpty()
                             ? QStringLiteral("Error while writing file '") +
                                   QFileInfo(tadName).absoluteFilePath() + QStringLiteral("'.")
                             : tad.getErrorMessage();
        return false;
    }
    progress.reset();

    ts.deleteVG();
    ts.setVG(std::move(ridge), m_h);

    m_results.put(QStringLiteral("FiberRadius"), radius);
    // A unit vector's squares add up to 1, so the trace counts the segments. Two along x and one
    // along z give 0.667, 0 and 0.333 on the diagonal.
    const double trace = tensor[0] + tensor[4] + tensor[8];
    std::vector<double> normalised(9);
    QStringList cells;
    for (std::size_t i = 0; i < 9; ++i) {
        normalised[i] = tensor[i] / trace;
        cells << QString::number(normalised[i], 'g', 6);
    }
    m_results.put(QStringLiteral("OrientationTensor"), normalised);
    m_info += QStringLiteral("<h3> Orientation-Tensor: </h3>");
    m_info += makeHtmlTable(3, 3, cells, false, 1, 5);
    return true;
}

// Needs the structure restored to 0 pore and 1 solid. From 1.73 h to 3.32 h it makes seven trials,
// the last at 3.23 h.
void IdentifyFibersCmd::fitRadius(const std::vector<std::unique_ptr<CurvedFiberTAD>>& fibres, const Domain& domain,
                                  double smallest, double largest, double& best, std::unique_ptr<VG>& bestGrid)
{
    logDebug("rMin = %le, rMax = %le\n", smallest, largest);
    const VG& structure = *TS::instance().getVG();
    double bestError = 0.0;
    // Trials by count, not by summing h/4, so the last one is not lost to rounding.
    for (int trial = 0;; ++trial) {
        const double rho = smallest + trial * m_h / 4.0;
        if (rho > largest * (1.0 + 1e-12))
            break;
        // Voxelizing writes into the grid, so each radius starts from a fresh copy.
        auto grid = std::make_unique<VG>(structure);
        Voxelizer voxelizer(grid.get(), nullptr, &domain, getNumberOfThreads());
        for (std::size_t i = 0; i < fibres.size(); ++i) {
            fibres[i]->setProfile(std::make_unique<CircularFiberProfile>(rho));
            voxelizer.addToVG(fibres[i].get(), kFibreMaterial, static_cast<std::int32_t>(i));
        }
        grid->gatherStatistics();
        const double f1 = grid->volumeFraction(1), f2 = grid->volumeFraction(2), f3 = grid->volumeFraction(3);
        // Fibre over solid is the match and adds no error: 0.04 missed and 0.03 over pore give
        // 0.07.
        const double error = f1 + f2;
        logDebug("Radius = %le   =>   Col1 = %le, Col2 = %le, Col3 = %le => error = %le.\n", rho, f1, f2, f3, error);
        // The first trial wins whatever its error, as bestError starts at 0. On a tie the smaller
        // radius stays.
        if (!bestGrid || error < bestError) {
            bestGrid = std::move(grid);
            best = rho;
            bestError = error;
        }
    }
    // S <= U, so the first trial always runs.
    assert(bestGrid);
}

}  // namespace tessaro
