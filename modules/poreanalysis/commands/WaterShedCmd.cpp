/*
 * Divides the pore space into numbered pores and reports their volumes. computePores goes from a
 * solid/pore grid to a distance map, from its maxima to seeds and from flooded seeds to labels,
 * whose voxel counts become the pore volumes in the result map. postProcess works from that map
 * and m_postHistogram alone, without the grid, so it serves both a fresh run and a stored result.
 * run therefore copies m_histogram to m_postHistogram before calling it.
 */
#include "modules/poreanalysis/commands/WaterShedCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/errors/CmdError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "modules/statistics/distancemap/LocalMaxima.h"
#include "modules/statistics/distancemap/Watershed.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessaro {

namespace {

const QString kWatershedPostBlock = QStringLiteral("PostProcessing");
const QString kWatershedHistogramBlock = QStringLiteral("Histogram");

// Display ID of a pore label: 1..15 as they are, larger ones cycle through 1..15.
unsigned char displayID(unsigned int label)
{
    // Label 0 is no pore and must not enter the cycle. The remainder plus 1 stays within 1..15: 15
    // stays 15, 16 becomes 2, 29 becomes 15 and 30 becomes 1. Different pores can therefore share
    // a display ID, and only the 32-bit labels tell them apart.
    if (label == 0)
        return 0;
    return static_cast<unsigned char>(label < 16 ? label : label % 15 + 1);
}

}  // namespace

bool WaterShedCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry in memory to analyze.");
        return false;
    }
    // The diameter is later turned into a seed radius in voxels, for which a negative value has no
    // meaning; 0 is allowed and gives radius 0.
    if (m_minimalDiameter < 0.0) {
        m_errorMessage = QStringLiteral("The minimal pore diameter is not allowed to be negative.");
        return false;
    }
    return true;
}

bool WaterShedCmd::readParameters(SettingsMap& map)
{
    // Three parameter layouts are understood. From 2017 on the histogram lies in
    // "PostProcessing:Histogram" and reads itself; 2012R1 has no histogram block and gives only a
    // bin count; the releases otherwise covered keep the histogram keys in a "Histogram" block of
    // their own. Each branch must leave the map at the level where it found it, hence the pops
    // that match the pushes.
    const int release = getRelease();
    m_minimalDiameter = map.getDouble(QStringLiteral("MinimalPoreDiameter"), 0.0);
    m_periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    m_periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    m_periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    if (release >= Release2017) {
        setResultFileName(map.getString(QStringLiteral("ResultFileName"), QString()));
        m_writeVG32 = map.getBool(QStringLiteral("WriteVG32"), false);
        map.push(kWatershedPostBlock);
        map.push(kWatershedHistogramBlock);
        m_histogram.read(map);
        map.pop(2);
    } else if (release == Release2012R1) {
        setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
        m_writeVG32 = false;
        // Only the number of bins comes from the map here; the axes, the mode and the ranges are
        // fixed values.
        m_histogram = HistogramSettings(QStringLiteral("Volume"), QStringLiteral("RelativeCount"),
                                        QStringLiteral("Automatic"), 0.0, 1.0,
                                        map.getInt(QStringLiteral("NumberOfBins"), 0), QStringLiteral("Auto"),
                                        QStringLiteral("Auto"), 0.0, 1.0, 0.0, 1.0);
    } else {
        setResultFileName(map.getString(QStringLiteral("ResultFileName"), QString()));
        m_writeVG32 = map.getBool(QStringLiteral("WriteVG32"), false);
        map.push(kWatershedHistogramBlock);
        const QString xAxis = map.getString(QStringLiteral("HistogramXAxis"), QString());
        const QString yAxis = map.getString(QStringLiteral("HistogramYAxis"), QString());
        const QString mode = map.getString(QStringLiteral("HistogramMode"), QString());
        const double minimal = map.getDouble(QStringLiteral("MinimalValue"), 0.0);
        const double maximal = map.getDouble(QStringLiteral("MaximalValue"), 0.0);
        const int bins = map.getInt(QStringLiteral("NumberOfBins"), 0);
        map.pop(1);
        // This layout has no keys for the plot's axis ranges, so both are set to "Auto".
        m_histogram = HistogramSettings(xAxis, yAxis, mode, minimal, maximal, bins, QStringLiteral("Auto"),
                                        QStringLiteral("Auto"), 0.0, 1.0, 0.0, 1.0);
    }
    return true;
}

bool WaterShedCmd::writeParameters(SettingsMap& map)
{
    // Uses the layout that readParameters expects from release 2017 on, whatever layout was read.
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    map.put(QStringLiteral("MinimalPoreDiameter"), m_minimalDiameter, QStringLiteral("m"));
    map.put(QStringLiteral("PeriodicX"), m_periodic[0]);
    map.put(QStringLiteral("PeriodicY"), m_periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), m_periodic[2]);
    map.put(QStringLiteral("WriteVG32"), m_writeVG32);
    map.push(kWatershedPostBlock);
    map.push(kWatershedHistogramBlock);
    m_histogram.write(map);
    map.pop(2);
    return true;
}

bool WaterShedCmd::readPostProcessingParameters(SettingsMap& map)
{
    // Here the histogram block sits directly at the current level, without the "PostProcessing"
    // block around it that the run parameters have. It goes to m_postHistogram, so the options of
    // the run itself stay as they were.
    setPostProcessingFile(map.getString(QStringLiteral("PostProcessingFile"), QString()));
    map.push(kWatershedHistogramBlock);
    m_postHistogram.read(map);
    map.pop(1);
    return true;
}

bool WaterShedCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(QStringLiteral("PostProcessingFile"), getPostProcessingFile());
    map.push(kWatershedHistogramBlock);
    m_postHistogram.write(map);
    map.pop(1);
    return true;
}

bool WaterShedCmd::computePores(SettingsMap& resultMap)
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No geometry in memory to analyze.");
        return false;
    }
    const int nx = vg->nx(), ny = vg->ny(), nz = vg->nz();
    const double h = TS::instance().getVoxelLength();

    // A lookup table by material ID, so that the loop over the voxels needs one access per voxel.
    // IDs outside 0..15 are ignored, as they have no place in the table.
    std::array<bool, 16> pore{};
    for (int id : structurePoreIDs())
        if (id >= 0 && id < 16)
            pore[std::size_t(id)] = true;
    std::uint64_t poreVoxels = 0;
    for (int id = 0; id < 16; ++id)
        if (pore[std::size_t(id)])
            poreVoxels += vg->voxelCount(id);
    // Ends the command before the distance map and the label grid are allocated, as there would be
    // nothing to label.
    if (poreVoxels == 0)
        throw CmdError(QStringLiteral("Geometry does not contain any pores."));

    // Solid is 1 and pore 0, so that the NonZero predicate below picks the solid as the feature to
    // measure distances from. The grid is used twice: once the labels are set up from it, it is
    // overwritten with the display IDs.
    VG feature;
    feature.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                feature.set(x, y, z, pore[vg->get(x, y, z) & 0x0F] ? 0 : 1);

    NewDistanceMap<unsigned char> distances(getNumberOfThreads());
    if (!distances.compute(&feature, m_periodic, NonZero<unsigned char>())) {
        m_errorMessage = QStringLiteral("Cancelled!");
        return false;
    }

    // Half the diameter in voxel lengths, rounded to the nearest integer: 5.2e-6 m at a voxel
    // length of 1e-6 m is 2.6 and gives radius 3. Diameters below one voxel length give radius 0.
    const int radius = static_cast<int>(std::round(m_minimalDiameter / (2.0 * h)));
    LocalMaxima maxima(distances, m_periodic, radius);
    std::vector<unsigned int> values;
    std::vector<int> xs, ys, zs;
    int largest = 0, smallest = 0;
    // The three coordinate lists run in parallel, one entry per seed, so the size of xs is the
    // number of pores. largest is filled here and passed on to the flooding, so the search must
    // come first.
    if (!maxima.find(values, m_errorMessage, largest, smallest, xs, ys, zs))
        return false;
    const int seeds = static_cast<int>(xs.size());

    VG32 labels(nx, ny, nz);
    // Start values for the flooding: 1 marks solid, 0 a pore voxel not yet assigned, and seed k
    // gets k + 3, which keeps pore labels apart from the small marker values. The seeds are set
    // after this loop, which would otherwise erase them.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                labels.set(x, y, z, feature.get(x, y, z) == 1 ? 1u : 0u);
    for (int k = 0; k < seeds; ++k)
        labels.set(xs[std::size_t(k)], ys[std::size_t(k)], zs[std::size_t(k)], static_cast<unsigned int>(k + 3));

    Watershed flooding(distances, m_periodic, largest, seeds);
    if (!flooding.run(labels, m_errorMessage, true))
        return false;

    logDebug("Recolor VG32.\n");
    // Makes the labels the final pore numbers: 0, 1 and 2 become 0, and seed k with label k + 3
    // becomes pore k + 1. With 5 seeds the labels 3..7 turn into 1..5. The volume sum below relies
    // on this numbering.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const unsigned int l = labels.get(x, y, z);
                labels.set(x, y, z, l < 3 ? 0u : l - 2);
            }

    saveResultStructure();
    logDebug("Create VG for Visualization.\n");

    const double voxelVolume = h * h * h;
    std::vector<double> volumes(std::size_t(seeds), 0.0);
    // One pass both sums the volumes and fills the display grid. Pore l is stored at index l - 1,
    // and the range test keeps label 0, which is no pore, from reaching index -1.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const unsigned int l = labels.get(x, y, z);
                if (l >= 1 && l <= static_cast<unsigned int>(seeds))
                    volumes[l - 1] += voxelVolume;
                feature.set(x, y, z, displayID(l));
            }

    std::vector<std::int32_t> indices;
    std::vector<double> diameters;
    // The equivalent diameter is that of a sphere of the same volume, V = pi d^3 / 6 solved for d.
    // A pore of 1000 voxels of 1e-6 m has 1e-15 m^3 and a diameter of about 1.24e-5 m. Index i
    // holds pore i + 1, the number used in the label files.
    for (int i = 0; i < seeds; ++i) {
        indices.push_back(i + 1);
        diameters.push_back(std::pow(6.0 * volumes[std::size_t(i)] / 3.141592653589793, 0.3333333333333333));
    }

    // Absolute paths into the result folder instead of making it current:
    // the window's other threads share the process's working folder.
    const QString folder = getResultFolder();
    feature.gatherStatistics();
    const QString tstPath = folder + QStringLiteral("/pores.tst");
    VolumeFileTST tst(tstPath);
    VolumeFileTST::MaterialList materials;
    // In the display grid 0 stands for everything outside the pores and 1..15 for pores, so the
    // materials follow these IDs and not those of the analysed structure.
    materials[0].setManualSolid();
    for (int id = 1; id < 16; ++id)
        materials[std::size_t(id)].setPore();
    tst.setConstituentMaterials(materials);
    if (!tst.writeStructure(feature, h))
        throw CmdError(QStringLiteral("Could not open file '") + tstPath + QStringLiteral("' for writing."));

    if (m_writeVG32) {
        // Only the last part of the result name is used, so that a name with a path still lands in
        // the result folder. The label files carry the full numbers 1..seeds, not the cycled
        // display IDs.
        const QString base = folder + QLatin1Char('/') + QFileInfo(getResultName()).fileName();
        if (!labels.writeLesFile(base + QStringLiteral(".leS")))
            throw CmdError(QStringLiteral("Error while writing file '") + base + QStringLiteral(".leS'."));
        if (!labels.writeT32File(base + QStringLiteral(".t32"), h))
            throw CmdError(QStringLiteral("Error while writing file '") + base + QStringLiteral(".t32'."));
    }

    // The elements are dereferenced only if there are volumes: for an empty list min_element and
    // max_element return the end iterator. Both values then stay 0.
    double minimal = 0.0, maximal = 0.0, sum = 0.0;
    if (!volumes.empty()) {
        minimal = *std::min_element(volumes.begin(), volumes.end());
        maximal = *std::max_element(volumes.begin(), volumes.end());
    }
    for (double v : volumes)
        sum += v;
    // Without a seed there is no pore: the mean is 0, not 0/0.
    const double mean = seeds > 0 ? sum / seeds : 0.0;

    const QString cubic = QStringLiteral("m^3");
    // postProcess reads its figures back under these keys, so renaming one here means renaming it
    // there too. The minimum, maximum and mean are stored as text with 10 significant digits.
    resultMap.put(QStringLiteral("NumberOfPores"), static_cast<unsigned long long>(seeds), QString());
    resultMap.put(QStringLiteral("MinimalPoreVolume"), QString::number(minimal, 'g', 10), cubic);
    resultMap.put(QStringLiteral("MaximalPoreVolume"), QString::number(maximal, 'g', 10), cubic);
    resultMap.put(QStringLiteral("MeanPoreVolume"), QString::number(mean, 'g', 10), cubic);
    resultMap.put(QStringLiteral("PoreIndex"), indices, QString());
    resultMap.put(QStringLiteral("PoreVolume"), volumes, cubic);
    resultMap.put(QStringLiteral("EquivalentDiameter"), diameters, QStringLiteral("m"));
    return true;
}

bool WaterShedCmd::run()
{
    // The result folder exists from the start, also when the pores cannot be
    // found or the user cancels.
    getResultFolder();
    SettingsMap resultMap;
    SettingsMap postProcessingMap;
    if (!computePores(resultMap))
        return false;
    // postProcess bins with m_postHistogram, so the options of the run must be copied before the
    // call; otherwise it would use whatever that member held before.
    m_postHistogram = m_histogram;
    QString report;
    postProcess(resultMap, postProcessingMap, report);
    return writeResultFileFull(resultMap, nullptr, &postProcessingMap, report);
}

bool WaterShedCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& report)
{
    const std::vector<double> volumes = resultMap.getDoubleVector(QStringLiteral("PoreVolume"));
    const int pores = resultMap.getInt(QStringLiteral("NumberOfPores"), 0);
    const double minimal = resultMap.getDouble(QStringLiteral("MinimalPoreVolume"), 0.0);
    const double maximal = resultMap.getDouble(QStringLiteral("MaximalPoreVolume"), 0.0);
    const double mean = resultMap.getDouble(QStringLiteral("MeanPoreVolume"), 0.0);

    std::vector<double> counts, lower, upper;
    // Fills one count and one lower and upper bound per bin; the loop over the centres below
    // relies on the three lists having equal length.
    m_postHistogram.computeHistogram(counts, lower, upper, volumes);

    // Cleared first, so that nothing from an earlier evaluation remains. The options used are then
    // stored beside the plot they produced.
    postProcessingMap.clear();
    postProcessingMap.push(QStringLiteral("Parameters"));
    postProcessingMap.push(kWatershedHistogramBlock);
    m_postHistogram.write(postProcessingMap);
    postProcessingMap.pop(2);
    std::vector<double> centres(counts.size());
    // The bars are placed at the middle of their bins: one from 2e-15 to 4e-15 m^3 is drawn at
    // 3e-15.
    for (std::size_t k = 0; k < counts.size(); ++k)
        centres[k] = (lower[k] + upper[k]) / 2.0;
    // Any axis other than "Volume" is treated as the equivalent diameter, which decides both the
    // unit and the label.
    const bool volumeAxis = m_postHistogram.getXAxis() == QLatin1String("Volume");
    const QString xUnit = volumeAxis ? QStringLiteral("m^3") : QStringLiteral("m");
    postProcessingMap.push(QStringLiteral("Plots"));
    postProcessingMap.put(QStringLiteral("NumberOfPlots"), 1);
    postProcessingMap.push(QStringLiteral("Plot1"));
    postProcessingMap.put(QStringLiteral("PlotGroup"), QStringLiteral("Histogram"));
    postProcessingMap.put(QStringLiteral("PlotTitle"), QStringLiteral("Volume Histogram"));
    postProcessingMap.put(QStringLiteral("XAxisLabel"),
                          volumeAxis ? QStringLiteral("Volume") : QStringLiteral("Equivalent Diameter"));
    postProcessingMap.put(QStringLiteral("YAxisLabel"), m_postHistogram.getYAxisTitle());
    postProcessingMap.put(QStringLiteral("XAxisUnit"), xUnit);
    postProcessingMap.put(QStringLiteral("YAxisUnit"), QStringLiteral("1"));
    postProcessingMap.put(QStringLiteral("XAxisRange"), m_postHistogram.getXAxisRange());
    postProcessingMap.put(QStringLiteral("YAxisRange"), m_postHistogram.getYAxisRange());
    postProcessingMap.put(QStringLiteral("XAxisMinValue"), m_postHistogram.getXAxisMinValue());
    postProcessingMap.put(QStringLiteral("XAxisMaxValue"), m_postHistogram.getXAxisMaxValue());
    postProcessingMap.put(QStringLiteral("YAxisMinValue"), m_postHistogram.getYAxisMinValue());
    postProcessingMap.put(QStringLiteral("YAxisMaxValue"), m_postHistogram.getYAxisMaxValue());
    postProcessingMap.put(QStringLiteral("NumberOfGraphs"), 1);
    postProcessingMap.push(QStringLiteral("Graph1"));
    postProcessingMap.put(QStringLiteral("DrawStyle"), QStringLiteral("Bars"));
    postProcessingMap.put(QStringLiteral("GraphTitle"), QStringLiteral("None"));
    postProcessingMap.put(QStringLiteral("XValues"), centres);
    postProcessingMap.put(QStringLiteral("YValues"), counts);
    // Leaves "Graph1", "Plot1" and "Plots" in one go; the count must follow the number of pushes
    // above.
    postProcessingMap.pop(3);

    const QString axisWord = m_postHistogram.getXAxis();
    // The key names depend on the chosen axes: for "Volume" the bounds are stored as "MinVolume"
    // and "MaxVolume". They go into a block of their own, apart from the pore data that
    // postProcess reads.
    resultMap.push(kWatershedPostBlock);
    resultMap.put(QStringLiteral("Min") + axisWord, lower, xUnit);
    resultMap.put(QStringLiteral("Max") + axisWord, upper, xUnit);
    resultMap.put(m_postHistogram.getYAxisKey(), counts, QStringLiteral("1"));
    resultMap.pop(1);

    // The report shows 6 significant digits, fewer than the 10 kept in the result map.
    const auto six = [](double v) { return QString::number(v, 'g', 6); };
    report = QStringLiteral("Number of Pores: %1").arg(pores);
    report += QStringLiteral("<h3>The Pore Volume: </h3>");
    report += QStringLiteral("The Minimal Volume: ") + six(minimal) + QStringLiteral(" m<SUP>3</SUP><br>");
    report += QStringLiteral("The Maximal Volume: ") + six(maximal) + QStringLiteral(" m<SUP>3</SUP><br>");
    report += QStringLiteral("The Mean Volume: ") + six(mean) + QStringLiteral(" m<SUP>3</SUP>");
    report += m_postHistogram.makeHtmlReport(counts, lower, upper);
    report += QStringLiteral("<h3> File Information: </h3>");
    report += QStringLiteral("the *.leS- and *.t32-file contain the pore space with pore numbers");
    return true;
}

}  // namespace tessaro
