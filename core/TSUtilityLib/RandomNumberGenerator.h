#pragma once

#include <cstdint>

namespace tessaro {

// 48-bit linear congruential generator X <- (0x5DEECE66D X + 0xB) mod 2^48,
// worked on 16-bit words, with MD5-hashed seeding. A run repeated with the
// same seed repeats its draws exactly.
class RandomNumberGenerator
{
public:
    constexpr RandomNumberGenerator() = default;

    void step();
    // X / 2^48 after one step: in [0, 1), never 1.0.
    double unit();
    double uniform(double a, double b);
    // In [a, b]; callers guarantee a <= b.
    int integer(int a, int b);
    // Polar method; the second deviate of a pair is kept unscaled and scaled
    // by the sigma of the call that consumes it.
    double normal(double sigma);
    // Hashed: the state comes from the MD5 digest of the seed's 8
    // little-endian bytes. Direct: from bits 0-31 of the seed, followed by
    // 10000 warm-up steps. Either way a stored spare deviate is dropped.
    void seed(std::uint64_t seed, bool hashed);
    // State from the low 32 bits, no warm-up, spare kept.
    void setSeed(int value);

    // The 48-bit state, x2 the most significant word.
    std::uint64_t state() const;

private:
    void setWords(std::uint32_t low, std::uint32_t high);

    bool m_spareAvailable = false;
    double m_spare = 0.0;
    std::uint32_t m_x0 = 0x330E;
    std::uint32_t m_x1 = 0xABCD;
    std::uint32_t m_x2 = 0x1234;
    std::uint32_t m_a0 = 0xE66D;
    std::uint32_t m_a1 = 0xDEEC;
    std::uint32_t m_a2 = 0x0005;
    std::uint32_t m_c = 0x000B;
};

// The process-wide generator; it starts unseeded, so an unseeded program
// always draws the same sequence.
double randomUnit();
double randomUniform(double a, double b);
int randomInt(int a, int b);
double randomNormal(double sigma);
// Does nothing while seeding is switched off.
void seedRandom(std::uint64_t seed, bool hashed = true);
void setRandomSeeding(bool enabled);
// A copy of the process-wide generator and its return, so that draws made
// ahead can be taken back.
RandomNumberGenerator randomGeneratorState();
void setRandomGeneratorState(const RandomNumberGenerator& state);

} // namespace tessaro
