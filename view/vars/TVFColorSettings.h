#pragma once

#include "view/vars/ColorInterpolation.h"

#include <QColor>
#include <QObject>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// A colour map: a table of colours spread over the value range from the
// lower to the upper threshold. The table is either set directly or built
// from colour and opacity points over the normalised range 0..1, which the
// colour-list block of the settings carries:
//
//   settings.load();   // the block under key() in the current settings
//   QRgb c = settings.colorAt(value);
class TVFColorSettings : public QObject
{
    Q_OBJECT

public:
    struct ColorEntry
    {
        std::int32_t red = 0;
        std::int32_t green = 0;
        std::int32_t blue = 0;
        float position = 0.0f;
    };
    struct OpacityEntry
    {
        float position = 0.0f;
        float value = 0.0f;
    };

    // Entries of a table built from the points.
    static constexpr int tableSize = 32;
    // The block form of version 5 and later; older view states carry the
    // control points of the bar editor.
    static constexpr int colorListVersion = 5;

    explicit TVFColorSettings(const QString& key);

    const QString& key() const { return m_key; }
    const QString& getName() const { return m_key; }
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
        const double index = (v - m_lower) / (m_upper - m_lower) * (n - 1);
        // NaN (a NaN value or an infinite range) has no place in the table:
        // the first entry, never an integer cast of NaN.
        if (std::isnan(index))
            return 0;
        return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(n - 1)));
    }
    std::vector<QRgb> rgbTable() const;

    // The thresholds only; the map is positioned at the colour map's block.
    void write(SettingsMap& map) const;
    void read(SettingsMap& map);

    // The block under the current settings' key(), then the table built
    // from it: the colour-list form, or the control points of the bar editor
    // when the block holds only those.
    void load();
    // Version above 4: the colour-list block, else the control points of the
    // bar editor; then the thresholds ("vfClipChanged()" when they differ)
    // and the table. The map is positioned at the block.
    void readColorMap(SettingsMap& map, int version);
    // Always the colour-list block, in its stored order.
    void writeColorMap(SettingsMap& map) const;
    // Missing keys read as 0; an RGB value that is not exactly three
    // integers leaves its entry as it was; with more than one point the last
    // one sits at 1.
    void readColorList(SettingsMap& map);
    // Control point i (x 0..480, y -64 opaque..0) becomes colour and opacity
    // point i at x / 480; the mode becomes RGB.
    void readNibbleList(SettingsMap& map);
    // Resamples the points into tableSize entries at j / tableSize and
    // announces "vfColorsChanged()". With no colour or no opacity point the
    // table stays as it was and nothing is announced.
    void buildTable();
    // The colour at t between points a at pa and b at pb in the given mode;
    // a before pa or for an empty segment, b after pb.
    static QColor interpolateColor(const QColor& a, const QColor& b, float pa, float pb, float t,
                                   std::int32_t mode);

    const std::vector<ColorEntry>& colorPoints() const { return m_colorPoints; }
    const std::vector<OpacityEntry>& opacityPoints() const { return m_opacityPoints; }
    std::int32_t interpolationMode() const { return m_mode; }
    // Opacity of each table entry, 0..1; empty until a table is built.
    const std::vector<float>& alphas() const { return m_alphas; }

    // Announces the current thresholds and table to the views.
    void update();
    // Points, mode, thresholds and table of another map, announced as a
    // read announces them.
    void copyColorMap(const TVFColorSettings& other);

    // The data range the drawn values are spread onto: the thresholds, so
    // that a colour bar of this map shows the values of what is drawn.
    double lowerClip() const { return m_lower; }
    double upperClip() const { return m_upper; }

public slots:
    // Each sets the thresholds and announces "vfColorsChanged()", then
    // "vfClipChanged()", also for the range already held.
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
    std::vector<float> m_alphas;
    std::vector<ColorEntry> m_colorPoints;
    std::vector<OpacityEntry> m_opacityPoints;
    std::int32_t m_mode = HsvInterpolation;
};

}  // namespace tessaro
