#pragma once

#include "app/commands/Cmd.h"
#include "gui/util/HistogramSettings.h"

namespace tessaro {

// "Lacuvar:WaterShed": splits the pore space into single pores by a
// watershed of its distance map. Built here: the name, the histogram options
// of a run and of the post-processing twin (block "Histogram"), both empty
// in a new command; the computation and the re-binning of a stored result
// refuse with a message and leave result files alone.
class WaterShedCmd : public Cmd
{
public:
    WaterShedCmd() = default;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:WaterShed"); }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    const HistogramSettings& runHistogram() const { return m_runHistogram; }
    const HistogramSettings& postProcessingHistogram() const { return m_postHistogram; }

private:
    HistogramSettings m_runHistogram;
    HistogramSettings m_postHistogram;
    SettingsMap m_parameters;
};

}  // namespace tessaro
