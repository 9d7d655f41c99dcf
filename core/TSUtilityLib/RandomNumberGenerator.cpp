/*
 * Produces repeatable pseudo-random numbers. Each fresh draw goes through step(), which advances a
 * 48-bit state held in three 16-bit words; unit() turns that state into a fraction, and the
 * uniform, integer and normal draws are built on it. The free functions forward to one shared
 * generator without a lock, so concurrent draws need outside synchronisation, and results depend
 * on the order of calls.
 */
#include "core/TSUtilityLib/RandomNumberGenerator.h"

#include "core/TSUtilityLib/MD5.h"

#include <cmath>

namespace tessaro {

namespace {

// Constant-initialised, so it is usable from any other static initialiser.
constinit RandomNumberGenerator g_generator;
// Gates seedRandom() alone; setRandomGeneratorState() replaces the generator regardless.
bool g_seedingEnabled = true;

constexpr int warmUpSteps = 10000;

} // namespace

void RandomNumberGenerator::step()
{
    // Schoolbook multiplication on 16-bit words, mod 2^48. Word 0 fits 32 bits.
    std::uint32_t t = m_a0 * m_x0 + m_c;
    const std::uint32_t y0 = t & 0xFFFF;
    t >>= 16;
    // Words 1 and 2 add up to three 32-bit products and a carry, which can pass
    // 2^32, so they are summed in 64 bits.
    std::uint64_t u = std::uint64_t(t) + std::uint64_t(m_a0) * m_x1 + std::uint64_t(m_a1) * m_x0;
    const std::uint32_t y1 = static_cast<std::uint32_t>(u & 0xFFFF);
    u >>= 16;
    // Only products of weight 2^32 are added here; higher ones vanish mod 2^48, and the mask below
    // drops the overflow.
    u += std::uint64_t(m_a0) * m_x2 + std::uint64_t(m_a1) * m_x1 + std::uint64_t(m_a2) * m_x0;
    const std::uint32_t y2 = static_cast<std::uint32_t>(u & 0xFFFF);
    // Stored only now, because the sums above need all three old words.
    m_x0 = y0;
    m_x1 = y1;
    m_x2 = y2;
}

double RandomNumberGenerator::unit()
{
    step();
    // Weights the words by 2^-48, 2^-32 and 2^-16. 48 bits fit a double's 53-bit significand, so
    // nothing is rounded up to 1.
    return ((m_x0 * (1.0 / 65536.0) + m_x1) * (1.0 / 65536.0) + m_x2) * (1.0 / 65536.0);
}

double RandomNumberGenerator::uniform(double a, double b)
{
    return unit() * (b - a) + a;
}

int RandomNumberGenerator::integer(int a, int b)
{
    // n in 32-bit arithmetic as the draws have always been made; unsigned
    // wrap-around keeps the full range [INT_MIN, INT_MAX] free of overflow.
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a) + 1u);
    // Truncation makes the upper bound reachable: for a = 3, b = 7, n is 5, and a unit draw of
    // 0.99 gives 4.95, hence r = 4 and the result 7.
    const auto r = static_cast<std::int32_t>(unit() * static_cast<double>(n));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(r));
}

double RandomNumberGenerator::normal(double sigma)
{
    // A stored spare is returned without advancing the state, so only every other call consumes
    // unit draws.
    if (m_spareAvailable) {
        m_spareAvailable = false;
        return sigma * m_spare;
    }
    double d1;
    double d2;
    double s;
    do {
        d1 = 2.0 * unit() - 1.0;
        d2 = 2.0 * unit() - 1.0;
        // Points outside the unit circle are rejected, and so is s = 0, where the logarithm and
        // the division below would break down.
        s = d1 * d1 + d2 * d2;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_spare = d1 * f;
    m_spareAvailable = true;
    return (d2 * sigma) * f;
}

void RandomNumberGenerator::seed(std::uint64_t seed, bool hashed)
{
    m_spareAvailable = false;
    if (hashed) {
        unsigned char bytes[8];
        // Shifting takes the low byte first on any machine, so a seed hashes alike regardless of
        // byte order.
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>((seed >> (8 * i)) & 0xFF);
        MD5 md5;
        md5.update(bytes, 8);
        md5.finalize();
        const std::vector<unsigned char> d = md5.raw_digest();
        setWords(d[0] + 256u * d[1], d[2] + 256u * d[3]);
        return;
    }
    setWords(static_cast<std::uint32_t>(seed & 0xFFFF), static_cast<std::uint32_t>((seed >> 16) & 0xFFFF));
    for (int i = 0; i < warmUpSteps; ++i)
        step();
}

void RandomNumberGenerator::setSeed(int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    setWords(bits & 0xFFFF, bits >> 16);
}

std::uint64_t RandomNumberGenerator::state() const
{
    return (std::uint64_t(m_x2) << 32) | (std::uint64_t(m_x1) << 16) | m_x0;
}

void RandomNumberGenerator::setWords(std::uint32_t low, std::uint32_t high)
{
    // The low word is the same for every seed; seeds select only the upper 32 bits of the state.
    m_x0 = 0x330E;
    m_x1 = low;
    m_x2 = high;
    m_a0 = 0xE66D;
    m_a1 = 0xDEEC;
    m_a2 = 0x0005;
    m_c = 0x000B;
}

double randomUnit()
{
    return g_generator.unit();
}

double randomUniform(double a, double b)
{
    return g_generator.uniform(a, b);
}

int randomInt(int a, int b)
{
    return g_generator.integer(a, b);
}

double randomNormal(double sigma)
{
    return g_generator.normal(sigma);
}

void seedRandom(std::uint64_t seed, bool hashed)
{
    if (g_seedingEnabled)
        g_generator.seed(seed, hashed);
}

void setRandomSeeding(bool enabled)
{
    g_seedingEnabled = enabled;
}

RandomNumberGenerator randomGeneratorState()
{
    // The copy includes a pending spare deviate, so restoring it resumes exactly, even between the
    // two normals of a pair.
    return g_generator;
}

void setRandomGeneratorState(const RandomNumberGenerator& state)
{
    g_generator = state;
}

} // namespace tessaro
