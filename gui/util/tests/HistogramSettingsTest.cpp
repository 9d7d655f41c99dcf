#include "gui/util/HistogramSettings.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

constexpr double kPi = 3.141592653589793;

HistogramSettings record(const QString& xAxis, const QString& yAxis, const QString& mode, double minimal,
                         double maximal, int bins)
{
    return HistogramSettings(xAxis, yAxis, mode, minimal, maximal, bins, "Auto", "Auto", 0, 0, 0, 0);
}

struct BinCase
{
    const char* yAxis;
    const char* mode;
    double minimal, maximal;
    std::vector<double> lower, upper, counts;
};

TEST(HistogramSettingsTest, BinsVolumesByCountOrVolumeShare)
{
    const std::vector<double> volumes{1, 2, 3};
    const BinCase cases[] = {
        // The automatic range ends a thousandth above the largest value.
        {"RelativeCount", "Automatic", 0, 0, {1, 2.0015}, {2.0015, 3.003}, {2.0 / 3, 1.0 / 3}},
        {"CumulativeCount", "Automatic", 0, 0, {1, 2.0015}, {2.0015, 3.003}, {2.0 / 3, 1.0}},
        {"RelativeVolume", "Automatic", 0, 0, {1, 2.0015}, {2.0015, 3.003}, {0.5, 0.5}},
        {"CumulativeVolume", "Automatic", 0, 0, {1, 2.0015}, {2.0015, 3.003}, {0.5, 1.0}},
        // An unknown key word weights by volume but sums only for the two cumulative ones.
        {"Something", "Automatic", 0, 0, {1, 2.0015}, {2.0015, 3.003}, {0.5, 0.5}},
        // 2 lies on the upper edge of the last bin and is dropped, as is 3.
        {"RelativeCount", "MinMax", 0, 2, {0, 1}, {1, 2}, {0, 1.0 / 3}},
    };
    for (const BinCase& c : cases) {
        SCOPED_TRACE(std::string(c.yAxis) + " " + c.mode);
        HistogramSettings settings = record("Volume", c.yAxis, c.mode, c.minimal, c.maximal, 2);
        std::vector<double> counts, lower, upper;
        settings.computeHistogram(counts, lower, upper, volumes);
        ASSERT_EQ(counts.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(lower[k], c.lower[k], 1e-12);
            EXPECT_NEAR(upper[k], c.upper[k], 1e-12);
            EXPECT_NEAR(counts[k], c.counts[k], 1e-12);
        }
        if (QString(c.mode) == "Automatic") {
            EXPECT_DOUBLE_EQ(settings.getMinimalValue(), 1.0);
            EXPECT_DOUBLE_EQ(settings.getMaximalValue(), 3.003);
        }
    }
}

TEST(HistogramSettingsTest, DiameterAxisBinsDiametersButWeightsVolumes)
{
    // Spheres of diameter 1 and 2 m.
    const std::vector<double> volumes{kPi / 6, 8 * kPi / 6};
    EXPECT_NEAR(equivalentDiameter(volumes[1]), 2.0, 1e-12);
    HistogramSettings settings = record("Diameter", "RelativeVolume", "MinMax", 0, 4, 2);
    std::vector<double> counts, lower, upper;
    settings.computeHistogram(counts, lower, upper, volumes);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_NEAR(counts[0], 1.0 / 9, 1e-12);
    EXPECT_NEAR(counts[1], 8.0 / 9, 1e-12);
    EXPECT_EQ(settings.getXAxisUnit(), "m");
    EXPECT_EQ(settings.getXAxisTitle(), "Equivalent Diameter");

    // The explicit form gives the same bins and leaves the caller's range alone.
    std::vector<double> counts2, lower2, upper2;
    EXPECT_EQ(computeHistogramBins(counts2, lower2, upper2, volumes, 2, true, 1, 2, 0, 4, {}), 2u);
    EXPECT_EQ(counts2, counts);
    EXPECT_EQ(lower2, lower);
}

TEST(HistogramSettingsTest, ExplicitBinningByModeAndThresholds)
{
    const std::vector<double> volumes{1, 2, 3};
    std::vector<double> counts, lower, upper;
    EXPECT_EQ(computeHistogramBins(counts, lower, upper, volumes, 0, false, 0, 2, 0, 0, {}), 2u);
    EXPECT_NEAR(upper[1], 3.003, 1e-12);
    EXPECT_NEAR(counts[0], 2.0 / 3, 1e-12);

    const std::vector<double> tiny{5e-19, 2e-16, 5e-16, 2e-15};
    EXPECT_EQ(computeHistogramBins(counts, lower, upper, tiny, 1, false, 2, 99, 0, 0, {0, 1e-18, 1e-15}), 2u);
    EXPECT_EQ(lower, (std::vector<double>{0, 1e-18}));
    EXPECT_EQ(upper, (std::vector<double>{1e-18, 1e-15}));
    EXPECT_NEAR(counts[0], 0.25, 1e-12);
    EXPECT_NEAR(counts[1], 0.75, 1e-12);  // running sum; 2e-15 lies beyond the last threshold

    // One threshold, no threshold or no bins: nothing is made and every list is empty.
    struct Empty
    {
        int mode;
        std::size_t bins;
        std::vector<double> thresholds;
    };
    const Empty empties[] = {{2, 5, {1e-18}}, {2, 5, {}}, {0, 0, {}}, {1, 0, {}}};
    for (const Empty& e : empties) {
        counts = lower = upper = {1.0};
        EXPECT_EQ(computeHistogramBins(counts, lower, upper, volumes, 0, false, e.mode, e.bins, 0, 4, e.thresholds),
                  0u);
        EXPECT_TRUE(counts.empty());
        EXPECT_TRUE(lower.empty());
        EXPECT_TRUE(upper.empty());
    }

    // Without values the record keeps its range, but its upper end still
    // grows by a thousandth; the explicit form keeps the given range as it is.
    HistogramSettings none = record("Volume", "RelativeCount", "Automatic", 1, 2, 2);
    none.computeHistogram(counts, lower, upper, {});
    EXPECT_DOUBLE_EQ(none.getMinimalValue(), 1.0);
    EXPECT_DOUBLE_EQ(none.getMaximalValue(), 2.002);
    EXPECT_DOUBLE_EQ(upper[1], 2.002);
    EXPECT_EQ(counts, (std::vector<double>{0, 0}));
    EXPECT_EQ(computeHistogramBins(counts, lower, upper, {}, 0, false, 0, 2, 1, 2, {}), 2u);
    EXPECT_DOUBLE_EQ(upper[1], 2.0);

    HistogramSettings noBins = record("Volume", "RelativeCount", "Automatic", 0, 0, 0);
    counts = {1.0};
    noBins.computeHistogram(counts, lower, upper, volumes);
    EXPECT_TRUE(counts.empty());
}

TEST(HistogramSettingsTest, CheckReportsTheFirstWrongField)
{
    struct Case
    {
        HistogramSettings settings;
        const char* message;
    };
    const Case cases[] = {
        {record("Length", "RelativeCount", "Automatic", 0, 1, 0), "The 'HistogramXAxis' must be 'Volume' or 'Diameter'."},
        {record("Volume", "Count", "Automatic", 0, 1, 0),
         "The 'HistogramYAxis' must be 'RelativeCount', 'CumulativeCount', 'RelativeVolume' or 'CumulativeVolume'."},
        {record("Volume", "RelativeCount", "Thresholds", 0, 1, 5), "The 'HistogramMode' must be 'Automatic' or 'MinMax'."},
        {HistogramSettings("Volume", "RelativeCount", "MinMax", 0, 1, 5, "auto", "Auto", 0, 0, 0, 0),
         "The 'XAxisRange' must be 'Auto' or 'MinMax'."},
        {HistogramSettings("Volume", "RelativeCount", "MinMax", 0, 1, 5, "Auto", "", 0, 0, 0, 0),
         "The 'YAxisRange' must be 'Auto' or 'MinMax'."},
        {record("Diameter", "CumulativeVolume", "MinMax", 0, 1, 0), "The 'NumberOfBins' must be at least 1."},
    };
    for (const Case& c : cases) {
        QString message = "untouched";
        EXPECT_FALSE(c.settings.check(message));
        EXPECT_EQ(message, c.message);
    }
    QString message = "untouched";
    EXPECT_TRUE(record("Diameter", "CumulativeVolume", "MinMax", 0, 1, 1).check(message));
    EXPECT_EQ(message, "untouched");
}

TEST(HistogramSettingsTest, WritesEveryKeyWithItsUnitAndReadsItBack)
{
    const HistogramSettings written("Volume", "CumulativeCount", "MinMax", 1e-18, 2e-15, 20, "MinMax", "Auto", 1e-18,
                                    3e-15, 0.1, 0.9);
    SettingsMap map;
    EXPECT_TRUE(written.write(map));
    EXPECT_EQ(map.keys(false), (QStringList{"HistogramXAxis", "HistogramYAxis", "HistogramMode", "MinimalValue",
                                            "MaximalValue", "NumberOfBins", "XAxisRange", "YAxisRange",
                                            "XAxisMinValue", "XAxisMaxValue", "YAxisMinValue", "YAxisMaxValue"}));
    EXPECT_EQ(map.getUnit("MaximalValue"), "m^3");
    EXPECT_EQ(map.getUnit("XAxisMinValue"), "m^3");
    EXPECT_EQ(map.getUnit("YAxisMaxValue"), "1");
    EXPECT_EQ(map.getUnit("NumberOfBins"), "");

    HistogramSettings read;
    EXPECT_TRUE(read.read(map));
    EXPECT_EQ(read.getYAxis(), "CumulativeCount");
    EXPECT_EQ(read.getNumberOfBins(), 20);
    EXPECT_DOUBLE_EQ(read.getXAxisMaxValue(), 3e-15);
    EXPECT_DOUBLE_EQ(read.getYAxisMinValue(), 0.1);
    EXPECT_EQ(read.getYAxisKey(), "CumCountProbability");
    EXPECT_EQ(read.getYAxisTitle(), "Cumulative Count Probability");
    EXPECT_EQ(record("Volume", "Something", "", 0, 0, 0).getYAxisKey(), "CumVolumeProbability");
}

TEST(HistogramSettingsTest, ReportTablesAndAxisTexts)
{
    const HistogramSettings settings = record("Volume", "RelativeCount", "MinMax", 0, 2, 2);
    const QString report = settings.makeHtmlReport({0.25, 0.75}, {0, 1}, {1, 2});
    const QStringList cells{"Min. Volume [m<SUP>3</SUP>]", "Max. Volume [m<SUP>3</SUP>]",
                            "Relative Count Probability [1]", "0", "1", "0.25", "1", "2", "0.75"};
    EXPECT_EQ(report, "<h3> Object Volume Histogram: </h3>\n" + makeHtmlTable(3, 3, cells, false, 1, 5));
    const QStringList diameterCells{"Min. Diameter [m]", "Max. Diameter [m]", "Cumulative Volume Probability [1]",
                                    "1e-06", "2e-06", "0.333333"};
    EXPECT_EQ(makeHistogramHtml(7, true, {1.0 / 3}, {1e-6}, {2e-6}, 1),
              "<h3> Object Volume Histogram: </h3>\n" + makeHtmlTable(2, 3, diameterCells, false, 1, 5));

    EXPECT_EQ(histogramXAxisLabel(true), "Equivalent Diameter [m]");
    EXPECT_EQ(histogramXAxisLabel(false), "Volume [m^3]");
    EXPECT_EQ(histogramYAxisLabel(2), "Relative Volume Probability [1]");
    EXPECT_EQ(histogramYAxisLabel(-1), "Cumulative Volume Probability [1]");
    EXPECT_EQ(histogramYAxisIndex("RelativeVolume"), 2);
    EXPECT_EQ(histogramYAxisIndex("relativeVolume"), 0);
    EXPECT_EQ(histogramModeIndex("Thresholds"), 2);
    EXPECT_EQ(histogramModeIndex("automatic"), 0);
    EXPECT_EQ(histogramModeIndex("MinMax"), 1);
    EXPECT_TRUE(isMinMaxText("MinMax"));
    EXPECT_FALSE(isMinMaxText("minmax"));
    EXPECT_TRUE(isDiameterText("Diameter"));
}

}  // namespace
}  // namespace tessaro
