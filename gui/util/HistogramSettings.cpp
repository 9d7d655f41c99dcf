#include "gui/util/HistogramSettings.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const char* const kYKeyWords[4] = {"RelativeCount", "CumulativeCount", "RelativeVolume", "CumulativeVolume"};
const char* const kYTitles[4] = {"Relative Count Probability", "Cumulative Count Probability",
                                 "Relative Volume Probability", "Cumulative Volume Probability"};
const char* const kYResultKeys[4] = {"RelCountProbability", "CumCountProbability", "RelVolumeProbability",
                                     "CumVolumeProbability"};

// The y-axis row of a key word; anything unknown is the last row.
int yRow(const QString& keyWord)
{
    for (int i = 0; i < 3; ++i)
        if (keyWord == QLatin1String(kYKeyWords[i]))
            return i;
    return 3;
}

QString number6(double value)
{
    return QString::number(value, 'g', 6);
}

// Adds each value to the first bin [lower, upper) that holds it, weighted
// by 1/N or by its share of the total volume, then makes running sums.
void countIntoBins(std::vector<double>& counts, const std::vector<double>& lowerEdges,
                   const std::vector<double>& upperEdges, const std::vector<double>& x,
                   const std::vector<double>& volumes, bool volumeWeighted, bool cumulative)
{
    double total = 0;
    for (double v : volumes)
        total += v;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            if (lowerEdges[k] <= x[i] && x[i] < upperEdges[k]) {
                counts[k] += volumeWeighted ? (total > 0 ? volumes[i] / total : 0.0) : 1.0 / n;
                break;
            }
        }
    }
    if (cumulative)
        for (std::size_t k = 1; k < counts.size(); ++k)
            counts[k] += counts[k - 1];
}

void equalBins(std::vector<double>& counts, std::vector<double>& lowerEdges, std::vector<double>& upperEdges,
               std::size_t bins, double minimalValue, double maximalValue)
{
    const double width = (maximalValue - minimalValue) / static_cast<double>(bins);
    counts.assign(bins, 0.0);
    lowerEdges.resize(bins);
    upperEdges.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        lowerEdges[k] = minimalValue + static_cast<double>(k) * width;
        upperEdges[k] = minimalValue + static_cast<double>(k + 1) * width;
    }
}

void clearBins(std::vector<double>& counts, std::vector<double>& lowerEdges, std::vector<double>& upperEdges)
{
    counts.clear();
    lowerEdges.clear();
    upperEdges.clear();
}

std::vector<double> xValues(const std::vector<double>& volumes, bool diameter)
{
    if (!diameter)
        return volumes;
    std::vector<double> x(volumes.size());
    std::transform(volumes.begin(), volumes.end(), x.begin(), equivalentDiameter);
    return x;
}

// [smallest, largest + largest/1000], so that the largest value falls
// inside the last bin; unchanged without values.
void automaticRange(const std::vector<double>& x, double& minimalValue, double& maximalValue)
{
    if (x.empty())
        return;
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    minimalValue = *lo;
    maximalValue = *hi + *hi / 1000.0;
}

QString htmlTable(bool diameter, const QString& yTitle, const std::vector<double>& counts,
                  const std::vector<double>& lowerEdges, const std::vector<double>& upperEdges, int bins)
{
    QStringList cells;
    if (diameter)
        cells << QStringLiteral("Min. Diameter [m]") << QStringLiteral("Max. Diameter [m]");
    else
        cells << QStringLiteral("Min. Volume [m<SUP>3</SUP>]") << QStringLiteral("Max. Volume [m<SUP>3</SUP>]");
    cells << yTitle;
    const std::size_t rows =
        std::min({static_cast<std::size_t>(std::max(bins, 0)), counts.size(), lowerEdges.size(), upperEdges.size()});
    for (std::size_t k = 0; k < rows; ++k)
        cells << number6(lowerEdges[k]) << number6(upperEdges[k]) << number6(counts[k]);
    return QStringLiteral("<h3> Object Volume Histogram: </h3>\n")
           + makeHtmlTable(std::max(bins, 0) + 1, 3, cells, false, 1, 5);
}

}  // namespace

HistogramSettings::HistogramSettings(const QString& xAxis, const QString& yAxis, const QString& mode,
                                     double minimalValue, double maximalValue, int numberOfBins,
                                     const QString& xAxisRange, const QString& yAxisRange, double xAxisMinValue,
                                     double xAxisMaxValue, double yAxisMinValue, double yAxisMaxValue)
    : m_xAxis(xAxis),
      m_yAxis(yAxis),
      m_mode(mode),
      m_minimalValue(minimalValue),
      m_maximalValue(maximalValue),
      m_numberOfBins(numberOfBins),
      m_xAxisRange(xAxisRange),
      m_yAxisRange(yAxisRange),
      m_xAxisMinValue(xAxisMinValue),
      m_xAxisMaxValue(xAxisMaxValue),
      m_yAxisMinValue(yAxisMinValue),
      m_yAxisMaxValue(yAxisMaxValue)
{
}

bool HistogramSettings::read(SettingsMap& map)
{
    m_xAxis = map.getString(QStringLiteral("HistogramXAxis"));
    m_yAxis = map.getString(QStringLiteral("HistogramYAxis"));
    m_mode = map.getString(QStringLiteral("HistogramMode"));
    m_minimalValue = map.getDouble(QStringLiteral("MinimalValue"));
    m_maximalValue = map.getDouble(QStringLiteral("MaximalValue"));
    m_numberOfBins = map.getInt(QStringLiteral("NumberOfBins"));
    m_xAxisRange = map.getString(QStringLiteral("XAxisRange"));
    m_yAxisRange = map.getString(QStringLiteral("YAxisRange"));
    m_xAxisMinValue = map.getDouble(QStringLiteral("XAxisMinValue"));
    m_xAxisMaxValue = map.getDouble(QStringLiteral("XAxisMaxValue"));
    m_yAxisMinValue = map.getDouble(QStringLiteral("YAxisMinValue"));
    m_yAxisMaxValue = map.getDouble(QStringLiteral("YAxisMaxValue"));
    return true;
}

bool HistogramSettings::write(SettingsMap& map) const
{
    const QString xUnit = getXAxisUnit();
    const QString one = QStringLiteral("1");
    map.put(QStringLiteral("HistogramXAxis"), m_xAxis, QString());
    map.put(QStringLiteral("HistogramYAxis"), m_yAxis, QString());
    map.put(QStringLiteral("HistogramMode"), m_mode, QString());
    map.put(QStringLiteral("MinimalValue"), m_minimalValue, xUnit);
    map.put(QStringLiteral("MaximalValue"), m_maximalValue, xUnit);
    map.put(QStringLiteral("NumberOfBins"), m_numberOfBins, QString());
    map.put(QStringLiteral("XAxisRange"), m_xAxisRange, QString());
    map.put(QStringLiteral("YAxisRange"), m_yAxisRange, QString());
    map.put(QStringLiteral("XAxisMinValue"), m_xAxisMinValue, xUnit);
    map.put(QStringLiteral("XAxisMaxValue"), m_xAxisMaxValue, xUnit);
    map.put(QStringLiteral("YAxisMinValue"), m_yAxisMinValue, one);
    map.put(QStringLiteral("YAxisMaxValue"), m_yAxisMaxValue, one);
    return true;
}

bool HistogramSettings::check(QString& message) const
{
    const auto autoOrMinMax = [](const QString& text) { return text == "Auto" || text == "MinMax"; };
    if (m_xAxis != "Volume" && m_xAxis != "Diameter") {
        message = QStringLiteral("The 'HistogramXAxis' must be 'Volume' or 'Diameter'.");
        return false;
    }
    if (m_yAxis != "RelativeCount" && m_yAxis != "CumulativeCount" && m_yAxis != "RelativeVolume"
        && m_yAxis != "CumulativeVolume") {
        message = QStringLiteral("The 'HistogramYAxis' must be 'RelativeCount', 'CumulativeCount', "
                                 "'RelativeVolume' or 'CumulativeVolume'.");
        return false;
    }
    if (m_mode != "Automatic" && m_mode != "MinMax") {
        message = QStringLiteral("The 'HistogramMode' must be 'Automatic' or 'MinMax'.");
        return false;
    }
    if (!autoOrMinMax(m_xAxisRange)) {
        message = QStringLiteral("The 'XAxisRange' must be 'Auto' or 'MinMax'.");
        return false;
    }
    if (!autoOrMinMax(m_yAxisRange)) {
        message = QStringLiteral("The 'YAxisRange' must be 'Auto' or 'MinMax'.");
        return false;
    }
    if (m_numberOfBins < 1) {
        message = QStringLiteral("The 'NumberOfBins' must be at least 1.");
        return false;
    }
    return true;
}

void HistogramSettings::computeHistogram(std::vector<double>& counts, std::vector<double>& lowerEdges,
                                         std::vector<double>& upperEdges, std::vector<double> volumes)
{
    const std::vector<double> x = xValues(volumes, m_xAxis != "Volume");
    if (m_mode == "Automatic") {
        // The record's range is taken from the values when there are any; its
        // upper end grows by a thousandth either way.
        if (!x.empty()) {
            const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
            m_minimalValue = *lo;
            m_maximalValue = *hi;
        }
        m_maximalValue += m_maximalValue / 1000.0;
    }
    if (m_numberOfBins < 1) {
        clearBins(counts, lowerEdges, upperEdges);
        return;
    }
    equalBins(counts, lowerEdges, upperEdges, static_cast<std::size_t>(m_numberOfBins), m_minimalValue,
              m_maximalValue);
    const bool countWeighted = m_yAxis == "RelativeCount" || m_yAxis == "CumulativeCount";
    const bool cumulative = m_yAxis == "CumulativeCount" || m_yAxis == "CumulativeVolume";
    countIntoBins(counts, lowerEdges, upperEdges, x, volumes, !countWeighted, cumulative);
}

QString HistogramSettings::makeHtmlReport(std::vector<double> counts, std::vector<double> lowerEdges,
                                          std::vector<double> upperEdges) const
{
    return htmlTable(m_xAxis != "Volume", getYAxisTitle() + QStringLiteral(" [1]"), counts, lowerEdges, upperEdges,
                     m_numberOfBins);
}

QString HistogramSettings::getXAxisTitle() const
{
    return m_xAxis == "Volume" ? QStringLiteral("Volume") : QStringLiteral("Equivalent Diameter");
}

QString HistogramSettings::getXAxisUnit() const
{
    return m_xAxis == "Volume" ? QStringLiteral("m^3") : QStringLiteral("m");
}

QString HistogramSettings::getYAxisTitle() const
{
    return QLatin1String(kYTitles[yRow(m_yAxis)]);
}

QString HistogramSettings::getYAxisKey() const
{
    return QLatin1String(kYResultKeys[yRow(m_yAxis)]);
}

double equivalentDiameter(double volume)
{
    return std::pow(6.0 * volume / 3.141592653589793, 0.3333333333333333);
}

std::size_t computeHistogramBins(std::vector<double>& counts, std::vector<double>& lowerEdges,
                                 std::vector<double>& upperEdges, std::vector<double> volumes, int yIndex,
                                 bool diameter, int mode, std::size_t bins, double minimalValue, double maximalValue,
                                 std::vector<double> thresholds)
{
    const std::vector<double> x = xValues(volumes, diameter);
    if (mode == 0 || mode == 1) {
        if (mode == 0)
            automaticRange(x, minimalValue, maximalValue);
        logDebug("Create automatic histogram with bin-size %lu.\n", static_cast<unsigned long>(bins));
        if (bins < 1) {
            clearBins(counts, lowerEdges, upperEdges);
            return 0;
        }
        equalBins(counts, lowerEdges, upperEdges, bins, minimalValue, maximalValue);
    } else {
        const std::size_t m = thresholds.size() < 2 ? 0 : thresholds.size() - 1;
        logDebug("Create user defined histogram with bin-size %lu.\n", static_cast<unsigned long>(m));
        if (m == 0) {
            clearBins(counts, lowerEdges, upperEdges);
            return 0;
        }
        counts.assign(m, 0.0);
        lowerEdges.assign(thresholds.begin(), thresholds.end() - 1);
        upperEdges.assign(thresholds.begin() + 1, thresholds.end());
    }
    countIntoBins(counts, lowerEdges, upperEdges, x, volumes, yIndex > 1, yIndex == 1 || yIndex == 3);
    return counts.size();
}

QString makeHistogramHtml(int yIndex, bool diameter, std::vector<double> counts, std::vector<double> lowerEdges,
                          std::vector<double> upperEdges, int bins)
{
    return htmlTable(diameter, histogramYAxisLabel(yIndex), counts, lowerEdges, upperEdges, bins);
}

QString histogramXAxisLabel(bool diameter)
{
    return diameter ? QStringLiteral("Equivalent Diameter [m]") : QStringLiteral("Volume [m^3]");
}

QString histogramYAxisLabel(int yIndex)
{
    const int row = yIndex >= 0 && yIndex <= 2 ? yIndex : 3;
    return QLatin1String(kYTitles[row]) + QStringLiteral(" [1]");
}

int histogramYAxisIndex(const QString& keyWord)
{
    if (keyWord == "CumulativeCount")
        return 1;
    if (keyWord == "RelativeVolume")
        return 2;
    if (keyWord == "CumulativeVolume")
        return 3;
    return 0;
}

int histogramModeIndex(const QString& keyWord)
{
    if (keyWord == "MinMax")
        return 1;
    if (keyWord == "Thresholds")
        return 2;
    return 0;
}

bool isMinMaxText(const QString& text)
{
    return text == "MinMax";
}

bool isDiameterText(const QString& text)
{
    return text == "Diameter";
}

}  // namespace tessaro
