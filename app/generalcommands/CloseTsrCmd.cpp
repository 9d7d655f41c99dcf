/*
 * Passes the name of a result file from the settings to closeResultFile(), after a check that it
 * contains ".tsr" in upper or lower case.
 */
#include "app/generalcommands/CloseTsrCmd.h"

#include "app/core/TS.h"
#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool CloseTsrCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, keys::FileNames);
    return true;
}

bool CloseTsrCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileNames, fileName);
    return true;
}

bool CloseTsrCmd::checkPreconditions()
{
    // An empty name fails here too, as it cannot contain ".tsr"; the file itself is not looked up
    // on disk.
    if (!fileName.contains(QLatin1String(".tsr"), Qt::CaseInsensitive)) {
        m_errorMessage = QStringLiteral("Unsupported file type, the suffix must be 'tsr'.");
        return false;
    }
    return true;
}

bool CloseTsrCmd::run()
{
    if (!fileName.isEmpty())
        closeResultFile(fileName);
    return true;
}

}  // namespace tessaro
