#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "app/commands/UnbuiltSteps.h"

namespace tessaro {

CapillaryPressureCmd::CapillaryPressureCmd()
    : m_phaseSelection(QStringLiteral("NWP"))
    , m_pressureUnit(QStringLiteral("PA"))
    , m_saturationUnit(QStringLiteral("1"))
{
}

bool CapillaryPressureCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_graphType = map.getInt(QStringLiteral("GraphType"), 0);
    m_phaseSelection = map.getString(QStringLiteral("PhaseSelection"), QString());
    m_pressureUnit = map.getString(QStringLiteral("PressureUnit"), QString());
    m_saturationUnit = map.getString(QStringLiteral("SaturationUnit"), QString());
    return true;
}

bool CapillaryPressureCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.put(QStringLiteral("GraphType"), m_graphType);
    map.put(QStringLiteral("PhaseSelection"), m_phaseSelection);
    map.put(QStringLiteral("PressureUnit"), m_pressureUnit);
    map.put(QStringLiteral("SaturationUnit"), m_saturationUnit);
    return true;
}

bool CapillaryPressureCmd::postProcess(SettingsMap&, SettingsMap&, QString&)
{
    return refuseUnbuiltPostProcessing(name(), m_errorMessage);
}

bool CapillaryPressureCmd::run()
{
    return refuseUnbuiltRun(name(), m_errorMessage);
}

bool CapillaryPressureCmd::readParameters(SettingsMap& map)
{
    keepParameters(map, m_parameters);
    return true;
}

bool CapillaryPressureCmd::writeParameters(SettingsMap& map)
{
    restoreParameters(m_parameters, map);
    return true;
}

}  // namespace tessaro
