/*
 * Checks the shared parts behind the two pore size commands, from numbers to text: characteristic
 * diameters from a list of bins, the result map written from such bins, the histogram options, and
 * the plots and report built from a result map. The data are small hand-made bins in decreasing
 * diameter, and no structure or project is needed. The options carry the unit and quantity choices
 * that the report then follows. The last test looks at the commands themselves, but only at their
 * names and post-processing parameters.
 */
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"
#include "modules/poreanalysis/commands/PoreHistogramOptions.h"
#include "modules/poreanalysis/commands/PoreSizeResults.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Bins in decreasing diameter, final saturation 0.6; 50 % is reached exactly at the end of the second bin.
const std::vector<PoreSizeBin> kSixtyPercentBins = {
    {8.0, 10.0, 0.25, 0.0, 0.25},
    {4.0, 8.0, 0.25, 0.0, 0.5},
    {2.0, 4.0, 0.1, 0.0, 0.6},
};

TEST(PoreSizeCharacteristicDiametersTest, PorosimetryStopsAtTheLastBinAndTakesTheNextBinOnAnExactHit)
{
    // For 10 % the share 0.1 / 0.25 = 0.4 of the first bin is counted up from its lower end: 8 +
    // 0.4 * 2 = 8.8. For 50 % the third bin is used with share 0, which gives its lower end 2. The
    // bins stop at 60 %, so 90 % gets no entry and the list is shorter than the fractions.
    const std::vector<double> d = porosimetryCharacteristicDiameters(kSixtyPercentBins, {10.0, 50.0, 90.0});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_DOUBLE_EQ(d[0], 8.8);
    EXPECT_DOUBLE_EQ(d[1], 2.0);
}

TEST(PoreSizeCharacteristicDiametersTest, GeometricKeepsOneEntryPerFractionAndTakesTheBinsMaxOnAnExactHit)
{
    PoreSizeParameters parameters;
    parameters.fractions = {10.0, 50.0, 90.0};
    // The same bins, but 50 % stays in the second bin with share (0.5 - 0.25) / 0.25 = 1, so 4 + 1
    // * 4 = 8. The unreachable 90 % is kept as 0, and each index still matches its fraction.
    const std::vector<double> d = parameters.characteristicDiameters(kSixtyPercentBins);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_DOUBLE_EQ(d[0], 8.8);
    EXPECT_DOUBLE_EQ(d[1], 8.0);
    EXPECT_EQ(d[2], 0.0);
}

TEST(PoreSizeResultsTest, TheLastBinDownToZeroHasNoVolumeDistribution)
{
    SettingsMap result;
    // The bin values are the smallest and largest diameter, volume fraction, absolute volume and
    // cumulative fraction.
    const std::vector<PoreSizeBin> bins = {{1e-6, 2e-6, 0.5, 1e-18, 0.5}, {0.0, 1e-6, 0.5, 1e-18, 1.0}};
    writePoreSizeResults({50.0}, result, bins, {1e-6}, 0.4, 2.0);
    const std::vector<double> v = result.getDoubleVector(QStringLiteral("dVdLogDiameter"));
    ASSERT_EQ(v.size(), 2u);
    // 1e-18 m^3 are 1e-12 cm^3, divided by ln(2e-6 / 1e-6) = ln 2 and by 2 kg = 2000 g, about
    // 7.2e-16 cm^3/g.
    EXPECT_NEAR(v[0], 1e-18 * 1e6 / std::log(2.0) / 2000.0, 1e-25);
    // A lower diameter of 0 would make the logarithm of the ratio infinite, so the entry is a
    // plain 0 and the vector keeps one value per bin.
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(result.getDoubleVector(QStringLiteral("VolumeFractionCumulative")), (std::vector<double>{0.5, 1.0}));
}

TEST(PoreHistogramOptionsTest, DefaultsRoundTripAndEveryWrongWordIsNamed)
{
    PoreHistogramOptions defaults;
    SettingsMap map;
    defaults.write(map);
    EXPECT_EQ(map.getString("Histogram:RelativeHistogram"), "VolumeFraction");
    EXPECT_EQ(map.getString("Histogram:LengthUnit"), "micron");
    EXPECT_EQ(map.getDouble("Histogram:XAxisMaxValue"), 0.0001);
    PoreHistogramOptions read;
    // Set to something other than the default, so that the check below shows read() really
    // replaces the field.
    read.relativeHistogram = "Volume";
    read.read(map);
    QString error;
    EXPECT_TRUE(read.check(error)) << error.toStdString();
    EXPECT_EQ(read.relativeHistogram, "VolumeFraction");
    EXPECT_EQ(read.yAxisMaxValue, 1.0);

    // Pairs a text option, as a pointer to member, with the message expected when that option is
    // wrong. The order matters: the block without keys further down must fail with the message of
    // the first entry.
    const struct
    {
        QString PoreHistogramOptions::*field;
        const char* error;
    } cases[] = {
        {&PoreHistogramOptions::relativeHistogram,
         "The 'RelativeHistogram' must be 'Volume', 'VolumeFraction' or 'VolumeDistribution'."},
        {&PoreHistogramOptions::drawStyle, "The 'DrawStyle' must be 'Lines' or 'Bars'."},
        {&PoreHistogramOptions::lengthUnit, "The 'LengthUnit' must be 'm' or 'micron'."},
        {&PoreHistogramOptions::fractionUnit, "The 'FractionUnit' must be 'Percentage' or 'Fraction'."},
        {&PoreHistogramOptions::xAxisRange, "The 'XAxisRange' must be 'Auto' or 'MinMax'."},
        {&PoreHistogramOptions::yAxisRange, "The 'YAxisRange' must be 'Auto' or 'MinMax'."},
    };
    for (const auto& c : cases) {
        // Fresh options for each case leave the other fields valid, so the message can only come
        // from the field under test.
        PoreHistogramOptions options;
        options.*(c.field) = "lines";  // words compare exactly
        EXPECT_FALSE(options.check(error));
        EXPECT_EQ(error, c.error);
    }
    // A block without keys reads as empty texts, the first of which fails.
    SettingsMap empty;
    PoreHistogramOptions missing;
    missing.read(empty);
    EXPECT_FALSE(missing.check(error));
    EXPECT_EQ(error, cases[0].error);
    // Every fresh run starts from the defaults again.
    missing.setDefaults();
    EXPECT_TRUE(missing.check(error)) << error.toStdString();
    EXPECT_EQ(missing.fractionUnit, "Percentage");
    EXPECT_EQ(missing.xAxisMaxValue, 0.0001);
    EXPECT_EQ(missing.yAxisMaxValue, 1.0);
}

// A result map as the report expects it, with the second bin reaching down to diameter 0. Only the
// weight varies; 0 is the value that sets off the normalization warning.
SettingsMap twoBins(double weight)
{
    SettingsMap result;
    result.put("MinDiameter", std::vector<double>{2e-6, 0.0});
    result.put("MaxDiameter", std::vector<double>{4e-6, 2e-6});
    result.put("MeanDiameter", std::vector<double>{3e-6, 1e-6});
    result.put("VolumeFraction", std::vector<double>{0.25, 0.75});
    result.put("VolumeFractionCumulative", std::vector<double>{0.25, 1.0});
    result.put("VolumeAbsolute", std::vector<double>{1e-18, 3e-18});
    result.put("dVdLogDiameter", std::vector<double>{0.5, 0.0});
    result.put("Fractions", std::vector<double>{10, 50});
    result.put("CharacteristicDiameters", std::vector<double>{3.2e-6, 1.5e-6});
    result.put("Weight", weight);
    return result;
}

// Collects the log lines, and with them the console form of message boxes.
class LogLines : public ILogCall
{
public:
    // The previous callback state is saved before callbacks are switched on, so the destructor can
    // put it back for later tests.
    LogLines()
        : m_wasEnabled(LoggerPriv::instance().callbacksEnabled())
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LogLines()
    {
        // The logger holds a pointer to this object, so it has to be unregistered before the
        // object goes away.
        removeLogCallback(m_id);
        setLogCallbacksEnabled(m_wasEnabled);
    }
    // A copy would share the callback ID and remove the callback of the original when it is
    // destroyed.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // Texts are joined without a separator, so a message box text spread over several calls can
    // still be found as one piece.
    void call(const char* text) override { lines += QString::fromUtf8(text); }
    QString lines;

private:
    bool m_wasEnabled;
    int m_id = 0;
};

TEST(PoreSizeReportTest, AWeightlessStructureWarnsInABoxOnlyForTheVolumeDistribution)
{
    const QString warning =
        "The normalization of dV/d(log(Diameter)) fails, because the weight of the structure is zero!";
    for (const char* histogram : {"VolumeDistribution", "VolumeFraction", "Volume"}) {
        SCOPED_TRACE(histogram);
        PoreHistogramOptions options;
        options.relativeHistogram = histogram;
        SettingsMap result = twoBins(0.0);
        SettingsMap post;
        QString report;
        // Has to exist before the report is written, since only lines logged during its lifetime
        // are collected.
        LogLines log;
        writePoreSizeReport(options, result, post, report, "PSD");
        EXPECT_TRUE(report.endsWith("<br><br><b>Warning:</b> " + warning)) << report.toStdString();
        const bool box = QString(histogram) == "VolumeDistribution";
        // Compares against the flag instead of just expecting the box, so an unwanted box for the
        // other two quantities fails as well.
        EXPECT_EQ(log.lines.contains(messageBoxConsoleText(2, "Lacuvar", warning)), box) << log.lines.toStdString();
    }
}

TEST(PoreSizeReportTest, PlotsAndReportFollowTheUnitsAndTheQuantity)
{
    PoreHistogramOptions options;
    SettingsMap result = twoBins(1e-9);
    SettingsMap post;
    // Left over on purpose: writing the report must empty the map first.
    post.put("Stale", 1);
    QString report;
    writePoreSizeReport(options, result, post, report, "PSD");
    EXPECT_FALSE(post.contains("Stale"));
    EXPECT_EQ(post.getString("Parameters:Histogram:DrawStyle"), "Lines");
    EXPECT_EQ(post.getInt("Plots:NumberOfPlots"), 2);
    // The prefix shortens the keys below to those of the first plot. It is popped before the full
    // Plots:Plot2 paths are used.
    post.push("Plots:Plot1");
    EXPECT_EQ(post.getString("XAxisLabel"), "Pore Diameter");
    EXPECT_EQ(post.getString("XAxisUnit"), micrometreText());
    EXPECT_EQ(post.getString("YAxisUnit"), "%");
    // The x bounds are stored in metres and written in the plot unit.
    EXPECT_NEAR(post.getDouble("XAxisMaxValue"), 100.0, 1e-9);
    const std::vector<double> x = post.getDoubleVector("Graph1:XValues");
    ASSERT_EQ(x.size(), 2u);
    // The x values are the mean diameters, here 3e-6 m shown as 3 micrometres.
    EXPECT_NEAR(x[0], 3.0, 1e-9);
    EXPECT_EQ(post.getDoubleVector("Graph1:YValues"), (std::vector<double>{25, 75}));
    post.pop("Plots:Plot1");
    // The second graph is the complement of the cumulative fractions in percent: 100 - 25 = 75 and
    // 100 - 100 = 0.
    EXPECT_EQ(post.getDoubleVector("Plots:Plot2:Graph2:YValues"), (std::vector<double>{75, 0}));
    EXPECT_EQ(post.getString("Plots:Plot2:Graph1:GraphTitle"), "pores smaller than diameter");
    EXPECT_TRUE(report.startsWith("<h3> Characteristic Diameters: </h3> D     10:    3.2 &micro;m<br>\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("<h3> Geometric Pore Size Distribution: </h3>"));
    EXPECT_FALSE(report.contains("Warning"));

    // Fractions and metres unscaled; porosimetry's texts; a weightless structure warns.
    options.fractionUnit = "Fraction";
    options.lengthUnit = "m";
    options.relativeHistogram = "VolumeDistribution";
    SettingsMap weightless = twoBins(0.0);
    writePoreSizeReport(options, weightless, post, report, "MIP");
    EXPECT_EQ(post.getString("Plots:Plot1:XAxisLabel"), "Pore Throat Diameter");
    EXPECT_EQ(post.getString("Plots:Plot1:YAxisUnit"), "cm^3/g");
    // The values sit under Graph1, not at the plot itself, and a key that is not there reads as an
    // empty vector.
    EXPECT_EQ(post.getDoubleVector("Plots:Plot1:YValues").size(), 0u);
    EXPECT_EQ(post.getDoubleVector("Plots:Plot1:Graph1:YValues"), (std::vector<double>{0.5, 0.0}));
    EXPECT_EQ(post.getDoubleVector("Plots:Plot2:Graph1:YValues"), (std::vector<double>{0.25, 1.0}));
    EXPECT_EQ(post.getDoubleVector("Plots:Plot1:Graph1:XValues"), (std::vector<double>{3e-6, 1e-6}));
    EXPECT_TRUE(report.contains("<h3> Pore Throat Size Distribution by Porosimetry : </h3>"));
    EXPECT_TRUE(report.contains("<b>Warning:</b> The normalization of dV/d(log(Diameter)) fails, because the "
                                "weight of the structure is zero!"));
}

TEST(PoreSizeCmdTest, NamesAndPostProcessingParameters)
{
    LacuvarPSDCmd psd;
    LacuvarMIPCmd mip;
    EXPECT_EQ(psd.name(), "Lacuvar:GeometricPSD");
    EXPECT_EQ(mip.name(), "Lacuvar:PorosimetryPSD");
    EXPECT_EQ(psd.modifiesStructure(), 0);
    // The mode only adds a suffix to the name that getName() returns.
    psd.setPostProcessingMode();
    EXPECT_EQ(psd.getName(), "Lacuvar:GeometricPSD:PostProcessing");

    SettingsMap map;
    map.put("PostProcessingFile", "a.tsr");
    // Dots is not a valid style, yet the check below complains about RelativeHistogram: that key
    // is absent, reads as empty text and is tested first.
    map.put("Histogram:DrawStyle", "Dots");
    ASSERT_TRUE(psd.readPostProcessingParameters(map));
    EXPECT_EQ(psd.getPostProcessingFile(), "a.tsr");
    EXPECT_FALSE(psd.checkPostProcessingParameters());
    EXPECT_EQ(psd.getErrorMessage(), "The 'RelativeHistogram' must be 'Volume', 'VolumeFraction' or 'VolumeDistribution'.");
    SettingsMap written;
    // Writing does not depend on the check, so the wrong style comes back just as it was read.
    psd.writePostProcessingParameters(written);
    EXPECT_EQ(written.getString("PostProcessingFile"), "a.tsr");
    EXPECT_EQ(written.getString("Histogram:DrawStyle"), "Dots");
}

}  // namespace
}  // namespace tessaro
