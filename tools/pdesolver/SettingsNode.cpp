/*
 * Reads tag text into a tree by recursive descent and converts the values found there. The
 * constructor calls parse, which either stores the trimmed text as a value or hands it to
 * parseElements; that makes one child node per element, and each child parses its own content in
 * the same way. The conversion functions stand apart from the tree and use the classic locale, so
 * the process's locale settings do not affect them.
 */
#include "tools/pdesolver/SettingsNode.h"

#include <locale>
#include <sstream>
#include <string>

namespace tessaro::pdesolver {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Where a tag's name ends.
bool endsName(QChar c)
{
    return isBlank(c) || c == QLatin1Char('/') || c == QLatin1Char('>');
}

QString trimmedText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A tag whose text up to its ">" ends in "/" is an empty element.
bool closesItself(const QString& text, qsizetype from)
{
    const qsizetype gt = text.indexOf(QLatin1Char('>'), from);
    return gt > 0 && text[gt - 1] == QLatin1Char('/');
}

// Position of the "</" of the tag that closes an element named name whose
// content starts at from; -1 without one. Only whole names count, so <ab>
// does not nest inside <a>.
qsizetype matchingClose(const QString& text, const QString& name, qsizetype from)
{
    // Starts at 1 for the element already open. In <a><a>1</a></a> with from = 3, the inner
    // opening tag raises the depth to 2, the first closing tag lowers it to 1, and the second
    // gives 0 and returns 11.
    int depth = 1;
    qsizetype search = from;
    while (true) {
        const qsizetype i = text.indexOf(name, search);
        if (i < 0)
            return -1;
        const qsizetype after = i + name.size();
        // Moved on before the tests, so that the continue below cannot find the same place again.
        search = after;
        if (after < text.size() && !endsName(text[after]))
            continue;
        if (i >= 2 && text[i - 1] == QLatin1Char('/') && text[i - 2] == QLatin1Char('<')) {
            if (--depth == 0)
                return i - 2;
        } else if (i >= 1 && text[i - 1] == QLatin1Char('<') && !closesItself(text, after)) {
            ++depth;
        }
    }
}

std::istringstream cStream(const QString& text)
{
    std::istringstream stream(text.toStdString());
    stream.imbue(std::locale::classic());
    return stream;
}

} // namespace

SettingsNode::SettingsNode(const QString& name, const QString& text)
    : m_name(name)
{
    parse(text);
}

void SettingsNode::parse(const QString& text)
{
    // The old content goes before text is read, so text must not refer to this node's own value or
    // to that of a child.
    m_children.clear();
    m_value.clear();
    const QString content = trimmedText(text);
    if (content.contains(QLatin1Char('<')))
        parseElements(content);
    else
        m_value = content;
}

void SettingsNode::parseElements(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (true) {
        while (pos < n && isBlank(text[pos]))
            ++pos;
        // Loose text between elements ends the reading here; the children read so far are kept.
        if (pos >= n || text[pos] != QLatin1Char('<'))
            return;
        qsizetype nameStart = pos + 1;
        while (nameStart < n && isBlank(text[nameStart]))
            ++nameStart;
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && !endsName(text[nameEnd]))
            ++nameEnd;
        const QString name = text.mid(nameStart, nameEnd - nameStart);
        const qsizetype gt = text.indexOf(QLatin1Char('>'), nameEnd);
        if (name.isEmpty() || gt < 0)
            return;
        if (text[gt - 1] == QLatin1Char('/')) {
            m_children.push_back(std::make_unique<SettingsNode>(name, QString()));
            pos = gt + 1;
            continue;
        }
        const qsizetype close = matchingClose(text, name, gt + 1);
        if (close < 0)
            return;
        m_children.push_back(std::make_unique<SettingsNode>(name, text.mid(gt + 1, close - gt - 1)));
        // Just behind the name in the closing tag: for <a>1</a> the close is at 4, so pos becomes
        // 7, and the loop below steps over the ">" and any blanks.
        pos = close + 2 + name.size();
        while (pos < n && (isBlank(text[pos]) || text[pos] == QLatin1Char('>')))
            ++pos;
    }
}

QString SettingsNode::value(const QString& key, const QString& defaultValue) const
{
    // The first match in text order wins. A child that is empty or holds elements gives its empty
    // value, not the default.
    for (const auto& child : m_children) {
        if (child->m_name == key)
            return child->m_value;
    }
    return defaultValue;
}

void SettingsNode::clear()
{
    m_children.clear();
    m_value.clear();
    m_name.clear();
}

double parseDouble(const QString& text)
{
    std::istringstream stream = cStream(text);
    double value = 0.0;
    // Text after the number is ignored, so "1.5mm" gives 1.5. A number out of range fails the read
    // and gives 0.
    return (stream >> value) ? value : 0.0;
}

int parseInt(const QString& text)
{
    std::istringstream stream = cStream(text);
    int value = 0;
    // Reading stops at the first character that cannot belong to an integer: "12.7" gives 12. A
    // value too large for int gives 0.
    return (stream >> value) ? value : 0;
}

bool parseBool(const QString& text)
{
    std::istringstream stream = cStream(text);
    std::string word;
    stream >> word;
    return word == "true" || word == "1";
}

QString formatDouble(double x)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << x;
    return QString::fromStdString(stream.str());
}

} // namespace tessaro::pdesolver
