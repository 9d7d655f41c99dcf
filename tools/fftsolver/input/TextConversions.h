#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text conversions of the solver's parameter reading. Numbers follow the C
// library's leading-number rule (the rest of the text is ignored, no number
// gives 0) but never yield NaN or infinity: only decimal digits, a point and
// an exponent are read.
namespace tessaro::fft {

// The separators of every list in the parameter file.
inline constexpr const char* kListSeparators = " ,;\n";
// The extension of restart files.
inline constexpr const char* kRestartExtension = "zuz";

// True for "true", "True" or a text whose leading integer is 1.
bool toBool(const std::string& text);
// The leading integer, 0 without digits; the fallback for an empty text.
std::int32_t toInt(const std::string& text, std::int32_t fallback);
// The leading decimal number, 0 without one; the fallback for an empty text.
double toDouble(const std::string& text, double fallback);

// Strict forms for values that must be numbers: the whole text (blanks
// around it aside) a decimal number as toDouble reads it, and finite. An
// integer is such a number without a fraction ("1e3" is 1000), within the
// 64-bit range that a double holds exactly.
bool parseWholeNumber(const std::string& text, double& value);
bool parseWholeInteger(const std::string& text, std::int64_t& value);

// The maximal runs of characters not in the separator set, empty ones dropped.
std::vector<std::string> splitString(const std::string& text, const std::string& separators);
// Rows at ';', cells at ',', empty pieces dropped at both levels.
std::vector<std::vector<std::string>> splitTable(const std::string& text);
// The part behind the last occurrence of the separator, or the whole text.
std::string lastPathSegment(const std::string& text, const std::string& separator);
// A restart file name without its load-case and tensor suffixes, cut only in
// the file name, never in a folder: "run_2_3.zuz" and "run.zuz" both give
// "run.zuz"; other names unchanged.
std::string restartBaseFileName(const std::string& fileName);
// The item, then count - 1 times the separator and the item; at least once.
std::string repeatWithSeparator(const std::string& item, int count, const std::string& separator);
// A key/value deck line: the first token up to a delimiter, and the rest of
// the line trimmed of white space. Empty when the line holds no token.
std::vector<std::string> splitKeyValue(const std::string& line, const std::string& delimiters);
// Numbers as a default output stream writes them (doubles with 6 significant
// digits in the general form).
std::string toString(double value);
std::string toStringUnsigned32(std::uint32_t value);
std::string toStringUnsigned(std::uint64_t value);
// Blanks that widen the decimal digits of the value to 10 characters (the
// digits of the largest 32-bit value), so that a number written early can be
// overwritten in place by a longer one later.
std::string offsetPadding(std::uint32_t value);
// The values as %g with precision 6, joined by the separator.
std::string joinValues(const std::vector<double>& values, const std::string& separator);

}  // namespace tessaro::fft
