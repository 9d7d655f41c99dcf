#include "view/view2d/Renderer2D.h"

#include "app/core/TS.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace tessaro {

int sliceAxis(int role)
{
    return sliceAxis(Renderer2D::instance().state().direction.value(), role);
}

VarCheck<int> vgRangeCheck(int minimum, const Var<int>& direction)
{
    return [minimum, &direction](const QString& name, const int& value, QString& message) {
        const VG* vg = TS::instance().getVG();
        if (!vg)
            return true;
        const int axis = std::clamp(direction.value(), 0, 2);
        const int extent = axis == 0 ? vg->nx() : axis == 1 ? vg->ny() : vg->nz();
        if (value >= minimum && value <= extent)
            return true;
        message = name + QStringLiteral(" = ") + QString::number(value) + QStringLiteral(" but must be between ")
                  + QString::number(minimum) + QStringLiteral(" and ") + QString::number(extent)
                  + QStringLiteral("!");
        return false;
    };
}

Renderer2DState::Renderer2DState(Vars* parent)
    : Vars(QString(), parent),
      slice(QStringLiteral("Slice"), 1, this),
      direction(QStringLiteral("Direction"), 0, rangeCheck(0, 2), this),
      orientation(QStringLiteral("Orientation"), 0, rangeCheck(0, 1), this),
      scaleShift(QStringLiteral("ScaleShift"), 0, this)
{
    slice.setConditionCheck(vgRangeCheck(1, direction));
}

VarBase* Renderer2DState::clone() const
{
    auto* copy = new Renderer2DState;
    copy->copyFrom(*this);
    return copy;
}

Renderer2D& Renderer2D::instance()
{
    static Renderer2D* renderer = new Renderer2D;
    return *renderer;
}

Renderer2D::Renderer2D()
    : Vars(QString()),
      m_tensors(2),
      m_colorBar(2),
      m_materialLegend(2),
      m_materialColors(&ColorOptions::instance().colors),
      m_materialVisibility(&ColorOptions::instance().visibility)
{
    for (VarBase* child : std::initializer_list<VarBase*>{&m_contour, &m_arrows, &m_tensors, &m_structure,
                                                          &m_colorBar, &m_materialLegend, &m_dimBox, &m_logo,
                                                          &m_statusBar, &m_materialColors, &m_materialVisibility,
                                                          &m_state})
        addChild(child);
    connect(this, qOverload<>(&VarBase::changed), this, &Renderer2D::slotUpdateView);
    connect(&TS::instance(), &TS::GeometryChanged, this, &Renderer2D::slotGeometryChanged);
    // Zoom and direction change the picture size: they ask for their image
    // through sizeChanged only.
    disconnect(&m_state.scaleShift, qOverload<>(&VarBase::changed), &m_state, &Vars::forward);
    disconnect(&m_state.direction, qOverload<>(&VarBase::changed), &m_state, &Vars::forward);
    connect(&m_state.scaleShift, qOverload<>(&VarBase::changed), this, &Renderer2D::sizeChanged);
    connect(&m_state.direction, qOverload<>(&VarBase::changed), this, &Renderer2D::sizeChanged);
    slotGeometryChanged();
    if (m_rendered) {
        m_rendered = false;
        emit signalImageChanged();
    }
}

Renderer2D::~Renderer2D() = default;

void Renderer2D::setRenderingEnabled(bool enabled)
{
    m_suspended = !enabled;
    if (enabled)
        updateImage();
}

int Renderer2D::scaled(int voxels) const
{
    const int shift = m_state.scaleShift.value();
    return shift >= 0 ? voxels << shift : voxels >> -shift;
}

int Renderer2D::sliceWidth() const
{
    if (!m_vg)
        return 0;
    const int axis = sliceAxis(m_state.direction.value(), 1);
    return axis == 0 ? m_vg->nx() : axis == 1 ? m_vg->ny() : m_vg->nz();
}

int Renderer2D::sliceHeight() const
{
    if (!m_vg)
        return 0;
    const int axis = sliceAxis(m_state.direction.value(), 2);
    return axis == 0 ? m_vg->nx() : axis == 1 ? m_vg->ny() : m_vg->nz();
}

void Renderer2D::slotUpdateView()
{
    if (!m_rendered)
        return;
    m_rendered = false;
    emit signalImageChanged();
}

void Renderer2D::updateImage()
{
    if (!m_rendered)
        emit signalImageChanged();
}

void Renderer2D::slotGeometryChanged()
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    m_vg = vg;
    if (!m_keepZoom && WindowHost::instance()) {
        // The smallest zoom at which one extent reaches half the window.
        const int c = std::min(WindowHost::instance()->width(), WindowHost::instance()->height()) / 2;
        const int largest = std::max({vg->nx(), vg->ny(), vg->nz()});
        int s = -10;
        while (s < 20 && (s >= 0 ? static_cast<long long>(largest) << s : largest >> -s) < c)
            ++s;
        m_state.scaleShift.set(s);
    }
    const int axis = std::clamp(m_state.direction.value(), 0, 2);
    const int extent = axis == 0 ? vg->nx() : axis == 1 ? vg->ny() : vg->nz();
    m_state.slice.set(std::clamp(m_state.slice.value(), 1, std::max(1, extent)));
    sizeChanged();
}

void Renderer2D::sizeChanged()
{
    m_dimBox.updateImage(m_state.scaleShift.value());
    m_rendered = false;
    emit signalImageChanged();
}

const QImage* Renderer2D::render()
{
    if (m_suspended)
        return nullptr;
    return getImage();
}

const QImage* Renderer2D::getImage()
{
    const VG* vg = TS::instance().getVG();
    if (!vg || vg != m_vg)
        return nullptr;
    return compose();
}

const QImage* Renderer2D::compose()
{
    const int w = sliceWidth();
    const int h = sliceHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    const int direction = std::clamp(m_state.direction.value(), 0, 2);
    const int a = sliceAxis(direction, 0);
    const int extent = a == 0 ? m_vg->nx() : a == 1 ? m_vg->ny() : m_vg->nz();
    const int layer = std::clamp(m_state.slice.value() - 1, 0, extent - 1);
    const TSColors& colors = ColorOptions::instance().colors;
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    const QRgb background = qRgb(colors.getBackgroundRed(), colors.getBackgroundGreen(), colors.getBackgroundBlue());

    // Row 0 of the buffer holds the highest vertical coordinate.
    const auto material = [&](int ih, int iv) { return m_structure.materialAt(direction, ih, iv, layer); };
    std::vector<QRgb> buffer(static_cast<std::size_t>(w) * h, background);
    if (m_structure.isShown())
        m_structure.fillEMImage(buffer.data(), direction, layer);
    if (m_contour.isShown() && m_contour.hasColorField()) {
        std::vector<QRgb> field(buffer.size(), background);
        if (m_contour.fillContourImage(field.data(), direction, layer + 1)) {
            // The field shows through pores and hidden materials.
            for (int row = 0; row < h; ++row)
                for (int i = 0; i < w; ++i) {
                    const std::size_t k = static_cast<std::size_t>(row) * w + i;
                    const bool solid = m_structure.isShown() && visibility.isVisible(material(i, h - 1 - row));
                    buffer[k] = solid ? (buffer[k] | 0xff000000u) : (field[k] | 0xff000000u);
                }
        }
    }

    const int shift = m_state.scaleShift.value();
    const int width = imageWidth();
    const int height = imageHeight();
    const auto back = [shift](int pixel) { return shift >= 0 ? pixel >> shift : pixel << -shift; };
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return m_hasImage ? &m_image : nullptr;
    const bool flipped = m_state.orientation.value() == 1;
    for (int y = 0; y < height; ++y) {
        const int row = flipped ? back(height - 1) - back(y) : back(y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb* source = buffer.data() + static_cast<std::size_t>(std::clamp(row, 0, h - 1)) * w;
        for (int x = 0; x < width; ++x)
            line[x] = source[std::clamp(back(x), 0, w - 1)] | 0xff000000u;
    }
    m_imageRect = QRect(0, 0, width, height);

    // Overlays on the composed picture. direct: the rows follow the vertical
    // axis upwards, which Orientation 1 gives.
    const bool direct = flipped;
    if (m_arrows.isShown()) {
        // Values the arrows adjust while drawing must not ask for a new image.
        const QSignalBlocker blocker(m_arrows);
        drawArrows2D(m_arrows, image, m_imageRect, direct, direction, layer + 1);
    }
    if (m_contour.isShown() && m_contour.showNumbers.value() && m_contour.hasColorField())
        drawContourNumbers(m_contour, image, m_imageRect, direct, direction, layer + 1);
    if (m_dimBox.isShown())
        drawDimBox2D(m_dimBox, image, m_imageRect);

    m_image = image;
    m_hasImage = true;
    m_rendered = true;
    return &m_image;
}

}  // namespace tessaro
