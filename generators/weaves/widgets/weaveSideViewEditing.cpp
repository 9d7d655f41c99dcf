// Mouse editing of the side view: right drags move points, middle clicks
// delete or add points, left clicks change warp levels or weft activity.
#include "generators/weaves/widgets/weaveSideViewWidget.h"

#include "core/TSUtilityLib/Logger.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tessaro::Textavo {

namespace {

// Shift lists may be shorter than the point list, since moveHeldPoint grows them only as far as
// the moved point. A missing entry counts as no shift.
double editShift(const std::vector<double>& v, std::size_t k)
{
    return k < v.size() ? v[k] : 0.0;
}

// Deleted points are only listed by index and stay in the point list, so the indices of the other
// points and their shifts remain valid.
bool isDeletedPoint(const ThreadPointEdits& e, std::size_t k)
{
    return std::find(e.deletedPoints.begin(), e.deletedPoints.end(), std::uint32_t(k)) != e.deletedPoints.end();
}

// The three coordinate lists run in parallel, so the same index has to leave all of them. Later
// added points move down by one.
void removeAdded(ThreadPointEdits& e, std::size_t k)
{
    for (std::vector<double>* v : {&e.addedPointsX, &e.addedPointsY, &e.addedPointsZ})
        if (k < v->size())
            v->erase(v->begin() + std::ptrdiff_t(k));
}

void appendAdded(ThreadPointEdits& e, double x, double y, double z)
{
    e.addedPointsX.push_back(x);
    e.addedPointsY.push_back(y);
    e.addedPointsZ.push_back(z);
}

}  // namespace

// Candidates are zero-based and must be in ascending order, because the range is taken from the
// first and last; the spin box counts from 1. Candidates {0, 2} give the range 1 to 3, which also
// admits 2, so the caller has to check the choice.
SideViewOptionsDlg::SideViewOptionsDlg(const std::vector<unsigned>& candidates, int initial)
    : threadNumber(initial)
{
    setWindowTitle(QStringLiteral("Preview Options"));
    setMinimumWidth(100);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Add point to thread")), 0, 0);
    spinBox = new QSpinBox;
    if (!candidates.empty())
        spinBox->setRange(int(candidates.front()) + 1, int(candidates.back()) + 1);
    // Set before the signal is connected, so filling in the start value does not call
    // threadNumberChanged.
    spinBox->setValue(initial);
    grid->addWidget(spinBox, 0, 1);
    auto* ok = new QPushButton(QStringLiteral("ok"));
    grid->addWidget(ok, 1, 0);
    // The caller reads threadNumber and ignores the dialog's result code, so closing by rejection
    // still delivers the number.
    connect(ok, &QPushButton::clicked, this, &QDialog::reject);
    connect(spinBox, &QSpinBox::valueChanged, this, &SideViewOptionsDlg::threadNumberChanged);
}

// The target is a square around the point, not a circle, and its border does not count as a hit.
bool weaveSideViewWidget::hit(double mx, double my, double px, double py)
{
    return std::fabs(mx - px) < 2.0 * pointRadius && std::fabs(my - py) < 2.0 * pointRadius;
}

// Clearing leftPressed is what lets mouse moves drag again after a left press. The held thread and
// the offsets keep old values, which have no meaning until grabPoint sets grabbed.
void weaveSideViewWidget::resetDrag()
{
    leftPressed = false;
    grabbed = false;
    grabbedAdded = false;
    grabbedIndex = 0;
}

// Wefts are numbered thread + layer * weftThreadCount, the index used by the weft lists. The order
// of the result matters: the number chosen in the dialog is a place in this list.
std::vector<std::size_t> weaveSideViewWidget::sliceWefts() const
{
    std::vector<std::size_t> out;
    if (slice >= sliceWeftThreads.size() || slice >= sliceWeftLayers.size())
        return out;
    for (std::size_t e = 0; e < sliceWeftThreads[slice].size() && e < sliceWeftLayers[slice].size(); ++e)
        out.push_back(sliceWeftThreads[slice][e] + std::size_t(sliceWeftLayers[slice][e]) * weftThreadCount);
    return out;
}

std::vector<std::size_t> weaveSideViewWidget::topViewThreads(bool& warps) const
{
    std::vector<std::size_t> out;
    // In the top view, odd slices stand for the warps and even slices for one weft layer: slice 0
    // is layer 0, slice 1 the warps, slice 2 layer 1.
    warps = slice % 2 == 1;
    if (warps) {
        for (std::size_t i = 0; i < warpPoints.size(); ++i)
            out.push_back(i);
    } else {
        for (unsigned t = 0; t < weftThreadCount; ++t) {
            const std::size_t i = t + std::size_t(slice / 2) * weftThreadCount;
            if (isActive(i))
                out.push_back(i);
        }
    }
    return out;
}

// moveHeldPoint inverts this mapping, so the two must change together. From the top the warps are
// mirrored against the wefts: at 1200 pixels per unit and size 1200, a warp point at x = 0.25 and
// a weft point at x = 0.75 both land on pixel 900.
QPointF weaveSideViewWidget::pixelOf(const ThreadPoint& q, const ThreadPointEdits& e, std::size_t k, bool warp) const
{
    const double b = scaleB(), c = scaleC();
    const double x = q.x + editShift(e.pointShiftX, k);
    const double y = q.y + editShift(e.pointShiftY, k);
    const double z = q.z + editShift(e.pointShiftZ, k);
    if (viewDirection == 0)
        return {b * y, pixelZ(z)};
    if (viewDirection == 1)
        return {b * x, pixelZ(z)};
    return warp ? QPointF(width() - b * x, c * y) : QPointF(b * x, height() - c * y);
}

QPointF weaveSideViewWidget::addedPixelOf(const ThreadPointEdits& e, std::size_t k, bool warp) const
{
    ThreadPoint q;
    q.x = editShift(e.addedPointsX, k);
    q.y = editShift(e.addedPointsY, k);
    q.z = editShift(e.addedPointsZ, k);
    // Added points store full coordinates rather than shifts, so empty edits are passed to keep
    // the thread's shifts from being applied to them.
    return pixelOf(q, ThreadPointEdits(), 0, warp);
}

void weaveSideViewWidget::mousePressEvent(QMouseEvent* event)
{
    const double mx = event->position().x(), my = event->position().y();
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton) {
        // Set in every view, even where a left click edits nothing, and it blocks dragging until
        // resetDrag runs.
        leftPressed = true;
        if (viewDirection == 0)
            leftPressSide(mx, my);
    } else if (button == Qt::MiddleButton) {
        if (viewDirection == 0)
            middlePressSide(mx, my);
        else if (viewDirection == 1)
            middlePressFront(mx, my);
    } else if (button == Qt::RightButton || viewDirection != 2) {
        resetDrag();
    }
}

// A click inside a weft cross-section toggles that weft; a click above or below it, within its
// width, sets the level of the warp shown by this slice. The loop goes on after a hit, so
// overlapping wefts at different positions all react.
void weaveSideViewWidget::leftPressSide(double mx, double my)
{
    logDebug("Mouse position = (%u, %u)\n", unsigned(mx), unsigned(my));
    const double W = width(), H = height(), b = scaleB(), c = scaleC();
    const std::size_t w = slice;
    if (w >= weftSliceY.size() || w >= weftSliceZ.size())
        return;
    // Gives the pixel height of a weft centre, measured from the top. The index is clamped so that
    // asking for a neighbouring layer beyond the list yields the last entry.
    const auto centre = [&](std::size_t i) { return H - (weftSliceZ[w][std::min(i, weftSliceZ[w].size() - 1)] - originZ) * c; };
    for (unsigned t = 0; t < weftThreadCount; ++t) {
        // A signal below may have refilled the widget with fewer slices.
        if (w >= weftSliceY.size() || w >= weftSliceZ.size())
            return;
        // -1 means nothing was hit and -2 that a weft was toggled; both leave the diagram alone.
        // Otherwise the level is the number of weft layers below the warp.
        int level = -1;
        for (unsigned l = 0; l < weftLayerCount; ++l) {
            const std::size_t i = t + l * weftThreadCount;
            if (i >= weftSliceY[w].size() || i >= weftSliceZ[w].size())
                break;
            const double cx = b * weftSliceY[w][i];
            const double hw = 0.5 * b * (i < weftWidths.size() ? weftWidths[i] : 0.0);
            // The second range is the periodic copy one widget width to the right. A weft centred
            // at 0 with half width 60 in a 1200 pixel widget also catches clicks between 1140 and
            // 1260.
            if (!((cx - hw < mx && mx < cx + hw) || (cx - hw + W < mx && mx < cx + hw + W)))
                continue;
            const double cy = centre(i);
            const double hh = 0.5 * c * (i < weftHeights.size() ? weftHeights[i] : 0.0);
            if (cy - hh < my && my < cy + hh) {
                logDebug("Hit weft thread at %u, u!\n", t);
                if (i < weftActive.size()) {
                    weftActive[i] = !weftActive[i];
                    emit activeThreadsEdited();
                }
                level = -2;
                break;
            }
            // The gap reaches to the neighbouring layer's centre, or to the widget edge for the
            // outermost layers. With centres at 840 and 360, a click at 1000 gives level 0, at 600
            // level 1 and at 100 level 2.
            const double below = l == 0 ? H : centre(i - weftThreadCount);
            const double above = l + 1 == weftLayerCount ? 0.0 : centre(i + weftThreadCount);
            if (below > my && my > cy) {
                level = int(l);
                break;
            }
            if (cy > my && my > above) {
                level = int(l + 1);
                break;
            }
        }
        if (level < 0)
            continue;
        logDebug("Weft layer = %u\n", unsigned(level));
        const std::size_t k = t + w * weftThreadCount;
        // The owner is told only about a real change, so a second click in the same gap emits
        // nothing.
        if (k < weaveDiagram.size() && weaveDiagram[k] != unsigned(level)) {
            weaveDiagram[k] = unsigned(level);
            emit diagramEdited();
        }
    }
}

// Removes the points under the mouse, and adds a new one only if there were none. Slots may refill
// the widget during a signal, which is why the sizes are tested again in the loop conditions.
void weaveSideViewWidget::middlePressSide(double mx, double my)
{
    const std::size_t w = slice;
    if (w >= warpEdits.size() || w >= warpPoints.size())
        return;
    bool any = false;
    for (std::size_t k = 0; w < warpPoints.size() && k < warpPoints[w].size(); ++k) {
        const ThreadPoint q = warpPoints[w][k];
        if (w >= warpEdits.size() || !q.isControl || isDeletedPoint(warpEdits[w], k))
            continue;
        const QPointF px = pixelOf(q, warpEdits[w], k, true);
        if (hit(mx, my, px.x(), px.y())) {
            logDebug("Delete point %u.\n", unsigned(k));
            warpEdits[w].deletedPoints.push_back(std::uint32_t(k));
            any = true;
            emit pointDeleted();
        }
    }
    for (std::size_t k = 0; w < warpEdits.size() && k < warpEdits[w].addedPointsX.size(); ++k) {
        const QPointF px = addedPixelOf(warpEdits[w], k, true);
        if (hit(mx, my, px.x(), px.y())) {
            logDebug("Delete added point %u.\n", unsigned(k));
            removeAdded(warpEdits[w], k);
            any = true;
            emit pointPositionChanged();
        }
    }
    if (any || w >= warpEdits.size())
        return;
    logDebug("Add a point.\n");
    // The view lacks x, so it comes from the warp's position. A click at (300, 600) in a 1200 by
    // 1200 widget over a unit domain with origin 0 adds y = 0.25 and z = 0.5.
    appendAdded(warpEdits[w], w < warpPositions.size() ? warpPositions[w] : 0.0, mx / scaleB(),
                (height() - my) / scaleC() + originZ);
    emit pointPositionChanged();
}

// Works like middlePressSide, but the slice can cut several wefts, so a new point first needs a
// target thread. Inactive wefts neither lose nor receive points.
void weaveSideViewWidget::middlePressFront(double mx, double my)
{
    bool any = false;
    for (std::size_t i : sliceWefts()) {
        if (!isActive(i) || i >= weftPoints.size())
            continue;
        for (std::size_t k = 0; i < weftPoints.size() && k < weftPoints[i].size(); ++k) {
            const ThreadPoint q = weftPoints[i][k];
            if (i >= weftEdits.size() || !q.isControl || isDeletedPoint(weftEdits[i], k))
                continue;
            const QPointF px = pixelOf(q, weftEdits[i], k, false);
            if (hit(mx, my, px.x(), px.y())) {
                logDebug("Delete point %u.\n", unsigned(k));
                weftEdits[i].deletedPoints.push_back(std::uint32_t(k));
                any = true;
                emit pointDeleted();
            }
        }
    }
    // The list is fetched afresh because a slot of pointDeleted may have changed the slice's
    // wefts.
    for (std::size_t i : sliceWefts()) {
        if (!isActive(i))
            continue;
        for (std::size_t k = 0; i < weftEdits.size() && k < weftEdits[i].addedPointsX.size(); ++k) {
            const QPointF px = addedPixelOf(weftEdits[i], k, false);
            if (hit(mx, my, px.x(), px.y())) {
                logDebug("Delete added point %u.\n", unsigned(k));
                removeAdded(weftEdits[i], k);
                any = true;
                emit pointPositionChanged();
            }
        }
    }
    if (any)
        return;
    logDebug("Add a point.\n");
    const std::vector<std::size_t> listed = sliceWefts();
    std::size_t target = 0;
    bool found = false;
    if (listed.size() == 1) {
        target = listed.front();
        found = true;
    } else {
        std::vector<unsigned> positions;
        // These are places in the slice's list, not weft indices, and come out ascending as the
        // dialog requires.
        for (std::size_t e = 0; e < listed.size(); ++e)
            if (isActive(listed[e]))
                positions.push_back(unsigned(e));
        if (positions.size() == 1) {
            target = listed[positions.front()];
            found = true;
        } else if (positions.size() > 1) {
            SideViewOptionsDlg dialog(positions, int(positions.front()) + 1);
            dialog.exec();
            // Back to zero-based; the lower bound keeps a negative value from wrapping to a huge
            // index. The list is read again because events are processed while the dialog is open.
            const std::size_t e = std::size_t(std::max(dialog.threadNumber - 1, 0));
            const std::vector<std::size_t> now = sliceWefts();
            if (e < now.size()) {
                target = now[e];
                found = true;
            }
        }
    }
    // Catches an inactive weft picked within the dialog's range as well as a single listed weft
    // that is switched off.
    if (!found || !isActive(target) || target >= weftEdits.size())
        return;
    appendAdded(weftEdits[target], mx / scaleB(), slice < weftPositions.size() ? weftPositions[slice] : 0.0,
                (height() - my) / scaleC() + originZ);
    emit pointPositionChanged();
}

// Looks for a point under the mouse and records how to find it again. Each hit overwrites the one
// before, so the last match is held, and added points win over original ones because they are
// tested later.
bool weaveSideViewWidget::grabPoint(double mx, double my)
{
    const double W = width(), H = height();
    bool warps = viewDirection == 0;
    std::vector<std::size_t> threads;
    if (viewDirection == 0) {
        threads.push_back(slice);
    } else if (viewDirection == 1) {
        for (std::size_t i : sliceWefts())
            if (isActive(i))
                threads.push_back(i);
    } else {
        threads = topViewThreads(warps);
    }
    const Points& points = warps ? warpPoints : weftPoints;
    const std::vector<ThreadPointEdits>& edits = warps ? warpEdits : weftEdits;
    const auto test = [&](QPointF px, std::size_t thread, std::size_t k, bool added) {
        double ox = 0.0, oy = 0.0;
        if (viewDirection == 2) {
            // A point outside the top view is tested at its copy on the opposite side. At -1.2
            // pixels in a 1200 pixel widget it is tested at 1198.8; the offset is kept so that
            // moveHeldPoint can undo it.
            ox = px.x() < 0 ? W : (px.x() > W ? -W : 0.0);
            oy = px.y() < 0 ? H : (px.y() > H ? -H : 0.0);
        }
        if (!hit(mx, my, px.x() + ox, px.y() + oy))
            return;
        grabbed = true;
        grabbedAdded = added;
        grabbedIndex = unsigned(k);
        grabbedThread = unsigned(thread);
        grabbedLayer = viewDirection == 1 ? unsigned(thread / std::max(weftThreadCount, 1u)) : grabbedLayer;
        grabOffsetX = ox;
        grabOffsetY = oy;
        logDebug(added && viewDirection != 2 ? "Got added point %u.\n" : "Got point %u.\n", unsigned(k));
    };
    for (std::size_t i : threads) {
        if (i >= points.size() || i >= edits.size())
            continue;
        for (std::size_t k = 0; k < points[i].size(); ++k) {
            // From the top, points without the control flag can be held too; the other views
            // accept control points only.
            if (isDeletedPoint(edits[i], k) || (viewDirection != 2 && !points[i][k].isControl))
                continue;
            test(pixelOf(points[i][k], edits[i], k, warps), i, k, false);
        }
    }
    for (std::size_t i : threads) {
        if (i >= edits.size())
            continue;
        for (std::size_t k = 0; k < edits[i].addedPointsX.size(); ++k)
            test(addedPixelOf(edits[i], k, warps), i, k, true);
    }
    return grabbed;
}

void weaveSideViewWidget::moveHeldPoint(double mx, double my)
{
    const double W = width(), H = height(), b = scaleB(), c = scaleC();
    const bool topWarp = viewDirection == 2 && slice % 2 == 1;
    const bool warp = viewDirection == 0 || topWarp;
    // Only the direction in which the thread runs is limited to the widget: vertical for warps
    // seen from the top, horizontal otherwise.
    if (topWarp ? !(0 <= my && my <= H) : !(0 <= mx && mx <= W))
        return;
    std::vector<ThreadPointEdits>& edits = warp ? warpEdits : weftEdits;
    const Points& points = warp ? warpPoints : weftPoints;
    const std::size_t i = viewDirection == 0 ? slice : grabbedThread;
    const std::size_t k = grabbedIndex;
    if (i >= edits.size())
        return;
    ThreadPointEdits& e = edits[i];
    // The owner may have replaced the threads since the point was grabbed, so the remembered index
    // is checked on every move.
    if (grabbedAdded ? k >= e.addedPointsX.size() : (i >= points.size() || k >= points[i].size()))
        return;
    // Brings the mouse from the wrapped copy back to the point's own position: with an offset of
    // 1200, a mouse at 1100 becomes -100. The offsets are zero outside the top view.
    const double gx = mx - grabOffsetX, gy = my - grabOffsetY;
    // The two coordinates of the view, from the inverse pixel mapping.
    int axisH = 0, axisV = 2;
    double h = 0.0, v = 0.0;
    if (viewDirection == 0) {
        axisH = 1;
        h = mx / b;
        v = (H - my) / c + originZ;
    } else if (viewDirection == 1) {
        h = mx / b;
        v = (H - my) / c + originZ;
    } else {
        axisV = 1;
        h = warp ? (W - gx) / b : gx / b;
        v = warp ? gy / c : (H - gy) / c;
    }
    const auto set = [&](int axis, double value) {
        std::vector<double>* added[3] = {&e.addedPointsX, &e.addedPointsY, &e.addedPointsZ};
        std::vector<double>* shifts[3] = {&e.pointShiftX, &e.pointShiftY, &e.pointShiftZ};
        if (grabbedAdded) {
            if (k < added[axis]->size())
                (*added[axis])[k] = value;
            return;
        }
        // Original points keep their coordinates and store the distance from them, computed anew
        // on each move, so nothing accumulates. Dragging a point from y = 0.5 to pixel 720 of 1200
        // stores 0.1. Growing the list gives earlier points a zero shift.
        std::vector<double>& s = *shifts[axis];
        if (s.size() <= k)
            s.resize(k + 1, 0.0);
        s[k] = value - points[i][k].coordinate(unsigned(axis));
    };
    set(axisH, h);
    set(axisV, v);
    // Only repaints; pointPositionChanged waits for the button release, so a drag does not signal
    // at every step.
    update();
}

void weaveSideViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (leftPressed)
        return;
    const double mx = event->position().x(), my = event->position().y();
    // The press need not hit a point: until one is held, every move searches again, so a drag
    // picks up the first point it crosses and moves it at once.
    if (!grabbed && !grabPoint(mx, my))
        return;
    moveHeldPoint(mx, my);
}

void weaveSideViewWidget::mouseReleaseEvent(QMouseEvent*)
{
    // A right click that caught no point stays silent, as does a release while a left press still
    // blocks dragging.
    if (!leftPressed && grabbed) {
        logDebug("Thread points are changed.\n");
        emit pointPositionChanged();
    }
}

}  // namespace tessaro::Textavo
