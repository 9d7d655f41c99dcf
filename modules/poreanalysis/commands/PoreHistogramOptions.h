#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

// The plot options of a pore size result, kept in the block "Histogram" of
// the command's parameters and of the result's "Parameters" block. The
// x-axis bounds are in metres whatever the length unit.
struct PoreHistogramOptions
{
    PoreHistogramOptions();

    void setDefaults();
    void write(SettingsMap& map) const;
    // Missing texts read empty, numbers 0, the flag false.
    void read(SettingsMap& map);
    // Stops at the first text that is not one of its allowed words.
    bool check(QString& errorText) const;

    QString relativeHistogram;
    QString drawStyle;
    QString lengthUnit;
    QString fractionUnit;
    QString xAxisRange;
    QString yAxisRange;
    double xAxisMinValue = 0.0;
    double xAxisMaxValue = 0.0;
    double yAxisMinValue = 0.0;
    double yAxisMaxValue = 0.0;
    bool logScaleX = false;
};

// Rebuilds the "Parameters" and "Plots" blocks of the post-processing map
// and the HTML report of a stored pore size result with the given options.
// kind "MIP" (porosimetry) or "PSD" (geometric distribution).
void writePoreSizeReport(const PoreHistogramOptions& options, SettingsMap& resultMap, SettingsMap& postProcessingMap,
                         QString& report, const QString& kind);

}  // namespace tessaro
