#pragma once

namespace tessaro {

// Makes the "Color Map ..." buttons of the field pages open the colour-map
// editor; the window run calls it once after the application object exists.
void installColorDialog();

}  // namespace tessaro
