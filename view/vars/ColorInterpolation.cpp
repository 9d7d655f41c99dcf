/*
 * Converts the blend mode between its number and its stored name; unknown input falls to HSV both
 * ways, so mode 7 is stored as HSV and returns as 0.
 */
#include "view/vars/ColorInterpolation.h"

namespace tessaro {

QString interpolationName(std::int32_t mode)
{
    switch (mode) {
    case RgbInterpolation:
        return QStringLiteral("RGB");
    case LabInterpolation:
        return QStringLiteral("LAB");
    default:
        return QStringLiteral("HSV");
    }
}

std::int32_t interpolationFromName(const QString& name)
{
    if (name == QLatin1String("RGB"))
        return RgbInterpolation;
    if (name == QLatin1String("LAB"))
        return LabInterpolation;
    return HsvInterpolation;
}

}  // namespace tessaro
