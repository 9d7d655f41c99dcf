#include "app/generalcommands/HashCmd.h"

#include "app/core/TS.h"
#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool HashCmd::readParameters(SettingsMap& map)
{
    setResultFileName(mapvalues::text(map, keys::FileName));
    return true;
}

bool HashCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileName, getResultFileName());
    return true;
}

bool HashCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    return true;
}

bool HashCmd::run()
{
    SettingsMap results;
    results.put(keys::Hash, QString::number(TS::instance().getStructureHash()));
    return writeResultFile(results, QString());
}

}  // namespace tessaro
