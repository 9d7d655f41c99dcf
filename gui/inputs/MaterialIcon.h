#pragma once

#include <QColor>
#include <QPixmap>

namespace tessaro {

// The material's colour from the colour options with its two-digit ID drawn
// centred in black or white, at the size of a two-digit label. Creates
// widgets to measure the font: GUI thread only, not per frame.
QPixmap makeMaterialIcon(int materialId);

// The material colour of the colour options, alpha 255.
QColor materialColor(int materialId);

}  // namespace tessaro
