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

bool ContourViewRenderer::fillContourImage(QRgb* pixels, int direction, int slice)
{
    colorField.refresh();
    linesField.refresh();
    if (!pixels || !hasColorField() || !colorField.isValid())
        return false;
    const int a = sliceAxis(direction, 0);
    const int u = sliceAxis(direction, 1);
    const int v = sliceAxis(direction, 2);
    const std::vector<int> n = TS::getVGDimensions();
    if (n.size() < 3)
        return false;
    const VolumeField& colors = *colorField.components()[0];
    const VolumeField* lines = linesField.isValid() ? linesField.components()[0] : nullptr;
    const int layer = slice - 1;
    const TVFColorSettings& settings = colorSettings();
    const std::vector<QRgb> table = settings.rgbTable();
    if (table.empty())
        return false;
    const bool clipping = useClipping.value();
    const double lowerClip = lowerIsovalue.value();
    const double upperClip = upperIsovalue.value();
    const int lineCount = numberOfLines.value();
    const double drop = dropFactor.value();
    const double lower = settings.lowerThreshold();
    const double upper = settings.upperThreshold();
    const bool flat = upper == lower;
    const double lowest = std::min(lower, upper);
    const double highest = std::max(lower, upper);
    const double range = upper - lower;
    const int last = static_cast<int>(table.size()) - 1;
    const QRgb* tableData = table.data();
    const int width = n[u];
    const int height = n[v];
    // Rows of the picture are rows of constant v, so reads and writes run
    // along u. A field value at a voxel has its indices clamped to the
    // field's extents: per row one base index, along the row the stride of u.
    const auto strides = [](const VolumeField& f) {
        return std::array<std::int64_t, 3>{1, f.valueNx(), f.valueNx() * f.valueNy()};
    };
    const auto extents = [](const VolumeField& f) {
        return std::array<std::int64_t, 3>{f.valueNx(), f.valueNy(), f.valueNz()};
    };
    const std::array<std::int64_t, 3> cs = strides(colors), ce = extents(colors);
    const std::array<std::int64_t, 3> ls = lines ? strides(*lines) : cs, le = lines ? extents(*lines) : ce;
    const auto clampTo = [](std::int64_t i, std::int64_t n) { return std::clamp<std::int64_t>(i, 0, n - 1); };
    const float* colorValues = colors.values.get();
    const float* lineValues = lines ? lines->values.get() : nullptr;
    for (int iv = 0; iv < height; ++iv) {
        const std::int64_t colorBase = clampTo(layer, ce[a]) * cs[a] + clampTo(iv, ce[v]) * cs[v];
        const std::int64_t lineBase = clampTo(layer, le[a]) * ls[a] + clampTo(iv, le[v]) * ls[v];
        QRgb* row = pixels + static_cast<std::size_t>(height - 1 - iv) * static_cast<std::size_t>(width);
        for (int iu = 0; iu < width; ++iu) {
            const double c = colorValues[colorBase + std::min<std::int64_t>(iu, ce[u] - 1) * cs[u]];
            QRgb& pixel = row[iu];
            // The colour map's index rule (TVFColorSettings::indexAt) on
            // local copies, which stay in registers.
            if (!clipping || (c >= lowerClip && c <= upperClip))
                pixel = tableData[flat ? 0
                                       : std::clamp(static_cast<int>((std::clamp(c, lowest, highest) - lower) / range
                                                                     * last),
                                                    0, last)];
            if (lineValues) {
                const double l = lineValues[lineBase + std::min<std::int64_t>(iu, le[u] - 1) * ls[u]];
                const double lineRange = lines->max - lines->min;
                const double f = (l - lines->min) / (lineRange == 0.0 ? 1.0 : lineRange) * lineCount;
                const double t = f - std::trunc(f);
                const double d = std::min(t, 1.0 - t);
                const double k = 1.0 - std::exp(-2.0 * d * drop);
                pixel = qRgba(static_cast<int>(qRed(pixel) * k), static_cast<int>(qGreen(pixel) * k),
                              static_cast<int>(qBlue(pixel) * k), 255);
            }
        }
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
