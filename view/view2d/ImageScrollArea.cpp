/*
 * Shows the rendered slice in a scrollable label and turns mouse and wheel input into zooming,
 * measuring, selecting and editing. ImageScrollArea fetches the picture from Renderer2D, puts it
 * into a label made with the first picture, and emits wheel steps as signals. The label maps
 * pixels to voxels through the renderer's offset, picture size and orientation, and its mode
 * decides what a click does: 0 zooms or measures, 1 selects voxels, 2 selects objects, 3 edits.
 * Press, move and release share the pressed flag, the line ends, the saved pixmap and the stroke.
 * An edit passes its voxels to a command through the current settings.
 */
#include "view/view2d/ImageScrollArea.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/startup/SettingsStore.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "view/view2d/Renderer2D.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessaro {

// The dialog just collects input: the caller reads the box and the text after OK and sets the
// voxel length through setVoxelLengthFromLine.
LineMarkDialog::LineMarkDialog(const QString& title, double voxels, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Length of the marked Line [voxels]"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("%1").arg(voxels, 0, 'e', 3), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Length of the marked Line corresponding\nto the current Voxel Length [m]"),
                               this),
                    1, 0);
    grid->addWidget(
        new QLabel(QStringLiteral("%1").arg(voxels * TS::instance().getVoxelLength(), 0, 'e', 3), this), 1, 1);
    m_check = new QCheckBox(QStringLiteral("Set Voxel Length according to the\nLength of the marked Line [m]"), this);
    m_edit = new QLineEdit(this);
    m_edit->setEnabled(false);
    connect(m_check, &QCheckBox::toggled, m_edit, &QLineEdit::setEnabled);
    grid->addWidget(m_check, 2, 0);
    grid->addWidget(m_edit, 2, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
}

bool LineMarkDialog::setVoxelLengthChecked() const
{
    return m_check->isChecked();
}

QString LineMarkDialog::lengthText() const
{
    return m_edit->text();
}

// Divides the entered length by the voxels it spans: 1e-4 over 50 voxels sets a voxel length of
// 2e-6. On false nothing has been changed.
bool setVoxelLengthFromLine(double voxels, const QString& text)
{
    bool ok = false;
    const double length = text.trimmed().toDouble(&ok);
    // The comparisons are written as !(x > 0.0) so that NaN fails them too, and a line of 0 voxels
    // is turned away before the division.
    if (!ok || !(length > 0.0) || !std::isfinite(length) || !(voxels > 0.0))
        return false;
    TS::instance().setVoxelLength(length / voxels);
    return true;
}

namespace {

int extentOf(const VG& vg, int axis)
{
    return axis == 0 ? vg.nx() : axis == 1 ? vg.ny() : vg.nz();
}

// Without a structure no voxel is inside, so callers need no null test of their own.
bool insideStructure(const std::array<int, 3>& voxel)
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return false;
    for (int a = 0; a < 3; ++a)
        if (voxel[a] < 0 || voxel[a] >= extentOf(*vg, a))
            return false;
    return true;
}

// Half away from zero.
int roundHalfAway(double value)
{
    // 2.5 gives 3 and -2.5 gives -3; a plain floor(value + 0.5) would give -2 for the second.
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

}  // namespace

ImageLabel::ImageLabel(ImageScrollArea* area)
    : QLabel(area), m_area(area)
{
    // Mode 3 previews the brush under the cursor while no button is down, and Qt sends such moves
    // only with tracking on.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void ImageLabel::setEditParameters(bool stroke, int sizeX, int sizeY, int sizeZ, bool elliptic)
{
    m_strokeMode = stroke;
    m_brush = {sizeX, sizeY, sizeZ};
    m_elliptic = elliptic;
}

double ImageLabel::lineVoxels(double pixels)
{
    const int shift = Renderer2D::instance().state().scaleShift.value();
    // Shift 2 means 4 pixels a voxel, so 40 pixels are 10 voxels; shift -1 means 2 voxels a pixel,
    // so 40 pixels are 80. Shifting by a negative count is undefined, hence the two cases.
    return shift >= 0 ? pixels / double(1 << shift) : pixels * double(1 << -shift);
}

bool ImageLabel::voxelAt(const QPoint& position, std::array<int, 3>& voxel) const
{
    Renderer2D& r = m_area->renderer();
    if (!r.structure() || r.sliceWidth() <= 0)
        return false;
    const QPoint offset = r.imageOffset();
    // Pixels per voxel, taken from the actual picture; below 1 when several voxels share a pixel.
    const double z = double(r.imageWidth()) / r.sliceWidth();
    const bool flipped = r.state().orientation.value() == 1;
    const double fh = (position.x() - offset.x()) / z;
    // Upwards the pixel's own row counts from the bottom row as 0: from the
    // picture's lower edge it would give the top row of every voxel's band
    // to the voxel above it.
    const double fv =
        flipped ? (position.y() - offset.y()) / z : (r.imageHeight() + offset.y() - 1 - position.y()) / z;
    // Truncation toward zero would fold the first row outside onto 0.
    if (fh < 0.0 || fv < 0.0)
        return false;
    // Not flipped, with a picture 40 pixels high, offset 0 and z = 4, y = 39 gives row 0 and y = 0
    // gives 9.75, so row 9. Positions past the far edges are left for insideStructure to refuse.
    voxel = r.sliceToVoxel(static_cast<int>(fh), static_cast<int>(fv));
    return insideStructure(voxel);
}

bool ImageLabel::insidePicture(const QPoint& p) const
{
    Renderer2D& r = m_area->renderer();
    const QPoint o = r.imageOffset();
    // The right and lower edges are exclusive, so a picture of width 0 contains no point.
    return p.x() >= o.x() && p.y() >= o.y() && p.x() < o.x() + r.imageWidth() && p.y() < o.y() + r.imageHeight();
}

void ImageLabel::selectVoxel(const QPoint& position, Qt::KeyboardModifiers modifiers)
{
    std::array<int, 3> voxel{};
    if (!voxelAt(position, voxel))
        return;
    auto& list = TS::instance().selectedVoxels;
    const std::array<std::int32_t, 3> entry{voxel[0], voxel[1], voxel[2]};
    // A plain click makes this voxel the whole selection, or empties the selection if the voxel
    // was already in it. The modifiers are compared as a whole, so Ctrl with Shift matches no
    // branch and returns without a signal.
    if (modifiers == Qt::NoModifier) {
        const bool was = std::find(list.begin(), list.end(), entry) != list.end();
        list.clear();
        if (!was)
            list.push_back(entry);
    } else if (modifiers == Qt::ControlModifier) {
        list.push_back(entry);
    } else if (modifiers == Qt::AltModifier) {
        // Takes out every equal entry, so a voxel added several times with Ctrl is gone after one
        // Alt click.
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    } else {
        return;
    }
    emit TS::instance().VoxSelectionChanged();
}

void ImageLabel::selectObjects(const QPoint& position, Qt::KeyboardModifiers modifiers)
{
    TS& ts = TS::instance();
    if (ts.getTADState() != 0)
        return;
    std::array<int, 3> voxel{};
    if (!voxelAt(position, voxel))
        return;
    // Objects are tested at the voxel's centre in domain coordinates: index 4 with h = 2 and an
    // origin of 10 gives 4.5 * 2 + 10 = 19.
    const double h = ts.getVoxelLength();
    const Vec3<double> origin = ts.getDomain() ? ts.getDomain()->origin : Vec3<double>();
    const Vec3<double> centre((voxel[0] + 0.5) * h + origin.x, (voxel[1] + 0.5) * h + origin.y,
                              (voxel[2] + 0.5) * h + origin.z);
    const std::vector<BaseTAD*> objects = ts.getTADObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i] || !objects[i]->contains(centre))
            continue;
        // The selection holds positions in the list from getTADObjects, not pointers, so an index
        // has meaning only for that list.
        auto& set = ts.selectedTadObjects;
        if (modifiers == Qt::NoModifier) {
            const bool was = set.count(i) != 0;
            set.clear();
            if (!was)
                set.insert(i);
        } else if (modifiers == Qt::ControlModifier) {
            set.insert(i);
        } else if (modifiers == Qt::AltModifier) {
            set.erase(i);
        } else {
            continue;
        }
        emit ts.TADSelectionChanged();
    }
}

// Returns the in-plane cells the brush covers around a position, for the preview in paintMove.
// Cells below 0 are left out; the far sides are not limited here.
std::vector<QPoint> ImageLabel::brushVoxels(const QPoint& position) const
{
    Renderer2D& r = m_area->renderer();
    std::vector<QPoint> cells;
    if (r.sliceWidth() <= 0)
        return cells;
    const QPoint offset = r.imageOffset();
    const double z = double(r.imageWidth()) / r.sliceWidth();
    const bool flipped = r.state().orientation.value() == 1;
    const int hc = static_cast<int>((position.x() - offset.x()) / z);
    // Not flipped, the row is one more than the voxel's own: paintMove draws each square downwards
    // from the lower edge minus row * z, so the bottom voxels need row 1.
    const int vc = static_cast<int>(
                       (flipped ? position.y() - offset.y() : r.imageHeight() + offset.y() - 1 - position.y()) / z)
                   + (flipped ? 0 : 1);
    const int direction = r.state().direction.value();
    // The brush has a size per grid axis, and the slice shows two of them: y and z for direction
    // 0, x and z for 1, x and y for 2.
    const int bw = direction == 0 ? m_brush[1] : m_brush[0];
    const int bh = direction == 2 ? m_brush[1] : m_brush[2];
    if (!m_elliptic) {
        // Size 3 reaches from the centre - 1 to + 1. Size 4 has no middle cell and reaches from -
        // 1 to + 2.
        for (int v = std::max(vc - (bh - 1) / 2, 0); v <= vc + bh / 2; ++v)
            for (int h = std::max(hc - (bw - 1) / 2, 0); h <= hc + bw / 2; ++h)
                cells.emplace_back(h, v);
    } else {
        // The scan goes about two cells past half the size, a margin that the ellipse test below
        // cuts away.
        const int jw = roundHalfAway(bw / 2.0 + 2);
        const int kh = roundHalfAway(bh / 2.0 + 2);
        // An even size has its middle between two cells. The shift of 0.5 lets the middle rows of
        // a brush 4 wide run from j = -1 to 2, the same span as the rectangle's.
        const double cw = bw % 2 ? 0.0 : 0.5;
        const double ch = bh % 2 ? 0.0 : 0.5;
        for (int k = -kh; k <= kh; ++k)
            for (int j = -jw; j <= jw; ++j) {
                const double a = (j - cw) / (bw / 2.0);
                const double b = (k - ch) / (bh / 2.0);
                if (a * a + b * b <= 1.0 && hc + j >= 0 && vc + k >= 0)
                    cells.emplace_back(hc + j, vc + k);
            }
    }
    return cells;
}

// One position outside the picture rejects the whole stroke before anything is stored. True means
// that the coordinates were stored, even if no command could be run.
bool ImageLabel::applyEdit(const std::vector<QPoint>& positions)
{
    if (positions.empty())
        return false;
    for (const QPoint& p : positions)
        if (!insidePicture(p))
            return false;
    Renderer2D& r = m_area->renderer();
    const QPoint offset = r.imageOffset();
    const bool flipped = r.state().orientation.value() == 1;
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    std::vector<std::int32_t> zs;
    for (const QPoint& p : positions) {
        // Pixel times count over picture size in whole numbers: dividing
        // first rounds 15 / 22 * 22 down to 14.
        const std::int64_t px = p.x() - offset.x();
        const std::int64_t py = flipped ? p.y() - offset.y() : r.imageHeight() + offset.y() - 1 - p.y();
        // insidePicture has passed for each point, so px and py are not negative, the picture
        // sizes are not 0, and the division rounds down to the voxel's index.
        const int h = static_cast<int>(px * r.sliceWidth() / r.imageWidth());
        const int v = static_cast<int>(py * r.sliceHeight() / r.imageHeight());
        const std::array<int, 3> voxel = r.sliceToVoxel(h, v);
        // The settings count voxels from 1, so index 0 is stored as 1.
        xs.push_back(voxel[0] + 1);
        ys.push_back(voxel[1] + 1);
        zs.push_back(voxel[2] + 1);
    }
    SettingsMap& global = SettingsStore::instance().current;
    // The same three keys hold arrays for a stroke and single numbers for a click. The test for an
    // empty list at the top is what makes front() valid.
    if (m_strokeMode) {
        global.put(QStringLiteral("Tessaro:Edit:X"), xs);
        global.put(QStringLiteral("Tessaro:Edit:Y"), ys);
        global.put(QStringLiteral("Tessaro:Edit:Z"), zs);
    } else {
        global.put(QStringLiteral("Tessaro:Edit:X"), xs.front());
        global.put(QStringLiteral("Tessaro:Edit:Y"), ys.front());
        global.put(QStringLiteral("Tessaro:Edit:Z"), zs.front());
    }
    // Without a host window the work ends with the stored coordinates and no command is run.
    if (!WindowHost::instance())
        return true;
    std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Tessaro:Edit"));
    if (!cmd)
        return true;
    // The edited structure keeps the zoom it is painted at.
    r.setKeepZoom(true);
    Cmd::runInGui(*cmd, true);
    r.setKeepZoom(false);
    return true;
}

void ImageLabel::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (m_mode) {
    case 0:
        // Ctrl with the left button starts a measuring line. The pixmap is saved before any
        // drawing, since each move starts from it and a cancelled measurement puts it back.
        if (event->button() == Qt::LeftButton && modifiers == Qt::ControlModifier) {
            m_saved = pixmap();
            m_pressed = true;
            m_lineStart = position;
            m_current = position;
        }
        break;
    case 1:
        selectVoxel(position, modifiers);
        break;
    case 2:
        selectObjects(position, modifiers);
        break;
    case 3:
        // A stroke gathers points until the button is released; without stroke mode the edit runs
        // on the press itself.
        if (m_strokeMode) {
            m_pressed = true;
            m_stroke.push_back(position);
        } else {
            applyEdit({position});
        }
        break;
    default:
        break;
    }
}

void ImageLabel::drawMeasuringLine()
{
    // Starting from the saved picture removes the line of the previous move.
    QPixmap copy = m_saved;
    QPainter p(&copy);
    p.setPen(m_area->measuringColor());
    p.drawLine(m_lineStart, m_current);
    const double dx = m_current.x() - m_lineStart.x();
    const double dy = m_current.y() - m_lineStart.y();
    const double a = std::sqrt(dx * dx + dy * dy);
    p.setFont(QFont(QStringLiteral("Arial"), 12));
    // The limits keep the start of the text off the picture's borders when the cursor is near or
    // beyond them.
    const int tx = std::min(std::max(m_current.x(), 4), copy.width() - 40);
    const int ty = std::min(std::max(m_current.y(), 16), copy.height() - 4);
    p.drawText(tx, ty, QString::number(lineVoxels(a), 'g', 4));
    // Short lines get no angle; the limit is in pixels on screen, not in voxels.
    if (a > 50) {
        const double m = m_area->referenceAngle();
        // Screen y grows downwards, so dy is negated to count angles counterclockwise from the
        // right: a line straight up gives 90, and one straight down gives -90, then 270.
        double o = std::atan2(-dy, dx) * 57.29577951308232;
        if (o < 0)
            o += 360;
        // The angle is counted from the reference direction: 30 against a reference of 90 gives
        // -60, shown as 300.
        double t = o - m;
        if (t < 0)
            t += 360;
        const QRectF square(m_lineStart.x() - a / 2, m_lineStart.y() - a / 2, a, a);
        // drawArc takes its start and span in sixteenths of a degree, positive counterclockwise,
        // which agrees with the negated dy above.
        p.drawArc(square, static_cast<int>(m * 16), static_cast<int>(t * 16));
        const double rad = m / 57.29577951308232;
        p.drawLine(QPointF(m_lineStart), QPointF(m_lineStart.x() + std::cos(rad) * a, m_lineStart.y() - std::sin(rad) * a));
        p.drawText(m_lineStart.x() + 6, m_lineStart.y() - 2, QString::number(t, 'g', 4) + QChar(0x00b0));
    }
    // The painter has to finish with the pixmap before the label takes it.
    p.end();
    setPixmap(copy);
}

void ImageLabel::paintMove(const QPoint& position)
{
    Renderer2D& r = m_area->renderer();
    if (!insidePicture(position) || r.sliceWidth() <= 0)
        return;
    const double z = double(r.imageWidth()) / r.sliceWidth();
    // Brings back a picture without the outlines of the last move; the new ones go onto a copy of
    // it below.
    if (m_area->isVisible())
        m_area->updatePixmap();
    if (m_pressed) {
        // A copy and not a reference, because m_stroke grows below and may move its elements.
        const QPoint last = m_stroke.empty() ? position : m_stroke.back();
        const double dx = position.x() - last.x();
        const double dy = position.y() - last.y();
        const double d = m_stroke.empty() ? 1.0 : std::sqrt(dx * dx + dy * dy);
        // The distance in voxels, d / z taken as d * count / W: exact for a
        // whole number of voxels, where d / z with z rounded can fall short
        // at zooms such as 2/5.
        const double voxels = d * r.sliceWidth() / r.imageWidth();
        // A move of less than one voxel adds no point, and the next move is measured from the same
        // last point, so slow movements still add up.
        if (voxels >= 1.0) {
            // A jump of 3.5 voxels adds points 1, 2 and 3 voxels from the last one, then the
            // position itself. Without them a fast stroke would leave holes.
            if (voxels >= 2.0) {
                // Fill the gap in steps of one voxel, each point measured
                // from the stroke's last point so that no rounding adds up.
                const auto steps = static_cast<std::int64_t>(std::floor(voxels));
                for (std::int64_t s = 1; s <= steps; ++s) {
                    const double f = static_cast<double>(s) / voxels;
                    m_stroke.emplace_back(roundHalfAway(last.x() + dx * f), roundHalfAway(last.y() + dy * f));
                }
            }
            m_stroke.push_back(position);
        }
    }
    QPixmap copy = pixmap();
    if (copy.isNull())
        return;
    QPainter p(&copy);
    p.setPen(Qt::black);
    const QPoint offset = r.imageOffset();
    const bool flipped = r.state().orientation.value() == 1;
    const auto drawBrush = [&](const QPoint& at) {
        for (const QPoint& cell : brushVoxels(at)) {
            const int x = static_cast<int>(cell.x() * z) + offset.x();
            const int y = flipped ? static_cast<int>(cell.y() * z) + offset.y()
                                  : r.imageHeight() + offset.y() - static_cast<int>(cell.y() * z);
            // An outline with a pen of one pixel covers one pixel more than the size given, so z -
            // 1 fills the voxel's z pixels.
            p.drawRect(x, y, static_cast<int>(z) - 1, static_cast<int>(z) - 1);
        }
    };
    // While the button is down the whole stroke is drawn again, as updatePixmap has just replaced
    // the picture that showed it.
    if (m_pressed)
        for (const QPoint& at : m_stroke)
            drawBrush(at);
    else
        drawBrush(position);
    p.end();
    setPixmap(copy);
}

void ImageLabel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (m_mode == 0 && m_pressed) {
        m_current = position;
        drawMeasuringLine();
    } else if (m_mode == 3) {
        m_current = position;
        paintMove(position);
    }
}

void ImageLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (m_mode == 3) {
        if (m_pressed) {
            // The points are cleared whether or not the edit was accepted, so the next press
            // starts a new stroke.
            applyEdit(m_stroke);
            m_stroke.clear();
        }
        m_pressed = false;
        return;
    }
    if (m_mode == 0 && m_pressed) {
        // Lowered before the dialog runs its own event loop, so that mouse moves arriving
        // meanwhile do not draw the line again.
        m_pressed = false;
        m_current = position;
        // A release outside the picture drops the measurement without opening the dialog.
        if (position.x() < 1 || position.x() > m_saved.width() || position.y() < 1 || position.y() > m_saved.height()) {
            logDebug("%s - middle button released outside image\n", "ImageLabel::mouseReleaseEvent()");
            setPixmap(m_saved);
        } else {
            const double dx = position.x() - m_lineStart.x();
            const double dy = position.y() - m_lineStart.y();
            const double voxels = lineVoxels(std::sqrt(dx * dx + dy * dy));
            bool changed = false;
            // A line of length 0 is reported too; no length entered for it
            // can give a voxel length.
            LineMarkDialog dialog(QStringLiteral("Marked Line"), voxels, this);
            if (dialog.exec() == QDialog::Accepted && dialog.setVoxelLengthChecked()) {
                changed = setVoxelLengthFromLine(voxels, dialog.lengthText());
                if (!changed)
                    QMessageBox::warning(this, QStringLiteral("Marked Line"),
                                         QStringLiteral("The voxel length must be a positive number."));
            }
            if (!changed)
                setPixmap(m_saved);
        }
    }
    // The release of a measurement arrives here too; zoomByClick does not zoom for a left button
    // released with Ctrl alone.
    m_area->zoomByClick(event->button(), event->modifiers(), position);
}

ImageScrollArea::ImageScrollArea(QWidget* parent) : ImageScrollArea(Renderer2D::instance(), parent) {}

ImageScrollArea::ImageScrollArea(Renderer2D& renderer, QWidget* parent)
    : QScrollArea(parent), m_renderer(&renderer)
{
    setFrameStyle(QFrame::StyledPanel);
    connect(m_renderer, &Renderer2D::signalImageChanged, this, &ImageScrollArea::slotImageChanged);
    connect(&TS::instance(), &TS::MaterialsChanged, this, &ImageScrollArea::slotImageChanged);
    connect(&TS::instance(), &TS::VoxSelectionChanged, this, &ImageScrollArea::slotImageChanged);
    connect(&TS::instance(), &TS::TADSelectionChanged, this, &ImageScrollArea::slotImageChanged);
    // A view placed in a window is not hidden: its label and first picture
    // are there before the window shows.
    if (!isHidden())
        updatePixmap();
}

ImageScrollArea::~ImageScrollArea() = default;

namespace {

QPointer<ImageScrollArea>& mainArea()
{
    // A QPointer turns null when its widget is destroyed, for example along with its parent, so
    // instance() can then make a new view.
    static QPointer<ImageScrollArea> area;
    return area;
}

}  // namespace

ImageScrollArea* ImageScrollArea::instance()
{
    QPointer<ImageScrollArea>& area = mainArea();
    // The view is made on the first call that finds a host window, which becomes its parent. Until
    // then the result is null.
    if (!area && WindowHost::instance())
        area = new ImageScrollArea(WindowHost::instance());
    return area;
}

// For callers that must not bring the view into being; null if there is none.
ImageScrollArea* ImageScrollArea::existingInstance()
{
    return mainArea();
}

void ImageScrollArea::setMode(int mode)
{
    // Kept here as well, because the label does not exist before the first picture; updatePixmap
    // passes the mode on when it makes the label.
    m_mode = mode;
    if (m_label)
        m_label->setMode(mode);
}

void ImageScrollArea::setEditParameters(bool stroke, int sizeX, int sizeY, int sizeZ, bool elliptic)
{
    // The brush is stored in the label, so the call has no effect until a first picture has been
    // shown.
    if (!m_label)
        return;
    m_label->setMode(m_mode);
    m_label->setEditParameters(stroke, sizeX, sizeY, sizeZ, elliptic);
}

// One notch of a usual wheel is 120: one slice without a modifier, ten with Ctrl, four depth steps
// with Alt. Whole-number division drops the rest, so 60 without a modifier gives 0 steps. For
// other modifiers it returns false and leaves steps alone.
bool ImageScrollArea::wheelStep(int delta, Qt::KeyboardModifiers modifiers, bool& depth, int& steps)
{
    depth = false;
    if (modifiers == Qt::NoModifier)
        steps = delta / 120;
    else if (modifiers == Qt::ControlModifier)
        steps = delta / 12;
    else if (modifiers == Qt::AltModifier) {
        depth = true;
        steps = delta / 30;
    } else
        return false;
    return true;
}

// The base class handler is not called, so the wheel moves through slices or depth and does not
// scroll the picture.
void ImageScrollArea::wheelEvent(QWheelEvent* event)
{
    if (!TS::instance().getVG())
        return;
    // Some platforms turn an Alt wheel into a horizontal one.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    bool depth = false;
    int steps = 0;
    if (!wheelStep(delta, event->modifiers(), depth, steps))
        return;
    if (depth)
        emit signal_scrollDepth(steps);
    else
        emit signal_scrollSlice(steps);
    event->accept();
}

void ImageScrollArea::mouseReleaseEvent(QMouseEvent* event)
{
    QPoint position = event->position().toPoint();
    // zoomByClick expects the label's coordinates, which differ from the area's as soon as the
    // picture is scrolled.
    if (m_label)
        position = m_label->mapFrom(this, position);
    zoomByClick(event->button(), event->modifiers(), position);
}

void ImageScrollArea::zoomByClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& position)
{
    if (m_mode != 0)
        return;
    Renderer2D& r = *m_renderer;
    Var<int>& shift = r.state().scaleShift;
    if (button == Qt::LeftButton && modifiers != Qt::ControlModifier) {
        shift.set(shift.value() + 1);
        // The label has to take its new size before the scroll bars are set, because setValue cuts
        // off at a range that depends on that size.
        updatePixmap();
        // One step of the shift doubles the picture, so the clicked point moves to twice its
        // position, and half a page less centres it: a click at 300 with a page of 400 scrolls to
        // 400, with the point at 600 in the middle.
        horizontalScrollBar()->setValue(2 * position.x() - horizontalScrollBar()->pageStep() / 2);
        verticalScrollBar()->setValue(2 * position.y() - verticalScrollBar()->pageStep() / 2);
    } else if (button == Qt::RightButton && r.imageWidth() > 3 && r.imageHeight() > 3) {
        shift.set(shift.value() - 1);
        updatePixmap();
        // Zooming out halves the picture and so the position. The size test above stops it once a
        // side is down to 3 pixels.
        horizontalScrollBar()->setValue(position.x() / 2 - horizontalScrollBar()->pageStep() / 2);
        verticalScrollBar()->setValue(position.y() / 2 - verticalScrollBar()->pageStep() / 2);
    }
    // Runs in mode 0 for clicks that did not zoom as well, which brings back a rendered picture
    // after a measurement.
    updatePixmap();
}

void ImageScrollArea::slotImageChanged()
{
    // A hidden view just notes that its picture is out of date, and showEvent catches up. Many
    // changes while hidden then cost a single rendering.
    m_imageCurrent = false;
    if (isVisible())
        updatePixmap();
}

void ImageScrollArea::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (!m_imageCurrent)
        updatePixmap();
}

void ImageScrollArea::updatePixmap()
{
    const QImage* image = m_renderer->render();
    // Without an image the label keeps what it shows, and m_imageCurrent is left alone.
    if (!image)
        return;
    const QPixmap pixmap = QPixmap::fromImage(*image);
    if (m_label) {
        if (m_label->size() != pixmap.size())
            m_label->resize(pixmap.size());
        m_label->setPixmap(pixmap);
    } else {
        m_label = new ImageLabel(this);
        m_label->setMode(m_mode);
        m_label->setPixmap(pixmap);
        m_label->resize(pixmap.size());
        // The label already has its pixmap and size here, and the scroll area becomes its owner.
        setWidget(m_label);
    }
    // Set after the label holds the picture, so a rendering that gave nothing is tried again at
    // the next show.
    m_imageCurrent = true;
}

}  // namespace tessaro
