/*
 * Slides a box window over the structure in fixed steps, takes the share of voxels with ID 0 in
 * each window and reports the statistics of these shares. The window size, the shifts and the bin
 * width come from readParameters, where a missing number becomes 0 and is then refused by
 * checkPreconditions. run calls that check itself before it touches the structure, because its
 * loops and divisions depend on the limits tested there. It collects one value per window, then
 * derives mean, deviation, extremes and histogram from that list. A cancelled run returns before
 * any result is written.
 */
#include "modules/poreanalysis/commands/AnalyzePorosityCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/text/TextFormat.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Suffixes of the per-axis parameter keys, as in DimensionX or ShiftZ, and the axis names in the
// error text.
const char* const kAxes[3] = {"X", "Y", "Z"};

}  // namespace

// Guards the arithmetic in run: a shift of 0 would divide by zero in the position count and keep
// the window loops from advancing, and a window size of 0 would make the window volume 0.
bool AnalyzePorosityCmd::checkPreconditions()
{
    const VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("No structure created yet.");
        return false;
    }
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    for (int a = 0; a < 3; ++a) {
        if (m_dimension[std::size_t(a)] < 1 || m_shift[std::size_t(a)] < 1) {
            m_errorMessage = QStringLiteral("Window sizes and shifts must be at least 1 voxel.");
            return false;
        }
        // No window position at all would leave the statistics undefined.
        if (m_dimension[std::size_t(a)] > n[a]) {
            m_errorMessage = QStringLiteral("The window is larger than the structure along %1.")
                                 .arg(QLatin1String(kAxes[a]));
            return false;
        }
    }
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // widths.
    if (!(m_binSize > 0.0)) {
        m_errorMessage = QStringLiteral("The 'BinSize' must be greater than 0.");
        return false;
    }
    return true;
}

// The defaults of 0 are deliberately outside the accepted range: a missing size, shift or bin
// width is reported by checkPreconditions instead of being replaced by a guess.
bool AnalyzePorosityCmd::readParameters(SettingsMap& map)
{
    for (std::size_t a = 0; a < 3; ++a) {
        m_dimension[a] = map.getInt(QStringLiteral("Dimension") + QLatin1String(kAxes[a]), 0);
        m_shift[a] = map.getInt(QStringLiteral("Shift") + QLatin1String(kAxes[a]), 0);
    }
    m_binSize = map.getDouble(QStringLiteral("BinSize"), 0.0);
    setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
    return true;
}

bool AnalyzePorosityCmd::writeParameters(SettingsMap& map)
{
    for (std::size_t a = 0; a < 3; ++a) {
        map.put(QStringLiteral("Dimension") + QLatin1String(kAxes[a]), m_dimension[a]);
        map.put(QStringLiteral("Shift") + QLatin1String(kAxes[a]), m_shift[a]);
    }
    map.put(QStringLiteral("BinSize"), m_binSize);
    map.put(QStringLiteral("FileName"), getResultFileName());
    return true;
}

bool AnalyzePorosityCmd::run()
{
    if (!checkPreconditions())
        return false;
    const VG& vg = *TS::instance().getVG();
    const int n[3] = {vg.nx(), vg.ny(), vg.nz()};
    int positions[3];
    // Integer division drops a last step that would leave the structure. With 100 voxels, a window
    // of 20 and a shift of 15 this gives 80 / 15 + 1 = 6 positions, starting at 0 to 75, and the
    // last 5 voxels are in no window.
    for (int a = 0; a < 3; ++a)
        positions[a] = (n[a] - m_dimension[std::size_t(a)]) / m_shift[std::size_t(a)] + 1;
    const int total = positions[2] * positions[0] * positions[1];
    logDebug("total steps = %d\n", total);
    ProgressData& progress = ProgressData::instance();
    std::vector<double> porosities;
    {
        const ProgressScope level(QStringLiteral("Calculating local porosities ..."), total);
        // Multiplied as doubles, since the product of three int extents can exceed the int range.
        const double volume = double(m_dimension[0]) * double(m_dimension[1]) * double(m_dimension[2]);
        std::int64_t done = 0;
        // The loop bounds are inclusive and must agree with the position count above, or the
        // progress total would not match the number of windows.
        for (int x0 = 0; x0 <= n[0] - m_dimension[0]; x0 += m_shift[0])
            for (int y0 = 0; y0 <= n[1] - m_dimension[1]; y0 += m_shift[1])
                for (int z0 = 0; z0 <= n[2] - m_dimension[2]; z0 += m_shift[2]) {
                    std::uint64_t pores = 0;
                    for (int z = z0; z < z0 + m_dimension[2]; ++z)
                        for (int y = y0; y < y0 + m_dimension[1]; ++y)
                            for (int x = x0; x < x0 + m_dimension[0]; ++x)
                                pores += vg.get(x, y, z) == 0 ? 1u : 0u;
                    porosities.push_back(double(pores) / volume);
                    progress.setValue(++done);
                    if (progress.isCancelled()) {
                        m_errorMessage = QStringLiteral("Cancelled.");
                        return false;
                    }
                }
    }
    const double count = double(porosities.size());
    // The extremes start at the opposite ends of the porosity range 0 to 1, so the first window
    // replaces them or equals them.
    double sum = 0.0, minimum = 1.0, maximum = 0.0;
    for (double p : porosities) {
        sum += p;
        minimum = std::min(minimum, p);
        maximum = std::max(maximum, p);
    }
    // count is at least 1 here, because the window fits into the structure along each axis and
    // position 0 is therefore visited.
    const double mean = sum / count;
    double squares = 0.0;
    for (double p : porosities)
        squares += (p - mean) * (p - mean);
    const double deviation = std::sqrt(squares / count);

    // Rounded up so that the bins cover the whole range 0 to 1. A width of 0.3 gives 4 bins, the
    // last one starting at 0.9.
    const int bins = int(std::ceil(1.0 / m_binSize));
    std::vector<std::uint64_t> histogram(std::size_t(bins), 0);
    for (double p : porosities)
        ++histogram[std::size_t(std::min(int(p / m_binSize), bins - 1))];
    QStringList cells{QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("No")};
    // Only the bins between the extremes are listed. With a width of 0.25, a minimum of 0.3 and a
    // maximum of 0.6, bin 0 ends below the minimum and is skipped, bins 1 and 2 are printed, and
    // bin 3 starts above the maximum and ends the loop. Empty bins in between stay in the table.
    for (int j = 0; j < bins; ++j) {
        if ((j + 1) * m_binSize < minimum)
            continue;
        if (j * m_binSize > maximum)
            break;
        // The upper edge of the last bin is cut at 1, since the width need not divide the range
        // evenly.
        cells << QString::number(j * m_binSize, 'g', 6) << QString::number(std::min((j + 1) * m_binSize, 1.0), 'g', 6)
              << QString::number(histogram[std::size_t(j)]);
    }
    const QString report = makeHtmlTable(int(cells.size() / 3), 3, cells, false, 1, 5);

    SettingsMap resultMap;
    resultMap.put(QStringLiteral("StandardDeviation"), deviation);
    resultMap.put(QStringLiteral("MeanValue"), mean);
    resultMap.put(QStringLiteral("Minimum"), minimum);
    resultMap.put(QStringLiteral("Maximum"), maximum);
    resultMap.put(QStringLiteral("Number"), static_cast<unsigned long long>(porosities.size()));
    return writeResultFile(resultMap, report);
}

}  // namespace tessaro
