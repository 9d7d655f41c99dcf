/*
 * Calculates for each voxel the distance to the nearest feature voxel and writes it row by row
 * into a .dst file. The settings are reduced to a background mode with IDs, which featureMask()
 * turns into the 16-entry table used by both checkPreconditions() and run(). run() solves on the
 * structure's own grid or, for HighRes or Signed, on the half-voxel grid from buildFineGrid(); for
 * Signed, clearInterior() first strips that grid to the feature surface and returns the flags that
 * decide the sign. Header entries are put before a file is opened, rows follow, and the close
 * comes last.
 */
#include "modules/poreanalysis/commands/LacuvarEDTCmd.h"

#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/results/Release.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

// Header of a distance-map file; the caller opens it.
void putDistanceHeader(TufFile& file, std::int32_t hash, int nx, int ny, int nz, double voxelLength, bool highRes,
                       bool isSigned)
{
    file.put("StructureHash", hash);
    file.put("Nx", std::int32_t(nx));
    file.put("Ny", std::int32_t(ny));
    file.put("Nz", std::int32_t(nz));
    // Ten significant digits in the C locale, so the decimal mark is a point whatever the system
    // language.
    file.put("VoxelLength", QString::number(voxelLength, 'g', 10).toStdString());
    // One image with one scalar per grid node, stored as double: these entries have to agree with
    // the rows that writeRow() appends.
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "EuclideanDistanceTransform");
    file.put("EntriesOfImages", "1");
    file.put("Image1:Meaning", "scalar");
    file.put("Image1:Names", "EuclideanDistanceTransform");
    file.put("Image1:Types", "double");
    file.put("Image1:Grids", "center");
    file.put("Image1:Units", "voxel");
    file.put("Info:HighRes", highRes ? "1" : "0");
    file.put("Info:Signed", isSigned ? "1" : "0");
}

// Called after putDistanceHeader() has filled the entries. The stream stays tied to the TufFile
// and is ended through closeDistanceFile(), not with fclose().
std::FILE* openDistanceFile(TufFile& file)
{
    std::FILE* stream = file.openTyped(TufFile::writeMode, "DST1");
    if (!stream)
        throw CmdError(QString::fromStdString(file.getErrorMessage()));
    return stream;
}

// Appends one row along x as raw doubles in the machine's byte order. A short count, as on a full
// disk, ends the run with an exception instead of leaving a map that lacks values.
void writeRow(std::FILE* stream, const std::vector<double>& row, const QString& path)
{
    if (std::fwrite(row.data(), sizeof(double), row.size(), stream) != row.size())
        throw CmdError(QStringLiteral("Error while writing file '") + path + QStringLiteral("'."));
}

// Buffered data may reach the disk as late as the close, so a failure here counts as a write error
// even if each fwrite() succeeded.
void closeDistanceFile(TufFile& file)
{
    if (!file.close())
        throw CmdError(QString::fromStdString(file.getErrorMessage()));
}

}  // namespace

// Translates the keys of the different releases into the same members, so that the later steps
// need no release test. A missing switch reads as false, and a missing BackgroundMode gives an
// empty mode, which checkParameters() rejects.
bool LacuvarEDTCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    setResultFileName(map.getString(release < Release2015 ? QStringLiteral("FileName") : QStringLiteral("ResultFileName"),
                                    QString()));
    m_signed = map.getBool(QStringLiteral("Signed"), false);
    m_highRes = map.getBool(QStringLiteral("HighRes"), false);
    m_periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    m_periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    m_periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    m_saveIntermediate = map.getBool(QStringLiteral("SaveIntermediateData"), false);
    m_mode = release < Release2015 ? QStringLiteral("GivenID") : map.getString(QStringLiteral("BackgroundMode"), QString());
    // The list is filled by appending, so a second read into the same object would otherwise keep
    // the earlier IDs.
    m_backgroundIDs.clear();
    if (m_mode == QLatin1String("GivenID")) {
        if (release >= Release2015) {
            for (std::int32_t id : map.getIntVector(QStringLiteral("BackgroundID")))
                m_backgroundIDs.push_back(id);
        } else if (release < Release2014) {
            // Below Release2014 no key is consulted: ID 0 alone is background.
            m_backgroundIDs = {0};
        } else {
            // Materials lists the features, the opposite of BackgroundID, so the list is inverted:
            // {1, 2} gives the background 0, 3, 4 and so on to 15. IDs outside 0 to 15 would index
            // past the table and are skipped, and duplicates fall together. A missing key makes
            // all 16 IDs background, which checkPreconditions() then refuses because no feature is
            // left.
            std::array<bool, 16> listed{};
            if (map.contains(QStringLiteral("Materials")))
                for (std::int32_t id : map.getIntVector(QStringLiteral("Materials")))
                    if (id >= 0 && id < 16)
                        listed[std::size_t(id)] = true;
            for (int id = 0; id < 16; ++id)
                if (!listed[std::size_t(id)])
                    m_backgroundIDs.push_back(id);
        }
    }
    return true;
}

// Writes the same key names whatever release was read, with the background already resolved: an
// input with Materials {1, 2} comes out as GivenID with the 14 other IDs in BackgroundID. The list
// is left out in Pore mode, where featureMask() does not use it.
bool LacuvarEDTCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("Signed"), m_signed);
    map.put(QStringLiteral("HighRes"), m_highRes);
    map.put(QStringLiteral("PeriodicX"), m_periodic[0]);
    map.put(QStringLiteral("PeriodicY"), m_periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), m_periodic[2]);
    map.put(QStringLiteral("SaveIntermediateData"), m_saveIntermediate);
    map.put(QStringLiteral("BackgroundMode"), m_mode);
    if (m_mode == QLatin1String("GivenID"))
        map.put(QStringLiteral("BackgroundID"), std::vector<std::int32_t>(m_backgroundIDs.begin(), m_backgroundIDs.end()));
    return true;
}

// Needs the parameters to be read first, since the mask and the signed test depend on them. The ID
// list is tested before the counting because featureMask() skips IDs outside 0 to 15 without a
// word.
bool LacuvarEDTCmd::checkPreconditions()
{
    VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    if (m_mode == QLatin1String("GivenID")) {
        if (m_backgroundIDs.empty()) {
            m_errorMessage = QStringLiteral("No background material selected.");
            return false;
        }
        for (int id : m_backgroundIDs)
            if (id < 0 || id > 15) {
                m_errorMessage = QStringLiteral("Background material ID %1 is outside the material IDs 0 to 15.").arg(id);
                return false;
            }
    }
    // Without a feature voxel the distance map holds only its sentinels.
    vg->gatherStatistics();
    const std::array<bool, 16> mask = featureMask();
    std::uint64_t features = 0;
    for (int id = 0; id < 16; ++id)
        if (mask[std::size_t(id)])
            features += vg->voxelCount(id);
    if (features == 0) {
        m_errorMessage = QStringLiteral("The structure has no solid voxel: distances are not defined.");
        return false;
    }
    // All solid and periodic everywhere: the signed map measures to a surface
    // that does not exist, so every distance would be a sentinel.
    const std::uint64_t voxels = std::uint64_t(vg->nx()) * std::uint64_t(vg->ny()) * std::uint64_t(vg->nz());
    // One open axis is enough to pass: clearInterior() treats its end faces as surface, so even a
    // fully solid structure then has distances. The voxel count is multiplied in 64 bits, as 2000
    // voxels per axis already make 8,000,000,000.
    if (m_signed && features == voxels && m_periodic[0] && m_periodic[1] && m_periodic[2]) {
        m_errorMessage = QStringLiteral("The structure has no pore voxel and is periodic on every axis: signed "
                                        "distances are not defined.");
        return false;
    }
    return true;
}

// Any other mode has to stop here: featureMask() treats everything except Pore as a list of IDs,
// and with an empty list it would call all 16 IDs features.
bool LacuvarEDTCmd::checkParameters()
{
    if (m_mode != QLatin1String("GivenID") && m_mode != QLatin1String("Pore")) {
        m_errorMessage = QStringLiteral("The 'BackgroundMode' must be 'GivenID' or 'Pore'.");
        return false;
    }
    return true;
}

// Starts with all IDs as features and clears the background ones, so an ID that nobody mentions is
// a feature. The list {0, 3} gives false at 0 and 3 and true at the other 14. In Pore mode the IDs
// are looked up in the structure at the time of the call.
std::array<bool, 16> LacuvarEDTCmd::featureMask() const
{
    std::array<bool, 16> mask;
    mask.fill(true);
    if (m_mode == QLatin1String("Pore")) {
        for (int id : structurePoreIDs())
            if (id >= 0 && id < 16)
                mask[std::size_t(id)] = false;
    } else {
        for (int id : m_backgroundIDs)
            if (id >= 0 && id < 16)
                mask[std::size_t(id)] = false;
    }
    return mask;
}

// For n = 4 an open axis has the nodes 0 to 8, with voxel centres at 1, 3, 5 and 7 and a face at
// either end. A periodic axis has the nodes 0 to 7; storing node 8 as well would make the period
// one step too long.
std::array<int, 3> LacuvarEDTCmd::ringSizes(const VG& coarse) const
{
    const int n[3] = {coarse.nx(), coarse.ny(), coarse.nz()};
    std::array<int, 3> sizes{};
    for (int a = 0; a < 3; ++a)
        sizes[std::size_t(a)] = m_periodic[a] ? 2 * n[a] : 2 * n[a] + 1;
    return sizes;
}

// A node is a feature if at least one voxel touching it is, so the features own their faces, edges
// and corners. The centre of a background voxel beside a feature is therefore one half step from
// it, 0.5 voxel lengths, where the distance between the two centres would be 1.
void LacuvarEDTCmd::buildFineGrid(const VG& coarse, const std::array<bool, 16>& mask, VG& fine) const
{
    const int n[3] = {coarse.nx(), coarse.ny(), coarse.nz()};
    // A periodic axis of n voxels has period 2n on the half-voxel grid: its
    // face node 2n is node 0 again, so the grid stops before it and the
    // distance map and the sign step wrap with the domain's own period.
    const std::array<int, 3> m = ringSizes(coarse);
    fine.resize(m[0], m[1], m[2]);
    // Per axis and fine index, the (up to two) coarse voxels whose closure
    // holds the fine node: an odd index lies inside voxel (f - 1) / 2, an
    // even one on the face between f / 2 - 1 and f / 2.
    std::array<std::vector<std::array<int, 2>>, 3> touching;
    for (int a = 0; a < 3; ++a) {
        touching[std::size_t(a)].resize(std::size_t(2 * n[a] + 1));
        for (int f = 0; f <= 2 * n[a]; ++f)
            for (int bit = 0; bit < 2; ++bit) {
                // floor() on a double is needed because integer division turns -1 / 2 into 0 and
                // would lose the step across the lower face. For n = 4, f = 5 gives voxel 2 twice,
                // f = 4 gives 2 and 1, and f = 0 gives 0 and -1. That -1 becomes 3 on a periodic
                // axis and 0 on an open one, where f = 8 likewise falls back from 4 to 3.
                int c = int(std::floor((f - bit) / 2.0));
                if (m_periodic[a])
                    c = c < 0 ? c + n[a] : (c >= n[a] ? c - n[a] : c);
                else
                    c = c < 0 ? 0 : (c >= n[a] ? n[a] - 1 : c);
                touching[std::size_t(a)][std::size_t(f)][std::size_t(bit)] = c;
            }
    }
    const ProgressScope level(QStringLiteral("Creating high resolution structure ..."), 2 * n[2] + 1);
    for (int fz = 0; fz < m[2]; ++fz) {
        for (int fy = 0; fy < m[1]; ++fy)
            for (int fx = 0; fx < m[0]; ++fx) {
                bool feature = false;
                // The three bits of l choose between the two candidates on x, y and z. At a voxel
                // centre all eight choices are the same voxel, on a face there are two different
                // ones, on an edge four and at a corner eight. The first feature found settles the
                // node.
                for (int l = 0; l < 8 && !feature; ++l) {
                    const int x = touching[0][std::size_t(fx)][std::size_t(l & 1)];
                    const int y = touching[1][std::size_t(fy)][std::size_t((l >> 1) & 1)];
                    const int z = touching[2][std::size_t(fz)][std::size_t((l >> 2) & 1)];
                    feature = mask[coarse.get(x, y, z) & 0x0F];
                }
                fine.set(fx, fy, fz, feature ? 1 : 0);
            }
        ProgressData::instance().setValue(fz + 1);
    }
    // A periodic z stops one slice short of the full half-voxel grid.
    ProgressData::instance().setValue(2 * n[2] + 1);
    ProgressData::instance().finish();
}

// Reduces the features to their shell: a feature node whose 26 neighbours are all features loses
// its mark and gets a flag. The distance map then measures to the shell from both sides, and run()
// negates the flagged nodes. An isolated feature voxel has 27 feature nodes, of which just the
// centre is interior; it lies one half step from the shell and ends up as -0.5.
std::vector<unsigned char> LacuvarEDTCmd::clearInterior(VG& fine) const
{
    const int n[3] = {fine.nx(), fine.ny(), fine.nz()};
    // Sizes and indices are formed in 64 bits, as 1000 voxels per axis already give about
    // 8,000,000,000 nodes.
    std::vector<unsigned char> interior(std::size_t(std::int64_t(n[0]) * n[1] * n[2]), 0);
    const auto at = [&](int x, int y, int z) { return std::size_t(x + std::int64_t(n[0]) * (y + std::int64_t(n[1]) * z)); };
    // One step per slice of the full half-voxel grid, 2 nz + 1.
    const int steps = m_periodic[2] ? n[2] + 1 : n[2];
    const ProgressScope level(QStringLiteral("Creating signs ..."), steps);
    for (int z = 0; z < n[2]; ++z) {
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                if (fine.get(x, y, z) != 1)
                    continue;
                bool inner = true;
                for (int dz = -1; dz <= 1 && inner; ++dz)
                    for (int dy = -1; dy <= 1 && inner; ++dy)
                        for (int dx = -1; dx <= 1 && inner; ++dx) {
                            int p[3] = {x + dx, y + dy, z + dz};
                            for (int a = 0; a < 3 && inner; ++a) {
                                if (p[a] >= 0 && p[a] < n[a])
                                    continue;
                                // Nothing beyond an open face counts as a feature, so feature
                                // nodes on the domain border stay in the shell. A periodic axis
                                // goes on at its opposite end.
                                if (!m_periodic[a])
                                    inner = false;
                                else
                                    p[a] = p[a] < 0 ? p[a] + n[a] : p[a] - n[a];
                            }
                            inner = inner && fine.get(p[0], p[1], p[2]) == 1;
                        }
                interior[at(x, y, z)] = inner ? 1 : 0;
            }
        ProgressData::instance().setValue(z + 1);
    }
    // Clearing waits for a second pass because the test above needs the original neighbours: a
    // node set to 0 during the first pass would make the nodes beside it look like surface.
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x)
                if (interior[at(x, y, z)])
                    fine.set(x, y, z, 0);
    ProgressData::instance().setValue(steps);
    ProgressData::instance().finish();
    return interior;
}

// Expects a grid of 0 and 1, written as pore and solid. A failed write throws, so a return always
// means true.
bool LacuvarEDTCmd::writeIntermediateStructure(const VG& grid)
{
    const QString path = getResultFolder() + QLatin1Char('/') + QFileInfo(getResultName()).fileName() +
                         QStringLiteral(".tst");
    VolumeFileTST file(path);
    VolumeFileTST::MaterialList materials;
    materials[0].setPore();
    materials[1].setManualSolid();
    file.setConstituentMaterials(materials);
    if (!file.writeStructure(grid, 1.0))
        throw CmdError(QStringLiteral("Could not open file '") + path + QStringLiteral("' for writing."));
    return true;
}

// The map file is opened before the transform, so a folder that cannot be written to ends the run
// before the long calculation starts.
bool LacuvarEDTCmd::run()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    const int nx = vg->nx(), ny = vg->ny(), nz = vg->nz();
    // Every file goes by absolute path into the result folder instead of making
    // it current: the window's other threads share the process's working folder.
    const QString folder = getResultFolder();
    const QString mapName = QFileInfo(getResultName()).fileName() + QStringLiteral(".dst");
    const QString mapPath = folder + QLatin1Char('/') + mapName;
    const double voxelLength = TS::instance().getVoxelLength();

    TufFile file(mapPath);
    putDistanceHeader(file, std::int32_t(TS::instance().getStructureHash()), nx, ny, nz, voxelLength, m_highRes,
                      m_signed);
    std::FILE* stream = openDistanceFile(file);

    const std::array<bool, 16> mask = featureMask();
    const std::array<bool, 3> periodic{m_periodic[0], m_periodic[1], m_periodic[2]};
    NewDistanceMap<unsigned char> distances(getNumberOfThreads());
    std::vector<double> row(std::size_t(nx > 0 ? nx : 0));
    // Signed takes the other branch even without HighRes: the surface lies between voxel centres,
    // where this grid has no nodes.
    if (!m_highRes && !m_signed) {
        VG feature;
        feature.resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    feature.set(x, y, z, mask[vg->get(x, y, z) & 0x0F] ? 1 : 0);
        // The map holds squared distances, hence the roots below. A voxel two steps along x and
        // one along y from its nearest feature has 5 and is written as about 2.236; a feature
        // itself gets 0.
        if (!distances.compute(&feature, periodic, NonZero<unsigned char>()))
            throw CmdError(QStringLiteral("The distance transform was cancelled."));
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y) {
                for (int x = 0; x < nx; ++x)
                    row[std::size_t(x)] = std::sqrt(double(distances.get(x, y, z)));
                writeRow(stream, row, mapPath);
            }
        if (m_saveIntermediate)
            writeIntermediateStructure(feature);
    } else {
        VG fine;
        buildFineGrid(*vg, mask, fine);
        std::vector<unsigned char> interior;
        if (m_signed)
            interior = clearInterior(fine);
        if (!distances.compute(&fine, periodic, NonZero<unsigned char>()))
            throw CmdError(QStringLiteral("The distance transform was cancelled."));
        const int fx = fine.nx(), fy = fine.ny(), fz = fine.nz();
        // Without Signed the flags are empty and the sign is always +1. The index formula has to
        // match the one in clearInterior().
        const auto sign = [&](int x, int y, int z) {
            return !interior.empty() && interior[std::size_t(x + std::int64_t(fx) * (y + std::int64_t(fy) * z))]
                       ? -1.0
                       : 1.0;
        };
        if (m_saveIntermediate) {
            // The files show the whole half-voxel grid, 2n + 1 nodes on every
            // axis; a periodic axis repeats node 0 as its last node.
            const int full[3] = {2 * nx + 1, 2 * ny + 1, 2 * nz + 1};
            // An open axis has 2n + 1 nodes and never wraps; with the 2n nodes of a periodic axis,
            // index 2n becomes 0.
            const auto wrap = [](int f, int size) { return f < size ? f : f - size; };
            VG hashed;
            hashed.resize(full[0], full[1], full[2]);
            for (int z = 0; z < full[2]; ++z)
                for (int y = 0; y < full[1]; ++y)
                    for (int x = 0; x < full[0]; ++x)
                        hashed.set(x, y, z, fine.get(wrap(x, fx), wrap(y, fy), wrap(z, fz)));
            writeIntermediateStructure(hashed);
            hashed.gatherStatistics();
            const QString path = folder + QStringLiteral("/intermediate.dst");
            TufFile intermediate(path);
            // This map describes the half-voxel grid itself, so its unit is the node spacing: the
            // voxel length is 1.0 and the values are not halved as they are for the main map.
            putDistanceHeader(intermediate, std::int32_t(hashed.structureHash(1.0)), full[0], full[1], full[2], 1.0,
                              m_highRes, m_signed);
            std::FILE* out = openDistanceFile(intermediate);
            std::vector<double> fineRow(static_cast<std::size_t>(full[0]), 0.0);
            for (int z = 0; z < full[2]; ++z)
                for (int y = 0; y < full[1]; ++y) {
                    for (int x = 0; x < full[0]; ++x) {
                        const int wx = wrap(x, fx), wy = wrap(y, fy), wz = wrap(z, fz);
                        fineRow[std::size_t(x)] = std::sqrt(double(distances.get(wx, wy, wz))) * sign(wx, wy, wz);
                    }
                    writeRow(out, fineRow, path);
                }
            closeDistanceFile(intermediate);
        }
        // Half-voxel steps: halve to voxel lengths.
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y) {
                // The centre of voxel x is node 2x + 1, at most 2n - 1, which exists on open and
                // periodic axes alike. A squared node distance of 9 gives 0.5 * 3 = 1.5 voxel
                // lengths.
                for (int x = 0; x < nx; ++x)
                    row[std::size_t(x)] = 0.5 * std::sqrt(double(distances.get(2 * x + 1, 2 * y + 1, 2 * z + 1))) *
                                          sign(2 * x + 1, 2 * y + 1, 2 * z + 1);
                writeRow(stream, row, mapPath);
            }
    }
    // Closed before the result file names it, so that the entry refers to a finished map.
    closeDistanceFile(file);

    saveResultStructure();
    SettingsMap resultMap;
    resultMap.put(QStringLiteral("DistanceMapFile"), mapName);
    return writeResultFile(resultMap, QString());
}

}  // namespace tessaro
