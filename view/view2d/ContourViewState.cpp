#include "view/view2d/ContourViewState.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/view2d/Renderer2D.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaro {

namespace {

float valueAt(const VolumeField& field, std::int64_t x, std::int64_t y, std::int64_t z)
{
    x = std::clamp<std::int64_t>(x, 0, field.valueNx() - 1);
    y = std::clamp<std::int64_t>(y, 0, field.valueNy() - 1);
    z = std::clamp<std::int64_t>(z, 0, field.valueNz() - 1);
    return field.values[static_cast<std::size_t>((z * field.valueNy() + y) * field.valueNx() + x)];
}

}  // namespace

ContourViewState::ContourViewState()
    : RenderVars(QStringLiteral("ContourView")),
      numberOfLines(QStringLiteral("NumberOfLines"), 5, this),
      dropFactor(QStringLiteral("DropFactor"), 1.0, this),
      colorField(QStringLiteral("ColorField"), 1, this),
      linesField(QStringLiteral("LinesField"), 1, this),
      colorMap(QStringLiteral("ColorMap"), QStringLiteral("ContourView_ColorMap"), this),
      lowerIsovalue(QStringLiteral("LowerIsovalue"), 0.0, this),
      upperIsovalue(QStringLiteral("UpperIsovalue"), 0.0, this),
      useClipping(QStringLiteral("UseClipping"), true, this),
      showNumbers(QStringLiteral("ShowNumbers"), false),
      m_colorSettings(QStringLiteral("Tessaro:ContourColors"))
{
    connect(&colorField, qOverload<QString>(&VarBase::changed), this, &ContourViewState::slotColorFieldChanged);
}

QString ContourViewState::colorMapPrefix() const
{
    return QStringLiteral("ColorMaps:") + name() + QStringLiteral("_ColorMap");
}

void ContourViewState::write(SettingsMap& map)
{
    RenderVars::write(map);
    if (isShown() || writeAllViewKeys) {
        map.push(colorMapPrefix());
        m_colorSettings.write(map);
        map.pop(2);
    }
}

void ContourViewState::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        RenderVars::read(map, version);
        if (isShown()) {
            map.push(colorMapPrefix());
            m_colorSettings.read(map);
            map.pop(2);
        }
        return;
    }
    shown().set(map.getBool(QStringLiteral("ContourShown"), false));
    if (!isShown())
        return;
    map.push(colorMapPrefix());
    m_colorSettings.read(map);
    map.pop(2);
    map.push(QStringLiteral("Contour"));
    map.push(QStringLiteral("ContourView"));
    for (VarBase* child : children())
        if (child != &useClipping)
            child->read(map, version);
    map.pop(2);
    useClipping.set(true);
}

VarBase* ContourViewState::clone() const
{
    auto* copy = new ContourViewState;
    copy->copyFrom(*this);
    return copy;
}

void ContourViewState::copyFrom(const VarBase& other)
{
    RenderVars::copyFrom(other);
    if (const auto* state = dynamic_cast<const ContourViewState*>(&other))
        m_colorSettings.setThresholds(state->m_colorSettings.lowerThreshold(),
                                      state->m_colorSettings.upperThreshold());
}

void ContourViewState::slotColorFieldChanged(QString fieldName)
{
    const std::vector<VolumeField*> found = TS::findVolumeFields(fieldName, 1);
    if (found.size() != 1 || !found[0])
        return;
    const VolumeField& field = *found[0];
    const double lo = field.lowerBoundFromSmallestNonZero ? 0.5 * field.smallestNonZero : field.min;
    const double hi = field.max;
    m_colorSettings.setThresholds(field.displayMin, field.displayMax);
    m_colorSettings.update();
    lowerIsovalue.set(lo);
    upperIsovalue.set(hi);
    emit signalIsovalueRangeChanged(lo, hi);
}

bool ContourViewRenderer::prepareContourSlice(int direction, int slice, ContourSlice& out)
{
    colorField.refresh();
    linesField.refresh();
    if (!hasColorField() || !colorField.isValid())
        return false;
    const std::vector<int> n = TS::getVGDimensions();
    if (n.size() < 3)
        return false;
    out.a = sliceAxis(direction, 0);
    out.u = sliceAxis(direction, 1);
    out.v = sliceAxis(direction, 2);
    const VolumeField& colors = *colorField.components()[0];
    const VolumeField* lines = linesField.isValid() ? linesField.components()[0] : nullptr;
    out.layer = slice - 1;
    const TVFColorSettings& settings = colorSettings();
    out.table = settings.rgbTable();
    if (out.table.empty())
        return false;
    out.clipping = useClipping.value();
    out.lowerClip = lowerIsovalue.value();
    out.upperClip = upperIsovalue.value();
    out.lineCount = numberOfLines.value();
    out.drop = dropFactor.value();
    out.lower = settings.lowerThreshold();
    const double upper = settings.upperThreshold();
    out.flat = upper == out.lower;
    out.lowest = std::min(out.lower, upper);
    out.highest = std::max(out.lower, upper);
    out.range = upper - out.lower;
    out.last = static_cast<int>(out.table.size()) - 1;
    out.scale = out.flat ? 0.0 : out.last / out.range;
    out.width = n[static_cast<std::size_t>(out.u)];
    out.height = n[static_cast<std::size_t>(out.v)];
    // A field value at a voxel has its indices clamped to the field's
    // extents: per row one base index, along the row the stride of u.
    const auto strides = [](const VolumeField& f) {
        return std::array<std::int64_t, 3>{1, f.valueNx(), f.valueNx() * f.valueNy()};
    };
    const auto extents = [](const VolumeField& f) {
        return std::array<std::int64_t, 3>{f.valueNx(), f.valueNy(), f.valueNz()};
    };
    out.cs = strides(colors);
    out.ce = extents(colors);
    out.ls = lines ? strides(*lines) : out.cs;
    out.le = lines ? extents(*lines) : out.ce;
    out.colorValues = colors.values.get();
    out.lineValues = lines ? lines->values.get() : nullptr;
    if (lines) {
        out.lineMin = lines->min;
        const double lineRange = lines->max - lines->min;
        out.lineRange = lineRange == 0.0 ? 1.0 : lineRange;
    }
    return true;
}

bool ContourViewRenderer::fillContourImage(QRgb* pixels, int direction, int slice)
{
    if (!pixels)
        return false;
    ContourSlice s;
    if (!prepareContourSlice(direction, slice, s))
        return false;
    // Rows of the picture are rows of constant v, so reads and writes run
    // along u.
    for (int iv = 0; iv < s.height; ++iv) {
        const std::int64_t colorBase = s.colorBase(iv);
        const std::int64_t lineBase = s.lineBase(iv);
        QRgb* row = pixels + static_cast<std::size_t>(s.height - 1 - iv) * static_cast<std::size_t>(s.width);
        for (int iu = 0; iu < s.width; ++iu)
            row[iu] = s.colour(colorBase, lineBase, iu, row[iu]);
    }
    return true;
}

void drawContourNumbers(ContourViewState& state, QImage& image, const QRect& rect, bool direct, int direction,
                        int slice)
{
    const VG* vg = TS::instance().getVG();
    state.colorField.refresh();
    if (!vg || image.isNull() || !state.hasColorField() || !state.colorField.isValid())
        return;
    const VolumeField& field = *state.colorField.components()[0];
    const int a = sliceAxis(direction, 0);
    const int u = sliceAxis(direction, 1);
    const int v = sliceAxis(direction, 2);
    const int n[3] = {vg->nx(), vg->ny(), vg->nz()};
    if (n[u] <= 0 || n[v] <= 0)
        return;
    const int layer = std::clamp(slice - 1, 0, std::max(0, n[a] - 1));
    const int cw = rect.width() / n[u];
    const int ch = rect.height() / n[v];
    const int y0 = direct ? rect.top() : rect.top() + (rect.bottom() - rect.top());
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int iu = 0; iu < n[u]; ++iu)
        for (int iv = 0; iv < n[v]; ++iv) {
            int p[3];
            p[a] = layer;
            p[u] = iu;
            p[v] = iv;
            if (vg->get(p[0], p[1], p[2]) != 0)
                continue;
            const QString text = QString::number(valueAt(field, p[0], p[1], p[2]), 'g', 3);
            // Half-open cells, so a number never reaches into its neighbour.
            const int top = direct ? y0 + iv * ch : y0 - (iv + 1) * ch + 1;
            const QRect cell(rect.left() + iu * cw, top, cw, ch);
            painter.drawText(cell, Qt::AlignCenter, text);
        }
}

}  // namespace tessaro
