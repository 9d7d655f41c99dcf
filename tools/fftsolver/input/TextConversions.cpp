#include "tools/fftsolver/input/TextConversions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace tessaro::fft {
namespace {

bool isBlank(char c)
{
    // isspace is undefined for negative char values other than EOF, hence the cast for bytes above
    // 127.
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
        // The cap of 2147483648 is applied after each digit, so the next step reaches at most
        // 21474836489 and a digit string of any length stays within 64 bits.
        v = v * 10 + (text[i] - '0');
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            v = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    }
    if (negative)
        v = -v;
    // The cap is one above the largest int because its negative is exactly the smallest one. A
    // positive value at the cap still has to drop to 2147483647 here.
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
    // The result starts behind the blanks but keeps the sign.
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
    // Digits on either side of the point count together, so "5." and ".5" pass while "-." gives an
    // empty result.
    if (digits == 0)
        return {};
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        // The exponent belongs to the number only if it has a digit: "2e+x" gives "2", "2e+3x"
        // gives "2e+3".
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
    // Only the two spellings of the word match, so "TRUE" is false. The number is read by its
    // leading digits: "1x" is true, "10" is false.
    return text == "true" || text == "True" || leadingInt(text) == 1;
}

std::int32_t toInt(const std::string& text, std::int32_t fallback)
{
    // The fallback covers a text of length zero only; a text of blanks or letters gives 0.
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
    // Only infinity exceeds the largest finite value, so "1e999" ends up as that value and
    // "-1e999" as its negative.
    if (v > std::numeric_limits<double>::max())
        return std::numeric_limits<double>::max();
    if (v < -std::numeric_limits<double>::max())
        return -std::numeric_limits<double>::max();
    return v;
}

// Sets value only on success; on false the caller's variable keeps what it held. Inner blanks are
// refused, since "12 3" has the leading number "12", which differs from the whole text.
bool parseWholeNumber(const std::string& text, double& value)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    const std::string trimmed = text.substr(begin, end - begin);
    // The decimal grammar alone: strtod would also take "nan", "inf" and hex.
    if (trimmed.empty() || leadingDecimal(trimmed) != trimmed)
        return false;
    const double v = std::strtod(trimmed.c_str(), nullptr);
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool parseWholeInteger(const std::string& text, std::int64_t& value)
{
    double v = 0.0;
    // 2^53: beyond it a double skips integers.
    constexpr double exact = 9007199254740992.0;
    // parseWholeNumber must run first, as it fills v for the two tests after it. "1.5" fails the
    // fraction test, and the bound keeps the cast below within the 64-bit range.
    if (!parseWholeNumber(text, v) || v != std::trunc(v) || std::fabs(v) > exact)
        return false;
    value = static_cast<std::int64_t>(v);
    return true;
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
        // The next round starts at the separator just found and skips the whole run of them, so
        // "a,,b" gives "a" and "b". A text of separators alone gives an empty list.
        i = end;
    }
    return pieces;
}

// For example, "1,2;,;3" gives the rows {1, 2}, {} and {3}, while "1;;3" gives just two rows.
std::vector<std::vector<std::string>> splitTable(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    // A row of commas only stays as an empty row, so that the readers of a
    // table refuse it rather than shift the rows after it.
    for (const std::string& row : splitString(text, ";"))
        rows.push_back(splitString(row, ","));
    return rows;
}

std::string lastPathSegment(const std::string& text, const std::string& separator)
{
    // rfind finds an empty separator at the end of the text, which would make the result empty.
    if (separator.empty())
        return text;
    const std::size_t at = text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + separator.size());
}

std::string restartBaseFileName(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    // A dot in a folder name or at the very start is no extension, and the extension is compared
    // with letter case.
    if (dot == std::string::npos || dot < nameStart || dot == 0
        || fileName.compare(dot + 1, std::string::npos, kRestartExtension) != 0)
        return fileName;
    std::string base = fileName;
    const auto cutAtLast = [&](char c) {
        const std::size_t at = base.rfind(c);
        if (at == std::string::npos || at < nameStart)
            return false;
        base.erase(at);
        return true;
    };
    // For "run_2_3.zuz" the first cut leaves "run_2" and the second "run". For "run.zuz" neither
    // underscore cut applies, so the extension is cut at the dot before it is appended again.
    cutAtLast('_');
    if (!cutAtLast('_'))
        cutAtLast('.');
    return base + '.' + kRestartExtension;
}

std::string repeatWithSeparator(const std::string& item, int count, const std::string& separator)
{
    std::string text = item;
    for (int i = 1; i < count; ++i)
        text += separator + item;
    return text;
}

std::vector<std::string> splitKeyValue(const std::string& line, const std::string& delimiters)
{
    const std::size_t begin = line.find_first_not_of(delimiters);
    if (begin == std::string::npos)
        return {};
    std::size_t end = line.find_first_of(delimiters, begin);
    const std::string key = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    std::string value;
    if (end != std::string::npos) {
        const char* whiteSpace = " \t\r\n\v\f";
        const std::size_t first = line.find_first_not_of(whiteSpace, end + 1);
        if (first != std::string::npos) {
            // first already points at a character that is not white space, so last cannot lie
            // before it. Blanks inside the value stay: "  key  1 2 " gives "key" and "1 2".
            const std::size_t last = line.find_last_not_of(whiteSpace);
            value = line.substr(first, last - first + 1);
        }
    }
    return {key, value};
}

std::string toString(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string toStringUnsigned32(std::uint32_t value)
{
    return std::to_string(value);
}

std::string toStringUnsigned(std::uint64_t value)
{
    return std::to_string(value);
}

std::string offsetPadding(std::uint32_t value)
{
    // A 32-bit value has at most 10 digits, so the unsigned subtraction cannot wrap; 42 gives 8
    // blanks.
    return std::string(10 - std::to_string(value).size(), ' ');
}

std::string joinValues(const std::vector<double>& values, const std::string& separator)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes in front of every value but the first, so none trails, and an empty
        // list gives an empty text.
        if (i > 0)
            out << separator;
        out << values[i];
    }
    return out.str();
}

}  // namespace tessaro::fft
