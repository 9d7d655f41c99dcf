/*
 * Replaces the parameter map inside an existing result file. The map is unpacked from numbered
 * settings entries into parameterMap, checked for content and for a readable file, and then handed
 * to ResultInfo, which does the rewriting. Writing the parameters packs the map into the same
 * numbered form again, so reading and writing have to agree on the key layout built by entryKey().
 */
#include "app/generalcommands/ChangeTSRParameters.h"

#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "core/results/ResultInfo.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessaro {

namespace {

// entryKey(2, "Unit") gives "ParameterMap:Parameter2:Unit"; the numbering starts at 1.
QString entryKey(int i, const char* field)
{
    return QStringLiteral("ParameterMap:Parameter%1:").arg(i) + QLatin1String(field);
}

}  // namespace

bool ChangeTSRParameters::readParameters(SettingsMap& map)
{
    resultFileName = mapvalues::text(map, keys::ResultFileName);
    if (!resultFileName.isEmpty())
        toProjectRelativePath(resultFileName);
    // A negative count is treated as an empty map. Skipped nameless entries leave no gap later: if
    // the second of three has no name, writeParameters() stores the other two as 1 and 2 with a
    // count of 2.
    const int count = std::max(0, mapvalues::integer(map, keys::path(keys::ParameterMap, keys::NumberOfKeys)));
    parameterMap.clear();
    for (int i = 1; i <= count; ++i) {
        const QString key = mapvalues::text(map, entryKey(i, "Name"));
        // A nameless entry has no place in a map; a missing block reads as one.
        if (key.isEmpty())
            continue;
        parameterMap.put(key, mapvalues::text(map, entryKey(i, "Value")), mapvalues::text(map, entryKey(i, "Unit")));
    }
    return true;
}

bool ChangeTSRParameters::writeParameters(SettingsMap& map)
{
    map.put(keys::ResultFileName, resultFileName);
    // Entries of an earlier, longer map would otherwise stay behind the count.
    map.remove(keys::ParameterMap);
    // This list has the same name as the keys namespace, but lookup before "::" ignores variables,
    // so keys::path still means the namespace.
    const QStringList keys = parameterMap.keys(true);
    map.put(keys::path(keys::ParameterMap, keys::NumberOfKeys), static_cast<int>(keys.size()));
    int i = 0;
    for (const QString& key : keys) {
        ++i;
        map.put(entryKey(i, "Name"), key);
        map.put(entryKey(i, "Value"), parameterMap.getString(key));
        map.put(entryKey(i, "Unit"), parameterMap.getUnit(key));
    }
    return true;
}

bool ChangeTSRParameters::checkParameters()
{
    // An empty text means the map is acceptable; the assignment also clears a message left by an
    // earlier check.
    m_errorMessage = ResultInfo::parameterMapProblem(parameterMap);
    return m_errorMessage.isEmpty();
}

bool ChangeTSRParameters::checkPreconditions()
{
    if (!resultFileName.contains(QLatin1String(".tsr"), Qt::CaseInsensitive)) {
        m_errorMessage = QStringLiteral("Unsupported file type, the suffix must be 'tsr'.");
        return false;
    }
    if (!QFileInfo::exists(resultFileName)) {
        m_errorMessage = QStringLiteral("File '") + resultFileName + QStringLiteral("' does not exist.");
        return false;
    }
    // Opened only to prove that the file can be read; the destructor closes it on return, before
    // run() needs it.
    QFile file(resultFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_errorMessage = QStringLiteral("File '") + resultFileName + QStringLiteral("' could not be opened.");
        return false;
    }
    return true;
}

bool ChangeTSRParameters::run()
{
    // The name test lets any path holding ".tsr" through ("r.tsr.bak"); a
    // file without a result file's command block is not rewritten as one.
    ResultInfo probe;
    probe.read(resultFileName);
    if (!probe.isValid() || probe.getCommandName().isEmpty())
        return false;
    ResultInfo info;
    return info.updateParameterMap(resultFileName, parameterMap);
}

}  // namespace tessaro
