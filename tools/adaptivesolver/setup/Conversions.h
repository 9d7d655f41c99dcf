#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

struct Vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Text forms of the run's values. Every conversion goes through a string
// stream with default formatting, so a value has the same text wherever it
// is written: doubles with at most 6 significant digits (1e-05, 1.23457e+06).
std::string toString(std::uint64_t value);
std::string toString(std::int32_t value);
std::string toString(std::int16_t value);
std::string toString(double value);
std::string toString(float value);
std::string toString(const std::pair<double, double>& value);
std::string toString(const Box& box);
std::string toString(const DirectionTriple& direction);
std::string toString(const std::string& text);
// The elements joined by "," without blanks; empty for no element.
std::string toString(const std::vector<double>& values);

// Reading stops at the first character that cannot continue the number; a
// text that does not start with a number, or one out of range, gives 0.
template <typename T>
T fromString(const std::string& text);

template <> std::uint64_t fromString<std::uint64_t>(const std::string& text);
template <> double fromString<double>(const std::string& text);
template <> float fromString<float>(const std::string& text);
template <> std::int16_t fromString<std::int16_t>(const std::string& text);
template <> std::int32_t fromString<std::int32_t>(const std::string& text);
// "(x,y,z)(x,y,z)": any single non-blank character separates.
template <> Box fromString<Box>(const std::string& text);
// "(x,y,z)": any single non-blank character separates.
template <> Vector3 fromString<Vector3>(const std::string& text);

// "(" x "," y "," z ")", each number in the field width the stream had on
// entry; the stream's precision is left at 6.
void printTriple(std::ostream& out, const std::int16_t (&values)[3]);
// The same for three doubles, each with precision 6 (the iteration lines).
void printTriple(std::ostream& out, const std::array<double, 3>& values);

DirectionTriple faceDirection(int face);

Vector3 scaleVector(const Vector3& v, double factor);

}  // namespace tessaro::Ramix
