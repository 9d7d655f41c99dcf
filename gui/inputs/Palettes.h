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

}  // namespace tessaro
