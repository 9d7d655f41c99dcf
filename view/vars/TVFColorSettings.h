#pragma once

#include <QObject>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace tessaro {

class SettingsMap;

// A colour map: a table of colours spread over the value range from the
// lower to the upper threshold.
class TVFColorSettings : public QObject
{
    Q_OBJECT

public:
    explicit TVFColorSettings(const QString& key);

    const QString& key() const { return m_key; }
    double lowerThreshold() const { return m_lower; }
    double upperThreshold() const { return m_upper; }
    void setThresholds(double lower, double upper);
    // Table entries as fractions 0..1 (red, green, blue).
    const std::vector<std::array<float, 3>>& colors() const { return m_colors; }
    void setColors(std::vector<std::array<float, 3>> colors);

    // Entry for a value, clamped into the range; the first entry for an
    // empty range.
    QRgb colorAt(double value) const;
    // The table entry colorAt takes for a value, and the entries as colours:
    // colorAt(v) == rgbTable()[indexAt(v)].
    int indexAt(double value) const
    {
        const int n = static_cast<int>(m_colors.size());
        if (m_upper == m_lower)
            return 0;
        const double v = std::clamp(value, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
        return std::clamp(static_cast<int>((v - m_lower) / (m_upper - m_lower) * (n - 1)), 0, n - 1);
    }
    std::vector<QRgb> rgbTable() const;

    // The map is positioned at the colour map's block.
    void write(SettingsMap& map) const;
    void read(SettingsMap& map);

    // Announces the current thresholds and table to the views.
    void update();

    // The clip window of the field's values, 0..1 when new; apart from the
    // colour thresholds.
    double lowerClip() const { return m_lowerClip; }
    double upperClip() const { return m_upperClip; }

public slots:
    // Each announces "vfClipChanged()" when a value changes.
    void setLowerClip(double lower);
    void setUpperClip(double upper);
    void setClip(double lower, double upper);

signals:
    void changed();
    // With changed(): the table or the thresholds were announced.
    void vfColorsChanged();
    void vfClipChanged();

private:
    QRgb rgbAt(int index) const;

    QString m_key;
    double m_lower = 0.0;
    double m_upper = 1.0;
    std::vector<std::array<float, 3>> m_colors;
    double m_lowerClip = 0.0;
    double m_upperClip = 1.0;
};

}  // namespace tessaro
