#include "core/settings/SettingsMap.h"

#include "core/TSUtilityLib/ReplacementFile.h"
#include "core/settings/SettingsMapVisitor.h"

#include <QByteArray>
#include <QDate>

#include <algorithm>
#include <functional>

namespace tessaro {

namespace {

using Entries = std::vector<std::pair<QString, std::int32_t>>;

// Ascending id, the value (id 0) first; one node under two names of the same
// parent gives one entry, under the name last in name order.
Entries creationOrder(const SettingsMap::Node& node)
{
    std::map<std::int32_t, QString> byId;
    for (const auto& [name, id] : node.right)
        byId[id] = name;
    Entries entries;
    for (const auto& [id, name] : byId)
        entries.emplace_back(name, id);
    return entries;
}

Entries nameOrder(const SettingsMap::Node& node)
{
    return Entries(node.right.begin(), node.right.end());
}

}  // namespace

QStringList SettingsMap::keys(bool sorted) const
{
    // Its own stack and one path that grows and shrinks in place: a map may
    // be thousands of levels deep, and a copy of the path per level would
    // cost the square of its length.
    struct Frame
    {
        Entries entries;
        std::size_t next;
        qsizetype pathLength;
    };
    QStringList result;
    QString path;
    std::vector<Frame> stack;
    stack.push_back({sorted ? nameOrder(*m_cursor) : creationOrder(*m_cursor), 0, 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            path.truncate(frame.pathLength);
            stack.pop_back();
            continue;
        }
        const auto [name, id] = frame.entries[frame.next++];
        if (id == 0) {
            result.append(path);  // a value held by the start node itself gives the empty path
            continue;
        }
        const Node& child = *nodeById(id);
        const qsizetype length = path.size();
        if (!path.isEmpty())
            path += QLatin1Char(':');
        path += name;
        stack.push_back({sorted ? nameOrder(child) : creationOrder(child), 0, length});
    }
    return result;
}

QStringList SettingsMap::childNames(bool sorted) const
{
    QStringList result;
    for (const auto& entry : sorted ? nameOrder(*m_cursor) : creationOrder(*m_cursor))
        result.append(entry.first);
    return result;
}

void SettingsMap::accept(SettingsMapVisitor& visitor) const
{
    const std::function<void(const Node&, const QString&)> walk = [&](const Node& node,
                                                                      const QString& currentName) {
        std::vector<std::pair<std::int32_t, QString>> entries;
        for (const auto& [name, id] : node.right)
            entries.emplace_back(id, name);
        std::sort(entries.begin(), entries.end());
        for (const auto& [id, name] : entries) {
            if (id == 0) {
                visitor.visitValue(currentName, name, node.unit);
                continue;
            }
            if (!currentName.isEmpty())
                visitor.enterNode(currentName);
            walk(*nodeById(id), name);
            if (!currentName.isEmpty())
                visitor.leaveNode();
        }
    };
    walk(*m_cursor, QString());
}

bool SettingsMap::writeBuiltinCode(const QString& fileName)
{
    QStringList lines;
    const std::function<void(const Node&, const QString&)> collect = [&](const Node& node,
                                                                         const QString& path) {
        for (const auto& [name, id] : node.right) {
            if (id != 0)
                collect(*nodeById(id), path.isEmpty() ? name : path + QLatin1Char(':') + name);
            else
                lines.append(QStringLiteral("builtinMap.put(\"%1\",\"%2\");").arg(path, name));
        }
    };
    collect(*m_base, QString());

    // Keys at or below an alias are defined by the assignment and become
    // comments; the key is the text between the line's first two quotes. Only
    // the key is compared, so a key that merely contains the alias's name, or
    // a value naming it, keeps its line.
    const QString section = collectAssignments();
    for (const QString& assignment : section.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = assignment.split(QStringLiteral("=assignment="), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString alias = parts[i].trimmed();
            for (QString& line : lines) {
                const qsizetype open = line.indexOf(QLatin1Char('"'));
                if (line.startsWith(QLatin1String("//")) || open < 0)
                    continue;
                const qsizetype close = line.indexOf(QLatin1Char('"'), open + 1);
                const QString key = line.mid(open + 1, close - open - 1);
                if (key == alias || key.startsWith(alias + QLatin1Char(':')))
                    line = QStringLiteral("// ") + key + QStringLiteral(" defined by ") + parts.last();
            }
        }
    }

    const QString text = QStringLiteral("//Builtin code generated on ")
                         + QDate::currentDate().toString(Qt::TextDate) + QStringLiteral("\n\n")
                         + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');

    ReplacementFile file(fileName);
    if (!file.stream())
        return false;
    if (!file.write(text.toUtf8()) || !file.commit()) {
        m_errorMessages = QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'.");
        return false;
    }
    return true;
}

}  // namespace tessaro
