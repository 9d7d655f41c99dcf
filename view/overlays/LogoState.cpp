/*
 * Keeps the logo's corner as a setting and paints the logo into 2D pictures. The short draw
 * overload fetches the shared logoPicture and passes it to the long one, which works out size and
 * place, rescales only when needed and paints.
 */
#include "view/overlays/LogoState.h"

#include <QPainter>

#include <mutex>

namespace tessaro {

LogoState::LogoState(Vars* parent)
    : RenderVars(QStringLiteral("Logo"), parent),
      align(QStringLiteral("Align"), 0, rangeCheck(0, 3), this)
{
}

VarBase* LogoState::clone() const
{
    auto* copy = new LogoState;
    copy->assign(*this);
    return copy;
}

Logo2D::Logo2D(Vars* parent)
    : LogoState(parent)
{
}

void Logo2D::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        LogoState::read(map, version);
        return;
    }
    shown().read(map, version);
    // Without this the logo would stay in whatever corner was set before the read.
    align.set(0);
}

VarBase* Logo2D::clone() const
{
    auto* copy = new Logo2D;
    copy->assign(*this);
    return copy;
}

QImage logoPicture()
{
    static std::mutex guard;
    static QImage picture;
    const std::lock_guard<std::mutex> lock(guard);
    // A failed load leaves the picture null, so the next call tries again. The lock covers both
    // the load and the copy returned.
    if (picture.isNull())
        picture = QImage(QStringLiteral(":/images/Logo_Tessaro.png"));
    return picture;
}

void Logo2D::draw(QImage& image, bool stripDrawn, double widthFraction, double heightFraction,
                  bool fixedFractions) const
{
    if (image.isNull())
        return;
    draw(image, logoPicture(), stripDrawn, widthFraction, heightFraction, fixedFractions);
}

void Logo2D::draw(QImage& image, const QImage& picture, bool stripDrawn, double widthFraction,
                  double heightFraction, bool fixedFractions) const
{
    if (image.isNull() || picture.isNull())
        return;
    // The strip lies at the bottom, so only this usable height shrinks. An 800 x 670 image with
    // the strip leaves 600; a width fraction of 0.25 and a 400 x 100 picture give a 200 x 50 logo,
    // painted for corner 1 at x 600, y 550.
    const int d = image.height() - (stripDrawn ? 70 : 0);
    const int width = static_cast<int>(image.width() * widthFraction);
    const int height = fixedFractions ? static_cast<int>(d * heightFraction)
                                      : static_cast<int>(picture.height() * (double(width) / picture.width()));
    if (width <= 0 || height <= 0)
        return;
    // The cache key identifies the picture's contents, so another picture of equal size is also
    // scaled anew.
    if (m_scaledFrom != picture.cacheKey() || m_scaled.size() != QSize(width, height)) {
        m_scaled = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaledFrom = picture.cacheKey();
    }
    const QImage& scaled = m_scaled;
    const int corner = align.value();
    const int y = (corner & 2) ? 0 : d - scaled.height();
    const int x = (corner & 1) ? image.width() - scaled.width() : 0;
    QPainter painter(&image);
    painter.drawImage(x, y, scaled);
}

}  // namespace tessaro
