#include "view/view2d/ContourViewState.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/view2d/Renderer2D.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessaro {

namespace {

float valueAt(const VolumeField& field, std::int64_t x, std::int64_t y, std::int64_t z)
{
    x = std::clamp<std::int64_t>(x, 0, field.valueNx() - 1);
    y = std::clamp<std::int64_t>(y, 0, field.valueNy() - 1);
    z = std::clamp<std::int64_t>(z, 0, field.valueNz() - 1);
    return field.values[static_cast<std::size_t>((z * field.valueNy() + y) * field.valueNx() + x)];
}

// The smallest float at least x and the largest float at most x: a float f
// satisfies f >= x exactly when f >= floatAtLeast(x), and f <= x exactly
// when f <= floatAtMost(x). NaN stays NaN, so every comparison fails alike.
float floatAtLeast(double x)
{
    constexpr float largest = std::numeric_limits<float>::max();
    if (std::isnan(x))
        return std::numeric_limits<float>::quiet_NaN();
    if (x > largest)
        return std::numeric_limits<float>::infinity();
    if (x < -largest)
        return -largest;
    float f = static_cast<float>(x);
    if (static_cast<double>(f) < x)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

float floatAtMost(double x)
{
    constexpr float largest = std::numeric_limits<float>::max();
    if (std::isnan(x))
        return std::numeric_limits<float>::quiet_NaN();
    if (x < -largest)
        return -std::numeric_limits<float>::infinity();
    if (x > largest)
        return largest;
    float f = static_cast<float>(x);
    if (static_cast<double>(f) > x)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

// The single-precision index of the row pass and its margin. For a value c
// with r = (c - lower) / range * last in [0, last + 1], the float product
// (c - lowerF) * scaleF differs from r by at most
// (3.1 (last + 1) + 1.01 |lower| |scale|) 2^-24, and the double computation
// of the scalar path by at most (last + 1) 1e-15; a fraction farther than
// twice that from a step therefore gives the scalar path's index.
void prepareFloatPass(ContourSlice& s)
{
    s.floatPass = false;
    s.clipLowF = floatAtLeast(s.lowerClip);
    s.clipHighF = floatAtMost(s.upperClip);
    if (s.flat || s.last < 1 || s.last > (1 << 20))
        return;
    constexpr double bound = 1e30;
    if (!(std::fabs(s.lower) <= bound && std::fabs(s.lowest) <= bound && std::fabs(s.highest) <= bound))
        return;
    const double scale = std::fabs(s.scale);
    if (!(scale >= 1e-30 && scale <= bound))
        return;
    const double error = (3.1 * (s.last + 1.0) + 1.01 * std::fabs(s.lower) * scale) * std::ldexp(1.0, -24);
    const double margin = 2.0 * error + 1e-15 * (s.last + 1.0);
    if (!(margin < 0.25))
        return;
    s.lowerF = static_cast<float>(s.lower);
    s.scaleF = static_cast<float>(s.scale);
    s.margin = floatAtLeast(margin);
    s.upperMargin = floatAtMost(1.0 - margin);
    s.floatPass = true;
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
    // The view starts with the stored map, not the table of the constructor.
    m_colorSettings.load();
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
        m_colorSettings.writeColorMap(map);
        map.pop(2);
    }
}

void ContourViewState::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        RenderVars::read(map, version);
        if (isShown()) {
            map.push(colorMapPrefix());
            m_colorSettings.readColorMap(map, version);
            map.pop(2);
        }
        return;
    }
    shown().set(map.getBool(QStringLiteral("ContourShown"), false));
    if (!isShown())
        return;
    map.push(colorMapPrefix());
    m_colorSettings.readColorMap(map, version);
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
    copy->assign(*this);
    return copy;
}

void ContourViewState::assign(const VarBase& other)
{
    RenderVars::assign(other);
    if (const auto* state = dynamic_cast<const ContourViewState*>(&other))
        m_colorSettings.copyColorMap(state->m_colorSettings);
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
    prepareFloatPass(out);
    return true;
}

void ContourSlice::prepareRows(QRgb background)
{
    // Padded to whole blocks of 32 entries for the permuting lookup; the
    // padding is never an index.
    m_rowTable.assign((table.size() + 1 + 31) / 32 * 32, background);
    std::copy(table.begin(), table.end(), m_rowTable.begin() + 1);
}

void ContourSlice::prefetchRow(int iv, int count) const
{
    if (iv < 0 || iv >= ce[v] || cs[u] != 1)
        return;
    const float* values = colorValues + colorBase(iv);
    const int n = static_cast<int>(std::min<std::int64_t>(count, ce[u]));
    // One request a cache line of 64 bytes.
    for (int i = 0; i < n; i += 16)
        __builtin_prefetch(values + i);
}

#if defined(__x86_64__)
namespace {

// The float pass of colourRowUnder eight pixels at a time with AVX2, on the
// processors that have it: the same operations in the same order as the
// four-wide pass, so the same pixels; it halves the work a pixel costs the
// row pass (view2d_slice_benchmark). Returns the pixels done, a multiple of
// eight.
__attribute__((target("avx2"))) int colourUnderAvx2(const ContourSlice& s, const float* values, int n,
                                                    const QRgb* lookup, QRgb* out, const unsigned char* bytes,
                                                    const std::uint64_t* keep, const std::uint64_t* put)
{
    const __m256 lowerV = _mm256_set1_ps(s.lowerF);
    const __m256 scaleV = _mm256_set1_ps(s.scaleF);
    const __m256 halfV = _mm256_set1_ps(0.5f);
    const __m256 topV = _mm256_set1_ps(static_cast<float>(s.last) + 0.5f);
    const __m256 marginV = _mm256_set1_ps(s.margin);
    const __m256 upperV = _mm256_set1_ps(s.upperMargin);
    const __m256 clipLowV = _mm256_set1_ps(s.clipLowF);
    const __m256 clipHighV = _mm256_set1_ps(s.clipHighF);
    const __m256i oneV = _mm256_set1_epi32(1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 c = _mm256_loadu_ps(values + i);
        __m256 k = _mm256_mul_ps(_mm256_sub_ps(c, lowerV), scaleV);
        k = _mm256_min_ps(_mm256_max_ps(k, halfV), topV);
        const __m256i index = _mm256_cvttps_epi32(k);
        const __m256 frac = _mm256_sub_ps(k, _mm256_cvtepi32_ps(index));
        const int exact = _mm256_movemask_ps(
            _mm256_and_ps(_mm256_cmp_ps(frac, marginV, _CMP_GT_OQ), _mm256_cmp_ps(frac, upperV, _CMP_LT_OQ)));
        __m256i entry = _mm256_add_epi32(index, oneV);
        if (s.clipping) {
            const __m256 in =
                _mm256_and_ps(_mm256_cmp_ps(c, clipLowV, _CMP_GE_OQ), _mm256_cmp_ps(c, clipHighV, _CMP_LE_OQ));
            entry = _mm256_and_si256(entry, _mm256_castps_si256(in));
        }
        if (exact != 0xFF) {
            // Near a step of the index the double computation decides.
            alignas(32) std::int32_t lane[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lane), entry);
            for (int l = 0; l < 8; ++l)
                if (!(exact & (1 << l)))
                    lane[l] = s.indexOf(values[i + l]) + 1;
            entry = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
        }
        alignas(32) std::uint32_t lane[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane), entry);
        for (int p = 0; p < 4; ++p) {
            const unsigned char byte = bytes[i / 2 + p];
            const std::uint64_t pixels = std::uint64_t(lookup[lane[2 * p]]) | std::uint64_t(lookup[lane[2 * p + 1]]) << 32;
            const std::uint64_t merged = (pixels & keep[byte]) | put[byte];
            std::memcpy(out + i + 2 * p, &merged, sizeof merged);
        }
    }
    return i;
}

// GCC 12's AVX-512 headers start their results from an undefined register,
// which its flow analysis reports inside every caller.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same pass sixteen pixels at a time with AVX-512, where a table of at
// most nine blocks of 32 colours is looked up by permutes in registers and
// the materials by a permute of their sixteen colours: no scalar load a
// pixel. Returns the pixels done, a multiple of sixteen.
__attribute__((target("avx512f"))) int colourUnderAvx512(const ContourSlice& s, const float* values, int n,
                                                        const QRgb* lookup, QRgb* out,
                                                        const unsigned char* bytes, const std::uint64_t* keep,
                                                        const std::uint64_t* put)
{
    // Byte id alone (high nibble 0): its low pixel says whether material id
    // takes the field and what colour it puts.
    alignas(64) std::uint32_t colours[16];
    alignas(64) std::uint32_t fieldIds[16];
    for (int id = 0; id < 16; ++id) {
        colours[id] = static_cast<std::uint32_t>(put[id]);
        fieldIds[id] = static_cast<std::uint32_t>(keep[id]) != 0 ? 1u : 0u;
    }
    const __m512i materialV = _mm512_load_si512(colours);
    const __m512i fieldV = _mm512_load_si512(fieldIds);
    const __m512 lowerV = _mm512_set1_ps(s.lowerF);
    const __m512 scaleV = _mm512_set1_ps(s.scaleF);
    const __m512 halfV = _mm512_set1_ps(0.5f);
    const __m512 topV = _mm512_set1_ps(static_cast<float>(s.last) + 0.5f);
    const __m512 marginV = _mm512_set1_ps(s.margin);
    const __m512 upperV = _mm512_set1_ps(s.upperMargin);
    const __m512 clipLowV = _mm512_set1_ps(s.clipLowF);
    const __m512 clipHighV = _mm512_set1_ps(s.clipHighF);
    const __m512i oneV = _mm512_set1_epi32(1);
    const __m512i alphaV = _mm512_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const bool clipping = s.clipping;
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512 c = _mm512_loadu_ps(values + i);
        // max, then min, in the operand order of the narrower passes: NaN
        // becomes 0.5.
        __m512 k = _mm512_mul_ps(_mm512_sub_ps(c, lowerV), scaleV);
        k = _mm512_min_ps(_mm512_max_ps(k, halfV), topV);
        const __m512i index = _mm512_cvttps_epi32(k);
        const __m512 frac = _mm512_sub_ps(k, _mm512_cvtepi32_ps(index));
        const __mmask16 exact =
            _mm512_cmp_ps_mask(frac, marginV, _CMP_GT_OQ) & _mm512_cmp_ps_mask(frac, upperV, _CMP_LT_OQ);
        __m512i entry = _mm512_add_epi32(index, oneV);
        if (clipping) {
            const __mmask16 in = _mm512_cmp_ps_mask(c, clipLowV, _CMP_GE_OQ) & _mm512_cmp_ps_mask(c, clipHighV, _CMP_LE_OQ);
            entry = _mm512_maskz_mov_epi32(in, entry);
        }
        if (exact != 0xFFFF) {
            alignas(64) std::int32_t lane[16];
            _mm512_store_si512(lane, entry);
            for (int l = 0; l < 16; ++l)
                if (!(exact & (1u << l)))
                    lane[l] = s.indexOf(values[i + l]) + 1;
            entry = _mm512_load_si512(lane);
        }
        const __m512i block = _mm512_srli_epi32(entry, 5);
        __m512i field = _mm512_setzero_si512();
        // Only the blocks the sixteen entries fall in: along a row of a
        // smooth field one or two instead of all (a third less time a
        // picture on one thread, view2d_slice_benchmark).
        const int firstBlock = _mm512_reduce_min_epi32(block);
        const int lastBlock = _mm512_reduce_max_epi32(block);
        for (int b = firstBlock; b <= lastBlock; ++b) {
            const __mmask16 here = _mm512_cmpeq_epi32_mask(block, _mm512_set1_epi32(b));
            // The block's two halves straight from the (L1-resident) table.
            const __m512i low = _mm512_loadu_si512(lookup + 32 * b);
            const __m512i high = _mm512_loadu_si512(lookup + 32 * b + 16);
            field = _mm512_mask_mov_epi32(field, here, _mm512_permutex2var_epi32(low, entry, high));
        }
        // Pixel 2j is the low nibble of byte j, pixel 2j + 1 its high one.
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i / 2));
        const __m128i ids8 = _mm_unpacklo_epi8(_mm_and_si128(eight, nibble), _mm_and_si128(_mm_srli_epi16(eight, 4), nibble));
        const __m512i ids = _mm512_cvtepu8_epi32(ids8);
        const __mmask16 takesField = _mm512_test_epi32_mask(_mm512_permutexvar_epi32(ids, fieldV), oneV);
        const __m512i pixels =
            _mm512_mask_mov_epi32(_mm512_permutexvar_epi32(ids, materialV), takesField, _mm512_or_si512(field, alphaV));
        _mm512_storeu_si512(out + i, pixels);
    }
    return i;
}
#pragma GCC diagnostic pop

// The processor's features are read before any static object asks for them.
const bool hasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
const bool hasAvx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));

}  // namespace
#endif

void ContourSlice::colourRowUnder(int iv, QRgb* out, int count, const unsigned char* bytes,
                                  const std::uint64_t* keep, const std::uint64_t* put) const
{
    const std::int64_t cBase = colorBase(iv);
    const std::int64_t inside = std::min<std::int64_t>(count, ce[u]);
    const int n = static_cast<int>(std::max<std::int64_t>(inside, 0));
    const float* values = colorValues + cBase;
    if (cs[u] == 1) {
        valuesUnder(values, n, out, bytes, keep, put);
    } else {
        // Gathered piece by piece on the stack, as rows of one picture are
        // coloured on several threads at once; pieces of even length keep
        // the pixel pairs on their bytes.
        float gathered[kGatheredValues];
        for (int start = 0; start < n; start += kGatheredValues) {
            const int m = std::min(kGatheredValues, n - start);
            const float* from = values + start * cs[u];
            for (int i = 0; i < m; ++i)
                gathered[i] = from[i * cs[u]];
            valuesUnder(gathered, m, out + start, bytes + start / 2, keep, put);
        }
    }
    // Past the field's extent the pixels repeat its last value.
    const QRgb* lookup = m_rowTable.data();
    for (int i = n; i < count; ++i) {
        const QRgb pixel = colour(cBase, 0, i, lookup[0]);
        const int shift = (i & 1) * 32;
        const unsigned char byte = bytes[i / 2];
        out[i] = static_cast<QRgb>(((pixel & (keep[byte] >> shift)) | (put[byte] >> shift)) & 0xFFFFFFFFu);
    }
}

void ContourSlice::valuesUnder(const float* values, int n, QRgb* out, const unsigned char* bytes,
                               const std::uint64_t* keep, const std::uint64_t* put) const
{
    const QRgb* lookup = m_rowTable.data();
    // The pair of pixels 2b, 2b + 1 with byte b's materials over them.
    const auto pair = [&](int b, QRgb low, QRgb high) {
        const std::uint64_t pixels = std::uint64_t(low) | std::uint64_t(high) << 32;
        const std::uint64_t merged = (pixels & keep[bytes[b]]) | put[bytes[b]];
        std::memcpy(out + 2 * b, &merged, sizeof merged);
    };
    int i = 0;
#if defined(__SSE2__)
    if (floatPass) {
#if defined(__x86_64__)
        const int blocks = static_cast<int>(m_rowTable.size() / 32);
        if (hasAvx512 && blocks <= 9)
            i = colourUnderAvx512(*this, values, n, lookup, out, bytes, keep, put);
        if (hasAvx2)
            i += colourUnderAvx2(*this, values + i, n - i, lookup, out + i, bytes + i / 2, keep, put);
#endif
        const __m128 lowerV = _mm_set1_ps(lowerF);
        const __m128 scaleV = _mm_set1_ps(scaleF);
        const __m128 halfV = _mm_set1_ps(0.5f);
        const __m128 topV = _mm_set1_ps(static_cast<float>(last) + 0.5f);
        const __m128 marginV = _mm_set1_ps(margin);
        const __m128 upperV = _mm_set1_ps(upperMargin);
        const __m128 clipLowV = _mm_set1_ps(clipLowF);
        const __m128 clipHighV = _mm_set1_ps(clipHighF);
        const __m128i oneV = _mm_set1_epi32(1);
        alignas(16) std::int32_t lane[4];
        for (; i + 4 <= n; i += 4) {
            // As in colourRow.
            const __m128 c = _mm_loadu_ps(values + i);
            __m128 k = _mm_mul_ps(_mm_sub_ps(c, lowerV), scaleV);
            k = _mm_min_ps(_mm_max_ps(k, halfV), topV);
            const __m128i index = _mm_cvttps_epi32(k);
            const __m128 frac = _mm_sub_ps(k, _mm_cvtepi32_ps(index));
            const int exact = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(frac, marginV), _mm_cmplt_ps(frac, upperV)));
            __m128i entry = _mm_add_epi32(index, oneV);
            if (clipping) {
                const __m128 in = _mm_and_ps(_mm_cmpge_ps(c, clipLowV), _mm_cmple_ps(c, clipHighV));
                entry = _mm_and_si128(entry, _mm_castps_si128(in));
            }
            const int b = i / 2;
            if (exact == 0xF) {
                const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(entry));
                const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(entry, entry)));
                pair(b, lookup[low & 0xFFFFFFFFu], lookup[low >> 32]);
                pair(b + 1, lookup[high & 0xFFFFFFFFu], lookup[high >> 32]);
                continue;
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(lane), entry);
            QRgb pixel[4];
            for (int l = 0; l < 4; ++l)
                pixel[l] = lookup[(exact & (1 << l)) ? lane[l] : indexOf(values[i + l]) + 1];
            pair(b, pixel[0], pixel[1]);
            pair(b + 1, pixel[2], pixel[3]);
        }
    }
#endif
    // The rest pixel by pixel, each taking its half of its byte's pair.
    for (; i < n; ++i) {
        const QRgb pixel = lookup[indexOf(values[i]) + 1];
        const int shift = (i & 1) * 32;
        const unsigned char byte = bytes[i / 2];
        out[i] = static_cast<QRgb>(((pixel & (keep[byte] >> shift)) | (put[byte] >> shift)) & 0xFFFFFFFFu);
    }
}

namespace {

// How many values ahead of a strided row's read its prefetch asks for.
constexpr int kGatherAhead = 24;

}  // namespace

void ContourSlice::colourRow(int iv, QRgb* out, int count) const
{
    const std::int64_t cBase = colorBase(iv);
    const std::int64_t lBase = lineBase(iv);
    // Inside the fields' extents the values are read along the row; the
    // columns past them repeat the last one and go through colour().
    std::int64_t inside = std::min<std::int64_t>(count, ce[u]);
    if (lineValues)
        inside = std::min<std::int64_t>(inside, le[u]);
    const int n = static_cast<int>(std::max<std::int64_t>(inside, 0));
    const float* values = colorValues + cBase;
    if (cs[u] == 1) {
        lookUpValues(values, n, out);
    } else {
        // As in colourRowUnder.
        float gathered[kGatheredValues];
        for (int start = 0; start < n; start += kGatheredValues) {
            const int m = std::min(kGatheredValues, n - start);
            const float* from = values + start * cs[u];
            for (int i = 0; i < m; ++i) {
                // Each value its own cache line: asked for a few ahead.
                if (start + i + kGatherAhead < n)
                    __builtin_prefetch(from + (i + kGatherAhead) * cs[u]);
                gathered[i] = from[i * cs[u]];
            }
            lookUpValues(gathered, m, out + start);
        }
    }
    if (lineValues)
        for (int j = 0; j < n; ++j)
            out[j] = darkened(out[j], lineValues[lBase + j * ls[u]]);
    for (int i = n; i < count; ++i)
        out[i] = colour(cBase, lBase, i, m_rowTable[0]);
}

void ContourSlice::lookUpValues(const float* values, int n, QRgb* out) const
{
    // Entry 0 is the background, entry k + 1 the table's entry k.
    const QRgb* lookup = m_rowTable.data();
    int i = 0;
#if defined(__SSE2__)
    if (floatPass) {
        const __m128 lowerV = _mm_set1_ps(lowerF);
        const __m128 scaleV = _mm_set1_ps(scaleF);
        const __m128 halfV = _mm_set1_ps(0.5f);
        const __m128 topV = _mm_set1_ps(static_cast<float>(last) + 0.5f);
        const __m128 marginV = _mm_set1_ps(margin);
        const __m128 upperV = _mm_set1_ps(upperMargin);
        const __m128 clipLowV = _mm_set1_ps(clipLowF);
        const __m128 clipHighV = _mm_set1_ps(clipHighF);
        const __m128i oneV = _mm_set1_epi32(1);
        alignas(16) std::int32_t lane[4];
        for (; i + 4 <= n; i += 4) {
            const __m128 c = _mm_loadu_ps(values + i);
            // Below the range (and NaN, through the operand order of max)
            // the product is held at 0.5, above it at last + 0.5: indices 0
            // and last, as the clamp of the value gives them.
            __m128 k = _mm_mul_ps(_mm_sub_ps(c, lowerV), scaleV);
            k = _mm_min_ps(_mm_max_ps(k, halfV), topV);
            const __m128i index = _mm_cvttps_epi32(k);
            const __m128 frac = _mm_sub_ps(k, _mm_cvtepi32_ps(index));
            const int exact = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(frac, marginV), _mm_cmplt_ps(frac, upperV)));
            __m128i entry = _mm_add_epi32(index, oneV);
            if (clipping) {
                const __m128 in = _mm_and_ps(_mm_cmpge_ps(c, clipLowV), _mm_cmple_ps(c, clipHighV));
                entry = _mm_and_si128(entry, _mm_castps_si128(in));
            }
            if (exact == 0xF) {
                // Lanes straight from the register, two at a time.
                const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(entry));
                const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(entry, entry)));
                out[i] = lookup[low & 0xFFFFFFFFu];
                out[i + 1] = lookup[low >> 32];
                out[i + 2] = lookup[high & 0xFFFFFFFFu];
                out[i + 3] = lookup[high >> 32];
                continue;
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(lane), entry);
            for (int l = 0; l < 4; ++l)
                out[i + l] = lookup[(exact & (1 << l)) ? lane[l] : indexOf(values[i + l]) + 1];
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = lookup[indexOf(values[i]) + 1];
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
