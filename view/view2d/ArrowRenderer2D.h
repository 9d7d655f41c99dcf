#pragma once

#include "view/overlays/ArrowRendererState.h"

#include <QImage>
#include <QRect>

namespace tessaro {

// The arrow overlay of the 2D slice image: the arrow settings with 2 clip
// axes. It keeps no image; every change asks the 2D view to repaint.
class ArrowRenderer2D : public ArrowRendererState
{
    Q_OBJECT

public:
    explicit ArrowRenderer2D(Vars* parent = nullptr);

    int dimensions() const override { return 2; }

signals:
    void signalImageChanged();
    void signalViewChanged();

public slots:
    void sendImageChanged();
};

// Paints one arrow per block of the slice (1-based) onto image inside rect,
// pointing along the block's mean in-plane direction. direct: the image rows
// follow the vertical axis upwards (else the picture is flipped).
void drawArrows2D(ArrowRendererState& state, QImage& image, const QRect& rect, bool direct, int direction,
                  int slice);
// The same for the 2D view's current direction and slice.
void drawArrows2D(ArrowRendererState& state, QImage& image, const QRect& rect, bool direct);

}  // namespace tessaro
