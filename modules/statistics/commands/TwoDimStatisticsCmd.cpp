/*
 * Projects the structure along each chosen axis onto a two-dimensional map of grammage, solid
 * volume fraction or object count, and summarises each map by its range, mean, deviation and
 * histogram. run() first fixes the raster length and the weights per material ID, and for object
 * counts voxelizes the objects into a label grid, because the map functions read these.
 * computeMap() then evaluates one line function per map cell in parallel. Each map may be
 * coarsened before it is written as a binary and a text file and entered into the result keys and
 * the page. run() relies on checkPreconditions() having passed, since it uses the structure and
 * the bin count untested.
 */
#include "modules/statistics/commands/TwoDimStatisticsCmd.h"

#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "core/text/TextFormat.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QFile>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

// Rows, columns and depth of a direction's map (the line runs along depth).
struct MapShape
{
    int rows, columns, depth;
};

// For a grid of 100 x 80 x 50 voxels, direction X gives 80 rows, 50 columns and lines of 100
// voxels. A direction other than X or Y is treated as Z.
MapShape shapeOf(char direction, int nx, int ny, int nz)
{
    if (direction == 'X')
        return {ny, nz, nx};
    if (direction == 'Y')
        return {nx, nz, ny};
    return {nx, ny, nz};
}

// The voxel of row r, column c at depth k.
std::array<int, 3> voxelOf(char direction, int r, int c, int k)
{
    // The assignment of row, column and depth to axes has to mirror shapeOf(). If only one of the
    // two changed, a line would run past the grid on one axis and miss voxels on another.
    if (direction == 'X')
        return {k, r, c};
    if (direction == 'Y')
        return {r, k, c};
    return {r, c, k};
}

// Texts that depend on the statistic mode, kept together so that the files, result keys and page
// agree. The pointers refer to string literals, so a copy of the struct stays valid and nothing
// has to be freed.
struct ModeNames
{
    const char* prefix;
    const char* unit;
    const char* image;
    const char* type;
    const char* heading;
    const char* textPrefix;
};

ModeNames modeNames(const QString& mode)
{
    if (mode == QLatin1String("Grammage"))
        return {"Grammage", "g/m^2", "Grammage", "double", "Grammage:", "2DStats_Grammage_"};
    if (mode == QLatin1String("SolidVolumeFraction"))
        return {"SVF", "1", "Solid Volume Fraction", "double", "Solid Volume Fraction:", "2DStats_SVF_"};
    // Reached by NumberOfObjects, the one remaining mode that checkPreconditions() lets through.
    return {"Number", "1", "Object Number", "int32", "Object Number:", "2DStats_NumOfOb_"};
}

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

}  // namespace

bool TwoDimStatisticsCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    // Older blocks are converted here rather than by StatisticsMaterials::read(), because their
    // material selection is stored as flags. Every ID becomes a manual solid, with densities taken
    // from the block only for Release2014 and 0 for earlier releases.
    if (release < Release2015) {
        m_materials.temperature = 293.15;
        std::vector<double> density(16, 0.0);
        if (release == Release2014)
            density = map.getDoubleVector(QStringLiteral("Density"));
        for (std::size_t id = 0; id < 16; ++id) {
            m_materials.materials[id].setManualSolid();
            m_materials.densities[id].reset();
            // A list shorter than 16 is padded with density 0 instead of being read past its end.
            m_materials.densities[id].setValue(id < density.size() ? density[id] : 0.0);
        }
        // The old selection holds one flag per material ID, the position being the ID. Flags 0, 1,
        // 0, 1 become the ID list 1, 3. Clearing the list first keeps a second read from adding to
        // the previous selection.
        const std::vector<std::int32_t> flags =
            map.getIntVector(release == Release2014 ? QStringLiteral("Material") : QStringLiteral("Color"));
        m_materialIDs.clear();
        for (std::size_t id = 0; id < flags.size(); ++id)
            if (flags[id] != 0)
                m_materialIDs.push_back(int(id));
    } else {
        m_materials.read(map, release);
        const std::vector<std::int32_t> ids = map.getIntVector(QStringLiteral("MaterialIDs"));
        m_materialIDs.assign(ids.begin(), ids.end());
    }
    // The earliest blocks store the modes as integers: 1 selects the first name and any other
    // number the second. They have no bin count, so 10 is used. From Release2014 on the names are
    // read as they stand and are tested only in checkPreconditions().
    if (release < Release2014) {
        m_statisticMode = map.getInt(QStringLiteral("StatisticMode")) == 1 ? QStringLiteral("NumberOfObjects")
                                                                            : QStringLiteral("SolidVolumeFraction");
        m_materialMode = map.getInt(QStringLiteral("ColorMode")) == 1 ? QStringLiteral("SelectedMaterials")
                                                                       : QStringLiteral("AllMaterials");
        m_lengthMode = map.getInt(QStringLiteral("LengthMode")) == 1 ? QStringLiteral("GivenLength")
                                                                      : QStringLiteral("VoxelLength");
        m_numberOfBins = 10;
    } else {
        m_statisticMode = map.getString(QStringLiteral("StatisticMode"));
        m_materialMode = map.getString(QStringLiteral("MaterialMode"));
        m_lengthMode = map.getString(QStringLiteral("LengthMode"));
        m_numberOfBins = map.getInt(QStringLiteral("NumberOfBins"));
    }
    m_direction[0] = map.getBool(QStringLiteral("DirectionX"));
    m_direction[1] = map.getBool(QStringLiteral("DirectionY"));
    m_direction[2] = map.getBool(QStringLiteral("DirectionZ"));
    // Old blocks give the length in the unit of the voxel length, so it is divided by that of the
    // structure loaded at this moment and truncated: 1.1e-5 at a voxel length of 2e-6 gives 5
    // voxels. Without a positive voxel length the result is 0, which the GivenLength check
    // rejects.
    if (release < Release2015) {
        const double h = TS::instance().getVoxelLength();
        m_rasterLength = h > 0.0 ? static_cast<int>(map.getDouble(QStringLiteral("Length")) / h) : 0;
    } else {
        m_rasterLength = map.getInt(QStringLiteral("Length"));
    }
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    return true;
}

// Writes the newest layout whatever release was read: modes as names, the selection as an ID list
// and the length in voxels.
bool TwoDimStatisticsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("StatisticMode"), m_statisticMode, QString());
    map.put(QStringLiteral("MaterialMode"), m_materialMode, QString());
    map.put(QStringLiteral("MaterialIDs"), std::vector<std::int32_t>(m_materialIDs.begin(), m_materialIDs.end()),
            QString());
    map.put(QStringLiteral("LengthMode"), m_lengthMode, QString());
    map.put(QStringLiteral("Length"), m_rasterLength, QStringLiteral("Voxel"));
    map.put(QStringLiteral("DirectionX"), m_direction[0]);
    map.put(QStringLiteral("DirectionY"), m_direction[1]);
    map.put(QStringLiteral("DirectionZ"), m_direction[2]);
    map.put(QStringLiteral("NumberOfBins"), m_numberOfBins);
    map.put(QStringLiteral("ResultFileName"), getResultFileName(), QString());
    m_materials.write(map);
    return true;
}

// Has to precede checkPreconditions(), because the material check ends with a check of the current
// settings, which are filled here.
bool TwoDimStatisticsCmd::adjustParameters()
{
    m_materials.adjust();
    return true;
}

bool TwoDimStatisticsCmd::checkPreconditions()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    // The mode strings are compared literally throughout this class, and a name that matches none
    // would silently fall into an else branch later. Rejecting it here is what makes those
    // branches reliable.
    if (m_statisticMode != QLatin1String("Grammage") && m_statisticMode != QLatin1String("SolidVolumeFraction") &&
        m_statisticMode != QLatin1String("NumberOfObjects")) {
        m_errorMessage =
            QStringLiteral("The StatisticMode must be 'Grammage', 'SolidVolumeFraction' or 'NumberOfObjects'.");
        return false;
    }
    if (m_materialMode != QLatin1String("AllMaterials") && m_materialMode != QLatin1String("SelectedMaterials")) {
        m_errorMessage = QStringLiteral("The MaterialMode must be 'AllMaterials' or 'SelectedMaterials'.");
        return false;
    }
    if (m_lengthMode != QLatin1String("VoxelLength") && m_lengthMode != QLatin1String("GivenLength")) {
        m_errorMessage = QStringLiteral("The LengthMode must be 'VoxelLength' or 'GivenLength'.");
        return false;
    }
    // Object counts come from the analytic objects, which are voxelized anew in run(). The other
    // two modes read only the voxel grid and do not need them.
    if (m_statisticMode == QLatin1String("NumberOfObjects") && TS::instance().getTADState() == 2) {
        m_errorMessage = QStringLiteral("No analytic data in memory to analyze the number of objects.");
        return false;
    }
    if (m_lengthMode == QLatin1String("GivenLength")) {
        if (m_rasterLength < 1) {
            m_errorMessage = QStringLiteral("The raster length in voxel must be positive.");
            return false;
        }
        // A raster cell has to fit into the map of each chosen direction, so the limit is the
        // smallest extent perpendicular to any of them. For 100 x 80 x 50 voxels and X alone it is
        // min(80, 50) = 50, and a raster length of 50 still passes. The largest extent is only a
        // starting value, which stays in force if no direction is chosen.
        int limit = std::max({vg->nx(), vg->ny(), vg->nz()});
        if (m_direction[0])
            limit = std::min(limit, std::min(vg->ny(), vg->nz()));
        if (m_direction[1])
            limit = std::min(limit, std::min(vg->nx(), vg->nz()));
        if (m_direction[2])
            limit = std::min(limit, std::min(vg->nx(), vg->ny()));
        if (limit < m_rasterLength) {
            m_errorMessage =
                QStringLiteral("The raster length must be smaller than the minimal perpendicular domain size in voxel.");
            return false;
        }
    }
    // Fewer bins would put every value into bin -1.
    if (m_numberOfBins < 1) {
        m_errorMessage = QStringLiteral("The NumberOfBins must be at least 1.");
        return false;
    }
    return m_materials.check(*vg, m_errorMessage);
}

// Fills the two lookup tables that the line functions read for every voxel, so that no name
// comparison or list search happens inside the loops. It has to run before the first map is
// computed, and again if the modes, the selection or the voxel length change.
void TwoDimStatisticsCmd::prepareWeights(double voxelLength)
{
    const bool all = m_materialMode == QLatin1String("AllMaterials");
    auto selected = [&](int id) { return std::find(m_materialIDs.begin(), m_materialIDs.end(), id) != m_materialIDs.end(); };
    const std::vector<int> pores = structurePoreIDs();
    for (int id = 0; id < 16; ++id) {
        const bool pore = std::find(pores.begin(), pores.end(), id) != pores.end();
        // With all materials, every ID that is not a pore weighs 1. With a selection only the
        // listed IDs weigh 1, so a pore ID on the list is counted like any other.
        m_solid[std::size_t(id)] = all ? (pore ? 0.0 : 1.0) : (selected(id) ? 1.0 : 0.0);
        // Mass per area of a single voxel layer in kg/m^2: 1500 kg/m^3 times 1e-6 m is 0.0015.
        // Summing it along a line gives the grammage of that line.
        m_grammage[std::size_t(id)] =
            all || selected(id) ? m_materials.densities[std::size_t(id)].value() * voxelLength : 0.0;
    }
}

// Shared driver of the three map kinds. lineValue(row, column, depth) returns the value of one
// line and is called from several threads at once, so it may read shared data but must keep its
// working variables local.
template <class LineValue>
TwoDimStatisticsCmd::Map TwoDimStatisticsCmd::computeMap(int nx, int ny, int nz, char direction, const QString& title,
                                                        LineValue lineValue)
{
    const MapShape s = shapeOf(direction, nx, ny, nz);
    Map map(std::size_t(s.rows), std::vector<double>(std::size_t(s.columns), 0.0));
    const ProgressScope progress(title, s.rows);
    // Counts finished rows over all threads, hence atomic. Rows end in no fixed order, so the row
    // index itself would not tell the progress.
    std::atomic<int> done{0};
#pragma omp parallel for schedule(static) num_threads(std::max(1, getNumberOfThreads()))
    for (int r = 0; r < s.rows; ++r) {
        // The map has its full size before the loop starts and each row belongs to one iteration,
        // so the threads write without locking.
        std::vector<double>& row = map[std::size_t(r)];
        for (int c = 0; c < s.columns; ++c)
            row[std::size_t(c)] = lineValue(r, c, s.depth);
        const int finished = ++done;
        // Only thread 0 reports, which keeps the progress display to a single caller. The number
        // it passes still includes the rows of the other threads.
        if (omp_get_thread_num() == 0)
            ProgressData::instance().setValue(finished);
    }
    return map;
}

TwoDimStatisticsCmd::Map TwoDimStatisticsCmd::computeGrammageMap(int nx, int ny, int nz, char direction, const VG& vg)
{
    return computeMap(nx, ny, nz, direction, QStringLiteral("Calculating Grammage"), [&](int r, int c, int depth) {
        double sum = 0.0;
        for (int k = 0; k < depth; ++k) {
            const std::array<int, 3> v = voxelOf(direction, r, c, k);
            // The mask keeps the low four bits of the voxel value, so the index stays within the
            // 16 table entries.
            sum += m_grammage[vg.get(v[0], v[1], v[2]) & 0x0F];
        }
        // Ten voxels of 0.0015 kg/m^2 add up to 0.015 kg/m^2, stored as 15 g/m^2.
        return sum * 1000.0;  // kg/m^2 to g/m^2
    });
}

TwoDimStatisticsCmd::Map TwoDimStatisticsCmd::computeSolidVolumeFractionMap(int nx, int ny, int nz, char direction,
                                                                           const VG& vg)
{
    return computeMap(nx, ny, nz, direction, QStringLiteral("Calculating Solid Volume Fraction"),
                      [&](int r, int c, int depth) {
                          double sum = 0.0;
                          for (int k = 0; k < depth; ++k) {
                              const std::array<int, 3> v = voxelOf(direction, r, c, k);
                              sum += m_solid[vg.get(v[0], v[1], v[2]) & 0x0F];
                          }
                          // The sum counts the weighted voxels, so the quotient lies between 0 and
                          // 1: 20 solid voxels on a line of 80 give 0.25.
                          return sum / depth;
                      });
}

TwoDimStatisticsCmd::Map TwoDimStatisticsCmd::computeObjectNumberMap(int nx, int ny, int nz, char direction,
                                                                    const VG32& labels, int labelCount)
{
    return computeMap(nx, ny, nz, direction, QStringLiteral("Calculating Numberof Objects"),
                      [&](int r, int c, int depth) {
                          // Labels already met on this line. An object that the line enters twice
                          // is counted once, and the list is local because other threads walk
                          // their own lines meanwhile.
                          std::vector<unsigned int> met;
                          for (int k = 0; k < depth; ++k) {
                              const std::array<int, 3> v = voxelOf(direction, r, c, k);
                              // Negative pair labels (shared voxels) read as huge unsigned values.
                              const unsigned int l = labels.get(v[0], v[1], v[2]);
                              // Labels run from 1 to labelCount, so the range test drops voxels
                              // without an object as well as the shared ones. Along a line with
                              // labels 0, 2, 2, 0, 1, 2 the result is 2.
                              if (l >= 1 && l <= unsigned(labelCount) && std::find(met.begin(), met.end(), l) == met.end())
                                  met.push_back(l);
                          }
                          return double(met.size());
                      });
}

// Averages square blocks of the raster length into one cell each. The map is taken by value, so
// the caller can move it in and assign the result to the same variable. The raster length must be
// at least 1, as it is a divisor here.
TwoDimStatisticsCmd::Map TwoDimStatisticsCmd::coarsenMap(Map map) const
{
    const int r = m_rasterLength;
    // Integer division drops an incomplete rest at the far edges. A map of 10 x 7 with raster
    // length 3 becomes 3 x 2, and the last row and the last column do not enter any mean.
    const std::size_t rows = map.size() / std::size_t(r);
    const std::size_t columns = map.empty() ? 0 : map[0].size() / std::size_t(r);
    Map coarse(rows, std::vector<double>(columns, 0.0));
    const double area = double(r) * double(r);
    // One coarse row per iteration: its sums have one writer.
#pragma omp parallel for schedule(static)
    for (std::int64_t a = 0; a < std::int64_t(rows); ++a)
        for (std::size_t b = 0; b < columns; ++b) {
            double sum = 0.0;
            for (int i = 0; i < r; ++i)
                for (int j = 0; j < r; ++j)
                    sum += map[std::size_t(a) * std::size_t(r) + std::size_t(i)][b * std::size_t(r) + std::size_t(j)] /
                           area;
            coarse[std::size_t(a)][b] = sum;
        }
    return coarse;
}

// Needs two passes, since the deviation is measured from the final mean. An empty map leaves all
// four results at 0.
void TwoDimStatisticsCmd::computeMapStatistics(const Map& map, double& minimum, double& maximum, double& mean,
                                               double& standardDeviation)
{
    minimum = maximum = mean = standardDeviation = 0.0;
    if (map.empty() || map[0].empty())
        return;
    const double n = double(map.size()) * double(map[0].size());
    // Starting from a real map value rather than 0 keeps the minimum right when every value is
    // above 0.
    minimum = maximum = map[0][0];
    double sum = 0.0;
    for (const auto& row : map)
        for (double v : row) {
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
            sum += v;
        }
    mean = sum / n;
    double squares = 0.0;
    for (const auto& row : map)
        for (double v : row)
            squares += (v - mean) * (v - mean);
    // Divides by the number of values, not by one less: the map is the whole population, not a
    // sample. The values 1 and 3 have mean 2 and deviation 1.
    standardDeviation = std::sqrt(squares / n);
}

// Writes the map as an image one voxel thick along the projection axis: a text header through
// TufFile, then the raw values. Object counts are stored as 32-bit integers, the other modes as
// doubles, and the declared type has to match what is written below.
bool TwoDimStatisticsCmd::writeMapFile(const Map& map, char direction, double voxelLength, const QString& folder) const
{
    const bool objects = m_statisticMode == QLatin1String("NumberOfObjects");
    const ModeNames names = modeNames(m_statisticMode);
    const QString path = folder + QStringLiteral("/2DStats_") + QLatin1Char(direction) +
                         (objects ? QStringLiteral(".num") : QStringLiteral(".tvf"));
    const auto rows = std::int32_t(map.size());
    const auto columns = std::int32_t(map.empty() ? 0 : map[0].size());
    TufFile file(path);
    // The rows and columns go back to the axes shapeOf() took them from, and the projected axis
    // gets size 1. For X that is 1 x rows x columns, for Y rows x 1 x columns and for Z rows x
    // columns x 1.
    file.put("Nx", direction == 'X' ? 1 : rows);
    file.put("Ny", direction == 'X' ? rows : direction == 'Y' ? 1 : columns);
    file.put("Nz", direction == 'Z' ? 1 : columns);
    // The edge of a map cell, which after coarsening spans several voxels of the structure.
    file.put("VoxelLength", m_rasterLength * voxelLength);
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "2DStatistics");
    file.put("EntriesOfImages", "1");
    file.put("Image1:Names", names.image);
    file.put("Image1:Units", m_statisticMode == QLatin1String("Grammage") ? "g/m^2" : "1");
    file.put("Image1:Types", names.type);
    file.put("Image1:Grids", "center");
    std::FILE* stream = file.openTyped(TufFile::writeMode, objects ? "num1" : "tvf1");
    if (!stream)
        return false;
    bool ok = true;
    // Rows run fastest, so the values follow in the order x, then y, then z for all three
    // directions. Swapping the loops would transpose the image. The first failed write ends both
    // loops.
    for (std::int32_t c = 0; c < columns && ok; ++c)
        for (std::int32_t r = 0; r < rows && ok; ++r) {
            const double v = map[std::size_t(r)][std::size_t(c)];
            if (objects) {
                const auto n = static_cast<std::int32_t>(v);
                ok = std::fwrite(&n, sizeof n, 1, stream) == 1;
            } else {
                ok = std::fwrite(&v, sizeof v, 1, stream) == 1;
            }
        }
    // The file is closed before ok is looked at, so it is also closed after a failed write, and an
    // error on closing counts as a failure.
    return file.close() && ok;
}

bool TwoDimStatisticsCmd::writeMapTextFile(const Map& map, char direction, double voxelLength,
                                           const QString& folder) const
{
    const bool objects = m_statisticMode == QLatin1String("NumberOfObjects");
    const QString path =
        folder + QLatin1Char('/') + QString::fromLatin1(modeNames(m_statisticMode).textPrefix) + QLatin1Char(direction) +
        QStringLiteral(".txt");
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    // Positions are the lower corner of each cell, measured from 0: with raster length 5 and
    // voxels of 1e-6 m, row 2 is written at 1e-5.
    const double step = m_rasterLength * voxelLength;
    for (std::size_t r = 0; r < map.size(); ++r) {
        for (std::size_t c = 0; c < map[r].size(); ++c) {
            if (objects)
                std::fprintf(file, "%le %le %u\n", double(r) * step, double(c) * step,
                             static_cast<unsigned>(std::lround(map[r][c])));
            else
                std::fprintf(file, "%le %le %le\n", double(r) * step, double(c) * step, map[r][c]);
        }
        // An empty line closes each row, so the file consists of one block per row.
        std::fprintf(file, "\n");
    }
    // The error flag has to be read before fclose(), which ends the use of the stream. Closing may
    // still fail while flushing, so both outcomes count.
    const bool ok = std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

bool TwoDimStatisticsCmd::run()
{
    const QString folder = getResultFolder();
    SettingsMap result;
    QString page;
    saveResultStructure();
    const VG& vg = *TS::instance().getVG();
    const int nx = vg.nx(), ny = vg.ny(), nz = vg.nz();
    const double h = TS::instance().getVoxelLength();
    // Voxel resolution is the same as a raster length of 1. Setting it here makes the cell size in
    // the files and the reported RasterLength right, whatever length was read.
    if (m_lengthMode == QLatin1String("VoxelLength"))
        m_rasterLength = 1;
    prepareWeights(h);

    const bool objects = m_statisticMode == QLatin1String("NumberOfObjects");
    std::unique_ptr<VG32> labels;
    int labelCount = 0;
    if (objects) {
        Domain domain;
        const Domain* core = TS::instance().getDomain();
        // The label grid gets the size and voxel length of the structure, so that labels and
        // voxels coincide. Origin and periodicity come from the current domain if there is one,
        // otherwise the defaults apply.
        domain.setByVoxelNumber(core ? core->origin : Vec3<double>{}, nx, ny, nz, h,
                                core ? core->periodic : std::array<bool, 3>{});
        labels = std::make_unique<VG32>(nx, ny, nz);
        Voxelizer voxelizer(nullptr, labels.get(), &domain, getNumberOfThreads());
        voxelizer.setOverlapCheck(0);
        // A voxel of two objects gets a negative pair label and counts for neither.
        voxelizer.setOverlapHandling(3);
        const std::vector<BaseTAD*> tads = getTadObjects();
        const std::vector<int> ids = getTadMaterialIds();
        const ProgressScope progress(QStringLiteral("Create V32"), std::int64_t(tads.size()));
        for (std::size_t i = 0; i < tads.size(); ++i) {
            ProgressData::instance().setValue(std::int64_t(i));
            // An object without an entry in the ID list counts as material 0, which avoids an
            // index past the end.
            const int id = i < ids.size() ? ids[i] : 0;
            if (m_materialMode == QLatin1String("SelectedMaterials") &&
                std::find(m_materialIDs.begin(), m_materialIDs.end(), id) == m_materialIDs.end())
                continue;
            // Only objects that are kept use up a label, so the labels stay gapless from 1 to
            // labelCount. With material IDs 1, 2, 1 and a selection of 1, the first and third
            // object get labels 1 and 2.
            ++labelCount;
            voxelizer.addToVG(tads[i], static_cast<unsigned char>(id & 0x0F), labelCount);
        }
    }
    if (objects && labelCount == 0) {
        m_errorMessage = QStringLiteral("No object with the selected color was found.");
        return false;
    }

    const ModeNames names = modeNames(m_statisticMode);
    const QString prefix = QString::fromLatin1(names.prefix);
    const QString unit = QString::fromLatin1(names.unit);
    const bool grammage = m_statisticMode == QLatin1String("Grammage");
    const int bins = m_numberOfBins;
    const char directions[3] = {'X', 'Y', 'Z'};
    for (int d = 0; d < 3; ++d) {
        if (!m_direction[d])
            continue;
        const char dir = directions[d];
        const QString dirName = QString(QLatin1Char(dir));
        Map map = grammage ? computeGrammageMap(nx, ny, nz, dir, vg)
                  : objects ? computeObjectNumberMap(nx, ny, nz, dir, *labels, labelCount)
                            : computeSolidVolumeFractionMap(nx, ny, nz, dir, vg);
        // Coarsening comes before the files and the statistics, so all of them describe the same
        // cells. A raster length of 1 would only copy the map and is skipped.
        if (m_lengthMode == QLatin1String("GivenLength") && m_rasterLength > 1)
            map = coarsenMap(std::move(map));
        // A map file that could not be written fails the run: a result file
        // naming maps that are not there would report success for a loss.
        if (!writeMapFile(map, dir, h, folder)) {
            m_errorMessage = QStringLiteral("Could not write the map file of direction ") + dirName +
                             QStringLiteral(" into '") + folder + QStringLiteral("'.");
            return false;
        }
        result.put(dirName + QStringLiteral("DirImageSize1"), static_cast<unsigned int>(map.size()),
                   QStringLiteral("voxel"));
        result.put(dirName + QStringLiteral("DirImageSize2"),
                   static_cast<unsigned int>(map.empty() ? 0 : map[0].size()), QStringLiteral("voxel"));
        if (!writeMapTextFile(map, dir, h, folder)) {
            m_errorMessage = QStringLiteral("Could not write the file '") + folder + QLatin1Char('/') +
                             QString::fromLatin1(names.textPrefix) + dirName + QStringLiteral(".txt'.");
            return false;
        }

        double minimum = 0, maximum = 0, mean = 0, deviation = 0;
        computeMapStatistics(map, minimum, maximum, mean, deviation);
        // A constant map has no range to divide, so width 1 is used. This avoids a division by
        // zero and puts every value into bin 0.
        const double width = maximum != minimum ? (maximum - minimum) / bins : 1.0;
        std::vector<double> probabilities(std::size_t(bins), 0.0);
        double values = 0.0;
        for (const auto& row : map)
            for (double v : row) {
                // Bins include their lower edge. From 0 to 1 with 4 bins, 0.3 falls into bin 1,
                // while the maximum gives 1 / 0.25 = 4 and is moved into the last bin, 3.
                const auto bin = std::min(static_cast<std::int64_t>((v - minimum) / width), std::int64_t(bins) - 1);
                probabilities[std::size_t(bin)] += 1.0;
                values += 1.0;
            }
        for (double& p : probabilities)
            p = values > 0 ? p / values : 0.0;
        // One edge more than bins, so bin k lies between edges k and k + 1. The range 0 to 1 with
        // 4 bins gives 0, 0.25, 0.5, 0.75, 1.
        std::vector<double> edges(std::size_t(bins) + 1);
        edges[0] = minimum;
        for (std::size_t k = 1; k < edges.size(); ++k)
            edges[k] = edges[k - 1] + width;
        logDebug("Direction %s: (min, max, mean, stDev) = (%le, %le, %le, %le).\n", dirName.toLatin1().constData(),
                 minimum, maximum, mean, deviation);

        result.put(prefix + QStringLiteral("MinimalValue") + dirName, minimum, unit);
        result.put(prefix + QStringLiteral("MaximalValue") + dirName, maximum, unit);
        result.put(prefix + QStringLiteral("StandardDeviation") + dirName, deviation, unit);
        result.put(prefix + QStringLiteral("HistogramProbabilities") + dirName, probabilities, QStringLiteral("1"));
        result.put(prefix + QStringLiteral("HistogramValues") + dirName, edges, unit);
        if (m_statisticMode == QLatin1String("SolidVolumeFraction"))
            result.put(prefix + QStringLiteral("MeanValue"), mean, unit);
        else
            result.put(prefix + QStringLiteral("MeanValue") + dirName, mean, unit);

        const QString end = grammage ? unitMarkupToText(QStringLiteral(" g/m%pow2<br>")) : QStringLiteral("<br>");
        page += QStringLiteral("<h3>") + dirName + QStringLiteral("-Direction ") + QString::fromLatin1(names.heading) +
                QStringLiteral("</h3>\n");
        page += QStringLiteral("The Minimal Value: ") + g6(minimum) + end;
        page += QStringLiteral("The Maximal Value: ") + g6(maximum) + end;
        page += QStringLiteral("The Mean Value: ") + g6(mean) + end;
        page += QStringLiteral("The Standard Deviation: ") + g6(deviation) + end;
        QStringList cells;
        if (grammage) {
            const QString u = QStringLiteral(" [") + unitMarkupToText(QStringLiteral("g/m%pow2")) + QStringLiteral("]");
            cells << QStringLiteral("Min. Grammage") + u << QStringLiteral("Max. Grammage") + u;
        } else {
            cells << QStringLiteral("Min. ") + prefix << QStringLiteral("Max. ") + prefix;
        }
        cells << QStringLiteral("Probability [%]");
        for (int k = 0; k < bins; ++k)
            cells << g6(edges[std::size_t(k)]) << g6(edges[std::size_t(k) + 1]) << g6(probabilities[std::size_t(k)] * 100.0);
        // The cell list has to hold three entries per row, the heading row included: 10 bins make
        // 11 rows and 33 cells.
        page += makeHtmlTable(bins + 1, 3, cells, false, 1, 5);
    }
    // The labels serve every direction, so they are released only after the loop, before the
    // result is written.
    labels.reset();
    result.put(QStringLiteral("RasterLength"), m_rasterLength, QStringLiteral("Voxel"));
    result.put(QStringLiteral("StatisticMode"), m_statisticMode, QString());
    return writeResultFile(result, page);
}

}  // namespace tessaro
