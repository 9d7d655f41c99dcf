/*
 * Holds the state that several ray-casting kernels share and turns scalar values into colour and
 * opacity. The range and preintegration tables are built from the borrowed colour table by the two
 * update methods, and classifySegment then looks segments up in the result. Nothing here rebuilds
 * a table by itself, so the update methods have to run again after a change to the colours, the
 * bin counts or, for preintegration, the cell diagonal or opacity distance. castRay is separate
 * from this: it selects the concrete kernel by kind and converts between lane vectors and plain
 * arrays.
 */
#include "view/raycaster/SRKrnl.h"

#include "view/raycaster/SRBit.h"
#include "view/raycaster/SRMath.h"
#include "view/raycaster/SRMinMaxBVH.h"
#include "view/raycaster/SRRectGrid.h"
#include "view/raycaster/SRScl.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <vector>

namespace tessaro {

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// Maps a scaled coordinate to a bin in 0..last. With 256 bins, 0.5 scales to 128 and gives bin
// 128, while 1.0 scales to 256 and is held at 255. Zero, negative values and NaN all give bin 0,
// because NaN fails the first comparison.
int clampIndex(float scaled, int last)
{
    // Truncation of NaN or huge values is undefined in C++: clamp first.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= float(last))
        return last;
    return std::min(int(scaled), last);
}

// Looks each lane up through the scalar classify, so that every vector width picks the same table
// entry for the same value.
template <typename F, int Lanes>
void classifyLanes(const SRKrnl& k, F v, F rgba[4])
{
    // One row per channel and one column per lane. The rows are read back with aligned loads,
    // which fault on an address that is not a multiple of 16.
    alignas(16) float out[4][Lanes];
    for (int lane = 0; lane < Lanes; ++lane) {
        float c[4];
        k.classify(v[lane], c);
        for (int ch = 0; ch < 4; ++ch)
            out[ch][lane] = c[ch];
    }
    for (int ch = 0; ch < 4; ++ch) {
        if constexpr (Lanes == 1)
            rgba[ch] = out[ch][0];
        else if constexpr (Lanes == 4)
            rgba[ch] = SRFloat4(_mm_load_ps(out[ch]));
        else
            rgba[ch] = SRFloat8(SRFloat4(_mm_load_ps(out[ch])), SRFloat4(_mm_load_ps(out[ch] + 4)));
    }
}

// A band of segment sample counts [first, end) over all front rows.
struct PreintegrationBand
{
    SRKrnl* kernel;
    const float* samples;
    int first;
    int end;
};

}  // namespace

// Has C linkage because pthread_create takes a C function pointer. The record stays the property
// of the caller, who must keep it and the samples alive until the thread is joined.
extern "C" void* preintegrationThreadMain(void* record)
{
    auto* band = static_cast<PreintegrationBand*>(record);
    band->kernel->integrateWindows(band->samples, 0, band->kernel->valueBins, band->first, band->end);
    return nullptr;
}

// The bounds start inverted, lower at the largest float and upper at its negative. That is an
// empty box, and it stays empty when a clip box is applied before real bounds are set.
SRKrnl::SRKrnl(int kindCode) : kind(kindCode)
{
    for (int a = 0; a < 3; ++a) {
        bounds[a] = clippedBounds[a] = kFloatMax;
        bounds[a + 3] = clippedBounds[a + 3] = -kFloatMax;
    }
}

// The tables are released with free, so whatever srTableAlloc returns has to be memory that free
// accepts.
SRKrnl::~SRKrnl()
{
    std::free(uniformRangeTable);
    std::free(transparentRangeTable);
    std::free(preintegrationTable);
}

namespace {

// Null gives null, so a table the source never built stays unbuilt in the copy. The result is also
// null when the allocation fails.
template <typename T>
T* duplicated(const T* source, std::size_t count)
{
    if (!source)
        return nullptr;
    T* copy = static_cast<T*>(srTableAlloc(count * sizeof(T)));
    if (copy)
        std::memcpy(copy, source, count * sizeof(T));
    return copy;
}

}  // namespace

// Takes over everything but kind, which the constructor fixed. The three tables are deep copies,
// whereas colorTable is only the pointer, so the caller must keep that array alive or point this
// kernel at its own.
void SRKrnl::copyFrom(const SRKrnl& o)
{
    // Without this test a self-copy would free the tables and then read from them.
    if (this == &o)
        return;
    std::free(uniformRangeTable);
    std::free(transparentRangeTable);
    std::free(preintegrationTable);
    // The sizes come from the source's bin counts, since this object's own counts may still differ
    // and are only replaced further down.
    const std::size_t n = std::size_t(o.valueBins);
    uniformRangeTable = duplicated(o.uniformRangeTable, n * n);
    transparentRangeTable = duplicated(o.transparentRangeTable, n * n);
    preintegrationTable = duplicated(o.preintegrationTable, n * n * std::size_t(o.lengthBins) * 4);
    colorCount = o.colorCount;
    std::copy(o.uniformColor, o.uniformColor + 4, uniformColor);
    colorTable = o.colorTable;
    opacityDistance = o.opacityDistance;
    invOpacityDistance = o.invOpacityDistance;
    cellDiagonal = o.cellDiagonal;
    invCellDiagonal = o.invCellDiagonal;
    volumeDiagonal = o.volumeDiagonal;
    invVolumeDiagonal = o.invVolumeDiagonal;
    std::copy(o.bounds, o.bounds + 6, bounds);
    std::copy(o.clippedBounds, o.clippedBounds + 6, clippedBounds);
    threadCount = o.threadCount;
    lengthBins = o.lengthBins;
    valueBins = o.valueBins;
    maxValueBin = o.maxValueBin;
}

void SRKrnl::getBounds(float out[6]) const
{
    std::copy(bounds, bounds + 6, out);
}

// Intersects the box with the full bounds, not with the previous clip, so a later, larger box can
// widen the region again. Bounds 0..10 with a box of -5..4 give 0..4. A box of 12..20 gives
// 12..10, whose lower side above the upper marks it as empty. A NaN side fails the comparison and
// falls back to the bound.
void SRKrnl::setClipBox(const float box[6])
{
    for (int a = 0; a < 3; ++a) {
        const float lo = box[a];
        const float hi = box[a + 3];
        clippedBounds[a] = lo > bounds[a] ? lo : bounds[a];
        clippedBounds[a + 3] = hi < bounds[a + 3] ? hi : bounds[a + 3];
    }
}

// Takes the nearest bin without interpolating between entries. Values are expected in 0..1, and
// those outside get the first or last entry.
void SRKrnl::classify(float v, float rgba[4]) const
{
    if (!colorTable || colorCount < 1) {
        std::copy(uniformColor, uniformColor + 4, rgba);
        return;
    }
    const float* e = entry(clampIndex(v * float(colorCount), colorCount - 1));
    std::copy(e, e + 4, rgba);
}

void SRKrnl::classify(SRFloat1 v, SRFloat1 rgba[4]) const { classifyLanes<SRFloat1, 1>(*this, v, rgba); }
void SRKrnl::classify(SRFloat4 v, SRFloat4 rgba[4]) const { classifyLanes<SRFloat4, 4>(*this, v, rgba); }
void SRKrnl::classify(SRFloat8 v, SRFloat8 rgba[4]) const { classifyLanes<SRFloat8, 8>(*this, v, rgba); }

// Flattens front value, back value and length into one entry number, with length varying fastest.
// With 4 value bins and 8 length bins, sf = 0.5, sb = 0.75 and l = 0.25 give i = 2, j = 3, k = 2
// and (2 * 4 + 3) * 8 + 2 = 90. The result counts RGBA entries, so callers multiply it by 4 to
// reach the floats.
int SRKrnl::preintegrationIndex(float sf, float sb, float l) const
{
    const int i = clampIndex(sf * float(valueBins), valueBins - 1);
    const int j = clampIndex(sb * float(valueBins), valueBins - 1);
    const int k = clampIndex(l * float(lengthBins), lengthBins - 1);
    return (i * valueBins + j) * lengthBins + k;
}

// Both tables must exist for a lookup. With a colour table set but the preintegration table not
// yet built, segments still get the uniform colour, its opacity corrected for the length. The
// colour handed back is not multiplied by the opacity on either path.
void SRKrnl::classifySegment(SRFloat1 sf, SRFloat1 sb, SRFloat1 l, SRFloat1 rgba[4]) const
{
    if (!colorTable || !preintegrationTable) {
        for (int ch = 0; ch < 3; ++ch)
            rgba[ch] = uniformColor[ch];
        rgba[3] = correctOpacity(SRFloat1(uniformColor[3]), l);
        return;
    }
    const float* e = preintegrationTable + 4 * std::size_t(preintegrationIndex(sf.v, sb.v, l.v));
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = e[ch];
}

void SRKrnl::classifySegment(SRFloat4 sf, SRFloat4 sb, SRFloat4 l, SRFloat4 rgba[4]) const
{
    if (!colorTable || !preintegrationTable) {
        for (int ch = 0; ch < 3; ++ch)
            rgba[ch] = SRFloat4(uniformColor[ch]);
        rgba[3] = correctOpacity(SRFloat4(uniformColor[3]), l);
        return;
    }
    alignas(16) float out[4][4];
    for (int lane = 0; lane < 4; ++lane) {
        const float* e = preintegrationTable + 4 * std::size_t(preintegrationIndex(sf[lane], sb[lane], l[lane]));
        for (int ch = 0; ch < 4; ++ch)
            out[ch][lane] = e[ch];
    }
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = SRFloat4(_mm_load_ps(out[ch]));
}

// Runs the two halves through the four-lane form. On the uniform path only the opacity is then
// replaced, as the colours do not depend on the length.
void SRKrnl::classifySegment(SRFloat8 sf, SRFloat8 sb, SRFloat8 l, SRFloat8 rgba[4]) const
{
    SRFloat4 lo[4];
    SRFloat4 hi[4];
    classifySegment(sf.lo, sb.lo, l.lo, lo);
    classifySegment(sf.hi, sb.hi, l.hi, hi);
    // The uniform path of the eight-lane form truncates in its exponential.
    if (!colorTable || !preintegrationTable) {
        const SRFloat8 a = correctOpacity(SRFloat8(uniformColor[3]), l);
        lo[3] = a.lo;
        hi[3] = a.hi;
    }
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = SRFloat8(lo[ch], hi[ch]);
}

// Bit i of lanes stands for lane i. The mask matters only for the table lookup; the uniform path
// fills all four lanes regardless.
void SRKrnl::classifySegment(SRFloat4 sf, SRFloat4 sb, SRFloat4 l, SRFloat4 rgba[4], int lanes) const
{
    if (!colorTable || !preintegrationTable) {
        classifySegment(sf, sb, l, rgba);
        return;
    }
    // The array starts uninitialised and is filled under the mask, so both calls below must be
    // given the same one.
    alignas(16) std::int32_t index[4];
    segmentIndices(sf, sb, l, lanes, index);
    segmentEntries(index, lanes, rgba);
}

void SRKrnl::classifySegment(SRFloat8 sf, SRFloat8 sb, SRFloat8 l, SRFloat8 rgba[4], int lanes) const
{
    if (!colorTable || !preintegrationTable) {
        classifySegment(sf, sb, l, rgba);
        return;
    }
    SRFloat4 lo[4];
    SRFloat4 hi[4];
    // Bits 0 to 3 belong to the low half and bits 4 to 7 to the high half, so a mask of 0x21 asks
    // for lane 0 of lo and lane 1 of hi.
    classifySegment(sf.lo, sb.lo, l.lo, lo, lanes & 0xf);
    classifySegment(sf.hi, sb.hi, l.hi, hi, (lanes >> 4) & 0xf);
    for (int ch = 0; ch < 4; ++ch)
        rgba[ch] = SRFloat8(lo[ch], hi[ch]);
}

namespace {

template <typename F>
F loadLanes(const float* v);
template <>
SRFloat1 loadLanes<SRFloat1>(const float* v)
{
    return SRFloat1(v[0]);
}
template <>
SRFloat4 loadLanes<SRFloat4>(const float* v)
{
    return SRFloat4(v[0], v[1], v[2], v[3]);
}
template <>
SRFloat8 loadLanes<SRFloat8>(const float* v)
{
    return SRFloat8(SRFloat4(v[0], v[1], v[2], v[3]), SRFloat4(v[4], v[5], v[6], v[7]));
}

// The bit kernel's colour is a premultiplied sum in its shaded kind; the
// kernels' contract is the opacity-weighted mean.
void bitRay(const SRBit& bit, const SRRndr* ctx, const float forward[3], const float o[3], const float d[3],
            float tmin, float& tmax, float colour[4], float* normal, std::int32_t& mask)
{
    // The meaning of the returned word depends on normal: with one it is already the hit mask,
    // without one it holds the bits of a float opacity.
    const std::uint32_t r = bit.castRay(ctx, forward, o, d, tmin, tmax, colour, normal);
    if (normal) {
        mask = std::int32_t(r);
        return;
    }
    const float a = std::bit_cast<float>(r);
    // Dividing by the opacity turns the premultiplied sum into the mean. A ray that gathered
    // nothing has opacity 0 and gets black instead of a division by zero.
    if (bit.shadingEnabled)
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] = a > 0.0f ? colour[ch] / a : 0.0f;
    // Without a normal the mask reports nearly opaque rays, not hits. A ray that ends at opacity
    // 0.5 gives 0 here, yet its colour is still handed back.
    mask = a > 0.99f ? -1 : 0;
}

// Returns a lane mask carried in float bits. Origin, direction, colour and normal are spread into
// arrays for kinds 1, 2 and 4, whose casters take plain floats, and the results are loaded back
// into vectors. Colour and normal travel in as well as out, so components the caster does not
// write keep the caller's values.
template <typename F>
F dispatchRay(const SRKrnl& k, const float forward[3], const F origin[3], const F direction[3], F tmin, F& tmax,
              F colour[4], F* normal, const SRRndr* ctx)
{
    // The casts below are unchecked, so kind has to agree with the concrete class of the object.
    switch (k.kind) {
    case 1: {
        // The lane count follows from the size of the vector type: 4 bytes give 1 lane, 16 give 4
        // and 32 give 8. This holds only while those types contain nothing but their floats.
        constexpr int lanes = sizeof(F) / 4;
        alignas(16) float o[3][lanes], d[3][lanes], c[4][lanes], n[3][lanes], t0[lanes], t1[lanes];
        alignas(16) std::int32_t m[lanes];
        for (int l = 0; l < lanes; ++l) {
            for (int a = 0; a < 3; ++a) {
                o[a][l] = origin[a][l];
                d[a][l] = direction[a][l];
                n[a][l] = normal ? normal[a][l] : 0.0f;
            }
            for (int ch = 0; ch < 4; ++ch)
                c[ch][l] = colour[ch][l];
            t0[l] = tmin[l];
            t1[l] = tmax[l];
        }
        const auto& bit = static_cast<const SRBit&>(k);
        // The single-ray call wants its components side by side, so the one column of each array
        // is gathered into a small vector and scattered back afterwards.
        if constexpr (lanes == 1) {
            float cl[4] = {c[0][0], c[1][0], c[2][0], c[3][0]};
            float nl[3] = {n[0][0], n[1][0], n[2][0]};
            const float ol[3] = {o[0][0], o[1][0], o[2][0]};
            const float dl[3] = {d[0][0], d[1][0], d[2][0]};
            bitRay(bit, ctx, forward, ol, dl, t0[0], t1[0], cl, normal ? nl : nullptr, m[0]);
            for (int ch = 0; ch < 4; ++ch)
                c[ch][0] = cl[ch];
            for (int a = 0; a < 3; ++a)
                n[a][0] = nl[a];
        } else {
            // Four or eight lanes share one descent.
            std::uint32_t r[lanes];
            if constexpr (lanes == 4)
                bit.castRay4(ctx, forward, o, d, t0, t1, c, normal ? n : nullptr, r);
            else
                bit.castRay8(ctx, forward, o, d, t0, t1, c, normal ? n : nullptr, r);
            // The same reading of the result word as in bitRay, applied lane by lane.
            for (int l = 0; l < lanes; ++l) {
                if (normal) {
                    m[l] = std::int32_t(r[l]);
                    continue;
                }
                const float alpha = std::bit_cast<float>(r[l]);
                if (bit.shadingEnabled)
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch][l] = alpha > 0.0f ? c[ch][l] / alpha : 0.0f;
                m[l] = alpha > 0.99f ? -1 : 0;
            }
        }
        tmax = loadLanes<F>(t1);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch] = loadLanes<F>(c[ch]);
        if (normal)
            for (int a = 0; a < 3; ++a)
                normal[a] = loadLanes<F>(n[a]);
        // An all-ones mask is a NaN when seen as a float. It may be moved and tested bitwise, but
        // arithmetic on it would not keep its meaning.
        alignas(16) float maskLanes[lanes];
        for (int l = 0; l < lanes; ++l)
            maskLanes[l] = std::bit_cast<float>(m[l]);
        return loadLanes<F>(maskLanes);
    }
    case 2: {
        constexpr int lanes = sizeof(F) / 4;
        const auto& scl = static_cast<const SRScl&>(k);
        alignas(16) float o[3][lanes], d[3][lanes], c[4][lanes], n[3][lanes], t0[lanes], t1[lanes], m[lanes];
        for (int l = 0; l < lanes; ++l) {
            for (int a = 0; a < 3; ++a) {
                o[a][l] = origin[a][l];
                d[a][l] = direction[a][l];
                n[a][l] = normal ? normal[a][l] : 0.0f;
            }
            for (int ch = 0; ch < 4; ++ch)
                c[ch][l] = colour[ch][l];
            t0[l] = tmin[l];
            t1[l] = tmax[l];
        }
        std::uint32_t r[lanes];
        if constexpr (lanes == 1) {
            float cl[4] = {c[0][0], c[1][0], c[2][0], c[3][0]};
            float nl[3] = {n[0][0], n[1][0], n[2][0]};
            const float ol[3] = {o[0][0], o[1][0], o[2][0]};
            const float dl[3] = {d[0][0], d[1][0], d[2][0]};
            r[0] = scl.castRay(forward, ol, dl, t0[0], t1[0], cl, normal ? nl : nullptr);
            for (int ch = 0; ch < 4; ++ch)
                c[ch][0] = cl[ch];
            for (int a = 0; a < 3; ++a)
                n[a][0] = nl[a];
        } else if constexpr (lanes == 4) {
            scl.castRay4(forward, o, d, t0, t1, c, normal ? n : nullptr, r);
        } else {
            scl.castRay8(forward, o, d, t0, t1, c, normal ? n : nullptr, r);
        }
        // The returned words go out bit for bit as the mask, unlike kinds 1 and 4, where a mask is
        // formed from them first.
        for (int l = 0; l < lanes; ++l)
            m[l] = std::bit_cast<float>(r[l]);
        tmax = loadLanes<F>(t1);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch] = loadLanes<F>(c[ch]);
        if (normal)
            for (int a = 0; a < 3; ++a)
                normal[a] = loadLanes<F>(n[a]);
        return loadLanes<F>(m);
    }
    case 4: {
        // The hierarchy's normal has a w row (where on the clip box the hit
        // lies), preset to 1 and not handed back.
        constexpr int lanes = sizeof(F) / 4;
        const auto& bvh = static_cast<const SRMinMaxBVH&>(k);
        alignas(16) float o[3][lanes], d[3][lanes], c[4][lanes], n[4][lanes], t0[lanes], t1[lanes], m[lanes];
        for (int l = 0; l < lanes; ++l) {
            for (int a = 0; a < 3; ++a) {
                o[a][l] = origin[a][l];
                d[a][l] = direction[a][l];
                n[a][l] = normal ? normal[a][l] : 0.0f;
            }
            n[3][l] = 1.0f;
            for (int ch = 0; ch < 4; ++ch)
                c[ch][l] = colour[ch][l];
            t0[l] = tmin[l];
            t1[l] = tmax[l];
        }
        std::int32_t r[lanes];
        if constexpr (lanes == 1) {
            float cl[4] = {c[0][0], c[1][0], c[2][0], c[3][0]};
            float nl[4] = {n[0][0], n[1][0], n[2][0], n[3][0]};
            const float ol[3] = {o[0][0], o[1][0], o[2][0]};
            const float dl[3] = {d[0][0], d[1][0], d[2][0]};
            r[0] = std::int32_t(bvh.castRay(ctx, forward, ol, dl, t0[0], t1[0], cl, normal ? nl : nullptr));
            // Colour and normal both have four rows here, so one loop covers the two.
            for (int ch = 0; ch < 4; ++ch) {
                c[ch][0] = cl[ch];
                n[ch][0] = nl[ch];
            }
        } else if constexpr (lanes == 4) {
            bvh.castRay4(ctx, forward, o, d, t0, t1, c, normal ? n : nullptr, r);
        } else {
            bvh.castRay8(ctx, forward, o, d, t0, t1, c, normal ? n : nullptr, r);
        }
        // Any non-zero result becomes all ones, so that callers can use the mask in bitwise
        // selections.
        for (int l = 0; l < lanes; ++l)
            m[l] = std::bit_cast<float>(r[l] != 0 ? -1 : 0);
        tmax = loadLanes<F>(t1);
        for (int ch = 0; ch < 4; ++ch)
            colour[ch] = loadLanes<F>(c[ch]);
        if (normal)
            for (int a = 0; a < 3; ++a)
                normal[a] = loadLanes<F>(n[a]);
        return loadLanes<F>(m);
    }
    case 5:
        // This kernel works on the vector types directly, so no arrays are needed.
        return static_cast<const SRRectGrid&>(k).castRay(forward, origin, direction, tmin, tmax, colour, normal);
    default:
        // An unknown kind reports no hit and leaves tmax, colour and normal as they were.
        return F::fromInt(0);
    }
}

}  // namespace

SRFloat1 SRKrnl::castRay(const float forward[3], const SRFloat1 origin[3], const SRFloat1 direction[3],
                         SRFloat1 tmin, SRFloat1& tmax, SRFloat1 colour[4], SRFloat1* normal, const SRRndr* ctx) const
{
    return dispatchRay(*this, forward, origin, direction, tmin, tmax, colour, normal, ctx);
}

SRFloat4 SRKrnl::castRay(const float forward[3], const SRFloat4 origin[3], const SRFloat4 direction[3],
                         SRFloat4 tmin, SRFloat4& tmax, SRFloat4 colour[4], SRFloat4* normal, const SRRndr* ctx) const
{
    return dispatchRay(*this, forward, origin, direction, tmin, tmax, colour, normal, ctx);
}

SRFloat8 SRKrnl::castRay(const float forward[3], const SRFloat8 origin[3], const SRFloat8 direction[3],
                         SRFloat8 tmin, SRFloat8& tmax, SRFloat8 colour[4], SRFloat8* normal, const SRRndr* ctx) const
{
    return dispatchRay(*this, forward, origin, direction, tmin, tmax, colour, normal, ctx);
}

// Samples at bin centres, so that a rounding error cannot push a value across a bin edge. With 4
// value bins over a table of 2 colours, the centres 0.125, 0.375, 0.625 and 0.875 pick entries 0,
// 0, 1 and 1. The caller provides room for 4 * valueBins floats.
void SRKrnl::sampleColorTable(float* samples) const
{
    const float step = 1.0f / float(valueBins);
    for (int i = 0; i < valueBins; ++i)
        classify(float(i) * step + step * 0.5f, samples + 4 * i);
}

// Marks, for each pair of value bins, whether the whole range between them has a single look and
// whether it is fully transparent. Existing buffers are reused at the size they were allocated
// with, so valueBins must not change while they are held. Without a colour table both are dropped.
void SRKrnl::updateRangeTables()
{
    if (!colorTable || colorCount < 1) {
        std::free(uniformRangeTable);
        std::free(transparentRangeTable);
        uniformRangeTable = transparentRangeTable = nullptr;
        return;
    }
    const std::size_t n = std::size_t(valueBins);
    if (!uniformRangeTable) {
        uniformRangeTable = static_cast<std::uint8_t*>(std::malloc(n * n));
        if (!uniformRangeTable)
            throw std::bad_alloc();
    }
    if (!transparentRangeTable) {
        transparentRangeTable = static_cast<std::uint8_t*>(std::malloc(n * n));
        if (!transparentRangeTable)
            throw std::bad_alloc();
    }
    std::vector<float> s(4 * n);
    sampleColorTable(s.data());
    for (int i = 0; i < valueBins; ++i)
        for (int j = 0; j < valueBins; ++j) {
            // Ordering the pair makes the tables symmetric, so a lookup need not know which end of
            // the range is the smaller.
            const int lo = std::min(i, j);
            const int hi = std::max(i, j);
            bool transparent = s[4 * lo + 3] == 0.0f;
            bool uniform = true;
            // Colour is ignored while the run is transparent, since it cannot be seen; from the
            // first visible sample on, neighbours must match in all four channels. For alphas 0,
            // 0, 0.5, 0.5 with equal colours, range 0..1 is uniform and transparent, 1..2 is
            // neither, and 2..3 is uniform only. Leaving the loop early does not spoil the
            // transparent flag, because it is already false by then.
            for (int k = lo; k < hi && uniform; ++k) {
                transparent = transparent && s[4 * (k + 1) + 3] == 0.0f;
                if (!transparent)
                    uniform = std::equal(&s[4 * k], &s[4 * k + 4], &s[4 * (k + 1)]);
            }
            uniformRangeTable[i * valueBins + j] = uniform ? 1 : 0;
            transparentRangeTable[i * valueBins + j] = transparent ? 1 : 0;
        }
}

// Fills one RGBA entry for every front bin, back bin and length bin. The buffer is kept between
// calls, so both bin counts must stay as they were when it was allocated.
void SRKrnl::updatePreintegrationTable()
{
    if (!colorTable || colorCount < 1) {
        std::free(preintegrationTable);
        preintegrationTable = nullptr;
        return;
    }
    const std::size_t n = std::size_t(valueBins);
    if (!preintegrationTable) {
        preintegrationTable = static_cast<float*>(srTableAlloc(n * n * std::size_t(lengthBins) * 4 * sizeof(float)));
        if (!preintegrationTable)
            throw std::bad_alloc();
    }
    std::vector<float> s(4 * n);
    sampleColorTable(s.data());
    const int t = threadCount;
    if (t <= 1) {
        integrateRows(s.data(), 0, valueBins);
        return;
    }
    // Threads take bands of segment sample counts, not of front rows: a
    // count costs the same for every front, while a band of few rows would
    // still pay for the whole length of its longest windows. Every entry has
    // one count, so the bands write disjoint entries.
    std::vector<PreintegrationBand> bands(static_cast<std::size_t>(t));
    // The vectors get their full size before any thread starts, because each thread holds a
    // pointer to its band and a reallocation would leave it dangling.
    std::vector<pthread_t> threads(static_cast<std::size_t>(t));
    std::vector<bool> started(static_cast<std::size_t>(t), false);
    int start = 1;
    for (int b = 0; b < t; ++b) {
        // Counts run from 1 to valueBins, and the remainder goes to the first bands. Ten bins over
        // 4 threads give [1, 4), [4, 7), [7, 9) and [9, 11). With more threads than bins the last
        // bands are empty and get no thread.
        const int end = start + valueBins / t + (b < valueBins % t ? 1 : 0);
        bands[b] = {this, s.data(), start, end};
        start = end;
        if (bands[b].first < bands[b].end)
            started[b] = pthread_create(&threads[b], nullptr, preintegrationThreadMain, &bands[b]) == 0;
    }
    // A band whose thread could not start is built here, so that the table
    // is complete whatever the system allowed.
    for (int b = 0; b < t; ++b)
        if (!started[b] && bands[b].first < bands[b].end)
            integrateWindows(s.data(), 0, valueBins, bands[b].first, bands[b].end);
    // Joining has to come before the return, as the samples and bands the threads read are locals
    // of this function.
    for (int b = 0; b < t; ++b)
        if (started[b])
            pthread_join(threads[b], nullptr);
}

// Composites every front and back pair by walking its samples from front to back, handling four
// length bins at a time.
void SRKrnl::integrateRowsDirect(const float* samples, int firstFront, int endFront)
{
    const int n = valueBins;
    const int m = lengthBins;
    // log2(1 - alpha) of each sample, shared by all lengths.
    std::vector<float> logTransparency(static_cast<std::size_t>(n));
    std::vector<bool> opaque(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Full opacity has no finite log2(1 - alpha), so such samples are flagged and get opacity
        // 1 for any length.
        opaque[i] = samples[4 * i + 3] == 1.0f;
        logTransparency[i] = fastLog2(SRFloat1(1.0f - samples[4 * i + 3])).v;
    }
    const float e = cellDiagonal * invOpacityDistance;
    const SRFloat4 offsetLo(1.0f, 2.0f, 3.0f, 4.0f);
    const SRFloat4 offsetHi(5.0f, 6.0f, 7.0f, 8.0f);
    const SRFloat4 one(1.0f);
    const SRFloat4 two(2.0f);
    const SRFloat4 huge(kFloatMax);
    for (int f = firstFront; f < endFront; ++f)
        for (int b = 0; b < n; ++b) {
            // Both ends belong to the path: from front 5 to back 2 it visits samples 5, 4, 3 and
            // 2, so count is 4 and dir is -1.
            const int count = std::abs(b - f) + 1;
            const int dir = b >= f ? 1 : -1;
            // Shares the length among the samples. With e = 1, m = 8 and count = 2, h is 1/16 and
            // the last bin's exponent is 8/16, so each of the two samples stands for half the
            // length.
            const float h = e / float(count * m);
            float* row = preintegrationTable + 4 * (std::size_t(f * n + b) * std::size_t(m));
            // Length bins are computed in groups of eight, so lengthBins has to be a multiple of
            // eight for all of them to be covered.
            for (int g = 0; g + 8 <= m; g += 8) {
                const SRFloat4 base{static_cast<float>(g)};
                const SRFloat4 exponent[2] = {(base + offsetLo) * SRFloat4(h), (base + offsetHi) * SRFloat4(h)};
                for (int half = 0; half < 2; ++half) {
                    SRFloat4 acc(0.0f);
                    SRFloat4 c[3] = {SRFloat4(0.0f), SRFloat4(0.0f), SRFloat4(0.0f)};
                    for (int step = 0, i = f; step < count; ++step, i += dir) {
                        const float* sample = samples + 4 * i;
                        // Evaluates 1 - (1 - alpha)^exponent through the logarithm. An alpha of
                        // 0.75 at exponent 0.5 gives about 0.5, and two such samples composite to
                        // 0.5 + 0.5 * 0.5 = 0.75, the opacity of the undivided length.
                        const SRFloat4 a =
                            opaque[i] ? one : one - fastExp2(exponent[half] * SRFloat4(logTransparency[i]));
                        const SRFloat4 w = (one - acc) * a;
                        const SRFloat4 next = acc + w;
                        // A rough reciprocal of the new opacity, sharpened below by one Newton
                        // step, takes the place of a division.
                        const SRFloat4 r0 = _mm_rcp_ps(next.v);
                        // The estimate of 1/0 is infinite: an empty path
                        // keeps colour 0.
                        const SRFloat4 r = andNot(r0 > huge, two * r0 - next * r0 * r0);
                        // Keeps c as the opacity-weighted mean. With 0.5 gathered so far and a
                        // weight of 0.25 added, the old colour counts for 2/3 and the new sample
                        // for 1/3.
                        for (int ch = 0; ch < 3; ++ch)
                            c[ch] = (c[ch] * acc + SRFloat4(sample[ch]) * w) * r;
                        acc = next;
                    }
                    alignas(16) float out[4][4];
                    for (int ch = 0; ch < 3; ++ch)
                        _mm_store_ps(out[ch], c[ch].v);
                    _mm_store_ps(out[3], acc.v);
                    for (int lane = 0; lane < 4; ++lane)
                        for (int ch = 0; ch < 4; ++ch)
                            row[4 * (g + 4 * half + lane) + ch] = out[ch][lane];
                }
            }
        }
}

namespace {

// Premultiplied colour and opacity of a run of samples.
struct PreintegrationRun
{
    double r, g, b, a;
};

// front over back: what the back run adds shows through the front's
// transparency.
inline PreintegrationRun over(const PreintegrationRun& front, const PreintegrationRun& back)
{
    const double t = 1.0 - front.a;
    return {front.r + t * back.r, front.g + t * back.g, front.b + t * back.b, front.a + t * back.a};
}

}  // namespace

// Every sample of a segment of n samples and length bin k has the same
// exponent (k + 1) E / (n M), so for one (n, k) the entries of all fronts
// are the composites of the windows of n consecutive samples. Windows are
// cut from blocks of n samples that start at multiples of n: a window is a
// suffix of one block over a prefix of the next, so each (n, k) costs O(N)
// instead of O(N n). The blocks do not depend on the band, which keeps the
// bytes the same for any thread count. The sample opacities are those of
// integrateRowsDirect bit for bit; only the sums are grouped differently
// (and kept in double).
void SRKrnl::integrateRows(const float* samples, int firstFront, int endFront)
{
    // Counts 1 to valueBins cover every possible back bin for the given fronts.
    integrateWindows(samples, firstFront, endFront, 1, valueBins + 1);
}

// Writes the entries whose front lies in [firstFront, endFront) and whose sample count lies in
// [firstCount, endCount). The scratch arrays are local and the samples are only read, so
// concurrent calls are independent as long as their ranges of fronts or counts do not overlap.
void SRKrnl::integrateWindows(const float* samples, int firstFront, int endFront, int firstCount, int endCount)
{
    const int n = valueBins;
    const int m = lengthBins;
    if (firstFront >= endFront || firstCount >= endCount || n < 1 || m < 8)
        return;
    std::vector<float> logTransparency(static_cast<std::size_t>(n));
    std::vector<bool> opaque(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        opaque[i] = samples[4 * i + 3] == 1.0f;
        logTransparency[i] = fastLog2(SRFloat1(1.0f - samples[4 * i + 3])).v;
    }
    const float e = cellDiagonal * invOpacityDistance;
    const SRFloat4 offsets[2] = {SRFloat4(1.0f, 2.0f, 3.0f, 4.0f), SRFloat4(5.0f, 6.0f, 7.0f, 8.0f)};
    const SRFloat4 one(1.0f);
    const std::size_t rowRuns = std::size_t(m);
    // One run per walk position and length bin. The exponent depends on the count and the order on
    // the direction, so the arrays are refilled for each combination, and only positions lo to hi
    // are valid at a time.
    std::vector<PreintegrationRun> single(std::size_t(n) * rowRuns);
    std::vector<PreintegrationRun> suffix(std::size_t(n) * rowRuns);
    std::vector<PreintegrationRun> prefix(std::size_t(n) * rowRuns);
    alignas(16) float alpha[4];
    for (int count = std::max(firstCount, 1); count < std::min(endCount, n + 1); ++count) {
        const float h = e / float(count * m);
        // Paths towards higher bins are walked forwards and those towards lower bins backwards. A
        // single sample is the same path both ways, so the backward pass leaves it out.
        for (int dir : {1, -1}) {
            if (count == 1 && dir < 0)
                continue;
            // Walk position p visits sample p (forward) or n - 1 - p.
            const auto sampleAt = [&](int p) { return dir > 0 ? p : n - 1 - p; };
            // Fronts of the band whose window of count samples fits.
            int firstStart = dir > 0 ? firstFront : n - endFront;
            // Mirroring swaps the ends of the front range. With n = 10 and fronts 2 to 4, the
            // backward positions are 5 to 7; for count = 4 the last start is then cut to 6,
            // because front 2 has only three samples down to bin 0.
            int lastStart = dir > 0 ? endFront - 1 : n - 1 - firstFront;
            lastStart = std::min(lastStart, n - count);
            if (firstStart > lastStart)
                continue;
            // Rounds down to a block start, since the prefix pass must begin at the head of a
            // block and would otherwise read the position before lo.
            const int lo = firstStart - firstStart % count;
            const int hi = lastStart + count - 1;
            for (int p = lo; p <= hi; ++p) {
                const int i = sampleAt(p);
                const float* c = samples + 4 * i;
                PreintegrationRun* runs = &single[std::size_t(p) * rowRuns];
                for (int g = 0; g + 8 <= m; g += 8)
                    for (int half = 0; half < 2; ++half) {
                        const SRFloat4 exponent = (SRFloat4(float(g)) + offsets[half]) * SRFloat4(h);
                        const SRFloat4 a =
                            opaque[i] ? one : one - fastExp2(exponent * SRFloat4(logTransparency[i]));
                        _mm_store_ps(alpha, a.v);
                        for (int lane = 0; lane < 4; ++lane) {
                            const double al = alpha[lane];
                            // Stored premultiplied, the form that over expects.
                            runs[g + 4 * half + lane] = {c[0] * al, c[1] * al, c[2] * al, al};
                        }
                    }
            }
            // Runs downwards because each suffix puts its own sample in front of the suffix at p +
            // 1.
            for (int p = hi; p >= lo; --p) {
                PreintegrationRun* out = &suffix[std::size_t(p) * rowRuns];
                const PreintegrationRun* own = &single[std::size_t(p) * rowRuns];
                // Ending at hi as well avoids reading a position that was not filled. The block
                // cut short there does no harm: the block holding a window's start ends at or
                // before that window's last sample, so the suffixes used below are complete.
                const bool blockEnd = p == hi || (p + 1) % count == 0;
                for (int k = 0; k < m; ++k)
                    out[k] = blockEnd ? own[k] : over(own[k], suffix[std::size_t(p + 1) * rowRuns + k]);
            }
            // Runs upwards, adding each sample behind the prefix that ends at p - 1.
            for (int p = lo; p <= hi; ++p) {
                PreintegrationRun* out = &prefix[std::size_t(p) * rowRuns];
                const PreintegrationRun* own = &single[std::size_t(p) * rowRuns];
                const bool blockStart = p % count == 0;
                for (int k = 0; k < m; ++k)
                    out[k] = blockStart ? own[k] : over(prefix[std::size_t(p - 1) * rowRuns + k], own[k]);
            }
            for (int start = firstStart; start <= lastStart; ++start) {
                const int end = start + count - 1;
                const int f = sampleAt(start);
                const int b = sampleAt(end);
                float* row = preintegrationTable + 4 * (std::size_t(f * n + b) * std::size_t(m));
                // A window that starts on a block boundary is exactly that block, and its suffix
                // already holds every sample; adding the prefix would count them twice. With count
                // = 4, start 4 uses the suffix alone, while start 6 joins samples 6 and 7 from one
                // block with 8 and 9 from the next.
                const bool wholeBlock = start % count == 0;
                for (int k = 0; k < m; ++k) {
                    const PreintegrationRun& head = suffix[std::size_t(start) * rowRuns + k];
                    const PreintegrationRun run = wholeBlock ? head : over(head, prefix[std::size_t(end) * rowRuns + k]);
                    // A path that absorbs nothing keeps colour 0.
                    const double w = run.a > 0.0 ? 1.0 / run.a : 0.0;
                    // Dividing by the opacity stores the mean colour, the same form
                    // classifySegment returns on its uniform path.
                    row[4 * k + 0] = float(run.r * w);
                    row[4 * k + 1] = float(run.g * w);
                    row[4 * k + 2] = float(run.b * w);
                    row[4 * k + 3] = float(run.a);
                }
            }
        }
    }
}

}  // namespace tessaro
