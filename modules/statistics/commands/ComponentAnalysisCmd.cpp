#include "modules/statistics/commands/ComponentAnalysisCmd.h"

#include "app/commands/UnbuiltSteps.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool ComponentAnalysisCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    map.push(QStringLiteral("Histogram"));
    m_postHistogram.read(map);
    map.pop(1);
    return true;
}

bool ComponentAnalysisCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.push(QStringLiteral("Histogram"));
    m_postHistogram.write(map);
    map.pop(1);
    return true;
}

bool ComponentAnalysisCmd::postProcess(SettingsMap&, SettingsMap&, QString&)
{
    return refuseUnbuiltPostProcessing(name(), m_errorMessage);
}

bool ComponentAnalysisCmd::run()
{
    return refuseUnbuiltRun(name(), m_errorMessage);
}

bool ComponentAnalysisCmd::readParameters(SettingsMap& map)
{
    keepParameters(map, m_parameters);
    return true;
}

bool ComponentAnalysisCmd::writeParameters(SettingsMap& map)
{
    restoreParameters(m_parameters, map);
    return true;
}

}  // namespace tessaro
