#include "tools/fftsolver/analytic/TadParser.h"

#include <cctype>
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
    in.imbue(std::locale::classic());
    Number value{};
    if (!(in >> value))
        return Number{};
    return value;
}

}  // namespace

TadStruct::TadStruct(std::istream& in, const std::string& endTag)
{
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trimmed(raw);
        if (!line.empty() && line[0] == '<') {
            // The last character goes whatever it is; a lone "<" names nothing.
            const std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            if (name == endTag) {
                if (!endTag.empty())
                    return;
                continue;
            }
            children[name] = std::make_unique<TadStruct>(in, "/" + name);
            continue;
        }
        if (line.empty())
            continue;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) {
            values[line] = std::string();
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ', blank);
        values[line.substr(0, blank)] = start == std::string::npos ? std::string() : line.substr(start);
    }
    if (!endTag.empty())
        throw TadError("Could not find end tag for tag: " + endTag);
}

double textToDouble(const std::string& text)
{
    return leadingNumber<double>(text);
}

std::int32_t textToInt(const std::string& text)
{
    return leadingNumber<std::int32_t>(text);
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
    if (delimiter.empty())
        return {text};
    std::size_t begin = 0;
    for (;;) {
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
