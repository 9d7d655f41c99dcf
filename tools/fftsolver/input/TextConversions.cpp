#include "tools/fftsolver/input/TextConversions.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace tessaro::fft {
namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// atoi without its undefined overflow: the value saturates at the int range.
std::int32_t leadingInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            v = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        v = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The longest prefix of the form  blanks [sign] (digits [. digits] | . digits) [e [sign] digits].
std::string leadingDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0)
        return {};
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    return text.substr(start, end - start);
}

}  // namespace

bool toBool(const std::string& text)
{
    return text == "true" || text == "True" || leadingInt(text) == 1;
}

std::int32_t toInt(const std::string& text, std::int32_t fallback)
{
    return text.empty() ? fallback : leadingInt(text);
}

double toDouble(const std::string& text, double fallback)
{
    if (text.empty())
        return fallback;
    const std::string number = leadingDecimal(text);
    if (number.empty())
        return 0.0;
    // An exponent beyond the range gives HUGE_VAL: keep the largest finite value.
    const double v = std::strtod(number.c_str(), nullptr);
    if (v > std::numeric_limits<double>::max())
        return std::numeric_limits<double>::max();
    if (v < -std::numeric_limits<double>::max())
        return -std::numeric_limits<double>::max();
    return v;
}

std::vector<std::string> splitString(const std::string& text, const std::string& separators)
{
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t begin = text.find_first_not_of(separators, i);
        if (begin == std::string::npos)
            break;
        std::size_t end = text.find_first_of(separators, begin);
        if (end == std::string::npos)
            end = text.size();
        pieces.push_back(text.substr(begin, end - begin));
        i = end;
    }
    return pieces;
}

std::vector<std::vector<std::string>> splitTable(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& row : splitString(text, ";")) {
        std::vector<std::string> cells = splitString(row, ",");
        if (!cells.empty())
            rows.push_back(std::move(cells));
    }
    return rows;
}

std::string lastPathSegment(const std::string& text, const std::string& separator)
{
    if (separator.empty())
        return text;
    const std::size_t at = text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + separator.size());
}

std::string restartBaseName(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)
        || fileName.compare(dot + 1, std::string::npos, kRestartExtension) != 0)
        return fileName;
    std::string base = fileName;
    if (const std::size_t last = base.rfind('_'); last != std::string::npos)
        base.erase(last);
    if (const std::size_t other = base.rfind('_'); other != std::string::npos)
        base.erase(other);
    else if (const std::size_t d = base.rfind('.'); d != std::string::npos)
        base.erase(d);
    return base + '.' + kRestartExtension;
}

std::string joinValues(const std::vector<double>& values, const std::string& separator)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out << separator;
        out << values[i];
    }
    return out.str();
}

}  // namespace tessaro::fft
