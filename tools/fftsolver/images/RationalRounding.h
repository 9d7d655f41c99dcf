#pragma once

#include <boost/rational.hpp>

#include <cstdint>

namespace tessaro::fft::detail {

// floor and ceiling of r * i in integers; the product is formed in 128 bits
// so that no grid extent times a numerator overflows.
inline std::uint64_t floorTimes(const boost::rational<std::uint64_t>& r, std::uint64_t i)
{
    return static_cast<std::uint64_t>((unsigned __int128)r.numerator() * i / r.denominator());
}

inline std::uint64_t ceilTimes(const boost::rational<std::uint64_t>& r, std::uint64_t i)
{
    const unsigned __int128 p = (unsigned __int128)r.numerator() * i;
    return static_cast<std::uint64_t>((p + r.denominator() - 1) / r.denominator());
}

}  // namespace tessaro::fft::detail
