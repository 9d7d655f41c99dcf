/*
 * Searches percolation paths one after another in a working copy of the structure and writes them
 * as a marked structure, particle trajectories, curved fibres and an HTML table. In run, a fresh
 * PercolationPathFinder per path reads the working copy and marks the found tube in it with an
 * unused material ID, which makes those voxels unavailable to the next search. centreLine turns
 * the finder's path grid into points in metres, and the resulting PathLine objects feed
 * writeTrajectories and writeFibres. Radii and lengths come from the finder in voxels and are
 * multiplied by the voxel length h before they are stored.
 */
#include "modules/poreanalysis/commands/LacuvarPathCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/poreanalysis/PercolationPathFinder.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace tessaro {
namespace {

const QString kPathWarning = QStringLiteral(
    "The smallest computed pore diameter is smaller than 5 times the voxel length. Using the standard percolation "
    "path algorithm can lead to errors up to one voxel length! Running the simulation in 'High Resolution' mode "
    "will give a more accurate result, but will require eight times of RAM.");

// Writes the bytes of the value as they are in memory, so the argument's type fixes the column
// width in the file. Callers therefore cast to std::int32_t or double where the column type
// demands it.
template <typename T>
void writePathRaw(std::FILE* out, T value)
{
    std::fwrite(&value, sizeof value, 1, out);
}

// Structure axis s_k of working-grid axis k; each permutation is its own inverse.
std::array<int, 3> pathPermutation(int direction)
{
    // The last entry equals the direction in each case, so axis 2 of the working grid is the flow
    // axis. For direction 0, grid axes 0, 1, 2 stand for structure axes 2, 1, 0.
    if (direction == 0)
        return {2, 1, 0};
    if (direction == 1)
        return {0, 2, 1};
    return {0, 1, 2};
}

// Ten significant digits, without spaces: 0.5 and 0.25 become "0.5,0.25". An empty vector gives an
// empty string.
QString joinNumbers(const std::vector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'g', 10);
    return parts.join(QLatin1Char(','));
}

// One found path; its index in the vector serves as particle ID and type in the trajectory file.
struct PathLine
{
    double radius = 0.0;  // metres
    std::vector<std::array<double, 3>> points;
};

// Writes a header that describes two tables, then the tables themselves in the same order. Column
// counts, names and types in the header have to match the raw writes below, since nothing in the
// data separates rows or columns.
void writeTrajectories(const std::vector<PathLine>& lines, int material)
{
    std::uint64_t rows = 0;
    for (const auto& line : lines)
        rows += line.points.size();
    const int m = int(lines.size());
    SettingsMap header;
    header.put(QStringLiteral("NumberOfArrays"), 2);
    header.put(QStringLiteral("NamesOfArrays"), QStringLiteral("ParticleTypes,ParticleTrajectories"));
    header.put(QStringLiteral("Array1:NumberOfColumns"), 2);
    header.put(QStringLiteral("Array1:NumberOfRows"), m);
    header.put(QStringLiteral("Array1:ColumnNames"), QStringLiteral("ID,Type"));
    header.put(QStringLiteral("Array1:Types"), QStringLiteral("int32,int32"));
    header.put(QStringLiteral("Array1:Units"), QStringLiteral("1,1"));
    header.put(QStringLiteral("Array2:NumberOfColumns"), 6);
    // The row count is known before writing, so no placeholder is needed.
    header.put(QStringLiteral("Array2:NumberOfRows"), static_cast<unsigned long long>(rows));
    header.put(QStringLiteral("Array2:ColumnNames"), QStringLiteral("ID,Position X,Position Y,Position Z,Time,Status"));
    header.put(QStringLiteral("Array2:Types"), QStringLiteral("int32,double,double,double,double,int32"));
    header.put(QStringLiteral("Array2:Units"), QStringLiteral("1,m,m,m,s,1"));
    header.put(QStringLiteral("Info:NumberOfParticleTypes"), m);
    for (int i = 0; i < m; ++i) {
        const QString block = QStringLiteral("Info:ParticleType%1:").arg(i + 1);
        header.put(block + QStringLiteral("Radius"), lines[std::size_t(i)].radius);
        header.put(block + QStringLiteral("Density"), 1);
        // Equal shares that add up to 1: with 4 paths each type gets 0.25.
        header.put(block + QStringLiteral("Probability"), 1.0 / m);
        header.put(block + QStringLiteral("Material"), material);
        header.put(block + QStringLiteral("AdhesionModel"), QStringLiteral("SIEVING"));
        header.put(block + QStringLiteral("Restitutions"),
                   QStringLiteral("0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0"));
    }
    TufFile tuf(QStringLiteral("trajectories.tpt"));
    tuf.setHeaderLength(1024);
    tuf.setHeader(header);
    std::FILE* out = tuf.openTyped(TufFile::writeMode, "TPT1");
    if (!out)
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
    // First table: one row per path, with the path index as both ID and type.
    for (std::int32_t i = 0; i < m; ++i) {
        writePathRaw(out, i);
        writePathRaw(out, i);
    }
    // Second table: a row takes 4 + 3 * 8 + 8 + 4 = 40 bytes. Values are written one by one, so no
    // struct padding gets between them.
    for (std::int32_t i = 0; i < m; ++i) {
        const auto& points = lines[std::size_t(i)].points;
        for (std::size_t j = 0; j < points.size(); ++j) {
            writePathRaw(out, i);
            for (double c : points[j])
                writePathRaw(out, c);
            // The point index stands in for the time, so the points of a path are one second apart
            // in the file, whatever their distance.
            writePathRaw(out, double(j));
            writePathRaw(out, std::int32_t(1));
        }
    }
    if (!tuf.close())
        throw CmdError(QString::fromStdString(tuf.getErrorMessage()));
}

// Writes each path as one curved fibre with a circular cross-section of the path's radius, in a
// non-periodic domain as large as the structure. The points are already in metres and structure
// axes, as the domain is.
void writeFibres(const std::vector<PathLine>& lines, int material, const VG& grid, double h, int release)
{
    const QString name = QStringLiteral("particlePath.tad");
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), grid.nx(), grid.ny(), grid.nz(), h,
                            {false, false, false});
    TadFile tad(name);
    // The chain stops at the first step that fails, and the loop below then writes no object.
    bool written = tad.open(0, release) && tad.setDomain(domain) &&
                   tad.setConstituentMaterials(std::vector<ConstituentMaterial>(16));
    for (std::size_t i = 0; written && i < lines.size(); ++i) {
        const auto& points = lines[i].points;
        if (points.empty())
            continue;
        CurvedFiberTAD fibre(Flat, Flat,
                             std::make_unique<CircularFiberProfile>(lines[i].radius));
        // Starts at 1 because a segment joins a point to its predecessor: n points give n - 1
        // segments.
        for (std::size_t j = 1; j < points.size(); ++j)
            fibre.addSegment(Vec3<double>(points[j - 1][0], points[j - 1][1], points[j - 1][2]),
                             Vec3<double>(points[j][0], points[j][1], points[j][2]));
        written = tad.writeObject(fibre, static_cast<unsigned char>(material), false);
    }
    // close() stands first in the condition so that it runs even when an earlier write failed. The
    // message built here is used when the file object has none of its own.
    if (!tad.close() || !written)
        throw CmdError(tad.getErrorMessage().isEmpty()
                           ? QStringLiteral("Error while writing file '") + QDir::current().absoluteFilePath(name) +
                                 QStringLiteral("'.")
                           : tad.getErrorMessage());
}

}  // namespace

LacuvarPathCmd::LacuvarPathCmd() : m_materialSelection(std::make_unique<MaterialAnalysisChoice>())
{
    m_materialSelection->analyzeMode = QStringLiteral("Pore");
}

LacuvarPathCmd::~LacuvarPathCmd() = default;

bool LacuvarPathCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    // One flag per material ID; with no flag set there would be nothing for a path to run through.
    bool mask[16];
    m_materialSelection->selectionMask(mask);
    if (std::none_of(mask, mask + 16, [](bool b) { return b; })) {
        m_errorMessage = QStringLiteral("No material selected for analysis or selected material not found.");
        return false;
    }
    return true;
}

bool LacuvarPathCmd::checkParameters()
{
    // The cast turns a negative direction into a very large unsigned number, so one comparison
    // rejects both ends: -1 becomes 4294967295 with 32-bit integers. Later code uses the direction
    // as an array index.
    if (static_cast<unsigned>(m_direction) > 2u) {
        m_errorMessage = QStringLiteral("Direction has to be 0, 1 or 2.");
        return false;
    }
    if (m_numberOfPaths < 1) {
        m_errorMessage = QStringLiteral("Number of Paths must be 1 or larger.");
        return false;
    }
    return m_materialSelection->check(m_errorMessage);
}

bool LacuvarPathCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    m_materialSelection->read(map, release);
    // Maps up to Release2012R2 use another key for the result file, and periodicity and diameter
    // limit are not read from them. They are reset explicitly, so that values from an earlier read
    // do not survive.
    if (release <= Release2012R2) {
        setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
        m_periodic = {false, false, false};
        m_diameterMode = 0;
        m_diameter = 0.0;
    } else {
        setResultFileName(map.getString(QStringLiteral("ResultFileName"), QString()));
        m_periodic = {map.getBool(QStringLiteral("PeriodicX"), false), map.getBool(QStringLiteral("PeriodicY"), false),
                      map.getBool(QStringLiteral("PeriodicZ"), false)};
        m_diameterMode = map.getInt(QStringLiteral("DiameterMode"), 0);
        m_diameter = map.getDouble(QStringLiteral("Diameter"), 0.0);
    }
    m_direction = map.getInt(QStringLiteral("Direction"), 2);
    m_numberOfPaths = map.getInt(QStringLiteral("NumberOfPaths"), 1);
    // "PathColor" and "PathMaterial" of older maps no longer mean anything.
    m_highRes = map.getBool(release < Release2014 ? QStringLiteral("NewAlgorithm") : QStringLiteral("HighRes"), false);
    m_saveIntermediateData = map.getBool(QStringLiteral("SaveIntermediateData"), false);
    return true;
}

// Writes the newer key names, for example HighRes rather than NewAlgorithm, even if the values
// were read from an older map.
bool LacuvarPathCmd::writeParameters(SettingsMap& map)
{
    m_materialSelection->write(map);
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("PeriodicX"), m_periodic[0]);
    map.put(QStringLiteral("PeriodicY"), m_periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), m_periodic[2]);
    map.put(QStringLiteral("DiameterMode"), m_diameterMode);
    map.put(QStringLiteral("Diameter"), m_diameter, QStringLiteral("m"));
    map.put(QStringLiteral("Direction"), m_direction);
    map.put(QStringLiteral("NumberOfPaths"), m_numberOfPaths);
    map.put(QStringLiteral("HighRes"), m_highRes);
    map.put(QStringLiteral("SaveIntermediateData"), m_saveIntermediateData);
    return true;
}

// Walks through the path voxels from the outlet layer back to the inlet, then reverses the points
// and scales them to metres. The grid is in the finder's axes, with the flow along z, and has a
// margin of one cell, which is why indices are shifted by 1. An empty result means that the grid
// is too thin or that its outlet layer holds no path voxel.
std::vector<std::array<double, 3>> LacuvarPathCmd::centreLine(VG& grid, int direction, bool highRes,
                                                              double voxelLength)
{
    std::vector<std::array<double, 3>> points;
    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    if (nz <= 2)
        return points;
    // nz - 2 is the last layer inside the margin. The first non-zero voxel found there, row by
    // row, is the start.
    int cx = -1, cy = -1, cz = nz - 2;
    for (int y = 0; y < ny && cx < 0; ++y)
        for (int x = 0; x < nx; ++x)
            if (grid.get(x, y, cz) != 0) {
                cx = x;
                cy = y;
                break;
            }
    if (cx < 0)
        return points;
    const auto perm = pathPermutation(direction);
    // In high resolution two grid cells span one voxel along an axis, so an index difference of 2
    // is a distance of 1 voxel.
    const double scale = highRes ? 0.5 : 1.0;
    const auto& table = PercolationPathFinder::neighbourTable();
    // Each pass marks the current voxel with 2 and moves on only to a voxel that still holds 1. No
    // voxel is entered twice, so the loop ends. With several candidates, the order of the
    // neighbour table decides.
    for (;;) {
        grid.set(cx, cy, cz, 2);
        const int c[3] = {cx, cy, cz};
        // Undoes the axis swap: the coordinate of grid axis k is stored at structure axis perm[k].
        // For direction 0, cell (3, 5, 7) in normal resolution gives p = (6, 4, 2).
        std::array<double, 3> p{};
        for (int k = 0; k < 3; ++k)
            p[std::size_t(perm[std::size_t(k)])] = (c[k] - 1) * scale;
        points.push_back(p);
        bool moved = false;
        for (const auto& d : table) {
            const int x = cx + d[0], y = cy + d[1], z = cz + d[2];
            if (grid.contains(x, y, z) && grid.get(x, y, z) == 1) {
                cx = x;
                cy = y;
                cz = z;
                moved = true;
                break;
            }
        }
        if (!moved)
            break;
    }
    // The walk began at the outlet, while callers expect the points from inlet to outlet.
    std::reverse(points.begin(), points.end());
    // In normal resolution the half voxel moves a point from the voxel's corner to its centre:
    // index 1 has p = 0 and ends at 0.5 * voxelLength. High resolution coordinates are scaled
    // without that shift.
    for (auto& p : points)
        for (double& c : p)
            c = highRes ? c * voxelLength : (c + 0.5) * voxelLength;
    // Voxel centres lie half a voxel inside the domain, so the line is extended to both faces.
    // With nz = 12 the start layer is 10, its point lies at 9.5 voxel lengths, and the added end
    // point at 10. front() and back() are valid because the walk stores at least its start voxel.
    if (!highRes) {
        const std::size_t flow = std::size_t(direction);
        auto first = points.front();
        first[flow] = 0.0;
        auto last = points.back();
        last[flow] += 0.5 * voxelLength;
        points.insert(points.begin(), first);
        points.push_back(last);
    }
    return points;
}

bool LacuvarPathCmd::run()
{
    TS& core = TS::instance();
    const VG* structure = core.getVG();
    if (!structure) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    ProgressScope level(QStringLiteral("Calculating Particle Paths"), m_numberOfPaths);
    // The output files below are opened by bare names, so the current folder has to be set before
    // the first of them is written.
    QDir::setCurrent(getResultFolder());
    // Tubes are marked in this copy; the structure in memory stays as it is.
    VG work(*structure);
    const double h = core.getVoxelLength();

    bool mask[16];
    m_materialSelection->selectionMask(mask);
    // IDs that are both selected and present in the structure; the finder may pass through these.
    std::vector<int> poreIDs;
    for (int id = 0; id < 16; ++id)
        if (mask[id] && structure->voxelCount(id) > 0)
            poreIDs.push_back(id);
    // Takes the lowest ID without voxels: if 0, 1 and 2 are in use, it is 3. It is not among
    // poreIDs, so a marked tube is closed for later paths. If all 16 IDs are in use, no mark is
    // possible and the command throws.
    int freeID = -1;
    for (int id = 0; id < 16 && freeID < 0; ++id)
        if (structure->voxelCount(id) == 0 && std::find(poreIDs.begin(), poreIDs.end(), id) == poreIDs.end())
            freeID = id;
    if (freeID < 0)
        throw CmdError(QStringLiteral("No free MaterialID to mark the path."));

    QStringList cells{QStringLiteral("Path No"), QStringLiteral("Maximum Particle Diameter [&micro;m] "),
                      QStringLiteral("Maximum Particle Diameter [Voxels]"), QStringLiteral("Path Length [&micro;m]"),
                      QStringLiteral("Path Length [Voxels]")};
    std::vector<double> diameters, lengths;
    std::vector<PathLine> lines;
    bool cancelled = false;
    for (int k = 1; k <= m_numberOfPaths; ++k) {
        double r = 0.0, len = 0.0;
        PathLine line;
        {
            // Built anew for every path, because work has changed since the previous one. The
            // inner block destroys the finder, and its path grid is used only while it exists.
            PercolationPathFinder finder(work, m_direction, m_periodic, poreIDs, m_highRes);
            finder.setMaxDiameter(m_diameterMode != 0 ? 1 : 0, m_diameter);
            // Marks the tube in work with freeID and returns radius and length in voxels. A false
            // return is treated as a cancelled run, not as a missing path.
            if (!finder.percolationPath(work, freeID, r, len)) {
                cancelled = true;
                break;
            }
            // A radius of 0 means that no path was found. Its table row is still written, with
            // zeros, but it adds no line to the trajectories and fibres.
            if (r <= 0.0)
                len = 0.0;
            // Has to come before centreLine, which overwrites the 1s along the path with 2s in the
            // same grid.
            if (m_saveIntermediateData && r > 0.0) {
                VolumeFileTST file(QStringLiteral("centerline_particle%1.tst").arg(k));
                file.setConstituentMaterials(VolumeFileTST::MaterialList{});
                if (!file.writeStructure(finder.pathGrid(), h))
                    throw CmdError(QStringLiteral("Could not open file '") +
                                   QDir::current().absoluteFilePath(QStringLiteral("centerline_particle%1.tst").arg(k)) +
                                   QStringLiteral("' for writing."));
            }
            if (r > 0.0)
                line.points = centreLine(finder.pathGrid(), m_direction, m_highRes, h);
        }
        // From voxels to metres. With r = 3 and h = 1e-6 the row shows a diameter of 6 micrometres
        // and 6 voxels.
        line.radius = r * h;
        cells << QString::number(k) << QString::number(2.0 * r * h * 1e6, 'g', 6) << QString::number(2.0 * r, 'g', 6)
              << QString::number(len * h * 1e6, 'g', 6) << QString::number(len, 'g', 6);
        diameters.push_back(2.0 * r * h);
        lengths.push_back(len * h);
        if (r > 0.0)
            lines.push_back(std::move(line));
        if (isProgressCancelled()) {
            cancelled = true;
            break;
        }
        ProgressData::instance().setValue(k);
    }
    // A cancelled run returns before the result structure and the report are written.
    if (cancelled) {
        m_errorMessage = QStringLiteral("Canceled.");
        return false;
    }

    // The counts have to reflect the tubes marked in the loop. The file name then carries a hash
    // of the marked grid.
    work.gatherStatistics();
    const QString resultFile = QStringLiteral("result%1.tst").arg(work.structureHash(h));
    {
        VolumeFileTST file(resultFile);
        VolumeFileTST::MaterialList materials;
        const auto present = core.getConstituentMaterials();
        for (std::size_t id = 0; id < materials.size() && id < present.size(); ++id)
            materials[id] = present[id];
        ConstituentMaterial undefined;
        undefined.materialType = 3;
        undefined.hasSolid = 0;
        undefined.hasFluid = 0;
        undefined.solidName = QStringLiteral("Undefined");
        undefined.fluidName = QStringLiteral("Undefined");
        undefined.information.clear();
        // Comes after the copy loop, so it replaces whatever entry the structure's own materials
        // had for the free ID.
        materials[std::size_t(freeID)] = undefined;
        file.setConstituentMaterials(materials);
        if (!file.writeStructure(work, h))
            throw CmdError(QStringLiteral("Could not open file '") + QDir::current().absoluteFilePath(resultFile) +
                           QStringLiteral("' for writing."));
    }
    saveResultStructure();

    SettingsMap resultMap;
    resultMap.put(QStringLiteral("Diameter"), joinNumbers(diameters), QStringLiteral("m"));
    resultMap.put(QStringLiteral("Length"), joinNumbers(lengths), QStringLiteral("m"));
    resultMap.put(QStringLiteral("ResultFile"), resultFile);
    resultMap.put(QStringLiteral("TrajectoriesFile"), QStringLiteral("trajectories.tpt"));
    resultMap.put(QStringLiteral("Direction"), m_direction);
    resultMap.put(QStringLiteral("PathMaterialID"), freeID);
    if (m_saveIntermediateData)
        resultMap.put(QStringLiteral("Intermediate"), QStringLiteral("centerline_particle1.tst"));

    QString report = QStringLiteral("<h3> Particle Paths </h3>");
    // One header row plus one row per path, five cells each. This fits the cells list because
    // every completed pass of the loop adds exactly five.
    report += makeHtmlTable(m_numberOfPaths + 1, 5, cells, false, 1, 5);
    report += QStringLiteral("<br><br>");
    // Becomes the smallest diameter in voxels, capped at 10: diameters of 12 and 4 voxels give q =
    // 4 and thus the warning. In high resolution mode the warning is left out.
    double q = 10.0;
    for (double d : diameters)
        q = std::min(q, d / h);
    if (q <= 5.0 && !m_highRes) {
        report += QStringLiteral("<b>Warning:</b><br>") + kPathWarning + QStringLiteral("<br><br>");
        messageBoxWarning(nullptr, QStringLiteral("Percolation Path"), kPathWarning);
    }
    // The marked tubes are in the result structure, not in a fixed file name.
    report += QStringLiteral("A file showing the calculated paths has been stored in %1.<br>").arg(resultFile);

    logDebug("Number of Particles with a radius larger than zero: %u.\n", unsigned(lines.size()));
    if (!lines.empty()) {
        writeTrajectories(lines, freeID);
        writeFibres(lines, freeID, *structure, h, getRelease());
    }
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
