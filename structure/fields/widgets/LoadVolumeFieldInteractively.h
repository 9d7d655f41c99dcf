#pragma once

namespace tessaro {

// Loads the field file named by "Tessaro:LoadVolumeField:FileName" of the
// current settings: the user first chooses the components of a container
// file, then the load command runs. A cancelled choice loads nothing.
void loadVolumeFieldInteractively();

}  // namespace tessaro
