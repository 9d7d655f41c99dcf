#include "modules/poreanalysis/commands/WaterShedCmd.h"

#include "app/commands/UnbuiltSteps.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool WaterShedCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    map.push(QStringLiteral("Histogram"));
    m_postHistogram.read(map);
    map.pop(1);
    return true;
}

bool WaterShedCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.push(QStringLiteral("Histogram"));
    m_postHistogram.write(map);
    map.pop(1);
    return true;
}

bool WaterShedCmd::postProcess(SettingsMap&, SettingsMap&, QString&)
{
    return refuseUnbuiltPostProcessing(name(), m_errorMessage);
}

bool WaterShedCmd::run()
{
    return refuseUnbuiltRun(name(), m_errorMessage);
}

bool WaterShedCmd::readParameters(SettingsMap& map)
{
    keepParameters(map, m_parameters);
    return true;
}

bool WaterShedCmd::writeParameters(SettingsMap& map)
{
    restoreParameters(m_parameters, map);
    return true;
}

}  // namespace tessaro
