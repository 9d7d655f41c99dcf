#include "app/macros/VaryTvmCmd.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/MacroCmdKeys.h"
#include "app/macros/MacroNesting.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const QString continueKey = QStringLiteral("ContinueOnError");
const QString valueListKey = QStringLiteral("ValueList");
constexpr int firstReleaseWithContinue = 1;

QStringList trimmedParts(const QString& text)
{
    QStringList parts = text.split(QLatin1Char(','));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

// start:end or start:step:end by repeated addition; below one value the
// start alone.
QStringList doubleRange(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    const double start = parts.value(0).trimmed().toDouble();
    const double step = parts.size() > 2 ? parts.value(1).trimmed().toDouble() : 1.0;
    const double end = parts.value(parts.size() > 2 ? 2 : 1).trimmed().toDouble();
    const double count = step != 0.0 ? std::floor((end - start) / step + 1.0) : 0.0;
    QStringList values;
    double value = start;
    if (!(count >= 1.0))
        return {QString::number(start, 'g', 6)};
    // The map's own range check has refused absurd counts already.
    const long long n = static_cast<long long>(std::min(count, 1.0e6));
    for (long long i = 0; i < n; ++i, value += step)
        values << QString::number(value, 'g', 6);
    return values;
}

}  // namespace

VaryTvmCmd::VaryTvmCmd() = default;
VaryTvmCmd::~VaryTvmCmd() = default;

QStringList VaryTvmCmd::makeValueList(const QString& type, SettingsMap& map)
{
    QStringList values;
    if (type == QLatin1String("int")) {
        for (const std::int32_t v : map.getIntVector(valueListKey))
            values << QString::number(v);
    } else if (type == QLatin1String("uint")) {
        for (const std::uint32_t v : map.getUIntVector(valueListKey))
            values << QString::number(v);
    } else if (type == QLatin1String("double")) {
        // Read once through the map so that parts that are no numbers are
        // recorded as its errors.
        map.getDoubleVector(valueListKey);
        for (const QString& part : trimmedParts(map.getString(valueListKey))) {
            if (part.contains(QLatin1Char(':')))
                values << doubleRange(part);
            else
                values << part;
        }
    } else {
        values = trimmedParts(map.getString(valueListKey));
    }
    return values;
}

bool VaryTvmCmd::readImpl(SettingsMap& map, Form form)
{
    m_valueLists.clear();
    m_keys.clear();
    m_coupling.clear();
    if (!map.contains(detail::macroFileNameKey)) {
        m_errorMessage = QStringLiteral("ExecuteMacro: Missing key 'FileName'");
        return false;
    }
    const QString given = map.getString(detail::macroFileNameKey);
    m_macroPath = QFileInfo::exists(given) ? QFileInfo(given).absoluteFilePath()
                                           : currentMacroFolder() + QLatin1Char('/') + given;
    m_continueOnError = getRelease() >= firstReleaseWithContinue ? map.getBool(continueKey) : false;
    try {
        m_macro.load(m_macroPath);
    } catch (const CmdError& error) {
        m_errorMessage = error.getMessage();
        return false;
    }
    m_variableCount = m_macro.numberOfVariables();
    for (int i = 0; i < m_variableCount; ++i)
        m_keys << m_macro.key(i);

    if (form == Form::Global)
        map.push(makeIdentifierFromFileName(m_macroPath));
    bool ok = true;
    for (int i = 0; i < m_variableCount && ok; ++i) {
        const QString& key = m_keys[i];
        if (!map.childNames(false).contains(key)) {
            m_errorMessage = QStringLiteral("<") + key + QStringLiteral("> required, but not declared in VaryMacro.");
            ok = false;
            break;
        }
        map.push(key);
        const QString variation = map.getString(QStringLiteral("Variation"));
        if (variation == QLatin1String("VARY")) {
            m_coupling.push_back(i);
            m_valueLists.push_back(makeValueList(m_macro.type(i), map));
        } else if (variation == QLatin1String("NONE")) {
            m_coupling.push_back(-1);
            m_valueLists.push_back(QStringList{map.getString(QStringLiteral("Value"))});
        } else {
            m_valueLists.push_back(makeValueList(m_macro.type(i), map));
            const int master = static_cast<int>(m_keys.indexOf(variation));
            m_coupling.push_back(master);
            if (master < 0) {
                m_errorMessage = QStringLiteral("Variation ") + variation + QStringLiteral(": key name does not exist.");
                ok = false;
            }
        }
        map.pop(1);
    }
    if (form == Form::Global)
        map.pop(1);
    return ok;
}

bool VaryTvmCmd::writeImpl(SettingsMap& map, Form form)
{
    map.put(detail::macroFileNameKey, m_macroPath, QString());
    if (getRelease() >= firstReleaseWithContinue)
        map.put(continueKey, m_continueOnError ? QStringLiteral("true") : QStringLiteral("false"), QString());
    if (form == Form::Global)
        map.push(makeIdentifierFromFileName(m_macroPath));
    for (std::size_t i = 0; i < m_valueLists.size() && i < static_cast<std::size_t>(m_keys.size()); ++i) {
        map.push(m_keys[static_cast<int>(i)]);
        const int c = m_coupling[i];
        if (c == -1) {
            map.put(QStringLiteral("Value"), m_valueLists[i].value(0), QString());
            map.put(QStringLiteral("Variation"), QStringLiteral("NONE"), QString());
        } else {
            map.put(valueListKey, m_valueLists[i].join(QLatin1Char(',')), QString());
            map.put(QStringLiteral("Variation"),
                    c == static_cast<int>(i) ? QStringLiteral("VARY") : m_keys.value(c), QString());
        }
        map.pop(1);
    }
    if (form == Form::Global)
        map.pop(1);
    return true;
}

void VaryTvmCmd::setQueuedParameters(SettingsMap& map)
{
    const QString identifier = makeIdentifierFromFileName(
        QFileInfo::exists(map.getString(detail::macroFileNameKey, QString()))
            ? QFileInfo(map.getString(detail::macroFileNameKey, QString())).absoluteFilePath()
            : currentMacroFolder() + QLatin1Char('/') + map.getString(detail::macroFileNameKey, QString()));
    // A block written from a queue or recorded from the current settings
    // carries the identifier form; take it rather than fail on it.
    const Form form = map.contains(detail::macroFileNameKey) && map.childNames(false).contains(identifier) ? Form::Global
                                                                                               : Form::Macro;
    if (!readImpl(map, form))
        throw CmdError(QStringLiteral("Cmd Queue: error in reading map of ExecuteMacro command:\n") + getErrorMessage());
    if (map.hasError())
        throw CmdError(map.errorText());
    map.clear();
    writeParameters(map);
}

bool VaryTvmCmd::checkPreconditions()
{
    if (QFileInfo::exists(m_macroPath))
        return true;
    m_errorMessage = QStringLiteral("File %1 does not exist.").arg(m_macroPath);
    return false;
}

bool VaryTvmCmd::checkParameters()
{
    for (std::size_t i = 0; i < m_coupling.size(); ++i) {
        const int c = m_coupling[i];
        if (c == -1 || c == static_cast<int>(i))
            continue;
        const QString key = m_keys.value(static_cast<int>(i));
        if (m_coupling[static_cast<std::size_t>(c)] != c) {
            m_errorMessage =
                QStringLiteral("Variable '") + key + QStringLiteral("' is coupled to a variable that does not VARY.");
            return false;
        }
        const auto own = m_valueLists[i].size();
        const auto master = m_valueLists[static_cast<std::size_t>(c)].size();
        if (own != master) {
            m_errorMessage = QStringLiteral("Coupled variables '") + key + QStringLiteral("' and '") + m_keys.value(c)
                             + QStringLiteral("' must have same number of variables.\nThey have ")
                             + QString::number(own) + QStringLiteral(" and ") + QString::number(master)
                             + QStringLiteral(".");
            return false;
        }
    }
    QStringList first;
    for (const QStringList& list : m_valueLists)
        first << list.value(0);
    try {
        const MacroNesting mark(m_macroPath);
        CmdQueue queue;
        queue.parse(m_macro.expand(first), m_macro.release(), 2);
    } catch (const CmdError& error) {
        m_errorMessage = error.getMessage();
        return false;
    }
    return true;
}

int VaryTvmCmd::runCount() const
{
    int count = 1;
    for (std::size_t i = 0; i < m_coupling.size(); ++i)
        if (m_coupling[i] == static_cast<int>(i))
            count *= static_cast<int>(m_valueLists[i].size());
    return count;
}

void VaryTvmCmd::forEachCombination(const std::function<void(const QStringList&)>& visit) const
{
    std::vector<int> masters;
    for (std::size_t i = 0; i < m_coupling.size(); ++i)
        if (m_coupling[i] == static_cast<int>(i))
            masters.push_back(static_cast<int>(i));
    QStringList values;
    for (const QStringList& list : m_valueLists)
        values << list.value(0);
    // Masters nest in macro order, the last innermost; a follower takes
    // element t of its list while its master is at step t.
    const std::function<void(std::size_t)> loop = [&](std::size_t depth) {
        if (depth == masters.size()) {
            visit(values);
            return;
        }
        const int master = masters[depth];
        const QStringList& list = m_valueLists[static_cast<std::size_t>(master)];
        for (int t = 0; t < list.size(); ++t) {
            for (std::size_t i = 0; i < m_coupling.size(); ++i)
                if (m_coupling[i] == master)
                    values[static_cast<int>(i)] = m_valueLists[i].value(t);
            loop(depth + 1);
        }
    };
    loop(0);
}

void VaryTvmCmd::executeOnce(const QStringList& values)
{
    logDebug("Executing (%s)\n", values.join(QLatin1Char(',')).toUtf8().constData());
    SettingsMap variables;
    for (int i = 0; i < m_keys.size(); ++i)
        variables.put(m_keys[i], values.value(i), QString());
    const MacroNesting mark(m_macroPath);
    CmdQueue queue;
    queue.parse(m_macro.expand(values), m_macro.release(), 1);
    queue.setDescription(macroRunDescription(m_macroPath, m_macro, values), &variables);
    queue.executeAll(QStringLiteral("Executing Macro ..."));
}

bool VaryTvmCmd::run()
{
    m_errorMessage.clear();
    m_runsDone = 0;
    ProgressData& progress = ProgressData::instance();
    const int levels = progress.levelCount();
    progress.push(QStringLiteral("Running macro for varying parameters ..."), runCount());
    try {
        forEachCombination([&](const QStringList& values) {
            try {
                executeOnce(values);
            } catch (const CmdError& error) {
                if (!m_continueOnError)
                    throw CmdError(error.getMessage());
                m_errorMessage += QStringLiteral("Error while executing parameter set (")
                                  + values.join(QLatin1Char(',')) + QStringLiteral("):\n") + error.getMessage()
                                  + QLatin1Char('\n');
            }
            ++m_runsDone;
            progress.setValue(m_runsDone);
            if (progress.isCancelled())
                throw CmdCancelled(QStringLiteral("Cancelled."));
        });
    } catch (...) {
        // An early end closes the variation's level too.
        while (progress.levelCount() > levels)
            progress.pop();
        throw;
    }
    progress.finish();
    progress.pop();
    return m_errorMessage.isEmpty();
}

int VaryTvmCmd::modifiesStructure()
{
    int effect = 0;
    forEachCombination([&](const QStringList& values) {
        logDebug("Executing (%s)\n", values.join(QLatin1Char(',')).toUtf8().constData());
        try {
            const MacroNesting mark(m_macroPath);
            CmdQueue queue;
            queue.parse(m_macro.expand(values), m_macro.release(), 1);
            effect = std::max(effect, firstCommandStructureEffect(queue));
        } catch (const CmdError& error) {
            if (!m_continueOnError)
                throw CmdError(error.getMessage());
            m_errorMessage += QStringLiteral("Error while executing parameter set (") + values.join(QLatin1Char(','))
                              + QStringLiteral("):\n") + error.getMessage() + QLatin1Char('\n');
            effect = std::max(effect, 1);
        }
    });
    return effect;
}

}  // namespace tessaro
