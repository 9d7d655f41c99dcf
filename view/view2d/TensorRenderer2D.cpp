/*
 * Draws the tensor glyphs over a finished slice picture in two passes. The first cuts the slice
 * into blocks of voxels, averages each block's tensor frames and finds the lowest and highest mean
 * product. The second turns each block into a rectangle or ellipse, coloured by where its product
 * lies in that range; this is why no glyph can be painted before all blocks are summed. The member
 * function takes direction, slice and flip from the 2D view and leaves the work to the free
 * function.
 */
#include "view/view2d/TensorRenderer2D.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/view2d/Renderer2D.h"
#include "view/viewers/tensors/TensorFrame.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace tessaro {

namespace {

// What a block of the slice contributes to its glyph.
struct BlockGlyph
{
    // The centre is in voxel indices and may lie outside the slice for a block at its edge. The
    // other values are sums while the voxels are visited and means after the division by count.
    int centreO = 0;
    int centreP = 0;
    int count = 0;
    double product = 0.0;
    double sigma0 = 0.0;
    double sigma1 = 0.0;
    // The in-plane rows of the first two principal directions.
    double u00 = 0.0, u01 = 0.0, u10 = 0.0, u11 = 0.0;
};

}  // namespace

TensorRenderer2D::TensorRenderer2D(Vars* parent) : TensorRendererState(2, parent) {}

void TensorRenderer2D::paintGlyphs(QImage& image, const QRect& rect)
{
    const Renderer2DState& view = Renderer2D::instance().state();
    paintTensorGlyphs2D(*this, image, rect, view.orientation.value() == 1, view.direction.value(),
                        view.slice.value());
}

VarBase* TensorRenderer2D::clone() const
{
    auto* copy = new TensorRenderer2D;
    copy->assign(*this);
    return copy;
}

void paintTensorGlyphs2D(TensorRendererState& state, QImage& image, const QRect& rect, bool direct, int direction,
                         int slice)
{
    // Refreshed first, since the validity test and the component list below both read this
    // selection.
    state.direction.refresh();
    const VG* vg = TS::instance().getVG();
    const int glyph = state.glyph.value();
    // The glyphs need the structure and the tensor field alone; the colour
    // and length selections of the arrow settings take no part.
    if (image.isNull() || !vg || vg->size() == 0 || !state.direction.isValid() || (glyph != 0 && glyph != 1))
        return;
    // Components by their codes 5..10: XX, YY, ZZ, YZ, XZ, XY.
    std::array<const VolumeField*, 6> component{};
    // The code less 5 is the slot: XX (5) goes to slot 0, XY (10) to slot 5. Fields with other
    // codes are passed over.
    for (const VolumeField* f : state.direction.components())
        if (f && f->component >= 5 && f->component <= 10)
            component[static_cast<std::size_t>(f->component - 5)] = f;
    for (const VolumeField* f : component)
        if (!f)
            return;

    // Role 0 is the axis normal to the slice, role 1 runs across the picture and role 2 along its
    // height.
    const int axisN = sliceAxis(direction, 0);
    const int axisO = sliceAxis(direction, 1);
    const int axisP = sliceAxis(direction, 2);
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    // Slices count from 1 and layers from 0. A slice out of range shows the nearest layer, so the
    // field reads stay inside the grid.
    const int layer = std::clamp(slice - 1, 0, n[axisN] - 1);
    const int dO = n[axisO];
    const int dP = n[axisP];
    const std::vector<int>& spacing = state.spacing.value();
    // The first two spacings serve the picture's two axes whatever the direction.
    const int s0 = std::max(1, spacing.size() > 0 ? spacing[0] : 1);
    // A missing spacing counts as 1, and values below 1 are raised to it because the spacings are
    // divisors.
    const int s1 = std::max(1, spacing.size() > 1 ? spacing[1] : 1);
    // Half of the remainder shifts the first centre. With 10 voxels and spacing 4, bO is 2 and oO
    // is 1: the centres 1, 5 and 9 start blocks at -1, 3 and 7, which cover voxels 0-2, 3-6 and
    // 7-9.
    const int bO = dO / s0;
    const int bP = dP / s1;
    const int oO = (dO % s0) / 2;
    const int oP = (dP % s1) / 2;

    std::vector<BlockGlyph> blocks;
    blocks.reserve(static_cast<std::size_t>(bO + 1) * static_cast<std::size_t>(bP + 1));
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    // The bound is inclusive because centres sit on block middles, so one more block than the
    // quotient may be needed to reach the far edge.
    for (int h = 0; h <= bO; ++h) {
        for (int o = 0; o <= bP; ++o) {
            BlockGlyph b;
            b.centreO = oO + h * s0;
            b.centreP = oP + o * s1;
            const int startO = b.centreO - s0 / 2;
            const int startP = b.centreP - s1 / 2;
            // Blocks at the edges are cut to the slice, so they average fewer voxels than the
            // inner ones.
            for (int i = std::max(0, startO); i < std::min(dO, startO + s0); ++i) {
                for (int j = std::max(0, startP); j < std::min(dP, startP + s1); ++j) {
                    int q[3];
                    q[axisN] = layer;
                    q[axisO] = i;
                    q[axisP] = j;
                    std::array<double, 6> c{};
                    for (std::size_t k = 0; k < 6; ++k)
                        c[k] = fieldValueAt(*component[k], q[0], q[1], q[2]);
                    // Each voxel is decomposed by itself and the results are averaged, not the
                    // tensors. Mean directions are not brought back to unit length, so they
                    // shorten where the voxels disagree.
                    const TensorFrame f = computeTensorFrame(symmetricTensor(c));
                    b.product += f.sigma[0] * f.sigma[1] * f.sigma[2];
                    b.sigma0 += f.sigma[0];
                    b.sigma1 += f.sigma[1];
                    const auto& u = f.u;
                    b.u00 += u[static_cast<std::size_t>(axisO)][0];
                    b.u01 += u[static_cast<std::size_t>(axisO)][1];
                    b.u10 += u[static_cast<std::size_t>(axisP)][0];
                    b.u11 += u[static_cast<std::size_t>(axisP)][1];
                    ++b.count;
                }
            }
            // With spacing 1 the last centre equals the voxel count and its block is empty;
            // skipping it avoids a division by zero.
            if (b.count == 0)
                continue;
            const double k = b.count;
            b.product /= k;
            b.sigma0 /= k;
            b.sigma1 /= k;
            b.u00 /= k;
            b.u01 /= k;
            b.u10 /= k;
            b.u11 /= k;
            // The range covers blocks the clip range later leaves out, so clipping doesn't
            // recolour the remaining glyphs.
            lowest = std::min(lowest, b.product);
            highest = std::max(highest, b.product);
            blocks.push_back(b);
        }
    }
    if (blocks.empty())
        return;
    // Equal products everywhere would give a zero divisor; with 1 instead, every glyph takes the
    // blue end.
    const double spread = highest - lowest == 0.0 ? 1.0 : highest - lowest;

    const double width = rect.width();
    const double height = rect.height();
    const double perVoxelO = width / dO;
    const double perVoxelP = height / dP;
    const double maxLength = state.maxLength.value();
    QPainter painter(&image);
    for (const BlockGlyph& b : blocks) {
        // The length of the pair scales both axes. Zero would be a divisor, and a value that isn't
        // finite gives no drawable shape.
        const float u = std::sqrt(static_cast<float>(b.sigma0 * b.sigma0 + b.sigma1 * b.sigma1));
        if (u == 0.0f || !std::isfinite(u))
            continue;
        // In voxels: singular values 4 and 3 with a maximum length of 10 give 8 and 6.
        const double aX = b.sigma0 / u * maxLength;
        const double aY = b.sigma1 / u * maxLength;
        const int reachO = std::abs(static_cast<int>(aX));
        const int reachP = std::abs(static_cast<int>(aY));
        // A glyph reaching into the clip range is painted, even with its centre outside.
        if (!(state.lower(axisO) < b.centreO + reachO && b.centreO - reachO < state.upper(axisO)))
            continue;
        if (!(state.lower(axisP) < b.centreP + reachP && b.centreP - reachP < state.upper(axisP)))
            continue;
        // The share enters a second time: at 4 pixels per voxel, the 8 and 6 above become half
        // sizes 0.8 * 8 * 4 * 0.5 = 12.8 and 0.6 * 6 * 4 * 0.5 = 7.2.
        const double halfX = b.sigma0 / u * aX * perVoxelO * 0.5;
        const double halfY = b.sigma1 / u * aY * perVoxelP * 0.5;
        // The block's middle, in pixels of the slice picture.
        const double x = rect.left() + (b.centreO - s0 / 2 + s0 * 0.5) * perVoxelO;
        // Voxel i spans i to i + 1, so a block of 3 around voxel 3 has its middle at 3 - 1 + 1.5 =
        // 3.5.
        const double along = (b.centreP - s1 / 2 + s1 * 0.5) * perVoxelP;
        const double y = direct ? rect.top() + along : rect.top() + height - along;
        // Where index 0 lies at the bottom, the vertical parts of the directions change sign too,
        // so glyphs tilt with the picture.
        const double flip = direct ? 1.0 : -1.0;
        const double v = (b.product - lowest) / spread;
        const QColor colour(static_cast<int>(v * 255), 0, static_cast<int>((1.0 - v) * 255), 255);
        // Maps the box's x axis to the first principal direction and its y axis to the second,
        // with the origin at the block's middle. It replaces the transform of the previous glyph.
        painter.setTransform(QTransform(b.u00, flip * b.u10, b.u01, flip * b.u11, x, y));
        const QRectF box(-halfX, -halfY, 2.0 * halfX, 2.0 * halfY);
        if (glyph == 0) {
            painter.fillRect(box, colour);
        } else {
            // The outline is drawn with the pen, so it needs the glyph's colour as well as the
            // brush.
            painter.setPen(colour);
            painter.setBrush(colour);
            painter.drawEllipse(box);
        }
    }
}

}  // namespace tessaro
