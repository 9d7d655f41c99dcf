#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// The place of the first boundary-type name equal to the text; 0
// ("Periodic") when none is.
int boundaryTypeOf(const std::string& name);

// The flow axis and the boundary type of the six domain faces, read from
// the "cells" node while the tree is built. It records per axis the
// boundary family ("BoundaryCondition" + letter, the upper face's) and the
// inlet and outlet lengths (zero off the flow axis) for the result stage.
struct BoundarySetup {
    explicit BoundarySetup(const SettingsNode& cells);

    std::uint64_t flowAxis = 0;
    // 1 + the last face of type "VinPoutOut"; 0 when there is none.
    std::uint64_t vinPoutOutFace = 0;
    Box domain;
    std::array<std::int32_t, 6> faceTypes{};
};

}  // namespace tessaro::Ramix
