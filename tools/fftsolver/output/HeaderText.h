#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

// Conversions of header attribute texts: the longest numeric prefix after
// leading white space, 0 when there is none.
double parseDouble(const std::string& text);
std::uint64_t parseUnsigned(const std::string& text);
// The pieces between occurrences of the separator, empty pieces included;
// an empty separator gives the whole text as one piece.
std::vector<std::string> splitAtSeparator(const std::string& text, const std::string& separator);

// The "key value" header at the start of a binary container: its length is
// the value of the first "HeaderLength" line (converted by `length`; 512
// without one); the header text ends at a zero byte; lines of other than
// two blank-separated words are ignored. Leaves the stream at its start.
struct KeyValueHeader
{
    std::uint64_t length = 512;
    std::vector<std::pair<std::string, std::string>> entries;
    // The value of the first entry of that key, or none.
    const std::string* find(const std::string& key) const;
};
KeyValueHeader readKeyValueHeader(std::istream& file,
                                  const std::function<std::uint64_t(const std::string&)>& length);

}  // namespace tessaro::fft
