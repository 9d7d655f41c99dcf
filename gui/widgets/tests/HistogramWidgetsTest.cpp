/*
 * Checks how two histogram widgets take in and give out their settings, and which inputs a choice
 * brings up. The tests load a SettingsMap, change the widget through its inputs or setters, and
 * read the result from a second map. The 2015 widget adds a threshold table, whose cells are read
 * as numbers and whose header unit follows the axis.
 */
#include "gui/widgets/HistogramWidget.h"
#include "gui/widgets/HistogramWidget2015.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/UintInput.h"

#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Labels show a superscript three, while the stored unit is the plain text "m^3", so the tests
// need both spellings.
const QString kCubicMetre = QStringLiteral("m") + QChar(0x00B3);

TEST(HistogramWidgetTest, SettingsRoundTripAndChoicesShowTheirInputs)
{
    HistogramWidget widget;
    SettingsMap map;
    // The mode is "Automatic", the x axis "MinMax" and the y axis "Auto": the x limit is therefore
    // shown, while the minimal value and the y limit are hidden.
    HistogramSettings("Diameter", "RelativeVolume", "Automatic", 1e-6, 1e-3, 12, "MinMax", "Auto", 2e-6, 5e-4, 0,
                      1)
        .write(map);
    widget.setSettings(map);
    EXPECT_EQ(widget.xAxisInput()->getCurrentKey(), "Diameter");
    EXPECT_TRUE(widget.minimalValueInput()->isHidden());
    EXPECT_FALSE(widget.binsInput()->isHidden());
    EXPECT_FALSE(widget.xAxisMinInput()->isHidden());
    EXPECT_TRUE(widget.yAxisMaxInput()->isHidden());
    EXPECT_EQ(widget.minimalValueInput()->label->text(), "Min. Diameter [m]");

    widget.modeInput()->setCurrentItemText("MinMax");
    EXPECT_FALSE(widget.minimalValueInput()->isHidden());
    widget.xAxisInput()->setCurrentItemText("Volume");
    EXPECT_EQ(widget.minimalValueInput()->label->text(), "Min. Volume [" + kCubicMetre + "]");

    SettingsMap out;
    EXPECT_TRUE(widget.getSettings(out));
    EXPECT_EQ(out.getString("HistogramXAxis"), "Volume");
    EXPECT_EQ(out.getString("HistogramMode"), "MinMax");
    EXPECT_EQ(out.getInt("NumberOfBins"), 12);
    EXPECT_DOUBLE_EQ(out.getDouble("XAxisMaxValue"), 5e-4);
    // The stored unit must follow the axis as the label does, or a volume would be written as a
    // length.
    EXPECT_EQ(out.getUnit("MaximalValue"), "m^3");

    QString message;
    EXPECT_TRUE(widget.check(message)) << message.toStdString();
}

TEST(HistogramWidget2015Test, ThresholdModeShowsTheTableInsteadOfTheBins)
{
    HistogramWidget2015 widget;
    SettingsMap map;
    widget.setSettings(map);  // no "ThresholdValue": one row holding 0
    EXPECT_EQ(widget.getThresholds(), (std::vector<double>{0}));
    EXPECT_TRUE(widget.thresholdTable()->isHidden());

    // Mode 2 swaps the bins and limits for the table; mode 1 is the one written as "MinMax"
    // further down.
    widget.setMode(2);
    EXPECT_FALSE(widget.thresholdTable()->isHidden());
    EXPECT_TRUE(widget.binsInput()->isHidden());
    EXPECT_TRUE(widget.minimalValueInput()->isHidden());
    widget.setMode(1);
    EXPECT_TRUE(widget.thresholdTable()->isHidden());
    EXPECT_FALSE(widget.minimalValueInput()->isHidden());

    widget.setThresholds({0, 1e-18, 1e-15});
    // A cell that is no number reads as 0 and keeps its place, so the rows after it do not shift.
    widget.thresholdTable()->setCellText(1, 0, "x");
    EXPECT_EQ(widget.getThresholds(), (std::vector<double>{0, 0, 1e-15}));
    widget.thresholdTable()->setCellText(1, 0, "1e-18");

    EXPECT_EQ(widget.thresholdTable()->innerTable->horizontalHeaderItem(0)->text(), "Thresholds [" + kCubicMetre + "]");
    widget.setDiameterAxis(true);
    EXPECT_TRUE(widget.isDiameterAxis());
    EXPECT_EQ(widget.thresholdTable()->innerTable->horizontalHeaderItem(0)->text(), "Thresholds [m]");
    EXPECT_EQ(widget.minimalValueInput()->label->text(), "Min. Diameter [m]");

    widget.setNumberOfBins(7);
    SettingsMap out;
    widget.getSettings(out);
    EXPECT_EQ(out.getString("HistogramMode"), "MinMax");
    EXPECT_EQ(out.getString("HistogramXAxis"), "Diameter");
    EXPECT_EQ(out.getInt("NumberOfBins"), 7);
    // The thresholds are written although the mode is "MinMax", so a change of mode does not lose
    // the table.
    EXPECT_EQ(out.getDoubleVector("ThresholdValue"), (std::vector<double>{0, 1e-18, 1e-15}));

    // A fresh widget shows that the map alone carries the thresholds and the axis.
    HistogramWidget2015 reread;
    reread.setSettings(out);
    EXPECT_EQ(reread.getThresholds(), (std::vector<double>{0, 1e-18, 1e-15}));
    EXPECT_TRUE(reread.isDiameterAxis());
}

}  // namespace
}  // namespace tessaro
