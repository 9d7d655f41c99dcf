/*
 * Keeps a ready-made scale bar picture: each trigger ends in the updateImage without arguments,
 * and drawing copies the finished image into a slice picture.
 */
#include "view/view2d/DimBox2D.h"

#include "app/core/TS.h"
#include "view/overlays/ScaleBar.h"

#include <QPainter>

#include <cmath>

namespace tessaro {

DimBox2D::DimBox2D(Vars* parent)
    : DimBox2DState(parent),
      m_image(60, 30, QImage::Format_RGB32)
{
    connect(this, qOverload<>(&VarBase::changed), this, qOverload<>(&DimBox2D::updateImage));
    connect(&TS::instance(), &TS::VoxelLengthChanged, this, qOverload<>(&DimBox2D::updateImage));
    updateImage();
}

void DimBox2D::updateImage()
{
    const double h = TS::instance().getVoxelLength();
    // ldexp gives h * 2^-zoom, the length one pixel covers: at zoom 2 a voxel spans 4 pixels and a
    // pixel covers h / 4, at zoom -1 it covers 2 * h.
    const double perPixel = std::ldexp(h, -m_zoom);
    paintScaleBar(m_image, perPixel, 1, simple.value());
}

void DimBox2D::updateImage(int zoom)
{
    m_zoom = zoom;
    updateImage();
}

void drawDimBox2D(const DimBox2D& box, QImage& image, const QRect& rect)
{
    const QImage& bar = box.image();
    if (image.isNull() || rect.width() < 2 * bar.width() || rect.height() < 2 * bar.height())
        return;
    const int align = box.align.value();
    const int x = (align == 1 || align == 3) ? rect.left() + rect.width() - bar.width() : rect.left();
    const int y = (align == 2 || align == 3) ? rect.top() : rect.top() + rect.height() - bar.height();
    QPainter painter(&image);
    painter.drawImage(x, y, bar);
}

}  // namespace tessaro
