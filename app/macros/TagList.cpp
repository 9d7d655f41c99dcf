#include "app/macros/TagList.h"

#include "app/commands/CmdError.h"
#include "app/macros/MacroErrorText.h"

namespace tessaro {

namespace {

// The name after the first opener up to the next ">" (the rest of the line
// when there is none).
QString tagName(const QString& line, QLatin1String opener)
{
    const qsizetype start = line.indexOf(opener) + opener.size();
    const qsizetype end = line.indexOf(QLatin1Char('>'), start);
    return line.mid(start, end < 0 ? -1 : end - start);
}

// What follows the tag that starts at start, trimmed; empty when the tag has
// no ">".
QString textAfterTag(const QString& line, qsizetype start)
{
    const qsizetype end = line.indexOf(QLatin1Char('>'), start);
    return end < 0 ? QString() : line.mid(end + 1).trimmed();
}

}  // namespace

void TagList::parse(const QString& text, const QString& fileName)
{
    tagNames.clear();
    contents.clear();
    outsideText.clear();
    tagLineText.clear();
    const auto fail = [&fileName](const QString& detail) { throw FileReadError(macros::readErrorText(fileName, detail)); };

    const QStringList lines = text.split(QLatin1Char('\n'));
    int depth = 0;
    qsizetype openedAt = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.contains(QLatin1String("</"))) {
            const QString name = tagName(line, QLatin1String("</"));
            if (depth == 0)
                fail(QStringLiteral("More tags closed than opened at </") + name + QStringLiteral(">."));
            if (depth == 1) {
                if (name.isEmpty())
                    fail(QStringLiteral("Empty tag '</>' found."));
                if (name != tagNames.back())
                    fail(QLatin1Char('<') + tagNames.back() + QStringLiteral("> is closed by </") + name
                         + QStringLiteral(">."));
                QString content;
                for (qsizetype k = openedAt + 1; k < n; ++k)
                    content += lines[k] + QLatin1Char('\n');
                contents << content;
                const QString before = line.left(line.indexOf(QLatin1String("</"))).trimmed();
                if (!before.isEmpty())
                    tagLineText += before + QLatin1Char('\n');
                // Text behind the closing tag stands outside all tags.
                const QString after = textAfterTag(line, line.indexOf(QLatin1String("</")));
                if (!after.isEmpty())
                    outsideText += after + QLatin1Char('\n');
            }
            --depth;
        } else if (line.contains(QLatin1Char('<'))) {
            if (depth == 0) {
                const QString name = tagName(line, QLatin1String("<"));
                if (name.isEmpty())
                    fail(QStringLiteral("Empty tag '<>' found."));
                // Text before the opening tag stands outside all tags.
                const QString before = line.left(line.indexOf(QLatin1Char('<'))).trimmed();
                if (!before.isEmpty())
                    outsideText += before + QLatin1Char('\n');
                tagNames << name;
                openedAt = n;
                const QString after = textAfterTag(line, line.indexOf(QLatin1Char('<')));
                if (!after.isEmpty())
                    tagLineText += after + QLatin1Char('\n');
            }
            ++depth;
        } else if (depth == 0 && !line.isEmpty()) {
            outsideText += line + QLatin1Char('\n');
        }
    }
    if (depth > 0)
        fail(QLatin1Char('<') + tagNames.back() + QStringLiteral("> tag is not closed."));
}

QString TagList::getContent(const QString& name) const
{
    const qsizetype index = tagNames.indexOf(name);
    return index >= 0 && index < contents.size() ? contents[index] : QString();
}

}  // namespace tessaro
