// The scripting form of the macro writers: scripts that repeat recorded
// commands through ts.runCmd. The literals follow the interpreter's typing
// of settings values, so a script passes each command the values a tagged
// macro would.
#include "app/macros/MacroRecorder.h"

#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/SettingsMapVisitor.h"

#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tessaro {

namespace {

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString escapedBody(const QString& text)
{
    QString body;
    body.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': body += QStringLiteral("\\\\"); break;
        case '\'': body += QStringLiteral("\\'"); break;
        case '\n': body += QStringLiteral("\\n"); break;
        case '\r': body += QStringLiteral("\\r"); break;
        case '\t': body += QStringLiteral("\\t"); break;
        default:
            if (isControl(c))
                body += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                body += c;
        }
    }
    return body;
}

// Plain ASCII without anything to escape reads as the interpreter's own
// literal 'abc'; everything else gets the escaped u'...' form.
QString plainOrEscaped(const QString& text)
{
    bool plain = isAscii(text);
    for (QChar c : text)
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || isControl(c))
            plain = false;
    if (plain)
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    return MacroRecorder::scriptTextLiteral(text);
}

// The interpreter's repr of a float: the shortest text that reads back,
// fixed between 1e-4 and 1e16, else with an exponent of at least two digits.
QString floatLiteral(double value)
{
    if (std::isnan(value))
        return QStringLiteral("float('nan')");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("float('inf')") : QStringLiteral("float('-inf')");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string sign;
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    const int count = static_cast<int>(digits.size());
    std::string text;
    if (exponent >= -4 && exponent < 16) {
        const int point = exponent + 1;
        if (point <= 0)
            text = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        else if (point >= count)
            text = digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
        else
            text = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    } else {
        text = digits.substr(0, 1);
        if (count > 1)
            text += "." + digits.substr(1);
        char exponentText[16];
        std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text += exponentText;
    }
    return QString::fromStdString(sign + text);
}

QString scalarLiteral(const QString& part)
{
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("''");
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("False");
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("True");
    static const QRegularExpression integer(QStringLiteral("^([+-]?)0*([0-9]+)$"));
    const QRegularExpressionMatch match = integer.match(trimmed);
    if (match.hasMatch()) {
        const QString digits = match.captured(2);
        const bool zero = digits == QLatin1String("0");
        return (match.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + digits;
    }
    if (isAscii(trimmed)) {
        const QByteArray bytes = trimmed.toLatin1();
        char* end = nullptr;
        const double value = std::strtod(bytes.constData(), &end);
        if (end == bytes.constData() + bytes.size())
            return floatLiteral(value);
    }
    return plainOrEscaped(part);
}

QString keyLiteral(const QString& name)
{
    if (!isAscii(name))
        throw std::runtime_error(("A parameter key of a script must be plain ASCII: " + name.toUtf8()).toStdString());
    return plainOrEscaped(name);
}

// Gathers the walk of SettingsMap::accept into blocks: the walk names a
// block again around every entry inside it, so the block made for its first
// entry is reused.
class DictTextVisitor : public SettingsMapVisitor
{
public:
    DictTextVisitor() { m_stack.push_back(std::make_shared<Node>()); }

    void visitValue(const QString& name, const QString& value, const QString&) override
    {
        auto node = std::make_shared<Node>();
        node->key = keyLiteral(name);
        node->isValue = true;
        node->value = MacroRecorder::scriptValueLiteral(value);
        m_stack.back()->children.push_back(node);
    }

    void enterNode(const QString& name) override
    {
        const QString key = keyLiteral(name);
        Node& top = *m_stack.back();
        std::shared_ptr<Node> entered;
        for (auto it = top.children.rbegin(); it != top.children.rend() && !entered; ++it)
            if ((*it)->key == key)
                entered = *it;
        if (!entered) {
            entered = std::make_shared<Node>();
            entered->key = key;
            top.children.push_back(entered);
        }
        m_stack.push_back(entered);
    }

    void leaveNode() override
    {
        if (m_stack.size() > 1)
            m_stack.pop_back();
    }

    QString text(int level) const { return render(*m_stack.front(), level); }

private:
    struct Node
    {
        QString key;
        bool isValue = false;
        QString value;
        std::vector<std::shared_ptr<Node>> children;
    };

    static QString render(const Node& node, int level)
    {
        if (node.isValue)
            return node.value;
        QString text = QStringLiteral("{\n");
        const QString indent(2 * level + 2, QLatin1Char(' '));
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const Node& child = *node.children[i];
            text += indent + child.key + QStringLiteral(" : ") + render(child, level + 1);
            text += i + 1 < node.children.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        return text + QString(2 * level, QLatin1Char(' ')) + QLatin1Char('}');
    }

    std::vector<std::shared_ptr<Node>> m_stack;
};

QString variableName(const QString& commandName)
{
    QString name = commandName.section(QLatin1Char(':'), -1) + QStringLiteral("_args");
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80))
            c = QLatin1Char('_');
    if (!name.at(0).isLetter())
        name.prepend(QLatin1Char('_'));
    return name;
}

struct PendingVariable
{
    QString key;
    QString leader;
    QStringList values;
};

}  // namespace

QString MacroRecorder::scriptTextLiteral(const QString& text)
{
    return QStringLiteral("u'") + escapedBody(text) + QLatin1Char('\'');
}

QString MacroRecorder::scriptTextListLiteral(const QStringList& texts)
{
    QStringList items;
    for (const QString& text : texts)
        items << scriptTextLiteral(text);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString MacroRecorder::scriptValueLiteral(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() == 1)
        return scalarLiteral(parts.first());
    QStringList items;
    for (const QString& part : parts)
        items << scalarLiteral(part);
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString MacroRecorder::scriptDictText(const SettingsMap& map, int indentLevel)
{
    DictTextVisitor visitor;
    map.accept(visitor);
    return visitor.text(indentLevel);
}

QString MacroRecorder::scriptTemplate()
{
    QString text;
    for (const char* line :
         {"Variables = {", "  'NumberOfVariables' : 0,", "#  'Variable1' : {", "#    'Name'           : 'Grammage',",
          "#    'Label'          : 'Grammage',", "#    'Type'           : 'double',",
          "#    'Unit'           : 'kg/m^2',", "#    'ToolTip'        : 'Grammage of the generated Structure',",
          "#    'BuiltinDefault' : 0.001,", "#    'Check'          : 'positive'", "#  }", "}", "",
          "#Explanations of variables syntax:",
          "#Name:           mandatory, name of the variable by that it can be addressed in the code, must not contain "
          "white spaces!",
          "#Label:          optional, appears as text in the input Dialog, if not given name is used",
          "#Type:           mandatory, known types are bool, double, uint, int, string, filestring",
          "#Unit:           optional, appears only in GUI (not used to rescale any input parameters automatically)",
          "#                for type filestring, Unit contains the file suffix",
          "#ToolTip:        optional, appears in GUI (must be in one line)",
          "#BuiltinDefault: optional, default value which is used in macro (if not given, defaults to 0 or empty "
          "string)",
          "#Check:          optional, known checks are positive, negative, min, max (checks are divided by semicolon)",
          ""})
        text += QString::fromLatin1(line) + QLatin1Char('\n');
    return text;
}

void MacroRecorder::writeScriptCommand(QTextStream& stream, const QString& commandName, const SettingsMap& map,
                                       int indentLevel, bool withComment)
{
    const QString dict = scriptDictText(map, indentLevel);
    const QString name = variableName(commandName);
    const QString indent(2 * indentLevel, QLatin1Char(' '));
    if (withComment)
        stream << indent << QStringLiteral("# ------------------- %1 ---------------------\n").arg(commandName);
    stream << indent << name << " = " << dict << "\n\n";
    stream << indent << "ts.runCmd(\"" << commandName << "\", " << name << ", Header['Release'])\n\n";
}

void MacroRecorder::varyCmdToPython(QTextStream& stream, const SettingsMap& source)
{
    SettingsMap map(source);
    map.resetPrefix();
    map.clearError();
    map.setThrowOnError(true);
    map.getBool(QStringLiteral("ContinueOnError"));
    const QString fileName = map.getString(QStringLiteral("FileName"));

    QStringList keys;
    for (const QString& name : map.childNames(true)) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("filename") || lower == QLatin1String("continueonerror") || keys.contains(name))
            continue;
        keys << name;
    }

    QStringList arguments;
    std::vector<PendingVariable> pending;
    for (const QString& key : keys) {
        map.push(key);
        const QString variation = map.getString(QStringLiteral("Variation"));
        if (variation == QLatin1String("NONE")) {
            arguments << QStringLiteral("'%1' : %2").arg(key, scriptTextLiteral(map.getString(QStringLiteral("Value"))));
        } else {
            PendingVariable variable;
            variable.key = key;
            variable.leader = variation == QLatin1String("VARY") ? QString() : variation;
            variable.values = map.getString(QStringLiteral("ValueList")).split(QLatin1Char(','), Qt::SkipEmptyParts);
            pending.push_back(variable);
        }
        map.pop(1);
    }

    // Text of the loops first, so a bad variation writes nothing.
    QString text;
    int depth = 0;
    while (!pending.empty()) {
        const QString indent(2 * depth, QLatin1Char(' '));
        // Beyond z the loop variables go on as i26, i27, ...
        const QString loop = depth < 18 ? QString(QChar(u'i' + depth)) : QStringLiteral("i%1").arg(depth + 8);
        auto primary = std::find_if(pending.begin(), pending.end(),
                                    [](const PendingVariable& v) { return v.leader.isEmpty(); });
        if (primary == pending.end())
            throw std::logic_error(
                "MacroRecorder::varyCmdToPython(): Dependent variables depend on non-existing VARY variable!");
        std::vector<PendingVariable> group{*primary};
        std::vector<PendingVariable> rest;
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it == primary)
                continue;
            if (it->leader == primary->key) {
                if (it->values.size() != primary->values.size())
                    throw std::logic_error(QStringLiteral("MacroRecorder::varyCmdToPython(): Number of values for "
                                                          "dependent variable %1 does not match number of values "
                                                          "for primary variable %2!")
                                               .arg(it->key, primary->key)
                                               .toStdString());
                group.push_back(*it);
            } else {
                rest.push_back(*it);
            }
        }
        for (const PendingVariable& member : group) {
            text += indent + QStringLiteral("%1_values = %2\n").arg(member.key, scriptTextListLiteral(member.values));
            arguments << QStringLiteral("'%1' : %1_values[%2]").arg(member.key, loop);
        }
        text += QStringLiteral("\n") + indent +
                QStringLiteral("for %1 in xrange(len(%2_values)):\n").arg(loop, group.front().key);
        pending = rest;
        ++depth;
    }

    const QString indent(2 * depth, QLatin1Char(' '));
    const QString escapedFile = escapedBody(fileName);
    text += indent + QStringLiteral("args = {\n");
    text += indent + QStringLiteral("  'FileName' : '") + escapedFile + QStringLiteral("',\n");
    for (qsizetype i = 0; i < arguments.size(); ++i)
        text += indent + QStringLiteral("  ") + arguments[i] + (i + 1 < arguments.size() ? "," : "") + "\n";
    text += indent + QStringLiteral("}\n\n");
    text += indent + QStringLiteral("ts.runCmd(\"Tessaro:ExecuteMacro\", args, \"%1\")\n\n")
                         .arg(QString::fromStdString(releaseName(PresentRelease)));
    stream << text;
}

}  // namespace tessaro
