#pragma once

#include "core/settings/SettingsMap.h"
#include "modules/elasticity/reports/WriteTensivarResults.h"
#include "structure/materials/elasticity/ElaRotations.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <QString>

#include <cstddef>
#include <vector>

// Small readers and constants that several report pages of this folder share.
namespace tessaro::detail {

// Every load case computed.
inline const LoadCaseFlags allKnown{true, true, true, true, true, true};

inline constexpr const char* const planes[3] = {"XY", "XZ", "YZ"};

// The i-th tensor of the list, a zero tensor past its end.
inline ElaTensor tensorAt(const std::vector<ElaTensor>& tensors, std::size_t i)
{
    return i < tensors.size() ? tensors[i] : ElaTensor();
}

inline AxesMatrix axesOf(const Matrix3& basis)
{
    return AxesMatrix(basis.begin(), basis.end());
}

// The nine values of "PrincipalMaterialAxes" at the current prefix; missing ones 0.
inline AxesMatrix readAxes(SettingsMap& map)
{
    const QString key = QStringLiteral("PrincipalMaterialAxes");
    AxesMatrix axes = map.contains(key) ? map.getDoubleVector(key) : AxesMatrix();
    axes.resize(9, 0.0);
    return axes;
}

// Missing keys read 0 or empty without marking the map with an error.
inline double doubleValue(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDouble(key) : 0.0;
}

inline std::vector<double> doubleVector(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDoubleVector(key) : std::vector<double>();
}

}  // namespace tessaro::detail
