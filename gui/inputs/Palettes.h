#pragma once

#include "gui/inputs/DialogInput.h"

#include <QPalette>

namespace tessaro {

// Both give the default palette for every mode but Inactive, so that setting
// another mode restores the normal look.
// For labels: grey text when inactive.
QPalette makeInactivePalette(Mode mode);
// For entry widgets: grey text on a light grey button and base when inactive.
QPalette makeInactiveEditPalette(Mode mode);
// For value displays that cannot be edited (an absent material ID's, or a
// fixed input's): grey text on a light grey background in the Inactive and
// Fixed modes; the default palette otherwise.
QPalette makeFixedPalette(Mode mode);

}  // namespace tessaro
