#include "view/viewers/colormaps/ColorTransferFunction.h"

#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tessaro {

namespace {

struct PresetColor
{
    std::int32_t position;
    int r, g, b;
};

struct Preset
{
    const char* name;
    std::int32_t mode;
    std::vector<PresetColor> colors;
    std::vector<std::int32_t> opacityPositions;
};

const std::vector<Preset>& presetTable()
{
    static const std::vector<Preset> table = {
        {"Default", HsvInterpolation, {{0, 0, 0, 255}, {26, 255, 0, 0}, {32, 255, 0, 0}}, {0, 26, 32}},
        {"Black-to-white", RgbInterpolation, {{0, 0, 0, 0}, {32, 255, 255, 255}}, {0, 32}},
        {"Soot", RgbInterpolation, {{0, 204, 204, 204}, {10, 80, 80, 80}, {32, 80, 80, 80}}, {0, 10, 32}},
    };
    return table;
}

constexpr double presetTransparency = 0.8;

// Position / 32 in single precision, as stored.
double storedPosition(std::int32_t position)
{
    return static_cast<double>(static_cast<float>(position) * 0.03125f);
}

// The position nearest to v * 32, halves away from zero.
std::int32_t readPosition(SettingsMap& map, const QString& key)
{
    if (!map.contains(key))
        return 0;
    bool ok = false;
    const double v = map.getString(key).trimmed().toDouble(&ok);
    return ok ? static_cast<std::int32_t>(std::lround(v * ColorTransferFunction::Size)) : 0;
}

int readCount(SettingsMap& map, const QString& key)
{
    if (!map.contains(key))
        return 0;
    bool ok = false;
    const int n = map.getString(key).trimmed().toInt(&ok);
    // Every point has keys of its own, so a count above the block's key
    // count comes from a damaged file: no count, not a list of that size.
    return ok && n > 0 && n <= map.keys(false).size() ? n : 0;
}

QString indexed(const char* word, int i, const char* suffix)
{
    return QLatin1String(word) + QString::number(i) + QLatin1String(suffix);
}

}  // namespace

ColorTransferFunction::ColorTransferFunction()
{
    resetColors();
    resetTransparency();
}

ColorTransferFunction::ColorTransferFunction(const ColorTransferFunction& other)
    : interpolationMode(other.interpolationMode)
    , lowerThreshold(other.lowerThreshold)
    , upperThreshold(other.upperThreshold)
    , m_colors(other.m_colors)
    , m_opacities(other.m_opacities)
{
    link();
}

ColorTransferFunction::ColorTransferFunction(ColorTransferFunction&& other) noexcept
    : interpolationMode(other.interpolationMode)
    , lowerThreshold(other.lowerThreshold)
    , upperThreshold(other.upperThreshold)
    , m_colors(std::move(other.m_colors))
    , m_opacities(std::move(other.m_opacities))
{
    link();
    other.link();
}

ColorTransferFunction& ColorTransferFunction::operator=(const ColorTransferFunction& other)
{
    if (this != &other) {
        ColorTransferFunction copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ColorTransferFunction& ColorTransferFunction::operator=(ColorTransferFunction&& other) noexcept
{
    if (this != &other) {
        interpolationMode = other.interpolationMode;
        lowerThreshold = other.lowerThreshold;
        upperThreshold = other.upperThreshold;
        m_colors = std::move(other.m_colors);
        m_opacities = std::move(other.m_opacities);
        link();
        other.link();
    }
    return *this;
}

void ColorTransferFunction::link()
{
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        m_colors[i].previous = i > 0 ? &m_colors[i - 1] : nullptr;
        m_colors[i].next = i + 1 < m_colors.size() ? &m_colors[i + 1] : nullptr;
    }
    for (std::size_t i = 0; i < m_opacities.size(); ++i) {
        m_opacities[i].previous = i > 0 ? &m_opacities[i - 1] : nullptr;
        m_opacities[i].next = i + 1 < m_opacities.size() ? &m_opacities[i + 1] : nullptr;
    }
}

void ColorTransferFunction::setColors(std::vector<ColorPoint> points)
{
    m_colors = std::move(points);
    link();
}

void ColorTransferFunction::setOpacities(std::vector<TransparencyPoint> points)
{
    m_opacities = std::move(points);
    link();
}

void ColorTransferFunction::resetColors()
{
    std::vector<ColorPoint> points(2);
    points[0].color = QColor(0, 0, 255);
    points[1].color = QColor(255, 0, 0);
    points[1].position = Size;
    setColors(std::move(points));
}

void ColorTransferFunction::resetTransparency()
{
    setOpacities({{0, presetTransparency, nullptr, nullptr}, {Size, presetTransparency, nullptr, nullptr}});
}

QStringList ColorTransferFunction::presetNames()
{
    QStringList names;
    for (const Preset& p : presetTable())
        names << QString::fromLatin1(p.name);
    return names;
}

bool ColorTransferFunction::applyPreset(const QString& name)
{
    for (const Preset& p : presetTable()) {
        if (name != QLatin1String(p.name))
            continue;
        std::vector<ColorPoint> colors;
        for (const PresetColor& c : p.colors) {
            ColorPoint point;
            point.color = QColor(c.r, c.g, c.b);
            point.position = c.position;
            point.interpolationMode = p.mode;
            colors.push_back(point);
        }
        std::vector<TransparencyPoint> opacities;
        for (std::int32_t position : p.opacityPositions)
            opacities.push_back({position, presetTransparency, nullptr, nullptr});
        interpolationMode = p.mode;
        setColors(std::move(colors));
        setOpacities(std::move(opacities));
        return true;
    }
    return false;
}

ColorTransferFunction ColorTransferFunction::preset(const QString& name)
{
    ColorTransferFunction f;
    f.applyPreset(name);
    return f;
}

void ColorTransferFunction::write(SettingsMap& map) const
{
    map.put(QStringLiteral("NumberOfColors"), static_cast<int>(m_colors.size()));
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        const ColorPoint& p = m_colors[i];
        const int n = static_cast<int>(i);
        map.put(indexed("Color", n, "RGB"), std::vector<std::int32_t>{p.color.red(), p.color.green(), p.color.blue()});
        map.put(indexed("Color", n, "Pos"), storedPosition(p.position));
    }
    map.put(QStringLiteral("NumberOfOpacities"), static_cast<int>(m_opacities.size()));
    for (std::size_t i = 0; i < m_opacities.size(); ++i) {
        const int n = static_cast<int>(i);
        map.put(indexed("Opacity", n, "Pos"), storedPosition(m_opacities[i].position));
        map.put(indexed("Opacity", n, "Value"), m_opacities[i].value);
    }
    map.put(QStringLiteral("DataRangeMode"), QStringLiteral("MANUAL"));
    map.put(QStringLiteral("UpperThreshold"), upperThreshold);
    map.put(QStringLiteral("LowerThreshold"), lowerThreshold);
    map.put(QStringLiteral("InterpolationMode"), interpolationName(interpolationMode));
}

void ColorTransferFunction::read(SettingsMap& map)
{
    const QString modeKey = QStringLiteral("InterpolationMode");
    interpolationMode = interpolationFromName(map.contains(modeKey) ? map.getString(modeKey).trimmed() : QString());

    const int n = readCount(map, QStringLiteral("NumberOfColors"));
    if (n < 2) {
        resetColors();
    } else {
        std::vector<ColorPoint> colors(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            ColorPoint& p = colors[static_cast<std::size_t>(i)];
            p.interpolationMode = interpolationMode;
            p.position = readPosition(map, indexed("Color", i, "Pos"));
            const QString rgbKey = indexed("Color", i, "RGB");
            if (!map.contains(rgbKey))
                continue;
            const QStringList parts = map.getString(rgbKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
            int rgb[3] = {0, 0, 0};
            bool whole = parts.size() >= 3;
            for (int c = 0; whole && c < 3; ++c)
                rgb[c] = parts[c].trimmed().toInt(&whole);
            if (whole)
                p.color = QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
        }
        setColors(std::move(colors));
    }

    const int m = readCount(map, QStringLiteral("NumberOfOpacities"));
    std::vector<TransparencyPoint> opacities(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        TransparencyPoint& p = opacities[static_cast<std::size_t>(i)];
        p.position = readPosition(map, indexed("Opacity", i, "Pos"));
        const QString valueKey = indexed("Opacity", i, "Value");
        if (map.contains(valueKey))
            p.value = map.getString(valueKey).trimmed().toDouble();
    }
    setOpacities(std::move(opacities));
}

}  // namespace tessaro
