/*
 * Converts the run's values to text and back, using a new string stream per conversion so that no
 * format or error state carries over. Writing goes through streamed or a local stream, reading
 * through extracted for one number and readBracketed for a group. A failed read yields zero
 * instead of an error, so callers cannot tell it from a written 0. The printTriple functions write
 * to a caller's stream and do change its precision.
 */
#include "tools/adaptivesolver/setup/Conversions.h"

#include <sstream>

namespace tessaro::Ramix {

namespace {

template <typename T>
std::string streamed(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename T>
T extracted(std::istream& in)
{
    T value{};
    in >> value;
    // An overflowing read stores the type's limit and sets the fail bit, so the value is replaced
    // here: "40000" read as a 16-bit number gives 0. The stream stays failed, which readBracketed
    // uses to stop.
    return in.fail() ? T{} : value;
}

// Reads "c n c n c n c" into three numbers; once one fails, the rest are 0.
template <typename T, std::size_t N>
void readBracketed(std::istream& in, T (&values)[N])
{
    // This takes the first non-blank character whatever it is. In "1,2,3" it swallows the 1, the
    // next read meets a comma, and all three values become 0.
    char separator = 0;
    in >> separator;
    for (std::size_t k = 0; k < N; ++k) {
        values[k] = T{};
        if (in.fail()) {
            continue;
        }
        values[k] = extracted<T>(in);
        // A missing last separator does no harm to the numbers already read: "(1,2,3" still gives
        // 1, 2, 3. "(4,x,6)" gives 4, 0, 0.
        if (!in.fail()) {
            in >> separator;
        }
    }
}

}  // namespace

std::string toString(std::uint64_t value) { return streamed(value); }
std::string toString(std::int32_t value) { return streamed(value); }
std::string toString(std::int16_t value) { return streamed(value); }
std::string toString(double value) { return streamed(value); }
std::string toString(float value) { return streamed(value); }
std::string toString(const std::string& text) { return text; }

std::string toString(const std::vector<double>& values)
{
    std::ostringstream out;
    for (std::size_t k = 0; k < values.size(); ++k) {
        out << (k ? "," : "") << values[k];
    }
    return out.str();
}

std::string toString(const std::pair<double, double>& value)
{
    std::ostringstream out;
    out << "(" << value.first << "," << value.second << ")";
    return out.str();
}

std::string toString(const Box& box)
{
    std::ostringstream out;
    // The two triples follow each other without a blank, the form fromString<Box> reads back.
    printTriple(out, box.lower);
    printTriple(out, box.upper);
    return out.str();
}

std::string toString(const DirectionTriple& direction)
{
    std::ostringstream out;
    // The components are 8-bit character types, which a stream would print as characters without
    // the casts. BoundarySetup uses this text as its face key, such as "(-1,0,0)".
    out << "(" << int(direction.x) << "," << int(direction.y) << "," << int(direction.z) << ")";
    return out.str();
}

template <>
std::uint64_t fromString<std::uint64_t>(const std::string& text)
{
    std::istringstream in(text);
    in >> std::ws;
    // The stream would wrap a negative number round to a huge count.
    if (in.peek() == '-') {
        return 0;
    }
    return extracted<std::uint64_t>(in);
}

template <>
double fromString<double>(const std::string& text)
{
    std::istringstream in(text);
    return extracted<double>(in);
}

template <>
float fromString<float>(const std::string& text)
{
    std::istringstream in(text);
    return extracted<float>(in);
}

template <>
std::int16_t fromString<std::int16_t>(const std::string& text)
{
    std::istringstream in(text);
    return extracted<std::int16_t>(in);
}

template <>
std::int32_t fromString<std::int32_t>(const std::string& text)
{
    std::istringstream in(text);
    return extracted<std::int32_t>(in);
}

template <>
Box fromString<Box>(const std::string& text)
{
    std::istringstream in(text);
    Box box;
    // Both corners come from one stream, so a failure in the lower one leaves the upper at zero
    // too.
    readBracketed(in, box.lower);
    readBracketed(in, box.upper);
    return box;
}

template <>
Vector3 fromString<Vector3>(const std::string& text)
{
    std::istringstream in(text);
    double v[3];
    readBracketed(in, v);
    return {v[0], v[1], v[2]};
}

// Both forms leave the stream at precision 6, the precision of the number
// texts, so what follows on the line is written as every other number is.
void printTriple(std::ostream& out, const std::int16_t (&values)[3])
{
    // A stream drops its width after each formatted output, so it is saved and set again before
    // each number. The bracket is written at width 0 to keep the padding for the numbers: width 4
    // gives "(   1,   2,   3)".
    const std::streamsize width = out.width();
    out.precision(6);
    out.width(0);
    out << "(";
    out.width(width);
    out << values[0] << ",";
    out.width(width);
    out << values[1] << ",";
    out.width(width);
    out << values[2] << ")";
}

void printTriple(std::ostream& out, const std::array<double, 3>& values)
{
    const std::streamsize width = out.width();
    out.precision(6);
    out.width(0);
    out << "(";
    for (std::size_t i = 0; i < 3; ++i) {
        out.width(width);
        out << values[i] << (i < 2 ? "," : ")");
    }
}

// The range check throws for a face outside 0 to 5; a negative one becomes a huge index and throws
// as well.
DirectionTriple faceDirection(int face) { return faceDirections.at(static_cast<std::size_t>(face)); }

Vector3 scaleVector(const Vector3& v, double factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

}  // namespace tessaro::Ramix
