#pragma once

#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <array>

namespace tessaro::testing {

inline Domain cubeDomain(int n, double h, bool periodic)
{
    Domain d;
    d.setByVoxelNumber({0.0, 0.0, 0.0}, n, n, n, h, {periodic, periodic, periodic});
    return d;
}

// Everything an object writes; equal texts mean equal objects.
inline QString objectText(const BaseTAD& object)
{
    SettingsMap map;
    object.writeToMap(map);
    return map.toText(false, true);
}

}  // namespace tessaro::testing
