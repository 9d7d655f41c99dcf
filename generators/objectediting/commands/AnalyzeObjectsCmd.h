#pragma once

#include "app/commands/Cmd.h"
#include "gui/util/HistogramSettings.h"

namespace tessaro {

// "Substrel:AnalyzeObjects": counts analytic objects (or the labels of a
// label grid), their overlaps, contacts and volumes. Built here: the name and
// the histogram options of the post-processing twin (block "Histogram"); the
// analysis and the re-binning of a stored result refuse with a message and
// leave result files alone.
class AnalyzeObjectsCmd : public Cmd
{
public:
    AnalyzeObjectsCmd() = default;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:AnalyzeObjects"); }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    const HistogramSettings& histogram() const { return m_histogram; }

private:
    HistogramSettings m_histogram;
    SettingsMap m_parameters;
};

}  // namespace tessaro
