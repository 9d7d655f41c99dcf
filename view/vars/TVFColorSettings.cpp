#include "view/vars/TVFColorSettings.h"

#include "core/settings/SettingsMap.h"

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
        const int k = std::min(3, static_cast<int>(t));
        const float f = t - static_cast<float>(k);
        for (int c = 0; c < 3; ++c)
            table[i][c] = stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f;
    }
    return table;
}

}  // namespace

TVFColorSettings::TVFColorSettings(const QString& key)
    : m_key(key), m_colors(rainbow())
{
}

void TVFColorSettings::setThresholds(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}

void TVFColorSettings::setColors(std::vector<std::array<float, 3>> colors)
{
    if (!colors.empty())
        m_colors = std::move(colors);
}

QRgb TVFColorSettings::rgbAt(int index) const
{
    const std::array<float, 3>& c = m_colors[static_cast<std::size_t>(index)];
    return qRgb(static_cast<int>(c[0] * 255), static_cast<int>(c[1] * 255), static_cast<int>(c[2] * 255));
}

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
    m_lower = map.getDouble(QStringLiteral("LowerThreshold"), m_lower);
    m_upper = map.getDouble(QStringLiteral("UpperThreshold"), m_upper);
}

void TVFColorSettings::update()
{
    emit changed();
    emit vfColorsChanged();
}

void TVFColorSettings::setLowerClip(double lower)
{
    setClip(lower, m_upperClip);
}

void TVFColorSettings::setUpperClip(double upper)
{
    setClip(m_lowerClip, upper);
}

void TVFColorSettings::setClip(double lower, double upper)
{
    if (lower == m_lowerClip && upper == m_upperClip)
        return;
    m_lowerClip = lower;
    m_upperClip = upper;
    emit vfClipChanged();
}

}  // namespace tessaro
