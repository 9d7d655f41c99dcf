#include "core/text/TextFormat.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace tessaro {

QString unitMarkupToText(QString text)
{
    // The order matters: "%degC" must lose "%deg" only.
    static const struct
    {
        const char* markup;
        char16_t character;
    } table[] = {
        {"%mu", u'\u00B5'},   {"%deg", u'\u00B0'}, {"%Ae", u'\u00C4'},  {"%ae", u'\u00E4'},
        {"%Oe", u'\u00D6'},   {"%oe", u'\u00F6'},  {"%Ue", u'\u00DC'},  {"%ue", u'\u00FC'},
        {"%ss", u'\u00DF'},   {"%pow2", u'\u00B2'}, {"%pow3", u'\u00B3'}, {"%sigma", u'\u03C3'},
    };
    for (const auto& entry : table)
        text.replace(QLatin1String(entry.markup), QString(QChar(entry.character)), Qt::CaseSensitive);
    return text;
}

QString unitMarkupToHtml(QString text)
{
    text.replace(QLatin1String("%mu"), QLatin1String("&micro;"), Qt::CaseSensitive);
    text.replace(QLatin1String("%pow2"), QLatin1String("&sup2;"), Qt::CaseSensitive);
    text.replace(QLatin1String("%pow3"), QLatin1String("&sup3;"), Qt::CaseSensitive);
    text.replace(QLatin1String("%deg"), QLatin1String("&deg;"), Qt::CaseSensitive);
    return text;
}

namespace {

QString lengthNumberAndUnit(double x, const QString& micrometreUnit)
{
    if (x == 0.0)
        return QStringLiteral(" 0 m");
    // Negative lengths land in the first band, as every caller expects.
    if (x < 1e-7)
        return QString::number(x * 1e9, 'g', 6) + QStringLiteral(" nm");
    if (x < 1e-3)
        return QString::number(x * 1e6, 'g', 6) + micrometreUnit;
    if (x < 0.1)
        return QString::number(x * 1e3, 'g', 6) + QStringLiteral(" mm");
    if (x < 1000.0)
        return QString::number(x, 'g', 6) + QStringLiteral(" m");
    return QString::number(x / 1000.0, 'g', 6) + QStringLiteral(" km");
}

}  // namespace

QString lengthToText(double metres, bool withVoxelPrefix)
{
    const QString prefix = withVoxelPrefix ? QStringLiteral("[Voxels] = ") : QString();
    return prefix + lengthNumberAndUnit(metres, QStringLiteral(" ") + micrometreText());
}

QString lengthToHtml(double metres)
{
    return lengthNumberAndUnit(metres, QStringLiteral(" &micro;m"));
}

QString lengthUnit(double metres, double& factor)
{
    if (metres == 0.0) {
        factor = 1.0;
        return QStringLiteral("m");
    }
    if (metres < 1e-7) {
        factor = 1e9;
        return QStringLiteral("nm");
    }
    if (metres < 1e-3) {
        factor = 1e6;
        return micrometreText();
    }
    if (metres < 0.1) {
        factor = 1000.0;
        return QStringLiteral("mm");
    }
    if (metres < 1000.0) {
        factor = 1.0;
        return QStringLiteral("m");
    }
    factor = 0.001;
    return QStringLiteral("km");
}

QString byteSizeToText(double bytes)
{
    if (bytes == 0.0)
        return QStringLiteral(" 0 KB");
    const double k = bytes / 1024.0;
    if (k > 1048576.0)
        return QString::number(bytes / 1073741824.0, 'f', 3) + QStringLiteral(" GB");
    if (k > 1024.0)
        return QString::number(bytes / 1048576.0, 'f', 3) + QStringLiteral(" MB");
    return QString::number(k, 'f', 3) + QStringLiteral(" KB");
}

QString durationToText(double seconds)
{
    if (seconds == 0.0)
        return QStringLiteral(" 0 s");
    if (seconds < 1.0)
        return QString::number(seconds * 1000.0, 'g', 6) + QStringLiteral(" ms");
    if (seconds < 3600.0)
        return QString::number(seconds, 'g', 6) + QStringLiteral(" s");
    return QString::number(seconds / 3600.0, 'g', 6) + QStringLiteral(" h");
}

QString twoDigitNumber(int n)
{
    const QString text = QString::number(n);
    return n < 10 ? QStringLiteral("0") + text : text;
}

QString zeroPaddedNumber(int n, std::uint8_t width)
{
    QString text = QString::number(n);
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

double roundToSignificant(double x, std::uint8_t digits)
{
    // Zero, infinities and NaN have no leading digit: they are returned as given.
    if (x == 0.0 || !std::isfinite(x))
        return x;
    const int e = static_cast<int>(std::floor(std::log(std::fabs(x)) / std::log(10.0)));
    const int k = static_cast<int>(digits) - e - 1;
    double power = 1.0;
    double base = 10.0;
    for (unsigned n = static_cast<unsigned>(std::abs(k)); n != 0; n >>= 1) {
        if (n & 1u)
            power *= base;
        base *= base;
    }
    const double s = k >= 0 ? power : 1.0 / power;
    return std::round(x * s) / s;
}

QString degreeSign()
{
    return QString(QChar(u'\u00B0'));
}

QString superscriptTwo()
{
    return QString(QChar(u'\u00B2'));
}

QString micrometreText()
{
    return QString(QChar(u'\u00B5')) + QStringLiteral("m");
}

QString sigmaSign()
{
    return QString(QChar(u'\u03C3'));
}

QString kappaSign()
{
    return QString(QChar(u'\u039A'));
}

QString tauSign()
{
    return QString(QChar(u'\u03A4'));
}

namespace {

template <typename IsBold>
QString htmlTable(int rows, int columns, QStringList cells, int border, int padding, IsBold isBold)
{
    QString html = QStringLiteral(
                       "<table style=\"text-align: left; width: 100%;\" border=\"%1\" cellpadding=\"%2\" "
                       "cellspacing=\"0\">\n")
                       .arg(border)
                       .arg(padding);
    html += QStringLiteral("<tbody>\n");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>\n");
        for (int c = 0; c < columns; ++c) {
            const bool bold = isBold(r, c);
            html += QStringLiteral("<td>");
            if (bold)
                html += QStringLiteral("<b>");
            if (!cells.isEmpty())
                html += cells.takeFirst();
            if (bold)
                html += QStringLiteral("</b>");
            html += QStringLiteral("</td>\n");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody>\n</table>\n");
    return html;
}

}  // namespace

QString makeHtmlTable(int rows, int columns, QStringList cells, bool highlightTensor, int border, int padding)
{
    const bool tensor = highlightTensor && rows == columns && (rows == 3 || rows == 6);
    return htmlTable(rows, columns, std::move(cells), border, padding, [&](int r, int c) {
        if (!tensor)
            return false;
        return r == c || (rows == 6 && r < 3 && c < 3);
    });
}

QString makeHtmlTensorTable(const QStringList& cells)
{
    int boldRow[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        double best = 0.0;
        for (int r = 0; r < 3; ++r) {
            const int index = 3 * r + c;
            const double magnitude = index < cells.size() ? std::fabs(cells[index].toDouble()) : 0.0;
            if (magnitude > best) {
                best = magnitude;
                boldRow[c] = r;
            }
        }
    }
    return htmlTable(3, 3, cells, 1, 5, [&](int r, int c) { return boldRow[c] == r; });
}

QString makeHtmlAxesTable(const QStringList& cells)
{
    return makeHtmlTensorTable(cells);
}

}  // namespace tessaro
