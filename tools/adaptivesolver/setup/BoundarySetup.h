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
    BoundarySetup() = default;
    explicit BoundarySetup(const SettingsNode& cells);
    // The boundary settings kept beside a field-file input, read from the
    // keys its node holds; a key it lacks is not recorded, so the run's
    // boundary keys, which the result headers carry, stay as the set-up
    // read them (its recorded "dir" and "domain" stand in for the node's).
    struct HeldKeysOnly {};
    BoundarySetup(const SettingsNode& node, HeldKeysOnly);

    std::uint64_t flowDirection = 0;
    // 1 + the last face of type "VinPoutOut"; 0 when there is none.
    std::uint64_t vinPoutOutFace = 0;
    Box box;
    std::array<std::int32_t, 6> faceType{};

    // Moves a point outside the box back across periodic faces (by one
    // extent) and mirror faces; false at a face of any other type, with the
    // axes before it already moved. Each axis is wrapped at most once.
    bool wrapPoint(std::array<std::int16_t, 3>& point) const;
};

}  // namespace tessaro::Ramix
