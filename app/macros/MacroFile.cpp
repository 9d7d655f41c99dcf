/*
 * Reads a macro from a file or a string, strips its comments and checks its tagged blocks while
 * filling the record. Both entry points clear the record, set the two paths and hand the text to
 * parse(), which runs preprocess(), splits the result with TagList and then takes description,
 * header, macro text and variables in that order. The paths have to be set first, since the errors
 * raised there name the file. The functions at the end turn a path into the name under which
 * remembered values are looked up.
 */
#include "app/macros/MacroFile.h"

#include "app/commands/CmdError.h"
#include "app/macros/MacroErrorText.h"
#include "app/macros/TagList.h"
#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <climits>

namespace tessaro {

namespace {

// Without the Unicode option "\W" also matches accented letters, so a variable named "Länge" gets
// the key "Lnge". identifierFromPath() uses a wider class.
const QRegularExpression& nonWordCharacter()
{
    static const QRegularExpression pattern(QStringLiteral("\\W"));
    return pattern;
}

const QStringList& variableTypes()
{
    static const QStringList types = {QStringLiteral("bool"),   QStringLiteral("int"),     QStringLiteral("uint"),
                                      QStringLiteral("double"), QStringLiteral("qstring"), QStringLiteral("filestring")};
    return types;
}

// Joins the stretches between comments without a gap, so "a" and "b" with a comment between them
// become "ab". An opening mark that is never closed stays in the text, together with all that
// follows it.
QString removeBlockComments(const QString& text)
{
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1String("/*"), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0)
            break;
        result += QStringView(text).mid(from, open - from);
        from = close + 2;
    }
    result += QStringView(text).mid(from);
    return result;
}

QString cutLineComment(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("//"));
    return at < 0 ? text : text.left(at);
}

// A "//" outside the one pair of double quotes starts a comment.
QString treatLine(const QString& line)
{
    if (!line.contains(QLatin1Char('"')))
        return cutLineComment(line);
    // One pair of quotes gives three pieces: before, inside and after. In Dir "//server/share" //
    // note the middle piece keeps its slashes and only the last piece loses its comment.
    const QStringList pieces = line.split(QLatin1Char('"'));
    // A comment that begins before the first quote takes the quotes with it, so their number does
    // not matter on such a line.
    if (pieces[0].contains(QLatin1String("//")))
        return cutLineComment(line);
    if (pieces.size() != 3)
        throw CmdError(QStringLiteral("Invalid use of '\"' in macro. At the moment only 2 quotations per line are "
                                      "allowed."));
    return pieces[0] + QLatin1Char('"') + pieces[1] + QLatin1Char('"') + cutLineComment(pieces[2]);
}

}  // namespace

const QString MacroFile::nonFileName = QStringLiteral("[Non File String Macro]");

MacroFile::MacroFile()
{
    clear();
}

// Leaves both paths alone. parse() appends to the lists and never empties them, so this has to run
// before each parse, or the old variables would stay in front of the new ones.
void MacroFile::clear()
{
    m_names.clear();
    m_keys.clear();
    m_types.clear();
    m_checks.clear();
    m_units.clear();
    m_builtinDefaults.clear();
    m_toolTips.clear();
    m_macroText.clear();
    m_description.clear();
    m_allVariablesHaveDefaults = true;
    m_revision = -1;
    m_release = -1;
}

void MacroFile::load(const QString& path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FileOpenError(macros::openErrorText(path, QString()));
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    const QString text = stream.readAll();
    m_fileName = path;
    m_absolutePath = QFileInfo(path).absoluteFilePath();
    parse(text);
}

void MacroFile::fromString(const QString& text)
{
    clear();
    m_absolutePath = nonFileName;
    m_fileName = nonFileName;
    parse(text);
}

QString MacroFile::preprocess(const QString& input)
{
    QString text = input;
    text.remove(QLatin1Char('\r'));
    text += QLatin1Char('\n');
    // Runs on the whole text before it is cut into lines, because a block comment may span
    // several. Neither quotes nor a description shield one.
    text = removeBlockComments(text);

    QString treated;
    bool inDescription = false;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The flag goes up before the line is treated, so the line with the opening tag is kept as
        // written. If the closing tag stands on the same line, the next test takes the flag back.
        if (line.contains(QLatin1String("<Description>")))
            inDescription = true;
        if (line.contains(QLatin1String("</Description>"))) {
            inDescription = false;
            treated += treatLine(line);
        } else {
            treated += inDescription ? line : treatLine(line);
        }
        treated += QLatin1Char('\n');
    }

    // Lines that held only a comment or blanks vanish here, so a block of
    // comments counts as empty.
    QStringList lines;
    for (const QString& line : treated.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Inner runs of blanks shrink to one as well, in descriptions and quoted values too.
        QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << std::move(simple);
    }
    return lines.join(QLatin1Char('\n'));
}

void MacroFile::parse(const QString& input)
{
    const auto fail = [this](const QString& detail) { throw FileReadError(macros::readErrorText(m_fileName, detail)); };

    QString text;
    // preprocess() knows no file name and throws CmdError, while callers of parse() are promised
    // FileReadError.
    try {
        text = preprocess(input);
    } catch (const CmdError& error) {
        fail(error.getMessage());
    }

    TagList tags;
    tags.parse(text, m_fileName);
    const auto shown = [](const QString& found) {
        return found.size() > 100 ? found.left(100) + QStringLiteral(" [...]") : found;
    };
    if (!tags.outsideText.isEmpty())
        fail(QStringLiteral("Found content outside of tags:\n") + shown(tags.outsideText));
    // Such text is no block's content: a command written there would be
    // dropped without a word.
    if (!tags.tagLineText.isEmpty())
        fail(QStringLiteral("Syntax error: found content on the line of a tag (each tag must stand on a line of its "
                            "own):\n")
             + shown(tags.tagLineText));
    static const QStringList knownTags = {QStringLiteral("Description"), QStringLiteral("Header"),
                                          QStringLiteral("Macro"), QStringLiteral("Variables")};
    for (const QString& name : tags.tagNames)
        if (!knownTags.contains(name))
            fail(QStringLiteral("Unknown tag <") + name + QStringLiteral("> found in file."));

    m_description = tags.getContent(QStringLiteral("Description")).trimmed();

    const QString headerText = tags.getContent(QStringLiteral("Header"));
    if (headerText.isEmpty())
        fail(QStringLiteral("No <Header> defined."));
    FileHeader header;
    header.parse(headerText);
    m_release = header.getReleaseNumber();
    m_revision = header.getRevision();
    if (m_release > PresentRelease)
        fail(QStringLiteral("This macro was recorded with a newer version (")
             + QString::fromStdString(releaseName(m_release)) + QStringLiteral(") of Tessaro.\n It cannot be exected with Tessaro ")
             + QString::fromStdString(releaseName(PresentRelease)) + QLatin1Char('.'));
    if (m_release < 0)
        fail(QStringLiteral("Unknown release version in <Header>."));

    m_macroText = tags.getContent(QStringLiteral("Macro"));
    if (m_macroText.isEmpty())
        fail(QStringLiteral("Found no content between <Macro> and </Macro>"));

    // The Variables block is optional. Returning here leaves the lists empty and
    // m_allVariablesHaveDefaults true, so expandWithDefaults() works on such a macro.
    const QString variablesText = tags.getContent(QStringLiteral("Variables"));
    if (variablesText.isEmpty())
        return;
    SettingsMap variables;
    if (!variables.readString(variablesText, false))
        fail(variables.errorText());
    variables.resetPrefix();
    if (!variables.contains(QStringLiteral("NumberOfVariables")))
        fail(QStringLiteral("Key 'NumberOfVariables' is missing."));
    const int count = variables.getInt(QStringLiteral("NumberOfVariables"));
    // Catches a block added without raising the count: with NumberOfVariables 2, a Variable3 is
    // refused. The INT_MAX test keeps count + 1 from overflowing.
    if (count < INT_MAX && variables.contains(QStringLiteral("Variable%1").arg(count + 1)))
        fail(QStringLiteral("found <Variable%1> but NumberOfVariables = %2.").arg(count + 1).arg(count));

    // A completed pass adds one entry to each of the seven lists, so index i - 1 means the same
    // variable in all of them.
    for (int i = 1; i <= count; ++i) {
        const QString block = QStringLiteral("Variable%1").arg(i);
        if (!variables.contains(block))
            fail(QStringLiteral("<Variable%1> is missing.").arg(i));
        const QString prefix = block + QLatin1Char(':');
        const auto has = [&](const char* key) { return variables.contains(prefix + QLatin1String(key)); };
        const auto get = [&](const char* key) {
            return has(key) ? variables.getString(prefix + QLatin1String(key)) : QString();
        };
        if (!has("Name"))
            fail(QStringLiteral("Key 'Name' is missing in Variable%1.").arg(i));
        if (!has("Type"))
            fail(QStringLiteral("Key 'Type' is missing in Variable%1.").arg(i));

        const QString name = get("Name");
        m_names << name;
        // A given key is checked, a derived one is cleaned: "Dummy Variable" becomes
        // "DummyVariable". substitute() looks for the key between percent signs, and its
        // placeholder pattern accepts word characters only.
        if (has("Key")) {
            const QString key = get("Key");
            if (key.contains(nonWordCharacter()))
                fail(QStringLiteral("'Key' contains non-word characters in Variable%1.").arg(i));
            m_keys << key;
        } else {
            m_keys << QString(name).remove(nonWordCharacter());
        }
        const QString type = get("Type").toLower();
        if (!variableTypes().contains(type))
            // One arg call: a "%n" in the type word stays text.
            fail(QStringLiteral("Type %1 unknown in Variable%2.\nAllowed types are %3.")
                     .arg(type, QString::number(i), variableTypes().join(QLatin1Char(','))));
        m_types << type;
        m_checks << get("Check");
        m_units << get("Unit");
        m_toolTips << get("ToolTip");
        // An absent key still adds an empty entry, which keeps the lists in step, and clears the
        // flag that expandWithDefaults() tests.
        if (has("BuiltinDefault")) {
            m_builtinDefaults << get("BuiltinDefault");
        } else {
            m_builtinDefaults << QString();
            m_allVariablesHaveDefaults = false;
        }
    }
}

QString identifierFromPath(const QString& absolutePath)
{
    // "\W" alone also drops combining marks, which would give a decomposed
    // accent the block of the bare letter. Word characters are Unicode ones:
    // ASCII-only classes would drop every accented letter and let two macros
    // share one block.
    static const QRegularExpression nonIdentifier(QStringLiteral("[^\\w\\p{M}]"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    return QString(absolutePath).remove(nonIdentifier);
}

// Starts from the same absolute path as load(), so the result matches what loadLastValues() looks
// up. The file need not exist, and symbolic links are not resolved.
QString makeIdentifierFromFileName(const QString& path)
{
    return identifierFromPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace tessaro
