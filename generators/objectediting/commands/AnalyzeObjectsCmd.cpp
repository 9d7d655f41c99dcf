#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"

#include "app/commands/UnbuiltSteps.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool AnalyzeObjectsCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    map.push(QStringLiteral("Histogram"));
    m_histogram.read(map);
    map.pop(1);
    return true;
}

bool AnalyzeObjectsCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.push(QStringLiteral("Histogram"));
    m_histogram.write(map);
    map.pop(1);
    return true;
}

bool AnalyzeObjectsCmd::postProcess(SettingsMap&, SettingsMap&, QString&)
{
    return refuseUnbuiltPostProcessing(name(), m_errorMessage);
}

bool AnalyzeObjectsCmd::run()
{
    return refuseUnbuiltRun(name(), m_errorMessage);
}

bool AnalyzeObjectsCmd::readParameters(SettingsMap& map)
{
    keepParameters(map, m_parameters);
    return true;
}

bool AnalyzeObjectsCmd::writeParameters(SettingsMap& map)
{
    restoreParameters(m_parameters, map);
    return true;
}

}  // namespace tessaro
