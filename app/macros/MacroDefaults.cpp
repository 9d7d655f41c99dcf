/*
 * Spreads the default values of a macro's variables over the three settings maps.
 * initMacroDefaults builds two lists of absolute keys, one for running and one for varying the
 * macro, and initBlock treats each list on its own, so a gap in one does not overwrite the other.
 * A macro without variables changes nothing.
 */
#include "app/macros/MacroDefaults.h"

#include "app/macros/MacroFile.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace tessaro {

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Whether one of the keys is missing in the start-up or the current settings;
// with logMissing each missing key is logged once.
bool anyMissing(const QStringList& keys, bool logMissing)
{
    SettingsStore& store = SettingsStore::instance();
    bool missing = false;
    // Goes on after the first gap, so that every missing key is logged. A key counts as present
    // only when both maps have it.
    for (const QString& key : keys) {
        if (store.startupSettings.contains(key) && store.current.contains(key))
            continue;
        missing = true;
        if (logMissing)
            logDebug("Key %s is not in StartUp- or Current-Settings: use BuiltinDefaults.\n", key.toUtf8().constData());
    }
    return missing;
}

void putAll(SettingsMap& map, const Entries& entries)
{
    for (const auto& [key, value] : entries)
        map.put(key, value, QString());
}

void initBlock(const Entries& entries, const QStringList& testedKeys, bool logMissing)
{
    SettingsStore& store = SettingsStore::instance();
    SettingsMap* maps[] = {&store.builtinDefaults, &store.startupSettings, &store.current};
    // The keys are absolute; a prefix left by a caller must not move them.
    QString savedPrefixes[3];
    for (int i = 0; i < 3; ++i) {
        savedPrefixes[i] = maps[i]->currentPrefix();
        maps[i]->resetPrefix();
    }
    putAll(store.builtinDefaults, entries);
    // One gap refills everything: if the start-up settings hold A and B but the current ones only
    // A, both maps get A and B anew, and a changed A is lost.
    if (anyMissing(testedKeys, logMissing)) {
        putAll(store.startupSettings, entries);
        putAll(store.current, entries);
    }
    for (int i = 0; i < 3; ++i)
        maps[i]->setPrefix(savedPrefixes[i]);
}

}  // namespace

void initMacroDefaults(const MacroFile& macro, const QString& path)
{
    const QString identifier = makeIdentifierFromFileName(path);
    const QString executePrefix = QStringLiteral("Tessaro:ExecuteMacro:") + identifier + QLatin1Char(':');
    const QString varyPrefix = QStringLiteral("Tessaro:VaryMacro:") + identifier + QLatin1Char(':');

    Entries execute;
    QStringList executeKeys;
    Entries vary;
    QStringList varyKeys;
    for (int i = 0; i < macro.numberOfVariables(); ++i) {
        const QString value = macro.builtinDefault(i);
        execute.emplace_back(executePrefix + macro.key(i), value);
        executeKeys << executePrefix + macro.key(i);
        const QString block = varyPrefix + macro.key(i);
        vary.emplace_back(block + QStringLiteral(":Value"), value);
        vary.emplace_back(block + QStringLiteral(":Variation"), QStringLiteral("NONE"));
        // The test looks for the variable's block, not for the two entries below it.
        varyKeys << block;
    }
    // Only this call logs, so a new variable is reported once and not again for the second block.
    initBlock(execute, executeKeys, true);
    initBlock(vary, varyKeys, false);
}

}  // namespace tessaro
