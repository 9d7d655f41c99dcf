#pragma once

#include "view/raycaster/SRFloat.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tessaro {

class SRRndr;

// The render kernel base: the transfer function (a colour table of RGBA
// floats from a normalised value, or a uniform colour) with the tables
// derived from it, the reference lengths of opacity, the bounds and the
// clipped box, and the kind code of the concrete kernel.
//
// Colour-table alpha is the opacity of a path of length opacityDistance.
// The pre-integration table holds, for a segment entering in value bin f,
// leaving in bin b and of length (k + 1) / lengthBins cell diagonals, the
// composited colour (divided by its opacity) and opacity. Building it costs
// about 8e6 sample opacities and window composites (the step-by-step sum
// would take 4.5e7 steps of eight lanes); it runs in bands of segment
// sample counts on threadCount threads and gives the same bytes for any
// thread count.
//
// The tables are rebuilt on the thread that changes a setting; render
// threads only read them, so no setting may change during a frame.
class SRKrnl
{
public:
    explicit SRKrnl(int kind);
    virtual ~SRKrnl();
    SRKrnl(const SRKrnl&) = delete;
    SRKrnl& operator=(const SRKrnl&) = delete;

    virtual bool isRenderable() const { return false; }

    void getBounds(float out[6]) const;
    // Per coordinate the tighter of clip and bound; a NaN leaves the bound;
    // an empty result is kept and makes every ray miss.
    void setClipBox(const float box[6]);

    // Entry clamp(trunc(v * colorCount), 0, colorCount - 1) of the colour
    // table, or the uniform colour; rgba receives 1 or 4 or 8 lanes per
    // channel (R lanes, then G, B, A).
    void classify(float v, float rgba[4]) const;
    void classify(SRFloat1 v, SRFloat1 rgba[4]) const;
    void classify(SRFloat4 v, SRFloat4 rgba[4]) const;
    void classify(SRFloat8 v, SRFloat8 rgba[4]) const;
    // The pre-integrated segment from front value sf to back value sb (both
    // normalised) of length coordinate l (cell diagonals, 1 and more use the
    // last bin); without a colour table the uniform colour with its alpha
    // corrected for l.
    void classifySegment(SRFloat1 sf, SRFloat1 sb, SRFloat1 l, SRFloat1 rgba[4]) const;
    void classifySegment(SRFloat4 sf, SRFloat4 sb, SRFloat4 l, SRFloat4 rgba[4]) const;
    void classifySegment(SRFloat8 sf, SRFloat8 sb, SRFloat8 l, SRFloat8 rgba[4]) const;
    // As above for the lanes whose bit is set in lanes only; the others get
    // zeros. A packet's dead lanes hold values from outside the cell, whose
    // lookups would land anywhere in the table.
    void classifySegment(SRFloat4 sf, SRFloat4 sb, SRFloat4 l, SRFloat4 rgba[4], int lanes) const;
    void classifySegment(SRFloat8 sf, SRFloat8 sb, SRFloat8 l, SRFloat8 rgba[4], int lanes) const;
    // The lanes form above in two steps, for a walk that overlaps the
    // table's cache misses with its next cell: segmentIndices finds the
    // entries of the lanes set in lanes and starts loading them,
    // segmentEntries reads them (zeros in the other lanes). Only with a
    // colour table and a pre-integration table.
    void segmentIndices(SRFloat4 sf, SRFloat4 sb, SRFloat4 l, int lanes, std::int32_t index[4]) const;
    void segmentIndices(SRFloat8 sf, SRFloat8 sb, SRFloat8 l, int lanes, std::int32_t index[8]) const;
    void segmentEntries(const std::int32_t index[4], int lanes, SRFloat4 rgba[4]) const;
    void segmentEntries(const std::int32_t index[8], int lanes, SRFloat8 rgba[4]) const;

    // The ray cast of 1, 4 or 8 rays, routed by kind to the concrete
    // kernel: origin and direction as x, y, z lanes; tmin read; tmax cut
    // where a ray stops; colour RGBA lanes; with a normal output the first
    // surface (surface mode), without it the volume composited front to
    // back (volume mode). forward is the camera's view direction, ctx the
    // renderer whose lighting kernels may use for their samples. Returns
    // all ones in the lanes that hit or became opaque; kinds without a
    // kernel in this library never hit.
    SRFloat1 castRay(const float forward[3], const SRFloat1 origin[3], const SRFloat1 direction[3], SRFloat1 tmin,
                     SRFloat1& tmax, SRFloat1 colour[4], SRFloat1* normal, const SRRndr* ctx = nullptr) const;
    SRFloat4 castRay(const float forward[3], const SRFloat4 origin[3], const SRFloat4 direction[3], SRFloat4 tmin,
                     SRFloat4& tmax, SRFloat4 colour[4], SRFloat4* normal, const SRRndr* ctx = nullptr) const;
    SRFloat8 castRay(const float forward[3], const SRFloat8 origin[3], const SRFloat8 direction[3], SRFloat8 tmin,
                     SRFloat8& tmax, SRFloat8 colour[4], SRFloat8* normal, const SRRndr* ctx = nullptr) const;

    // Rebuild the derived tables from the colour table, or release them
    // when there is none. Every change of the colour table, the opacity
    // distance or the geometry calls both, pre-integration first.
    void updateRangeTables();
    void updatePreintegrationTable();
    // The pre-integration rows of front bins [firstFront, endFront) from the
    // valueBins samples (RGBA each), in O(valueBins^2 x lengthBins) by
    // compositing windows of samples.
    void integrateRows(const float* samples, int firstFront, int endFront);
    // The entries of those rows whose segments cross firstCount <= n <
    // endCount samples.
    void integrateWindows(const float* samples, int firstFront, int endFront, int firstCount, int endCount);
    // The same rows by the step-by-step sum over every segment,
    // O(valueBins^3 x lengthBins): the reference the fast rows are held to.
    void integrateRowsDirect(const float* samples, int firstFront, int endFront);

    // Fields, read by the concrete kernels and by the renderer's loops.
    std::int32_t colorCount = 0;
    float uniformColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Borrowed: the owner keeps it alive while it is set.
    const float* colorTable = nullptr;
    // Owned, valueBins x valueBins bytes: 1 where every sample between the
    // two bins is the same colour (or all are transparent).
    std::uint8_t* uniformRangeTable = nullptr;
    // Owned, valueBins x valueBins bytes: 1 where every sample between the
    // two bins has alpha 0.
    std::uint8_t* transparentRangeTable = nullptr;
    // Owned, valueBins x valueBins x lengthBins RGBA floats.
    float* preintegrationTable = nullptr;
    float opacityDistance = 1.0f;
    float invOpacityDistance = 1.0f;
    float cellDiagonal = 1.0f;
    float invCellDiagonal = 1.0f;
    float volumeDiagonal = 0.0f;
    float invVolumeDiagonal = 0.0f;
    float bounds[6];
    float clippedBounds[6];
    std::int32_t kind;
    std::int32_t threadCount = 1;
    std::int32_t lengthBins = 64;
    std::int32_t valueBins = 256;
    float maxValueBin = 255.0f;

    // Every field of other, with tables of this kernel's own holding the
    // same bytes (the colour table stays borrowed by both). The kind stays.
    void copyFrom(const SRKrnl& other);

    // The samples s_i = classify((i + 0.5) / valueBins), RGBA each.
    void sampleColorTable(float* samples) const;

private:
    const float* entry(int i) const { return colorTable + 4 * i; }
    int preintegrationIndex(float sf, float sb, float l) const;
};

// Inline: the packet walks call them at every cell.
inline void SRKrnl::segmentIndices(SRFloat4 sf, SRFloat4 sb, SRFloat4 l, int lanes, std::int32_t index[4]) const
{
    // The indices of preintegrationIndex in lanes: NaN and values at or
    // below 0 give bin 0 (max takes its second operand on NaN), values at or
    // beyond the last bin the last.
    const auto bin = [](__m128 v, int count) {
        const __m128 scaled = _mm_mul_ps(v, _mm_set1_ps(float(count)));
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(float(count - 1))));
    };
    alignas(16) std::int32_t i[4];
    alignas(16) std::int32_t j[4];
    alignas(16) std::int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), bin(sf.v, valueBins));
    _mm_store_si128(reinterpret_cast<__m128i*>(j), bin(sb.v, valueBins));
    _mm_store_si128(reinterpret_cast<__m128i*>(k), bin(l.v, lengthBins));
    for (int lane = 0; lane < 4; ++lane)
        index[lane] = (i[lane] * valueBins + j[lane]) * lengthBins + k[lane];
    for (int bits = lanes & 0xf; bits; bits &= bits - 1) {
        const int lane = std::countr_zero(unsigned(bits));
        _mm_prefetch(reinterpret_cast<const char*>(preintegrationTable + 4 * std::size_t(index[lane])), _MM_HINT_T0);
    }
}

inline void SRKrnl::segmentIndices(SRFloat8 sf, SRFloat8 sb, SRFloat8 l, int lanes, std::int32_t index[8]) const
{
    segmentIndices(sf.lo, sb.lo, l.lo, lanes & 0xf, index);
    segmentIndices(sf.hi, sb.hi, l.hi, (lanes >> 4) & 0xf, index + 4);
}

inline void SRKrnl::segmentEntries(const std::int32_t index[4], int lanes, SRFloat4 rgba[4]) const
{
    alignas(16) float out[4][4] = {};
    for (int bits = lanes & 0xf; bits; bits &= bits - 1) {
        const int lane = std::countr_zero(unsigned(bits));
        const float* e = preintegrationTable + 4 * std::size_t(index[lane]);
        for (int ch = 0; ch < 4; ++ch)
            out[ch][lane] = e[ch];
    }
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = SRFloat4(_mm_load_ps(out[ch]));
}

inline void SRKrnl::segmentEntries(const std::int32_t index[8], int lanes, SRFloat8 rgba[4]) const
{
    SRFloat4 lo[4];
    SRFloat4 hi[4];
    segmentEntries(index, lanes & 0xf, lo);
    segmentEntries(index + 4, (lanes >> 4) & 0xf, hi);
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = SRFloat8(lo[ch], hi[ch]);
}

// The periodic level lines of the kernels that draw them (the grid and
// scalar-field kernels share the field names): a spacing of 0 or NaN is
// ignored, as it would put a line at every value. An infinite spacing (a
// count of 0 lines over a range) draws none: its infinite offset makes every
// line distance NaN, which both kernels draw as no line, whatever offset came.
template <typename Kernel>
void setKernelLineSpacing(Kernel& k, float offset, float spacing)
{
    const float b = std::fabs(spacing);
    if (!(b > 0.0f))
        return;
    k.lineOffset = std::isinf(b) ? b : std::fabs(offset);
    k.lineSpacing = b;
    k.lineFrequency = float(1.0 / double(b));
}

// A blend width of 0 gives a hard edge: the weight is clamped.
template <typename Kernel>
void setKernelLineWidth(Kernel& k, float halfWidth, float blendWidth)
{
    k.lineWidth = std::fabs(halfWidth);
    k.lineFade = std::fabs(blendWidth);
    k.invLineFade = float(1.0 / double(k.lineFade));
}

}  // namespace tessaro
