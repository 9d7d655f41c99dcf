/*
 * Draws curves as lines, crosses or bars on linear or logarithmic axes, and exports them as text,
 * table or PNG files. Adding a curve appends to two parallel vectors, points and styles, then
 * recomputes automatic ranges, then margins, then repaints; margins depend on ranges because they
 * are measured from tick labels. Painting chooses ticks and maps data to pixels through toPixel,
 * which relies on those stored ranges and margins. A mouse press opens a menu whose slots save the
 * data or image, or run a settings dialog. Changes made in that dialog are passed on as signals,
 * not applied here.
 */
#include "gui/plots/GraphWidget.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/plots/GraphWidgetSettingsDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tessaro {

namespace {

// RGB rows picked by automaticColor with the curve number modulo 46. That 46 is written out there
// as well, so adding or removing rows means changing both places.
const unsigned char defaultPalette[46][3] = {
    {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
    {255, 255, 0},   {112, 219, 147}, {181, 166, 66},  {95, 159, 159},  {184, 115, 51},  {47, 79, 47},
    {153, 50, 205},  {135, 31, 120},  {133, 94, 66},   {84, 84, 84},    {142, 35, 35},   {245, 204, 176},
    {35, 142, 35},   {205, 127, 50},  {219, 219, 112}, {192, 192, 192}, {82, 127, 118},  {159, 159, 95},
    {142, 35, 107},  {47, 47, 79},    {235, 199, 158}, {207, 181, 59},  {255, 127, 0},   {219, 112, 219},
    {217, 217, 243}, {89, 89, 171},   {140, 23, 23},   {35, 142, 104},  {107, 66, 38},   {142, 107, 35},
    {0, 127, 255},   {0, 255, 127},   {35, 107, 142},  {56, 176, 222},  {219, 147, 112}, {173, 234, 234},
    {92, 64, 51},    {79, 47, 79},    {204, 50, 153},  {153, 204, 50},
};

// The nearest integer, halves away from zero.
int rnd(double v)
{
    return static_cast<int>(std::lround(v));
}

QFont arial(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}

}  // namespace

// The order of calls matters: computeMargins formats labels from the range that updateAutoRanges
// sets, and the minimum size is built from the resulting margins, leaving at least 10 by 10 pixels
// for the plot area.
GraphWidget::GraphWidget(const QString& xCaption, const QString& yCaption, int tickFontSize, int labelGap,
                         int captionFontSize, const QString& xLabelFormat, const QString& yLabelFormat)
    : m_xCaption(xCaption)
    , m_yCaption(yCaption)
    , m_captionFont(arial(captionFontSize))
    , m_tickFont(arial(tickFontSize))
    , m_xLabelFormat(xLabelFormat)
    , m_yLabelFormat(yLabelFormat)
    , m_labelGap(labelGap)
    , m_annotationFont(arial(captionFontSize))
{
    updateAutoRanges();
    computeMargins();
    setMinimumSize(m_left + m_right + 10, m_top + m_bottom + 10);
    setToolTip(QStringLiteral("Click a mouse button to get the graph-options."));
}

// The default style is passed as it stands now; addStyledCurve appends it to m_styles, so a later
// setDefaultCurveStyle affects curves added afterwards and not this one.
void GraphWidget::addCurve(const Curve& points)
{
    addStyledCurve(points, m_defaultStyle);
}

// Pushes to m_curves and m_styles together, because the rest of the class uses one index for both.
// Ranges come before margins since the label widths depend on the range. repaint() draws at once
// instead of queueing an update, so adding many curves paints once per curve.
void GraphWidget::addStyledCurve(const Curve& points, const CurveStyle& style)
{
    m_curves.push_back(points);
    m_styles.push_back(style);
    updateAutoRanges();
    computeMargins();
    repaint();
}

void GraphWidget::clearCurves()
{
    // Both vectors are emptied together to keep their indices matched.
    m_curves.clear();
    m_styles.clear();
    repaint();
}

// Gives direct write access to the stored points. An index outside the vector, including a
// negative one, which turns into a huge size_t, makes at() throw std::out_of_range. Edits through
// the reference do not recompute ranges or margins, and the reference may dangle once another
// curve is added, since the vector can reallocate.
GraphWidget::Curve& GraphWidget::curve(int index)
{
    return m_curves.at(static_cast<std::size_t>(index));
}

// Returns the x extent a curve needs. With mode 0 it is the plain minimum and maximum. Otherwise
// the points are drawn as bars, so half a step is added at each end to match the outer bar edges
// in paintGraph: x values 1, 2, 4 give 1 - 0.5 = 0.5 and 4 + 1 = 5. The bar case reads just the
// end points and so expects ascending x.
std::pair<double, double> GraphWidget::curveXRange(const Curve& points, int mode)
{
    // The reversed pair is neutral when merged with min and max, so an empty curve cannot widen a
    // range.
    if (points.empty())
        return {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    if (mode != 0) {
        const std::size_t n = points.size();
        // A single point has no neighbour to take a step from, so its range has zero width;
        // updateAutoRanges widens that later.
        if (n == 1)
            return {points[0][0], points[0][0]};
        return {points[0][0] - (points[1][0] - points[0][0]) / 2,
                points[n - 1][0] + (points[n - 1][0] - points[n - 2][0]) / 2};
    }
    double lo = std::numeric_limits<double>::max();
    double hi = -std::numeric_limits<double>::max();
    for (const Point& p : points) {
        lo = std::min(lo, p[0]);
        hi = std::max(hi, p[0]);
    }
    return {lo, hi};
}

// Derives the range of each automatic axis from the stored points and leaves an axis with a fixed
// range untouched. It also moves the crossing axis line to the lower end of the new range:
// m_yAxisX is the x at which the vertical axis stands, m_xAxisY the y at which the horizontal one
// lies.
void GraphWidget::updateAutoRanges()
{
    // Curves without points count as none.
    const bool noPoints =
        std::all_of(m_curves.begin(), m_curves.end(), [](const Curve& points) { return points.empty(); });
    // all_of is true for an empty list, so having no curves at all takes this path too and gets
    // the range 0 to 1.
    if (noPoints) {
        if (m_autoX) {
            m_xMin = 0.0;
            m_xMax = 1.0;
            m_yAxisX = 0.0;
        }
        if (m_autoY) {
            m_yMin = 0.0;
            m_yMax = 1.0;
            m_xAxisY = 0.0;
        }
        return;
    }
    const double big = std::numeric_limits<double>::max();
    double xLo = big, xHi = -big, yLo = big, yHi = -big;
    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        const Curve& points = m_curves[c];
        if (points.empty())
            continue;
        const auto [lo, hi] = curveXRange(points, m_styles[c].mode);
        xLo = std::min(xLo, lo);
        xHi = std::max(xHi, hi);
        for (const Point& p : points) {
            yLo = std::min(yLo, p[1]);
            yHi = std::max(yHi, p[1]);
        }
    }
    // Makes a range usable for toPixel. Equal ends are spread by 0.001 each way, so a constant
    // curve at 5 gets 4.999 to 5.001 and no division by zero. On a log axis the lower end must be
    // positive for log10, so zero or less becomes 1e-13, and the upper end is raised if it would
    // then lie below.
    auto settle = [](double& lo, double& hi, bool log) {
        if (lo == hi) {
            lo -= 0.001;
            hi += 0.001;
        }
        if (log) {
            if (lo <= 0)
                lo = 1e-13;
            if (hi < lo)
                hi = lo;
        }
    };
    if (m_autoX) {
        m_xMin = xLo;
        m_xMax = xHi;
        settle(m_xMin, m_xMax, m_logX);
        m_yAxisX = m_xMin;
    }
    if (m_autoY) {
        m_yMin = yLo;
        m_yMax = yHi;
        settle(m_yMin, m_yMax, m_logY);
        m_xAxisY = m_yMin;
    }
}

// Fixes the range of each axis whose auto flag is false. For an automatic axis the passed numbers
// are ignored and the current range stays until updateAutoRanges runs. Nothing is repainted here.
void GraphWidget::setRanges(bool autoX, bool autoY, double xMin, double xMax, double yMin, double yMax)
{
    m_autoX = autoX;
    m_autoY = autoY;
    // A log axis needs a positive lower end, so -5 to 100 becomes 0.5 to 100. If the upper end is
    // then below the lower one, both become equal, a case toPixel handles separately.
    auto fix = [](double& lo, double& hi, double newLo, double newHi, bool log) {
        lo = newLo;
        hi = newHi;
        if (log) {
            if (lo <= 0)
                lo = 0.5;
            if (hi < lo)
                hi = lo;
        }
    };
    // The vertical axis line follows the new left end of the range, and likewise the horizontal
    // one below follows the lower end.
    if (!autoX) {
        fix(m_xMin, m_xMax, xMin, xMax, m_logX);
        m_yAxisX = m_xMin;
    }
    if (!autoY) {
        fix(m_yMin, m_yMax, yMin, yMax, m_logY);
        m_xAxisY = m_yMin;
    }
    computeMargins();
}

// Sets the flag first, because setRanges and updateAutoRanges both read it. Feeding the current
// range back through setRanges lifts a fixed range to positive values when log is switched on; an
// automatic axis is instead derived afresh from the data. Pass repaintNow as false to combine
// several changes into one paint.
void GraphWidget::setLogScaleX(bool log, bool repaintNow)
{
    m_logX = log;
    setRanges(m_autoX, m_autoY, m_xMin, m_xMax, m_yMin, m_yMax);
    if (m_autoX)
        updateAutoRanges();
    if (repaintNow)
        update();
}

// The vertical counterpart of setLogScaleX, with the same order: flag, fixed range, then automatic
// range.
void GraphWidget::setLogScaleY(bool log, bool repaintNow)
{
    m_logY = log;
    setRanges(m_autoX, m_autoY, m_xMin, m_xMax, m_yMin, m_yMax);
    if (m_autoY)
        updateAutoRanges();
    if (repaintNow)
        update();
}

void GraphWidget::setAxisCaptions(bool show, const QString& xCaption, const QString& yCaption)
{
    m_showCaptions = show;
    m_xCaption = xCaption;
    m_yCaption = yCaption;
    // Hiding the captions does not change the margins, but the call keeps them in step with the
    // fonts.
    computeMargins();
}

void GraphWidget::setAxisCaptions(bool show, const QString& xCaption, const QString& yCaption, int captionFontSize,
                                  const QColor& captionColor)
{
    // The font has to be set before delegating, because the other overload ends in computeMargins,
    // which measures m_captionFont.
    m_captionFont = arial(captionFontSize);
    m_captionColor = captionColor;
    setAxisCaptions(show, xCaption, yCaption);
}

// A count of 0 asks computeTicks to choose the number from the available space. Explicit tick
// positions are dropped because they would otherwise override the count.
void GraphWidget::setXTickCount(int count)
{
    m_xTickCount = count;
    m_xTicks.clear();
}

// Works as setXTickCount does, with 0 again meaning automatic.
void GraphWidget::setYTickCount(int count)
{
    m_yTickCount = count;
    m_yTicks.clear();
}

// Explicit positions win over any tick count for as long as the vector is not empty; passing an
// empty one returns to computed ticks.
void GraphWidget::setXTicks(const std::vector<double>& values)
{
    m_xTicks = values;
}

void GraphWidget::setYTicks(const std::vector<double>& values)
{
    m_yTicks = values;
}

void GraphWidget::setDefaultCurveStyle(const CurveStyle& style)
{
    m_defaultStyle = style;
}

// An index that matches no curve is ignored. An empty name makes legendName fall back to a
// numbered one. No repaint is triggered.
void GraphWidget::setCurveName(int index, const QString& name)
{
    if (index >= 0 && index < curveCount())
        m_styles[static_cast<std::size_t>(index)].name = name;
}

// Passing the transparent colour lets automaticColor choose one when painting. In bar mode the
// colour still applies, but the show flag does not hide the bars.
void GraphWidget::setCurveLine(int index, const QColor& color, bool show)
{
    if (index < 0 || index >= curveCount())
        return;
    CurveStyle& style = m_styles[static_cast<std::size_t>(index)];
    style.lineColor = color;
    style.showLine = show;
}

// The size is the arm length of the cross in pixels on either side of the point, so 3 gives a
// cross spanning 6 pixels.
void GraphWidget::setCurveMarkers(int index, bool show, const QColor& color, int size)
{
    if (index < 0 || index >= curveCount())
        return;
    CurveStyle& style = m_styles[static_cast<std::size_t>(index)];
    style.showMarkers = show;
    style.markerColor = color;
    style.markerSize = size;
}

void GraphWidget::setGridColor(const QColor& color)
{
    m_gridColor = color;
}

void GraphWidget::setLegendVisible(bool visible)
{
    m_showLegend = visible;
    update();
}

// The position is in widget pixels, not data coordinates, and marks the left end of the text's
// baseline. It therefore stays in place when ranges change. No repaint is triggered.
void GraphWidget::setAnnotation(bool show, const QString& text, int fontSize, const QColor& color, int x, int y)
{
    m_showAnnotation = show;
    m_annotation = text;
    m_annotationFont = arial(fontSize);
    m_annotationColor = color;
    m_annotationPosition = QPoint(x, y);
}

// With mode 0 the plot height is the plot width times the ratio; with other modes the width is the
// height times the ratio. The ratio covers the plot area without margins. The minimum size assumes
// 10 pixels on the leading side, so ratio 0.5 in mode 0 asks for 5 pixels of plot height. The
// max() keeps a negative ratio from pushing the minimum below the margins. paintEvent does the
// actual resizing.
void GraphWidget::setAspectRatio(bool lock, int mode, double ratio)
{
    m_lockAspect = lock;
    m_aspectMode = mode;
    m_aspectRatio = ratio;
    if (mode == 0)
        setMinimumSize(m_left + m_right + 10,
                       std::max(static_cast<int>(10 * ratio + m_top + m_bottom), m_top + m_bottom));
    else
        setMinimumSize(std::max(static_cast<int>(10 * ratio + m_left + m_right), m_left + m_right),
                       m_top + m_bottom + 10);
}

// Accepts a printf format that consumes exactly one double. It walks over flags, width, precision
// and an optional l, then demands a floating-point conversion letter. "%5.2f%%" passes, since a
// doubled percent sign consumes nothing; "%d", "%*f", "%Lf", "%f %f" and plain text are refused.
bool GraphWidget::isSingleDoubleFormat(const QString& format)
{
    const QByteArray text = format.toLocal8Bit();
    int conversions = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // strchr also finds the terminating zero of its search string, so a zero byte in the text
        // has to be ruled out separately, here and at the conversion letter.
        while (j < text.size() && std::strchr("-+ #0", text[j]) && text[j] != '\0')
            ++j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
        if (j < text.size() && text[j] == '.') {
            ++j;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
        }
        if (j < text.size() && text[j] == 'l')
            ++j;
        if (j >= text.size() || !std::strchr("fFeEgGaA", text[j]) || text[j] == '\0')
            return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

// Formats one tick value. Without a usable caller's format, the number of decimals grows as the
// value shrinks: 250 gives "250", 2.5 gives "2.5", 0.25 gives "0.25" and 0.025 gives "0.025". From
// 10000 upward, and below 0.001, it switches to exponents, as in "1.23e+04" for 12345.
// computeMargins measures these same strings.
QString GraphWidget::tickLabel(double v, bool isX) const
{
    const QString& format = isX ? m_xLabelFormat : m_yLabelFormat;
    // A caller's format reaches printf only when it takes exactly this one
    // double; anything else would read arguments that are not there.
    if (format != QLatin1String("adapted") && isSingleDoubleFormat(format))
        return QString::asprintf(format.toLocal8Bit().constData(), v);
    const double a = std::fabs(v);
    if (a >= 10000)
        return QString::number(v, 'e', 2);
    if (a >= 10)
        return QString::number(v, 'f', 0);
    if (a >= 1)
        return QString::number(v, 'f', 1);
    if (a >= 0.1)
        return QString::number(v, 'f', 2);
    if (a >= 0.01)
        return QString::number(v, 'f', 3);
    if (a >= 0.001)
        return QString::number(v, 'f', 4);
    // Zero would otherwise fall through to the exponent form meant for tiny values.
    if (v == 0)
        return QString::number(v, 'f', 1);
    return QString::number(v, 'e', 2);
}

// Sets the four margins around the plot area from font sizes and label widths. It must run again
// after a change of range, label format or font, since toPixel and paintGraph place everything by
// these values.
void GraphWidget::computeMargins()
{
    const QFontMetrics ticks(m_tickFont);
    const QFontMetrics captions(m_captionFont);
    int widestX = 0;
    int widestY = 0;
    // Ticks are not known yet, because their automatic number depends on the margins. So 101
    // evenly spaced values of each range are formatted and the widest label is taken as an
    // estimate.
    for (int i = 0; i <= 100; ++i) {
        const double f = i / 100.0;
        widestX = std::max(widestX, ticks.horizontalAdvance(tickLabel(m_xMin + (m_xMax - m_xMin) * f, true)));
        widestY = std::max(widestY, ticks.horizontalAdvance(tickLabel(m_yMin + (m_yMax - m_yMin) * f, false)));
    }
    m_xLabelWidth = widestX + 5;
    m_yLabelWidth = widestY + 5;
    // Labels are centred on their ticks, so the topmost y label sticks out by half its height and
    // the rightmost x label by half its width.
    m_top = ticks.height() / 2;
    m_right = m_xLabelWidth / 2;
    // The caption space is kept even while captions are hidden.
    m_bottom = captions.height() + ticks.height() + m_captionGap + m_labelGap + m_tickLength;
    m_left = captions.height() + m_yLabelWidth + m_captionGap + m_labelGap + m_tickLength;
}

// Maps a data point to widget pixels. With width 500, left margin 60, right margin 40 and a range
// of 0 to 10, x = 5 lands at 60 + 0.5 * 400 = 260. Pixel y grows downward, so y is subtracted from
// the bottom edge of the plot. Values outside the range are not clipped and land outside the plot
// area.
QPoint GraphWidget::toPixel(double x, double y) const
{
    const int w = width();
    const int h = height();
    int px;
    // Equal ends are handled first, because either formula below would divide by zero.
    if (m_xMin == m_xMax)
        px = static_cast<int>(m_xMin);
    else if (!m_logX)
        px = rnd(m_left + (x - m_xMin) / (m_xMax - m_xMin) * (w - m_left - m_right));
    else if (x > 0)
        px = rnd(m_left + (std::log10(x) - std::log10(m_xMin)) / (std::log10(m_xMax) - std::log10(m_xMin))
                              * (w - m_left - m_right));
    else
        px = m_left;
    int py;
    if (m_yMin == m_yMax)
        py = static_cast<int>(m_yMin);
    else if (!m_logY)
        py = rnd((h - m_bottom) - (y - m_yMin) / (m_yMax - m_yMin) * (h - m_top - m_bottom));
    else if (y > 0)
        py = rnd((h - m_bottom) - (std::log10(y) - std::log10(m_yMin)) / (std::log10(m_yMax) - std::log10(m_yMin))
                                      * (h - m_top - m_bottom));
    else
        py = h - m_bottom;
    return {px, py};
}

// Rounds a positive x to 1, 2, 5 or 10 times a power of ten. For 12 the power is 10 and f is 1.2:
// nearest gives 10, while the other mode steps up to 20. Zero or negative input has no usable
// logarithm, so callers must exclude it first.
double GraphWidget::niceNumber(double x, bool nearest)
{
    const int e = static_cast<int>(std::floor(std::log10(x)));
    double power = 1.0;
    for (int i = 0; i < std::abs(e); ++i)
        power *= 10.0;
    if (e < 0)
        power = 1.0 / power;
    const double f = x / power;
    double nice;
    if (nearest)
        nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    else
        nice = f < 1 ? 1 : f < 2 ? 2 : f < 5 ? 5 : 10;
    return nice * power;
}

// Returns tick positions within min to max. A fixed count spaces them evenly with both ends
// included. Automatic mode treats count as a hint and picks a round step: 0 to 97 with count 6
// widens to 100, 100 / 5 gives step 20, and the ticks are 0, 20, 40, 60 and 80.
std::vector<double> GraphWidget::linearTicks(double min, double max, int count, bool automatic)
{
    std::vector<double> ticks;
    // One tick would make count - 1 zero in the divisions below, so it is treated as two. Zero or
    // negative counts, which a very small widget can produce, give no ticks.
    if (count == 1)
        count = 2;
    if (count < 2)
        return ticks;
    if (!automatic) {
        for (int i = 0; i < count; ++i)
            ticks.push_back(min + (max - min) * i / (count - 1));
        return ticks;
    }
    // An empty or reversed range has no step to choose: its ends are the ticks.
    if (!(max > min) || !std::isfinite(max - min))
        return {min, max};
    const double range = niceNumber(max - min, false);
    const double d = niceNumber(range / (count - 1), true);
    if (!(d > 0) || !std::isfinite(d))
        return ticks;
    // The candidates start at a multiple of the step at or below min, so ticks fall on round
    // numbers and not on offsets from min.
    const double hi = std::ceil(max / d) * d;
    const double lo = std::floor(min / d) * d;
    // The extra half step absorbs rounding that builds up in t, so the last multiple is not lost;
    // the test inside then removes candidates outside the range.
    for (double t = lo; t < hi + d / 2; t += d) {
        if (min <= t && t <= max)
            ticks.push_back(t);
    }
    return ticks;
}

// Both ends must be positive, which updateAutoRanges and setRanges ensure for log axes. A fixed
// count gives equal ratios: 1 to 1000 with count 4 yields 1, 10, 100, 1000. Automatic mode ignores
// count and puts powers of ten between the two ends: 2 to 5000 yields 2, 10, 100, 1000, 5000.
std::vector<double> GraphWidget::logTicks(double min, double max, int count, bool automatic)
{
    std::vector<double> ticks;
    if (count == 1)
        count = 2;
    if (!automatic) {
        if (count < 2)
            return ticks;
        const double lmin = std::log10(min);
        const double lmax = std::log10(max);
        for (int i = 0; i < count; ++i)
            ticks.push_back(std::pow(10.0, i * (lmax - lmin) / (count - 1) + lmin));
        return ticks;
    }
    ticks.push_back(min);
    const int i0 = static_cast<int>(std::trunc(std::log10(min))) + 1;
    const int i1 = static_cast<int>(std::trunc(std::log10(max)));
    if (i0 < i1) {
        for (int i = i0; i <= i1; ++i)
            ticks.push_back(std::pow(10.0, i));
    }
    ticks.push_back(max);
    return ticks;
}

// Chooses the ticks for the current widget size. An automatic count is the number of labels that
// fit side by side, or stacked with 2 pixels between them, in the plot area. Explicit positions
// replace the computed ones at the end.
void GraphWidget::computeTicks(std::vector<double>& xTicks, std::vector<double>& yTicks) const
{
    const QFontMetrics ticks(m_tickFont);
    const bool autoXCount = m_xTickCount == 0;
    const bool autoYCount = m_yTickCount == 0;
    // max() guards the division in case the label width is zero.
    const int xCount = autoXCount ? (width() - m_right - m_left) / std::max(1, m_xLabelWidth) : m_xTickCount;
    const int yCount = autoYCount ? (height() - m_bottom - m_top) / (ticks.height() + 2) : m_yTickCount;
    xTicks = m_logX ? logTicks(m_xMin, m_xMax, xCount, autoXCount) : linearTicks(m_xMin, m_xMax, xCount, autoXCount);
    yTicks = m_logY ? logTicks(m_yMin, m_yMax, yCount, autoYCount) : linearTicks(m_yMin, m_yMax, yCount, autoYCount);
    if (!m_xTicks.empty())
        xTicks = m_xTicks;
    if (!m_yTicks.empty())
        yTicks = m_yTicks;
}

// Fully transparent serves as the marker for "choose a colour"; any other colour is returned
// unchanged. With a colour table, curve k takes entry k and black once the table runs out.
// Otherwise the built-in palette repeats, so curve 47 gets the same red as curve 1. k must not be
// negative for the palette.
QColor GraphWidget::automaticColor(const QColor& styleColor, const CurveStyle& style, int k)
{
    if (styleColor != QColor(Qt::transparent))
        return styleColor;
    if (style.useColorTable) {
        if (k >= 0 && static_cast<std::size_t>(k) < style.colorTable.size()) {
            const auto& c = style.colorTable[static_cast<std::size_t>(k)];
            return QColor(c[0], c[1], c[2]);
        }
        return QColor(0, 0, 0);
    }
    const unsigned char* c = defaultPalette[k % 46];
    return QColor(c[0], c[1], c[2]);
}

void GraphWidget::mousePressEvent(QMouseEvent* event)
{
    // The menu is built at the first press and then reused; as a child of the widget it is deleted
    // with it. Any mouse button opens it.
    if (!m_menu) {
        m_menu = new QMenu(this);
        connect(m_menu->addAction(QStringLiteral("Save Graph(s) as Text File(s)")), &QAction::triggered, this,
                &GraphWidget::slot_saveGraphAsTextFile);
        connect(m_menu->addAction(QStringLiteral("Save Image")), &QAction::triggered, this,
                &GraphWidget::slot_saveImage);
        connect(m_menu->addAction(QStringLiteral("Edit Settings")), &QAction::triggered, this,
                &GraphWidget::slot_editSettings);
    }
    m_menu->popup(event->globalPosition().toPoint());
}

namespace {

// The y of point i of a curve, or false (with the debug line) when it is missing.
bool cellValue(const std::vector<GraphWidget::Curve>& curves, int curve, std::size_t point, double& y)
{
    if (curve >= 0 && static_cast<std::size_t>(curve) < curves.size()
        && point < curves[static_cast<std::size_t>(curve)].size()
        && curves[static_cast<std::size_t>(curve)][point].size() > 1) {
        y = curves[static_cast<std::size_t>(curve)][point][1];
        return true;
    }
    logDebug("GraphWidget::writeGraph called for Index [%d][%d][1] which is out of range.\n", curve,
             static_cast<int>(point));
    return false;
}

// 0 when everything reached the file, 1 when a write or the close failed.
int closeWritten(std::FILE* file)
{
    // The error flag has to be read before fclose, since the handle is invalid afterwards. fclose
    // can itself fail when it flushes buffered data, so both results count.
    const bool failed = std::ferror(file) != 0;
    return std::fclose(file) != 0 || failed ? 1 : 0;
}

// Finds the curve that supplies the x column and the number of rows. Null means the list is empty
// or its first index is invalid; the writers then produce no rows.
const GraphWidget::Curve* firstCurve(const std::vector<GraphWidget::Curve>& curves, const std::vector<int>& indices)
{
    if (indices.empty() || indices.front() < 0 || static_cast<std::size_t>(indices.front()) >= curves.size())
        return nullptr;
    return &curves[static_cast<std::size_t>(indices.front())];
}

}  // namespace

// Writes a commented header and then one row per point: x of the first listed curve, followed by
// the y of each listed curve. The x values of the other curves are not written, so the result is
// meaningful for several curves just when they share x. Returns 0 on success and 1 on failure; an
// existing file is overwritten.
int GraphWidget::writeGraph(const QString& fileName, const std::vector<int>& curveIndices)
{
    std::FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "w");
    if (!file)
        return 1;
    std::fprintf(file, "// Graph Text File written by Tessaro GraphWidget\n");
    std::fprintf(file, "// First Axis = %s\n// Second Axis = %s\n", m_xCaption.toLocal8Bit().constData(),
                 m_yCaption.toLocal8Bit().constData());
    if (!m_curves.empty()) {
        std::fprintf(file, "// Labels: ");
        for (int index : curveIndices) {
            // legendName does not check its index, so the check is made here and a bad index
            // yields an empty label.
            const QString name = index >= 0 && index < curveCount() ? legendName(index) : QString();
            std::fprintf(file, "\"%s\" ", name.toLocal8Bit().constData());
        }
    }
    if (const Curve* first = firstCurve(m_curves, curveIndices)) {
        for (std::size_t i = 0; i < first->size(); ++i) {
            // The newline comes first because the label line above was left open; the one after
            // the loop ends the last row.
            std::fprintf(file, "\n%e ", (*first)[i][0]);
            for (int index : curveIndices) {
                double y = 0;
                if (cellValue(m_curves, index, i, y))
                    std::fprintf(file, "%e ", y);
            }
        }
    }
    std::fprintf(file, "\n");
    return closeWritten(file);
}

// Comma-separated variant without a header. scales[0] multiplies x and scales[k + 1] the k-th
// listed curve; entries not supplied count as 1. Returns 0 or 1 like writeGraph.
int GraphWidget::writeGraphTable(const QString& fileName, const std::vector<int>& curveIndices,
                                 const std::vector<double>& scales)
{
    std::FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "w");
    if (!file)
        return 1;
    auto scale = [&](std::size_t k) { return k < scales.size() ? scales[k] : 1.0; };
    if (const Curve* first = firstCurve(m_curves, curveIndices)) {
        for (std::size_t i = 0; i < first->size(); ++i) {
            std::fprintf(file, "%e, ", (*first)[i][0] * scale(0));
            for (std::size_t k = 0; k < curveIndices.size(); ++k) {
                double y = 0;
                if (!cellValue(m_curves, curveIndices[k], i, y))
                    continue;
                // The last column is written without a comma after it.
                std::fprintf(file, k + 1 < curveIndices.size() ? "%e, " : "%e ", y * scale(k + 1));
            }
            std::fprintf(file, "\n");
        }
    }
    return closeWritten(file);
}

// Cancelling the prompt does not stop the export; it means a scale of 1.
double GraphWidget::askScale(const QString& label)
{
    bool ok = false;
    const double value = QInputDialog::getDouble(this, QStringLiteral("Scale"), label, 1, 1e-7, 1e6, 6, &ok);
    return ok ? value : 1.0;
}

// Saves one combined file when there is a single curve or when the curves share their x values,
// and with two or more curves also one numbered file each. Choosing "run.csv" for two curves with
// equal x gives run.csv, run1.csv and run2.csv.
void GraphWidget::slot_saveGraphAsTextFile()
{
    if (m_curves.empty()) {
        QMessageBox::warning(this, QStringLiteral("Saving graph data"), QStringLiteral("Graph is empty!"),
                             QMessageBox::Ok);
        return;
    }
    const QString answer = QFileDialog::getSaveFileName(this, QStringLiteral("Save Graph as Text File"),
                                                        m_lastTextFolder,
                                                        QStringLiteral("Text Files (*.txt);;Table Files (*.csv)"));
    if (answer.isEmpty())
        return;
    const QFileInfo info(answer);
    m_lastTextFolder = info.absolutePath();
    // Only the part before the first dot is kept as the base, so "run.a.csv" becomes "run" with
    // suffix "csv". A suffix other than txt or csv is replaced by txt.
    const QString base = info.fileName().section(QLatin1Char('.'), 0, 0);
    QString suffix = info.suffix();
    if (suffix != QLatin1String("txt") && suffix != QLatin1String("csv"))
        suffix = QStringLiteral("txt");
    const QString stem = m_lastTextFolder + QDir::separator() + base;
    const bool table = suffix == QLatin1String("csv");

    // The curves can share a file if they have the same number of points and exactly equal x
    // values, compared without tolerance. The length test comes first so that the front curve is
    // not read past its end.
    bool sameX = true;
    for (const Curve& c : m_curves) {
        if (c.size() != m_curves.front().size()) {
            sameX = false;
            break;
        }
        for (std::size_t i = 0; i < c.size() && sameX; ++i)
            sameX = c[i][0] == m_curves.front()[i][0];
    }
    // A file that cannot be written does not stop the others; all such
    // files are named at the end.
    QStringList failed;
    const auto written = [&failed](int result, const QString& name) {
        if (result != 0)
            failed << name;
    };
    if (m_curves.size() == 1 || sameX) {
        std::vector<int> all;
        for (int i = 0; i < curveCount(); ++i)
            all.push_back(i);
        const QString name = stem + QStringLiteral(".") + suffix;
        if (table) {
            // The x scale goes in first and the column scales follow in curve order, which is the
            // layout writeGraphTable expects.
            std::vector<double> scales{askScale(QStringLiteral("Scale for the X-Axes"))};
            for (int i = 0; i < curveCount(); ++i)
                scales.push_back(askScale(QStringLiteral("Scale for the %1 th-Column").arg(i + 1)));
            written(writeGraphTable(name, all, scales), name);
        } else {
            written(writeGraph(name, all), name);
        }
    }
    if (m_curves.size() >= 2) {
        for (int n = 0; n < curveCount(); ++n) {
            const QString name = stem + QString::number(n + 1) + QStringLiteral(".") + suffix;
            if (table) {
                const double x = askScale(QStringLiteral("Scale for the X-Axes"));
                const double y = askScale(QStringLiteral("Scale for the Y-Axes"));
                written(writeGraphTable(name, {n}, {x, y}), name);
            } else {
                written(writeGraph(name, {n}), name);
            }
        }
    }
    if (!failed.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Saving graph data"),
                             QStringLiteral("Cannot write the file(s):\n") + failed.join(QLatin1Char('\n')),
                             QMessageBox::Ok);
}

void GraphWidget::slot_saveImage()
{
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save Image"), m_lastImageFolder,
                                                QStringLiteral("PNG Image File (*.png)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        name += QStringLiteral(".png");
    m_lastImageFolder = QFileInfo(name).absolutePath();
    // grab() renders the widget into a pixmap, so the image has the current widget size and
    // contents. save() takes the format from the file suffix, which is why ".png" is added above
    // if missing.
    if (!grab().save(name))
        QMessageBox::warning(this, QStringLiteral("Save Image"),
                             QStringLiteral("Cannot write the image '") + name + QStringLiteral("'."), QMessageBox::Ok);
}

// The dialog lives on the stack and exec() blocks until it closes, so the connections end with it.
// Its signals reach the three forwarding slots while it is open.
void GraphWidget::slot_editSettings()
{
    GraphWidgetSettingsDialog dialog(this, autoScaleEditable);
    connect(&dialog, &GraphWidgetSettingsDialog::scaleChanged, this, &GraphWidget::slot_scaleRangeChanged);
    connect(&dialog, &GraphWidgetSettingsDialog::logScaleXChanged, this, &GraphWidget::slot_logScaleXChanged);
    connect(&dialog, &GraphWidgetSettingsDialog::logScaleYChanged, this, &GraphWidget::slot_logScaleYChanged);
    dialog.exec();
}

// The index must be valid, as it is not checked here. Unnamed curves are numbered from 1, so index
// 0 becomes "Graph 1".
QString GraphWidget::legendName(int index) const
{
    const QString& name = m_styles[static_cast<std::size_t>(index)].name;
    return name.isEmpty() ? QStringLiteral("Graph ") + QString::number(index + 1) : name;
}

// Passes the request on without touching m_logX; whoever handles the signal decides whether to
// call setLogScaleX.
void GraphWidget::slot_logScaleXChanged(bool log)
{
    emit editChangedLogScaleX(log);
}

void GraphWidget::slot_logScaleYChanged(bool log)
{
    emit editChangedLogScaleY(log);
}

// As with the log switches, the range is not changed here; a receiver of the signal has to call
// setRanges.
void GraphWidget::slot_scaleRangeChanged(double xMin, double xMax, double yMin, double yMax)
{
    emit editChangedRange(xMin, xMax, yMin, yMax);
}

// Enforces a locked aspect ratio before drawing. In mode 0, width 500 with side margins 60 and 40,
// ratio 0.5 and 60 pixels of top and bottom margins asks for 400 * 0.5 + 60 = 260 pixels of
// height. The resize happens only on a difference, so it settles once the size fits.
void GraphWidget::paintEvent(QPaintEvent*)
{
    if (m_lockAspect) {
        if (m_aspectMode == 0) {
            const int h = static_cast<int>((width() - m_right - m_left) * m_aspectRatio + m_top + m_bottom);
            if (h != height())
                resize(width(), h);
        } else {
            const int w = static_cast<int>((height() - m_bottom - m_top) * m_aspectRatio + m_left + m_right);
            if (w != width())
                resize(w, height());
        }
    }
    paintGraph();
}

// Paints in layers, later ones covering earlier ones: grid, axes, annotation, ticks with labels,
// captions, markers, bar fills, lines and bar outlines, and the legend on top.
void GraphWidget::paintGraph()
{
    std::vector<double> xTicks, yTicks;
    computeTicks(xTicks, yTicks);

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, backgroundRole(), QBrush(m_background));
    setPalette(palette);
    setAutoFillBackground(true);

    QPainter painter(this);
    const QFontMetrics tickMetrics(m_tickFont);
    const QFontMetrics captionMetrics(m_captionFont);

    QPen grid(m_gridColor);
    grid.setCosmetic(true);
    grid.setWidth(1);
    painter.setPen(grid);
    for (double t : xTicks)
        painter.drawLine(toPixel(t, m_yMin), toPixel(t, m_yMax));
    for (double t : yTicks)
        painter.drawLine(toPixel(m_xMin, t), toPixel(m_xMax, t));

    painter.setPen(Qt::black);
    painter.drawLine(toPixel(m_xMin, m_xAxisY), toPixel(m_xMax, m_xAxisY));
    painter.drawLine(toPixel(m_yAxisX, m_yMin), toPixel(m_yAxisX, m_yMax));

    if (m_showAnnotation) {
        painter.setPen(m_annotationColor);
        painter.setFont(m_annotationFont);
        painter.drawText(m_annotationPosition, m_annotation);
    }

    painter.setPen(Qt::blue);
    painter.setFont(m_tickFont);
    for (double t : xTicks) {
        const QPoint p = toPixel(t, m_xAxisY);
        painter.drawLine(p.x(), p.y(), p.x(), p.y() + m_tickLength);
        const QString label = tickLabel(t, true);
        const int w = tickMetrics.horizontalAdvance(label);
        painter.drawText(QRect(p.x() - w / 2, p.y() + m_tickLength + m_labelGap, w, tickMetrics.height()),
                         Qt::AlignCenter, label);
    }
    for (double t : yTicks) {
        const QPoint p = toPixel(m_yAxisX, t);
        painter.drawLine(p.x() - m_tickLength, p.y(), p.x(), p.y());
        const QString label = tickLabel(t, false);
        const int w = tickMetrics.horizontalAdvance(label);
        const int right = p.x() - m_tickLength - m_labelGap - 1;
        // The y labels are right-aligned: the rectangle is exactly as wide as the text and ends
        // just left of the tick mark and gap.
        painter.drawText(QRect(right - w + 1, p.y() - tickMetrics.height() / 2, w, tickMetrics.height()),
                         Qt::AlignCenter, label);
    }

    if (m_showCaptions) {
        painter.setPen(m_captionColor);
        painter.setFont(m_captionFont);
        const int x0 = toPixel(m_xMin, m_xAxisY).x();
        const int x1 = toPixel(m_xMax, m_xAxisY).x();
        const int top = toPixel(m_xMin, m_xAxisY).y() + tickMetrics.height() + m_captionGap + m_labelGap + m_tickLength;
        painter.drawText(QRect(x0, top, std::max(10, x1 - x0), captionMetrics.height()), Qt::AlignCenter, m_xCaption);

        const int y0 = toPixel(m_yAxisX, m_yMin).y();
        const int y1 = toPixel(m_yAxisX, m_yMax).y();
        // The vertical caption is first drawn horizontally into a pixmap as long as the y axis is
        // high. The lower bound of 1 keeps the pixmap from being empty when the widget is very
        // small.
        const int length = std::max(1, y0 - y1);
        QPixmap caption(length, captionMetrics.height());
        caption.fill(Qt::transparent);
        {
            // The inner block ends the second painter before the pixmap is transformed.
            QPainter captionPainter(&caption);
            captionPainter.setPen(m_captionColor);
            captionPainter.setFont(m_captionFont);
            captionPainter.drawText(caption.rect(), Qt::AlignCenter, m_yCaption);
        }
        // This matrix maps (x, y) to (y, -x), a quarter turn that makes the text read from bottom
        // to top. transformed() shifts the result so that nothing is cut off at negative
        // coordinates.
        const QPixmap rotated = caption.transformed(QTransform(0, -1, 1, 0, 0, 0));
        const int left = toPixel(m_yAxisX, m_yMin).x() - captionMetrics.height() - m_yLabelWidth - m_captionGap
                         - m_labelGap - m_tickLength;
        painter.drawPixmap(left, y1, rotated);
    }

    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        const CurveStyle& style = m_styles[c];
        if (!style.showMarkers)
            continue;
        painter.setPen(QPen(automaticColor(style.markerColor, style, static_cast<int>(c)), 1));
        const int s = style.markerSize;
        for (const Point& point : m_curves[c]) {
            const QPoint p = toPixel(point[0], point[1]);
            painter.drawLine(p + QPoint(-s, -s), p + QPoint(s, s));
            painter.drawLine(p + QPoint(-s, s), p + QPoint(s, -s));
        }
    }

    // The edges of bar i: midpoints to its neighbours, half a step outside at the ends.
    auto barEdges = [](const Curve& points, std::size_t i) {
        const std::size_t n = points.size();
        const double x = points[i][0];
        const double left = i == 0 ? x - (points[1][0] - x) / 2 : (points[i - 1][0] + x) / 2;
        const double right = i + 1 == n ? x + (x - points[n - 2][0]) / 2 : (x + points[i + 1][0]) / 2;
        return std::make_pair(left, right);
    };
    // The fills of all bar curves are painted before any line or outline, so no fill tints a line.
    // Their low opacity lets the grid and overlapping bars show through.
    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        const Curve& points = m_curves[c];
        if (m_styles[c].mode == 0 || points.size() < 2)
            continue;
        QColor fill = automaticColor(m_styles[c].lineColor, m_styles[c], static_cast<int>(c));
        fill.setAlphaF(0.2f);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [left, right] = barEdges(points, i);
            // The first corner is at the bottom of the plot and the second usually above it, which
            // gives a negative height in pixels; normalized() swaps the corners.
            painter.fillRect(QRect(toPixel(left, m_yMin), toPixel(right, points[i][1])).normalized(), fill);
        }
    }
    for (std::size_t c = 0; c < m_curves.size(); ++c) {
        const Curve& points = m_curves[c];
        const CurveStyle& style = m_styles[c];
        if (points.size() < 2)
            continue;
        const QColor color = automaticColor(style.lineColor, style, static_cast<int>(c));
        if (style.mode != 0) {
            painter.setPen(QPen(color, 2));
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto [left, right] = barEdges(points, i);
                const double y = points[i][1];
                // Each bar draws its sides from the neighbour's height to its own, and the
                // outermost sides go down to the bottom of the range. Together this forms a closed
                // staircase.
                const double before = i == 0 ? m_yMin : points[i - 1][1];
                const double after = i + 1 == points.size() ? m_yMin : points[i + 1][1];
                painter.drawLine(toPixel(left, before), toPixel(left, y));
                painter.drawLine(toPixel(left, y), toPixel(right, y));
                painter.drawLine(toPixel(right, y), toPixel(right, after));
            }
        } else if (style.showLine) {
            painter.setPen(QPen(color, 1));
            for (std::size_t i = 1; i < points.size(); ++i)
                painter.drawLine(toPixel(points[i - 1][0], points[i - 1][1]), toPixel(points[i][0], points[i][1]));
        }
    }

    // A single curve gets no legend even when it is switched on. The member records whether one
    // was drawn in this paint.
    m_legendDrawn = m_curves.size() >= 2 && m_showLegend;
    if (!m_legendDrawn)
        return;
    painter.setFont(m_captionFont);
    int widest = 0;
    QString text;
    for (int i = 0; i < curveCount(); ++i) {
        widest = std::max(widest, captionMetrics.horizontalAdvance(legendName(i)));
        text += QStringLiteral(" ") + legendName(i) + QStringLiteral("\n");
    }
    const int lineHeight = captionMetrics.height();
    // The box is 50 pixels wider than the longest name, leaving room for the samples at its right,
    // and ends about 5 pixels inside the right edge of the plot.
    const QRect box(width() - m_right - widest - 55, m_top + 5, widest + 50, curveCount() * lineHeight);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignTop | Qt::AlignLeft, text);
    const int r = box.left() + widest + 50;
    for (int i = 0; i < curveCount(); ++i) {
        const CurveStyle& style = m_styles[static_cast<std::size_t>(i)];
        // The middle of text row i, counted from the same top edge as the box, so that each sample
        // sits beside its name.
        const int y = m_top + 5 + i * lineHeight + lineHeight / 2;
        if (style.showLine) {
            painter.setPen(QPen(automaticColor(style.lineColor, style, i), 2));
            painter.drawLine(r - 35, y, r - 10, y);
        }
        if (style.showMarkers) {
            painter.setPen(QPen(automaticColor(style.markerColor, style, i), 1));
            const int s = style.markerSize;
            // A marker is drawn at both ends of the sample line, with the same size as in the
            // plot.
            for (int cx : {r - 35, r - 10}) {
                painter.drawLine(cx - s, y - s, cx + s, y + s);
                painter.drawLine(cx - s, y + s, cx + s, y - s);
            }
        }
    }
}

}  // namespace tessaro
