/*
 * Keeps an ordered list of text keys and values, with typed access on top and a line-based text
 * form for files and buffers. Numbers are stored as text: the put overloads format them and the
 * getters parse them on each call. Single lookups and puts go through fullKey, which sets the
 * current prefix in front of the name, while removing and copying by prefix match the stored full
 * keys. Reading clears the map and rebuilds it from the text; writing gives the entries in list
 * order.
 */
#include "core/TSTufLib/StringMap.h"

#include "core/TSTufLib/CLocaleScope.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace tessaro {

namespace {

// atol on the platform the format was designed on: decimal, 32 bits,
// saturating. strtoll saturates at 64 bits, the clamp does the rest.
std::int32_t parseLong(const char* text)
{
    const long long v = std::strtoll(text, nullptr, 10);
    // 5000000000 fits into long long and becomes 2147483647 here; the cast alone would wrap it.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Decimal only. Parsing stops at the first character that does not fit, text without digits gives
// 0, and values out of range saturate at the 64-bit limits.
std::int64_t parseInt64(const char* text)
{
    return static_cast<std::int64_t>(std::strtoll(text, nullptr, 10));
}

// strtoul with base 0 and a 32-bit unsigned long: a too large magnitude gives
// the maximum, a negative number wraps modulo 2^32.
std::uint32_t parseUInt(const char* text)
{
    // isspace and isdigit need values of unsigned char; a negative char would be undefined
    // behaviour.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // strtoull would accept a second sign or white space here; strtoul does not.
    if (!std::isdigit(*p))
        return 0;
    // strtoull sets errno only on failure, so an old ERANGE must be cleared first.
    errno = 0;
    const unsigned long long magnitude = std::strtoull(reinterpret_cast<const char*>(p), nullptr, 0);
    if (errno == ERANGE || magnitude > UINT32_MAX)
        return UINT32_MAX;
    // "-1" has magnitude 1 and gives 4294967295. Base 0 also reads "0x10" as 16 and "010" as 8. A
    // magnitude beyond 32 bits has already returned the maximum, whatever its sign.
    const auto m = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<std::uint32_t>(0u - m) : m;
}

double parseDouble(const char* text)
{
    // With the C locale "1.5" is read in full even where the program's locale has a decimal comma.
    // Plain strtod is the fallback if the locale could not be created.
    const locale_t c = CLocaleScope::locale();
    return c ? ::strtod_l(text, nullptr, c) : std::strtod(text, nullptr);
}

std::vector<std::string> splitList(const char* value)
{
    std::vector<std::string> items;
    if (!value || !*value)
        return items;
    std::string current;
    for (const char* p = value; *p; ++p) {
        if (*p == ',') {
            items.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    // Only a last item with text is added: "a,,b" gives "a", "" and "b", but "a," gives just "a".
    if (!current.empty())
        items.push_back(current);
    return items;
}

// A key shorter than the text does not match, and an empty text matches every key.
bool startsWith(const std::string& key, const char* text)
{
    return key.compare(0, std::strlen(text), text) == 0;
}

}  // namespace

StringMap::StringMap(const char* doubleFormat)
{
    _separators = {' ', '\t', '\r'};
    const char* format = doubleFormat ? doubleFormat : "%.16g";
    // strncpy writes no terminator when it cuts a long format, hence the explicit zero in the next
    // step.
    std::strncpy(_doubleFormat, format, sizeof(_doubleFormat) - 1);
    _doubleFormat[sizeof(_doubleFormat) - 1] = '\0';
}

StringMap::~StringMap() = default;

// Separators, number format and the strict setting survive; only the entries and the prefix go.
void StringMap::clear()
{
    _entries.clear();
    _curPrefix.clear();
}

void StringMap::setThrowOnMissing(bool on)
{
    _throwOnMissing = on;
}

// Drops the defaults as well, '\r' included. The first separator in the list is the one write()
// puts out.
void StringMap::setSeparator(char c)
{
    _separators.assign(1, c);
}

void StringMap::addSeparator(char c)
{
    _separators.push_back(c);
}

// Levels add up: "a" and then "b" give "a:b:".
void StringMap::pushPrefix(const char* text)
{
    if (!text || !*text)
        throw std::runtime_error("StringMap::pushPrefix(): Empty prefix!");
    _curPrefix += text;
    _curPrefix += ':';
}

// "a:b:" becomes "a:", and "a:" becomes empty. A pushed text that itself contains ':' therefore
// takes more than one pop.
void StringMap::popPrefix()
{
    if (_curPrefix.empty())
        throw std::runtime_error("StringMap::popPrefix(): Empty prefix!");
    // The last ':' before the final character ends the remaining prefix.
    const std::size_t pos =
        _curPrefix.size() >= 2 ? _curPrefix.rfind(':', _curPrefix.size() - 2) : std::string::npos;
    if (pos == std::string::npos)
        _curPrefix.clear();
    else
        _curPrefix.resize(pos + 1);
}

// Replaces the whole prefix and adds no ':', so the caller must supply it where one is wanted.
void StringMap::setPrefix(const char* text)
{
    _curPrefix = text ? text : "";
}

std::string StringMap::fullKey(const char* name) const
{
    std::string key = _curPrefix;
    if (name)
        key += name;
    return key;
}

std::int32_t StringMap::find(const char* name) const
{
    const std::string key = fullKey(name);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].first == key)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The pointer refers to the text inside the entry, so it is valid only until that entry or the
// list changes. A missing key gives null, or KeyNotFound in strict mode.
const char* StringMap::valueOrThrow(const char* name) const
{
    const std::int32_t i = find(name);
    if (i >= 0)
        return _entries[static_cast<std::size_t>(i)].second.c_str();
    if (_throwOnMissing)
        throw KeyNotFound(std::string("Key ") + (name ? name : "") + " not found!");
    return nullptr;
}

const char* StringMap::get(const char* name) const
{
    return valueOrThrow(name);
}

// Having a default, this form does not throw for a missing key, even in strict mode.
const char* StringMap::get(const char* name, const char* defaultValue) const
{
    const std::int32_t i = find(name);
    return i >= 0 ? _entries[static_cast<std::size_t>(i)].second.c_str() : defaultValue;
}

const char* StringMap::get(const char* name, const char* defaultValue, std::int32_t& status) const
{
    const std::int32_t i = find(name);
    status = i >= 0 ? 0 : -1;
    return i >= 0 ? _entries[static_cast<std::size_t>(i)].second.c_str() : defaultValue;
}

// The three forms of every typed getter: without default (missing gives the
// zero value or throws in strict mode), with default, with default and status.
#define TESSARO_STRINGMAP_GETTERS(Name, Type, Parse)                                   \
    Type StringMap::Name(const char* name) const                                       \
    {                                                                                  \
        const char* v = valueOrThrow(name);                                            \
        return v ? static_cast<Type>(Parse(v)) : Type{};                               \
    }                                                                                  \
    Type StringMap::Name(const char* name, Type defaultValue) const                    \
    {                                                                                  \
        const char* v = get(name, nullptr);                                            \
        return v ? static_cast<Type>(Parse(v)) : defaultValue;                         \
    }

// The status tells only whether the key exists: text that is no number gives the parsed 0 with
// status 0, not the default.
#define TESSARO_STRINGMAP_STATUS_GETTER(Name, Type, Parse)                             \
    Type StringMap::Name(const char* name, Type defaultValue, std::int32_t& status) const \
    {                                                                                  \
        const char* v = get(name, nullptr, status);                                    \
        return v ? static_cast<Type>(Parse(v)) : defaultValue;                         \
    }

// Booleans are read as numbers: "2" is true, while "0" and also the word "true" are false.
TESSARO_STRINGMAP_GETTERS(getBool, bool, parseLong)
TESSARO_STRINGMAP_STATUS_GETTER(getBool, bool, parseLong)
TESSARO_STRINGMAP_GETTERS(getLong, std::int32_t, parseLong)
TESSARO_STRINGMAP_STATUS_GETTER(getLong, std::int32_t, parseLong)
TESSARO_STRINGMAP_GETTERS(getInt64, std::int64_t, parseInt64)
TESSARO_STRINGMAP_GETTERS(getUInt, std::uint32_t, parseUInt)
TESSARO_STRINGMAP_STATUS_GETTER(getUInt, std::uint32_t, parseUInt)
TESSARO_STRINGMAP_GETTERS(getULong, std::uint32_t, parseUInt)
TESSARO_STRINGMAP_STATUS_GETTER(getULong, std::uint32_t, parseUInt)
TESSARO_STRINGMAP_GETTERS(getDouble, double, parseDouble)
TESSARO_STRINGMAP_STATUS_GETTER(getDouble, double, parseDouble)

#undef TESSARO_STRINGMAP_GETTERS
#undef TESSARO_STRINGMAP_STATUS_GETTER

std::vector<std::string> StringMap::getStringVector(const char* name) const
{
    return splitList(valueOrThrow(name));
}

// The default stands in for a missing key only; a key with an empty value gives an empty list.
std::vector<std::string> StringMap::getStringVector(const char* name,
                                                    const std::vector<std::string>& defaultValue) const
{
    const char* v = get(name, nullptr);
    return v ? splitList(v) : defaultValue;
}

// All or nothing: one missing name gives an empty list, so a filled result matches names position
// by position.
std::vector<double> StringMap::getDoubleList(const std::vector<std::string>& names) const
{
    std::vector<double> values;
    values.reserve(names.size());
    for (const std::string& name : names) {
        const char* v = get(name.c_str(), nullptr);
        if (!v)
            return {};
        values.push_back(parseDouble(v));
    }
    return values;
}

// An existing key keeps its place in the list and gets the new value; a new key goes to the end.
// Null is stored as empty text.
void StringMap::put(const char* key, const char* value)
{
    const std::int32_t i = find(key);
    std::string stored = fullKey(key);
    // Copied before the list changes, so value may point into an entry of this map.
    std::string text = value ? value : "";
    if (i >= 0) {
        _entries[static_cast<std::size_t>(i)] = {std::move(stored), std::move(text)};
    } else {
        _entries.emplace_back(std::move(stored), std::move(text));
    }
}

// Joined with commas for splitList to take apart, so an item that contains a comma comes back as
// several.
void StringMap::put(const char* key, const std::vector<std::string>& values)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            joined += ',';
        joined += values[i].c_str();
    }
    put(key, joined.c_str());
}

void StringMap::put(const char* key, std::int32_t value)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%d", value);
    put(key, text);
}

void StringMap::put(const char* key, std::uint32_t value)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%u", value);
    put(key, text);
}

void StringMap::put(const char* key, std::uint64_t value)
{
    char text[256];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    put(key, text);
}

void StringMap::put(const char* key, double value)
{
    char text[256];
    {
        // The decimal point must not follow the program's locale.
        const CLocaleScope scope;
        std::snprintf(text, sizeof(text), _doubleFormat, value);
    }
    put(key, text);
}

void StringMap::remove(const char* name)
{
    const std::int32_t i = find(name);
    if (i >= 0)
        _entries.erase(_entries.begin() + i);
}

// Compares with the full stored keys and does not add the current prefix. Null or empty text
// removes every entry.
std::int32_t StringMap::removeKeysWithPrefix(const char* text)
{
    const char* prefix = text ? text : "";
    std::int32_t removed = 0;
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (startsWith(it->first, prefix)) {
            it = _entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Happens even when nothing matched, so later calls work without a prefix.
    _curPrefix.clear();
    return removed;
}

void StringMap::copyKeysWithPrefix(const char* text, StringMap& target, bool strip) const
{
    const char* prefix = text ? text : "";
    const std::size_t length = std::strlen(prefix);
    // A copy, so that copying a map into itself sees a stable list.
    const std::vector<Entry> entries = _entries;
    for (const Entry& e : entries) {
        if (!startsWith(e.first, prefix))
            continue;
        // With the prefix "a:" the key "a:x" is passed on as "x". put then adds the target's own
        // current prefix.
        const std::string key = strip ? e.first.substr(length) : e.first;
        target.put(key.c_str(), e.second.c_str());
    }
}

void StringMap::merge(const StringMap& source, const char* prefix)
{
    const std::string front = prefix ? prefix : "";
    // Copied because source may be this map, whose list put can reallocate during the loop.
    const std::vector<Entry> entries = source._entries;
    for (const Entry& e : entries)
        put((front + e.first).c_str(), e.second.c_str());
}

// Replaces the target's content and uses a space whatever separators are set, unlike write().
void StringMap::toString(std::string& target) const
{
    target.clear();
    for (const Entry& e : _entries) {
        target += e.first;
        target += ' ';
        target += e.second;
        target += '\n';
    }
}

bool StringMap::write(std::FILE* stream) const
{
    const char separator = _separators.empty() ? ' ' : _separators.front();
    for (const Entry& e : _entries)
        std::fprintf(stream, "%s%c%s\n", e.first.c_str(), separator, e.second.c_str());
    // The error flag of a stream stays set, so a failure from before this call also gives false.
    return std::ferror(stream) == 0;
}

void StringMap::print() const
{
    for (const Entry& e : _entries)
        std::printf("%s -> %s\n", e.first.c_str(), e.second.c_str());
}

// Splits each line at its first separator. Later separators belong to the value, except '\r',
// which is dropped while it is a separator: "key a b\r\n" gives "key" and "a b". A line that
// starts with a separator has no key and is skipped.
template <typename NextChar>
void StringMap::readText(NextChar nextChar, bool trim)
{
    clear();
    // Index of the keys read so far: a header of many lines must not cost a
    // linear scan per line. Insertion order stays in _entries.
    std::unordered_map<std::string, std::size_t> index;
    auto isSeparator = [this](char c) {
        for (char s : _separators) {
            if (s == c)
                return true;
        }
        return false;
    };
    auto store = [&](const std::string& rawKey, const std::string& rawValue) {
        if (rawKey.empty())
            return;
        std::string value = rawValue;
        if (trim) {
            const std::size_t first = value.find_first_not_of(" \t");
            if (first == std::string::npos) {
                value.clear();
            } else {
                const std::size_t last = value.find_last_not_of(" \t");
                value = value.substr(first, last - first + 1);
            }
        }
        // Stored texts end at their first zero byte, cut after the trimming.
        std::string key(rawKey.c_str());
        value = std::string(value.c_str());
        // A repeated key keeps its first position and takes the last value. The stored positions
        // stay right because entries are only appended while reading.
        auto [it, inserted] = index.try_emplace(key, _entries.size());
        if (inserted)
            _entries.emplace_back(std::move(key), std::move(value));
        else
            _entries[it->second].second = std::move(value);
    };

    std::string key;
    std::string value;
    bool keyOpen = true;
    int c;
    // c is an int so that EOF stays distinct from every byte value.
    while ((c = nextChar()) != EOF) {
        const char ch = static_cast<char>(c);
        if (ch == '\n') {
            store(key, value);
            key.clear();
            value.clear();
            keyOpen = true;
            continue;
        }
        if (!isSeparator(ch)) {
            (keyOpen ? key : value) += ch;
        } else if (keyOpen) {
            keyOpen = false;
        } else if (ch != '\r') {
            value += ch;
        }
    }
    // Takes in a last line without '\n'; after a final '\n' the key is empty and nothing is
    // stored.
    store(key, value);
}

void StringMap::read(std::FILE* stream, bool trim)
{
    readText([stream]() { return std::fgetc(stream); }, trim);
}

void StringMap::readBuffer(const char* text, std::int32_t length, bool trim)
{
    std::int32_t pos = 0;
    readText(
        [&]() -> int {
            // Null text or a length of 0 or less ends at once and leaves the map empty.
            if (!text || pos >= length)
                return EOF;
            // Without the cast, byte 255 could turn into -1, the usual EOF, and end the reading
            // early.
            return static_cast<unsigned char>(text[pos++]);
        },
        trim);
}

}  // namespace tessaro
