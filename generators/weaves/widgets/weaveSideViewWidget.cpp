/*
 * Paints one slice of a woven cell in side or top view from lists that the owner pushes in. The
 * setters only store data, so weft counts, slice, domain and view direction have to agree with
 * those lists before the next paint. A paint fixes the widget size first, because the
 * metre-to-pixel scales are read back from the actual width and height, then draws the threads and
 * finally the point markers over them. Short or missing lists are read as zeros or skipped, so
 * partly filled data still gives a picture. Threads at the cell border are drawn a second time one
 * cell away to show the periodic repeat.
 */
#include "generators/weaves/widgets/weaveSideViewWidget.h"

#include "core/TSUtilityLib/Logger.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessaro::Textavo {

namespace {

const QColor kLightGray(192, 192, 192);

// A cross-section centred at (cx, cy) of w x h pixels.
void drawSection(QPainter& p, double cx, double cy, double w, double h, bool rectangular)
{
    // The conversions cut off fractions, so a section less than one pixel wide or high gets a zero
    // extent here. With cx = 100 and w = 21 the left edge is int(89.5) = 89 and the width stays
    // 21.
    const QRect r(int(cx - w / 2.0), int(cy - h / 2.0), int(w), int(h));
    if (rectangular)
        p.drawRect(r);
    else
        p.drawEllipse(r);
}

void drawMarker(QPainter& p, double x, double y, const QColor& colour)
{
    // The ellipse is 4 pixels across, and the 3 pixel pen in the same colour makes the dot larger
    // than that. Pen and brush stay changed afterwards, so callers set their own before drawing
    // anything else.
    constexpr int r = 2;
    p.setPen(QPen(colour, 3));
    p.setBrush(colour);
    p.drawEllipse(QRect(int(x) - r, int(y) - r, 2 * r, 2 * r));
}

double shiftOf(const std::vector<double>& v, std::size_t k)
{
    // A shift list may be shorter than the point list; points beyond its end count as unmoved. The
    // same fallback serves the added-point coordinates, where it means 0.
    return k < v.size() ? v[k] : 0.0;
}

bool deletedIn(const ThreadPointEdits& e, std::size_t k)
{
    // Deleted points are kept as indices into the unedited point list, so a deletion doesn't
    // renumber the points after it and the shift lists stay aligned.
    return std::find(e.deletedPoints.begin(), e.deletedPoints.end(), std::uint32_t(k)) != e.deletedPoints.end();
}

// By value: a std::vector<bool> entry is a proxy that no reference outlives.
template <typename T>
T entry(const std::vector<T>& v, std::size_t i)
{
    // An index past the end gives a default value: 0, false or an empty list. Callers bind the
    // returned copy to a const reference, which keeps it alive to the end of their scope.
    return i < v.size() ? T(v[i]) : T{};
}

}  // namespace

weaveSideViewWidget::weaveSideViewWidget()
{
    setMinimumSize(int(minimumSize), int(minimumSize));
}

void weaveSideViewWidget::setWarpData(Samples heightSamples, Samples lateralSamples, Points points,
                                      std::vector<double> heights, std::vector<double> widths,
                                      std::vector<bool> rectangular, std::vector<ThreadPointEdits> edits,
                                      Samples sliceX, Samples sliceZ, std::vector<double> positions)
{
    // The lists are replaced as a whole, including warpEdits, which is also the public place where
    // edits are handed back. Edits still wanted must be fetched before this call. No repaint is
    // requested here.
    warpHeightSamples = std::move(heightSamples);
    warpLateralSamples = std::move(lateralSamples);
    warpPoints = std::move(points);
    warpHeights = std::move(heights);
    warpWidths = std::move(widths);
    warpRectangular = std::move(rectangular);
    warpEdits = std::move(edits);
    warpSliceX = std::move(sliceX);
    warpSliceZ = std::move(sliceZ);
    warpPositions = std::move(positions);
}

void weaveSideViewWidget::setWeftData(Samples heightSamples, Samples lateralSamples, Points points,
                                      std::vector<double> heights, std::vector<double> widths,
                                      std::vector<bool> rectangular, std::vector<ThreadPointEdits> edits,
                                      Samples sliceY, Samples sliceZ, std::vector<double> positions,
                                      std::vector<std::vector<unsigned>> sliceLayers,
                                      std::vector<std::vector<unsigned>> sliceThreads)
{
    // As with the warps, weftEdits is overwritten too. sliceWeftLayers and sliceWeftThreads belong
    // together: entry e of one slice names the layer in the first list and the thread in the
    // second.
    weftHeightSamples = std::move(heightSamples);
    weftLateralSamples = std::move(lateralSamples);
    weftPoints = std::move(points);
    weftHeights = std::move(heights);
    weftWidths = std::move(widths);
    weftRectangular = std::move(rectangular);
    weftEdits = std::move(edits);
    weftSliceY = std::move(sliceY);
    weftSliceZ = std::move(sliceZ);
    weftPositions = std::move(positions);
    sliceWeftLayers = std::move(sliceLayers);
    sliceWeftThreads = std::move(sliceThreads);
}

void weaveSideViewWidget::setDomain(double z, double origin, double y, double x)
{
    // The order is z, origin, y, x. As the four are plain doubles, swapped arguments would compile
    // and only show up as a distorted picture.
    extentZ = z;
    originZ = origin;
    extentY = y;
    extentX = x;
}

void weaveSideViewWidget::setZoom(double factor)
{
    zoomFactor = factor;
    logDebug("Set zoom factor to %le.\n", factor);
    updateSize();
}

void weaveSideViewWidget::updateSize()
{
    // r is the width to height ratio of the shown area. The longer side gets baseSize pixels and
    // the other follows from r: r = 2 gives 1200 x 600, r = 0.5 gives 600 x 1200.
    double r = 1.0;
    if (viewDirection == 0)
        r = extentY / (extentZ - originZ);
    else if (viewDirection == 1)
        r = extentX / (extentZ - originZ);
    else
        r = extentX / extentY;
    // The sizing needs positive extents; without them the widget keeps its size.
    if (!(r > 0.0) || !std::isfinite(r))
        return;
    unsigned w = baseSize, h = baseSize;
    if (r <= 1.0)
        w = unsigned(baseSize * r);
    else
        h = unsigned(baseSize / r);
    // Raises a side that is too short and scales the other to keep the ratio. With r = 0.25 the
    // size is 300 x 1200, so h becomes 400 * 1200 / 300 = 1600 and w 400. h must be computed
    // before w is overwritten. If w was truncated to 0 there is no ratio left to keep, and the
    // result is a square.
    if (w < minimumSize) {
        h = w > 0 ? minimumSize * h / w : minimumSize;
        w = minimumSize;
    }
    // The same for very wide areas: r = 8 gives 1200 x 150, which becomes 3200 x 400.
    if (h < minimumSize) {
        w = h > 0 ? minimumSize * w / h : minimumSize;
        h = minimumSize;
    }
    // Zoom is applied after the minimum, so a factor of 0.5 can give a side of 200 pixels.
    // setFixedSize replaces the minimum set in the constructor.
    setFixedSize(int(zoomFactor * w), int(zoomFactor * h));
}

double weaveSideViewWidget::scaleB() const
{
    // Horizontally, view 0 shows y and the other two views show x. The extent must not be zero;
    // paintEvent checks that before drawing.
    return width() / (viewDirection == 0 ? extentY : extentX);
}

double weaveSideViewWidget::scaleC() const
{
    return height() / (viewDirection == 2 ? extentY : extentZ);
}

double weaveSideViewWidget::pixelZ(double z) const
{
    // Pixel rows grow downwards, so z is flipped and originZ lands on the lower edge. With height
    // 400, extentZ 2 and originZ 0, z = 0.5 gives 400 - 0.5 * 200 = 300.
    return height() - (z - originZ) * scaleC();
}

void weaveSideViewWidget::paintEvent(QPaintEvent*)
{
    // Written as negated comparisons so that NaN extents are turned away as well as zero ones,
    // before they reach the scale divisions.
    if (!(extentY > 0.0) || !(extentX > 0.0) || !(extentZ > 0.0))
        return;
    updateSize();
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(pal);
    setAutoFillBackground(true);
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // What is drawn last lies on top: in view 0 the warp running along the picture covers the cut
    // wefts, in the other views the wefts cover the warps. The markers come after both so that no
    // thread hides them.
    if (viewDirection == 0) {
        drawWeft(p);
        drawWarp(p);
    } else {
        drawWarp(p);
        drawWeft(p);
    }
    drawWeftPoints(p);
    drawWarpPoints(p);
}

namespace {

// A centre line through n samples spread over the widget width.
void drawSamples(QPainter& p, const std::vector<double>& samples, int W, double penWidth,
                 const std::function<double(double)>& toPixel)
{
    const std::size_t n = samples.size();
    if (n < 2)
        return;
    // Only width and cap are changed; the colour comes from the pen the caller has set. A width
    // below one pixel truncates to 0, which Qt draws as a one pixel line.
    QPen pen = p.pen();
    pen.setWidth(int(penWidth));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    QPolygon line;
    // Multiplying before dividing spreads the samples exactly from 0 to W: with n = 5 and W = 400,
    // k = 2 gives 800 / 4 = 200 and k = 4 gives 400. n - 1 is not zero because shorter lists have
    // already returned.
    for (std::size_t k = 0; k < n; ++k)
        line << QPoint(int((unsigned(k) * unsigned(W)) / unsigned(n - 1)), int(toPixel(samples[k])));
    p.drawPolyline(line);
}

}  // namespace

void weaveSideViewWidget::drawWarp(QPainter& p)
{
    const int W = width(), H = height();
    const double b = scaleB(), c = scaleC();
    p.setPen(QPen(Qt::red, 0));
    p.setBrush(QBrush(Qt::red));
    p.setOpacity(1.0);
    if (viewDirection == 0) {
        if (slice < warpHeightSamples.size())
            drawSamples(p, warpHeightSamples[slice], W, c * entry(warpHeights, slice),
                        [this](double z) { return pixelZ(z); });
    } else if (viewDirection == 1) {
        if (slice >= warpSliceX.size() || slice >= warpSliceZ.size())
            return;
        for (std::size_t i = 0; i < warpSliceX[slice].size(); ++i) {
            const double cx = b * warpSliceX[slice][i];
            const double cy = pixelZ(entry(warpSliceZ[slice], i));
            const bool rect = entry(warpRectangular, i);
            drawSection(p, cx, cy, b * entry(warpWidths, i), c * entry(warpHeights, i), rect);
            // The first warp is repeated one cell width further right, so the part cut off at the
            // left border appears at the right border.
            if (i == 0)
                drawSection(p, cx + W, cy, b * entry(warpWidths, i), c * entry(warpHeights, i), rect);
        }
    } else {
        p.setOpacity(0.8);
        for (std::size_t i = 0; i < warpLateralSamples.size(); ++i) {
            const std::vector<double>& s = warpLateralSamples[i];
            const std::size_t n = s.size();
            if (n < 2)
                continue;
            // The outline needs two points per sample. One side is filled from the front and the
            // other from the back, so the corners run round the band without crossing: for n = 3,
            // j = 0 fills entries 0 and 5, and j = 2 fills 2 and 3.
            QPolygon band(int(2 * n));
            const double half = 0.5 * b * entry(warpWidths, i);
            for (std::size_t j = 0; j < n; ++j) {
                const int v = int((unsigned(j) * unsigned(H)) / unsigned(n - 1));
                // x is measured from the right edge here. drawWarpPoints uses the same mapping,
                // and both must change together or the markers leave their bands.
                const double centre = W - b * s[j];
                band[int(j)] = QPoint(int(centre + half), v);
                band[int(2 * n - 1 - j)] = QPoint(int(centre - half), v);
            }
            p.drawPolygon(band, Qt::OddEvenFill);
            // With x counted from the right, the first warp lies near the right border, so its
            // repeat goes one width to the left.
            if (i == 0)
                p.drawPolygon(band.translated(-W, 0), Qt::OddEvenFill);
        }
    }
}

void weaveSideViewWidget::drawWeft(QPainter& p)
{
    const int W = width(), H = height();
    const double b = scaleB(), c = scaleC();
    const auto colour = [this](std::size_t i) { return isActive(i) ? QColor(Qt::blue) : kLightGray; };
    const auto use = [&p, &colour](std::size_t i) {
        QPen pen(colour(i), 0);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(QBrush(colour(i)));
    };
    p.setOpacity(1.0);
    if (viewDirection == 0) {
        if (slice >= weftSliceY.size() || slice >= weftSliceZ.size())
            return;
        for (unsigned t = 0; t < weftThreadCount; ++t) {
            for (unsigned l = 0; l < weftLayerCount; ++l) {
                const std::size_t i = t + l * weftThreadCount;
                use(i);
                const double cx = b * entry(weftSliceY[slice], i);
                const double cy = pixelZ(entry(weftSliceZ[slice], i));
                const bool rect = entry(weftRectangular, i);
                drawSection(p, cx, cy, b * entry(weftWidths, i), c * entry(weftHeights, i), rect);
                // The first thread of each layer is repeated at the right border, as drawWarp does
                // for warp 0.
                if (t == 0)
                    drawSection(p, cx + W, cy, b * entry(weftWidths, i), c * entry(weftHeights, i), rect);
            }
        }
    } else if (viewDirection == 1) {
        if (slice >= sliceWeftThreads.size() || slice >= sliceWeftLayers.size())
            return;
        for (std::size_t e = 0; e < sliceWeftThreads[slice].size(); ++e) {
            // Turns the thread and layer pair into the running weft number. With 4 wefts per
            // layer, thread 1 of layer 2 is number 9.
            const std::size_t i = sliceWeftThreads[slice][e] + entry(sliceWeftLayers[slice], e) * weftThreadCount;
            use(i);
            if (i < weftHeightSamples.size())
                drawSamples(p, weftHeightSamples[i], W, c * entry(weftHeights, i),
                            [this](double z) { return pixelZ(z); });
        }
    } else {
        // In the top view two successive slices share a layer: 4 and 5 both show layer 2. The even
        // one carries the weft points, the odd one the warp points.
        const unsigned L = slice / 2;
        for (unsigned t = 0; t < weftThreadCount; ++t) {
            const std::size_t i = t + L * weftThreadCount;
            if (i >= weftLateralSamples.size() || weftLateralSamples[i].size() < 2)
                continue;
            use(i);
            const std::vector<double>& s = weftLateralSamples[i];
            const std::size_t n = s.size();
            const int hw = int(c * entry(weftWidths, i)) / 2;
            // The band is drawn as separate pieces between neighbouring samples because the
            // opacity can change along the thread.
            for (std::size_t k = 1; k < n; ++k) {
                const int xk = int((unsigned(W) * unsigned(k)) / unsigned(n - 1));
                const int xp = int((unsigned(W) * unsigned(k - 1)) / unsigned(n - 1));
                const double yk = H - c * s[k];
                const double yp = H - c * s[k - 1];
                // Later pieces start one pixel after the previous end, so the translucent quads
                // don't share a corner column.
                const int left = k == 1 ? 0 : xp + 1;
                QPolygon quad;
                quad << QPoint(left, int(yp + hw)) << QPoint(xk, int(yk + hw)) << QPoint(xk, int(yk - hw))
                     << QPoint(left, int(yp - hw));
                // The warp nearest to the sample decides whether the weft is
                // seen above it.
                double opacity = 0.8;
                if (warpPositions.size() >= 2) {
                    // Finds the interval of warp positions around the right end of the piece.
                    // Positions must ascend without duplicates, since their difference is a
                    // divisor. Past the last position the last interval is kept.
                    const double q = xk / b;
                    std::size_t l = warpPositions.size() - 1;
                    for (std::size_t m = 1; m < warpPositions.size(); ++m) {
                        if (q <= warpPositions[m]) {
                            l = m;
                            break;
                        }
                    }
                    // f runs from -1 at the left warp of the interval to 1 at the right one, so
                    // its sign picks the nearer. For positions 0, 1, 2 and q = 1.3, l is 2 and f
                    // is (0.3 - 0.5) * 2 = -0.4, which selects warp 1. Exactly halfway the right
                    // warp wins.
                    const double f =
                        ((q - warpPositions[l - 1]) / (warpPositions[l] - warpPositions[l - 1]) - 0.5) * 2.0;
                    const std::size_t warp = f < 0.0 ? l - 1 : l;
                    const std::size_t k2 = t + warp * weftThreadCount;
                    // The diagram is stored warp by warp with weftThreadCount entries each. In
                    // layer L = 1, values 0 and 1 give the strong opacity and 2 the faint one; a
                    // missing entry counts as 0.
                    opacity = entry(weaveDiagram, k2) < L + 1 ? 0.8 : 0.2;
                }
                p.setOpacity(opacity);
                p.drawPolygon(quad, Qt::OddEvenFill);
                if (t == 0)
                    p.drawPolygon(quad.translated(0, -H), Qt::OddEvenFill);
            }
        }
        p.setOpacity(1.0);
    }
}

void weaveSideViewWidget::drawWeftPoints(QPainter& p)
{
    const int W = width(), H = height();
    const double b = scaleB(), c = scaleC();
    p.setOpacity(1.0);
    // Brings a point that was shifted over the border back in on the opposite side. It moves by
    // one cell at most, and points exactly on the border stay.
    const auto wrap = [W, H](double& x, double& y) {
        if (x < 0)
            x += W;
        else if (x > W)
            x -= W;
        if (y < 0)
            y += H;
        else if (y > H)
            y -= H;
    };
    // Collects the weft numbers first, because both passes below need them. View 0 and the odd
    // slices of the top view show no weft points.
    std::vector<std::size_t> threads;
    if (viewDirection == 1 && slice < sliceWeftThreads.size()) {
        for (std::size_t e = 0; e < sliceWeftThreads[slice].size(); ++e)
            threads.push_back(sliceWeftThreads[slice][e] + entry(sliceWeftLayers[slice], e) * weftThreadCount);
    } else if (viewDirection == 2 && slice % 2 == 0) {
        for (unsigned t = 0; t < weftThreadCount; ++t)
            threads.push_back(t + (slice / 2) * weftThreadCount);
    } else {
        return;
    }
    for (std::size_t i : threads) {
        const ThreadPointEdits& e = entry(weftEdits, i);
        const std::vector<ThreadPoint>& points = entry(weftPoints, i);
        for (std::size_t k = 0; k < points.size(); ++k) {
            // The side view marks control points only, while the top view marks every point that
            // isn't deleted.
            if (deletedIn(e, k) || (viewDirection == 1 && !points[k].isControl))
                continue;
            const ThreadPoint& q = points[k];
            double x = b * (q.x + shiftOf(e.pointShiftX, k));
            double y = viewDirection == 1 ? pixelZ(q.z + shiftOf(e.pointShiftZ, k))
                                          : H - c * (q.y + shiftOf(e.pointShiftY, k));
            if (viewDirection == 2)
                wrap(x, y);
            drawMarker(p, x, y, isActive(i) ? QColor(Qt::green) : kLightGray);
        }
    }
    // A second pass over the threads, so that added points lie above the curve points of all the
    // listed threads. They hold full coordinates, not shifts, and the length of addedPointsX sets
    // their number.
    for (std::size_t i : threads) {
        const ThreadPointEdits& e = entry(weftEdits, i);
        for (std::size_t k = 0; k < e.addedPointsX.size(); ++k) {
            double x = b * e.addedPointsX[k];
            double y = viewDirection == 1 ? pixelZ(shiftOf(e.addedPointsZ, k)) : H - c * shiftOf(e.addedPointsY, k);
            if (viewDirection == 2)
                wrap(x, y);
            drawMarker(p, x, y, isActive(i) ? QColor(Qt::yellow) : kLightGray);
        }
    }
}

void weaveSideViewWidget::drawWarpPoints(QPainter& p)
{
    const int W = width(), H = height();
    const double b = scaleB(), c = scaleC();
    p.setOpacity(1.0);
    // In view 0 the slice number is the warp number, and y runs horizontally.
    if (viewDirection == 0) {
        if (slice >= warpPoints.size())
            return;
        const ThreadPointEdits& e = entry(warpEdits, slice);
        const std::vector<ThreadPoint>& points = warpPoints[slice];
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (deletedIn(e, k) || !points[k].isControl)
                continue;
            drawMarker(p, b * (points[k].y + shiftOf(e.pointShiftY, k)), pixelZ(points[k].z + shiftOf(e.pointShiftZ, k)),
                       Qt::green);
        }
        for (std::size_t k = 0; k < e.addedPointsX.size(); ++k)
            drawMarker(p, b * shiftOf(e.addedPointsY, k), pixelZ(shiftOf(e.addedPointsZ, k)), Qt::yellow);
        return;
    }
    // View 1 shows no warp points, and the top view shows them on odd slices only, alternating
    // with the weft points.
    if (viewDirection != 2 || slice % 2 != 1)
        return;
    const auto wrapped = [W, H](double x, double y) {
        if (x < 0)
            x += W;
        else if (x > W)
            x -= W;
        if (y < 0)
            y += H;
        else if (y > H)
            y -= H;
        return std::pair{x, y};
    };
    for (std::size_t i = 0; i < warpPoints.size(); ++i) {
        const ThreadPointEdits& e = entry(warpEdits, i);
        for (std::size_t k = 0; k < warpPoints[i].size(); ++k) {
            if (deletedIn(e, k))
                continue;
            const ThreadPoint& q = warpPoints[i][k];
            // Same mapping as the warp bands: x from the right edge, y downwards from the top.
            // Shifts are added in metres before scaling, and wrapping comes last because it works
            // in pixels.
            const auto [x, y] = wrapped(W - b * (q.x + shiftOf(e.pointShiftX, k)), c * (q.y + shiftOf(e.pointShiftY, k)));
            drawMarker(p, x, y, Qt::green);
        }
    }
    for (std::size_t i = 0; i < warpPoints.size(); ++i) {
        const ThreadPointEdits& e = entry(warpEdits, i);
        for (std::size_t k = 0; k < e.addedPointsX.size(); ++k) {
            const auto [x, y] = wrapped(W - b * e.addedPointsX[k], c * shiftOf(e.addedPointsY, k));
            drawMarker(p, x, y, Qt::yellow);
        }
    }
}

}  // namespace tessaro::Textavo
