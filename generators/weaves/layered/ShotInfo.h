#pragma once

#include <QMetaType>

#include <cstdint>

namespace tessaro::Textavo::NewWeave {

// The display record of one shot for the editors, relative to the current
// binding-matrix cell. The empty record (a cell without a shot) is all zero
// or false but visible.
struct ShotInfo
{
    bool present = false;
    // Another shot has the same column and layer.
    bool conflict = false;
    // The shot belongs to the first repeat.
    bool editable = false;
    bool visible = true;
    std::uint64_t shotIndex = 0;
    std::uint64_t stackIndex = 0;
    // (positionCount + trunc(offset) + stackIndex) mod positionCount.
    std::uint64_t column = 0;
    std::uint64_t layerIndex = 0;
    std::uint64_t repeatCount = 0;
    std::uint64_t sequenceIndex = 0;
    std::uint64_t materialIndex = 0;
    double fraction = 0.0;
    double individualShift = 0.0;
};

}  // namespace tessaro::Textavo::NewWeave

Q_DECLARE_METATYPE(tessaro::Textavo::NewWeave::ShotInfo)
