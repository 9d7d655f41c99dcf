#pragma once

#include "app/commands/Cmd.h"
#include "gui/util/HistogramSettings.h"

namespace tessaro {

// "Substrel:ComponentAnalysis": the connected components of the structure,
// counted in the volume and per slice, with a histogram of their volumes.
// Built here: the name and the histogram options of the post-processing twin
// (block "Histogram"); the run's histogram options start empty. The
// computation and the re-binning of a stored result refuse with a
// message and leave result files alone.
class ComponentAnalysisCmd : public Cmd
{
public:
    ComponentAnalysisCmd() = default;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:ComponentAnalysis"); }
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
