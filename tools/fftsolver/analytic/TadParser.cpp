/*
 * Reads nested tagged blocks into a tree of TadStruct nodes and turns the texts stored there into
 * numbers, words and pieces. One constructor call builds the whole tree: it takes the stream line
 * by line and keeps a list of the blocks still open, whose innermost entry receives the next key
 * line or child. Each node owns its children, and the destructor takes the tree apart with a list
 * as well. Of the converters, textToDouble and textToInt accept a leading number and fall back to
 * 0, while wholeFiniteNumber and wholeInteger accept the whole text or nothing.
 */
#include "tools/fftsolver/analytic/TadParser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace tessaro::fft {

namespace {

std::string trimmed(const std::string& line)
{
    std::size_t begin = 0, end = line.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    return line.substr(begin, end - begin);
}

template <class Number>
Number leadingNumber(const std::string& text)
{
    std::istringstream in(text);
    // Without this the stream would take the program's global locale, where a comma could be the
    // decimal mark.
    in.imbue(std::locale::classic());
    // A failed extraction leaves 0 for a text without a number and the
    // nearest representable value for one out of range.
    Number value{};
    in >> value;
    return value;
}

// The longest leading number: [sign] (digits [. digits] | . digits)
// [e [sign] digits]. A stream alone reads nothing from "2.5east" or "3e+",
// where the exponent mark has no digits.
double leadingDouble(const std::string& text)
{
    // The bound is checked here, so the loops below may run i up to the end of the text.
    const auto digit = [&](std::size_t i) {
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    };
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    for (; digit(i); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; digit(i); ++i)
            ++digits;
    if (digits == 0)
        return 0.0;
    // The exponent counts only once a digit follows its mark: "3e+" keeps end at 1 and reads 3,
    // while "1e-3x" moves it to 4 and reads 0.001.
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (digit(j)) {
            while (digit(j))
                ++j;
            end = j;
        }
    }
    return leadingNumber<double>(text.substr(start, end - start));
}

}  // namespace

TadStruct::TadStruct(std::istream& in, const std::string& endTag)
{
    // The blocks still open, innermost last, each with its end tag.
    struct Open
    {
        TadStruct* node;
        std::string endTag;
    };
    std::vector<Open> open{{this, endTag}};
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trimmed(raw);
        // This refers to the node itself, not to its entry in open, so the push_back below cannot
        // leave it dangling.
        TadStruct& node = *open.back().node;
        if (!line.empty() && line[0] == '<') {
            // The last character goes whatever it is; a lone "<" names nothing.
            const std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            // Only the innermost block's own end tag closes it, and any other name opens a child.
            // Inside a Domain block the closing line gives the name "/Domain", which matches. In a
            // root the empty end tag matches a line without a name, which is skipped.
            if (name == open.back().endTag) {
                if (name.empty())
                    continue;
                open.pop_back();
                if (open.empty())
                    return;
                continue;
            }
            // A block of a name already stored replaces it.
            std::unique_ptr<TadStruct> child(new TadStruct());
            TadStruct* const opened = child.get();
            // A block replaced here is already closed, since open holds just this node and its
            // ancestors, so no pointer in open is lost.
            node.children[name] = std::move(child);
            open.push_back({opened, "/" + name});
            continue;
        }
        if (line.empty())
            continue;
        // The first blank ends the key and the rest is the value: "Position 1 2" stores "1 2"
        // under "Position". A tab does not separate.
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) {
            node.values[line] = std::string();
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ', blank);
        node.values[line.substr(0, blank)] = start == std::string::npos ? std::string() : line.substr(start);
    }
    if (!open.back().endTag.empty()) {
        const std::string message = "Could not find end tag for tag: " + open.back().endTag;
        // This node's destructor will not run: release what was built.
        TadStruct released;
        released.children.swap(children);
        throw TadError(message);
    }
}

TadStruct::~TadStruct()
{
    std::vector<std::unique_ptr<TadStruct>> pending;
    for (auto& entry : children)
        pending.push_back(std::move(entry.second));
    children.clear();
    // Each pass destroys one node after its children have moved to pending, so that node's own
    // destructor finds nothing below it.
    while (!pending.empty()) {
        std::unique_ptr<TadStruct> node = std::move(pending.back());
        pending.pop_back();
        for (auto& entry : node->children)
            pending.push_back(std::move(entry.second));
        node->children.clear();
    }
}

double textToDouble(const std::string& text)
{
    return leadingDouble(text);
}

std::int32_t textToInt(const std::string& text)
{
    return leadingNumber<std::int32_t>(text);
}

std::optional<double> wholeFiniteNumber(const std::string& text)
{
    double value = 0.0;
    const char* const end = text.data() + text.size();
    // from_chars takes neither leading white space nor a '+'. It does read "inf" and "nan", hence
    // the isfinite test.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeInteger(const std::string& text)
{
    std::int64_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string firstWord(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

std::vector<std::string> splitText(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    // An empty delimiter would be found at begin every time, and the loop would never end.
    if (delimiter.empty())
        return {text};
    std::size_t begin = 0;
    for (;;) {
        // "a,,b" split at "," gives "a", "" and "b"; an empty text gives one empty piece.
        const std::size_t at = text.find(delimiter, begin);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, at - begin));
        begin = at + delimiter.size();
    }
}

}  // namespace tessaro::fft
