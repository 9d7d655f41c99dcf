/*
 * Paints an arrow overlay onto the image of one grid slice. The renderer class only turns a change
 * of its settings into a repaint signal; the work is done by the free functions, of which the
 * shorter one takes direction and slice from the 2D view. The longer one refreshes the fields,
 * divides the slice into blocks and averages the in-plane components over each block. Blocks can
 * drop out by distance, visibility, a zero mean or the clip range; the rest become a shaft with
 * two head strokes.
 */
#include "view/view2d/ArrowRenderer2D.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "view/view2d/Renderer2D.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessaro {

namespace {

// Clears the running flag on every way out, also through an exception.
struct RunningGuard
{
    explicit RunningGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RunningGuard() { m_flag = false; }
    bool& m_flag;
};

// Blocks the progress signals for the scope, as the distance map would
// otherwise report into the running work's progress display.
struct ProgressSilence
{
    ProgressSilence() : m_was(ProgressData::signalsSuppressed()) { ProgressData::setSignalsSuppressed(true); }
    ~ProgressSilence() { ProgressData::setSignalsSuppressed(m_was); }
    // The earlier setting is put back rather than false, so a scope nested in an already silent
    // one leaves the signals blocked.
    bool m_was;
};

double rangeWidth(const VolumeField& f)
{
    // Both ends are widened before the subtraction. A constant field gets width 1, so scaling by
    // it yields 0 instead of dividing by zero.
    const double w = static_cast<double>(f.max) - static_cast<double>(f.min);
    return w == 0.0 ? 1.0 : w;
}

}  // namespace

ArrowRenderer2D::ArrowRenderer2D(Vars* parent)
    : ArrowRendererState(QStringLiteral("ArrowRenderer"), 2, 3, parent)
{
    // The empty overload picks the changed signal without arguments; VarBase also has one that
    // carries a string.
    connect(this, qOverload<>(&VarBase::changed), this, &ArrowRenderer2D::sendImageChanged);
}

void ArrowRenderer2D::sendImageChanged()
{
    emit signalImageChanged();
}

void drawArrows2D(ArrowRendererState& state, QImage& image, const QRect& rect, bool direct)
{
    const Renderer2DState& view = Renderer2D::instance().state();
    drawArrows2D(state, image, rect, direct, view.direction.value(), view.slice.value());
}

void drawArrows2D(ArrowRendererState& state, QImage& image, const QRect& rect, bool direct, int direction,
                  int slice)
{
    static bool running = false;
    if (running || image.isNull())
        return;
    // This must come after the test above: a guard made by a nested call would clear the outer
    // call's flag when it returns.
    RunningGuard guard(running);
    const VG* vg = TS::instance().getVG();
    state.direction.refresh();
    state.colorField.refresh();
    state.lengthField.refresh();
    if (!vg || vg->size() == 0 || !state.direction.isValid())
        return;

    const int a = sliceAxis(direction, 0);
    const int u = sliceAxis(direction, 1);
    const int v = sliceAxis(direction, 2);
    const std::array<int, 3> axes = {a, u, v};
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    // The slice counts from 1, the layer from 0. With 10 layers, slice 12 gives layer 9 and slice
    // 0 gives layer 0.
    const int layer = std::clamp(slice - 1, 0, n[a] - 1);
    const VolumeField* du = componentAlong(state.direction, u);
    const VolumeField* dv = componentAlong(state.direction, v);
    if (!du || !dv)
        return;
    const VolumeField* colour =
        state.colorField.componentCount() == 1 && state.colorField.isValid() ? state.colorField.components()[0] : nullptr;
    const VolumeField* length = state.lengthField.componentCount() == 1 && state.lengthField.isValid()
                                    ? state.lengthField.components()[0]
                                    : nullptr;

    // Only whole blocks get an arrow, and half of the remainder is left free in front. With 11
    // voxels and spacing 3 there are 3 blocks, starting at 1, 4 and 7. A spacing larger than the
    // axis gives no blocks.
    const int su = arrowSpacing(state, u);
    const int sv = arrowSpacing(state, v);
    const int nu = n[u] / su;
    const int nv = n[v] / sv;
    const std::array<int, 2> offsets = {(n[u] % su) / 2, (n[v] % sv) / 2};

    std::array<bool, 16> visible{};
    for (int id : state.materialIDs.value())
        if (id >= 0 && id < 16)
            visible[static_cast<std::size_t>(id)] = true;

    // The distance filter looks at the materials of this slice alone.
    std::unique_ptr<NewDistanceMap<unsigned char>> distances;
    if (state.useDistance.value()) {
        // A grid one layer thick, with u and v as its first two axes, so the distances are later
        // read by in-plane position.
        VG plane;
        plane.resize(n[u], n[v], 1);
        for (int j = 0; j < n[v]; ++j)
            for (int i = 0; i < n[u]; ++i) {
                int p[3];
                p[a] = layer;
                p[u] = i;
                p[v] = j;
                plane.set(i, j, 0, vg->get(p[0], p[1], p[2]));
            }
        ProgressSilence silence;
        distances = std::make_unique<NewDistanceMap<unsigned char>>(getNumberOfThreads());
        distances->compute(&plane, {false, false, false}, NonZero<unsigned char>());
    }
    // The limits are squared to be compared with the map's values directly. Limits 2 and 5 keep
    // values from 4 to 25, both ends included.
    const double minSq = static_cast<double>(state.minDist.value()) * state.minDist.value();
    const double maxSq = static_cast<double>(state.maxDist.value()) * state.maxDist.value();

    const int width = rect.right() - rect.left() + 1;
    const int height = rect.bottom() - rect.top() + 1;
    if (width <= 0 || height <= 0)
        return;
    QPainter painter(&image);
    painter.translate(rect.topLeft());
    const double maxLength = state.maxLength.value();
    const std::vector<int>& fixedColour = state.color.value();
    const auto channel = [&](std::size_t i) { return i < fixedColour.size() ? std::clamp(fixedColour[i], 0, 255) : 0; };

    for (int bv = 0; bv < nv; ++bv) {
        for (int bu = 0; bu < nu; ++bu) {
            const int cu = bu * su + offsets[0];
            const int cv = bv * sv + offsets[1];
            if (distances) {
                const double d = distances->get(cu, cv, 0);
                if (d < minSq || d > maxSq)
                    continue;
            }
            double sumU = 0.0, sumV = 0.0, sumColour = 0.0, sumLength = 0.0;
            int count = 0;
            for (int j = cv; j < std::min(cv + sv, n[v]); ++j)
                for (int i = cu; i < std::min(cu + su, n[u]); ++i) {
                    int q[3];
                    q[a] = layer;
                    q[u] = i;
                    q[v] = j;
                    const std::array<float, 3> p = {q[0] + 0.5f, q[1] + 0.5f, q[2] + 0.5f};
                    sumU += sampleComponent(*du, p);
                    sumV += sampleComponent(*dv, p);
                    sumColour += colour ? fieldValueAt(*colour, q[0], q[1], q[2]) : 0.0;
                    sumLength += length ? fieldValueAt(*length, q[0], q[1], q[2]) : maxLength;
                    ++count;
                }
            if (count == 0 || !blockCentreVisible(state, *vg, axes, layer, offsets, bu, bv, visible))
                continue;
            const double meanU = sumU / count;
            const double meanV = sumV / count;
            const double f = std::hypot(meanU, meanV);
            // The mean is divided by f below, so a zero one has no direction to draw. A NaN or
            // infinite sample makes the whole block drop out here.
            if (f == 0.0 || !std::isfinite(f))
                continue;
            double w = 0.0;
            if (colour)
                w = std::clamp((sumColour / count - colour->min) / rangeWidth(*colour), 0.0, 1.0);
            // Dividing by f removes the strength of the direction field, so the length comes from
            // the length field's relative value, or is the full maxLength without one.
            const double g = length ? (sumLength / count - length->min) / (rangeWidth(*length) * f) : 1.0 / f;

            // Half the shaft in pixels, with maxLength counted in voxels. For maxLength 4, 100
            // voxels on 500 pixels and a direction along u at full length, this is 10 pixels, so
            // the shaft spans 20.
            const double halfU = maxLength / n[u] * g * meanU * width * 0.5;
            const double halfV = maxLength / n[v] * g * meanV * height * 0.5;
            const double centreU = (cu + su * 0.5) / n[u] * width;
            const double centreV = (cv + sv * 0.5) / n[v] * height;

            // The block's centre decides, in voxel units with both bounds included; an arrow that
            // is kept may still reach past the clip range.
            if (state.lower(u) > cu + su * 0.5 || state.lower(v) > cv + sv * 0.5 || cu + su * 0.5 > state.upper(u)
                || cv + sv * 0.5 > state.upper(v))
                continue;

            // The lowest value is blue, the highest red; w = 0.25 gives red 63 and blue 191.
            if (colour)
                painter.setPen(QColor(static_cast<int>(w * 255), 0, static_cast<int>((1.0 - w) * 255), 255));
            else
                painter.setPen(QColor(channel(0), channel(1), channel(2), 255));

            // Each end is moved to the border on its own, so an arrow crossing the edge can change
            // its slope. The earlier size check keeps the upper bound at 0 or more.
            const auto px = [&](double x) { return static_cast<int>(std::clamp(x, 0.0, width - 1.0)); };
            const auto py = [&](double y) {
                const int row = static_cast<int>(std::clamp(y, 0.0, height - 1.0));
                // In a picture 100 rows high, y = 10 lands on row 10 with direct set and on row 89
                // otherwise.
                return direct ? row : height - 1 - row;
            };
            const double m = centreU, l = centreV, j = halfU, k = halfV;
            painter.drawLine(px(m - j), py(l - k), px(m + j), py(l + k));
            // Each head stroke joins the tip to a point halfway between centre and tip, shifted
            // sideways by half of (j, k) turned a right angle. For j = 10, k = 0 these points are
            // 5 along and 5 to either side, so the strokes meet the shaft at 45 degrees.
            painter.drawLine(px(m + j / 2 + k / 2), py(l + k / 2 - j / 2), px(m + j), py(l + k));
            painter.drawLine(px(m + j), py(l + k), px(m + j / 2 - k / 2), py(l + k / 2 + j / 2));
        }
    }
}

}  // namespace tessaro
