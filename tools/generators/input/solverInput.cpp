#include "tools/generators/input/solverInput.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

namespace tessaro {

namespace {

// The deck reader already trims values; blanks are stripped again so that a
// map filled another way reads the same.
std::string_view numberText(const char* text)
{
    std::string_view view(text);
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
        view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t' || view.back() == '\r'))
        view.remove_suffix(1);
    // from_chars takes no plus sign; a lone sign stays invalid below.
    if (view.size() > 1 && view.front() == '+' && view[1] != '-' && view[1] != '+')
        view.remove_prefix(1);
    return view;
}

// from_chars is locale-free, so a decimal point is a point whatever the
// process locale says. A value that is not wholly a number is refused
// rather than read as 0 or as its leading digits: "1,5" or a stray unit
// would otherwise run a solver with a wrong parameter and no word of it.
bool parseWholeDouble(const char* text, double& value)
{
    const std::string_view view = numberText(text);
    if (view.empty())
        return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed,
                                              std::chars_format::general);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool parseWholeInt(const char* text, int& value)
{
    const std::string_view view = numberText(text);
    if (view.empty())
        return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed, 10);
    if (error != std::errc() || end != view.data() + view.size())
        return false;
    value = parsed;
    return true;
}

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        const unsigned char la = (ca >= 'A' && ca <= 'Z') ? static_cast<unsigned char>(ca - 'A' + 'a') : ca;
        const unsigned char lb = (cb >= 'A' && cb <= 'Z') ? static_cast<unsigned char>(cb - 'A' + 'a') : cb;
        if (la != lb)
            return false;
    }
    return *a == *b;
}

// "%lf" as the message has it, but a number of 1e15 or more, which "%lf"
// spells in up to 309 digits (the full-range bounds are the largest
// double), in its shortest exact form instead.
std::string rangeNumber(double value)
{
    char text[64];
    if (std::isfinite(value) && std::fabs(value) >= 1e15) {
        const auto result = std::to_chars(text, text + sizeof(text) - 1, value);
        *result.ptr = '\0';
    } else {
        std::snprintf(text, sizeof(text), "%lf", value);
    }
    return text;
}

} // namespace

solverInput::solverInput(const StringMap& deck, std::string deckFileName)
    : map(deck)
    , inputFileName(std::move(deckFileName))
{
}

const char* solverInput::lookup(const char* key, bool required) const
{
    const char* value = map.get(key);
    if (!value && required)
        logError("solverInput error: no key %s\n", key);
    return value;
}

bool solverInput::getBool(const char* key, bool required, bool defaultValue)
{
    const char* text = lookup(key, required);
    if (!text) {
        if (!required && echoDefaults)
            logDebug("%-30s: %s (builtin default)\n", key, defaultValue ? "true" : "false");
        return defaultValue;
    }
    const bool value = equalsIgnoringCase(text, "True") || std::strcmp(text, "1") == 0;
    if (echoValues)
        logDebug("%-30s: %s\n", key, value ? "true" : "false");
    return value;
}

double solverInput::getDouble(const char* key, bool required, double defaultValue)
{
    const char* text = lookup(key, required);
    if (!text) {
        if (!required && echoDefaults)
            logDebug("%-30s: %7.5e (builtin default)\n", key, defaultValue);
        return defaultValue;
    }
    double value = 0.0;
    if (!parseWholeDouble(text, value)) {
        logError("solverInput error: value '%s' of key %s is not a number\n", text, key);
        return defaultValue;
    }
    if (echoValues)
        logDebug("%-30s: %7.5e\n", key, value);
    return value;
}

int solverInput::getInt(const char* key, bool required, int defaultValue)
{
    const char* text = lookup(key, required);
    if (!text) {
        if (!required && echoDefaults)
            logDebug("%-30s: %d (builtin default)\n", key, defaultValue);
        return defaultValue;
    }
    int value = 0;
    if (!parseWholeInt(text, value)) {
        logError("solverInput error: value '%s' of key %s is not an integer\n", text, key);
        return defaultValue;
    }
    if (echoValues)
        logDebug("%-30s: %d\n", key, value);
    return value;
}

const char* solverInput::getString(const char* key, bool required, const char* defaultValue)
{
    const char* text = lookup(key, required);
    if (!text) {
        if (!required && echoDefaults)
            logDebug("%-30s: %s (builtin default)\n", key, defaultValue ? defaultValue : "");
        return defaultValue;
    }
    if (echoValues)
        logDebug("%-30s: %s\n", key, text);
    return text;
}

bool solverInput::existsForStrictGetter(const char* key) const
{
    if (map.contains(key))
        return true;
    logError("checkKey error: no key %s in input file %s.\n", key, inputFileName.c_str());
    return false;
}

void solverInput::checkKey(const char* key)
{
    existsForStrictGetter(key);
}

bool solverInput::getCBool(const char* key)
{
    if (!existsForStrictGetter(key))
        return false;
    const bool value = map.getLong(key) != 0;
    logDebug("Value for key %27s is %d.\n", key, value ? 1 : 0);
    return value;
}

const char* solverInput::getE(const char* key, const char* expected)
{
    if (!existsForStrictGetter(key))
        return nullptr;
    const char* value = map.get(key);
    logDebug("Value for key %27s is %s.\n", key, value);
    if (expected && *expected && std::strcmp(value, expected) != 0)
        logError("getE error: %s not equal %s.\n", value, expected);
    return value;
}

double solverInput::getRDbl(const char* key, double lower, double upper)
{
    if (!existsForStrictGetter(key))
        return 0.0;
    const double value = map.getDouble(key);
    logDebug("Value for key %27s is %lf.\n", key, value);
    // Written so that a NaN fails the test as well.
    if (!(lower < value && value <= upper))
        logError("getRDbl error: value %s for key %s not in range (%s,%s].\n", rangeNumber(value).c_str(), key,
                 rangeNumber(lower).c_str(), rangeNumber(upper).c_str());
    return value;
}

int solverInput::getRInt(const char* key, int lower, int upper)
{
    if (!existsForStrictGetter(key))
        return 0;
    const int value = map.getLong(key);
    logDebug("Value for key %27s is %d.\n", key, value);
    if (!(lower < value && value <= upper))
        logError("getRInt error: value %d for key %s not in range (%d,%d].\n", value, key, lower, upper);
    return value;
}

} // namespace tessaro
