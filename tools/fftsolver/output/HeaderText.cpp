/*
 * Turns the text of file headers into numbers, word lists and key/value pairs. The parse functions
 * answer unreadable text with 0 instead of an error, so a caller cannot tell a bad number from a
 * real 0. The header reader goes over the stream twice: once to learn the header's length, once to
 * collect its entries from a buffer of that length.
 */
#include "tools/fftsolver/output/HeaderText.h"

#include <algorithm>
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
    // A number too large for 64 bits fails the extraction like text without digits, so it gives 0
    // too.
    std::istringstream in(text);
    std::uint64_t value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

std::vector<std::string> splitAtSeparator(const std::string& text, const std::string& separator)
{
    // An empty separator is found at every start without moving it on, so the loop below would
    // never end.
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

namespace {

std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

const std::string* KeyValueHeader::find(const std::string& key) const
{
    for (const auto& [k, v] : entries)
        if (k == key)
            return &v;
    return nullptr;
}

KeyValueHeader readKeyValueHeader(std::istream& file, const std::function<std::uint64_t(const std::string&)>& length)
{
    KeyValueHeader header;
    for (std::string line; std::getline(file, line);) {
        const auto words = wordsOf(line);
        if (words.size() == 2 && words[0] == "HeaderLength") {
            header.length = length(words[1]);
            break;
        }
    }
    // Running into the end of the file without a length line sets the fail bits, and the seeks
    // below would then fail.
    file.clear();
    // The header never reaches past the file: a damaged length must not size
    // the buffer.
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0);
    const std::uint64_t available = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    std::string text(std::min(header.length, available), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto words = wordsOf(line);
        // Duplicates are kept in file order, and the "HeaderLength" line becomes an entry itself.
        if (words.size() == 2)
            header.entries.emplace_back(words[0], words[1]);
    }
    file.clear();
    file.seekg(0);
    return header;
}

}  // namespace tessaro::fft
