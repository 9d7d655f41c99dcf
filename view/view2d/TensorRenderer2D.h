#pragma once

#include "view/viewers/tensors/TensorRendererState.h"

#include <QImage>
#include <QRect>

namespace tessaro {

// The tensor layer of the 2D slice view: the glyph settings with two clip
// axes. It keeps no picture; the glyphs are painted afresh with every slice.
class TensorRenderer2D : public TensorRendererState
{
    Q_OBJECT

public:
    explicit TensorRenderer2D(Vars* parent = nullptr);

    // The glyphs of the 2D view's current direction and slice, into image
    // inside rect (the slice picture's place in it).
    void paintGlyphs(QImage& image, const QRect& rect);

    VarBase* clone() const override;
};

// One glyph per block of "Spacing" voxels of the slice (1-based) of a
// six-component "Direction" field: a rectangle ("Glyph" 0) or an ellipse
// (1) along the principal directions, its half sizes from the two largest
// singular values, coloured from blue to red by the block's mean product of
// singular values relative to the other blocks. direct: the image rows
// follow the vertical axis upwards (Orientation 1), else the picture is
// flipped. Needs a structure and the six components of "Direction".
void paintTensorGlyphs2D(TensorRendererState& state, QImage& image, const QRect& rect, bool direct, int direction,
                         int slice);

}  // namespace tessaro
