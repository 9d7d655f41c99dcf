#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace tessaro {

// The ten element types of TUF containers (index, header name, size) and the
// conversion of strided runs of values between any two of them.
class TufConvert
{
public:
    static constexpr std::uint64_t typeCount = 10;

    // Converts count values; value i is read at src + i * srcStride and written
    // at dst + i * dstStride. A stride of 0 means the element size of that side.
    using ConvertFunction = void (*)(const void* src, std::uint64_t srcStride, void* dst,
                                     std::uint64_t dstStride, std::uint64_t count);

    // Exact, case-sensitive lookup in index order; an unknown name throws.
    static std::uint64_t getTypeIdx(const char* name);
    static std::uint64_t getTypeIdx(const std::string& name) { return getTypeIdx(name.c_str()); }
    static const char* getTypeName(std::uint64_t index);
    static std::uint64_t getTypeSize(std::uint64_t index);
    // Row = source type, column = destination type.
    static ConvertFunction getConvertFunction(std::uint64_t srcIndex, std::uint64_t dstIndex);

    // "double", "float", ..., "uint64", then "".
    static const char* const typeNames[typeCount + 1];

    // The element type of a native numeric type.
    template <typename T>
    static constexpr std::uint64_t typeIndexOf()
    {
        using U = std::remove_cv_t<T>;
        static_assert(std::is_arithmetic_v<U> && !std::is_same_v<U, bool>,
                      "TUF columns hold numbers only");
        if constexpr (std::is_floating_point_v<U>) {
            static_assert(sizeof(U) == 8 || sizeof(U) == 4, "no TUF type of this precision");
            return sizeof(U) == 8 ? 0 : 1;
        } else {
            static_assert(sizeof(U) == 1 || sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8);
            const std::uint64_t base = sizeof(U) == 1 ? 2 : sizeof(U) == 2 ? 4 : sizeof(U) == 4 ? 6 : 8;
            return std::is_signed_v<U> ? base : base + 1;
        }
    }
};

}  // namespace tessaro
