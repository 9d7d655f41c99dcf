#include "fuzz/ConfinedDeck.h"

#include "core/TSTufLib/StringMap.h"
#include "core/settings/SettingsMap.h"
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <map>

namespace tessaro::fuzz {

namespace {

StringMap stringMap(const std::string& separators)
{
    StringMap map;
    map.setSeparator(separators.at(0));
    for (std::size_t i = 1; i < separators.size(); ++i)
        map.addSeparator(separators[i]);
    return map;
}

bool readStringMap(const QString& path, StringMap& map)
{
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "r");
    if (!file)
        return false;
    map.read(file, true);
    std::fclose(file);
    return true;
}

}  // namespace

QString confinedSettingsDeck(const std::uint8_t* data, std::size_t size, const std::string& name,
                             const std::function<void(SettingsMap&)>& edit, const QStringList& pinned)
{
    const QString raw = scratchFile("raw-" + name, data, size);
    SettingsMap map;
    map.readFile(raw);
    map.clearError();
    map.resetPrefix();
    edit(map);
    std::map<QString, QString> wanted;
    for (const QString& key : pinned)
        wanted[key] = map.getString(key);
    const QString path = scratchFolder() + QLatin1Char('/') + QString::fromStdString(name);
    if (!map.writeFile(path, true, false))
        return {};
    SettingsMap back;
    back.readFile(path);
    back.resetPrefix();
    for (const auto& [key, value] : wanted)
        if (!back.contains(key) || back.getString(key) != value)
            return {};
    return path;
}

QString confinedStringDeck(const std::uint8_t* data, std::size_t size, const std::string& name,
                           const std::string& separators, const std::function<void(StringMap&)>& edit,
                           const std::vector<std::string>& pinned)
{
    const QString raw = scratchFile("raw-" + name, data, size);
    StringMap map = stringMap(separators);
    if (!readStringMap(raw, map))
        return {};
    edit(map);
    std::map<std::string, std::string> wanted;
    for (const std::string& key : pinned)
        wanted[key] = map.get(key, "");
    const QString path = scratchFolder() + QLatin1Char('/') + QString::fromStdString(name);
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!file)
        return {};
    const bool written = map.write(file);
    if (std::fclose(file) != 0 || !written)
        return {};
    StringMap back = stringMap(separators);
    if (!readStringMap(path, back))
        return {};
    for (const auto& [key, value] : wanted)
        if (!back.contains(key) || value != back.get(key, ""))
            return {};
    return path;
}

}  // namespace tessaro::fuzz
