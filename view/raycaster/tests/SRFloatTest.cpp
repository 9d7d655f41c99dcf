/*
 * Checks the one-, four- and eight-lane float types against each other and against the standard
 * math library, then the 4x4 matrix routines. Lane operations are held to bit equality with the
 * one-lane form, so a ray gets the same arithmetic whichever width carries it. The approximate
 * functions get tolerances instead, plus exact checks at the points where callers can depend on
 * them. The matrix test builds one view-projection matrix and passes it through product, inverse
 * and back to the identity.
 */
#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRMat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// Inputs that exercise signs, whole numbers, -0.0 and both sides of 1.
const std::vector<float> kValues = {-3.75f, -2.0f, -1.0f, -0.5f, -0.0f, 0.0f, 0.25f, 0.5f, 0.999f,
                                    1.0f,   1.5f,  2.0f,  3.0f,  7.9f,  100.0f, 1e-3f};

SRFloat4 load4(const float* p) { return SRFloat4(p[0], p[1], p[2], p[3]); }
SRFloat8 load8(const float* p) { return SRFloat8(load4(p), load4(p + 4)); }

// Runs op over every input in 1, 4 and 8 lanes and checks that the lanes
// agree with the one-lane form, bit for bit.
template <typename Op>
void expectLanesAgree(Op op, const char* what)
{
    std::vector<float> in = kValues;
    // The loop below loads eight floats at a time, so a partial last block would read past the
    // end. The 16 inputs need no padding; 17 would gain seven ones.
    while (in.size() % 8)
        in.push_back(1.0f);
    for (std::size_t i = 0; i < in.size(); i += 8) {
        const SRFloat8 r8 = op(load8(&in[i]));
        const SRFloat4 r4 = op(load4(&in[i]));
        for (int lane = 0; lane < 8; ++lane) {
            const SRFloat1 r1 = op(SRFloat1(in[i + lane]));
            // Bits are compared because an all-ones mask read as a float is a NaN, unequal even to
            // itself, and because -0.0 would pass for 0.0.
            EXPECT_EQ(r1.bits(), r8.intLane(lane)) << what << " of " << in[i + lane];
            if (lane < 4) {
                EXPECT_EQ(r1.bits(), r4.intLane(lane)) << what << " of " << in[i + lane];
            }
        }
    }
}

TEST(SRFloatTest, LaneOperationsAgreeWithOneLane)
{
    // The lambdas take x by value, so decltype(x) is the plain lane type and its constructor
    // spreads the constant over whichever width is running.
    expectLanesAgree([](auto x) { return x + decltype(x)(2.5f); }, "add");
    expectLanesAgree([](auto x) { return x * x - decltype(x)(1.0f); }, "multiply");
    expectLanesAgree([](auto x) { return -x; }, "negate");
    expectLanesAgree([](auto x) { return min(x, decltype(x)(0.5f)); }, "min");
    expectLanesAgree([](auto x) { return max(x, decltype(x)(0.5f)); }, "max");
    expectLanesAgree([](auto x) { return floor(x); }, "floor");
    expectLanesAgree([](auto x) { return intToFloat(floatToInt(x)); }, "truncate");
    expectLanesAgree([](auto x) { return x < decltype(x)(1.0f); }, "less");
    expectLanesAgree([](auto x) { return x <= decltype(x)(1.0f); }, "less or equal");
    expectLanesAgree([](auto x) { return x == decltype(x)(2.0f); }, "equal");
    expectLanesAgree([](auto x) { return x != decltype(x)(2.0f); }, "not equal");
    expectLanesAgree([](auto x) { return select(x > decltype(x)(0.0f), x, decltype(x)(9.0f)); }, "select");
    // No input is a NaN, so x == x holds in every lane and the right-hand term adds no bits.
    expectLanesAgree([](auto x) { return andNot(x < decltype(x)(0.0f), x) | (~(x == x) & x); }, "logic");
    // Inputs at or below zero are raised to 1e-3 first, which keeps them out of the logarithm.
    expectLanesAgree([](auto x) { return fastLog2(max(x, decltype(x)(1e-3f))); }, "fastLog2");
}

TEST(SRFloatTest, FloorNegativeZeroAndSignMasks)
{
    struct Case
    {
        float in;
        float floor;
    };
    // -0.5 tells floor from truncation, 2.99 from rounding to nearest, and -2.0 catches an
    // unconditional step down for negatives.
    for (const Case& c : {Case{-3.75f, -4.0f}, Case{-2.0f, -2.0f}, Case{-0.5f, -1.0f}, Case{0.0f, 0.0f},
                          Case{2.99f, 2.0f}, Case{3.0f, 3.0f}}) {
        EXPECT_EQ(floor(SRFloat1(c.in)).v, c.floor) << c.in;
        EXPECT_EQ(floor(SRFloat4(c.in))[2], c.floor) << c.in;
    }
    // -0.0 counts as negative in the sign mask, as the traversal needs.
    EXPECT_EQ(signMask(SRFloat4(-1.0f, 2.0f, -0.0f, 0.0f)), 0b0101);
    // Lane l sets bit l, with the second half in bits 4 to 7: the negatives in lanes 4 and 7 give
    // 1001'0000.
    EXPECT_EQ(signMask(SRFloat8(SRFloat4(1.0f), SRFloat4(-1.0f, 1.0f, 1.0f, -2.0f))), 0b1001'0000);
    EXPECT_EQ(signMask(SRFloat1(-0.0f)), 1);
    // Negation has to flip the sign bit; computing 0 - x would return +0.0 here.
    EXPECT_EQ((-SRFloat1(0.0f)).bits(), std::int32_t(0x80000000u));
}

TEST(SRFloatTest, ReciprocalsMeetTheirPrecision)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(1e-3f, 1e3f);
    for (int i = 0; i < 1000; ++i) {
        // Multiplying each result back makes the error relative. At x = 1000 an absolute bound of
        // 1e-6 on the reciprocal 0.001 would let a 0.1% error through.
        const float x = dist(rng);
        // The refined estimate is good to about 22 bits; the plain square
        // root estimate to 12.
        EXPECT_NEAR(reciprocal(SRFloat4(x))[1] * x, 1.0f, 1e-6f) << x;
        EXPECT_NEAR(reciprocal(SRFloat8(x))[6] * x, 1.0f, 1e-6f) << x;
        EXPECT_NEAR(reciprocalSqrt(SRFloat4(x))[0] * std::sqrt(x), 1.0f, 1.0f / 4096.0f) << x;
        EXPECT_FLOAT_EQ(reciprocal(SRFloat1(x)).v, 1.0f / x);
    }
}

TEST(SRFloatTest, FastLogExpAndPowAgainstLibm)
{
    // In 1 - 2^(l log2(1 - a)), exact results at log2(1) and exp2(0) make a = 0 give exactly 0.
    EXPECT_EQ(fastLog2(SRFloat1(1.0f)).v, 0.0f);
    EXPECT_EQ(fastLog2(SRFloat4(8.0f))[0], 3.0f);
    EXPECT_EQ(fastExp2(SRFloat1(0.0f)).v, 1.0f);
    EXPECT_EQ(fastExp2(SRFloat4(0.0f))[3], 1.0f);
    EXPECT_EQ(fastExp2(SRFloat8(-3.0f))[7], 0.125f);
    for (float x = 0.01f; x < 100.0f; x *= 1.37f) {
        EXPECT_NEAR(fastLog2(SRFloat1(x)).v, std::log2(x), 0.01f) << x;
        EXPECT_NEAR(fastLog2(SRFloat4(x))[0], std::log2(x), 0.01f) << x;
    }
    // Results run from about 1e-6 to 1e6, hence the division by the exact value.
    for (float y = -20.0f; y < 20.0f; y += 0.37f) {
        const float exact = std::exp2(y);
        EXPECT_NEAR(fastExp2(SRFloat1(y)).v / exact, 1.0f, 0.01f) << y;
        EXPECT_NEAR(fastExp2(SRFloat4(y))[1] / exact, 1.0f, 0.01f) << y;
        EXPECT_NEAR(fastExp2(SRFloat8(y))[5] / exact, 1.0f, 0.01f) << y;
    }
    EXPECT_NEAR(fastPow(SRFloat4(2.0f), SRFloat4(10.0f))[0], 1024.0f, 1024.0f * 0.01f);
    EXPECT_NEAR(fastPow(SRFloat1(0.5f), SRFloat1(0.5f)).v, std::sqrt(0.5f), 0.01f);
}

TEST(SRFloatTest, CorrectOpacityEdgesAndRange)
{
    // For alpha 1 and length 0 the plain formula would give 1 - 0^0 = 0; an opaque sample must
    // stay opaque at every length.
    for (float l : {0.0f, 0.3f, 1.0f, 5.0f, 1e4f}) {
        EXPECT_EQ(correctOpacity(SRFloat1(1.0f), SRFloat1(l)).v, 1.0f) << l;
        EXPECT_EQ(correctOpacity(SRFloat4(1.0f), SRFloat4(l))[2], 1.0f) << l;
        EXPECT_EQ(correctOpacity(SRFloat8(0.0f), SRFloat8(l))[4], 0.0f) << l;
    }
    for (float a : {0.05f, 0.3f, 0.8f})
        EXPECT_NEAR(correctOpacity(SRFloat1(a), SRFloat1(1.0f)).v, a, 0.01f) << a;
    // The error of the approximations grows with the exponent l log2(1 - a).
    for (float a : {0.1f, 0.5f, 0.95f})
        for (float l : {0.25f, 2.0f, 7.0f})
            EXPECT_NEAR(correctOpacity(SRFloat4(a), SRFloat4(l))[0], 1.0f - std::pow(1.0f - a, l), 0.025f)
                << a << " " << l;
    // A nearly opaque alpha over a long path would push the exponent field
    // below its range; the opacity must stay in [0, 1].
    for (float l : {50.0f, 1000.0f, 1e6f}) {
        // log2(0.001) is about -9.97, so even l = 50 asks for 2^-498, far below the smallest
        // normal float exponent of -126.
        const float a1 = correctOpacity(SRFloat1(0.999f), SRFloat1(l)).v;
        const float a4 = correctOpacity(SRFloat4(0.999f), SRFloat4(l))[0];
        const float a8 = correctOpacity(SRFloat8(0.999f), SRFloat8(l))[0];
        for (float a : {a1, a4, a8}) {
            EXPECT_GE(a, 0.99f) << l;
            EXPECT_LE(a, 1.0f) << l;
        }
    }
}

TEST(SRFloatTest, MatrixInverseProductAndTransform)
{
    // A perspective projection times a rotated, translated view.
    const float c = std::cos(0.3f);
    const float s = std::sin(0.3f);
    // Elements are stored by column: 12 to 14 hold the translation.
    const float view[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 1.5f, -2.0f, -10.0f, 1};
    const float proj[16] = {2.4f, 0, 0, 0, 0, 3.2f, 0, 0, 0, 0, -1.02f, -1, 0, 0, -0.202f, 0};
    float m[16];
    SRMat4::multiply(proj, view, m);
    // Column-major product checked on one element: row 3, column 3 is
    // sum_k proj(3, k) * view(k, 3) = -1 * view(2, 3).
    EXPECT_FLOAT_EQ(m[15], -view[14]);
    float inv[16];
    SRMat4::invert(m, inv);
    float id[16];
    SRMat4::multiply(inv, m, id);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-4f) << i;
    // The in-place form must match exactly, which fails if an element is overwritten before its
    // last read.
    float inPlace[16];
    std::copy(m, m + 16, inPlace);
    SRMat4::invert(inPlace);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inPlace[i], inv[i]) << i;
    // A rotation keeps volume and a translation does not affect the determinant, so it is 1.
    EXPECT_NEAR(SRMat4::determinant(view), 1.0, 1e-6);
    const float p[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    float q[4];
    // With w = 1 the translation is added: q[0] is about 0.955 + 0.887 + 1.5 = 3.342.
    SRMat4::transform(view, p, q);
    EXPECT_NEAR(q[0], c * 1.0f + s * 3.0f + 1.5f, 1e-6f);
    EXPECT_NEAR(q[2], -s * 1.0f + c * 3.0f - 10.0f, 1e-5f);
    EXPECT_EQ(q[3], 1.0f);
}

}  // namespace
}  // namespace tessaro
