/*
 * Holds the plot options of a pore size result and turns a stored result into two plots and an
 * HTML report. The options pass through a settings block by write() and read(), and check() tests
 * the words before they are used. writePoreSizeReport() scales local copies of the stored columns
 * to the chosen units first, then fills the plot map, then the report, so both show the same
 * numbers. Nothing is recomputed from a structure: new options only change how the stored columns
 * are presented.
 */
#include "modules/poreanalysis/commands/PoreHistogramOptions.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"

#include <QStringList>

namespace tessaro {

namespace {

// write() and read() both use this name, so a change here makes blocks stored earlier unreadable.
const QString kBlock = QStringLiteral("Histogram");

QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

// Replaces the empty texts and zero bounds of the member initialisers, so a new object already
// passes check().
PoreHistogramOptions::PoreHistogramOptions()
{
    setDefaults();
}

void PoreHistogramOptions::setDefaults()
{
    relativeHistogram = QStringLiteral("VolumeFraction");
    drawStyle = QStringLiteral("Lines");
    lengthUnit = QStringLiteral("micron");
    fractionUnit = QStringLiteral("Percentage");
    xAxisRange = QStringLiteral("Auto");
    yAxisRange = QStringLiteral("Auto");
    xAxisMinValue = 0.0;
    // In metres: with the default unit "micron" the plot gets 0.0001 * 1e6 = 100 as its upper
    // bound.
    xAxisMaxValue = 0.0001;
    yAxisMinValue = 0.0;
    yAxisMaxValue = 1.0;
    logScaleX = false;
}

// The closing pop matches the push, so the caller's map is left at the level it came in with;
// read() does the same.
void PoreHistogramOptions::write(SettingsMap& map) const
{
    map.push(kBlock);
    map.put(QStringLiteral("RelativeHistogram"), relativeHistogram);
    map.put(QStringLiteral("DrawStyle"), drawStyle);
    map.put(QStringLiteral("LengthUnit"), lengthUnit);
    map.put(QStringLiteral("FractionUnit"), fractionUnit);
    map.put(QStringLiteral("XAxisRange"), xAxisRange);
    map.put(QStringLiteral("YAxisRange"), yAxisRange);
    map.put(QStringLiteral("XAxisMinValue"), xAxisMinValue);
    map.put(QStringLiteral("XAxisMaxValue"), xAxisMaxValue);
    map.put(QStringLiteral("YAxisMinValue"), yAxisMinValue);
    map.put(QStringLiteral("YAxisMaxValue"), yAxisMaxValue);
    map.put(QStringLiteral("LogScaleX"), logScaleX);
    map.pop(1);
}

// Missing keys do not fall back to setDefaults(). A map without the block therefore gives empty
// texts, which check() then rejects, starting with 'RelativeHistogram'.
void PoreHistogramOptions::read(SettingsMap& map)
{
    map.push(kBlock);
    relativeHistogram = map.getString(QStringLiteral("RelativeHistogram"), QString());
    drawStyle = map.getString(QStringLiteral("DrawStyle"), QString());
    lengthUnit = map.getString(QStringLiteral("LengthUnit"), QString());
    fractionUnit = map.getString(QStringLiteral("FractionUnit"), QString());
    xAxisRange = map.getString(QStringLiteral("XAxisRange"), QString());
    yAxisRange = map.getString(QStringLiteral("YAxisRange"), QString());
    xAxisMinValue = map.getDouble(QStringLiteral("XAxisMinValue"), 0.0);
    xAxisMaxValue = map.getDouble(QStringLiteral("XAxisMaxValue"), 0.0);
    yAxisMinValue = map.getDouble(QStringLiteral("YAxisMinValue"), 0.0);
    yAxisMaxValue = map.getDouble(QStringLiteral("YAxisMaxValue"), 0.0);
    logScaleX = map.getBool(QStringLiteral("LogScaleX"), false);
    map.pop(1);
}

bool PoreHistogramOptions::check(QString& errorText) const
{
    // The table refers to the member texts rather than copying them and lives only for this call.
    // A new text option needs a row here, or a misspelt word passes unnoticed.
    const struct
    {
        const QString& value;
        QStringList allowed;
        const char* error;
    } tests[] = {
        {relativeHistogram, {"Volume", "VolumeFraction", "VolumeDistribution"},
         "The 'RelativeHistogram' must be 'Volume', 'VolumeFraction' or 'VolumeDistribution'."},
        {drawStyle, {"Lines", "Bars"}, "The 'DrawStyle' must be 'Lines' or 'Bars'."},
        {lengthUnit, {"m", "micron"}, "The 'LengthUnit' must be 'm' or 'micron'."},
        {fractionUnit, {"Percentage", "Fraction"}, "The 'FractionUnit' must be 'Percentage' or 'Fraction'."},
        {xAxisRange, {"Auto", "MinMax"}, "The 'XAxisRange' must be 'Auto' or 'MinMax'."},
        {yAxisRange, {"Auto", "MinMax"}, "The 'YAxisRange' must be 'Auto' or 'MinMax'."},
    };
    for (const auto& test : tests) {
        // The comparison is exact and case-sensitive: "percentage" or an empty text fails.
        // errorText is set only on failure and otherwise keeps what the caller had in it.
        if (!test.allowed.contains(test.value)) {
            errorText = QString::fromLatin1(test.error);
            return false;
        }
    }
    return true;
}

// The result map and the plot map must be two different objects: post is cleared midway, while the
// characteristic diameters are read from resultMap after that.
void writePoreSizeReport(const PoreHistogramOptions& options, SettingsMap& resultMap, SettingsMap& post,
                         QString& report, const QString& kind)
{
    const bool mip = kind == QLatin1String("MIP");
    const QString diameterLabel = mip ? QStringLiteral("Pore Throat Diameter") : QStringLiteral("Pore Diameter");
    QString fractionText = QStringLiteral("1");
    double fractionFactor = 1.0;
    if (options.fractionUnit == QLatin1String("Percentage")) {
        fractionText = QStringLiteral("%");
        fractionFactor = 100.0;
    }
    // Two spellings of the same unit are kept, one for the plot axes and one for the HTML text.
    QString plotUnit = QStringLiteral("m");
    QString htmlUnit = QStringLiteral("m");
    double lengthFactor = 1.0;
    if (options.lengthUnit == QLatin1String("micron")) {
        plotUnit = micrometreText();
        htmlUnit = unitMarkupToHtml(QStringLiteral("%mum"));
        lengthFactor = 1e6;
    }
    // The x bounds are scaled like the diameters, so an option of 0.00002 m becomes 20 on a micron
    // axis. The y bounds are passed on as given.
    const double xMin = options.xAxisMinValue * lengthFactor;
    const double xMax = options.xAxisMaxValue * lengthFactor;

    std::vector<double> mean = resultMap.getDoubleVector(QStringLiteral("MeanDiameter"));
    std::vector<double> maxD = resultMap.getDoubleVector(QStringLiteral("MaxDiameter"));
    std::vector<double> minD = resultMap.getDoubleVector(QStringLiteral("MinDiameter"));
    std::vector<double> fraction = resultMap.getDoubleVector(QStringLiteral("VolumeFraction"));
    std::vector<double> cumulative = resultMap.getDoubleVector(QStringLiteral("VolumeFractionCumulative"));
    const std::vector<double> absolute = resultMap.getDoubleVector(QStringLiteral("VolumeAbsolute"));
    const std::vector<double> dVdLogD = resultMap.getDoubleVector(QStringLiteral("dVdLogDiameter"));
    const double weight = resultMap.getDouble(QStringLiteral("Weight"), 0.0);
    // Scales the local vectors in place, which leaves the stored result in metres and fractions
    // for the next call with other options.
    for (auto* column : {&mean, &maxD, &minD})
        for (double& v : *column)
            v *= lengthFactor;
    for (auto* column : {&fraction, &cumulative})
        for (double& v : *column)
            v *= fractionFactor;
    // Must follow the scaling, because the whole is fractionFactor in the chosen unit: a
    // cumulative 0.25 is 25 by now and its complement 100 - 25 = 75, or 0.75 when fractions are
    // shown.
    std::vector<double> complement;
    for (double c : cumulative)
        complement.push_back(fractionFactor - c);

    // Starts from the already scaled fractions; the two alternatives below take stored columns
    // that neither factor touches, hence their fixed units.
    std::vector<double> relative = fraction;
    QString yUnit = fractionText;
    QString yLabel = QStringLiteral("Volume Fraction");
    if (options.relativeHistogram == QLatin1String("Volume")) {
        relative = absolute;
        yUnit = QStringLiteral("m^3");
        yLabel = QStringLiteral("Volume");
    } else if (options.relativeHistogram != QLatin1String("VolumeFraction")) {
        // Reached for "VolumeDistribution" and also for any word that check() would have refused.
        relative = dVdLogD;
        yUnit = QStringLiteral("cm^3/g");
        yLabel = QStringLiteral("d(Volume) / d(log(Pore Diameter))");
    }

    post.clear();
    post.push(QStringLiteral("Parameters"));
    options.write(post);
    post.pop(1);
    post.push(QStringLiteral("Plots"));
    post.put(QStringLiteral("NumberOfPlots"), 2);
    // Writes into whichever block is open, so it has to be called between the push and the pop of
    // its plot. Both plots share the same ranges and x-axis settings.
    auto axes = [&](const QString& title, const QString& yAxisLabel, const QString& yAxisUnit) {
        post.put(QStringLiteral("PlotGroup"), QStringLiteral("Histogram"));
        post.put(QStringLiteral("PlotTitle"), title);
        post.put(QStringLiteral("XAxisLabel"), diameterLabel);
        post.put(QStringLiteral("YAxisLabel"), yAxisLabel);
        post.put(QStringLiteral("XAxisUnit"), plotUnit);
        post.put(QStringLiteral("YAxisUnit"), yAxisUnit);
        post.put(QStringLiteral("XAxisRange"), options.xAxisRange);
        post.put(QStringLiteral("YAxisRange"), options.yAxisRange);
        post.put(QStringLiteral("XAxisMinValue"), xMin);
        post.put(QStringLiteral("XAxisMaxValue"), xMax);
        post.put(QStringLiteral("YAxisMinValue"), options.yAxisMinValue);
        post.put(QStringLiteral("YAxisMaxValue"), options.yAxisMaxValue);
        post.put(QStringLiteral("XAxisLogScale"), options.logScaleX);
    };
    // Opens its own sub-block, numbered from 1, and closes it again. The x values are the scaled
    // mean diameters for every graph.
    auto graph = [&](int g, const QString& title, const std::vector<double>& ys) {
        post.push(QStringLiteral("Graph") + QString::number(g));
        post.put(QStringLiteral("DrawStyle"), options.drawStyle);
        post.put(QStringLiteral("GraphTitle"), title);
        post.put(QStringLiteral("XValues"), mean);
        post.put(QStringLiteral("YValues"), ys);
        post.pop(1);
    };
    post.push(QStringLiteral("Plot1"));
    axes(QStringLiteral("Relative Histogram"), yLabel, yUnit);
    post.put(QStringLiteral("NumberOfGraphs"), 1);
    graph(1, QStringLiteral("None"), relative);
    post.pop(1);
    post.push(QStringLiteral("Plot2"));
    axes(QStringLiteral("Cumulative Histogram"), QStringLiteral("Cumulative Volume Fraction"), fractionText);
    post.put(QStringLiteral("NumberOfGraphs"), 2);
    graph(1, QStringLiteral("pores smaller than diameter"), cumulative);
    graph(2, QStringLiteral("pores larger than diameter"), complement);
    post.pop(1);
    post.pop(1);

    report.clear();
    report += QStringLiteral("<h3> Characteristic Diameters: </h3>");
    const std::vector<double> fractions = resultMap.getDoubleVector(QStringLiteral("Fractions"));
    const std::vector<double> characteristic = resultMap.getDoubleVector(QStringLiteral("CharacteristicDiameters"));
    for (std::size_t i = 0; i < characteristic.size(); ++i) {
        // A diameter without a matching fraction is still listed, under D0.
        const double f = i < fractions.size() ? fractions[i] : 0.0;
        report += QStringLiteral(" D%1:    ").arg(f, 7, 'f', 0, QLatin1Char(' ')) + g6(characteristic[i] * lengthFactor) +
                  QLatin1Char(' ') + htmlUnit + QStringLiteral("<br>\n");
    }
    report += mip ? QStringLiteral("<h3> Pore Throat Size Distribution by Porosimetry : </h3>\n")
                  : QStringLiteral("<h3> Geometric Pore Size Distribution: </h3>");
    // Rows stop at the shortest column so a damaged file cannot be read past an end.
    const std::size_t bins = std::min({minD.size(), maxD.size(), fraction.size(), cumulative.size(),
                                       absolute.size(), dVdLogD.size()});
    // The six headings form the first row, so the list holds 6 * (bins + 1) cells, matching the
    // row count passed to makeHtmlTable(). Adding a column means changing headings, row values and
    // the column count together.
    QStringList cells{QStringLiteral("Min. Diameter [") + htmlUnit + QLatin1Char(']'),
                      QStringLiteral("Max. Diameter [") + htmlUnit + QLatin1Char(']'),
                      QStringLiteral("Vol. Fraction [") + fractionText + QLatin1Char(']'),
                      QStringLiteral("Cumulative [") + fractionText + QLatin1Char(']'),
                      QStringLiteral("Pore Vol. [m<SUP>3</SUP>]"),
                      QStringLiteral("dV/d(log(Diameter)) [cm<SUP>3</SUP>/g]")};
    for (std::size_t i = 0; i < bins; ++i)
        cells << g6(minD[i]) << g6(maxD[i]) << g6(fraction[i]) << g6(cumulative[i]) << g6(absolute[i])
              << g6(dVdLogD[i]);
    report += makeHtmlTable(int(bins) + 1, 6, cells, false, 1, 5);
    report += QStringLiteral(
        "<br>(The values for dV/d(log(Diameter)) are normalized with the weight of the structure in gram.)");
    // A result without a "Weight" entry reads as 0.0 and gets the warning too. The report always
    // carries it, but the message box appears only when the affected distribution is the one being
    // plotted.
    if (weight == 0.0) {
        const QString warning =
            QStringLiteral("The normalization of dV/d(log(Diameter)) fails, because the weight of the structure is zero!");
        report += QStringLiteral("<br><br>") + QStringLiteral("<b>Warning:</b> ") + warning;
        if (options.relativeHistogram == QLatin1String("VolumeDistribution"))
            messageBoxWarning(nullptr, QStringLiteral("Lacuvar"), warning, MsgOk, MsgOk);
    }
}

}  // namespace tessaro
