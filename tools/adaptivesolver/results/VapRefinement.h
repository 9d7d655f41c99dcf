#pragma once

namespace tessaro::Ramix {

class SettingsNode;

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

}  // namespace tessaro::Ramix
