#pragma once

#include "view/overlays/DimBox2DState.h"

#include <QImage>
#include <QRect>

namespace tessaro {

// The scale bar of the 2D slice image: a 60 x 30 picture repainted whenever
// its settings, the voxel length or the zoom change, copied into a corner of
// the slice picture.
class DimBox2D : public DimBox2DState
{
    Q_OBJECT

public:
    explicit DimBox2D(Vars* parent = nullptr);

    const QImage& image() const { return m_image; }
    int zoom() const { return m_zoom; }

public slots:
    void updateImage();
    // The 2D view's zoom exponent: a voxel is 2^zoom pixels.
    void updateImage(int zoom);

private:
    QImage m_image;
    int m_zoom = 0;
};

// Copies the bar into the corner of rect that "Align" names (0 bottom left,
// 1 bottom right, 2 top left, 3 top right); nothing when rect is less than
// twice the bar's size on either axis.
void drawDimBox2D(const DimBox2D& box, QImage& image, const QRect& rect);

}  // namespace tessaro
