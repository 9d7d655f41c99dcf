#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft {

// Conversions of header attribute texts: the longest numeric prefix after
// leading white space, 0 when there is none.
double parseDouble(const std::string& text);
std::uint64_t parseUnsigned(const std::string& text);
// The pieces between occurrences of the separator, empty pieces included;
// an empty separator gives the whole text as one piece.
std::vector<std::string> splitAtSeparator(const std::string& text, const std::string& separator);

}  // namespace tessaro::fft
