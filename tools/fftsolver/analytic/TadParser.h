#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::fft {

// An error of the analytic-object reader; the driver ends the run with its
// text.
class TadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One block of an analytic-object file: its key lines and, by name, its
// nested blocks. The parser knows no comments, quotes or escapes; of equal
// keys or block names the last one stays.
class TadStruct
{
public:
    // Reads lines from the stream's position: the root (empty end tag) to
    // the stream's end, a block up to and including its end tag line ("/"
    // and its name). A stream that ends inside a block throws TadError
    // "Could not find end tag for tag: <end tag>".
    TadStruct(std::istream& in, const std::string& endTag);
    // Nested blocks are built and released without recursion, so no depth
    // of nesting in a file can exhaust the stack.
    virtual ~TadStruct();
    TadStruct(const TadStruct&) = delete;
    TadStruct& operator=(const TadStruct&) = delete;

    std::map<std::string, std::string> values;
    std::map<std::string, std::unique_ptr<TadStruct>> children;

private:
    TadStruct() = default;
};

// The leading number as a formatted stream reads it in the "C" locale;
// 0 for a text without one (the empty text too).
double textToDouble(const std::string& text);
std::int32_t textToInt(const std::string& text);
// The whole text as one finite decimal number in the "C" locale (no blanks,
// no trailing characters, no inf or nan); nothing otherwise.
std::optional<double> wholeFiniteNumber(const std::string& text);
// The whole text as a decimal integer (an optional '-' and digits) that
// fits 64 bits; nothing otherwise.
std::optional<std::int64_t> wholeInteger(const std::string& text);
// The first white-space-delimited word; empty for a blank text.
std::string firstWord(const std::string& text);
// The pieces between occurrences of the delimiter, empty pieces kept.
std::vector<std::string> splitText(const std::string& text, const std::string& delimiter);

}  // namespace tessaro::fft
