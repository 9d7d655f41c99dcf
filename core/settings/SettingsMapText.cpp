#include "core/settings/SettingsMap.h"

#include "core/TSUtilityLib/ReplacementFile.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace tessaro {

namespace {

const QString& syntaxErrorPrefix()
{
    static const QString text = QStringLiteral("Syntax error in map: ");
    return text;
}

// Deeper input is refused: nothing written by this system comes near it, and
// every walk over the map stays bounded.
constexpr qsizetype maxNestingDepth = 10000;

QString depthMessage()
{
    return QStringLiteral("nesting deeper than %1 levels").arg(maxNestingDepth);
}

const QString& assignmentMarker()
{
    static const QString text = QStringLiteral("=assignment=");
    return text;
}

// Lines of a whole input: split at line feeds, a carriage return before the
// line feed dropped; a final line feed does not start another line.
QStringList splitInputLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

}  // namespace

// Renders the body layouts of toText. The walk keeps its own path instead of
// moving the map's prefix stack, so that a const map can be written.
struct SettingsMap::TextWriter
{
    const SettingsMap& map;
    QStringList aliases;
    QString out;

    using Entries = std::vector<std::pair<QString, std::int32_t>>;

    // Name order, but a node's value before its sub-nodes: a value line read
    // after the sub-keys of the same node would replace them.
    static Entries nameOrder(const Node& node)
    {
        Entries values;
        Entries subs;
        for (const auto& entry : node.right)
            (entry.second == 0 ? values : subs).push_back(entry);
        values.insert(values.end(), subs.begin(), subs.end());
        return values;
    }

    // Ascending id: the value first (several collapse into the last in name
    // order), then the sub-nodes as they were created; one node under two
    // names of this parent appears once, under the name last in name order.
    static Entries creationOrder(const Node& node)
    {
        std::map<std::int32_t, QString> byId;
        for (const auto& [name, id] : node.right)
            byId[id] = name;
        Entries entries;
        for (const auto& [id, name] : byId)
            entries.emplace_back(name, id);
        return entries;
    }

    static QString unitPart(const Node& node)
    {
        return node.unit.isEmpty() ? QString() : QStringLiteral(" [") + node.unit + QLatin1Char(']');
    }

    static QString lastValue(const Node& node)
    {
        QString value;
        for (const auto& [name, id] : node.right) {
            if (id == 0)
                value = name;
        }
        return value;
    }

    // The walks below keep their own stacks: a map may be thousands of levels
    // deep. The current path grows and shrinks in place, so that a deep key
    // costs time in proportion to its length, not to its square.
    void flat(const Node& start, bool sorted)
    {
        struct Frame
        {
            const Node* node;
            Entries entries;
            std::size_t next;
            qsizetype pathLength;
        };
        QString path;
        std::vector<Frame> stack;
        stack.push_back({&start, sorted ? nameOrder(start) : creationOrder(start), 0, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.entries.size()) {
                path.truncate(frame.pathLength);
                stack.pop_back();
                continue;
            }
            const auto [name, id] = frame.entries[frame.next++];
            if (id == 0) {
                out += path + QLatin1Char(' ') + name + unitPart(*frame.node) + QLatin1Char('\n');
                continue;
            }
            const Node* child = map.nodeById(id);
            const qsizetype length = path.size();
            if (!path.isEmpty())
                path += QLatin1Char(':');
            path += name;
            stack.push_back({child, sorted ? nameOrder(*child) : creationOrder(*child), 0, length});
        }
    }

    // Indentation stops growing below this depth, so that the output of a
    // very deep map stays linear in its size; reading ignores indentation.
    static QString indentFor(int depth)
    {
        return QString(2 * std::min(depth, 50), QLatin1Char(' '));
    }

    bool coveredByAlias(const QString& path) const
    {
        for (const QString& alias : aliases) {
            if (path.startsWith(alias + QLatin1Char(':')))
                return true;
        }
        return false;
    }

    // A node holding a value and sub-nodes at once gets its key line and then
    // a block with the sub-nodes, which reads back to the same node.
    void nestedSorted(const Node& start, int startDepth)
    {
        struct Frame
        {
            const Node* node;
            QString name;
            int depth;
            bool top;
            std::map<QString, std::int32_t>::const_iterator next;
            qsizetype pathLength;
        };
        QString path;
        std::vector<Frame> stack;
        // Writes the node's value line and opens its block; false when it has
        // no sub-nodes to visit.
        const auto enter = [&](const Node& node, const QString& name, int depth, bool top) {
            if (node.right.empty())
                return false;
            const QString indent = indentFor(depth);
            bool hasValue = false;
            bool hasSub = false;
            for (const auto& entry : node.right)
                (entry.second == 0 ? hasValue : hasSub) = true;
            if (hasValue) {
                if (coveredByAlias(path)) {
                    out += indent + QStringLiteral("//") + name.leftJustified(30) + QLatin1Char(' ')
                           + QStringLiteral(" defined by assignment.\n");
                } else {
                    out += indent + name.leftJustified(30) + QLatin1Char(' ') + lastValue(node) + unitPart(node)
                           + QLatin1Char('\n');
                }
            }
            if (!hasSub)
                return false;
            if (!top)
                out += indent + QLatin1Char('<') + name + QStringLiteral(">\n");
            return true;
        };
        if (enter(start, QString(), startDepth, true))
            stack.push_back({&start, QString(), startDepth, true, start.right.begin(), 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            while (frame.next != frame.node->right.end() && frame.next->second == 0)
                ++frame.next;
            if (frame.next == frame.node->right.end()) {
                if (!frame.top)
                    out += indentFor(frame.depth) + QStringLiteral("</") + frame.name + QStringLiteral(">\n");
                path.truncate(frame.pathLength);
                stack.pop_back();
                continue;
            }
            const QString childName = frame.next->first;
            const Node* child = map.nodeById(frame.next->second);
            const int depth = frame.depth + 1;
            ++frame.next;
            const qsizetype length = path.size();
            if (!path.isEmpty())
                path += QLatin1Char(':');
            path += childName;
            if (enter(*child, childName, depth, false))
                stack.push_back({child, childName, depth, false, child->right.begin(), length});
            else
                path.truncate(length);
        }
    }

    void nestedCreation(const Node& start, int startDepth)
    {
        struct Frame
        {
            QString name;
            int depth;
            bool top;
            Entries entries;
            std::size_t next;
        };
        std::vector<Frame> stack;
        // Writes the node's value line and opens its block; the frame's
        // entries are left with the sub-nodes only.
        const auto enter = [&](const Node& node, const QString& name, int depth, bool top) {
            Frame frame{name, depth, top, creationOrder(node), 0};
            if (frame.entries.empty())
                return;
            const QString indent = indentFor(depth);
            if (frame.entries.front().second == 0) {
                out += indent + name + QLatin1Char(' ') + frame.entries.front().first + unitPart(node)
                       + QLatin1Char('\n');
                frame.next = 1;
            }
            if (frame.next == frame.entries.size())
                return;
            if (!top)
                out += indent + QLatin1Char('<') + name + QStringLiteral(">\n");
            stack.push_back(std::move(frame));
        };
        enter(start, QString(), startDepth, true);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.entries.size()) {
                if (!frame.top)
                    out += indentFor(frame.depth) + QStringLiteral("</") + frame.name + QStringLiteral(">\n");
                stack.pop_back();
                continue;
            }
            const auto [childName, id] = frame.entries[frame.next++];
            enter(*map.nodeById(id), childName, frame.depth + 1, false);
        }
    }
};

// --- reading ---

bool SettingsMap::parseLine(const QString& line, bool assignmentsAllowed, bool& inComment)
{
    QString message;
    if (parseLineAt(line, assignmentsAllowed, inComment, 0, message))
        return true;
    m_errorMessages = syntaxErrorPrefix() + message;
    return false;
}

// baseDepth is the number of blocks open before the read began: a closing tag
// may only close blocks that this read opened.
bool SettingsMap::parseLineAt(QString line, bool assignmentsAllowed, bool& inComment, int baseDepth,
                              QString& message)
{
    // Block comments wholly inside the line, shortest match each time.
    for (;;) {
        const qsizetype open = line.indexOf(QLatin1String("/*"));
        if (open < 0)
            break;
        const qsizetype close = line.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0)
            break;
        line.remove(open, close + 2 - open);
    }
    if (line.contains(QLatin1String("*/"))) {
        line = line.mid(line.lastIndexOf(QLatin1String("*/")) + 2);
        inComment = false;
    } else if (inComment) {
        return true;
    }
    if (line.contains(QLatin1String("/*"))) {
        line.truncate(line.indexOf(QLatin1String("/*")));
        inComment = true;
    }

    // One pair of double quotes protects a "//" inside a value.
    if (line.contains(QLatin1Char('"'))) {
        const QStringList parts = line.split(QLatin1Char('"'));
        if (parts[0].contains(QLatin1String("//"))) {
            line.truncate(line.indexOf(QLatin1String("//")));
        } else if (parts.size() != 3) {
            message = QStringLiteral("invalid use of '\"' in line:\n") + line;
            return false;
        } else if (parts[2].contains(QLatin1String("//"))) {
            line = parts[0] + QLatin1Char('"') + parts[1] + QLatin1Char('"')
                   + parts[2].left(parts[2].indexOf(QLatin1String("//")));
        }
    } else {
        const qsizetype comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
    }

    line = line.simplified();
    if (line.isEmpty())
        return true;

    if (line.contains(QLatin1Char('<'))) {
        QString name = line.mid(line.indexOf(QLatin1Char('<')) + 1);
        const qsizetype nextOpen = name.indexOf(QLatin1Char('<'));
        if (nextOpen >= 0)
            name.truncate(nextOpen);
        const qsizetype close = name.indexOf(QLatin1Char('>'));
        if (close >= 0)
            name.truncate(close);
        const QString tag = QLatin1Char('<') + name + QLatin1Char('>');
        if (!line.contains(tag)) {
            message = QStringLiteral("invalid use of '<' or '>'");
            return false;
        }
        QString rest = line;
        rest.remove(tag);
        if (!rest.trimmed().isEmpty()) {
            message = QStringLiteral("additional characters in same line as '") + tag + QLatin1Char('\'');
            return false;
        }
        if (name.contains(QLatin1Char('/'))) {
            name.remove(QLatin1Char('/'));
            if (m_prefixPath.size() <= baseDepth) {
                message = QStringLiteral("</") + name + QStringLiteral("> is not opened by <") + name
                          + QLatin1Char('>');
                return false;
            }
            if (name == m_prefixPath.last()) {
                pop(1);
                return true;
            }
            message = QStringLiteral("</") + name + QStringLiteral("> closes <") + m_prefixPath.last()
                      + QLatin1Char('>');
            return false;
        }
        if (m_prefixPath.size() + name.count(QLatin1Char(':')) + 1 > maxNestingDepth) {
            message = depthMessage();
            return false;
        }
        push(name);
        return true;
    }

    if (assignmentsAllowed && line.contains(assignmentMarker())) {
        const QStringList parts = line.split(assignmentMarker(), Qt::SkipEmptyParts);
        const QString illegal = QStringLiteral("illegal assignment in line:\n") + line;
        if (parts.isEmpty()) {
            message = illegal;
            return false;
        }
        const QString target = parts.last().trimmed();
        if (target.contains(QLatin1Char(' '))) {
            message = illegal;
            return false;
        }
        for (const QString& part : parts) {
            if (m_prefixPath.size() + part.count(QLatin1Char(':')) > maxNestingDepth) {
                message = depthMessage();
                return false;
            }
        }
        for (qsizetype i = parts.size() - 2; i >= 0; --i) {
            const QString alias = parts[i].trimmed();
            QString refusal;
            if (alias.contains(QLatin1Char(' ')) || !assignChecked(alias, target, refusal)) {
                message = illegal;
                return false;
            }
        }
        return true;
    }

    QString unit;
    if (line.contains(QLatin1Char('['))) {
        unit = line.mid(line.indexOf(QLatin1Char('[')) + 1);
        const qsizetype nextOpen = unit.indexOf(QLatin1Char('['));
        if (nextOpen >= 0)
            unit.truncate(nextOpen);
        const qsizetype close = unit.indexOf(QLatin1Char(']'));
        if (close >= 0)
            unit.truncate(close);
        const QString bracketed = QLatin1Char('[') + unit + QLatin1Char(']');
        if (!line.contains(bracketed)) {
            message = QStringLiteral("invalid use of '[' or ']' in line:\n") + line;
            return false;
        }
        line.remove(bracketed);
        // The unit may stand anywhere, also before the key.
        line = line.trimmed();
        unit = unit.trimmed();
    }

    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString key = space < 0 ? line : line.left(space);
    const QString value = space < 0 ? QString() : line.mid(space + 1).trimmed();
    if (key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('"'))) {
        message = QStringLiteral("illegal key name in line:\n") + line;
        return false;
    }
    // The key's last component holds the value: its prefix counts as levels.
    if (m_prefixPath.size() + key.count(QLatin1Char(':')) > maxNestingDepth) {
        message = depthMessage();
        return false;
    }
    put(key, value, unit);
    return true;
}

template <typename NextLine>
bool SettingsMap::readLines(NextLine nextLine, bool assignmentsAllowed, int baseDepth, int minLineCount)
{
    bool inComment = false;
    int count = 0;
    QString line;
    while (nextLine(line)) {
        ++count;
        QString message;
        if (!parseLineAt(line, assignmentsAllowed, inComment, baseDepth, message)) {
            m_errorMessages = syntaxErrorPrefix() + message;
            return false;
        }
        if (minLineCount >= 0 && count >= minLineCount && m_prefixPath.isEmpty() && !inComment)
            break;
    }
    if (m_prefixPath.size() > baseDepth) {
        m_errorMessages = syntaxErrorPrefix() + QStringLiteral("missing </")
                          + m_prefixPath.last() + QLatin1Char('>');
        return false;
    }
    if (inComment) {
        m_errorMessages = syntaxErrorPrefix() + QStringLiteral("missing */ to end comment");
        return false;
    }
    return true;
}

bool SettingsMap::readText(const QString& text, bool assignmentsAllowed)
{
    const QStringList lines = splitInputLines(text);
    qsizetype next = 0;
    return readLines(
        [&](QString& line) {
            if (next >= lines.size())
                return false;
            line = lines[next++];
            return true;
        },
        assignmentsAllowed, 0, -1);
}

bool SettingsMap::readFile(const QString& fileName, bool assignmentsAllowed)
{
    clear();
    if (fileName.isEmpty()) {
        m_errorMessages = QStringLiteral("No file name specified.");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorMessages = QStringLiteral("Could not open file '") + fileName + QStringLiteral("' for reading.");
        return false;
    }
    return read(file, assignmentsAllowed);
}

bool SettingsMap::read(QIODevice& device, bool assignmentsAllowed)
{
    clear();
    return readText(QString::fromUtf8(device.readAll()), assignmentsAllowed);
}

bool SettingsMap::read(std::FILE* stream, bool assignmentsAllowed)
{
    clear();
    if (stream == nullptr) {
        m_errorMessages = QStringLiteral("Error while reading map text.");
        return false;
    }
    // Lines are taken whole, however long they are.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        bytes.append(buffer, qsizetype(got));
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(stream) != 0) {
        m_errorMessages = QStringLiteral("Error while reading map text.");
        return false;
    }
    return readText(QString::fromUtf8(bytes), assignmentsAllowed);
}

bool SettingsMap::readString(const QString& text, bool assignmentsAllowed)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype next = 0;
    return readLines(
        [&](QString& line) {
            if (next >= lines.size())
                return false;
            line = lines[next++];
            return true;
        },
        assignmentsAllowed, int(m_prefixPath.size()), -1);
}

bool SettingsMap::readBlock(QTextStream& stream, int minLineCount, bool assignmentsAllowed)
{
    return readLines(
        [&](QString& line) {
            if (stream.atEnd())
                return false;
            line = stream.readLine();
            return true;
        },
        assignmentsAllowed, 0, std::max(minLineCount, 0));
}

// --- writing ---

QString SettingsMap::collectAssignments() const
{
    QString section;
    for (const auto& [id, node] : m_nodes) {
        if (node->left.size() < 2)
            continue;
        QStringList names;
        for (const auto& link : node->left) {
            QString path = link.first;
            std::int32_t parentId = link.second;
            // Up to the root through each parent's last link; bounded by the
            // node count so that a damaged map cannot loop.
            for (std::size_t guard = 0; guard <= m_nodes.size(); ++guard) {
                const Node* parent = nodeById(parentId);
                if (parent == nullptr || parent->left.empty())
                    break;
                const auto& up = *parent->left.rbegin();
                if (up.second == -1 && up.first == QLatin1String("Base"))
                    break;
                path = up.first + QLatin1Char(':') + path;
                parentId = up.second;
            }
            names.append(path);
        }
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            if (!names[i].isEmpty())
                section.replace(names[i], names.last());
        }
        section += names.join(QStringLiteral(" =assignment= ")) + QLatin1Char('\n');
    }
    return section;
}

QString SettingsMap::renderText(const Node* start, int startDepth, bool nested, bool sorted) const
{
    QString section;
    if (start == m_base) {
        section = collectAssignments();
    } else if (const auto sub = makeSubMap()) {
        // Only nodes below the written node count, named relative to it.
        section = sub->collectAssignments();
    }

    TextWriter writer{*this, {}, {}};
    if (!section.isEmpty()) {
        writer.out = QStringLiteral("// --- Assignments ---\n\n") + section + QLatin1Char('\n');
        for (const QString& line : section.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList names = line.split(assignmentMarker());
            names.removeLast();
            for (const QString& name : names)
                writer.aliases.append(name.trimmed());
        }
    }
    if (!nested)
        writer.flat(*start, sorted);
    else if (sorted)
        writer.nestedSorted(*start, startDepth);
    else
        writer.nestedCreation(*start, startDepth);
    return writer.out;
}

void SettingsMap::toText(QString& text, bool nested, bool sorted) const
{
    text = renderText(m_cursor, int(m_prefixPath.size()), nested, sorted);
}

QString SettingsMap::toText(bool nested, bool sorted) const
{
    QString text;
    toText(text, nested, sorted);
    return text;
}

bool SettingsMap::write(std::FILE* stream, bool nested, bool sorted)
{
    const QByteArray bytes = renderText(m_base, 0, nested, sorted).toUtf8();
    if (stream == nullptr
        || std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) != std::size_t(bytes.size())
        || std::fflush(stream) != 0) {
        m_errorMessages = QStringLiteral("Error while writing map text.");
        return false;
    }
    return true;
}

bool SettingsMap::writeFile(const QString& fileName, bool nested, bool sorted)
{
    QString text = renderText(m_base, 0, nested, sorted);
    alignMapText(text);
    // Written beside the target and renamed over it on success, so that a
    // failure leaves the previous file as it was.
    ReplacementFile file(fileName);
    if (!file.stream()) {
        m_errorMessages = QStringLiteral("Could not save file '") + fileName + QStringLiteral("' :")
                          + file.errorString();
        return false;
    }
    if (!file.write(text.toUtf8()) || !file.commit()) {
        m_errorMessages = QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'.");
        return false;
    }
    return true;
}

void SettingsMap::alignMapText(QString& text)
{
    struct Line
    {
        QString key;
        QString value;
        bool split = false;
    };
    QStringList input = text.split(QLatin1Char('\n'));
    if (!input.isEmpty() && input.last().isEmpty())
        input.removeLast();

    std::vector<Line> lines;
    lines.reserve(std::size_t(input.size()));
    qsizetype width = 0;
    for (const QString& whole : input) {
        Line line;
        line.key = whole;
        for (qsizetype i = 0; i + 2 < whole.size(); ++i) {
            if (!whole[i].isSpace() && whole[i + 1].isSpace() && !whole[i + 2].isSpace()) {
                line.key = whole.left(i + 1);
                line.value = whole.mid(i + 2);
                line.split = true;
                break;
            }
        }
        if (line.split) {
            // Width: one more than the number of doubled blanks in the key
            // part, i.e. the indentation for an indented key.
            qsizetype doubled = 0;
            for (qsizetype j = 0; j + 1 < line.key.size(); ++j) {
                if (line.key[j].isSpace() && line.key[j + 1].isSpace())
                    ++doubled;
            }
            width = std::max(width, doubled + 1);
        }
        lines.push_back(std::move(line));
    }

    QString result;
    for (const Line& line : lines) {
        if (line.split) {
            const qsizetype fill = std::max<qsizetype>(1, width - line.key.size() + 25);
            result += line.key + QString(fill, QLatin1Char(' ')) + line.value;
        } else {
            result += line.key;
        }
        result += QLatin1Char('\n');
    }
    text = result;
}

void SettingsMap::printFlat() const
{
    const QByteArray bytes = (toText(false, true) + QLatin1Char('\n')).toUtf8();
    std::fputs(bytes.constData(), stdout);
    std::fflush(stdout);
}

int SettingsMap::maxLeadingSpaces(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int most = 0;
    // The last part is not ended by a line feed.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        int spaces = 0;
        while (spaces < lines[i].size() && lines[i][spaces] == QLatin1Char(' '))
            ++spaces;
        most = std::max(most, spaces);
    }
    return most;
}

}  // namespace tessaro
