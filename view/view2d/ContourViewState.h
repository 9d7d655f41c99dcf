#pragma once

#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"
#include "view/vars/Vars.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaro {

// The settings of the contour view: a result field coloured through a colour
// map, optionally only inside an isovalue window, darkened along the
// contour lines of a second field.
class ContourViewState : public RenderVars
{
    Q_OBJECT

public:
    ContourViewState();

    Var<int> numberOfLines;
    Var<double> dropFactor;
    VarField colorField;
    VarField linesField;
    VarString colorMap;
    Var<double> lowerIsovalue;
    Var<double> upperIsovalue;
    VarBool useClipping;
    // Not part of the group: neither written nor read nor cloned.
    VarBool showNumbers;

    TVFColorSettings& colorSettings() { return m_colorSettings; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkParameters(QString&) override { return true; }
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

    // The colour field has exactly one component.
    bool hasColorField() const { return colorField.componentCount() == 1; }

signals:
    void signalIsovalueRangeChanged(double lo, double hi);

public slots:
    void slotColorFieldChanged(QString name);

private:
    QString colorMapPrefix() const;

    TVFColorSettings m_colorSettings;
};

class VolumeField;

// One slice of the colour field made ready for colouring row by row: the
// colour map as a table, the map's and the clip's bounds as plain numbers,
// per row one base index. iv counts rows of the slice upwards.
struct ContourSlice
{
    std::vector<QRgb> table;
    const float* colorValues = nullptr;
    const float* lineValues = nullptr;
    std::array<std::int64_t, 3> cs{}, ce{}, ls{}, le{};
    int a = 0, u = 0, v = 0;
    int layer = 0;
    int width = 0;
    int height = 0;
    bool clipping = false;
    double lowerClip = 0.0, upperClip = 0.0;
    double lower = 0.0, lowest = 0.0, highest = 0.0, range = 0.0, scale = 0.0;
    bool flat = false;
    int last = 0;
    double lineMin = 0.0, lineRange = 1.0, drop = 1.0;
    int lineCount = 0;

    // The row pass in single precision: the map index of a value v is
    // trunc(clamp((v - lowerF) * scaleF, 0.5, last + 0.5)) wherever the
    // fraction lies inside (margin, 1 - margin); margin bounds the rounding
    // error against the double computation, so such an index is exact. Off
    // where the bound is too wide (huge offsets against the range).
    bool floatPass = false;
    float lowerF = 0.0f, scaleF = 0.0f, margin = 0.0f, upperMargin = 0.0f;
    // The clip window as floats: a float value lies in the window exactly
    // when it lies in [clipLowF, clipHighF].
    float clipLowF = 0.0f, clipHighF = 0.0f;

    // The map colour of pixel iu of row iv; outside the clip window the
    // pixel keeps the colour it has.
    QRgb colour(std::int64_t colorBase, std::int64_t lineBase, int iu, QRgb pixel) const;
    // The table index of a value; -1 outside the clip window.
    int indexOf(double c) const;
    // The pixel darkened by the distance of the lines field's value l to its
    // nearest level.
    QRgb darkened(QRgb pixel, double l) const;
    std::int64_t colorBase(int iv) const;
    std::int64_t lineBase(int iv) const;

    // Pixels 0..count-1 of row iv as colour() gives them for the pixel
    // `background`, row-wise: values read along the row, indices computed
    // four at a time. Needs prepareRows() first; rows may be coloured on
    // several threads at once.
    void colourRow(int iv, QRgb* out, int count) const;
    // The same row with the materials of a packed grid row put over it as
    // the pixel pairs of each byte b give them: pixels = (pixels & keep[b])
    // | put[b], in the same pass, so no pixel is stored twice. Without a
    // lines field only.
    void colourRowUnder(int iv, QRgb* out, int count, const unsigned char* bytes, const std::uint64_t* keep,
                        const std::uint64_t* put) const;
    // The lookup of the row pass: the background, then the table.
    void prepareRows(QRgb background);
    // Asks for the values of row iv ahead of its pass, which then finds
    // them in the cache instead of waiting for each line of them.
    void prefetchRow(int iv, int count) const;

private:
    // Row passes of values that lie next to each other in memory: pixels
    // 0..n-1 from values 0..n-1.
    void lookUpValues(const float* values, int n, QRgb* out) const;
    void valuesUnder(const float* values, int n, QRgb* out, const unsigned char* bytes, const std::uint64_t* keep,
                     const std::uint64_t* put) const;
    // Values of a strided row are gathered in pieces of this many.
    static constexpr int kGatheredValues = 256;

    std::vector<QRgb> m_rowTable;
};

// Fills the slice pixels from the colour field (row 0 the highest vertical
// coordinate); false, touching nothing, without a one-component field.
class ContourViewRenderer : public ContourViewState
{
    Q_OBJECT

public:
    bool fillContourImage(QRgb* pixels, int direction, int slice);
    // The colouring of a slice (1-based); false without a one-component
    // field or with an empty colour map.
    bool prepareContourSlice(int direction, int slice, ContourSlice& out);
};

inline std::int64_t ContourSlice::colorBase(int iv) const
{
    return std::clamp<std::int64_t>(layer, 0, ce[a] - 1) * cs[a] + std::clamp<std::int64_t>(iv, 0, ce[v] - 1) * cs[v];
}

inline std::int64_t ContourSlice::lineBase(int iv) const
{
    return std::clamp<std::int64_t>(layer, 0, le[a] - 1) * ls[a] + std::clamp<std::int64_t>(iv, 0, le[v] - 1) * ls[v];
}

inline int ContourSlice::indexOf(double c) const
{
    if (clipping && !(c >= lowerClip && c <= upperClip))
        return -1;
    if (flat)
        return 0;
    // A product in place of the division; near a step of the index the
    // division decides, so the colour stays the same.
    const double t = (std::clamp(c, lowest, highest) - lower);
    // NaN takes the first entry, as the integer cast of NaN gave it here.
    if (std::isnan(t))
        return 0;
    const double fast = t * scale;
    // A range so narrow that the product overflows takes the division too.
    if (!(std::fabs(fast) <= last + 1.0))
        return std::clamp(static_cast<int>(t / range * last), 0, last);
    int index = static_cast<int>(fast);
    const double frac = fast - index;
    if (frac < 1e-7 || frac > 1.0 - 1e-7)
        index = static_cast<int>(t / range * last);
    return std::clamp(index, 0, last);
}

inline QRgb ContourSlice::darkened(QRgb pixel, double l) const
{
    const double f = (l - lineMin) / lineRange * lineCount;
    const double t = f - std::trunc(f);
    const double d = std::min(t, 1.0 - t);
    const double k = 1.0 - std::exp(-2.0 * d * drop);
    return qRgba(static_cast<int>(qRed(pixel) * k), static_cast<int>(qGreen(pixel) * k),
                 static_cast<int>(qBlue(pixel) * k), 255);
}

inline QRgb ContourSlice::colour(std::int64_t colorBase, std::int64_t lineBase, int iu, QRgb pixel) const
{
    const int index = indexOf(colorValues[colorBase + std::min<std::int64_t>(iu, ce[u] - 1) * cs[u]]);
    if (index >= 0)
        pixel = table[static_cast<std::size_t>(index)];
    if (lineValues)
        pixel = darkened(pixel, lineValues[lineBase + std::min<std::int64_t>(iu, le[u] - 1) * ls[u]]);
    return pixel;
}

// Writes the colour field's value ('g', 3 digits) centred into the cell of
// every pore voxel of the slice (1-based) inside rect; direct: the image rows
// follow the vertical axis upwards. Nothing without a structure or a
// one-component colour field.
void drawContourNumbers(ContourViewState& state, QImage& image, const QRect& rect, bool direct, int direction,
                        int slice);

}  // namespace tessaro
