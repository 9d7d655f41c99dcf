/*
 * Filters a report page in one pass before the rich-text layout gets it. safeReportHtml splits the
 * page into markup and text with markupLength and textUnitLength. Start tags go through
 * cleanedStartTag, which leaves out numeric attributes with values outside their bounds, while
 * text inside a table cell is counted and cut at the limit. The helpers work on views into the
 * source string, so that string has to live until the result is built.
 */
#include "gui/results/viewer/ReportHtml.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tessaro {

namespace {

// One attribute with its inclusive bounds. percent tells whether a value such as "50%" is allowed;
// a percentage is then capped at 100 instead of highest.
struct NumericAttribute
{
    QLatin1StringView name;
    double lowest;
    double highest;
    bool percent;
};

// The attributes of the rich-text subset that the layout takes as numbers:
// pixel lengths, spans and font steps. Anything beyond these bounds is no
// report of this system, and NaN or huge values overflow the layout's fixed
// point lengths into an endless loop.
constexpr NumericAttribute kNumericAttributes[] = {
    {QLatin1StringView("width"), 0.0, 10000.0, true},      {QLatin1StringView("height"), 0.0, 10000.0, true},
    {QLatin1StringView("border"), 0.0, 100.0, false},      {QLatin1StringView("cellspacing"), 0.0, 1000.0, false},
    {QLatin1StringView("cellpadding"), 0.0, 1000.0, false}, {QLatin1StringView("colspan"), 1.0, 1000.0, false},
    {QLatin1StringView("rowspan"), 1.0, 1000.0, false},    {QLatin1StringView("size"), -7.0, 7.0, false},
};

const NumericAttribute* numericAttribute(QStringView name)
{
    for (const NumericAttribute& a : kNumericAttributes)
        if (name.compare(a.name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A plain decimal number: sign, digits with an optional point, exponent.
// "NaN", "inf" and hexadecimal forms are not among them.
bool isDecimalNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; i < n && isAsciiDigit(s[i]); ++i)
        ++digits;
    if (i < n && s[i] == u'.')
        for (++i; i < n && isAsciiDigit(s[i]); ++i)
            ++digits;
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." and "+" do
    // not.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype exponent = 0;
        for (; i < n && isAsciiDigit(s[i]); ++i)
            ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

// For width, " 120 " and "50%" pass, while "150%" exceeds the percentage cap and "12px" is no
// decimal number. For border, "50%" is refused because the attribute takes no percentages.
bool isAcceptedNumber(QStringView text, const NumericAttribute& a)
{
    QStringView value = text.trimmed();
    const bool percent = value.endsWith(u'%');
    if (percent && !a.percent)
        return false;
    if (percent)
        value.chop(1);
    if (!isDecimalNumber(value))
        return false;
    bool ok = false;
    // The spelling check lets "1e999" through; the conversion cannot represent it, so it is
    // refused here.
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    return v >= a.lowest && v <= (percent ? 100.0 : a.highest);
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// The start tag with its unsafe numeric attributes left out. tag runs from
// '<' to '>' inclusive.
QString cleanedStartTag(QStringView tag, qsizetype nameEnd)
{
    QString out;
    bool dropped = false;
    qsizetype i = nameEnd;
    // The closing '>' is kept out of the scan so that an unquoted last value does not swallow it.
    // A tag that the page breaks off has none and is scanned to its end.
    const qsizetype end = tag.endsWith(u'>') ? tag.size() - 1 : tag.size();
    qsizetype kept = nameEnd;              // start of the text not yet copied
    out += tag.left(nameEnd);
    while (i < end) {
        // The blanks before a name belong to the attribute, so a dropped one takes its leading
        // blank with it: <td width="nan" align="left"> becomes <td align="left">.
        const qsizetype attributeStart = i;
        while (i < end && isSpace(tag[i]))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && !isSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'>' && tag[i] != u'/')
            ++i;
        if (i == nameStart) {
            // Stepping over the character keeps the loop moving, since no name was read.
            ++i;  // a stray '/' or the like
            continue;
        }
        const QStringView name = tag.mid(nameStart, i - nameStart);
        // The look ahead for '=' uses its own index. Without a '=' the blanks stay unread and
        // become the start of the next attribute.
        qsizetype j = i;
        while (j < end && isSpace(tag[j]))
            ++j;
        QStringView value;
        bool hasValue = false;
        if (j < end && tag[j] == u'=') {
            ++j;
            while (j < end && isSpace(tag[j]))
                ++j;
            hasValue = true;
            if (j < end && (tag[j] == u'"' || tag[j] == u'\'')) {
                const QChar quote = tag[j];
                const qsizetype valueStart = ++j;
                while (j < end && tag[j] != quote)
                    ++j;
                value = tag.mid(valueStart, j - valueStart);
                if (j < end)
                    ++j;
            } else {
                const qsizetype valueStart = j;
                while (j < end && !isSpace(tag[j]))
                    ++j;
                value = tag.mid(valueStart, j - valueStart);
            }
            i = j;
        }
        const NumericAttribute* numeric = numericAttribute(name);
        // A numeric attribute without a value is dropped as well.
        if (numeric && (!hasValue || !isAcceptedNumber(value, *numeric))) {
            // Everything since the last drop is copied in one piece up to this attribute, and kept
            // moves behind it.
            out += tag.mid(kept, attributeStart - kept);
            kept = i;
            dropped = true;
        }
    }
    if (!dropped)
        return tag.toString();
    out += tag.mid(kept);
    return out;
}

// Length of the tag, comment or declaration starting with '<' at i; 0 when
// the '<' starts none and is text.
qsizetype markupLength(QStringView html, qsizetype i)
{
    const qsizetype n = html.size();
    // A '<' as the last character is text, as is one before a blank or a digit, such as in "a <
    // b". A nonzero length is therefore at least 2, which lets the caller read tag[1].
    if (i + 1 >= n)
        return 0;
    const QChar next = html[i + 1];
    if (html.mid(i, 4) == u"<!--") {
        // A comment ends only at "-->", whatever '>' or quotes it contains; an unclosed one takes
        // the rest of the page.
        const qsizetype close = html.indexOf(u"-->", i + 4);
        return (close < 0 ? n : close + 3) - i;
    }
    if (!(next.isLetter() || next == u'/' || next == u'!' || next == u'?'))
        return 0;
    // A null character means that no quote is open. While one is open, a '>' does not end the tag,
    // as in title="a>b".
    QChar quote;
    for (qsizetype j = i + 1; j < n; ++j) {
        const QChar c = html[j];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // Quotes open only attribute values, after a '='.
            qsizetype k = j - 1;
            while (k > i && isSpace(html[k]))
                --k;
            if (html[k] == u'=')
                quote = c;
        } else if (c == u'>') {
            return j + 1 - i;
        }
    }
    return n - i;
}

// Characters of text a character position takes: an entity reference or a
// surrogate pair is one character shown.
qsizetype textUnitLength(QStringView html, qsizetype i)
{
    const QChar c = html[i];
    if (c.isHighSurrogate() && i + 1 < html.size())
        return 2;
    if (c != u'&')
        return 1;
    // "&nbsp;" takes six positions and counts as one character. The search stops 11 positions
    // after the '&', so a lone '&' in long text costs little and counts as itself.
    for (qsizetype j = i + 1; j < html.size() && j < i + 12; ++j) {
        const QChar d = html[j];
        if (d == u';')
            return j + 1 - i;
        if (!(d.isLetterOrNumber() || d == u'#'))
            break;
    }
    return 1;
}

bool isOneOf(QStringView name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* candidate : names)
        if (name.compare(QStringView(candidate), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

QString safeReportHtml(const QString& source)
{
    const QStringView html(source);
    QString out;
    out.reserve(std::min<qsizetype>(html.size(), 4 * kReportCellCharacterLimit + 4096));

    // State of the current cell: shown counts the characters copied, cut those left out. Outside a
    // cell both are 0 and text passes uncounted.
    bool inCell = false;
    qsizetype shown = 0;
    qsizetype cut = 0;
    const auto endCell = [&] {
        if (cut > 0)
            out += QStringLiteral(" <i>[cut: %1 of %2 characters shown]</i>").arg(shown).arg(shown + cut);
        inCell = false;
        shown = 0;
        cut = 0;
    };

    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype length = html[i] == u'<' ? markupLength(html, i) : 0;
        if (length == 0) {
            const qsizetype unit = textUnitLength(html, i);
            // An entity or a surrogate pair is copied or cut whole. A cell of 10050 characters
            // ends with shown 10000 and cut 50, and its note reads "cut: 10000 of 10050 characters
            // shown".
            if (inCell && shown + 1 > kReportCellCharacterLimit)
                ++cut;
            else
                out += html.mid(i, unit);
            if (inCell && cut == 0)
                ++shown;
            i += unit;
            continue;
        }
        const QStringView tag = html.mid(i, length);
        i += length;
        const bool closing = tag.size() > 1 && tag[1] == u'/';
        const qsizetype nameStart = closing ? 2 : 1;
        qsizetype nameEnd = nameStart;
        while (nameEnd < tag.size() && isNameChar(tag[nameEnd]))
            ++nameEnd;
        const QStringView name = tag.mid(nameStart, nameEnd - nameStart);
        const bool cell = isOneOf(name, {u"td", u"th"});
        // Row and table tags end a cell too, so a cell without its own end tag is still closed and
        // its note lands before the next row.
        const bool boundary = cell || isOneOf(name, {u"tr", u"table", u"thead", u"tbody", u"tfoot"});
        if (boundary && inCell)
            endCell();
        else if (cut > 0)
            continue;  // the markup of the cut text goes with it
        // End tags, comments and declarations are copied unchanged; only start tags go through the
        // attribute filter.
        if (closing || tag[1] == u'!' || tag[1] == u'?' || name.isEmpty())
            out += tag;
        else
            out += cleanedStartTag(tag, nameEnd);
        // Set after the previous cell was closed above, so the counters start from 0.
        if (cell && !closing)
            inCell = true;
    }
    // The page can end inside a cell, which still gets its note.
    if (inCell)
        endCell();
    return out;
}

}  // namespace tessaro
