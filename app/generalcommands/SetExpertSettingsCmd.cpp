/*
 * Turns numbered Key/Value entries into a settings file. Two parallel lists hold the pairs, with
 * list index 0 standing for Key1 and Value1 in the map. run collects the pairs in a fresh map and
 * writes that to the file.
 */
#include "app/generalcommands/SetExpertSettingsCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

bool SetExpertSettingsCmd::readParameters(SettingsMap& map)
{
    // keys:: still finds the namespace, because lookup before :: ignores the member list of that
    // name. A negative count means no pairs.
    const int count = std::max(mapvalues::integer(map, keys::NumberOfParameters), 0);
    keys.clear();
    values.clear();
    for (int i = 1; i <= count; ++i) {
        keys << mapvalues::text(map, QStringLiteral("Key%1").arg(i));
        values << mapvalues::text(map, QStringLiteral("Value%1").arg(i));
    }
    return true;
}

bool SetExpertSettingsCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::NumberOfParameters, static_cast<int>(keys.size()));
    for (int i = 0; i < keys.size(); ++i) {
        map.put(QStringLiteral("Key%1").arg(i + 1), keys[i]);
        map.put(QStringLiteral("Value%1").arg(i + 1), values.value(i));
    }
    return true;
}

bool SetExpertSettingsCmd::run()
{
    SettingsMap expert;
    // Pairs with an empty key are left out here, though writeParameters keeps them.
    for (int i = 0; i < keys.size(); ++i)
        if (!keys[i].isEmpty())
            expert.put(keys[i], values.value(i));
    if (expert.writeFile(getExpertSettingsFileName(), false, true))
        return true;
    m_errorMessage = expert.errorText();
    return false;
}

}  // namespace tessaro
