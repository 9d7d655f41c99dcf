/*
 * Carries the parameters of a pore size computation as one whole map and rebuilds plots and report
 * from a stored result, with the options read, then checked, then passed to writePoreSizeReport().
 */
#include "modules/poreanalysis/commands/PoreSizeCmd.h"

#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool PoreSizeCmd::readParameters(SettingsMap& map)
{
    // Cleared first, so a map that yields no sub-map leaves the parameters empty instead of
    // keeping those of an earlier read.
    m_parameters.clear();
    if (auto sub = map.makeSubMap())
        m_parameters = *sub;
    return true;
}

bool PoreSizeCmd::writeParameters(SettingsMap& map)
{
    if (auto copy = m_parameters.makeSubMap())
        map.merge(copy.get());
    return true;
}

bool PoreSizeCmd::run()
{
    // A fresh run stores the default plot options with its result.
    m_options.setDefaults();
    m_errorMessage = QStringLiteral("The pore size computation of '") + name() +
                     QStringLiteral("' is not available in this build.");
    return false;
}

bool PoreSizeCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_options.read(map);
    return true;
}

bool PoreSizeCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    m_options.write(map);
    return true;
}

bool PoreSizeCmd::checkPostProcessingParameters()
{
    // A refused option puts its text straight into the command's own error message.
    return m_options.check(m_errorMessage);
}

bool PoreSizeCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage)
{
    writePoreSizeReport(m_options, resultMap, postProcessingMap, infoPage, kind());
    return true;
}

}  // namespace tessaro
