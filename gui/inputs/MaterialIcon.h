#pragma once

#include <QColor>
#include <QPixmap>

namespace tessaro {

// The material's colour from the colour options with its two-digit ID drawn
// centred in black or white, at the size of a two-digit label. Creates
// widgets to measure the font: GUI thread only, not per frame.
QPixmap makeMaterialIcon(int materialId);
// The same at the size of an ID label, with the text "ID " and the number.
QPixmap makeMaterialIdIcon(int materialId);
// 8 x 8 pixels of the material colour.
QPixmap makeMaterialColorSwatch(int materialId);

// The material colour of the colour options, alpha 255.
QColor materialColor(int materialId);

}  // namespace tessaro
