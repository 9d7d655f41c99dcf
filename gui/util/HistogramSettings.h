#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace tessaro {

class SettingsMap;

// The histogram options of the object, pore and statistics commands with
// their map keys. Values are in SI units: volumes in m^3, diameters in m.
// In "Automatic" mode computeHistogram overwrites the record's range with
// the data's, so a record used for several data sets keeps the last range.
class HistogramSettings
{
public:
    HistogramSettings() = default;
    HistogramSettings(const QString& xAxis, const QString& yAxis, const QString& mode, double minimalValue,
                      double maximalValue, int numberOfBins, const QString& xAxisRange, const QString& yAxisRange,
                      double xAxisMinValue, double xAxisMaxValue, double yAxisMinValue, double yAxisMaxValue);

    bool read(SettingsMap& map);
    bool write(SettingsMap& map) const;
    // Stops at the first wrong field and names its key.
    bool check(QString& message) const;

    // Bins the volumes (or their equivalent diameters) into numberOfBins
    // bins [lower, upper); values outside are dropped. Fewer than one bin
    // gives empty lists.
    void computeHistogram(std::vector<double>& counts, std::vector<double>& lowerEdges,
                          std::vector<double>& upperEdges, std::vector<double> volumes);
    QString makeHtmlReport(std::vector<double> counts, std::vector<double> lowerEdges,
                           std::vector<double> upperEdges) const;

    QString getXAxisTitle() const;
    QString getXAxisUnit() const;
    QString getYAxisTitle() const;
    QString getYAxisKey() const;

    const QString& getXAxis() const { return m_xAxis; }
    const QString& getYAxis() const { return m_yAxis; }
    const QString& getMode() const { return m_mode; }
    double getMinimalValue() const { return m_minimalValue; }
    double getMaximalValue() const { return m_maximalValue; }
    int getNumberOfBins() const { return m_numberOfBins; }
    const QString& getXAxisRange() const { return m_xAxisRange; }
    const QString& getYAxisRange() const { return m_yAxisRange; }
    double getXAxisMinValue() const { return m_xAxisMinValue; }
    double getXAxisMaxValue() const { return m_xAxisMaxValue; }
    double getYAxisMinValue() const { return m_yAxisMinValue; }
    double getYAxisMaxValue() const { return m_yAxisMaxValue; }

private:
    QString m_xAxis;
    QString m_yAxis;
    QString m_mode;
    double m_minimalValue = 0;
    double m_maximalValue = 0;
    int m_numberOfBins = 0;
    QString m_xAxisRange;
    QString m_yAxisRange;
    double m_xAxisMinValue = 0;
    double m_xAxisMaxValue = 0;
    double m_yAxisMinValue = 0;
    double m_yAxisMaxValue = 0;
};

// The diameter of the sphere of volume V: (6 V / pi)^(1/3).
double equivalentDiameter(double volume);

// The binning of the histogram tab with explicit choices. yIndex: 0
// relative count, 1 cumulative count, 2 relative volume, 3 cumulative
// volume. mode 0 automatic, 1 the given range, any other the thresholds
// t0 .. tm as m bins. Returns the number of bins made; fewer than one bin or
// fewer than two thresholds make none.
std::size_t computeHistogramBins(std::vector<double>& counts, std::vector<double>& lowerEdges,
                                 std::vector<double>& upperEdges, std::vector<double> volumes, int yIndex,
                                 bool diameter, int mode, std::size_t bins, double minimalValue, double maximalValue,
                                 std::vector<double> thresholds);
QString makeHistogramHtml(int yIndex, bool diameter, std::vector<double> counts, std::vector<double> lowerEdges,
                          std::vector<double> upperEdges, int bins);
QString histogramXAxisLabel(bool diameter);
QString histogramYAxisLabel(int yIndex);
// Key words compare exactly, letter case included.
int histogramYAxisIndex(const QString& keyWord);
int histogramModeIndex(const QString& keyWord);
bool isMinMaxText(const QString& text);
bool isDiameterText(const QString& text);

}  // namespace tessaro
