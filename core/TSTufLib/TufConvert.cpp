/*
 * Converts runs of numbers between any two of the ten element types through a table of functions
 * built at compile time. A type index selects the row for the source, the column for the
 * destination, and also the name and the size. The type list, the names and the sizes therefore
 * have to stay in the same order. Callers look up an index by name, fetch the function once and
 * then apply it to whole runs.
 */
#include "core/TSTufLib/TufConvert.h"

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tessaro {

namespace {

using TypeList = std::tuple<double, float, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                            std::int32_t, std::uint32_t, std::int64_t, std::uint64_t>;

// Maps a table index back to its C++ type, the reverse of typeIndexOf().
template <std::size_t I>
using TypeAt = std::tuple_element_t<I, TypeList>;

// Floating to integer truncates toward zero. Values outside the destination's
// range have no defined C++ conversion; they saturate and NaN gives 0, so the
// result never depends on the optimiser.
template <typename D, typename S>
inline D convertValue(S v)
{
    if constexpr (std::is_floating_point_v<S> && std::is_integral_v<D>) {
        constexpr S lo = static_cast<S>(std::numeric_limits<D>::min());
        // 2^bits (or 2^(bits-1)) is exact in S; the largest D may not be.
        constexpr S hi = static_cast<S>(std::numeric_limits<D>::max() / 2 + 1) * S(2);
        // Only NaN differs from itself. It has to be caught first, because both range tests below
        // are false for it and it would reach the cast.
        if (v != v)
            return 0;
        if (v < lo)
            return std::numeric_limits<D>::min();
        // For uint8 the bound is 128 * 2 = 256, so 255.9 still truncates to 255 in the cast and
        // 256.0 saturates to 255 here.
        if (v >= hi)
            return std::numeric_limits<D>::max();
        return static_cast<D>(v);
    } else {
        // Integer to integer keeps the low-order bits (C++20 modular conversion).
        return static_cast<D>(v);
    }
}

template <typename S, typename D>
void convertRun(const void* src, std::uint64_t srcStride, void* dst, std::uint64_t dstStride,
                std::uint64_t count)
{
    if (srcStride == 0)
        srcStride = sizeof(S);
    if (dstStride == 0)
        dstStride = sizeof(D);
    const auto* in = static_cast<const unsigned char*>(src);
    auto* out = static_cast<unsigned char*>(dst);
    if constexpr (std::is_same_v<S, D>) {
        // Equal types in packed runs need no conversion and move as one block. Strided runs of
        // equal types go through the loop below.
        if (srcStride == sizeof(S) && dstStride == sizeof(D)) {
            // With no values the pointers may be null, which memmove does not allow even for a
            // length of 0.
            if (count)
                std::memmove(out, in, count * sizeof(S));
            return;
        }
    }
    // memcpy keeps unaligned record members legal; it compiles to plain moves.
    for (std::uint64_t i = 0; i < count; ++i) {
        S s;
        std::memcpy(&s, in + i * srcStride, sizeof(S));
        const D d = convertValue<D>(s);
        std::memcpy(out + i * dstStride, &d, sizeof(D));
    }
}

// Builds one table row: the source type is fixed and the pack D runs over the destination types.
template <std::size_t S, std::size_t... D>
constexpr std::array<TufConvert::ConvertFunction, sizeof...(D)> makeRow(std::index_sequence<D...>)
{
    return {&convertRun<TypeAt<S>, TypeAt<D>>...};
}

template <std::size_t... S>
constexpr std::array<std::array<TufConvert::ConvertFunction, TufConvert::typeCount>, sizeof...(S)>
makeTable(std::index_sequence<S...>)
{
    return {makeRow<S>(std::make_index_sequence<TufConvert::typeCount>{})...};
}

// Entry [6][1], for example, converts int32 to float.
constexpr auto convertTable = makeTable(std::make_index_sequence<TufConvert::typeCount>{});

constexpr std::uint64_t typeSizes[TufConvert::typeCount] = {8, 4, 1, 1, 2, 2, 4, 4, 8, 8};

// Guards the table accesses, which do no bounds check of their own. The operation name only serves
// the message.
void checkIndex(std::uint64_t index, const char* operation)
{
    if (index >= TufConvert::typeCount)
        throw std::runtime_error(std::string("TufConvert::") + operation + "(): invalid type index "
                                 + std::to_string(index) + "!");
}

}  // namespace

// The empty string at the end stops the loops that walk the names without a count.
const char* const TufConvert::typeNames[TufConvert::typeCount + 1] = {
    "double", "float", "int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64", ""};

std::uint64_t TufConvert::getTypeIdx(const char* name)
{
    if (name) {
        for (std::uint64_t i = 0; typeNames[i][0] != '\0'; ++i) {
            if (std::strcmp(typeNames[i], name) == 0)
                return i;
        }
    }
    // A null name ends here too, like an unknown one.
    throw std::runtime_error("TufConvert::getTypeIdx(): type not found!");
}

const char* TufConvert::getTypeName(std::uint64_t index)
{
    checkIndex(index, "getTypeName");
    return typeNames[index];
}

std::uint64_t TufConvert::getTypeSize(std::uint64_t index)
{
    checkIndex(index, "getTypeSize");
    return typeSizes[index];
}

TufConvert::ConvertFunction TufConvert::getConvertFunction(std::uint64_t srcIndex, std::uint64_t dstIndex)
{
    checkIndex(srcIndex, "getConvertFunction");
    checkIndex(dstIndex, "getConvertFunction");
    return convertTable[srcIndex][dstIndex];
}

// Breaks the build if the mapping from native types to indices in the header drifts from the order
// of TypeList. The name and size tables are not covered and must be kept in step by hand.
static_assert(TufConvert::typeIndexOf<double>() == 0 && TufConvert::typeIndexOf<float>() == 1
              && TufConvert::typeIndexOf<std::int8_t>() == 2 && TufConvert::typeIndexOf<std::uint8_t>() == 3
              && TufConvert::typeIndexOf<std::int16_t>() == 4 && TufConvert::typeIndexOf<std::uint16_t>() == 5
              && TufConvert::typeIndexOf<std::int32_t>() == 6 && TufConvert::typeIndexOf<std::uint32_t>() == 7
              && TufConvert::typeIndexOf<std::int64_t>() == 8 && TufConvert::typeIndexOf<std::uint64_t>() == 9);

}  // namespace tessaro
