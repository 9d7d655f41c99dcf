/*
 * Exercises the conversion of number arrays between ten element types, where a function is looked
 * up by the index of the source type and that of the destination type. encode and decode move a
 * value to and from raw bytes through switches of their own, so an error in the conversion table
 * cannot cancel itself out. The functions take source, source stride, destination, destination
 * stride and count; strides are in bytes, and 0 means densely packed.
 */
#include "core/TSTufLib/TufConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tessaro {
namespace {

// Writes v as element type t, independently of the conversion table.
std::vector<unsigned char> encode(std::uint64_t t, long double v)
{
    std::vector<unsigned char> bytes(8, 0);
    // sizeof(x) follows the type of each cast, so only the bytes of that element type are written;
    // the rest of the eight stay zero.
    auto put = [&](auto x) { std::memcpy(bytes.data(), &x, sizeof(x)); };
    switch (t) {
    case 0: put(static_cast<double>(v)); break;
    case 1: put(static_cast<float>(v)); break;
    case 2: put(static_cast<std::int8_t>(v)); break;
    case 3: put(static_cast<std::uint8_t>(v)); break;
    case 4: put(static_cast<std::int16_t>(v)); break;
    case 5: put(static_cast<std::uint16_t>(v)); break;
    case 6: put(static_cast<std::int32_t>(v)); break;
    case 7: put(static_cast<std::uint32_t>(v)); break;
    case 8: put(static_cast<std::int64_t>(v)); break;
    case 9: put(static_cast<std::uint64_t>(v)); break;
    }
    return bytes;
}

long double decode(std::uint64_t t, const unsigned char* bytes)
{
    // The argument only supplies the type; its value is overwritten. With the 64 bit mantissa of
    // x86-64, long double carries even the largest uint64 exactly, which double could not.
    auto get = [&](auto x) {
        std::memcpy(&x, bytes, sizeof(x));
        return static_cast<long double>(x);
    };
    switch (t) {
    case 0: return get(double{});
    case 1: return get(float{});
    case 2: return get(std::int8_t{});
    case 3: return get(std::uint8_t{});
    case 4: return get(std::int16_t{});
    case 5: return get(std::uint16_t{});
    case 6: return get(std::int32_t{});
    case 7: return get(std::uint32_t{});
    case 8: return get(std::int64_t{});
    default: return get(std::uint64_t{});
    }
}

bool isSigned(std::uint64_t t)
{
    // Indexes 0 and 1 are the floating types; from 2 on, signed types have even indexes: 6 is
    // int32, 7 is uint32.
    return t <= 1 || t % 2 == 0;
}

TEST(TufConvertTest, TypeTableHasTenNamedTypes)
{
    const char* names[] = {"double", "float", "int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
    const std::uint64_t sizes[] = {8, 4, 1, 1, 2, 2, 4, 4, 8, 8};
    for (std::uint64_t i = 0; i < 10; ++i) {
        EXPECT_STREQ(TufConvert::getTypeName(i), names[i]);
        EXPECT_EQ(TufConvert::getTypeSize(i), sizes[i]);
        EXPECT_EQ(TufConvert::getTypeIdx(names[i]), i);
        EXPECT_EQ(TufConvert::getTypeIdx(std::string(names[i])), i);
    }
    // An empty name closes the table behind the ten types. It must not count as a type, which is
    // why "" is among the refused names below.
    EXPECT_STREQ(TufConvert::typeNames[10], "");
    static_assert(TufConvert::typeIndexOf<long long>() == 8 && TufConvert::typeIndexOf<unsigned char>() == 3);

    for (const char* bad : {"Double", "int", "", "uint64 "}) {
        try {
            TufConvert::getTypeIdx(bad);
            FAIL() << "accepted '" << bad << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "TufConvert::getTypeIdx(): type not found!");
        }
    }
    EXPECT_THROW(TufConvert::getTypeName(10), std::runtime_error);
    // 10 is the first index past the end; here it is the destination that is out of range while
    // the source is valid.
    EXPECT_THROW(TufConvert::getConvertFunction(0, 10), std::runtime_error);
}

TEST(TufConvertTest, EveryPairConvertsValuesBothTypesHold)
{
    for (std::uint64_t s = 0; s < 10; ++s) {
        for (std::uint64_t d = 0; d < 10; ++d) {
            SCOPED_TRACE(std::string(TufConvert::getTypeName(s)) + " -> " + TufConvert::getTypeName(d));
            // 127 is the largest int8, so all four values fit every type without rounding. -3
            // joins them only where both types are signed.
            std::vector<long double> values = {0, 1, 100, 127};
            if (isSigned(s) && isSigned(d))
                values.push_back(-3);
            for (long double v : values) {
                const std::vector<unsigned char> in = encode(s, v);
                unsigned char out[8] = {0};
                TufConvert::getConvertFunction(s, d)(in.data(), 0, out, 0, 1);
                EXPECT_EQ(decode(d, out), v);
            }
        }
    }
}

TEST(TufConvertTest, ConvertsWithCNumericRules)
{
    struct Case
    {
        std::uint64_t src;
        long double in;
        std::uint64_t dst;
        long double out;
    };
    // 300 is 256 + 44, so uint8 keeps 44. An int8 -1 widens to 64 set bits, which uint64 reads as
    // its maximum, and int16 -2 becomes 2^32 - 2. 2^64 - 1 rounds up to 2^64 as a float; 2^53 + 1
    // lies halfway between two doubles and goes to the even one, 2^53.
    const Case cases[] = {
        {0, 2.7L, 6, 2},                                          // truncation toward zero
        {0, -2.7L, 6, -2},
        {6, 300, 3, 44},                                          // low-order bits kept
        {2, -1, 9, 18446744073709551615.0L},                      // sign extension
        {3, 255, 2, -1},
        {4, -2, 7, 4294967294.0L},
        {9, 18446744073709551615.0L, 1, 18446744073709551616.0L}, // nearest float
        {8, 9007199254740993.0L, 0, 9007199254740992.0L},         // nearest double
        {0, 0.1L, 1, static_cast<long double>(0.1f)},
        {1, static_cast<long double>(0.1f), 0, static_cast<long double>(0.1f)},  // exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TufConvert::getTypeName(c.src)) + " -> " + TufConvert::getTypeName(c.dst));
        const std::vector<unsigned char> in = encode(c.src, c.in);
        unsigned char out[8] = {0};
        TufConvert::getConvertFunction(c.src, c.dst)(in.data(), 0, out, 0, 1);
        EXPECT_EQ(decode(c.dst, out), c.out);
    }
}

TEST(TufConvertTest, OutOfRangeFloatingValuesSaturateAndNaNGivesZero)
{
    // C++ leaves the cast of NaN or of a value beyond int32 undefined, so the function has to
    // settle these cases itself. The last two values lose their fraction and land exactly on the
    // limits.
    const double in[] = {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), 2147483647.9, -2147483648.9};
    std::int32_t out[5] = {0};
    TufConvert::getConvertFunction(0, 6)(in, 0, out, 0, 5);
    EXPECT_EQ(out[0], INT32_MAX);
    EXPECT_EQ(out[1], INT32_MIN);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], INT32_MAX);
    EXPECT_EQ(out[4], INT32_MIN);
}

TEST(TufConvertTest, StridesSelectEveryNthValue)
{
    // Every second int16 of the source into every third int64 slot.
    const std::int16_t src[6] = {1, -9, 2, -9, 3, -9};
    std::int64_t dst[9];
    std::fill(std::begin(dst), std::end(dst), 77);
    // 4 bytes step over two int16 values and 24 bytes over three int64 slots; the count 3 is the
    // number of values converted. The 77s show which slots stay untouched.
    TufConvert::getConvertFunction(4, 8)(src, 4, dst, 24, 3);
    EXPECT_EQ(std::vector<std::int64_t>(dst, dst + 9), (std::vector<std::int64_t>{1, 77, 77, 2, 77, 77, 3, 77, 77}));

    // Same-type copies with gaps leave the gaps alone.
    const double from[2] = {1.5, -2.5};
    double to[4] = {9, 9, 9, 9};
    // The source is dense with stride 0, while 16 bytes skip one double in the destination.
    TufConvert::getConvertFunction(0, 0)(from, 0, to, 16, 2);
    EXPECT_EQ(std::vector<double>(to, to + 4), (std::vector<double>{1.5, 9, -2.5, 9}));
}

}  // namespace
}  // namespace tessaro
