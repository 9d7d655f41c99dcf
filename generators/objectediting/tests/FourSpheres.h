#pragma once

#include "app/core/TS.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro::testing {

// Four spheres of radius 1.5 along the x axis of a 20 x 6 x 6 domain, IDs
// 1..4, voxelized and installed as the current structure and objects.
inline void installFourSpheres()
{
    TS::instance();  // the core installs itself as the structure host
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 20, 6, 6, 1.0, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(std::make_unique<SphereTAD>(Vec3<double>(2.5 + 5 * i, 3, 3), 1.5));
    TadGeometry geometry(domain, {1, 2, 3, 4}, list);
    QString error;
    ASSERT_TRUE(geometry.voxelizeAsCurrent(false, error)) << error.toStdString();
}

}  // namespace tessaro::testing
