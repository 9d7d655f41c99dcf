#include "structure/grid/MurmurHash3.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

struct HashCase {
    std::string bytes;
    std::uint32_t seed;
    std::uint32_t expected;
};

// Published reference values of the x86 32-bit form; together they cover
// empty input, whole blocks and tails of one to three bytes.
TEST(MurmurHash3Test, MatchesReferenceValues)
{
    const HashCase cases[] = {
        {"", 0u, 0x00000000u},
        {"", 1u, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {std::string(4, '\0'), 0u, 0x2362F9DEu},
        {"aaaa", 0x9747B28Cu, 0x5A97808Au},
        {"aaa", 0x9747B28Cu, 0x283E0130u},
        {"aa", 0x9747B28Cu, 0x5D211726u},
        {"a", 0x9747B28Cu, 0x7FA09EA6u},
        {"abcd", 0x9747B28Cu, 0xF0478627u},
        {"abc", 0x9747B28Cu, 0xC84A62DDu},
        {"ab", 0x9747B28Cu, 0x74875592u},
        {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu},
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(murmurHash3x86_32(c.bytes.data(), c.bytes.size(), c.seed), c.expected)
            << "input '" << c.bytes << "' seed " << c.seed;
}

}  // namespace
}  // namespace tessaro
