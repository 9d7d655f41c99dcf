#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

// How the colours between two colour-map points are blended; the values are
// the ones the editors keep, the names the only form that is stored.
enum ColorInterpolation : std::int32_t { HsvInterpolation = 0, RgbInterpolation = 1, LabInterpolation = 2 };

// "HSV", "RGB" or "LAB"; any other value is taken as HSV.
QString interpolationName(std::int32_t mode);
// "RGB" and "LAB" as written (case matters); anything else is HSV.
std::int32_t interpolationFromName(const QString& name);

}  // namespace tessaro
