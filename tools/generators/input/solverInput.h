#pragma once

#include <string>

namespace tessaro {

class StringMap;

// Typed reader over the key/value deck of a console tool. Every value handed
// out is echoed through logDebug, so the run's log shows the parameters in
// effect, defaults included; a missing or unacceptable key is a fatal error
// through logError (exit code 1 in the console tools).
//
// Two families: the getters with built-in defaults (getBool, getDouble, getInt,
// getString) honour the two echo switches and read numbers strictly: a value
// that is not wholly a number is fatal, naming the key. The strict getters
// (checkKey, getCBool, getE, getRDbl, getRInt) always echo, always require the
// key and convert like the C library (a text that is no number reads as 0,
// which the range test then judges).
//
// When the logger is told not to end the process on errors, a getter returns
// its default (getters with defaults) or 0, false or null (strict getters).
class solverInput
{
public:
    // map must outlive the reader and every text it returns. inputFileName
    // only appears in the texts of checkKey errors.
    explicit solverInput(const StringMap& map, std::string inputFileName = {});

    // The deck; not owned.
    const StringMap& map;
    // Named in the texts of checkKey errors only.
    std::string inputFileName;
    // Echo values found in the deck, and defaults used for missing optional
    // keys; the strict getters echo regardless.
    bool echoValues = true;
    bool echoDefaults = true;

    // True for "True" in any case and for "1"; every other text is false.
    bool getBool(const char* key, bool required = false, bool defaultValue = false);
    // The whole value must be a finite decimal number.
    double getDouble(const char* key, bool required = false, double defaultValue = 0.0);
    // The whole value must be a decimal integer within 32 bits.
    int getInt(const char* key, bool required = false, int defaultValue = 0);
    // The stored text (owned by the map), or defaultValue itself when missing.
    const char* getString(const char* key, bool required = false, const char* defaultValue = "");

    void checkKey(const char* key);
    // strtol rules: any non-zero number is true, so "True" reads as false.
    bool getCBool(const char* key);
    // An empty expected text accepts every value; otherwise the value must
    // equal it byte for byte.
    const char* getE(const char* key, const char* expected);
    // Accepted when lower < value <= upper.
    double getRDbl(const char* key, double lower, double upper);
    int getRInt(const char* key, int lower, int upper);

private:
    // Null after a fatal report of a missing required key.
    const char* lookup(const char* key, bool required) const;
    bool existsForStrictGetter(const char* key) const;
};

} // namespace tessaro
