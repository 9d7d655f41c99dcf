/*
 * Shared checks, templated on the command class, for commands that keep histogram settings among
 * their post-processing parameters but refuse to compute. One check takes a stored block from text
 * into a Twin, out to a second map and through another Twin; the other calls run() and
 * postProcess() and expects both to fail. Each builds its own Twin objects, so they can be called
 * in either order. Twin must be default constructible and offer postProcessingHistogram() beside
 * the Cmd interface.
 */
#pragma once

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <QString>

namespace tessaro::histogramtwin {

// A stored "Parameters" block as a panel writes it: every key of the block
// "Histogram", ranges included.
inline const char* const kHistogramOptions = "PostProcessingFile stored.tsr\n<Histogram>\n"
                                             "HistogramXAxis Diameter\nHistogramYAxis CumulativeVolume\n"
                                             "HistogramMode MinMax\nMinimalValue 1e-06\nMaximalValue 4e-05\n"
                                             "NumberOfBins 7\nXAxisRange MinMax\nYAxisRange Auto\n"
                                             "XAxisMinValue 2e-06\nXAxisMaxValue 3e-05\nYAxisMinValue 0.1\n"
                                             "YAxisMaxValue 0.9\n</Histogram>\n";

// The twin reads and writes the block "Histogram" and nothing beside it.
template <class Twin>
void expectReadsTheHistogramBlock(const QString& name)
{
    Twin cmd;
    EXPECT_EQ(cmd.name(), name);
    EXPECT_EQ(cmd.modifiesStructure(), 0);
    EXPECT_EQ(cmd.postProcessingHistogram().getXAxis(), "");
    EXPECT_EQ(cmd.postProcessingHistogram().getNumberOfBins(), 0);
    cmd.setPostProcessingMode();
    EXPECT_EQ(cmd.getName(), name + ":PostProcessing");

    SettingsMap map;
    ASSERT_TRUE(map.readString(kHistogramOptions));
    ASSERT_TRUE(cmd.readPostProcessingParameters(map));
    EXPECT_EQ(cmd.getPostProcessingFile(), "stored.tsr");
    const HistogramSettings& h = cmd.postProcessingHistogram();
    EXPECT_EQ(h.getXAxis(), "Diameter");
    EXPECT_EQ(h.getYAxis(), "CumulativeVolume");
    EXPECT_EQ(h.getMode(), "MinMax");
    // Exact comparison is intended: the text 1e-06 must parse to the same double as the literal,
    // and a detour through float would fail.
    EXPECT_EQ(h.getMinimalValue(), 1e-06);
    EXPECT_EQ(h.getMaximalValue(), 4e-05);
    EXPECT_EQ(h.getNumberOfBins(), 7);
    EXPECT_EQ(h.getXAxisRange(), "MinMax");
    EXPECT_EQ(h.getYAxisRange(), "Auto");
    EXPECT_EQ(h.getXAxisMinValue(), 2e-06);
    EXPECT_EQ(h.getXAxisMaxValue(), 3e-05);
    EXPECT_EQ(h.getYAxisMinValue(), 0.1);
    EXPECT_EQ(h.getYAxisMaxValue(), 0.9);

    SettingsMap written;
    ASSERT_TRUE(cmd.writePostProcessingParameters(written));
    EXPECT_EQ(written.getString("PostProcessingFile"), "stored.tsr");
    // A fresh object reads the written map, so nothing left in cmd can hide a loss.
    Twin again;
    ASSERT_TRUE(again.readPostProcessingParameters(written));
    SettingsMap rewritten;
    ASSERT_TRUE(again.writePostProcessingParameters(rewritten));
    EXPECT_EQ(rewritten.toText(true, false), written.toText(true, false));
    // Two writes that both drop a key would still give equal texts, so the last key of the block
    // is also checked by value.
    EXPECT_EQ(again.postProcessingHistogram().getYAxisMaxValue(), 0.9);

    // Keys outside the block are not the twin's.
    SettingsMap flat;
    // cmd still holds "Diameter" and 7 bins from the first read. The empty axis and 0 bins
    // expected below therefore show that a read without the block resets the settings.
    ASSERT_TRUE(flat.readString("HistogramXAxis Volume\nNumberOfBins 3\n"));
    ASSERT_TRUE(cmd.readPostProcessingParameters(flat));
    EXPECT_EQ(cmd.postProcessingHistogram().getXAxis(), "");
    EXPECT_EQ(cmd.postProcessingHistogram().getNumberOfBins(), 0);
}

// The unbuilt computation and re-binning refuse, naming the command, and
// leave the result's maps and report alone.
template <class Twin>
void expectUnbuiltStepsRefuse(const QString& name)
{
    Twin cmd;
    EXPECT_FALSE(cmd.run());
    EXPECT_NE(cmd.getErrorMessage().indexOf(name), -1);
    SettingsMap result;
    // The entry and the page text are set beforehand so that a refusal that clears or overwrites
    // them is noticed.
    result.put("Kept", 1);
    SettingsMap post;
    QString page = "report";
    EXPECT_FALSE(cmd.postProcess(result, post, page));
    EXPECT_EQ(page, "report");
    EXPECT_TRUE(result.contains("Kept"));
}

}  // namespace tessaro::histogramtwin
