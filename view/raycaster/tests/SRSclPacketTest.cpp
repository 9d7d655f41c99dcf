#include "view/raycaster/SRScl.h"
#include "view/raycaster/SRSclWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

// Packets of the scalar kernel against the single rays: every lane of a
// 4- or 8-ray packet must answer as its ray alone, for rays that graze cell
// planes, run along cell edges, pass through grid points, miss, start
// inside, or are random, from one eye or from origins of their own.
namespace tessaro {
namespace sclpackettest {
namespace {

std::vector<std::uint32_t> pack(const std::vector<std::uint32_t>& v, int bits)
{
    std::vector<std::uint32_t> words((v.size() * bits + 31) / 32 + 1, 0u);
    for (std::size_t i = 0; i < v.size(); ++i)
        words[i * bits / 32] |= v[i] << (i * bits % 32);
    return words;
}

struct GridCase
{
    const char* name;
    int n[3];
    int bits;
    // Irregular point coordinates instead of unit spacing.
    bool irregular;
};

// Odd and even point counts (an even count has the overhang layer), 8 and
// 16 bits.
const GridCase kGrids[] = {
    {"7x5x9, 8 bit", {7, 5, 9}, 8, false},
    {"9x6x11, 16 bit, irregular", {9, 6, 11}, 16, true},
    {"5x8x3, 16 bit", {5, 8, 3}, 16, false},
};

// A kernel over a smooth ball-like field with noise, a colour table of
// transparent low values, and its own copy of every array.
struct Volume
{
    explicit Volume(const GridCase& g, unsigned seed) : c(g), k(g.n[0], g.n[1], g.n[2])
    {
        const std::uint32_t top = g.bits == 8 ? 255u : 65535u;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> noise(-0.15, 0.15);
        const double centre[3] = {0.5 * (g.n[0] - 1), 0.5 * (g.n[1] - 1), 0.5 * (g.n[2] - 1)};
        const double radius = 0.45 * std::max({g.n[0], g.n[1], g.n[2]});
        for (int z = 0; z < g.n[2]; ++z)
            for (int y = 0; y < g.n[1]; ++y)
                for (int x = 0; x < g.n[0]; ++x) {
                    const double r = std::hypot(x - centre[0], y - centre[1], z - centre[2]) / radius;
                    const double v = std::clamp(1.0 - r + noise(rng), 0.0, 1.0);
                    raw.push_back(std::uint32_t(std::lround(v * top)));
                    colourRaw.push_back(std::uint32_t(rng() & 255u));
                }
        words = pack(raw, g.bits);
        colourWords = pack(colourRaw, 8);
        for (int i = 0; i < 256; ++i) {
            const float f = float(i) / 255.0f;
            for (float v : {f, 1.0f - f, 0.25f + 0.5f * float(i % 5) / 4.0f,
                            i < 70 ? 0.0f : 0.3f + 0.7f * float(i % 11) / 10.0f})
                table.push_back(v);
        }
        k.colorTable = table.data();
        k.colorCount = 256;
        if (g.irregular) {
            for (int a = 0; a < 3; ++a) {
                float x = -1.5f;
                for (int i = 0; i < g.n[a]; ++i) {
                    coords[a].push_back(x);
                    x += 0.6f + 0.9f * float((i * 7 + a) % 5) / 4.0f;
                }
            }
            k.setCoordinates(coords[0].data(), coords[1].data(), coords[2].data());
        } else {
            k.setSpacing(1.0f, 1.0f, 1.0f);
        }
        EXPECT_TRUE(k.setValues(g.bits, words.data()));
        k.getBounds(box);
    }
    // Coordinate of point i on axis a.
    float point(int a, int i) const { return c.irregular ? coords[a][i] : float(i); }

    GridCase c;
    std::vector<std::uint32_t> raw, words, colourRaw, colourWords;
    std::vector<float> table;
    std::vector<float> coords[3];
    float box[6];
    SRScl k;
};

struct TestRay
{
    float o[3];
    float d[3];
    float tNear;
};

void normalise(float d[3])
{
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int a = 0; a < 3; ++a)
        d[a] /= l;
}

// The rays of one packet. With a shared eye every lane starts there; the
// eye lies on a cell plane of x so that lanes with a zero x component graze
// it.
std::vector<TestRay> packetRays(std::mt19937& rng, const Volume& v, int lanes, bool sharedEye)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const auto inBox = [&](int a, float margin) {
        const float lo = v.box[a], hi = v.box[a + 3], w = hi - lo;
        return lo - margin * w + (1.0f + 2.0f * margin) * w * u(rng);
    };
    const auto gridPoint = [&](int a) { return v.point(a, int(rng() % unsigned(v.c.n[a]))); };
    const auto signedZero = [&]() { return rng() % 2 ? -0.0f : 0.0f; };
    const float centre[3] = {0.5f * (v.box[0] + v.box[3]), 0.5f * (v.box[1] + v.box[4]), 0.5f * (v.box[2] + v.box[5])};
    // An origin outside the box, some 1.5 box sizes from its centre.
    const auto outside = [&](float o[3]) {
        float d[3] = {u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f};
        normalise(d);
        const float reach = 1.5f * std::max({v.box[3] - v.box[0], v.box[4] - v.box[1], v.box[5] - v.box[2]});
        for (int a = 0; a < 3; ++a)
            o[a] = centre[a] + reach * d[a];
    };
    float eye[3];
    outside(eye);
    eye[0] = gridPoint(0);
    std::vector<TestRay> rays(lanes);
    for (TestRay& r : rays) {
        r.tNear = 0.0f;
        float target[3] = {inBox(0, 0.1f), inBox(1, 0.1f), inBox(2, 0.1f)};
        if (sharedEye)
            std::copy(eye, eye + 3, r.o);
        else
            outside(r.o);
        const int kind = int(rng() % 7);
        switch (kind) {
        case 0:  // through a grid point
            for (int a = 0; a < 3; ++a)
                target[a] = gridPoint(a);
            break;
        case 1: {  // through a cell edge
            const int free = int(rng() % 3);
            for (int a = 0; a < 3; ++a)
                if (a != free)
                    target[a] = gridPoint(a);
            break;
        }
        default:
            break;
        }
        for (int a = 0; a < 3; ++a)
            r.d[a] = target[a] - r.o[a];
        if (kind == 2) {  // grazing a cell plane of x
            if (!sharedEye)
                r.o[0] = gridPoint(0);
            r.d[0] = signedZero();
        } else if (kind == 3 && !sharedEye) {  // along a cell edge, parallel to an axis
            const int along = int(rng() % 3);
            for (int a = 0; a < 3; ++a) {
                r.o[a] = a == along ? r.o[a] : gridPoint(a);
                r.d[a] = a == along ? (r.o[a] > centre[a] ? -1.0f : 1.0f) : signedZero();
            }
        } else if (kind == 4) {  // away from the box: a miss
            for (int a = 0; a < 3; ++a)
                r.d[a] = r.o[a] - centre[a] + 0.3f * (u(rng) - 0.5f);
        } else if (kind == 5) {  // random, starting inside
            for (int a = 0; a < 3; ++a)
                r.d[a] = u(rng) - 0.5f;
            float start[3] = {inBox(0, 0.0f), inBox(1, 0.0f), inBox(2, 0.0f)};
            if (sharedEye) {
                for (int a = 0; a < 3; ++a)
                    r.d[a] = start[a] - r.o[a];
                normalise(r.d);
                r.tNear = std::sqrt((start[0] - r.o[0]) * (start[0] - r.o[0]) +
                                           (start[1] - r.o[1]) * (start[1] - r.o[1]) +
                                           (start[2] - r.o[2]) * (start[2] - r.o[2]));
            } else {
                std::copy(start, start + 3, r.o);
            }
        }
        // Zero components keep their sign.
        normalise(r.d);
    }
    return rays;
}

enum class Mode
{
    Composite,
    MaxIntensity,
    IsoSurface
};

// What a cast leaves in one lane.
struct Answer
{
    std::uint32_t result;
    float tFar;
    float colour[4];
    float normal[3];
};

Answer singleCast(const SRScl& k, Mode mode, const float forward[3], const TestRay& r, float tFar)
{
    Answer a{0, tFar, {0.1f, 0.2f, 0.3f, 0.0f}, {-7.0f, -7.0f, -7.0f}};
    if (mode == Mode::Composite)
        a.result = k.traceComposite(r.o, r.d, r.tNear, a.tFar, a.colour);
    else if (mode == Mode::MaxIntensity)
        a.result = k.traceMaxIntensity(r.o, r.d, r.tNear, a.tFar, a.colour);
    else
        a.result = k.traceIsoSurface(forward, r.o, r.d, r.tNear, a.tFar, a.colour, a.normal) ? ~0u : 0u;
    return a;
}

// Casts the packet through the kernel's 4- or 8-ray entry, whose mode
// follows the normal record and maxIntensity.
template <int Lanes>
std::vector<Answer> packetCast(const SRScl& k, Mode mode, const float forward[3], const std::vector<TestRay>& rays,
                               float tFar)
{
    float o[3][Lanes], d[3][Lanes], tNear[Lanes], t[Lanes], c[4][Lanes], n[3][Lanes];
    std::uint32_t result[Lanes];
    for (int l = 0; l < Lanes; ++l) {
        for (int a = 0; a < 3; ++a) {
            o[a][l] = rays[l].o[a];
            d[a][l] = rays[l].d[a];
            n[a][l] = -7.0f;
        }
        const float start[4] = {0.1f, 0.2f, 0.3f, 0.0f};
        for (int ch = 0; ch < 4; ++ch)
            c[ch][l] = start[ch];
        tNear[l] = rays[l].tNear;
        t[l] = tFar;
        result[l] = 12345u;
    }
    float (*normal)[Lanes] = mode == Mode::IsoSurface ? n : nullptr;
    if constexpr (Lanes == 4)
        k.castRay4(forward, o, d, tNear, t, c, normal, result);
    else
        k.castRay8(forward, o, d, tNear, t, c, normal, result);
    std::vector<Answer> out(Lanes);
    for (int l = 0; l < Lanes; ++l) {
        out[l].result = result[l];
        out[l].tFar = t[l];
        for (int ch = 0; ch < 4; ++ch)
            out[l].colour[ch] = c[ch][l];
        for (int a = 0; a < 3; ++a)
            out[l].normal[a] = n[a][l];
    }
    return out;
}

std::vector<Answer> castPacket(const SRScl& k, Mode mode, const float forward[3], const std::vector<TestRay>& rays,
                               float tFar)
{
    return rays.size() == 4 ? packetCast<4>(k, mode, forward, rays, tFar)
                            : packetCast<8>(k, mode, forward, rays, tFar);
}

bool mixedSigns(const std::vector<TestRay>& rays)
{
    for (int a = 0; a < 3; ++a)
        for (const TestRay& r : rays)
            if (std::signbit(r.d[a]) != std::signbit(rays[0].d[a]))
                return true;
    return false;
}

// Counts of what the packets met, so that a test proves it saw each case.
struct Seen
{
    int lanes = 0;
    int answered = 0;
    int mixedPackets = 0;
};

constexpr int kPackets = 1000;

// Compositing: colour and opacity within 2e-5 (the refined reciprocal, the
// entry values every live lane recomputes when one lane must, and the
// four-lane exponential that rounds where one lane truncates), the same
// stopped lanes and the same stopping depth.
// What the compositing comparisons met.
struct CompositeSeen : Seen
{
    int stopped = 0;
    int partial = 0;
    // Packets in which some lanes stopped and others went on.
    int splitPackets = 0;
};

// Casts kPackets packets and holds every lane to its single ray.
void compareComposite(const Volume& v, int lanes, bool shared, std::mt19937& rng, CompositeSeen& seen)
{
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    for (int p = 0; p < kPackets; ++p) {
        const auto rays = packetRays(rng, v, lanes, shared);
        seen.mixedPackets += mixedSigns(rays);
        const auto packet = castPacket(v.k, Mode::Composite, forward, rays, 1e4f);
        int stops = 0;
        int goesOn = 0;
        for (int l = 0; l < lanes; ++l) {
            const Answer one = singleCast(v.k, Mode::Composite, forward, rays[l], 1e4f);
            const Answer& got = packet[l];
            ++seen.lanes;
            // Rounding may carry an opacity across the stop threshold only
            // right at it.
            if (std::abs(one.colour[3] - 0.99f) < 1e-4f)
                continue;
            ++seen.answered;
            seen.stopped += one.result != 0;
            seen.partial += one.result == 0 && one.colour[3] > 0.05f;
            stops += one.result != 0;
            goesOn += one.result == 0 && one.colour[3] > 0.0f;
            ASSERT_EQ(got.result, one.result) << "packet " << p << " lane " << l;
            EXPECT_NEAR(got.tFar, one.tFar, 1e-6f * std::abs(one.tFar)) << "packet " << p << " lane " << l;
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_NEAR(got.colour[ch], one.colour[ch], 2e-5f)
                    << "packet " << p << " lane " << l << " channel " << ch;
        }
        seen.splitPackets += stops > 0 && goesOn > 0;
    }
}

std::vector<std::uint32_t> everySeventhCellOff(const GridCase& g)
{
    const int cells = (g.n[0] - 1) * (g.n[1] - 1) * (g.n[2] - 1);
    std::vector<std::uint32_t> mask((cells + 31) / 32, ~0u);
    for (int c = 0; c < cells; c += 7)
        mask[c / 32] &= ~(1u << (c % 32));
    return mask;
}

// Compositing: colour and opacity within 2e-5 (the refined reciprocal, the
// entry values every live lane recomputes when one lane must, and the
// four-lane exponential that rounds where one lane truncates), the same
// stopped lanes and the same stopping depth.
TEST(SRSclPacketTest, CompositingPacketsOfMixedRaysAnswerAsSingleRays)
{
    CompositeSeen seen;
    for (const GridCase& g : kGrids) {
        Volume v(g, 3);
        // A few cells off make lanes recompute their entry values.
        const std::vector<std::uint32_t> mask = everySeventhCellOff(g);
        for (int lanes : {4, 8})
            for (bool shared : {true, false}) {
                SCOPED_TRACE(::testing::Message() << g.name << ", " << lanes << " lanes, "
                                                  << (shared ? "one eye" : "own origins"));
                // Eight lanes with the mask, four without (null enables all).
                EXPECT_EQ(v.k.setCellMask(lanes == 8 ? mask.data() : nullptr), lanes == 8);
                std::mt19937 rng(11 + lanes);
                compareComposite(v, lanes, shared, rng, seen);
            }
    }
    EXPECT_GT(seen.stopped, 500);
    EXPECT_GT(seen.partial, 500);
    EXPECT_GT(seen.mixedPackets, 1000);
    EXPECT_GT(seen.answered, seen.lanes * 99 / 100);
}

// Through the pre-integration table, rays from one eye and no cell mask
// read each cell's corners and table entries some cells after the walk
// met it, and see a lane's stop late: every lane still answers as its ray
// alone, also in packets where some lanes stop and others go on. With a
// mask the packet composites each cell at once.
TEST(SRSclPacketTest, PreIntegratedPacketsFromOneEyeAnswerAsSingleRays)
{
    CompositeSeen seen;
    for (const GridCase& g : kGrids) {
        Volume v(g, 7);
        v.k.updatePreintegrationTable();
        ASSERT_NE(v.k.preintegrationTable, nullptr);
        const std::vector<std::uint32_t> mask = everySeventhCellOff(g);
        for (int lanes : {4, 8})
            for (bool masked : {false, true}) {
                SCOPED_TRACE(::testing::Message() << g.name << ", " << lanes << " lanes"
                                                  << (masked ? ", cell mask" : ""));
                EXPECT_EQ(v.k.setCellMask(masked ? mask.data() : nullptr), masked);
                std::mt19937 rng(17 + lanes);
                compareComposite(v, lanes, true, rng, seen);
            }
    }
    EXPECT_GT(seen.stopped, 500);
    EXPECT_GT(seen.partial, 500);
    EXPECT_GT(seen.splitPackets, 200);
    EXPECT_GT(seen.answered, seen.lanes * 99 / 100);
}

// Two balls of 16-bit values: the top value inside, a ramp, zero outside,
// so that the brick grid holds transparent bricks, bricks of one colour
// and mixed ones, and runs of cells of one range inside mixed bricks.
void plateauField(Volume& v)
{
    const int* n = v.c.n;
    const double centres[2][3] = {{0.35 * n[0], 0.4 * n[1], 0.45 * n[2]}, {0.7 * n[0], 0.65 * n[1], 0.6 * n[2]}};
    const double radius = 0.3 * std::min({n[0], n[1], n[2]});
    v.raw.clear();
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                double w = 0.0;
                for (const auto& c : centres)
                    w = std::max(w, std::clamp((radius - std::hypot(x - c[0], y - c[1], z - c[2])) / 3.0 + 0.5, 0.0, 1.0));
                v.raw.push_back(std::uint32_t(std::lround(65535.0 * w)));
            }
    v.words = pack(v.raw, 16);
    ASSERT_TRUE(v.k.setValues(16, v.words.data()));
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The eight-lane march holds each lane to its ray alone bit for bit:
// packets whose rays start inside or outside, miss, run along cell planes,
// end early at their own tFar, stop on saturation while others go on, on
// unit and irregular spacing (where the march's look-ahead guess is off).
// A cell mask takes the plain road.
TEST(SRSclPacketTest, LaneMarchAnswersAsSingleRaysBitForBit)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no 8-lane vectors on this processor";
    // One cell along z: the march's plane loads of its last cell end at
    // the end of the coordinate store.
    const GridCase grids[] = {{"29x23x26, 16 bit", {29, 23, 26}, 16, false},
                              {"25x30x21, 16 bit, irregular", {25, 30, 21}, 16, true},
                              {"14x11x2, 16 bit, irregular", {14, 11, 2}, 16, true}};
    int lanes = 0, stopped = 0, cut = 0, missed = 0, split = 0, uneven = 0;
    for (const GridCase& g : grids) {
        Volume v(g, 5);
        plateauField(v);
        const float diagonal = std::hypot(v.box[3] - v.box[0], v.box[4] - v.box[1], v.box[5] - v.box[2]);
        // The default opacity length lets most rays through; a short one
        // saturates them.
        for (const float distance : {0.0f, 0.05f * diagonal}) {
            if (distance > 0.0f) {
                v.k.opacityDistance = distance;
                v.k.invOpacityDistance = 1.0f / distance;
                v.k.updatePreintegrationTable();
                v.k.updateRangeTables();
            }
            std::mt19937 rng(23);
            std::uniform_real_distribution<float> u(0.0f, 1.0f);
            for (int p = 0; p < 600; ++p) {
                SCOPED_TRACE(::testing::Message() << g.name << ", distance " << distance << ", packet " << p);
                const auto rays = packetRays(rng, v, 8, p % 2 == 0);
                float o[3][8], d[3][8], tNear[8], tFar[8], colour[4][8];
                std::uint32_t result[8];
                for (int l = 0; l < 8; ++l) {
                    for (int a = 0; a < 3; ++a) {
                        o[a][l] = rays[l].o[a];
                        d[a][l] = rays[l].d[a];
                    }
                    tNear[l] = rays[l].tNear;
                    // Two lanes in three end somewhere inside the box.
                    float enter = rays[l].tNear, exit = 1e4f;
                    for (int a = 0; a < 3; ++a)
                        if (rays[l].d[a] != 0.0f) {
                            const float t0 = (v.box[a] - rays[l].o[a]) / rays[l].d[a];
                            const float t1 = (v.box[a + 3] - rays[l].o[a]) / rays[l].d[a];
                            enter = std::max(enter, std::min(t0, t1));
                            exit = std::min(exit, std::max(t0, t1));
                        }
                    const bool through = enter < exit && exit < 1e4f;
                    tFar[l] = l % 3 == 0 || !through ? 1e4f : enter + (exit - enter) * u(rng);
                    cut += tFar[l] < 1e4f;
                    const float start[4] = {0.1f, 0.2f, 0.3f, 0.0f};
                    for (int ch = 0; ch < 4; ++ch)
                        colour[ch][l] = start[ch];
                    result[l] = 12345u;
                }
                float single[8][4];
                float singleFar[8];
                std::uint32_t singleResult[8];
                for (int l = 0; l < 8; ++l) {
                    for (int ch = 0; ch < 4; ++ch)
                        single[l][ch] = colour[ch][l];
                    singleFar[l] = tFar[l];
                    singleResult[l] = v.k.traceComposite(rays[l].o, rays[l].d, tNear[l], singleFar[l], single[l]);
                }
                ASSERT_TRUE(v.k.traceComposite8Lanes(o, d, tNear, tFar, colour, result));
                int stops = 0, goesOn = 0;
                float shortest = 1e30f, longest = 0.0f;
                for (int l = 0; l < 8; ++l) {
                    ASSERT_EQ(result[l], singleResult[l]) << "lane " << l;
                    ASSERT_TRUE(sameBits(tFar[l], singleFar[l])) << "lane " << l << ": " << tFar[l] << " against "
                                                                 << singleFar[l];
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_TRUE(sameBits(colour[ch][l], single[l][ch]))
                            << "lane " << l << " channel " << ch << ": " << colour[ch][l] << " against " << single[l][ch];
                    ++lanes;
                    stops += result[l] != 0;
                    goesOn += result[l] == 0 && single[l][3] > 0.0f;
                    missed += single[l][3] == 0.0f && single[l][0] == 0.1f;
                    if (single[l][3] > 0.0f) {
                        const float length = result[l] ? singleFar[l] - tNear[l] : 1.0f + single[l][3];
                        shortest = std::min(shortest, length);
                        longest = std::max(longest, length);
                    }
                }
                stopped += stops;
                split += stops > 0 && goesOn > 0;
                uneven += longest > 2.0f * shortest;
            }
        }
        // Bricks ignore a cell mask: the mask's road answers.
        const std::vector<std::uint32_t> mask = everySeventhCellOff(g);
        ASSERT_TRUE(v.k.setCellMask(mask.data()));
        float o[3][8] = {}, d[3][8] = {}, tNear[8] = {}, tFar[8], colour[4][8] = {};
        std::uint32_t result[8];
        std::fill(tFar, tFar + 8, 1e4f);
        EXPECT_FALSE(v.k.traceComposite8Lanes(o, d, tNear, tFar, colour, result));
    }
    EXPECT_GT(stopped, 1000);
    EXPECT_GT(cut, 5000);
    EXPECT_GT(missed, 100);
    EXPECT_GT(split, 50);
    EXPECT_GT(uneven, 200);
    EXPECT_EQ(lanes, int(std::size(grids)) * 2 * 600 * 8);
}

// Maximum intensity (four lanes, one octant or mixed signs): exactly the
// single rays' colours.
// Cells of one range inside mixed bricks whose codes lie in one value bin
// but near its middle, so that a bin rounded instead of truncated, or taken
// from the wrong end, splits them: the lanes' bins of the codes must be the
// code table's. Every fourth plane of points along x is zero, so that every
// brick is mixed and half its cells are of one range.
TEST(SRSclPacketTest, LaneMarchBinsCodesAsTheCodeTable)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no 8-lane vectors on this processor";
    const GridCase g{"", {33, 21, 18}, 16, false};
    Volume v(g, 9);
    std::mt19937 rng(41);
    v.raw.clear();
    for (int z = 0; z < g.n[2]; ++z)
        for (int y = 0; y < g.n[1]; ++y)
            for (int x = 0; x < g.n[0]; ++x)
                v.raw.push_back(x % 4 == 0 ? 0u : 256u * (90u + unsigned(y) % 3u) + 100u + rng() % 60u);
    v.words = pack(v.raw, 16);
    ASSERT_TRUE(v.k.setValues(16, v.words.data()));
    v.k.updatePreintegrationTable();
    v.k.updateRangeTables();
    int lanes = 0;
    for (int p = 0; p < 300; ++p) {
        SCOPED_TRACE(::testing::Message() << "packet " << p);
        const auto rays = packetRays(rng, v, 8, p % 2 == 0);
        float o[3][8], d[3][8], tNear[8], tFar[8], colour[4][8] = {};
        std::uint32_t result[8];
        float single[8][4] = {}, singleFar[8];
        for (int l = 0; l < 8; ++l) {
            for (int a = 0; a < 3; ++a) {
                o[a][l] = rays[l].o[a];
                d[a][l] = rays[l].d[a];
            }
            tNear[l] = rays[l].tNear;
            tFar[l] = singleFar[l] = 1e4f;
        }
        std::uint32_t singleResult[8];
        for (int l = 0; l < 8; ++l)
            singleResult[l] = v.k.traceComposite(rays[l].o, rays[l].d, tNear[l], singleFar[l], single[l]);
        ASSERT_TRUE(v.k.traceComposite8Lanes(o, d, tNear, tFar, colour, result));
        for (int l = 0; l < 8; ++l) {
            ASSERT_EQ(result[l], singleResult[l]) << "lane " << l;
            ASSERT_TRUE(sameBits(tFar[l], singleFar[l])) << "lane " << l;
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_TRUE(sameBits(colour[ch][l], single[l][ch])) << "lane " << l << " channel " << ch;
            lanes += single[l][3] > 0.0f;
        }
    }
    EXPECT_GT(lanes, 1000);
}

// A ray that starts inside the volume stops in its first cell when every
// value is opaque: at that cell's exit, the nearest inner point plane past
// the start on any axis (or the box face), on both roads. The values are
// noise, so no brick or cell is of one colour, and the first cell's colour
// is the one the tree's road (a cell mask of all ones), whose searches never
// span more than a few cells, finds. Graded coordinates put the first
// cell far from where the mean spacing points, wavy ones one to three cells
// either side of it; rays along planes keep the cell of their origin.
TEST(SRSclPacketTest, CompositingStartsInTheCellOfItsFirstPoint)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no 8-lane vectors on this processor";
    enum Spacing
    {
        Unit,
        Graded,
        Wavy
    };
    for (const Spacing spacing : {Unit, Graded, Wavy}) {
        const bool graded = spacing != Unit;
        SCOPED_TRACE(spacing == Unit ? "unit spacing" : spacing == Graded ? "graded coordinates" : "wavy coordinates");
        const GridCase g{"", {41, 34, 27}, 16, false};
        Volume v(g, 3);
        std::mt19937 rng(31 + spacing);
        v.raw.clear();
        for (int i = 0; i < g.n[0] * g.n[1] * g.n[2]; ++i)
            v.raw.push_back(rng() & 0xffffu);
        v.words = pack(v.raw, 16);
        v.table.clear();
        for (int i = 0; i < 256; ++i)
            for (float c : {float(i) / 255.0f, float(i % 7) / 6.0f, 0.5f, 1.0f})
                v.table.push_back(c);
        if (graded)
            for (int a = 0; a < 3; ++a) {
                v.coords[a].clear();
                for (int i = 0; i < g.n[a]; ++i)
                    v.coords[a].push_back(spacing == Graded ? -3.0f + 0.2f * float(i) + 0.04f * float(i * i)
                                                            : float(i) + 3.0f * std::sin(0.25f * float(i) + float(a)));
            }
        if (graded)
            v.k.setCoordinates(v.coords[0].data(), v.coords[1].data(), v.coords[2].data());
        ASSERT_TRUE(v.k.setValues(16, v.words.data()));
        v.k.colorTable = v.table.data();
        v.k.updatePreintegrationTable();
        v.k.updateRangeTables();
        v.k.getBounds(v.box);
        const auto point = [&](int a, int i) { return graded ? v.coords[a][std::size_t(i)] : float(i); };
        const std::vector<std::uint32_t> allOn(std::size_t((g.n[0] - 1) * (g.n[1] - 1) * (g.n[2] - 1) + 31) / 32,
                                               ~0u);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        int along = 0, checked = 0;
        for (int p = 0; p < 300; ++p) {
            float o[3][8], d[3][8], tNear[8], tFar[8], colour[4][8] = {};
            std::uint32_t result[8];
            float expected[8];
            bool clear[8];
            for (int l = 0; l < 8; ++l) {
                float start[3], dir[3];
                for (int a = 0; a < 3; ++a) {
                    start[a] = v.box[a] + (v.box[a + 3] - v.box[a]) * (0.02f + 0.96f * u(rng));
                    dir[a] = u(rng) - 0.5f;
                }
                // Now and then along a plane of points, or of no axis's sign.
                if (l == 5)
                    dir[p % 3] = p % 2 ? 0.0f : -0.0f;
                if (l == 6) {
                    const int a = (p + 1) % 3;
                    start[a] = point(a, 1 + p % (g.n[a] - 2));
                    dir[a] = 0.0f;
                }
                normalise(dir);
                for (int a = 0; a < 3; ++a) {
                    d[a][l] = dir[a];
                    o[a][l] = start[a] - 60.0f * dir[a];
                }
                tNear[l] = 60.0f;
                tFar[l] = 1e4f;
                const float first[3] = {o[0][l] + tNear[l] * d[0][l], o[1][l] + tNear[l] * d[1][l],
                                        o[2][l] + tNear[l] * d[2][l]};
                // The nearest inner plane past the start, or the box face.
                float exit = 1e4f;
                clear[l] = true;
                for (int a = 0; a < 3; ++a) {
                    if (d[a][l] == 0.0f) {
                        along += l == 6;
                        continue;
                    }
                    const float inv = 1.0f / d[a][l];
                    exit = std::min(exit, ((std::signbit(d[a][l]) ? v.box[a] : v.box[a + 3]) - o[a][l]) * inv);
                    for (int i = 1; i + 1 < g.n[a]; ++i) {
                        const float t = (point(a, i) - o[a][l]) * inv;
                        if (t > tNear[l])
                            exit = std::min(exit, t);
                        // A start within rounding of a plane may take either cell.
                        clear[l] = clear[l] && std::abs(point(a, i) - first[a]) > 1e-3f;
                    }
                }
                expected[l] = exit;
            }
            float single[8][4] = {}, masked[8][4] = {};
            float singleFar[8], maskedFar[8];
            std::uint32_t singleResult[8], maskedResult[8];
            for (const bool mask : {false, true}) {
                ASSERT_EQ(v.k.setCellMask(mask ? allOn.data() : nullptr), mask);
                for (int l = 0; l < 8; ++l) {
                    const float ol[3] = {o[0][l], o[1][l], o[2][l]};
                    const float dl[3] = {d[0][l], d[1][l], d[2][l]};
                    float& far = mask ? maskedFar[l] : singleFar[l];
                    far = tFar[l];
                    const std::uint32_t r = v.k.traceComposite(ol, dl, tNear[l], far, mask ? masked[l] : single[l]);
                    (mask ? maskedResult : singleResult)[l] = r;
                }
            }
            v.k.setCellMask(nullptr);
            ASSERT_TRUE(v.k.traceComposite8Lanes(o, d, tNear, tFar, colour, result));
            for (int l = 0; l < 8; ++l) {
                SCOPED_TRACE(::testing::Message() << "packet " << p << ", lane " << l);
                ASSERT_EQ(singleResult[l], ~0u);
                ASSERT_EQ(maskedResult[l], ~0u);
                ASSERT_EQ(result[l], ~0u);
                ASSERT_TRUE(sameBits(tFar[l], singleFar[l]));
                if (!clear[l])
                    continue;
                ++checked;
                EXPECT_TRUE(sameBits(singleFar[l], expected[l])) << singleFar[l] << " against " << expected[l];
                EXPECT_TRUE(sameBits(maskedFar[l], expected[l])) << maskedFar[l] << " against " << expected[l];
                for (int ch = 0; ch < 4; ++ch) {
                    EXPECT_TRUE(sameBits(single[l][ch], masked[l][ch])) << ch;
                    EXPECT_TRUE(sameBits(colour[ch][l], single[l][ch])) << ch;
                }
            }
        }
        EXPECT_GT(checked, 300 * 8 * 9 / 10);
        EXPECT_GT(along, 250);
    }
}

TEST(SRSclPacketTest, MaximumIntensityPacketsOfMixedRaysEqualSingleRays)
{
    int met = 0;
    Seen seen;
    for (const GridCase& g : kGrids) {
        Volume v(g, 5);
        v.k.maxIntensity = 1;
        for (bool table : {true, false})
            for (bool shared : {true, false}) {
                SCOPED_TRACE(::testing::Message() << g.name << (table ? ", table" : ", uniform colour")
                                                  << (shared ? ", one eye" : ", own origins"));
                v.k.colorTable = table ? v.table.data() : nullptr;
                v.k.colorCount = table ? 256 : 0;
                std::mt19937 rng(29);
                const float forward[3] = {0.0f, 0.0f, 1.0f};
                for (int p = 0; p < kPackets; ++p) {
                    auto rays = packetRays(rng, v, 4, shared);
                    seen.mixedPackets += mixedSigns(rays);
                    // Same-octant packets are the shared walk's; make most
                    // of the own-origin ones so.
                    if (!shared && p % 4 != 0)
                        for (TestRay& r : rays)
                            for (int a = 0; a < 3; ++a)
                                r.d[a] = std::copysign(r.d[a], rays[0].d[a]);
                    const auto packet = castPacket(v.k, Mode::MaxIntensity, forward, rays, 1e4f);
                    // A lane that misses keeps its record.
                    const auto missing = [](const Answer& a) {
                        return a.colour[0] == 0.1f && a.colour[1] == 0.2f && a.colour[2] == 0.3f && a.colour[3] == 0.0f;
                    };
                    bool anyMet = false;
                    for (int l = 0; l < 4; ++l)
                        anyMet = anyMet || !missing(singleCast(v.k, Mode::MaxIntensity, forward, rays[l], 1e4f));
                    for (int l = 0; l < 4; ++l) {
                        Answer one = singleCast(v.k, Mode::MaxIntensity, forward, rays[l], 1e4f);
                        const bool missed = missing(one);
                        met += !missed;
                        ++seen.lanes;
                        // Without a table a packet that meets the volume
                        // writes zeros into its missing lanes.
                        if (!table && missed && anyMet && !mixedSigns(rays))
                            std::fill(one.colour, one.colour + 4, 0.0f);
                        EXPECT_EQ(packet[l].result, 0u);
                        EXPECT_EQ(packet[l].tFar, 1e4f);
                        for (int ch = 0; ch < 4; ++ch)
                            ASSERT_EQ(packet[l].colour[ch], one.colour[ch])
                                << "packet " << p << " lane " << l << " channel " << ch;
                    }
                }
            }
    }
    EXPECT_GT(met, seen.lanes / 3);
    EXPECT_GT(seen.mixedPackets, 500);
}

// Iso-surface hits: the same hit lanes, depth within 1e-6 relative, the
// same surface colour (colour field, contour lines), four-lane normals
// within 2e-3 (the 12-bit reciprocal square root) and eight-lane normals
// exactly the single rays' before their turn towards the ray.
TEST(SRSclPacketTest, IsoSurfacePacketsOfMixedRaysAnswerAsSingleRays)
{
    struct IsoCase
    {
        const char* name;
        bool solidAbove;
        bool solidBelow;
        bool probe;
        // Colour field and contour field: 0 none, 1 the values, 2 the
        // second field (with levels for the contours).
        int colourField;
        int contourField;
    };
    const IsoCase cases[] = {
        {"solid above, colour field, lines on the values", true, false, false, 2, 1},
        {"two-sided, colour by value, levelled lines", false, false, false, 1, 2},
        {"solid below, uniform colour", false, true, false, 0, 0},
        {"probe only", true, false, true, 2, 1},
    };
    int hits = 0;
    int turned = 0;
    int faceNormals = 0;
    int lined = 0;
    Seen seen;
    for (const GridCase& g : kGrids) {
        Volume v(g, 7);
        for (const IsoCase& ic : cases)
            for (int lanes : {4, 8})
                for (bool shared : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << g.name << ", " << ic.name << ", " << lanes << " lanes, "
                                                      << (shared ? "one eye" : "own origins"));
                    const float top = g.bits == 8 ? 255.0f : 65535.0f;
                    v.k.isoValue = 0.45f * top;
                    v.k.solidAbove = ic.solidAbove;
                    v.k.solidBelow = ic.solidBelow;
                    v.k.probeOnly = ic.probe;
                    v.k.clearColourField();
                    v.k.clearContourField();
                    if (ic.colourField == 1) {
                        ASSERT_TRUE(v.k.setColourField(g.bits, v.words.data()));
                    } else if (ic.colourField == 2) {
                        ASSERT_TRUE(v.k.setColourField(8, v.colourWords.data()));
                    }
                    const float levels[] = {20.0f, 60.0f, 65.0f, 140.0f, 200.0f};
                    if (ic.contourField == 1) {
                        ASSERT_TRUE(v.k.setContourField(g.bits, v.words.data()));
                        v.k.lineFrequency = 12.0f / top;
                    } else if (ic.contourField == 2) {
                        ASSERT_TRUE(v.k.setContourField(8, v.colourWords.data()));
                        v.k.setContourLevels(levels, 5);
                    }
                    v.k.lineWidth = 0.1f;
                    v.k.lineFade = 0.2f;
                    v.k.invLineFade = 5.0f;
                    v.k.lineColour[0] = 0.9f;
                    v.k.lineColour[1] = 0.05f;
                    std::mt19937 rng(41 + lanes);
                    for (int p = 0; p < kPackets; ++p) {
                        const auto rays = packetRays(rng, v, lanes, shared);
                        seen.mixedPackets += mixedSigns(rays);
                        const float forward[3] = {rays[0].d[0], rays[0].d[1], rays[0].d[2]};
                        // Probing looks at a depth inside the box.
                        const float depth = ic.probe ? 1.2f * std::max({v.box[3], v.box[4], v.box[5]}) : 1e4f;
                        const auto packet = castPacket(v.k, Mode::IsoSurface, forward, rays, depth);
                        for (int l = 0; l < lanes; ++l) {
                            const Answer one = singleCast(v.k, Mode::IsoSurface, forward, rays[l], depth);
                            const Answer& got = packet[l];
                            ++seen.lanes;
                            ASSERT_EQ(got.result, one.result) << "packet " << p << " lane " << l;
                            hits += one.result != 0;
                            EXPECT_NEAR(got.tFar, one.tFar, 1e-6f * std::abs(one.tFar))
                                << "packet " << p << " lane " << l;
                            for (int ch = 0; ch < 4; ++ch)
                                ASSERT_NEAR(got.colour[ch], one.colour[ch], 1e-6f)
                                    << "packet " << p << " lane " << l << " channel " << ch;
                            lined += one.result && one.colour[0] == 0.9f && one.colour[1] == 0.05f;
                            if (!one.result || ic.probe) {
                                for (int a = 0; a < 3; ++a)
                                    EXPECT_EQ(got.normal[a], -7.0f) << "packet " << p << " lane " << l;
                                continue;
                            }
                            faceNormals += std::abs(one.normal[0]) + std::abs(one.normal[1]) +
                                               std::abs(one.normal[2]) == 1.0f;
                            const float dot = got.normal[0] * rays[l].d[0] + got.normal[1] * rays[l].d[1] +
                                              got.normal[2] * rays[l].d[2];
                            const float sign = lanes == 8 && dot >= 0.0f ? -1.0f : 1.0f;
                            turned += sign < 0.0f;
                            for (int a = 0; a < 3; ++a) {
                                if (lanes == 4) {
                                    ASSERT_NEAR(got.normal[a], one.normal[a], 2e-3f)
                                        << "packet " << p << " lane " << l << " axis " << a;
                                } else {
                                    ASSERT_EQ(got.normal[a], sign * one.normal[a])
                                        << "packet " << p << " lane " << l << " axis " << a;
                                }
                            }
                        }
                    }
                }
    }
    EXPECT_GT(hits, seen.lanes / 5);
    EXPECT_GT(seen.mixedPackets, 2000);
    EXPECT_GT(faceNormals, 100);
    EXPECT_GT(lined, 100);
    // Two-sided surfaces are crossed both ways: eight lanes keep the
    // gradient's direction there.
    EXPECT_GT(turned, 100);
}

template <typename F>
F lanesOf(const float* v)
{
    alignas(16) float row[8];
    std::copy(v, v + SRLanes<F>::count, row);
    return SRLanes<F>::load(row);
}

template <typename F>
void rowOf(F x, float* v)
{
    alignas(16) float row[8];
    SRLanes<F>::store(x, row);
    std::copy(row, row + SRLanes<F>::count, v);
}

// The cubic of a cell segment, in one ray and in 4 and 8 lanes with a
// different segment per lane, against the trilinear interpolation at points
// along the segment evaluated directly in double.
TEST(SRSclPacketTest, CellCubicFollowsTheTrilinearInterpolationAlongTheSegment)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> value(-40.0f, 300.0f);
    const auto exact = [](const float c[8], const double p[3]) {
        double sum = 0.0;
        for (int q = 0; q < 8; ++q) {
            double w = 1.0;
            for (int a = 0; a < 3; ++a)
                w *= (q >> a) & 1 ? p[a] : 1.0 - p[a];
            sum += w * c[q];
        }
        return sum;
    };
    const auto check = [&](const float c[8], const float f[3], const float g[3], float a3, float a2, float a1,
                           float a0) {
        for (double u : {0.0, 0.3, 0.5, 0.85, 1.0}) {
            const double p[3] = {f[0] + u * g[0], f[1] + u * g[1], f[2] + u * g[2]};
            const double cubic = ((a3 * u + a2) * u + a1) * u + a0;
            EXPECT_NEAR(cubic, exact(c, p), 1e-4 * 300.0) << "u " << u;
        }
    };
    constexpr int kLanes = 8;
    for (int trial = 0; trial < 200; ++trial) {
        float c[kLanes][8];
        float f[3][kLanes];
        float g[3][kLanes];
        for (int l = 0; l < kLanes; ++l) {
            for (float& x : c[l])
                x = value(rng);
            for (int a = 0; a < 3; ++a) {
                // Segments between two points of the unit cell, axis-parallel
                // ones (a zero delta) included.
                f[a][l] = unit(rng);
                g[a][l] = (trial + l + a) % 7 == 0 ? 0.0f : unit(rng) - f[a][l];
            }
        }
        for (int l = 0; l < kLanes; ++l) {
            const CellSegment seg{{f[0][l], f[1][l], f[2][l]}, {g[0][l], g[1][l], g[2][l]}};
            const CellCubic k = SRScl::cellCubic(seg, c[l]);
            check(c[l], seg.f, seg.g, k.a3, k.a2, k.a1, k.a0);
        }
        // Lanes in different cells: corner q of lane l is c[l][q].
        const auto lanes = [&](auto tag, auto cubicOf) {
            using F = decltype(tag);
            constexpr int n = SRLanes<F>::count;
            CellSegmentOf<F> seg;
            F corners[8];
            for (int a = 0; a < 3; ++a) {
                seg.f[a] = lanesOf<F>(f[a]);
                seg.g[a] = lanesOf<F>(g[a]);
            }
            for (int q = 0; q < 8; ++q) {
                float row[8];
                for (int l = 0; l < n; ++l)
                    row[l] = c[l][q];
                corners[q] = lanesOf<F>(row);
            }
            const CellCubicOf<F> k = cubicOf(seg, corners);
            float a[4][8];
            rowOf(k.a3, a[0]);
            rowOf(k.a2, a[1]);
            rowOf(k.a1, a[2]);
            rowOf(k.a0, a[3]);
            for (int l = 0; l < n; ++l) {
                SCOPED_TRACE(::testing::Message() << n << " lanes, lane " << l);
                const float fl[3] = {f[0][l], f[1][l], f[2][l]};
                const float gl[3] = {g[0][l], g[1][l], g[2][l]};
                check(c[l], fl, gl, a[0][l], a[1][l], a[2][l], a[3][l]);
            }
        };
        lanes(SRFloat4(), [](const CellSegment4& seg, const SRFloat4* v) { return SRScl::cellCubic4(seg, v); });
        lanes(SRFloat8(), [](const CellSegment8& seg, const SRFloat8* v) { return SRScl::cellCubic8(seg, v); });
        if (HasFailure())
            return;
    }
}

// cellIsoHit4 and cellIsoHit8 in one cell: each live lane with a segment
// (or a point while probing) answers as cellIsoHit, a hit lane's exit
// becomes its hit and its colour the single surface colour; the other lanes
// keep their exit, record and colour.
TEST(SRSclPacketTest, PacketCellIsoHitsAnswerAsTheSingleCellTest)
{
    Volume v(kGrids[1], 3);
    const float top = 65535.0f;
    const float levels[] = {20.0f, 60.0f, 65.0f, 140.0f, 200.0f};
    ASSERT_TRUE(v.k.setColourField(8, v.colourWords.data()));
    ASSERT_TRUE(v.k.setContourField(8, v.colourWords.data()));
    v.k.setContourLevels(levels, 5);
    v.k.lineWidth = 0.1f;
    v.k.lineFade = 0.2f;
    v.k.invLineFade = 5.0f;
    v.k.lineColour[0] = 0.9f;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0;
    int misses = 0;
    int idle = 0;
    const auto run = [&](auto tag, auto cellHit) {
        using F = decltype(tag);
        constexpr int n = SRLanes<F>::count;
        for (int trial = 0; trial < 400; ++trial) {
            const std::uint16_t cell[3] = {std::uint16_t(rng() % (v.c.n[0] - 1)),
                                           std::uint16_t(rng() % (v.c.n[1] - 1)),
                                           std::uint16_t(rng() % (v.c.n[2] - 1))};
            float o[3][8], d[3][8], t0[8], t1[8], live[8];
            for (int l = 0; l < n; ++l) {
                // A chord of the cell from A to B, reached at t0 from its
                // origin.
                float a[3], b[3];
                for (int ax = 0; ax < 3; ++ax) {
                    const float lo = v.point(ax, cell[ax]), hi = v.point(ax, cell[ax] + 1);
                    a[ax] = lo + (hi - lo) * unit(rng);
                    b[ax] = lo + (hi - lo) * unit(rng);
                }
                const float len = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
                t0[l] = 0.5f + 3.0f * unit(rng);
                t1[l] = t0[l] + len;
                for (int ax = 0; ax < 3; ++ax) {
                    d[ax][l] = (b[ax] - a[ax]) / len;
                    o[ax][l] = a[ax] - t0[l] * d[ax][l];
                }
                // An empty segment, a point and a dead lane now and then.
                const int kind = int(rng() % 10);
                if (kind == 0)
                    std::swap(t0[l], t1[l]);
                if (kind == 1)
                    t1[l] = t0[l];
                live[l] = kind == 2 ? 0.0f : 1.0f;
            }
            for (bool probe : {false, true}) {
                v.k.probeOnly = probe;
                v.k.isoValue = top * (0.2f + 0.6f * unit(rng));
                F ol[3], dl[3];
                for (int ax = 0; ax < 3; ++ax) {
                    ol[ax] = lanesOf<F>(o[ax]);
                    dl[ax] = lanesOf<F>(d[ax]);
                }
                F exit = lanesOf<F>(t1);
                const F liveLanes = lanesOf<F>(live) == F(1.0f);
                SclIsoHit got[8];
                for (SclIsoHit& h : got)
                    h.value = -7.0f;
                float colour[4][n];
                for (auto& row : colour)
                    std::fill(row, row + n, -1.0f);
                const int mask = signMask(cellHit(ol, dl, lanesOf<F>(t0), exit, cell, liveLanes, got, colour));
                float exits[8];
                rowOf(exit, exits);
                for (int l = 0; l < n; ++l) {
                    SCOPED_TRACE(::testing::Message() << n << " lanes, lane " << l << (probe ? ", probing" : ""));
                    const float ray[2][3] = {{o[0][l], o[1][l], o[2][l]}, {d[0][l], d[1][l], d[2][l]}};
                    float t = t1[l];
                    SclIsoHit one{};
                    const bool expect = live[l] != 0.0f && v.k.cellIsoHit(ray[0], ray[1], t0[l], t, cell, one);
                    idle += live[l] == 0.0f;
                    ASSERT_EQ((mask >> l) & 1, expect ? 1 : 0);
                    if (!expect) {
                        ++misses;
                        EXPECT_EQ(exits[l], t1[l]);
                        EXPECT_EQ(got[l].value, -7.0f);
                        for (int ch = 0; ch < 4; ++ch)
                            EXPECT_EQ(colour[ch][l], -1.0f);
                        continue;
                    }
                    ++hits;
                    EXPECT_NEAR(exits[l], t, 1e-6f * t);
                    EXPECT_NEAR(got[l].value, one.value, 1e-6f * top);
                    for (int ax = 0; ax < 3; ++ax) {
                        EXPECT_NEAR(got[l].local[ax], one.local[ax], 1e-5f);
                        EXPECT_EQ(got[l].reciprocal[ax], one.reciprocal[ax]);
                        EXPECT_EQ(got[l].cell[ax], cell[ax]);
                    }
                    for (int q = 0; q < 8; ++q)
                        EXPECT_EQ(got[l].corners[q], one.corners[q]);
                    float c[4];
                    v.k.surfaceColour(one.cell, one.local, one.value, c);
                    for (int ch = 0; ch < 4; ++ch)
                        EXPECT_NEAR(colour[ch][l], c[ch], 2e-5f);
                }
                if (HasFailure())
                    return;
            }
        }
    };
    run(SRFloat4(), [&](auto&&... a) { return v.k.cellIsoHit4(a...); });
    run(SRFloat8(), [&](auto&&... a) { return v.k.cellIsoHit8(a...); });
    // Every branch was met.
    EXPECT_GT(hits, 500);
    EXPECT_GT(misses, 500);
    EXPECT_GT(idle, 50);
}

// The packet walk's packed box against the tree's own split rule: every box
// of small sides at small corners, and boxes at the top of the 16-bit range
// where a carry between the packed sides would show.
TEST(SRSclPacketTest, PackedCursorSplitsAsTheTree)
{
    std::vector<CellBox> boxes;
    for (int lx = 0; lx < 4; ++lx)
        for (int ex = 1; ex <= 6; ++ex)
            for (int ly = 0; ly < 4; ++ly)
                for (int ey = 1; ey <= 6; ++ey)
                    for (int lz = 0; lz < 4; ++lz)
                        for (int ez = 1; ez <= 6; ++ez)
                            boxes.push_back(CellBox{{std::uint16_t(lx), std::uint16_t(ly), std::uint16_t(lz)},
                                                    {std::uint16_t(lx + ex), std::uint16_t(ly + ey),
                                                     std::uint16_t(lz + ez)}});
    boxes.push_back(CellBox{{0, 0, 0}, {32768, 32768, 32768}});
    boxes.push_back(CellBox{{0, 0, 0}, {32768, 32768, 16384}});
    boxes.push_back(CellBox{{16384, 0, 32766}, {32768, 16384, 32768}});
    boxes.push_back(CellBox{{32767, 32766, 0}, {32768, 32768, 2}});
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 32768);
    for (int i = 0; i < 2000; ++i) {
        CellBox b{};
        for (int a = 0; a < 3; ++a) {
            int p = coord(rng);
            int q = coord(rng);
            if (p == q)
                q = p == 0 ? 1 : p - 1;
            b.lo[a] = std::uint16_t(std::min(p, q));
            b.hi[a] = std::uint16_t(std::max(p, q));
        }
        boxes.push_back(b);
    }
    const auto sameBox = [](const PacketCursor& c, const CellBox& b) {
        std::uint16_t lo[3];
        c.lowCorner(lo);
        for (int a = 0; a < 3; ++a)
            if (lo[a] != b.lo[a] || c.loOf(a) != b.lo[a] || ((c.hi >> (16 * a)) & 0xffffu) != b.hi[a])
                return false;
        return (c.lo >> 48) == 0 && (c.hi >> 48) == 0;
    };
    int failures = 0;
    for (const CellBox& b : boxes) {
        const PacketCursor c{PacketCursor::pack(b.lo), PacketCursor::pack(b.hi), 0, 0, 0, 0};
        const int ext[3] = {b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]};
        int split = -1;
        std::uint64_t lower = 0;
        const int axis = SRScl::splitAxis(b, split, lower);
        int packedSplit = -1;
        std::uint64_t packedLower = 0;
        const bool ok = sameBox(c, b) && c.splitAxis(packedSplit, packedLower) == axis && packedSplit == split &&
                        packedLower == lower && c.isCell() == (ext[0] == 1 && ext[1] == 1 && ext[2] == 1) &&
                        c.isCube(2) == (ext[0] == 2 && ext[1] == 2 && ext[2] == 2);
        PacketCursor lowerChild = c;
        PacketCursor upperChild = c;
        lowerChild.setHi(axis, split);
        upperChild.setLo(axis, split);
        CellBox lowerBox = b;
        CellBox upperBox = b;
        lowerBox.hi[axis] = std::uint16_t(split);
        upperBox.lo[axis] = std::uint16_t(split);
        if (!ok || !sameBox(lowerChild, lowerBox) || !sameBox(upperChild, upperBox)) {
            ADD_FAILURE() << "box " << b.lo[0] << " " << b.lo[1] << " " << b.lo[2] << " to " << b.hi[0] << " "
                          << b.hi[1] << " " << b.hi[2];
            if (++failures > 5)
                return;
        }
    }
}

// The packets' integer node test against the kernel's float one, for every
// 16-bit code paired with the ends and itself, over isovalues on, between
// and past the codes, signed zeros, infinities and NaN, and every solid side.
TEST(SRSclPacketTest, IsoNodeTestInCodesAnswersAsTheFloatTest)
{
    const float isos[] = {std::nanf(""), -INFINITY, -3.0f, -0.0f, 0.0f, 0.25f, 1.0f, 1.5f, 255.5f, 32768.0f,
                          std::nextafter(32768.0f, 0.0f), 65534.99f, 65535.0f, 65535.5f, 65536.0f, 1e9f, INFINITY};
    SRScl k(2, 2, 2);
    int failures = 0;
    for (const float iso : isos)
        for (int sides = 0; sides < 4; ++sides) {
            k.isoValue = iso;
            k.solidAbove = sides & 1;
            k.solidBelow = (sides >> 1) & 1;
            const IsoReach reach = IsoReach::of(k);
            for (std::uint32_t c = 0; c <= 65535; ++c)
                for (const std::uint32_t d : {0u, 1u, c, 65534u, 65535u})
                    for (const auto& [mn, mx] : {std::pair{c, d}, std::pair{d, c}})
                        if (reach.reaches(mn, mx) != k.solidReach(float(mn), float(mx)) && ++failures <= 5)
                            ADD_FAILURE() << "iso " << iso << " sides " << sides << " range " << mn << " " << mx;
        }
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace sclpackettest
}  // namespace tessaro
