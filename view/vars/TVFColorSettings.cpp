/*
 * Keeps a colour map as control points and as a sampled table, and moves it to and from the
 * settings. load enters the block and calls readColorMap, which fills the points from one of two
 * block forms, takes the thresholds and lets buildTable resample the points. The points lie on
 * 0..1 and the thresholds are kept apart, so a new range needs signals but no new table. setColors
 * replaces the table without touching the points, so the two need not match.
 */
#include "view/vars/TVFColorSettings.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "view/vars/LabColor.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Blue, cyan, green, yellow, red, interpolated to 256 entries.
std::vector<std::array<float, 3>> rainbow()
{
    const std::array<std::array<float, 3>, 5> stops{{{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}};
    std::vector<std::array<float, 3>> table(256);
    for (int i = 0; i < 256; ++i) {
        const float t = static_cast<float>(i) / 255.0f * 4.0f;
        // The cap is for i = 255: t is 4 there, and k = 4 would read past the last stop. With k =
        // 3 and f = 1 the entry is pure red. For i = 100, t is about 1.57, so the entry lies 0.57
        // of the way from cyan to green.
        const int k = std::min(3, static_cast<int>(t));
        const float f = t - static_cast<float>(k);
        for (int c = 0; c < 3; ++c)
            table[i][c] = stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f;
    }
    return table;
}

// Missing keys and unreadable numbers read as 0: a stored block never makes
// the map report an error.
int intAt(SettingsMap& map, const QString& key)
{
    if (!map.contains(key))
        return 0;
    bool ok = false;
    const int value = map.getString(key).trimmed().toInt(&ok);
    // No partial numbers: "12.5" is not an integer, so it gives 0 and not 12.
    return ok ? value : 0;
}

double doubleAt(SettingsMap& map, const QString& key)
{
    if (!map.contains(key))
        return 0.0;
    bool ok = false;
    const double value = map.getString(key).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Exactly three integers, or false.
bool readRgb(SettingsMap& map, const QString& key, std::int32_t (&rgb)[3])
{
    if (!map.contains(key))
        return false;
    // Empty parts do not count, so "10,,20,30" still has three.
    const QStringList parts = map.getString(key).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    for (int c = 0; c < 3; ++c) {
        bool ok = false;
        // Written straight into the caller's array, so after a false return the first channels may
        // already be changed and must not be used.
        rgb[c] = parts[c].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

QString indexed(const char* word, int i, const char* suffix)
{
    return QLatin1String(word) + QString::number(i) + QLatin1String(suffix);
}

// Segment k of points at positions p: the first with t <= p[k + 1], else the
// last segment. Needs at least two points.
template <typename Point>
std::size_t segmentOf(const std::vector<Point>& points, float t)
{
    // The size is unsigned: with a single point this would wrap round to a huge number, so
    // buildTable checks for more than one point first. With positions 0, 0.5 and 1, t = 0.5 still
    // belongs to segment 0 and t = 0.6 to segment 1.
    const std::size_t last = points.size() - 2;
    for (std::size_t k = 0; k < last; ++k)
        if (t <= points[k + 1].position)
            return k;
    return last;
}

// Points hold the integers as they were stored, in whatever range. They are clamped only for
// drawing, so writeColorMap gives the original numbers back.
QColor entryColor(const TVFColorSettings::ColorEntry& e)
{
    return QColor(std::clamp(e.red, 0, 255), std::clamp(e.green, 0, 255), std::clamp(e.blue, 0, 255));
}

}  // namespace

TVFColorSettings::TVFColorSettings(const QString& key)
    : m_key(key), m_colors(rainbow())
{
}

// Silent, unlike setClip: no signal tells the views of the new range.
void TVFColorSettings::setThresholds(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}

void TVFColorSettings::setColors(std::vector<std::array<float, 3>> colors)
{
    // An empty table is refused because indexAt and rgbAt count on at least one entry; the
    // constructor and buildTable keep to this as well.
    if (colors.empty())
        return;
    m_colors = std::move(colors);
    // A table set directly carries no opacities of its own.
    m_alphas.clear();
}

QRgb TVFColorSettings::rgbAt(int index) const
{
    // The index is not checked here; it has to come from indexAt or a loop over the table.
    const std::array<float, 3>& c = m_colors[static_cast<std::size_t>(index)];
    // Truncates, so 0.5 becomes 127. qRgb keeps just the low eight bits of each channel, so the
    // fractions have to lie within 0..1.
    return qRgb(static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255), static_cast<int>(c[2] * 255));
}

// The index is truncated too: with 32 entries over 0..1, the value 0.5 falls on 15.5 and takes
// entry 15, and the last entry is reached only at the upper threshold.
QRgb TVFColorSettings::colorAt(double value) const
{
    return rgbAt(indexAt(value));
}

std::vector<QRgb> TVFColorSettings::rgbTable() const
{
    std::vector<QRgb> table(m_colors.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = rgbAt(static_cast<int>(i));
    return table;
}

void TVFColorSettings::write(SettingsMap& map) const
{
    map.put(QStringLiteral("LowerThreshold"), m_lower);
    map.put(QStringLiteral("UpperThreshold"), m_upper);
}

void TVFColorSettings::read(SettingsMap& map)
{
    // The present thresholds serve as the defaults here, whereas readColorMap takes a missing one
    // as 0.
    m_lower = map.getDouble(QStringLiteral("LowerThreshold"), m_lower);
    m_upper = map.getDouble(QStringLiteral("UpperThreshold"), m_upper);
}

void TVFColorSettings::load()
{
    SettingsMap& current = SettingsStore::instance().current;
    current.push(m_key);
    try {
        // The bar editor stores control points under the same key, and so do
        // built-in blocks such as the particle radius colours; read those
        // in their own form. Colour-list keys, once there, take precedence.
        const bool controlPointsOnly = !current.contains(QStringLiteral("NumberOfColors"))
                                       && current.contains(QStringLiteral("NumberOfNibbles"));
        // One below colorListVersion is 4, which sends readColorMap to the control points. A block
        // with neither count goes to the colour-list form, yields no points and so leaves the
        // table alone.
        readColorMap(current, controlPointsOnly ? colorListVersion - 1 : colorListVersion);
    } catch (...) {
        // The settings map is shared, so the key has to come off on the error path too; otherwise
        // later users would start inside this block.
        current.pop(m_key);
        throw;
    }
    current.pop(m_key);
}

void TVFColorSettings::readColorMap(SettingsMap& map, int version)
{
    if (version > 4)
        readColorList(map);
    else
        readNibbleList(map);
    // A block without thresholds gives 0 and 0, an empty range for which indexAt picks the first
    // entry.
    const double lower = doubleAt(map, QStringLiteral("LowerThreshold"));
    const double upper = doubleAt(map, QStringLiteral("UpperThreshold"));
    const bool changed = lower != m_lower || upper != m_upper;
    m_lower = lower;
    m_upper = upper;
    // Sent when the thresholds are new but the table is still the old one; buildTable announces
    // the table afterwards.
    if (changed)
        emit vfClipChanged();
    buildTable();
}

void TVFColorSettings::writeColorMap(SettingsMap& map) const
{
    // The count has to match the keys that follow, since readColorList asks for exactly that many.
    // Point 2 is stored as Color2RGB and Color2Pos.
    map.put(QStringLiteral("NumberOfColors"), static_cast<int>(m_colorPoints.size()));
    for (std::size_t i = 0; i < m_colorPoints.size(); ++i) {
        const ColorEntry& c = m_colorPoints[i];
        const int n = static_cast<int>(i);
        map.put(indexed("Color", n, "RGB"), QStringLiteral("%1,%2,%3").arg(c.red).arg(c.green).arg(c.blue));
        map.put(indexed("Color", n, "Pos"), static_cast<double>(c.position));
    }
    map.put(QStringLiteral("NumberOfOpacities"), static_cast<int>(m_opacityPoints.size()));
    for (std::size_t i = 0; i < m_opacityPoints.size(); ++i) {
        const int n = static_cast<int>(i);
        map.put(indexed("Opacity", n, "Pos"), static_cast<double>(m_opacityPoints[i].position));
        map.put(indexed("Opacity", n, "Value"), static_cast<double>(m_opacityPoints[i].value));
    }
    map.put(QStringLiteral("InterpolationMode"), interpolationName(m_mode));
    // A fixed word: readColorMap does not look at this key and takes the thresholds as they are.
    map.put(QStringLiteral("DataRangeMode"), QStringLiteral("MANUAL"));
    map.put(QStringLiteral("LowerThreshold"), m_lower);
    map.put(QStringLiteral("UpperThreshold"), m_upper);
}

void TVFColorSettings::readColorList(SettingsMap& map)
{
    const int n = std::max(0, intAt(map, QStringLiteral("NumberOfColors")));
    // Resized, not cleared: an entry whose RGB cannot be read keeps its earlier colour and also
    // its earlier position, since the loop skips both. A newly added entry stays black at 0.
    m_colorPoints.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::int32_t rgb[3];
        if (!readRgb(map, indexed("Color", i, "RGB"), rgb))
            continue;
        ColorEntry& e = m_colorPoints[static_cast<std::size_t>(i)];
        e.red = rgb[0];
        e.green = rgb[1];
        e.blue = rgb[2];
        e.position = static_cast<float>(doubleAt(map, indexed("Color", i, "Pos")));
    }
    // A single point keeps its stored position, which has no effect because buildTable then uses
    // its colour throughout.
    if (n > 1)
        m_colorPoints.back().position = 1.0f;

    const int m = std::max(0, intAt(map, QStringLiteral("NumberOfOpacities")));
    m_opacityPoints.resize(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        OpacityEntry& e = m_opacityPoints[static_cast<std::size_t>(i)];
        e.position = static_cast<float>(doubleAt(map, indexed("Opacity", i, "Pos")));
        e.value = static_cast<float>(doubleAt(map, indexed("Opacity", i, "Value")));
    }
    if (m > 1)
        m_opacityPoints.back().position = 1.0f;

    const QString modeKey = QStringLiteral("InterpolationMode");
    m_mode = interpolationFromName(map.contains(modeKey) ? map.getString(modeKey) : QString());
}

void TVFColorSettings::readNibbleList(SettingsMap& map)
{
    const int n = std::max(0, intAt(map, QStringLiteral("NumberOfNibbles")));
    // Unlike in readColorList nothing survives from an earlier read, as the loop fills every
    // entry.
    m_colorPoints.assign(static_cast<std::size_t>(n), ColorEntry{});
    m_opacityPoints.assign(static_cast<std::size_t>(n), OpacityEntry{});
    for (int i = 0; i < n; ++i) {
        const auto channel = [&](const char* word) {
            return static_cast<std::int32_t>(255.0 * doubleAt(map, indexed(word, i, "")));
        };
        // Dividing by 480.0 keeps the fraction that an integer division would lose: x = 120 gives
        // 0.25. A y of -16 likewise becomes an opacity of 0.25 below.
        const float x = static_cast<float>(intAt(map, indexed("NibblePositionX", i, "")) / 480.0);
        const float y = static_cast<float>(intAt(map, indexed("NibblePositionY", i, "")));
        m_colorPoints[static_cast<std::size_t>(i)] = {channel("NibbleColorR"), channel("NibbleColorG"),
                                                      channel("NibbleColorB"), x};
        // -64 is fully opaque.
        m_opacityPoints[static_cast<std::size_t>(i)] = {x, y * (-1.0f / 64.0f)};
    }
    m_mode = RgbInterpolation;
}

QColor TVFColorSettings::interpolateColor(const QColor& a, const QColor& b, float pa, float pb, float t,
                                          std::int32_t mode)
{
    if (t < pa)
        return a;
    if (t > pb)
        return b;
    // After the two tests above t lies between pa and pb, so this catches pa == pb, where the next
    // line would divide zero by zero.
    if (pa >= pb)
        return a;
    const float e = (t - pa) / (pb - pa);
    const float f = 1.0f - e;
    // Truncates: halfway between 0 and 255 is 127.
    const auto blend = [e, f](int x, int y) { return static_cast<int>(f * static_cast<float>(x) + e * static_cast<float>(y)); };
    switch (mode) {
    case RgbInterpolation:
        return QColor(blend(a.red(), b.red()), blend(a.green(), b.green()), blend(a.blue(), b.blue()));
    case LabInterpolation: {
        const std::array<double, 3> la = colorToLab(a);
        const std::array<double, 3> lb = colorToLab(b);
        const double de = e;
        const double df = f;
        return labToColor(df * la[0] + de * lb[0], df * la[1] + de * lb[1], df * la[2] + de * lb[2]);
    }
    // HSV and unknown modes land here. Halfway from hue 350 to hue 10 is 180, so red to red passes
    // through cyan. The clamps keep the arguments within what fromHsv accepts.
    default:
        // Hue blended straight, not round the circle; -1 stands for grey.
        return QColor::fromHsv(std::clamp(blend(a.hue(), b.hue()), -1, 359),
                               std::clamp(blend(a.saturation(), b.saturation()), 0, 255),
                               std::clamp(blend(a.value(), b.value()), 0, 255));
    }
}

void TVFColorSettings::buildTable()
{
    if (m_colorPoints.empty() || m_opacityPoints.empty())
        return;
    std::vector<std::array<float, 3>> colors(tableSize);
    std::vector<float> alphas(tableSize);
    for (int j = 0; j < tableSize; ++j) {
        // The last sample is at 31/32, not at 1. From black at 0 to white at 1 in RGB mode, the
        // last entry is therefore 247 and not 255.
        const float t = static_cast<float>(j) / static_cast<float>(tableSize);
        QColor c = entryColor(m_colorPoints.front());
        if (m_colorPoints.size() > 1) {
            const std::size_t k = segmentOf(m_colorPoints, t);
            // The factor 0.03125 is 1/32, so this argument equals t only while tableSize is 32;
            // change the two together.
            c = interpolateColor(entryColor(m_colorPoints[k]), entryColor(m_colorPoints[k + 1]),
                                 m_colorPoints[k].position, m_colorPoints[k + 1].position,
                                 static_cast<float>(j) * 0.03125f, m_mode);
        }
        // A single opacity point holds for the whole table, wherever it sits.
        float alpha = m_opacityPoints.front().value;
        if (m_opacityPoints.size() > 1) {
            const std::size_t l = segmentOf(m_opacityPoints, t);
            const OpacityEntry& p = m_opacityPoints[l];
            const OpacityEntry& q = m_opacityPoints[l + 1];
            // Not clamped: before the first point the first segment's line
            // goes on. Two points in one place take the later one's value.
            if (q.position != p.position) {
                // From opacity 0 at 0.25 to 1 at 0.75, t = 0.5 gives w = 0.5 and alpha 0.5, while
                // t = 0 gives w = -0.5 and alpha -0.5.
                const float w = (t - p.position) / (q.position - p.position);
                alpha = (1.0f - w) * p.value + w * q.value;
            } else {
                alpha = q.value;
            }
        }
        colors[static_cast<std::size_t>(j)] = {static_cast<float>(c.red()) / 255.0f,
                                               static_cast<float>(c.green()) / 255.0f,
                                               static_cast<float>(c.blue()) / 255.0f};
        alphas[static_cast<std::size_t>(j)] = alpha;
    }
    // Both tables are replaced together, so they keep the same length, and before update, so that
    // listeners find the finished map.
    m_colors = std::move(colors);
    m_alphas = std::move(alphas);
    update();
}

void TVFColorSettings::copyColorMap(const TVFColorSettings& other)
{
    if (&other == this)
        return;
    // Compared before the thresholds are overwritten below, or no difference would be left to see.
    const bool clipChanged = other.m_lower != m_lower || other.m_upper != m_upper;
    m_colorPoints = other.m_colorPoints;
    m_opacityPoints = other.m_opacityPoints;
    m_mode = other.m_mode;
    m_lower = other.m_lower;
    m_upper = other.m_upper;
    // The table is copied, not rebuilt, because one given to setColors cannot be derived from the
    // points. The key stays this map's own.
    m_colors = other.m_colors;
    m_alphas = other.m_alphas;
    // Range first, then colours, as in readColorMap; setClip sends them the other way round.
    if (clipChanged)
        emit vfClipChanged();
    update();
}

void TVFColorSettings::update()
{
    emit changed();
    emit vfColorsChanged();
}

void TVFColorSettings::setLowerClip(double lower)
{
    setClip(lower, m_upper);
}

void TVFColorSettings::setUpperClip(double upper)
{
    setClip(m_lower, upper);
}

// The bounds are not put in order. With lower 10 and upper 0, indexAt places the value 10 at the
// first entry and 0 at the last, so the table runs backwards.
void TVFColorSettings::setClip(double lower, double upper)
{
    // The table does not depend on the range: only the announcements.
    m_lower = lower;
    m_upper = upper;
    update();
    emit vfClipChanged();
}

}  // namespace tessaro
