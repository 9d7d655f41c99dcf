#pragma once

class QComboBox;

namespace tessaro {

// Appends the material statistics of the structure in memory to box: one
// item per material ID present, with the material's colour icon and its
// count (mode != 0, "Voxel #") or share in percent (mode 0, "Volume %"),
// then one item per material name with the sum over its IDs. svf3D counts
// the whole structure, otherwise slice `slice` (0-based, clamped to the
// extent) along direction 0..2. Nothing without a structure.
void fillMaterialStats(QComboBox* box, bool svf3D, int direction, int slice, int mode);

}  // namespace tessaro
