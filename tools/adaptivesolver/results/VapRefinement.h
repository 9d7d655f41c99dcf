#pragma once

#include <array>
#include <cstdint>

namespace tessaro::Ramix {

class SettingsNode;
struct FieldFile;

// A cell's pressure and its z, y and x velocity, in that order.
using RefinedCellValues = std::array<float, 4>;

// The "rescale_vap" result action: the velocity/pressure file the node
// describes becomes the same field on a grid four times finer along every
// axis, each cell a block of 4 x 4 x 4 cells holding its values, under the
// same name and header length, its header updated (extents, the velocity
// grids now cell-centred; other keys kept in place). The new file is
// written beside the old one and renamed over it only when complete. A
// file that cannot be read, bounds above 8191 (they would not fit 16 bits
// once multiplied), too little disk space or a failed write are warnings
// that keep the old file.
void refineVapFile(const SettingsNode& node);

// The four values of the source cell (from the source's loaded block) into
// every cell of its 4 x 4 x 4 block of the target's loaded block.
void copySourceCell(FieldFile& source, FieldFile& target, const std::array<std::int16_t, 3>& cell);
// The four values into the target cell of the target's loaded block; the
// images the layout leaves out keep nothing.
void storeTargetCell(FieldFile& target, const std::array<std::int16_t, 3>& cell, const RefinedCellValues& values);

}  // namespace tessaro::Ramix
