#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

namespace tessaro {

// Lane values of the ray caster: one ray (SRFloat1), a packet of four
// (SRFloat4, one SSE register) or of eight (SRFloat8, two SSE halves, lanes
// 0-3 then 4-7). A lane holds a float, an int or a mask (all bits set is
// true). Only SSE and SSE2 operations, so any x86-64 processor runs them;
// the code needs IEEE arithmetic (no -ffast-math) for the sign and NaN rules.
// The 2x2 pixel block of a packet of four is ordered (x, y), (x+1, y),
// (x, y+1), (x+1, y+1).
// The lane operations live in their own namespace and are found through
// the argument types, so that they never hide the scalar floor, min and
// max of the code around them.
namespace srlanes {

struct SRFloat1
{
    float v = 0.0f;

    SRFloat1() = default;
    SRFloat1(float f) : v(f) {}
    static SRFloat1 fromInt(std::int32_t i) { return SRFloat1(std::bit_cast<float>(i)); }
    static SRFloat1 mask(bool on) { return fromInt(on ? -1 : 0); }
    std::int32_t bits() const { return std::bit_cast<std::int32_t>(v); }
    float operator[](int) const { return v; }
    std::int32_t intLane(int) const { return bits(); }
};

struct SRFloat4
{
    __m128 v;

    SRFloat4() : v(_mm_setzero_ps()) {}
    SRFloat4(__m128 x) : v(x) {}
    SRFloat4(float f) : v(_mm_set1_ps(f)) {}
    SRFloat4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}
    static SRFloat4 fromInt(std::int32_t i) { return _mm_castsi128_ps(_mm_set1_epi32(i)); }
    static SRFloat4 fromInts(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
    {
        return _mm_castsi128_ps(_mm_setr_epi32(a, b, c, d));
    }
    __m128i bits() const { return _mm_castps_si128(v); }
    float operator[](int i) const
    {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return f[i];
    }
    std::int32_t intLane(int i) const
    {
        alignas(16) std::int32_t n[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(n), bits());
        return n[i];
    }
};

struct SRFloat8
{
    SRFloat4 lo;
    SRFloat4 hi;

    SRFloat8() = default;
    SRFloat8(SRFloat4 a, SRFloat4 b) : lo(a), hi(b) {}
    SRFloat8(float f) : lo(f), hi(f) {}
    static SRFloat8 fromInt(std::int32_t i) { return {SRFloat4::fromInt(i), SRFloat4::fromInt(i)}; }
    static SRFloat8 fromInts(const std::int32_t n[8])
    {
        return {SRFloat4::fromInts(n[0], n[1], n[2], n[3]), SRFloat4::fromInts(n[4], n[5], n[6], n[7])};
    }
    float operator[](int i) const { return i < 4 ? lo[i] : hi[i - 4]; }
    std::int32_t intLane(int i) const { return i < 4 ? lo.intLane(i) : hi.intLane(i - 4); }
};

// ---- one lane ----
inline SRFloat1 operator+(SRFloat1 a, SRFloat1 b) { return a.v + b.v; }
inline SRFloat1 operator-(SRFloat1 a, SRFloat1 b) { return a.v - b.v; }
inline SRFloat1 operator*(SRFloat1 a, SRFloat1 b) { return a.v * b.v; }
inline SRFloat1& operator+=(SRFloat1& a, SRFloat1 b) { return a = a + b; }
inline SRFloat1& operator*=(SRFloat1& a, SRFloat1 b) { return a = a * b; }
inline SRFloat1 operator/(SRFloat1 a, SRFloat1 b) { return a.v / b.v; }
inline SRFloat1 operator-(SRFloat1 a) { return SRFloat1::fromInt(a.bits() ^ std::int32_t(0x80000000u)); }
inline SRFloat1 min(SRFloat1 a, SRFloat1 b) { return a.v < b.v ? a : b; }
inline SRFloat1 max(SRFloat1 a, SRFloat1 b) { return a.v > b.v ? a : b; }
inline SRFloat1 operator==(SRFloat1 a, SRFloat1 b) { return SRFloat1::mask(a.v == b.v); }
inline SRFloat1 operator!=(SRFloat1 a, SRFloat1 b) { return SRFloat1::mask(a.v != b.v); }
inline SRFloat1 operator<(SRFloat1 a, SRFloat1 b) { return SRFloat1::mask(a.v < b.v); }
inline SRFloat1 operator<=(SRFloat1 a, SRFloat1 b) { return SRFloat1::mask(a.v <= b.v); }
inline SRFloat1 operator>(SRFloat1 a, SRFloat1 b) { return SRFloat1::mask(a.v > b.v); }
inline SRFloat1 operator&(SRFloat1 a, SRFloat1 b) { return SRFloat1::fromInt(a.bits() & b.bits()); }
inline SRFloat1 operator|(SRFloat1 a, SRFloat1 b) { return SRFloat1::fromInt(a.bits() | b.bits()); }
inline SRFloat1 operator~(SRFloat1 a) { return SRFloat1::fromInt(~a.bits()); }
inline SRFloat1& operator&=(SRFloat1& a, SRFloat1 b) { return a = a & b; }
inline SRFloat1& operator|=(SRFloat1& a, SRFloat1 b) { return a = a | b; }
// not a and b
inline SRFloat1 andNot(SRFloat1 a, SRFloat1 b) { return SRFloat1::fromInt(~a.bits() & b.bits()); }
inline SRFloat1 select(SRFloat1 m, SRFloat1 a, SRFloat1 b) { return (m & a) | andNot(m, b); }
inline SRFloat1 intToFloat(SRFloat1 a) { return float(a.bits()); }
inline SRFloat1 floatToInt(SRFloat1 a) { return SRFloat1::fromInt(std::int32_t(a.v)); }
inline SRFloat1 floor(SRFloat1 a)
{
    const float t = float(std::int32_t(a.v));
    return t > a.v ? t - 1.0f : t;
}
// All ones where the sign bit is set (so -0.0 and negative NaNs count).
inline SRFloat1 signLanes(SRFloat1 a) { return SRFloat1::fromInt(a.bits() >> 31); }
inline int signMask(SRFloat1 a) { return int(std::uint32_t(a.bits()) >> 31); }
inline SRFloat1 reciprocal(SRFloat1 a) { return 1.0f / a.v; }
inline SRFloat1 reciprocalSqrt(SRFloat1 a);

// ---- four lanes ----
inline SRFloat4 operator+(SRFloat4 a, SRFloat4 b) { return _mm_add_ps(a.v, b.v); }
inline SRFloat4 operator-(SRFloat4 a, SRFloat4 b) { return _mm_sub_ps(a.v, b.v); }
inline SRFloat4 operator*(SRFloat4 a, SRFloat4 b) { return _mm_mul_ps(a.v, b.v); }
inline SRFloat4& operator+=(SRFloat4& a, SRFloat4 b) { return a = a + b; }
inline SRFloat4& operator*=(SRFloat4& a, SRFloat4 b) { return a = a * b; }
inline SRFloat4 operator/(SRFloat4 a, SRFloat4 b) { return _mm_div_ps(a.v, b.v); }
inline SRFloat4 operator-(SRFloat4 a) { return _mm_xor_ps(a.v, _mm_set1_ps(-0.0f)); }
inline SRFloat4 min(SRFloat4 a, SRFloat4 b) { return _mm_min_ps(a.v, b.v); }
inline SRFloat4 max(SRFloat4 a, SRFloat4 b) { return _mm_max_ps(a.v, b.v); }
inline SRFloat4 operator==(SRFloat4 a, SRFloat4 b) { return _mm_cmpeq_ps(a.v, b.v); }
inline SRFloat4 operator!=(SRFloat4 a, SRFloat4 b) { return _mm_cmpneq_ps(a.v, b.v); }
inline SRFloat4 operator<(SRFloat4 a, SRFloat4 b) { return _mm_cmplt_ps(a.v, b.v); }
inline SRFloat4 operator<=(SRFloat4 a, SRFloat4 b) { return _mm_cmple_ps(a.v, b.v); }
inline SRFloat4 operator>(SRFloat4 a, SRFloat4 b) { return _mm_cmpgt_ps(a.v, b.v); }
inline SRFloat4 operator&(SRFloat4 a, SRFloat4 b) { return _mm_and_ps(a.v, b.v); }
inline SRFloat4 operator|(SRFloat4 a, SRFloat4 b) { return _mm_or_ps(a.v, b.v); }
inline SRFloat4 operator~(SRFloat4 a) { return _mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1))); }
inline SRFloat4& operator&=(SRFloat4& a, SRFloat4 b) { return a = a & b; }
inline SRFloat4& operator|=(SRFloat4& a, SRFloat4 b) { return a = a | b; }
inline SRFloat4 andNot(SRFloat4 a, SRFloat4 b) { return _mm_andnot_ps(a.v, b.v); }
inline SRFloat4 select(SRFloat4 m, SRFloat4 a, SRFloat4 b) { return (m & a) | andNot(m, b); }
inline SRFloat4 intToFloat(SRFloat4 a) { return _mm_cvtepi32_ps(a.bits()); }
inline SRFloat4 floatToInt(SRFloat4 a) { return _mm_castsi128_ps(_mm_cvttps_epi32(a.v)); }
inline SRFloat4 floor(SRFloat4 a)
{
    const SRFloat4 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(a.v));
    return t - (SRFloat4(1.0f) & (t > a));
}
inline SRFloat4 signLanes(SRFloat4 a) { return _mm_castsi128_ps(_mm_srai_epi32(a.bits(), 31)); }
inline int signMask(SRFloat4 a) { return _mm_movemask_ps(a.v); }
// The hardware estimate (12 bits) refined by one Newton step.
inline SRFloat4 reciprocal(SRFloat4 a)
{
    const SRFloat4 r = _mm_rcp_ps(a.v);
    return r * (SRFloat4(2.0f) - r * a);
}
// The hardware estimate alone (12 bits).
inline SRFloat4 reciprocalSqrt(SRFloat4 a) { return _mm_rsqrt_ps(a.v); }
inline SRFloat4 sqrt(SRFloat4 a) { return _mm_sqrt_ps(a.v); }

// ---- eight lanes: both halves ----
inline SRFloat8 operator+(SRFloat8 a, SRFloat8 b) { return {a.lo + b.lo, a.hi + b.hi}; }
inline SRFloat8 operator-(SRFloat8 a, SRFloat8 b) { return {a.lo - b.lo, a.hi - b.hi}; }
inline SRFloat8 operator*(SRFloat8 a, SRFloat8 b) { return {a.lo * b.lo, a.hi * b.hi}; }
inline SRFloat8& operator+=(SRFloat8& a, SRFloat8 b) { return a = a + b; }
inline SRFloat8& operator*=(SRFloat8& a, SRFloat8 b) { return a = a * b; }
inline SRFloat8 operator/(SRFloat8 a, SRFloat8 b) { return {a.lo / b.lo, a.hi / b.hi}; }
inline SRFloat8 operator-(SRFloat8 a) { return {-a.lo, -a.hi}; }
inline SRFloat8 min(SRFloat8 a, SRFloat8 b) { return {min(a.lo, b.lo), min(a.hi, b.hi)}; }
inline SRFloat8 max(SRFloat8 a, SRFloat8 b) { return {max(a.lo, b.lo), max(a.hi, b.hi)}; }
inline SRFloat8 operator==(SRFloat8 a, SRFloat8 b) { return {a.lo == b.lo, a.hi == b.hi}; }
inline SRFloat8 operator!=(SRFloat8 a, SRFloat8 b) { return {a.lo != b.lo, a.hi != b.hi}; }
inline SRFloat8 operator<(SRFloat8 a, SRFloat8 b) { return {a.lo < b.lo, a.hi < b.hi}; }
inline SRFloat8 operator<=(SRFloat8 a, SRFloat8 b) { return {a.lo <= b.lo, a.hi <= b.hi}; }
inline SRFloat8 operator>(SRFloat8 a, SRFloat8 b) { return {a.lo > b.lo, a.hi > b.hi}; }
inline SRFloat8 operator&(SRFloat8 a, SRFloat8 b) { return {a.lo & b.lo, a.hi & b.hi}; }
inline SRFloat8 operator|(SRFloat8 a, SRFloat8 b) { return {a.lo | b.lo, a.hi | b.hi}; }
inline SRFloat8 operator~(SRFloat8 a) { return {~a.lo, ~a.hi}; }
inline SRFloat8& operator&=(SRFloat8& a, SRFloat8 b) { return a = a & b; }
inline SRFloat8& operator|=(SRFloat8& a, SRFloat8 b) { return a = a | b; }
inline SRFloat8 andNot(SRFloat8 a, SRFloat8 b) { return {andNot(a.lo, b.lo), andNot(a.hi, b.hi)}; }
inline SRFloat8 select(SRFloat8 m, SRFloat8 a, SRFloat8 b) { return {select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)}; }
inline SRFloat8 intToFloat(SRFloat8 a) { return {intToFloat(a.lo), intToFloat(a.hi)}; }
inline SRFloat8 floatToInt(SRFloat8 a) { return {floatToInt(a.lo), floatToInt(a.hi)}; }
inline SRFloat8 floor(SRFloat8 a) { return {floor(a.lo), floor(a.hi)}; }
inline SRFloat8 signLanes(SRFloat8 a) { return {signLanes(a.lo), signLanes(a.hi)}; }
inline int signMask(SRFloat8 a) { return signMask(a.lo) | (signMask(a.hi) << 4); }
inline SRFloat8 reciprocal(SRFloat8 a) { return {reciprocal(a.lo), reciprocal(a.hi)}; }
inline SRFloat8 reciprocalSqrt(SRFloat8 a) { return {reciprocalSqrt(a.lo), reciprocalSqrt(a.hi)}; }
inline SRFloat8 sqrt(SRFloat8 a) { return {sqrt(a.lo), sqrt(a.hi)}; }


inline SRFloat1 reciprocalSqrt(SRFloat1 a) { return 1.0f / std::sqrt(a.v); }

// Fast approximations used for the opacity correction and the specular term.
// log2: the exponent field read as a number, corrected by a parabola over
// the mantissa; exp2: the inverse. Exact at whole numbers (log2 1 = 0,
// exp2 0 = 1); errors about 0.5 % elsewhere.
namespace srfast {
constexpr float kInvMantissa = 1.1920929e-7f;  // 2^-23
constexpr float kBias = 127.0f;
constexpr float kMantissa = 8388608.0f;  // 2^23
constexpr float kLogCorrection = 0.34660691f;
constexpr float kExpCorrection = 0.33970901f;
// Below 2^-126 the result is not a normal float: the exponent field would
// wrap and give a negative or huge number, so smaller powers are clamped
// there (their value is 0 for every use here).
constexpr float kMinExponent = -126.0f;
}  // namespace srfast

inline SRFloat1 fastLog2(SRFloat1 x)
{
    using namespace srfast;
    const SRFloat1 v = float(x.bits()) * kInvMantissa - kBias;
    const SRFloat1 f = v - floor(v);
    return v + SRFloat1(kLogCorrection) * (f - f * f);
}
inline SRFloat4 fastLog2(SRFloat4 x)
{
    using namespace srfast;
    const SRFloat4 v = intToFloat(x) * SRFloat4(kInvMantissa) - SRFloat4(kBias);
    const SRFloat4 f = v - floor(v);
    return v + SRFloat4(kLogCorrection) * (f - f * f);
}
inline SRFloat8 fastLog2(SRFloat8 x) { return {fastLog2(x.lo), fastLog2(x.hi)}; }

inline SRFloat1 fastExp2(SRFloat1 y)
{
    using namespace srfast;
    y = max(y, SRFloat1(kMinExponent));
    const SRFloat1 f = y - floor(y);
    const SRFloat1 e = (y + SRFloat1(kBias) - SRFloat1(kExpCorrection) * (f - f * f)) * SRFloat1(kMantissa);
    return SRFloat1::fromInt(std::int32_t(e.v));
}
// Four lanes round to the nearest integer, as the packet conversion does.
inline SRFloat4 fastExp2(SRFloat4 y)
{
    using namespace srfast;
    y = max(y, SRFloat4(kMinExponent));
    const SRFloat4 f = y - floor(y);
    const SRFloat4 e = (y + SRFloat4(kBias) - SRFloat4(kExpCorrection) * (f - f * f)) * SRFloat4(kMantissa);
    return _mm_castsi128_ps(_mm_cvtps_epi32(e.v));
}
// Eight lanes truncate, like one lane.
inline SRFloat4 fastExp2Truncated(SRFloat4 y)
{
    using namespace srfast;
    y = max(y, SRFloat4(kMinExponent));
    const SRFloat4 f = y - floor(y);
    const SRFloat4 e = (y + SRFloat4(kBias) - SRFloat4(kExpCorrection) * (f - f * f)) * SRFloat4(kMantissa);
    return floatToInt(e);
}
inline SRFloat8 fastExp2(SRFloat8 y) { return {fastExp2Truncated(y.lo), fastExp2Truncated(y.hi)}; }

template <typename F>
inline F fastPow(F x, F y)
{
    return fastExp2(y * fastLog2(x));
}

// 1 - (1 - a)^l: the opacity of a path l times the reference length for an
// opacity a of the reference length; a = 1 stays 1.
template <typename F>
inline F correctOpacity(F a, F l)
{
    const F one(1.0f);
    return select(a == one, one, one - fastExp2(l * fastLog2(one - a)));
}

// Lane counts and lane-wise loads and stores, for code written once for
// all three widths.
template <typename F>
struct SRLanes;
template <>
struct SRLanes<SRFloat1>
{
    static constexpr int count = 1;
    static SRFloat1 load(const float* p) { return p[0]; }
    static void store(SRFloat1 a, float* p) { p[0] = a.v; }
    static bool all(SRFloat1 m) { return m.bits() != 0; }
    static bool any(SRFloat1 m) { return m.bits() != 0; }
};
template <>
struct SRLanes<SRFloat4>
{
    static constexpr int count = 4;
    static SRFloat4 load(const float* p) { return _mm_loadu_ps(p); }
    static void store(SRFloat4 a, float* p) { _mm_storeu_ps(p, a.v); }
    static bool all(SRFloat4 m) { return signMask(m) == 0xf; }
    static bool any(SRFloat4 m) { return signMask(m) != 0; }
};
template <>
struct SRLanes<SRFloat8>
{
    static constexpr int count = 8;
    static SRFloat8 load(const float* p) { return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
    static void store(SRFloat8 a, float* p)
    {
        _mm_storeu_ps(p, a.lo.v);
        _mm_storeu_ps(p + 4, a.hi.v);
    }
    static bool all(SRFloat8 m) { return signMask(m) == 0xff; }
    static bool any(SRFloat8 m) { return signMask(m) != 0; }
};

}  // namespace srlanes

using srlanes::SRFloat1;
using srlanes::SRFloat4;
using srlanes::SRFloat8;
using srlanes::SRLanes;

}  // namespace tessaro
