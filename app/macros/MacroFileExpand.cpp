// Expansion of a macro's command text: variables, placeholders, rule
// functions, and the values remembered from the last run.
#include "app/macros/MacroFile.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tessaro {

namespace {

// The decimal mark is a point whatever the system locale is. "nan" and "inf" are accepted too, so
// the result of an inner rule can bring them into an outer one.
double toDouble(const QString& argument)
{
    bool ok = false;
    const double value = argument.toDouble(&ok);
    if (!ok)
        throw CmdError(QStringLiteral("Cannot convert '") + argument + QStringLiteral("' to Double."));
    return value;
}

// Decimal only: "010" is 10, while "0x10", "2.0" or a number outside 32 bits throws. The integer
// rules therefore start from values whose sum, difference or product fits in 64 bits.
std::int32_t toInt(const QString& argument)
{
    bool ok = false;
    const int value = argument.toInt(&ok, 10);
    if (!ok)
        throw CmdError(QStringLiteral("Cannot convert '") + argument + QStringLiteral("' to Int."));
    return value;
}

// printf "%g": six significant digits; "nan" without the sign glibc would print.
QString doubleText(double x)
{
    if (std::isnan(x))
        return QStringLiteral("nan");
    char buffer[64];
    // One third becomes "0.333333" and 1234567 becomes "1.23457e+06", so a result handed to an
    // outer rule has already been rounded.
    std::snprintf(buffer, sizeof buffer, "%g", x);
    return QString::fromLatin1(buffer);
}

// Integer results wrap as 32-bit two's-complement numbers.
std::int32_t wrap(std::int64_t value)
{
    // Keeps the low 32 bits: 2147483647 + 1 arrives as 2147483648 and leaves as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The digits are filled up to width; a minus sign counts as one of the
// characters and stays in front, as printf's "0" flag does.
QString zeroFilled(QString digits, int width)
{
    // For "-5" and width 4 the sign is taken off, three places are left, "5" becomes "005" and the
    // result is "-005". Text that is already wide enough is not cut.
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const int fill = width - int(negative);
    if (digits.size() < fill)
        digits = QString(fill - digits.size(), QLatin1Char('0')) + digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

QString fixedOneDecimal(double x)
{
    if (std::isnan(x))
        return QStringLiteral("nan");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.1f", x);
    return QString::fromLatin1(buffer);
}

// The drive goes first, so that "C:foam.txt", which has no separator, gives "foam.txt". Both kinds
// of slash count on every platform. With neither present the index is -1 and the whole text is
// returned.
QString lastPathComponent(QString path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    path.remove(drive);
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

// An empty result means that the name is no rule with one argument, which applyRules() reports as
// an unknown function. A bad argument throws from here instead.
std::optional<QString> evaluateOne(const QString& name, const QString& a)
{
    using Fn = double (*)(double);
    // Angles are in radians and Log is the natural logarithm. An argument outside the domain does
    // not throw: Sqrt(-1) gives the text "nan".
    static const std::pair<const char*, Fn> functions[] = {
        {"Cos", [](double x) { return std::cos(x); }},   {"Sin", [](double x) { return std::sin(x); }},
        {"Tan", [](double x) { return std::tan(x); }},   {"Atan", [](double x) { return std::atan(x); }},
        {"Sqrt", [](double x) { return std::sqrt(x); }}, {"Log", [](double x) { return std::log(x); }},
    };
    for (const auto& [fnName, fn] : functions)
        if (name == QLatin1String(fnName))
            return doubleText(fn(toDouble(a)));
    if (name == QLatin1String("Round")) {
        // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        const double rounded = std::round(toDouble(a));
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // Converting it or a value out of range to an integer would be undefined.
        if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
            throw CmdError(QStringLiteral("Result of 'Round' is no 32-bit integer: '") + a + QLatin1Char('\''));
        return QString::number(static_cast<std::int32_t>(rounded));
    }
    if (name == QLatin1String("FileName"))
        return lastPathComponent(a);
    // Cuts at the first dot, not the last: "/out/foam.v2.txt" gives "foam".
    if (name == QLatin1String("BaseName"))
        return lastPathComponent(a).section(QLatin1Char('.'), 0, 0);
    if (name == QLatin1String("RelativeFilePath"))
        // A relative argument is first taken against the working folder, as
        // AbsoluteFilePath does.
        return QDir(getProjectFolder()).relativeFilePath(QFileInfo(a).absoluteFilePath());
    if (name == QLatin1String("AbsoluteFilePath"))
        return QFileInfo(a).absoluteFilePath();
    return std::nullopt;
}

std::optional<QString> evaluateTwo(const QString& name, const QString& a, const QString& b)
{
    using DblFn = double (*)(double, double);
    // Division by zero is no error for doubles: DivDbl(1,0) gives "inf", whereas DivInt throws.
    static const std::pair<const char*, DblFn> doubleFunctions[] = {
        {"AddDbl", [](double x, double y) { return x + y; }},
        {"SubDbl", [](double x, double y) { return x - y; }},
        {"MultDbl", [](double x, double y) { return x * y; }},
        {"DivDbl", [](double x, double y) { return x / y; }},
    };
    for (const auto& [fnName, fn] : doubleFunctions)
        if (name == QLatin1String(fnName)) {
            // Converted in a statement of its own so that, when both arguments are bad, the error
            // names the first. The order in which call arguments are evaluated is not fixed.
            const double x = toDouble(a);
            return doubleText(fn(x, toDouble(b)));
        }

    using IntFn = std::int64_t (*)(std::int64_t, std::int64_t);
    static const std::pair<const char*, IntFn> intFunctions[] = {
        {"AddInt", [](std::int64_t x, std::int64_t y) { return x + y; }},
        {"SubInt", [](std::int64_t x, std::int64_t y) { return x - y; }},
        {"MultInt", [](std::int64_t x, std::int64_t y) { return x * y; }},
    };
    for (const auto& [fnName, fn] : intFunctions)
        if (name == QLatin1String(fnName)) {
            const std::int64_t x = toInt(a);
            return QString::number(wrap(fn(x, toInt(b))));
        }
    if (name == QLatin1String("DivInt")) {
        // The quotient is cut toward zero, so -7 by 2 gives -3. Both operands are held in 64 bits
        // because INT32_MIN / -1 would overflow in 32.
        const std::int64_t x = toInt(a);
        const std::int64_t y = toInt(b);
        if (y == 0)
            throw CmdError(QStringLiteral("Division by zero in function 'DivInt'"));
        // INT32_MIN / -1 wraps to INT32_MIN like the other integer results.
        return QString::number(wrap(x / y));
    }
    if (name == QLatin1String("IntToStr")) {
        const std::int32_t x = toInt(a);
        return zeroFilled(QString::number(x), toInt(b));
    }
    // The point counts as one of the characters: 2.34 with width 6 is first "2.3" and then
    // "0002.3".
    if (name == QLatin1String("DblToStr")) {
        const double x = toDouble(a);
        return zeroFilled(fixedOneDecimal(x), toInt(b));
    }
    return std::nullopt;
}

}  // namespace

// Checks the placeholder names, then puts in the values, then the folders and the host name. The
// check reads the raw input, so a word between percent signs inside a value is not reported as an
// undefined variable.
QString MacroFile::substitute(const QString& input, const QStringList& values) const
{
    if (values.size() != numberOfVariables())
        throw CmdError(QStringLiteral("number of variables does not match."));
    // A misspelt placeholder would otherwise stay in the commands as it is
    // written and name a file "%Ouput%". Rules ("%%name(...)%%") and the
    // folder placeholders are no variables.
    static const QRegularExpression placeholder(QStringLiteral("(?<!%)%([A-Za-z_]\\w*)%(?!%)"));
    static const QStringList builtins = {QStringLiteral("SettingsFolder"), QStringLiteral("MacroFileFolder"),
                                         QStringLiteral("HostName"), QStringLiteral("InstallationFolder"),
                                         QStringLiteral("ProjectFolder")};
    for (auto it = placeholder.globalMatch(input); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!m_keys.contains(name) && !builtins.contains(name))
            throw CmdError(QStringLiteral("The macro '") + m_absolutePath + QStringLiteral("' uses the undefined variable '%")
                           + name + QStringLiteral("%'."));
    }
    QString text = input;
    // From the last variable down, so that %10 is replaced before %1 could
    // take its first two characters.
    for (int i = numberOfVariables() - 1; i >= 0; --i) {
        // A variable can be written by position or by key. If the first variable has the key
        // Grammage and the value 0.02, both "%1" and "%Grammage%" become 0.02.
        text.replace(QLatin1Char('%') + QString::number(i + 1), values[i]);
        text.replace(QLatin1Char('%') + m_keys[i] + QLatin1Char('%'), values[i]);
    }

    const QString macroFolder =
        m_absolutePath == nonFileName ? QDir::currentPath() : QFileInfo(m_absolutePath).absolutePath();
    // Runs after the variables, so a folder placeholder inside a value is expanded too.
    text.replace(QStringLiteral("%SettingsFolder"), Config::instance().settingsFolder());
    text.replace(QStringLiteral("%MacroFileFolder"), macroFolder);
    text.replace(QStringLiteral("%HostName"), QSysInfo::machineHostName());
    text.replace(QStringLiteral("%InstallationFolder"), getInstallationFolder());
    // The folder that holds the project folder, not the project folder itself.
    text.replace(QStringLiteral("%ProjectFolder"), QFileInfo(getProjectFolder()).path());
    return text;
}

// Each pass replaces one innermost rule and then searches from the start again. In
// "%%AddInt(%%Round(2.6),4)" the first closing bracket belongs to Round, and the argument cut out
// up to there holds "%%", so the search moves inward. Round gives 3, the next pass finds
// "%%AddInt(3,4)", and the text ends as "7".
QString MacroFile::applyRules(const QString& input)
{
    QString text = input;
    for (qsizetype start = text.indexOf(QLatin1String("%%")); start >= 0; start = text.indexOf(QLatin1String("%%"))) {
        QString ruleText;
        QString name;
        QStringList arguments;
        // Moves on to the next "%%" while an argument holds a further rule,
        // so nested rules are evaluated from the inside out.
        for (qsizetype r = start;;) {
            const qsizetype open = text.indexOf(QLatin1Char('('), r + 2);
            if (open < 0)
                throw CmdError(QStringLiteral("Syntax error in function, leading bracket is missing"));
            const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
            if (close < 0)
                throw CmdError(QStringLiteral("Syntax error in function, ending bracket is missing"));
            ruleText = text.mid(r, close - r + 1);
            logDebug("Found rule: %s\n", qPrintable(ruleText));
            name = text.mid(r + 2, open - r - 2).trimmed();
            const QString inside = text.mid(open + 1, close - open - 1);
            // Only the first comma splits, so a rule has one or two arguments. Further commas stay
            // in the second one, where the number conversion refuses them.
            const qsizetype comma = inside.indexOf(QLatin1Char(','));
            arguments = comma < 0 ? QStringList{inside.trimmed()}
                                  : QStringList{inside.left(comma).trimmed(), inside.mid(comma + 1).trimmed()};
            bool nested = false;
            for (const QString& argument : arguments)
                nested = nested || argument.contains(QLatin1String("%%"));
            if (!nested)
                break;
            r = text.indexOf(QLatin1String("%%"), r + 2);
        }

        const std::optional<QString> result = arguments.size() == 1 ? evaluateOne(name, arguments[0])
                                                                    : evaluateTwo(name, arguments[0], arguments[1]);
        if (!result)
            throw CmdError(QStringLiteral("Unknown function '") + name + QLatin1Char('\''));
        logDebug("Replacing '%s' by '%s'\n", qPrintable(ruleText), qPrintable(*result));
        // Replaces every copy of the same rule text at once.
        text.replace(ruleText, *result);
    }
    return text;
}

// The values go in first because they may be arguments of rules: with 0.5 for "%1",
// "%%MultDbl(%1,2)" becomes "%%MultDbl(0.5,2)" and then "1".
QString MacroFile::expand(const QStringList& values) const
{
    return applyRules(substitute(m_macroText, values));
}

// The flag speaks of the defaults written in the file; loadLastValues() changes the values but not
// the flag.
QString MacroFile::expandWithDefaults() const
{
    if (!m_allVariablesHaveDefaults)
        throw CmdError(QStringLiteral("Not all variables have a default value."));
    return expand(m_builtinDefaults);
}

// Works on the shared settings map itself, not on a copy. The keys are spelled out from the top,
// so the prefix is reset for the lookups and has to be put back before returning, or other users
// of the map would look in the wrong place.
void MacroFile::loadLastValues()
{
    // absolutePath is already absolute, or the stand-in name of a text macro.
    const QString macroKey = identifierFromPath(m_absolutePath);
    SettingsMap& settings = SettingsStore::instance().current;
    const QString savedPrefix = settings.currentPrefix();
    settings.resetPrefix();
    for (int i = 0; i < numberOfVariables(); ++i) {
        // ExecuteMacro is asked first and so wins over VaryMacro. An empty value counts as not
        // remembered; if neither command has one, the built-in default stays.
        for (const char* command : {"Tessaro:ExecuteMacro:", "Tessaro:VaryMacro:"}) {
            // Asked first, so that a missing key leaves no error in the shared map.
            const QString key = QLatin1String(command) + macroKey + QLatin1Char(':') + m_keys[i];
            const QString value = settings.contains(key) ? settings.getString(key) : QString();
            if (!value.isEmpty()) {
                m_builtinDefaults[i] = value;
                break;
            }
        }
    }
    settings.setPrefix(savedPrefix);
}

}  // namespace tessaro
