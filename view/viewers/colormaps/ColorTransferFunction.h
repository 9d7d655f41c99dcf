#pragma once

#include "view/viewers/colormaps/ColorPoint.h"
#include "view/viewers/colormaps/TransparencyPoint.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// A colour transfer function as the colour-map dialog exchanges it with the
// renderers: colour points and transparency points on one position axis of
// `Size` steps, one colour space and the two thresholds. The points stay
// linked in list order through copies and moves.
//
//   ColorTransferFunction f = ColorTransferFunction::preset("Black-to-white");
//   map.setPrefix(colorSettingsName); f.write(map);
class ColorTransferFunction
{
public:
    static constexpr std::int32_t Size = 32;

    // The reset states: colours (0: blue) and (32: red) in HSV, transparency
    // (0, 0.8) and (32, 0.8); thresholds 0 and 1.
    ColorTransferFunction();
    ColorTransferFunction(const ColorTransferFunction& other);
    ColorTransferFunction(ColorTransferFunction&& other) noexcept;
    ColorTransferFunction& operator=(const ColorTransferFunction& other);
    ColorTransferFunction& operator=(ColorTransferFunction&& other) noexcept;
    ~ColorTransferFunction() = default;

    // "Default", "Black-to-white" and "Soot".
    static QStringList presetNames();
    // Replaces points and colour space by the named preset; false (nothing
    // changed) for another name. The thresholds stay.
    bool applyPreset(const QString& name);
    static ColorTransferFunction preset(const QString& name);

    void resetColors();
    void resetTransparency();

    // The key block under the map's current prefix, in the stored order.
    void write(SettingsMap& map) const;
    // Reads the points and the colour space of a written block; the
    // thresholds stay (the dialog takes them from the colour settings).
    // Under two colour points give the reset colours; a "Color<i>RGB" of
    // under three integers leaves point i black.
    void read(SettingsMap& map);

    void setColors(std::vector<ColorPoint> points);
    void setOpacities(std::vector<TransparencyPoint> points);
    const std::vector<ColorPoint>& colors() const { return m_colors; }
    const std::vector<TransparencyPoint>& opacities() const { return m_opacities; }

    std::int32_t interpolationMode = HsvInterpolation;
    double lowerThreshold = 0.0;
    double upperThreshold = 1.0;

private:
    void link();

    std::vector<ColorPoint> m_colors;
    std::vector<TransparencyPoint> m_opacities;
};

}  // namespace tessaro
