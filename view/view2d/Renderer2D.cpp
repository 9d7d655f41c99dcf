#include "view/view2d/Renderer2D.h"


#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/Release.h"
#include "core/text/TextFormat.h"
#include "core/startup/MessageBox.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/PictureWorkers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <cstring>
#include <new>

#include <algorithm>
#include <limits>
#include <vector>

namespace tessaro {

int sliceAxis(int role)
{
    return sliceAxis(Renderer2D::instance().state().direction.value(), role);
}

Renderer2DState::Renderer2DState(Vars* parent)
    : Vars(QString(), parent),
      slice(QStringLiteral("Slice"), 1, this),
      direction(QStringLiteral("Direction"), 0, rangeCheck(0, 2), this),
      orientation(QStringLiteral("Orientation"), 0, rangeCheck(0, 1), this),
      scaleShift(QStringLiteral("ScaleShift"), 0, this)
{
    slice.setConditionCheck(VGRangeCheck<const int&>(1, direction.value()));
}

VarBase* Renderer2DState::clone() const
{
    auto* copy = new Renderer2DState;
    copy->assign(*this);
    return copy;
}

Renderer2D& Renderer2D::instance()
{
    static Renderer2D* renderer = new Renderer2D;
    return *renderer;
}

void Renderer2D::followTextSize(Var<int>& textSize3D)
{
    if (m_textSize3D)
        disconnect(m_textSize3D, nullptr, this, nullptr);
    m_textSize3D = &textSize3D;
    const auto follow = [this] { m_colorBar.setLabelTextSize(m_textSize3D->value()); };
    connect(m_textSize3D, qOverload<>(&VarBase::changed), this, follow);
    follow();
}

Renderer2D::Renderer2D()
    : Vars(QString()),
      m_colorBar(&m_contour.colorSettings(), &m_contour.colorField, 32),
      m_materialColors(&ColorOptions::instance().colors),
      m_materialVisibility(&ColorOptions::instance().visibility)
{
    for (VarBase* child : std::initializer_list<VarBase*>{&m_contour, &m_arrows, &m_tensors, &m_structure,
                                                          &m_colorBar, &m_materialLegend, &m_dimBox, &m_logo,
                                                          &m_statusBar, &m_materialColors, &m_materialVisibility,
                                                          &m_state})
        add(child);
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

int Renderer2D::getSliceCount() const
{
    if (!m_vg)
        return 0;
    const int axis = std::clamp(m_state.direction.value(), 0, 2);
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
    // A deleted structure must not stay behind as the slice source.
    m_vg = vg;
    if (!vg)
        return;
    m_voxelLength = TS::instance().getVoxelLength();
    // A selection or painting mode of the 2D view keeps the zoom it works at.
    const ImageScrollArea* area = ImageScrollArea::existingInstance();
    if (!m_keepZoom && WindowHost::instance() && (!area || area->mode() == 0)) {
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
    // Lower the zoom until the slice picture fits the free memory.
    const int before = m_state.scaleShift.value();
    int shift = before;
    const auto pixels = [this](int s) {
        const auto w = static_cast<std::uint64_t>(s >= 0 ? std::uint64_t(sliceWidth()) << s : sliceWidth() >> -s);
        const auto h = static_cast<std::uint64_t>(s >= 0 ? std::uint64_t(sliceHeight()) << s : sliceHeight() >> -s);
        return w * h;
    };
    const std::uint64_t freeKB = availableMemoryKB();
    while (freeKB > 0 && shift > -30 && pixels(shift) > 0 && freeKB < pixels(shift) * 4 / 1024)
        --shift;
    if (shift != before) {
        const QSignalBlocker blocker(m_state.scaleShift);
        m_state.scaleShift.set(shift);
        messageBoxWarning(WindowHost::instance(), QStringLiteral("Memory Warning"),
                          QStringLiteral("Not enough memory available"), MsgOk, MsgOk);
    }
    m_rendered = false;
    m_barViewHeight = imageHeight();
    m_colorBar.updateColorBarSize(imageWidth(), imageHeight(), statusBarHeight());
    m_dimBox.updateImage(m_state.scaleShift.value());
    emit signalImageChanged();
}

int Renderer2D::statusBarHeight() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    // With every switch off the strip still carries the slice number, the
    // product text and the scale bar.
    return m_statusBar.shown.value() && imageWidth() > 99 ? 70 : 0;
}

bool Renderer2D::colorBarFits()
{
    if (!m_colorBar.isShown() || !m_contour.isShown() || !m_contour.hasColorField())
        return false;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QImage& bar = m_colorBar.image();
    return m_colorBar.align.value() >= 2 ? imageWidth() >= bar.width() : imageHeight() >= bar.height();
}

std::array<int, 3> Renderer2D::sliceToVoxel(int h, int v) const
{
    const int s = m_state.slice.value() - 1;
    switch (m_state.direction.value()) {
    case 0:
        return {s, h, v};
    case 1:
        return {h, s, v};
    default:
        return {h, v, s};
    }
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

namespace {

constexpr QRgb highlight = 0xff00e6ffu;  // (0, 230, 255)

QRgb tint(QRgb old)
{
    const auto mix = [](int high, int low) { return static_cast<int>(0.75f * high + 0.25f * low); };
    return qRgb(mix(qRed(highlight), qRed(old)), mix(qGreen(highlight), qGreen(old)),
                mix(qBlue(highlight), qBlue(old)));
}

// In-plane (h, v) of a structure voxel in the slice of this direction and
// layer; false when it lies in another slice.
bool inSlice(const std::array<std::int32_t, 3>& voxel, int direction, int layer, int& h, int& v)
{
    const int normal = sliceAxis(direction, 0);
    if (voxel[normal] != layer)
        return false;
    h = voxel[sliceAxis(direction, 1)];
    v = voxel[sliceAxis(direction, 2)];
    return true;
}

// Threads for a picture of w x h pixels: the preferences' count, but at
// least 32768 pixels each (a twentieth of a millisecond of work), eight
// times fewer where every pixel reads its own cache line (rows across the
// memory order). Below that a thread's start and the wait for its last block
// cost more than it saves, and on a busy machine every extra thread is one
// more the system can hold back in the middle of a block
// (view2d_slice_benchmark).
int pictureThreads(int w, int h, bool strided = false)
{
    const std::int64_t pixelsPerThread = strided ? 4096 : 32768;
    const std::int64_t pixels = std::int64_t(std::max(w, 0)) * std::max(h, 0);
    return static_cast<int>(std::clamp<std::int64_t>(pixels / pixelsPerThread, 1, getNumberOfThreads()));
}

}  // namespace

void Renderer2D::markSelection(QRgb* const* rows, int w, int h, int layer) const
{
    if (!m_vg)
        return;
    const int direction = std::clamp(m_state.direction.value(), 0, 2);
    const TS& ts = TS::instance();
    for (const auto& voxel : ts.selectedVoxels) {
        int ih = 0;
        int iv = 0;
        // A stale selection may name voxels of an earlier, larger structure.
        if (!inSlice(voxel, direction, layer, ih, iv) || ih < 0 || iv < 0 || ih >= w || iv >= h)
            continue;
        QRgb& pixel = rows[h - iv - 1][ih];
        pixel = tint(pixel);
    }
    if (ts.getTADState() != 0 || ts.selectedTadObjects.empty())
        return;
    const std::vector<BaseTAD*> objects = ts.getTADObjects();
    const double length = m_voxelLength;
    const Domain* domain = ts.getDomain();
    const Vec3<double> origin = domain ? domain->origin : Vec3<double>();
    for (int iv = 0; iv < h; ++iv)
        for (int ih = 0; ih < w; ++ih) {
            const std::array<int, 3> voxel = sliceToVoxel(ih, iv);
            const Vec3<double> centre((voxel[0] + 0.5) * length + origin[0], (voxel[1] + 0.5) * length + origin[1],
                              (voxel[2] + 0.5) * length + origin[2]);
            // Each selected object that holds the centre tints once more, so
            // overlapping selections show brighter.
            for (std::uint64_t index : ts.selectedTadObjects) {
                if (index >= objects.size() || !objects[index] || !objects[index]->contains(centre))
                    continue;
                QRgb& pixel = rows[h - iv - 1][ih];
                pixel = tint(pixel);
            }
        }
}

std::vector<LegendRow> Renderer2D::legendRows() const
{
    std::vector<LegendRow> rows{{QStringLiteral("Material Information:"), std::nullopt}};
    if (!m_vg)
        return rows;
    const TSColors& colors = ColorOptions::instance().colors;
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    for (int id = 0; id < 16; ++id) {
        if (m_vg->voxelCount(id) == 0)
            continue;
        QString text = QStringLiteral("ID ") + twoDigitNumber(id) + QStringLiteral(": ")
                       + TS::instance().getConstituentMaterial(id).name();
        if (!visibility.isVisible(id))
            text += QStringLiteral(" [invis.]");
        rows.push_back({text, QColor(colors.getMaterialColor(id, 0), colors.getMaterialColor(id, 1),
                                     colors.getMaterialColor(id, 2))});
    }
    return rows;
}

struct Renderer2D::StripFonts
{
    StripFonts()
        : font(QStringLiteral("Arial"), 8), metrics(font), product(largestProductFont()), pm(product),
          rest(QStringLiteral("aro ") + QString::fromStdString(releaseName(PresentRelease))),
          textWidth(pm.horizontalAdvance(first + rest)), g(pm.boundingRect(QLatin1Char('G')))
    {
    }
    static QFont largestProductFont()
    {
        QFont product(QStringLiteral("Helvetica"), 30);
        while (product.pointSize() > 1 && QFontMetrics(product).height() > 70)
            product.setPointSize(product.pointSize() - 1);
        return product;
    }
    // Widths by text: the strip measures the same pieces picture after
    // picture, and shaping a text costs more than drawing the strip.
    int width(const QString& text)
    {
        const auto found = widths.constFind(text);
        if (found != widths.cend())
            return *found;
        if (widths.size() >= 512)
            widths.clear();
        const int measured = metrics.horizontalAdvance(text);
        widths.insert(text, measured);
        return measured;
    }
    const QFont font;
    const QFontMetrics metrics;
    const QFont product;
    const QFontMetrics pm;
    const QString first = QStringLiteral("Tess");
    const QString rest;
    const int textWidth;
    const QRect g;
    // The process's user does not change; its look-up reads the user data base.
    const QString user = QString::fromStdString(userName());
    const QString host = QString::fromStdString(hostName());
    // Digits of one advance that kern with nothing around them: a number's
    // digits then do not change the width of a text, and the slice and
    // depth numbers are measured as zeros, so a new slice finds its widths.
    const bool uniformDigits = digitsKeepWidths(font);
    static bool digitsKeepWidths(const QFont& font)
    {
        const QFontMetricsF m(font);
        const QString around = QStringLiteral("0123456789 -");
        const qreal digit = m.horizontalAdvance(QStringLiteral("0"));
        for (int i = 0; i < 10; ++i)
            if (m.horizontalAdvance(QString(around[i])) != digit)
                return false;
        for (const QChar a : around)
            for (const QChar b : around)
                if (m.horizontalAdvance(QString(a) + b) != m.horizontalAdvance(QString(a)) + m.horizontalAdvance(QString(b)))
                    return false;
        return true;
    }
    QString zeroDigits(QString number) const
    {
        if (uniformDigits)
            for (QChar& c : number)
                if (c.isDigit())
                    c = QLatin1Char('0');
        return number;
    }
    QHash<QString, int> widths;
    // The date line of the second it was made for.
    qint64 dateSecond = std::numeric_limits<qint64>::min();
    QString date;
};

// Where the strip's pieces go; drawing follows it.
struct Renderer2D::StripLayout
{
    QString user;
    bool userDrawn = false;
    QString date;
    bool dateDrawn = false;
    QString line;
    int lineWidth = 0;
    bool box = false;
    QPoint boxAt;
    bool product = false;
    QPoint productAt;
};

Renderer2D::StripLayout Renderer2D::stripLayout(int imageWidth, int w)
{
    // Font look-ups cost more than the strip's drawing: once per renderer.
    if (!m_stripFonts)
        m_stripFonts = std::make_unique<StripFonts>();
    StripFonts& fonts = *m_stripFonts;
    const auto width = [&fonts](const QString& text) { return fonts.width(text); };
    StripLayout layout;
    int left = 0;
    if (m_statusBar.userInfoShown.value()) {
        QString organization = QCoreApplication::organizationName();
        if (organization.isEmpty())
            organization = fonts.host;
        layout.user = fonts.user + QStringLiteral(", ") + organization;
        layout.userDrawn = imageWidth >= width(layout.user) + 2;
        left = width(layout.user) + 2;
    }
    if (m_statusBar.dateInfoShown.value()) {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (second != fonts.dateSecond) {
            const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
            fonts.date = now.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral("  ")
                         + now.toString(QStringLiteral("hh:mm:ss"));
            fonts.dateSecond = second;
        }
        layout.date = fonts.date;
        layout.dateDrawn = w >= width(layout.date) + 2;
        left = std::max(left, width(layout.date) + 2);
    }
    // The third line grows while its pieces fit; after the first piece that
    // does not, nothing more is added. measured is the line with its numbers
    // as the fonts measure them.
    QString& line = layout.line;
    QString measured;
    bool full = false;
    const auto extend = [&](const QString& piece, const QString& measuredPiece) {
        if (full)
            return;
        if (w < width(measured + measuredPiece) + 2) {
            full = true;
            return;
        }
        line += piece;
        measured += measuredPiece;
    };
    const auto numbered = [&](const QString& label, int value) {
        const QString number = QString::number(value).rightJustified(3);
        extend(label + number, label + fonts.zeroDigits(number));
    };
    const int direction = std::clamp(m_state.direction.value(), 0, 2);
    if (m_statusBar.directionInfoShown.value()) {
        const QString piece = QStringLiteral("Direction: ") + QLatin1Char("XYZ"[direction]);
        extend(piece, piece);
    }
    numbered(QStringLiteral("   Slice: "), m_state.slice.value());
    if (m_statusBar.depthInfoShown.value())
        numbered(QStringLiteral("   Depth: "), m_structure.depth.value());
    if (!TS::instance().getStructureFileName().isEmpty() && m_statusBar.structureTitleShown.value()) {
        const QString piece = QStringLiteral("   Structure: ") + TS::instance().getTitle();
        extend(piece, piece);
    }
    const int lineWidth = width(measured);
    layout.lineWidth = lineWidth;
    left = std::max(left, lineWidth + 2) + 4;

    // Dimension box at the right end, then the product text between.
    int rightLimit = imageWidth;
    const bool box = m_dimBox.isShown();
    if (box) {
        const QImage& picture = m_dimBox.image();
        const int x = imageWidth - 16 - picture.width();
        if (x < left + 2)
            return layout;
        layout.box = true;
        layout.boxAt = QPoint(x, (70 - picture.height()) / 2);
        rightLimit = imageWidth - (picture.width() + 20);
    }
    const int textWidth = fonts.textWidth;
    int x = rightLimit - textWidth;
    if (x - left < 4)
        return layout;
    const bool userOn = m_statusBar.userInfoShown.value();
    const bool dateOn = m_statusBar.dateInfoShown.value();
    if ((userOn && box) || (dateOn && box) || (!userOn && !dateOn && !box)) {
        const int centred = (w - textWidth) / 2;
        x = centred >= left ? centred : (left + x) / 2;
    } else if (!userOn && !dateOn && box) {
        x = 2;
    }
    x = std::max(x, lineWidth + 20);
    const QRect& g = fonts.g;
    layout.product = true;
    layout.productAt = QPoint(x, g.bottom() + (g.top() - g.bottom() + 69) / 2 - g.top() + 1);
    return layout;
}

void Renderer2D::paintStrip(QPainter& p, const StripLayout& layout, bool fixedPieces, bool line)
{
    const StripFonts& fonts = *m_stripFonts;
    p.setPen(Qt::white);
    p.setFont(fonts.font);
    if (fixedPieces && layout.userDrawn)
        p.drawText(2, 20, layout.user);
    if (fixedPieces && layout.dateDrawn)
        p.drawText(2, 38, layout.date);
    if (line)
        p.drawText(2, 64, layout.line);
    if (!fixedPieces)
        return;
    if (layout.box)
        p.drawImage(layout.boxAt, m_dimBox.image());
    if (!layout.product)
        return;
    p.setFont(fonts.product);
    p.setPen(QColor(199, 45, 38));
    p.drawText(layout.productAt, fonts.first);
    p.setPen(QColor(150, 150, 154));
    p.drawText(layout.productAt + QPoint(fonts.pm.horizontalAdvance(fonts.first), 0), fonts.rest);
}

bool Renderer2D::drawStatusStrip(QImage& image, int w, const QPoint& origin)
{
    const StripLayout layout = stripLayout(image.width(), w);
    QPainter p(&image);
    p.translate(origin);
    paintStrip(p, layout, true, true);
    return true;
}

void Renderer2D::drawCachedStrip(QImage& image, int w, const QPoint& origin)
{
    const StripLayout layout = stripLayout(image.width(), w);
    // The pieces other than the third line are kept as a picture: the line
    // never reaches them, so drawing it afterwards gives the same pixels.
    QString key = QString::number(image.width()) + QLatin1Char('/') + QString::number(w) + QLatin1Char('/')
                  + QString::number(layout.lineWidth) + QLatin1Char('/') + QString::number(int(layout.userDrawn))
                  + QString::number(int(layout.dateDrawn)) + QLatin1Char('/') + QString::number(int(layout.box))
                  + QString::number(int(layout.product)) + QLatin1Char('/') + QString::number(layout.productAt.x())
                  + QLatin1Char('/') + QString::number(layout.boxAt.x()) + QLatin1Char('/')
                  + QString::number(layout.box ? m_dimBox.image().cacheKey() : 0) + QLatin1Char('\x1f') + layout.user
                  + QLatin1Char('\x1f') + layout.date;
    const int rows = std::min(70, image.height() - origin.y());
    if (rows <= 0)
        return;
    bool unchanged = m_stripInPicture && m_stripInPictureAt == origin;
    if (key != m_stripCacheKey || m_stripCache.size() != QSize(image.width(), rows)) {
        m_stripCache = QImage(image.width(), rows, QImage::Format_RGB32);
        m_stripCache.fill(0u);
        QPainter cache(&m_stripCache);
        paintStrip(cache, layout, true, false);
        m_stripCacheKey = key;
        unchanged = false;
    }
    // When the picture holds the kept strip with the last line already, only
    // the rows that line can reach are put back, and the first row, which
    // the outline of a selected voxel on the slice's lower edge reaches.
    const int lineTop = unchanged ? std::clamp(64 - m_stripFonts->metrics.height() - 2, 1, rows) : 1;
    const auto bytes = static_cast<std::size_t>(image.width()) * sizeof(QRgb);
    for (int y = 0; y < rows; y = y == 0 ? lineTop : y + 1)
        std::memcpy(image.scanLine(origin.y() + y), m_stripCache.constScanLine(y), bytes);
    m_stripInPicture = true;
    m_stripInPictureAt = origin;
    QPainter p(&image);
    p.translate(origin);
    paintStrip(p, layout, false, true);
}

void Renderer2D::fillSlice(QRgb* const* rows, int w, int h, int direction, int layer, bool flatShown,
                           const QRgb* flat, bool depthShown, const std::function<void()>& alongside,
                           const std::function<void()>& apart)
{
    const TSColors& colors = ColorOptions::instance().colors;
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    const QRgb background = qRgb(colors.getBackgroundRed(), colors.getBackgroundGreen(), colors.getBackgroundBlue());
    ContourSlice field;
    const bool fieldShown = m_contour.isShown() && m_contour.hasColorField()
                            && m_contour.prepareContourSlice(direction, layer + 1, field);
    if (fieldShown)
        field.prepareRows(background);
    // The field shows through pores and hidden materials.
    bool visible[16];
    bool needsField[16];
    for (int id = 0; id < 16; ++id) {
        visible[id] = (flatShown || depthShown) && visibility.isVisible(id);
        needsField[id] = fieldShown && !visible[id];
    }
    const int a = sliceAxis(direction, 0);
    const int ah = sliceAxis(direction, 1);
    const int av = sliceAxis(direction, 2);
    // The packed grid read directly: per row one base index and the stride
    // of the horizontal axis; the voxel's nibble is chosen by the parity of
    // its x.
    const unsigned char* data = m_vg->data();
    const std::int64_t strides[3] = {1, m_vg->rowStride(), m_vg->planeStride()};
    const std::int64_t step = strides[ah];
    const bool needIds = fieldShown || flatShown;
    // The colours of both voxels of a byte, for rows along x: a row's field
    // colours are written first, then each byte puts the colours of its
    // shown materials over them, both with one store where both are shown.
    const bool pairsReady = needIds && ah == 0 && !depthShown;
    // One 64-bit store writes the low voxel's pixel first only on little-endian machines.
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t pairs[256];
    // Over a row of field colours a byte keeps the field's pixel where its
    // voxel takes the field and puts the material's elsewhere:
    // pixels = (pixels & keep) | put, without a branch.
    std::uint64_t keep[256];
    std::uint64_t put[256];
    if (pairsReady)
        for (int byte = 0; byte < 256; ++byte) {
            const int low = byte & 0x0F;
            const int high = byte >> 4;
            const auto colour = [&](int id) -> std::uint64_t { return (flatShown ? flat[id] : background) | 0xff000000u; };
            pairs[byte] = colour(low) | colour(high) << 32;
            const std::uint64_t lowKept = needsField[low] ? 0xFFFFFFFFu : 0u;
            const std::uint64_t highKept = needsField[high] ? 0xFFFFFFFF00000000u : 0u;
            keep[byte] = lowKept | highKept;
            put[byte] = (pairs[byte] & ~keep[byte]) | 0xff000000ff000000u;
        }
    const bool rowsApart = fieldShown && !pairsReady;
    // A picture filled on several threads takes one more for apart.
    const int rowThreads = pictureThreads(w, h, ah != 0);
    const int threads = rowThreads > 1 && apart ? rowThreads + 1 : rowThreads;
    if (rowsApart)
        m_fieldRow.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(threads));
    // Row iv of the slice, counted upwards; fieldRow takes the field's
    // colours of a row not along x.
    const auto fillRow = [&](int iv, bool nextInBlock, QRgb* fieldRow) {
        const int row = h - 1 - iv;
        int p[3];
        p[a] = layer;
        p[av] = iv;
        p[ah] = 0;
        const std::int64_t base = p[0] + p[1] * strides[1] + p[2] * strides[2];
        QRgb* out = rows[row];
        if (!needIds) {
            // Depth shading alone: its pixels are in place already.
            if (!depthShown)
                std::fill_n(out, w, background);
            for (int i = 0; i < w; ++i)
                out[i] |= 0xff000000u;
            return;
        }
        if (pairsReady) {
            // Rows along x start on a byte: the strides are even.
            const unsigned char* bytes = data + (base >> 1);
            const int pairCount = w / 2;
            if (fieldShown && !field.lineValues) {
                // Field and materials in one pass: a pixel is stored once.
                if (nextInBlock)
                    field.prefetchRow(iv + 1, w);
                field.colourRowUnder(iv, out, w, bytes, keep, put);
            } else if (fieldShown) {
                // The darkened field's row first, then each byte puts its
                // shown materials over it without a branch.
                if (nextInBlock)
                    field.prefetchRow(iv + 1, w);
                field.colourRow(iv, out, w);
                for (int b = 0; b < pairCount; ++b) {
                    const unsigned char byte = bytes[b];
                    std::uint64_t pixels;
                    std::memcpy(&pixels, out + 2 * b, sizeof pixels);
                    pixels = (pixels & keep[byte]) | put[byte];
                    std::memcpy(out + 2 * b, &pixels, sizeof pixels);
                }
            } else {
                for (int b = 0; b < pairCount; ++b)
                    std::memcpy(out + 2 * b, &pairs[bytes[b]], sizeof(std::uint64_t));
            }
            if (w & 1) {
                const int id = bytes[pairCount] & 0x0F;
                out[w - 1] = needsField[id] ? out[w - 1] | 0xff000000u : static_cast<QRgb>(pairs[id]);
            }
            return;
        }
        if (fieldShown)
            field.colourRow(iv, fieldRow, w);
        for (int i = 0; i < w; ++i) {
            const std::int64_t index = base + i * step;
            // Across the memory order each voxel its own cache line: asked
            // for a few ahead (a sixth less time normal to x,
            // view2d_slice_benchmark).
            if (i + 24 < w)
                __builtin_prefetch(data + ((index + 24 * step) >> 1));
            const int x = ah == 0 ? i : p[0];
            const unsigned char byte = data[index >> 1];
            const int id = (x & 1) ? byte >> 4 : byte & 0x0F;
            QRgb pixel = flatShown ? flat[id] : depthShown ? out[i] : background;
            if (needsField[id])
                pixel = fieldRow[i];
            out[i] = pixel | 0xff000000u;
        }
    };
    // Rows go to the threads in blocks of about 4096 pixels, so a thread the
    // system holds back delays one block, not a share of the picture.
    const int blockRows = std::max(1, 4096 / w);
    const int rowBlocks = (h + blockRows - 1) / blockRows;
    // apart is block 0, so it is the first taken.
    const int firstRowBlock = apart ? 1 : 0;
    const PictureWorkers::Body fillBlock = [&](int block, int slot) {
        if (block < firstRowBlock) {
            apart();
            return;
        }
        const int first = (block - firstRowBlock) * blockRows;
        const int end = std::min(h, first + blockRows);
        QRgb* const fieldRow = rowsApart ? m_fieldRow.data() + static_cast<std::size_t>(w) * slot : nullptr;
        // A block's first field row is asked for before its pass, each
        // further one during the pass of the row below.
        if (fieldShown)
            field.prefetchRow(first, w);
        // Upwards in v, so that the field's and the grid's rows are read in
        // ascending addresses, the order the hardware prefetcher follows best.
        for (int iv = first; iv < end; ++iv)
            fillRow(iv, iv + 1 < end, fieldRow);
    };
    PictureWorkers::run(rowBlocks + firstRowBlock, threads, fillBlock, alongside);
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
    const QRgb background = qRgb(colors.getBackgroundRed(), colors.getBackgroundGreen(), colors.getBackgroundBlue());
    const int shift = m_state.scaleShift.value();

    // Without depth shading a material is one colour: one table lookup a
    // voxel in the same pass as the field.
    QRgb flat[16];
    const bool structureShown = m_structure.isShown();
    const bool flatShown = structureShown && m_structure.flatColours(direction, layer, flat);
    const bool depthShown = structureShown && !flatShown;
    // Unzoomed, the slice goes straight into the picture's rows; otherwise
    // through the slice buffer, which stays between pictures so a new slice
    // of the same size touches no fresh pages.
    const bool intoPicture = shift == 0 && !depthShown;
    std::vector<QRgb>& buffer = m_sliceBuffer;
    try {
        if (!intoPicture) {
            buffer.assign(static_cast<std::size_t>(w) * h, background);
            if (depthShown)
                m_structure.fillEMImage(buffer.data(), direction, layer);
        }
        m_rows.resize(static_cast<std::size_t>(h));
    } catch (const std::bad_alloc&) {
        m_sliceBuffer = std::vector<QRgb>();
        m_rows = std::vector<QRgb*>();
        m_rendered = true;
        messageBoxCritical(
            WindowHost::instance(), QStringLiteral("Not enough memory"),
            QStringLiteral("Could not allocate enough memory for 2D Visualisation.\nAttention: most likely some "
                           "memory could not be freed and\nthe Visualization will not work correctly even for "
                           "smaller objects.\n\nIt is advisable to restart Tessaro."),
            MsgOk, MsgOk);
        return m_hasImage ? &m_image : nullptr;
    }

    const int width = imageWidth();
    const int height = imageHeight();
    const int strip = statusBarHeight();
    const bool barFits = colorBarFits();
    const int align = std::clamp(m_colorBar.align.value(), 0, 3);
    const QSize bar = barFits ? m_colorBar.image().size() : QSize(0, 0);
    const bool withText = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const bool legendShown = withText && m_materialLegend.isShown();
    QImage legend;
    if (legendShown)
        legend = m_materialLegend.image(legendRows(), m_colorBar, m_colorBar.labelTextSize());
    const int legendWidth = legendShown ? legend.width() + 4 : 0;

    QPoint barOrigin = align == 1 ? QPoint(width, 0) : align == 3 ? QPoint(0, height) : QPoint(0, 0);
    barOrigin.rx() += legendWidth;
    m_colorBar.position = barOrigin;
    m_statusBar.origin = QPoint(0, height + (barFits && align > 1 ? bar.height() : 0));
    m_imageOffset = QPoint((barFits && align == 0 ? bar.width() : 0) + legendWidth,
                           barFits && align == 2 ? bar.height() : 0);
    m_materialLegend.position = QPoint(0, 0);
    m_materialLegend.updateColorBarSize(legendWidth, height + (barFits && align > 1 ? bar.height() : 0), strip);

    // The picture of the last request is reused when the size stays, so a
    // slice change allocates nothing.
    const QSize composedSize(width + (align < 2 ? bar.width() : 0) + legendWidth,
                             height + (align >= 2 ? bar.height() : 0) + strip);
    if (!m_hasImage || m_image.size() != composedSize || m_image.format() != QImage::Format_RGB32) {
        QImage fresh(composedSize, QImage::Format_RGB32);
        if (fresh.isNull()) {
            messageBoxCritical(WindowHost::instance(), QStringLiteral("Out of Memory"),
                               QStringLiteral("Could not allocate enough memory"), MsgOk, MsgOk);
            const QSignalBlocker blocker(m_state.scaleShift);
            m_state.scaleShift.set(shift - 1);
            m_rendered = true;
            return m_hasImage ? &m_image : nullptr;
        }
        m_image = fresh;
        m_hasImage = true;
        m_stripInPicture = false;
    }
    QImage& image = m_image;
    const bool flipped = m_state.orientation.value() == 1;
    const QPoint offset = m_imageOffset;
    // Detached once here, not per row.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const auto line = [bits, bytesPerLine](int y) { return reinterpret_cast<QRgb*>(bits + bytesPerLine * y); };
    // On a strip nothing else has drawn on the kept picture serves; it
    // covers the strip's rows whole.
    const bool overlaysInStrip = m_arrows.isShown() || m_tensors.isShown()
                                 || (m_contour.isShown() && m_contour.showNumbers.value());
    const bool keptStrip = strip > 0 && m_statusBar.origin.x() == 0 && !overlaysInStrip;
    if (!keptStrip)
        m_stripInPicture = false;
    // Black around the slice only: the slice covers its own rectangle, from
    // the buffer or directly, and the kept strip its rows.
    const int composedWidth = composedSize.width();
    const int blackRows = keptStrip ? std::min(composedSize.height(), m_statusBar.origin.y()) : composedSize.height();
    for (int y = 0; y < blackRows; ++y) {
        QRgb* l = line(y);
        if (y < offset.y() || y >= offset.y() + height) {
            std::fill_n(l, composedWidth, 0u);
            continue;
        }
        std::fill_n(l, offset.x(), 0u);
        std::fill(l + offset.x() + width, l + composedWidth, 0u);
    }
    if (intoPicture) {
        for (int row = 0; row < h; ++row)
            m_rows[static_cast<std::size_t>(row)] = line((flipped ? h - 1 - row : row) + offset.y()) + offset.x();
    } else {
        for (int row = 0; row < h; ++row)
            m_rows[static_cast<std::size_t>(row)] = buffer.data() + static_cast<std::size_t>(row) * w;
    }
    // The strip and the colour bar lie apart from the slice and from each
    // other: they are drawn while the slice is filled, where nothing drawn
    // after the slice reaches them (the outline of a selected voxel on the
    // slice's edge, the overlays, the dimension box over the slice). The
    // strip's text stays on this thread, with its fonts; the bar is a block
    // of its own, painted through a second image header over the same
    // pixels, as one image takes one painter at a time.
    const bool overlaysShown = m_arrows.isShown() || m_tensors.isShown()
                               || (m_contour.isShown() && m_contour.showNumbers.value() && m_contour.hasColorField());
    const bool frameAlongside = TS::instance().selectedVoxels.empty() && !overlaysShown
                                && (strip > 0 || !m_dimBox.isShown());
    bool stripDrawn = false;
    const auto drawStrip = [&] {
        if (keptStrip) {
            drawCachedStrip(image, width, m_statusBar.origin);
            stripDrawn = true;
        } else if (strip > 0) {
            stripDrawn = drawStatusStrip(image, width, m_statusBar.origin);
        } else if (m_dimBox.isShown()) {
            drawDimBox2D(m_dimBox, image, m_imageRect);
        }
    };
    const auto drawBar = [&] {
        QImage pixels(bits, image.width(), image.height(), bytesPerLine, image.format());
        m_colorBar.drawOnSlice(pixels);
    };
    // A bar beside the picture spans the height it was last given, which
    // a picture made smaller for want of memory leaves behind: then it may
    // reach into the strip and comes after it.
    const bool barApart = frameAlongside && barFits && (strip == 0 || align >= 2 || m_barViewHeight <= height);
    fillSlice(m_rows.data(), w, h, direction, layer, flatShown, flat, depthShown,
              frameAlongside ? std::function<void()>(drawStrip) : std::function<void()>(),
              barApart ? std::function<void()>(drawBar) : std::function<void()>());
    markSelection(m_rows.data(), w, h, layer);

    if (!intoPicture) {
        const auto back = [shift](int pixel) { return shift >= 0 ? pixel >> shift : pixel << -shift; };
        // The buffer column of every picture column, once.
        std::vector<int>& columns = m_columnIndex;
        columns.resize(static_cast<std::size_t>(std::max(width, 0)));
        for (int x = 0; x < width; ++x)
            columns[static_cast<std::size_t>(x)] = std::clamp(back(x), 0, w - 1);
        const bool sameColumns = shift == 0 && width <= w;
        const int blockRows = std::max(1, 4096 / std::max(width, 1));
        const int blocks = (height + blockRows - 1) / blockRows;
        PictureWorkers::run(blocks, pictureThreads(width, height), [&](int block, int) {
            for (int y = block * blockRows; y < std::min(height, (block + 1) * blockRows); ++y) {
                const int row = flipped ? back(height - 1) - back(y) : back(y);
                QRgb* target = line(y + offset.y()) + offset.x();
                const QRgb* source = buffer.data() + static_cast<std::size_t>(std::clamp(row, 0, h - 1)) * w;
                if (sameColumns) {
                    std::copy_n(source, width, target);
                } else {
                    for (int x = 0; x < width; ++x)
                        target[x] = source[columns[static_cast<std::size_t>(x)]];
                }
            }
        });
    }

    // Outline the selected voxels of this slice.
    if (!TS::instance().selectedVoxels.empty()) {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 0));
        p.translate(m_imageOffset);
        const double scale = shift >= 0 ? double(1 << shift) : 1.0 / double(1 << -shift);
        p.scale(scale, scale);
        for (const auto& voxel : TS::instance().selectedVoxels) {
            int ih = 0;
            int iv = 0;
            if (!inSlice(voxel, direction, layer, ih, iv) || ih < 0 || iv < 0 || ih >= w || iv >= h)
                continue;
            p.drawRect(QRectF(ih, flipped ? iv : h - iv - 1, 1, 1));
        }
    }
    m_imageRect = QRect(m_imageOffset, QSize(width, height));

    // Overlays on the composed picture. direct: the rows follow the vertical
    // axis upwards, which Orientation 1 gives.
    const bool direct = flipped;
    if (m_arrows.isShown()) {
        // Values the arrows adjust while drawing must not ask for a new image.
        const QSignalBlocker blocker(m_arrows);
        drawArrows2D(m_arrows, image, m_imageRect, direct, direction, layer + 1);
    }
    if (m_tensors.isShown())
        paintTensorGlyphs2D(m_tensors, image, m_imageRect, direct, direction, layer + 1);
    if (m_contour.isShown() && m_contour.showNumbers.value() && m_contour.hasColorField())
        drawContourNumbers(m_contour, image, m_imageRect, direct, direction, layer + 1);
    if (!frameAlongside)
        drawStrip();
    if (barFits && !barApart)
        m_colorBar.drawOnSlice(image);
    if (legendShown)
        m_materialLegend.drawOnSlice(image, legend, m_colorBar);
    if (withText && m_logo.isShown())
        m_logo.draw(image, stripDrawn, 1.0 / 3.0, 1.0 / 3.0, false);

    m_rendered = true;
    return &m_image;
}

}  // namespace tessaro
