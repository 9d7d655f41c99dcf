#include "app/generalcommands/DeleteResultCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool DeleteResultCmd::readParameters(SettingsMap& map)
{
    setResultFileName(mapvalues::text(map, keys::FileName));
    // The file is to be deleted, not protected: no back-up question.
    setResultDescription(QStringLiteral("Deleted result"));
    return true;
}

bool DeleteResultCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileName, getResultFileName());
    return true;
}

bool DeleteResultCmd::run()
{
    clearResultFolder();
    removeResultFile();
    return true;
}

}  // namespace tessaro
