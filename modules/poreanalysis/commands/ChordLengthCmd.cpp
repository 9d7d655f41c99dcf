/*
 * Measures the straight runs of one material along up to thirteen ray directions and reports their
 * length distribution. computeHistograms counts the chords by their length in steps, and run turns
 * the counts into means, fraction lengths and densities in metres and stores them in the result
 * map. postProcess reads that map back by key to build the report and the plot description, so it
 * depends on the map and on the enabled directions and fractions held in the members. One
 * direction index, the row in the step table, links the per-direction arrays, while the plot flags
 * have an order of their own.
 */
#include "modules/poreanalysis/commands/ChordLengthCmd.h"

#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/NumberOfThreads.h"
#include "core/results/Release.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "modules/poreanalysis/ChordRayCaster.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace tessaro {

namespace {

// Voxel step of each direction. Rows 0 to 2 are the axes, 3 to 8 the face diagonals and 9 to 12
// the volume diagonals; readParameters, writeParameters and run rely on these limits. Of two
// opposite steps only one is listed, because a chord has the same length both ways.
const int kChordSteps[ChordLengthCmd::directionCount][3] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {-1, 1, 0}, {1, 0, 1},  {-1, 0, 1},
    {0, 1, 1},  {0, -1, 1}, {1, 1, 1},  {-1, 1, 1}, {1, -1, 1}, {1, 1, -1},
};

}  // namespace

// Derives the name and the step length of each direction from its table row. An axis gets a bare
// letter, a diagonal gets signs: (1, 0, 0) becomes X with factor 1, (-1, 1, 0) becomes -X+Y with
// factor sqrt(2). The names end up in the result map keys, so changing their form changes those
// keys.
ChordLengthCmd::ChordLengthCmd()
{
    const char letters[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < directionCount; ++i) {
        const int* d = kChordSteps[i];
        const int nonZero = (d[0] != 0) + (d[1] != 0) + (d[2] != 0);
        QString text;
        for (int axis = 0; axis < 3; ++axis) {
            if (d[axis] == 0)
                continue;
            if (nonZero > 1)
                text += QLatin1Char(d[axis] > 0 ? '+' : '-');
            text += QLatin1Char(letters[axis]);
        }
        m_directionName[std::size_t(i)] = text;
        m_stepFactor[std::size_t(i)] = std::sqrt(double(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
}

// Keys of the plot switches in flag order, which differs from the direction order;
// plotFlagDirections translates between the two and has to be changed together with this list.
const std::array<const char*, ChordLengthCmd::directionCount>& ChordLengthCmd::plotFlagKeys()
{
    static const std::array<const char*, directionCount> keys = {
        "DirectionX", "DirectionY",   "DirectionZ",   "FacePXPY",     "FacePXPZ",     "FacePYPZ",    "FaceMXPY",
        "FaceMXPZ",   "FaceMYPZ",     "VolumePXPYPZ", "VolumePXPYMZ", "VolumePXMYPZ", "VolumeMXPYPZ",
    };
    return keys;
}

// Direction index for each plot flag. Flag 4, FacePXPZ, maps to direction 5 with step (1, 0, 1),
// and flag 10, VolumePXPYMZ, maps to direction 12 with step (1, 1, -1).
const std::array<int, ChordLengthCmd::directionCount>& ChordLengthCmd::plotFlagDirections()
{
    // +X+Y, +X+Z, +Y+Z, -X+Y, -X+Z, -Y+Z, +X+Y+Z, +X+Y-Z, +X-Y+Z, -X+Y+Z.
    static const std::array<int, directionCount> directions = {0, 1, 2, 3, 5, 7, 4, 6, 8, 9, 12, 11, 10};
    return directions;
}

// Fills m_plotFlags by flag index, not by direction index. An absent switch counts as off, and an
// absent quantity stays empty, for which postProcess falls back to the cumulative curve.
bool ChordLengthCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_plotQuantity = map.getString(QStringLiteral("YAxis"), QString());
    for (int flag = 0; flag < directionCount; ++flag)
        m_plotFlags[std::size_t(flag)] = map.getBool(QLatin1String(plotFlagKeys()[std::size_t(flag)]), false);
    return true;
}

bool ChordLengthCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.put(QStringLiteral("YAxis"), m_plotQuantity);
    for (int flag = 0; flag < directionCount; ++flag)
        map.put(QLatin1String(plotFlagKeys()[std::size_t(flag)]), m_plotFlags[std::size_t(flag)]);
    return true;
}

namespace {

QString chordNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Joins a quantity and a direction name, for example ChordLengths and -X+Y to ChordLengths-X+Y.
// run writes the entries and postProcess reads them through this function, which keeps both sides
// on the same keys.
QString directionKey(const char* key, const QString& name)
{
    return QLatin1String(key) + name;
}

}  // namespace

// Works from the result map alone as far as the numbers go, without recounting chords, so the plot
// choice can change without a new computation. Which directions are printed and how the fractions
// are labelled comes from m_enabled and m_fractions, which must match the map.
bool ChordLengthCmd::postProcess(SettingsMap& resultMap, SettingsMap& plotMap, QString& report)
{
    std::array<std::vector<double>, directionCount> lengths, counts, normalized, cumulative, fractions, percentiles;
    std::array<double, directionCount> mean{};
    for (int i = 0; i < directionCount; ++i) {
        const std::size_t d = std::size_t(i);
        const QString& n = m_directionName[d];
        // run stores only the enabled directions, so a missing key is normal and gives an empty
        // vector. The later loops check sizes and need no separate test for it.
        const auto list = [&](const char* key) {
            const QString k = directionKey(key, n);
            return resultMap.contains(k) ? resultMap.getDoubleVector(k) : std::vector<double>();
        };
        lengths[d] = list("ChordLengths");
        counts[d] = list("ChordLengthDistribution");
        normalized[d] = list("NormalizedChordLengthDistribution");
        cumulative[d] = list("CumulativeChordsPerM");
        fractions[d] = list("FractionLengths");
        percentiles[d] = list("PercentileFractionLengths");
        mean[d] = resultMap.getDouble(directionKey("MediumChordLength", n), 0.0);
    }

    report.clear();
    for (int i = 0; i < directionCount; ++i) {
        const std::size_t d = std::size_t(i);
        // Entry 0 of a distribution holds the chords of infinite length. The mean and the fraction
        // lengths start at entry 1, hence the warning when entry 0 is not empty.
        if (m_enabled[d] && !counts[d].empty() && counts[d][0] > 0.0)
            report += QStringLiteral("<b> Warning: </b> %1 chords of infinite length did not count for mean chord "
                                     "length and L10/L50/L90 in %2-direction <br>\n")
                          .arg(chordNumber(counts[d][0]), m_directionName[d]);
    }

    report += QStringLiteral("<h3> Mean Chord Lengths </h3>\n");
    QStringList cells{QStringLiteral("Direction"), QStringLiteral("Mean Chord Length [m]")};
    for (int i = 0; i < directionCount; ++i)
        if (m_enabled[std::size_t(i)])
            cells << QStringLiteral("%1-direction\n").arg(m_directionName[std::size_t(i)]) << chordNumber(mean[std::size_t(i)]);
    // The header cells are part of the list, so the row count is simply the number of cells
    // divided by the number of columns.
    report += makeHtmlTable(int(cells.size() / 2), 2, cells, false, 1, 5);

    report += QStringLiteral("<h3> Fraction Lengths</h3>\n");
    for (int i = 0; i < directionCount; ++i) {
        const std::size_t d = std::size_t(i);
        if (!m_enabled[d])
            continue;
        report += QStringLiteral("<h4>%1-direction:</h4>\n").arg(m_directionName[d]);
        QStringList rows{QStringLiteral("Percentile"), QStringLiteral("Chord Length [m]")};
        for (std::size_t f = 0; f < m_fractions.size(); ++f) {
            const QString label = QString::number(static_cast<long long>(m_fractions[f]));
            // A list shorter than m_fractions prints 0 for the missing entries instead of reading
            // past its end.
            rows << QStringLiteral("L") + label << chordNumber(f < fractions[d].size() ? fractions[d][f] : 0.0);
            rows << QStringLiteral("P") + label << chordNumber(f < percentiles[d].size() ? percentiles[d][f] : 0.0);
        }
        report += makeHtmlTable(int(rows.size() / 2), 2, rows, false, 1, 5);
    }
    report += QStringLiteral(
        "<p>\nNote: Ln is the nth percentile of chord lengths, that is n percent of chords are shorter than the given "
        "length Ln. Pn is the same value rounded up to the next multiple of voxel lengths (edge, face diagonal or "
        "volume diagonal, depending on direction).\n</p>\n\n");

    report += QStringLiteral("<h3> Chord Length Distribution </h3>\n");
    for (int i = 0; i < directionCount; ++i) {
        const std::size_t d = std::size_t(i);
        if (!m_enabled[d])
            continue;
        QStringList rows{QStringLiteral("Length [voxels]"), QStringLiteral("Length [m]"),
                         QStringLiteral("Number of chords (%1-direction)").arg(m_directionName[d]),
                         QStringLiteral("Normalized Distribution  d( Number per 1m ray ) / dLength")};
        // The index c is the chord length in steps. Lengths that do not occur are left out, which
        // keeps the table short when a few long chords stretch the vector.
        for (std::size_t c = 0; c < counts[d].size(); ++c) {
            if (counts[d][c] == 0.0)
                continue;
            rows << QString::number(c) + (c == 0 ? QStringLiteral(" (infinite)") : QString())
                 << chordNumber(c < lengths[d].size() ? lengths[d][c] : 0.0) << chordNumber(counts[d][c])
                 << chordNumber(c < normalized[d].size() ? normalized[d][c] : 0.0);
        }
        report += makeHtmlTable(int(rows.size() / 4), 4, rows, false, 1, 5);
    }

    // Each push opens a section that must be closed by a pop with the same name, here and for
    // Plots, Plot1 and the graphs below; otherwise later entries would land in the wrong section.
    plotMap.push(QStringLiteral("Parameters"));
    plotMap.put(QStringLiteral("YAxis"), m_plotQuantity);
    int graphs = 0;
    for (int flag = 0; flag < directionCount; ++flag) {
        plotMap.put(QLatin1String(plotFlagKeys()[std::size_t(flag)]), m_plotFlags[std::size_t(flag)]);
        graphs += m_plotFlags[std::size_t(flag)] ? 1 : 0;
    }
    plotMap.pop(QStringLiteral("Parameters"));

    QString yUnit, yLabel, style;
    // Points at the array of the chosen quantity. An unknown or empty quantity ends in the last
    // branch, which keeps this default and also stores its name in the member.
    const std::array<std::vector<double>, directionCount>* yValues = &cumulative;
    if (m_plotQuantity == QLatin1String("NormalizedNumber")) {
        yUnit = QStringLiteral("1/m^2");
        yLabel = QStringLiteral("d(Number per Meter)/d(Length)");
        style = QStringLiteral("Bars");
        yValues = &normalized;
    } else if (m_plotQuantity == QLatin1String("NumberOfChords")) {
        yUnit = QStringLiteral("1");
        yLabel = QStringLiteral("Number of Chords");
        style = QStringLiteral("Bars");
        yValues = &counts;
    } else {
        m_plotQuantity = QStringLiteral("CumulativeNumber");
        yUnit = QStringLiteral("1/m");
        yLabel = QStringLiteral("Cumulative Number of Chords");
        style = QStringLiteral("Lines");
    }

    plotMap.push(QStringLiteral("Plots"));
    plotMap.put(QStringLiteral("NumberOfPlots"), "1");
    plotMap.push(QStringLiteral("Plot1"));
    plotMap.put(QStringLiteral("PlotGroup"), "Chord Length Distribution");
    plotMap.put(QStringLiteral("PlotTitle"), "Chord Length Distribution");
    plotMap.put(QStringLiteral("XAxisLabel"), "Chord Length");
    plotMap.put(QStringLiteral("YAxisLabel"), yLabel);
    plotMap.put(QStringLiteral("XAxisUnit"), "m");
    plotMap.put(QStringLiteral("YAxisUnit"), yUnit);
    plotMap.put(QStringLiteral("XAxisRange"), "Auto");
    plotMap.put(QStringLiteral("YAxisRange"), "Auto");
    plotMap.put(QStringLiteral("XAxisMinValue"), 0.0);
    plotMap.put(QStringLiteral("XAxisMaxValue"), 1.0);
    plotMap.put(QStringLiteral("YAxisMinValue"), 0.0);
    plotMap.put(QStringLiteral("YAxisMaxValue"), 1.0);
    plotMap.put(QStringLiteral("NumberOfGraphs"), graphs);
    // Graphs are numbered without gaps: j grows only for flags that are set, so the last number
    // equals NumberOfGraphs written above. With only flags 0 and 4 set, the sections are Graph1
    // for X and Graph2 for +X+Z.
    int j = 0;
    for (int flag = 0; flag < directionCount; ++flag) {
        if (!m_plotFlags[std::size_t(flag)])
            continue;
        const std::size_t d = std::size_t(plotFlagDirections()[std::size_t(flag)]);
        const QString graph = QStringLiteral("Graph%1").arg(++j);
        plotMap.push(graph);
        plotMap.put(QStringLiteral("DrawStyle"), style);
        plotMap.put(QStringLiteral("GraphTitle"), m_directionName[d]);
        plotMap.put(QStringLiteral("XValues"), lengths[d]);
        plotMap.put(QStringLiteral("YValues"), (*yValues)[d]);
        plotMap.pop(graph);
    }
    plotMap.pop(QStringLiteral("Plot1"));
    plotMap.pop(QStringLiteral("Plots"));
    return true;
}

// Accepts the keys of several releases. The material ID has three names, and the diagonals and the
// per-voxel mode are read only from Release2014 on; for older input they stay switched off.
bool ChordLengthCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    const QString materialKey = release >= Release2015   ? QStringLiteral("ChordMaterialID")
                                : release == Release2014 ? QStringLiteral("ChordMaterial")
                                                         : QStringLiteral("ChordColor");
    m_material = map.getInt(materialKey, 0);
    static const char* const axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        m_enabled[std::size_t(a)] = map.getBool(QStringLiteral("DirectionEnabled") + QLatin1String(axes[a]), false);
        m_periodic[a] = map.getBool(QStringLiteral("Periodic") + QLatin1String(axes[a]), false);
    }
    bool faces = false, volumes = false;
    m_perVoxelMode = QStringLiteral("DISABLED");
    if (release >= Release2014) {
        faces = map.getBool(QStringLiteral("DirectionEnabledFaceDiagonals"), false);
        volumes = map.getBool(QStringLiteral("DirectionEnabledVolumeDiagonals"), false);
        // From this release on the mode has to be given: a missing key leaves an empty string,
        // which checkParameters refuses.
        m_perVoxelMode = map.getString(QStringLiteral("PerVoxelChordLengthMode"), QString());
    }
    // One switch covers all six face diagonals and another all four volume diagonals, so the
    // directions of a group are on or off together.
    for (int i = 3; i < 9; ++i)
        m_enabled[std::size_t(i)] = faces;
    for (int i = 9; i < directionCount; ++i)
        m_enabled[std::size_t(i)] = volumes;
    m_fractions = map.contains(keys::Fractions) ? map.getDoubleVector(keys::Fractions) : std::vector<double>();
    setResultFileName(map.getString(keys::FileName, QString()));
    return true;
}

// Writes only the newest key names, whatever release was read.
bool ChordLengthCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::VoxelLength, TS::instance().getVoxelLength());
    map.put(QStringLiteral("ChordMaterialID"), m_material);
    map.put(keys::FileName, getResultFileName());
    map.put(keys::Fractions, m_fractions, QStringLiteral("%"));
    static const char* const axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        map.put(QStringLiteral("DirectionEnabled") + QLatin1String(axes[a]), m_enabled[std::size_t(a)]);
        map.put(QStringLiteral("Periodic") + QLatin1String(axes[a]), m_periodic[a]);
    }
    // Directions 3 and 9 stand for their whole groups, which is enough because readParameters sets
    // all members of a group alike.
    map.put(QStringLiteral("DirectionEnabledFaceDiagonals"), m_enabled[3]);
    map.put(QStringLiteral("DirectionEnabledVolumeDiagonals"), m_enabled[9]);
    map.put(QStringLiteral("PerVoxelChordLengthMode"), m_perVoxelMode);
    return true;
}

bool ChordLengthCmd::checkPreconditions()
{
    VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    // The structure's counts exist for IDs 0..15 only.
    if (m_material < 0 || m_material > 15) {
        m_errorMessage = QStringLiteral("Chord MaterialID %1 is outside the material IDs 0 to 15.").arg(m_material);
        return false;
    }
    vg->gatherStatistics();
    // Without a voxel of the material there is no chord, and the mean in run would be 0 / 0.
    if (vg->voxelCount(m_material) == 0) {
        m_errorMessage = QStringLiteral(
            "Geometry doesn't have any voxel of chosen material - cannot compute chord length distribution.");
        return false;
    }
    return true;
}

// Guards what the later steps take for granted: at least one direction, and fractions that do not
// decrease, since fractionLengths passes over the histogram only once. Equal neighbours are
// accepted. The mode is compared without regard to case, as it is in run.
bool ChordLengthCmd::checkParameters()
{
    if (std::none_of(m_enabled.begin(), m_enabled.end(), [](bool e) { return e; })) {
        m_errorMessage = QStringLiteral("No direction chosen.");
        return false;
    }
    for (std::size_t f = 1; f < m_fractions.size(); ++f)
        if (m_fractions[f - 1] > m_fractions[f]) {
            m_errorMessage = QStringLiteral("Fractions must be given in ascending order.");
            return false;
        }
    const QString mode = m_perVoxelMode.toLower();
    if (mode != QLatin1String("min") && mode != QLatin1String("max") && mode != QLatin1String("disabled")) {
        m_errorMessage = QStringLiteral("Invalid chord length mode (PerVoxelChordLengthMode)");
        return false;
    }
    return true;
}

// Finds the chord length below which a given percentage of the finite chords lies, once
// interpolated within a length class and once as a whole class. h is indexed by length in steps,
// and entry 0 is left out of the sums. With h = {0, 2, 0, 2}, a unit of 1 and a fraction of 75,
// the interpolated length is 2.5 and the percentile 3. Both outputs get one entry per fraction;
// without finite chords they stay 0.
void ChordLengthCmd::fractionLengths(const std::vector<std::uint64_t>& h, const std::vector<double>& fractions,
                                     double unitLength, std::vector<double>& interpolated,
                                     std::vector<double>& percentile)
{
    const std::size_t size = h.size();
    std::vector<std::uint64_t> cum(size, 0);
    for (std::size_t j = 1; j < size; ++j)
        cum[j] = cum[j - 1] + h[j];
    const std::uint64_t total = size > 0 ? cum[size - 1] : 0;

    interpolated.assign(fractions.size(), 0.0);
    double previous = 0.0;
    // j and k only move forward, so the fractions must be ascending. j stays where it is after a
    // hit, because several fractions can fall into the same class.
    for (std::size_t j = 1, k = 0; j < size && k < fractions.size();) {
        const double w = double(cum[j]) * 100.0 / double(total);
        if (fractions[k] <= w) {
            // The share of the class needed to reach the fraction. In the example, previous is 50
            // and w is 100 at j = 3, so a = 25 / 50 and the length is 2 + 0.5. The test for
            // equality avoids 0 / 0 when a fraction of 0 meets an empty first class.
            const double a = w == previous ? 0.0 : (fractions[k] - previous) / (w - previous);
            interpolated[k] = (double(j - 1) + a) * unitLength;
            ++k;
        } else {
            previous = w;
            ++j;
        }
    }

    percentile.assign(fractions.size(), 0.0);
    for (std::size_t k = 0; k < fractions.size(); ++k) {
        // Zero-based rank of the wanted chord in the list sorted by length. In the example it is
        // floor(0.75 * 4) = 3; the two chords of length 1 reduce it to 1, length 2 has none, and 1
        // < 2 stops at length 3.
        auto rank = static_cast<std::uint64_t>(std::floor(fractions[k] / 100.0 * double(total)));
        for (std::size_t m = 1; m < size; ++m) {
            if (rank < h[m]) {
                percentile[k] = double(m) * unitLength;
                break;
            }
            rank -= h[m];
        }
    }
}

// Counts in three stages: prepare one caster per enabled direction, split the rays into tasks and
// count them in parallel, then add the partial results to m_histogram and m_voxelVisits. The
// length argument is unnamed because the counts are in steps; run applies the voxel length
// afterwards.
void ChordLengthCmd::computeHistograms(double)
{
    const VG* vg = TS::instance().getVG();
    // Tasks are blocks of one direction's rays, so that three axes use every
    // thread and not three; a direction whose rays can run into each other
    // is one task, its nextRay loop. The counts are sums, the same for any
    // blocking and thread count.
    struct Task
    {
        int direction;
        std::size_t begin, end;
        // When set, the task runs the whole direction through nextRay, and begin and end are not
        // used.
        bool whole;
    };
    const std::size_t threads = std::size_t(std::max(1, getNumberOfThreads()));
    std::array<std::unique_ptr<ChordRayCaster>, directionCount> casters;
    std::array<std::size_t, directionCount> rays{};
    std::exception_ptr failure;
    // An exception must not leave an OpenMP parallel region, so the first one is kept here and
    // rethrown after the loop. The critical section is needed because several threads can fail at
    // once.
    const auto capture = [&failure] {
#pragma omp critical(chordLengthFailure)
        if (!failure)
            failure = std::current_exception();
    };
#pragma omp parallel for schedule(dynamic, 1) num_threads(int(threads))
    // Each iteration touches only its own slot of casters and rays, so no lock is needed. A
    // disabled direction keeps a null caster, which the task list uses to skip it.
    for (int i = 0; i < directionCount; ++i) {
        if (!m_enabled[std::size_t(i)])
            continue;
        try {
            auto& caster = casters[std::size_t(i)];
            caster = std::make_unique<ChordRayCaster>(*vg, kChordSteps[i][0], kChordSteps[i][1], kChordSteps[i][2],
                                                      m_periodic[0], m_periodic[1], m_periodic[2]);
            if (caster->countsInBlocks())
                rays[std::size_t(i)] = caster->prepareChordCount();
        } catch (...) {
            capture();
        }
    }
    // Has to come before the task list is built: a direction that failed may have no caster or no
    // ray count.
    if (failure)
        std::rethrow_exception(failure);
    std::vector<Task> tasks;
    for (int i = 0; i < directionCount; ++i) {
        if (!casters[std::size_t(i)])
            continue;
        if (!casters[std::size_t(i)]->countsInBlocks()) {
            // First, so that the longest tasks do not start last.
            tasks.insert(tasks.begin(), {i, 0, 0, true});
            continue;
        }
        const std::size_t n = rays[std::size_t(i)];
        // Aims at eight blocks per thread, but with no fewer than 64 rays in a block. With 4
        // threads, 10000 rays give blocks of 313 and 32 tasks; 1000 rays would give 32, which is
        // raised to 64 and makes 16 tasks.
        const std::size_t block = std::max<std::size_t>(64, (n + 8 * threads - 1) / (8 * threads));
        for (std::size_t begin = 0; begin < n; begin += block)
            tasks.push_back({i, begin, std::min(n, begin + block), false});
    }

    // Each task has a histogram and a visit count of its own, so the threads do not write to
    // shared totals. The blocks of one direction do share their caster.
    std::vector<std::vector<std::uint64_t>> histograms(tasks.size());
    std::vector<std::uint64_t> visits(tasks.size(), 0);
    const auto count = static_cast<std::int64_t>(tasks.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(int(threads))
    for (std::int64_t t = 0; t < count; ++t) {
        const Task& task = tasks[std::size_t(t)];
        try {
            ChordRayCaster& caster = *casters[std::size_t(task.direction)];
            if (!task.whole) {
                caster.countChords(task.begin, task.end, m_material, histograms[std::size_t(t)],
                                   visits[std::size_t(t)]);
                continue;
            }
            std::vector<std::uint64_t>& histogram = histograms[std::size_t(t)];
            std::vector<ChordSegment> segments;
            std::uint64_t voxels = 0;
            // nextRay advances the caster from ray to ray, so this loop must stay within a single
            // task. The visited voxels are summed for every ray, whether or not it meets the
            // material, because they form the length of the test line in run.
            while (caster.nextRay(segments, voxels)) {
                visits[std::size_t(t)] += voxels;
                for (const ChordSegment& s : segments) {
                    if (s.value != m_material)
                        continue;
                    // Grows to the longest chord seen so far, so the histograms of different tasks
                    // can differ in size; the merge below allows for that.
                    if (histogram.size() <= std::size_t(s.length))
                        histogram.resize(std::size_t(s.length) + 1, 0);
                    ++histogram[std::size_t(s.length)];
                }
            }
        } catch (...) {
            capture();
        }
    }
    if (failure)
        std::rethrow_exception(failure);

    // Runs on one thread after all tasks have finished. The sum is widened before adding, since a
    // later part can hold longer chords than the earlier ones.
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        const std::size_t d = std::size_t(tasks[t].direction);
        std::vector<std::uint64_t>& sum = m_histogram[d];
        const std::vector<std::uint64_t>& part = histograms[t];
        if (sum.size() < part.size())
            sum.resize(part.size(), 0);
        for (std::size_t c = 0; c < part.size(); ++c)
            sum[c] += part[c];
        m_voxelVisits[d] += visits[t];
    }
}

// Builds one field from all enabled directions together, each caster updating the values left by
// the one before, and writes it as a TCF1 file into the result folder. Returns false with
// m_errorMessage set if the file cannot be opened, written or closed.
bool ChordLengthCmd::writePerVoxelField(double voxelLength)
{
    const VG* vg = TS::instance().getVG();
    const bool maxMode = m_perVoxelMode.toLower() == QLatin1String("max");
    VolumeField field(vg->nx(), vg->ny(), vg->nz(), VolumeField::CENTERED);
    // The start value is the neutral element of the chosen mode: any chord length is at least 0
    // for the maximum and at most the largest float for the minimum. Another start value could
    // survive as a false result.
    field.fill(maxMode ? 0.0f : std::numeric_limits<float>::max());
    {
        ProgressScope level(QStringLiteral("Calculating min/max chord lengths per-voxel"), directionCount);
        for (int i = 0; i < directionCount; ++i) {
            ProgressData::instance().setValue(i);
            if (m_enabled[std::size_t(i)])
                ChordRayCaster(*vg, kChordSteps[i][0], kChordSteps[i][1], kChordSteps[i][2], m_periodic[0], m_periodic[1],
                               m_periodic[2])
                    .computePerVoxelChordLengths(field, m_material, maxMode, float(voxelLength));
        }
        ProgressData::instance().finish();
    }
    // An absolute path into the result folder instead of making it current:
    // the window's other threads share the process's working folder.
    const QString path = getResultFolder() + QStringLiteral("/PerVoxelChordLengths.tcf");
    TufFile file(path);
    file.put("Nx", vg->nx());
    file.put("Ny", vg->ny());
    file.put("Nz", vg->nz());
    file.put("NumberOfImages", "1");
    file.put("NamesOfImages", "Chord Length Field");
    file.put("EntriesOfImages", "1");
    file.put("Image1:Names", "ChordLength");
    file.put("Image1:Types", "float");
    file.put("Image1:Units", "m");
    file.put("Image1:Grids", "center");
    std::FILE* stream = file.openTyped(TufFile::writeMode, "TCF1");
    if (!stream) {
        m_errorMessage = QString::fromStdString(file.getErrorMessage());
        return false;
    }
    // Closing is checked as well, because buffered data may reach the disk only then and a full
    // disk would otherwise go unnoticed.
    if (!field.writeCellCentreValues(stream) || !file.close()) {
        m_errorMessage = QStringLiteral("Error while writing file '") + path + QStringLiteral("'.");
        return false;
    }
    return true;
}

// Writes the per-voxel field first if a mode asks for it, so a failure there ends the run before
// the chords are counted. Afterwards it converts the step counts to metres and passes them through
// the result map to postProcess.
bool ChordLengthCmd::run()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    const double voxelLength = TS::instance().getVoxelLength();
    const QString mode = m_perVoxelMode.toLower();
    if ((mode == QLatin1String("min") || mode == QLatin1String("max")) && !writePerVoxelField(voxelLength))
        return false;

    computeHistograms(voxelLength);

    std::array<std::vector<double>, directionCount> interpolated, percentile, normalized, cumulative;
    std::array<double, directionCount> mean{};
    for (int i = 0; i < directionCount; ++i) {
        const std::size_t d = std::size_t(i);
        const std::vector<std::uint64_t>& h = m_histogram[d];
        // Length of one step in metres: a voxel length of 1e-6 m gives about 1.414e-6 m along a
        // face diagonal.
        const double unit = voxelLength * m_stepFactor[d];
        if (m_enabled[d]) {
            std::uint64_t chords = 0;
            double steps = 0.0;
            // Starts at 1 because entry 0 counts infinite chords, which have no length to average.
            for (std::size_t j = 1; j < h.size(); ++j) {
                chords += h[j];
                steps += double(j) * double(h[j]);
            }
            mean[d] = unit * steps / double(chords);  // NaN without finite chords
            fractionLengths(h, m_fractions, unit, interpolated[d], percentile[d]);
        }
        // Chords per metre of test line and per metre of chord length.
        const double k = double(m_voxelVisits[d]) * unit * unit;
        cumulative[d].push_back(0.0);
        // With a unit of 1e-6 m and 1000 visited voxels, k is 1e-9, so 5 chords give a density of
        // 5e9 per square metre and add 5000 per metre to the cumulative curve. This matches 5
        // chords on a line of 1e-3 m. A disabled direction has an empty histogram, so its k of 0
        // is never used as a divisor.
        for (std::size_t c = 0; c < h.size(); ++c) {
            normalized[d].push_back(double(h[c]) / k);
            cumulative[d].push_back(cumulative[d].back() + normalized[d].back() * unit);
        }
        // Drops the last sum, so that entry c covers the classes below c and the vector is as long
        // as the list of lengths it is plotted against. For an empty histogram this also removes
        // the leading 0.
        cumulative[d].resize(h.size());
    }

    saveResultStructure();

    m_plotQuantity = QStringLiteral("CumulativeNumber");
    // Chooses the curves shown at first: the enabled axes if there are any, otherwise the face
    // diagonals, otherwise the volume diagonals. With X and the face diagonals enabled only X is
    // plotted, although both are in the results.
    const bool anyAxis = m_enabled[0] || m_enabled[1] || m_enabled[2];
    for (int flag = 0; flag < directionCount; ++flag) {
        const int d = plotFlagDirections()[std::size_t(flag)];
        bool on = false;
        if (d < 3)
            on = m_enabled[std::size_t(d)];
        else if (anyAxis)
            on = false;
        else if (m_enabled[3])
            on = d < 9;
        else
            on = d >= 9 && m_enabled[9];
        m_plotFlags[std::size_t(flag)] = on;
    }

    SettingsMap resultMap;
    resultMap.put(keys::VoxelLength, voxelLength, QStringLiteral("m"));
    resultMap.put(QStringLiteral("PerVoxelChordLengthMode"), m_perVoxelMode);
    for (int i = 0; i < directionCount; ++i) {
        const std::size_t d = std::size_t(i);
        if (!m_enabled[d])
            continue;
        const QString& n = m_directionName[d];
        const double unit = voxelLength * m_stepFactor[d];
        std::vector<double> lengths, counts;
        // Builds the length axis from the same index as the counts, so entry 0 gets the length 0
        // although it stands for infinite chords; the report marks that row.
        for (std::size_t c = 0; c < m_histogram[d].size(); ++c) {
            lengths.push_back(double(c) * unit);
            counts.push_back(double(m_histogram[d][c]));
        }
        resultMap.put(directionKey("FractionLengths", n), interpolated[d], QStringLiteral("m"));
        resultMap.put(directionKey("PercentileFractionLengths", n), percentile[d], QStringLiteral("m"));
        resultMap.put(directionKey("MediumChordLength", n), mean[d], QStringLiteral("m"));
        resultMap.put(directionKey("ChordLengths", n), lengths, QStringLiteral("m"));
        resultMap.put(directionKey("ChordLengthDistribution", n), counts);
        resultMap.put(directionKey("NormalizedChordLengthDistribution", n), normalized[d], QStringLiteral("1/m^2"));
        resultMap.put(directionKey("CumulativeChordsPerM", n), cumulative[d], QStringLiteral("1/m"));
    }

    SettingsMap plotMap;
    QString report;
    // Must follow the loop above, because it reads the values from resultMap, and it uses the plot
    // flags and the quantity set before.
    postProcess(resultMap, plotMap, report);
    const bool okk = writeResultFileFull(resultMap, nullptr, &plotMap, report);
    return okk;
}

}  // namespace tessaro
