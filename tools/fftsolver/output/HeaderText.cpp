#include "tools/fftsolver/output/HeaderText.h"

#include <sstream>

namespace tessaro::fft {

double parseDouble(const std::string& text)
{
    std::istringstream in(text);
    double value = 0.0;
    if (!(in >> value))
        return 0.0;
    return value;
}

std::uint64_t parseUnsigned(const std::string& text)
{
    std::istringstream in(text);
    std::uint64_t value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

std::vector<std::string> splitAtSeparator(const std::string& text, const std::string& separator)
{
    if (separator.empty())
        return {text};
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const auto found = text.find(separator, start);
        pieces.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            return pieces;
        start = found + separator.size();
    }
}

}  // namespace tessaro::fft
