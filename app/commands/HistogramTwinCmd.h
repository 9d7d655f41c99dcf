#pragma once

#include "app/commands/Cmd.h"
#include "app/commands/UnbuiltSteps.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/util/HistogramSettings.h"

namespace tessaro {

// A command whose post-processing twin keeps its histogram options in the
// block "Histogram" beside the result file's name. The computation and the
// re-binning of a stored result are not built: they refuse with a message and
// leave result files alone, and the run's parameters travel unchanged.
class HistogramTwinCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool checkPreconditions() override { return true; }

    bool readPostProcessingParameters(SettingsMap& map) override
    {
        setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
        map.push(QStringLiteral("Histogram"));
        m_postHistogram.read(map);
        map.pop(1);
        return true;
    }

    bool writePostProcessingParameters(SettingsMap& map) override
    {
        map.put(keys::PostProcessingFile, getPostProcessingFile());
        map.push(QStringLiteral("Histogram"));
        m_postHistogram.write(map);
        map.pop(1);
        return true;
    }

    bool postProcess(SettingsMap&, SettingsMap&, QString&) override
    {
        return refuseUnbuiltPostProcessing(name(), m_errorMessage);
    }

    bool run() override { return refuseUnbuiltRun(name(), m_errorMessage); }

    bool readParameters(SettingsMap& map) override
    {
        keepParameters(map, m_parameters);
        return true;
    }

    bool writeParameters(SettingsMap& map) override
    {
        restoreParameters(m_parameters, map);
        return true;
    }

    // A new command's options are empty until a map is read.
    const HistogramSettings& runHistogram() const { return m_runHistogram; }
    const HistogramSettings& postProcessingHistogram() const { return m_postHistogram; }

private:
    HistogramSettings m_runHistogram;
    HistogramSettings m_postHistogram;
    SettingsMap m_parameters;
};

}  // namespace tessaro
