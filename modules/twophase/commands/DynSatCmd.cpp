/*
 * Simulates a fluid entering a voxel structure from one face, widest reachable pore first, and
 * derives a pressure-saturation curve and the bubble point. run computes a distance map and passes
 * it to invade, which pops voxels from a max-heap, numbers them as tracks and lets each one fill a
 * ball of its distance radius. The Invasion result links the two views: fill names the voxel that
 * covered a voxel, and track gives that voxel's place in the order. run turns these into
 * saturations, pressures and files. Direction, contact angle and surface tension must be set
 * before.
 */
#include "modules/twophase/commands/DynSatCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaro {

namespace {

// Max-heap of (key, voxel index), 1-based behind a sentinel of the largest
// key, so that moving up needs no bounds test.
class TrackQueue
{
public:
    TrackQueue() { m_heap.emplace_back(std::numeric_limits<double>::max(), 0); }
    bool empty() const { return m_heap.size() <= 1; }
    // Appends at the end and swaps upward while the key beats its parent at i / 2. An equal key
    // stays below.
    void push(double key, std::int64_t index)
    {
        m_heap.emplace_back(key, index);
        std::size_t i = m_heap.size() - 1;
        while (m_heap[i].first > m_heap[i / 2].first) {
            std::swap(m_heap[i], m_heap[i / 2]);
            i /= 2;
        }
    }
    // Needs a non-empty queue, because entry 1 is read unchecked. The last entry replaces the root
    // and sinks towards the larger child until its key is greater than both.
    std::int64_t pop()
    {
        const std::int64_t top = m_heap[1].second;
        m_heap[1] = m_heap.back();
        m_heap.pop_back();
        const std::size_t n = m_heap.size() - 1;
        std::size_t i = 1;
        while (2 * i <= n) {
            std::size_t child = 2 * i;
            if (child + 1 <= n && m_heap[child + 1].first > m_heap[child].first)
                ++child;
            if (m_heap[i].first > m_heap[child].first)
                break;
            std::swap(m_heap[i], m_heap[child]);
            i = child;
        }
        return top;
    }

private:
    std::vector<std::pair<double, std::int64_t>> m_heap;
};

// Pads on the left to 12 characters, so "0.25" gets eight spaces; longer text is not cut.
QString curveColumn(const QString& text)
{
    return QStringLiteral("%1").arg(text, 12);
}

}  // namespace

DynSatCmd::DynSatCmd() = default;
DynSatCmd::~DynSatCmd() = default;

// The invasion treats ID 0 as the pore space and run divides by the voxel count of ID 0, so the
// pore material must be exactly that one ID.
bool DynSatCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    const std::vector<int> pores = TS::instance().getPresentPoreMaterialIDs();
    if (pores.empty()) {
        m_errorMessage = QStringLiteral("Material ID 0 must be 'Pore'.");
        return false;
    }
    if (pores.size() > 1 || pores.front() != 0) {
        m_errorMessage = QStringLiteral("Only material ID 0 is allowed to be 'Pore'");
        return false;
    }
    return true;
}

// Within this range the cosine is not negative, so the computed pressures are not negative either.
bool DynSatCmd::checkParameters()
{
    if (m_contactAngle > 90.0 || m_contactAngle < 0.0) {
        m_errorMessage = QStringLiteral("Wetting phase contact angle must be between 0 and 90 degrees.");
        return false;
    }
    return true;
}

bool DynSatCmd::readParameters(SettingsMap& map)
{
    // A missing key reads as 0 or the empty text and is left in the map's
    // errors; the built-in defaults come from the settings, not from here.
    setResultFileName(map.getString(QStringLiteral("FileName")));
    m_contactAngle = map.getDouble(QStringLiteral("ContactAngle"));
    m_surfaceTension = map.getDouble(QStringLiteral("SurfaceTension"));
    m_direction = map.getInt(QStringLiteral("Direction"));
    // invade splits the number into an axis (half of it) and a side (its remainder), so a value
    // above 5 would name an axis that does not exist.
    if (m_direction < 0 || m_direction > 5) {
        m_errorMessage = QStringLiteral("Direction must be between 0 and 5.");
        return false;
    }
    return true;
}

bool DynSatCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), getResultFileName());
    map.put(QStringLiteral("ContactAngle"), m_contactAngle);
    map.put(QStringLiteral("SurfaceTension"), m_surfaceTension);
    map.put(QStringLiteral("Direction"), m_direction);
    return true;
}

// Computes 2 * tension * cos(angle) / radius, with the radius as the root of the squared voxel
// distance times the voxel length. Tension 0.072, angle 0, squared distance 4 and voxel length
// 1e-6 give 0.144 / 2e-6 = 72000. The squared distance must not be 0.
double DynSatCmd::pressureOfSquaredDistance(double squaredDistance) const
{
    const double h = TS::instance().getVoxelLength();
    return 2.0 * m_surfaceTension * std::cos(m_contactAngle * M_PI / 180.0) / (std::sqrt(squaredDistance) * h);
}

// Floods the pore space from the inlet face in order of decreasing distance among the voxels
// reachable so far. A wide pore behind a narrow throat is thus entered only after the throat, and
// the distance along the tracks can rise again.
DynSatCmd::Invasion DynSatCmd::invade(const VGBase<unsigned char>& structure,
                                      const VGBase<unsigned int>& distance) const
{
    const int nx = structure.nx();
    const int ny = structure.ny();
    const int nz = structure.nz();
    const std::int64_t count = std::int64_t(nx) * ny * nz;
    // Numbers voxels with x fastest, in 64 bits. For nx 10 and ny 5, voxel (3, 2, 1) is 3 + (2 + 1
    // * 5) * 10 = 73.
    const auto index = [nx, ny](int x, int y, int z) { return x + (std::int64_t(y) + std::int64_t(z) * ny) * nx; };
    Invasion result;
    // In track, -1 is untouched, -2 not pore, -3 queued, and 0 or more the order of invasion. In
    // fill, -1 is uncovered, -2 not pore, and 0 or more the index of the covering voxel.
    result.track.assign(std::size_t(count), -1);
    result.fill.assign(std::size_t(count), -1);
    std::vector<unsigned> squared(static_cast<std::size_t>(count));
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t i = std::size_t(index(x, y, z));
                squared[i] = distance.get(x, y, z);
                if (structure.get(x, y, z) != 0) {
                    result.track[i] = -2;
                    result.fill[i] = -2;
                }
            }

    // Inlet face and the axis along which the tie-break favours it.
    const int axis = m_direction / 2;
    // Even directions enter at the high end of the axis, odd ones at the low end. Direction 3
    // means axis 1 from y = 0, with the opposite face at ny - 1.
    const bool upper = m_direction % 2 == 0;
    const std::array<int, 3> n{nx, ny, nz};
    const int inlet = upper ? n[std::size_t(axis)] - 1 : 0;
    const int opposite = upper ? 0 : n[std::size_t(axis)] - 1;
    // The term stays below 1 in size, while squared distances are whole numbers, so it orders
    // equal distances but cannot reverse different ones: 4 + 0.9 is still less than 5, and 5 - 0.9
    // more than 4.
    const auto tieBreak = [&](int x, int y, int z) {
        const int c = axis == 0 ? x : axis == 1 ? y : z;
        const double term = double(c) / double(n[std::size_t(axis)]);
        return upper ? term : -term;
    };

    TrackQueue queue;
    const auto pushInlet = [&](int x, int y, int z) {
        const std::size_t i = std::size_t(index(x, y, z));
        if (structure.get(x, y, z) != 0)
            return;
        queue.push(double(squared[i]), std::int64_t(i));
        // Marking on push, not on pop, keeps a neighbour from queueing the same voxel again.
        result.track[i] = -3;
    };
    if (axis == 0) {
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                pushInlet(inlet, y, z);
    } else if (axis == 1) {
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x)
                pushInlet(x, inlet, z);
    } else {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                pushInlet(x, y, inlet);
    }

    int t = 0;
    std::int64_t fillNanoseconds = 0;
    QElapsedTimer fillTimer;
    while (!queue.empty()) {
        // Checked before the pop, so a cancelled run leaves no half-finished track and the totals
        // below still fit the tracks made.
        if (isProgressCancelled()) {
            result.cancelled = true;
            break;
        }
        const std::int64_t v = queue.pop();
        // Undoes the index: 73 with nx 10 and ny 5 gives x = 73 % 10 = 3, y = 7 % 5 = 2 and z = 73
        // / 50 = 1.
        const int x = int(v % nx);
        const int y = int((v / nx) % ny);
        const int z = int(v / (std::int64_t(nx) * ny));
        const unsigned d2 = squared[std::size_t(v)];
        // The ball of the voxel's distance radius, strictly inside.
        const int w = int(std::ceil(std::sqrt(double(d2))));
        fillTimer.start();
        // The box is clipped to the grid, so balls do not wrap around at the faces.
        for (int bz = std::max(z - w, 0); bz <= std::min(z + w, nz - 1); ++bz)
            for (int by = std::max(y - w, 0); by <= std::min(y + w, ny - 1); ++by)
                for (int bx = std::max(x - w, 0); bx <= std::min(x + w, nx - 1); ++bx) {
                    const std::size_t u = std::size_t(index(bx, by, bz));
                    const long r2 = long(bx - x) * (bx - x) + long(by - y) * (by - y) + long(bz - z) * (bz - z);
                    // The first ball to reach a voxel keeps it, and since tracks are numbered in
                    // rising order that is the earliest one. With a squared distance of 5, offset
                    // (2, 0, 0) is filled (4 < 5) but (2, 1, 0) is not (5).
                    if (result.fill[u] == -1 && r2 < long(d2))
                        result.fill[u] = int(v);
                }
        fillNanoseconds += fillTimer.nsecsElapsed();
        result.track[std::size_t(v)] = t;
        const int c = axis == 0 ? x : axis == 1 ? y : z;
        // Breakthrough is the first track whose centre lies on the opposite face; a ball that
        // merely touches that face does not count.
        if (result.bubbleTrack == -1 && c == opposite)
            result.bubbleTrack = t;
        const int neighbours[6][3] = {{x - 1, y, z}, {x + 1, y, z}, {x, y - 1, z},
                                      {x, y + 1, z}, {x, y, z - 1}, {x, y, z + 1}};
        for (const auto& nb : neighbours) {
            if (nb[0] < 0 || nb[0] >= nx || nb[1] < 0 || nb[1] >= ny || nb[2] < 0 || nb[2] >= nz)
                continue;
            const std::size_t u = std::size_t(index(nb[0], nb[1], nb[2]));
            // Passes untouched pore voxels only; other voxels, queued ones and finished ones all
            // carry a different mark.
            if (result.track[u] != -1)
                continue;
            queue.push(double(squared[u]) + tieBreak(nb[0], nb[1], nb[2]), std::int64_t(u));
            result.track[u] = -3;
        }
        ++t;
        ProgressData::instance().setValue(t);
    }

    result.fillMilliseconds = fillNanoseconds / 1000000;
    // Counts the voxels newly covered by each track; the running sum further down turns counts of
    // 3, 0, 2 into 3, 3, 5.
    result.cumulative.assign(std::size_t(t), 0);
    result.squaredDistance.assign(std::size_t(t), 0);
    for (std::size_t u = 0; u < result.fill.size(); ++u) {
        if (result.fill[u] >= 0) {
            const int owner = result.track[std::size_t(result.fill[u])];
            if (owner >= 0)
                ++result.cumulative[std::size_t(owner)];
        }
        if (result.track[u] >= 0)
            result.squaredDistance[std::size_t(result.track[u])] = squared[u];
    }
    for (std::size_t k = 1; k < result.cumulative.size(); ++k)
        result.cumulative[k] += result.cumulative[k - 1];
    return result;
}

bool DynSatCmd::run()
{
    QElapsedTimer timer;
    timer.start();
    const VG* structure = TS::instance().getVG();
    if (!structure) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    m_extents = {structure->nx(), structure->ny(), structure->nz()};
    NewDistanceMap<unsigned char> distance(omp_get_max_threads());
    const bool complete = distance.compute(structure, {false, false, false}, NonZero<unsigned char>());
    const QString folder = getResultFolder();
    // BubblePoint.tst is written under a relative name, so the current directory has to be set
    // before the output starts.
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
    const double pore = double(structure->voxelCount(0));
    // A pore voxel is popped at most once, so the number of tracks cannot exceed this total.
    ProgressScope progress(QStringLiteral("Calculating "), std::int64_t(pore));
    logDebug("time after init: %d\n", int(timer.elapsed()));

    Invasion invasion;
    // An incomplete distance map is not used; the run then ends as cancelled before any output.
    if (complete)
        invasion = invade(*structure, distance);
    if (!complete) {
        m_errorMessage = QStringLiteral("Cancelled.");
        return false;
    }
    logDebug("time after calculation part I (track and fill): %d\n", int(timer.elapsed()));
    logDebug("time spent in fill loop: %d\n", int(invasion.fillMilliseconds));
    const int tracks = int(invasion.cumulative.size());
    const int b = invasion.bubbleTrack;
    // Share of the pore voxels covered up to and including track t; 250 of 1000 gives 0.25, and a
    // structure without pores gives 0.
    const auto saturationOf = [&](int t) { return pore > 0 ? double(invasion.cumulative[std::size_t(t)]) / pore : 0.0; };

    std::vector<double> saturations;
    std::vector<double> pressures;
    double pMax = 0.0;
    double pMaxBubble = 0.0;
    // Start values below any real one, so that the first usable track becomes a curve point.
    double lastS = -1.0;
    double lastD2 = -1.0;
    for (int t = 0; t < tracks; ++t) {
        const unsigned d2 = invasion.squaredDistance[std::size_t(t)];
        if (d2 == 0) {
            logDebug("radii=%d at track no %d\n", int(d2), t);
            continue;
        }
        const double s = saturationOf(t);
        const double p = pressureOfSquaredDistance(d2);
        // Running maximum over all usable tracks, not just the curve points, so at track b it is
        // the highest pressure needed up to breakthrough.
        pMax = std::max(pMax, p);
        if (t == b)
            pMaxBubble = pMax;
        // Thins the curve: a point is kept if saturation rose by more than 0.01 or the squared
        // distance by more than 1 since the last kept point. After (0.300, 9), a track with
        // (0.305, 10) is dropped and one with (0.305, 11) is kept.
        if (s - lastS > 0.01 || double(d2) - lastD2 > 1.0) {
            saturations.push_back(s);
            pressures.push_back(p);
            lastS = s;
            lastD2 = d2;
        }
    }
    logDebug("time after calculation part II (stats): %d\n", int(timer.elapsed()));

    const double h = TS::instance().getVoxelLength();
    const QString resultName = getResultName();
    const QString curvePath = resultName + QStringLiteral("_pcsw.txt");
    // A cancelled run still logs its timings but writes no file.
    if (!invasion.cancelled && b >= 0) {
        VG bubble(*structure);
        for (int z = 0; z < bubble.nz(); ++z)
            for (int y = 0; y < bubble.ny(); ++y)
                for (int x = 0; x < bubble.nx(); ++x) {
                    const int f = invasion.fill[std::size_t(x + (std::int64_t(y) + std::int64_t(z) * bubble.ny()) * bubble.nx())];
                    // A voxel belongs to the bubble point state if the ball that covered it came
                    // no later than track b.
                    if (f >= 0 && invasion.track[std::size_t(f)] <= b)
                        bubble.set(x, y, z, 15);
                }
        VolumeFileTST::MaterialList materials;
        for (int i = 0; i < TS::MaterialCount; ++i)
            materials[std::size_t(i)] = TS::instance().getConstituentMaterial(i);
        materials[0] = ConstituentMaterial();
        materials[0].setPore();
        // IDs 0 and 15 share the same pore material, so in this file invaded voxels differ from
        // the remaining pore space by their ID alone.
        materials[15] = materials[0];
        VolumeFileTST file(QStringLiteral("BubblePoint.tst"));
        file.setConstituentMaterials(materials);
        if (!file.writeStructure(bubble, h))
            throw FileWriteError(QStringLiteral("Could not write the structure file 'BubblePoint.tst'."));
    }

    if (!invasion.cancelled) {
        const QString path = resultName + QStringLiteral(".pas");
        SettingsMap header;
        header.put(QStringLiteral("Nx"), m_extents[0]);
        header.put(QStringLiteral("Ny"), m_extents[1]);
        header.put(QStringLiteral("Nz"), m_extents[2]);
        header.put(QStringLiteral("VoxelLength"), h);
        header.put(QStringLiteral("NumberOfImages"), 2);
        header.put(QStringLiteral("NamesOfImages"), QStringLiteral("Pressure,Saturation"));
        header.put(QStringLiteral("EntriesOfImages"), QStringLiteral("1,1"));
        header.put(QStringLiteral("Image1:Names"), QStringLiteral("Pressure"));
        header.put(QStringLiteral("Image1:Types"), QStringLiteral("float"));
        header.put(QStringLiteral("Image1:Grids"), QStringLiteral("center"));
        header.put(QStringLiteral("Image1:Units"), QStringLiteral("Pa"));
        header.put(QStringLiteral("Image2:Names"), QStringLiteral("Saturation"));
        header.put(QStringLiteral("Image2:Types"), QStringLiteral("float"));
        header.put(QStringLiteral("Image2:Grids"), QStringLiteral("center"));
        header.put(QStringLiteral("Image2:Units"), QStringLiteral("1"));
        TufFile tuf(path);
        tuf.setHeader(header);
        std::FILE* file = tuf.openTyped(TufFile::writeMode, "PAS1");
        if (!file)
            throw CmdError(QStringLiteral("Could not open '") + path + QStringLiteral("' for writing"));
        const double cosTheta = std::cos(m_contactAngle * M_PI / 180.0);
        // The fill list already runs with x fastest, so a plain loop per image gives the voxel
        // order of the file.
        for (int image = 0; image < 2; ++image)
            for (std::size_t u = 0; u < invasion.fill.size(); ++u) {
                // Stays in place for voxels without a covering ball, which includes those that are
                // not pore: the highest pressure of the run and full saturation.
                float value = image == 0 ? float(pMax) : 1.0f;
                const int f = invasion.fill[u];
                if (f >= 0) {
                    const int t = invasion.track[std::size_t(f)];
                    if (image == 0) {
                        const float root = std::sqrt(float(invasion.squaredDistance[std::size_t(t)]));
                        value = float(2.0 * m_surfaceTension * cosTheta / (double(root) * h));
                    } else {
                        value = float(saturationOf(t));
                    }
                }
                if (std::fwrite(&value, sizeof value, 1, file) != 1)
                    throw FileWriteError(QStringLiteral("Could not write '") + path + QStringLiteral("'."));
            }
        if (!tuf.close())
            throw FileWriteError(QString::fromStdString(tuf.getErrorMessage()));
    }

    if (!invasion.cancelled) {
        QFile file(curvePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            throw FileWriteError(QStringLiteral("Could not write '") + curvePath + QStringLiteral("'."));
        QTextStream out(&file);
        out << curveColumn(QStringLiteral("Saturation")) << ' ' << curveColumn(QStringLiteral("Pressure")) << '\n';
        for (std::size_t k = 0; k < saturations.size(); ++k)
            out << curveColumn(QString::number(saturations[k], 'g', 5)) << ' '
                << curveColumn(QString::number(pressures[k], 'g', 5)) << '\n';
        // The stream buffers its text, so a write error may show in the file's state only after
        // this flush.
        out.flush();
        if (file.error() != QFileDevice::NoError)
            throw FileWriteError(QStringLiteral("Could not write '") + curvePath + QStringLiteral("'."));
    }
    logDebug("time after output: %d\n", int(timer.elapsed()));
    // Comes after the output blocks, which all test the flag themselves, so that the timings are
    // logged in both cases.
    if (invasion.cancelled) {
        m_errorMessage = QStringLiteral("Cancelled.");
        return false;
    }

    SettingsMap results;
    // These are the thinned points, the same as in the text file, but in full precision.
    results.put(QStringLiteral("Saturation"), saturations);
    results.put(QStringLiteral("Pressure"), pressures);
    QString page = QStringLiteral("<h3> Dynamic Saturation </h3>\n");
    if (b >= 0) {
        const double sBubble = saturationOf(b);
        // Pressure of track b itself, which can lie below pMaxBubble: with track pressures 10, 30,
        // 20 and b = 2 the page shows 20 here and 30 as the maximum.
        const double pBubble = pressureOfSquaredDistance(invasion.squaredDistance[std::size_t(b)]);
        results.put(QStringLiteral("BubblePointSaturation"), sBubble);
        page += QStringLiteral("Pressure at bubble point: %1 Pa <br>\n").arg(pBubble)
                + QStringLiteral("Maximum pressure needed to reach bubble point: %1 Pa<br>\n").arg(pMaxBubble)
                + QStringLiteral("Saturation at bubble point: %1 <br><br>\n").arg(sBubble)
                + QStringLiteral("A .tst file showing the phase distribution at the bubble point was stored in "
                                 "'BubblePoint.tst' <br>");
    } else {
        // Without breakthrough there is no bubble point to report.
        page += QStringLiteral("The invading fluid did not reach the opposite face: there is no bubble point.<br><br>\n");
    }
    results.put(QStringLiteral("SolutionFile"), resultName + QStringLiteral(".pas"));
    page += QStringLiteral("<h4> Capillary pressure - saturation curve </h4>\n")
            + QStringLiteral("Saturation and cap. pressure is stored in '%1'. <br>\n").arg(curvePath)
            + QStringLiteral("Data can be plotted with gnuplot or loaded into excel.<br>\n");
    return writeResultFile(results, page);
}

}  // namespace tessaro
