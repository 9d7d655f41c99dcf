#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {

// Flat dictionary of 8-bit keys and values in insertion order, with one
// colon-terminated key prefix that scopes every lookup and put. Its line text
// form ('key value') is the TUF container header. Keys are stored in full (the
// prefix current at put time is part of the key). Names, keys and values end
// at their first zero byte. Not thread-safe; takes no locks.
class StringMap
{
public:
    // Raised by the getters without default in strict mode. Deliberately not a
    // standard exception: callers catch it apart from runtime errors.
    class KeyNotFound
    {
    public:
        explicit KeyNotFound(std::string text) : message(std::move(text)) {}
        std::string message;
    };

    using Entry = std::pair<std::string, std::string>;

    // doubleFormat: printf format for double values, at most 63 characters;
    // null gives "%.16g".
    explicit StringMap(const char* doubleFormat = nullptr);
    virtual ~StringMap();
    StringMap(const StringMap&) = default;
    StringMap& operator=(const StringMap&) = default;

    // Empties entries and prefix; separators, format and strict mode stay.
    void clear();
    void setThrowOnMissing(bool on);
    bool throwsOnMissing() const { return _throwOnMissing; }
    void setSeparator(char c);
    void addSeparator(char c);

    // --- prefix ---
    void pushPrefix(const char* text);
    void pushPrefix(const std::string& text) { pushPrefix(text.c_str()); }
    void popPrefix();
    void setPrefix(const char* text);
    void setPrefix(const std::string& text) { setPrefix(text.c_str()); }
    const std::string& getPrefix() const { return _curPrefix; }

    // --- lookup (on the full key prefix + name) ---
    std::int32_t find(const char* name) const;
    std::int32_t find(const std::string& name) const { return find(name.c_str()); }
    bool contains(const char* name) const { return find(name) >= 0; }
    bool contains(const std::string& name) const { return find(name) >= 0; }

    // The value, valid until the map changes; null when missing (strict mode:
    // KeyNotFound).
    const char* get(const char* name) const;
    const char* get(const std::string& name) const { return get(name.c_str()); }
    const char* get(const char* name, const char* defaultValue) const;
    const char* get(const std::string& name, const char* defaultValue) const
    {
        return get(name.c_str(), defaultValue);
    }
    // status: 0 found, -1 missing.
    const char* get(const char* name, const char* defaultValue, std::int32_t& status) const;

    // Typed getters, parsed like the C library's atol, strtoul (base 0) and
    // atof, always in the C locale. Numbers saturate at the result's limits.
    bool getBool(const char* name) const;
    bool getBool(const char* name, bool defaultValue) const;
    bool getBool(const char* name, bool defaultValue, std::int32_t& status) const;
    std::int32_t getLong(const char* name) const;
    std::int32_t getLong(const char* name, std::int32_t defaultValue) const;
    std::int32_t getLong(const char* name, std::int32_t defaultValue, std::int32_t& status) const;
    std::int64_t getInt64(const char* name) const;
    std::int64_t getInt64(const char* name, std::int64_t defaultValue) const;
    std::uint32_t getUInt(const char* name) const;
    std::uint32_t getUInt(const char* name, std::uint32_t defaultValue) const;
    std::uint32_t getUInt(const char* name, std::uint32_t defaultValue, std::int32_t& status) const;
    std::uint32_t getULong(const char* name) const;
    std::uint32_t getULong(const char* name, std::uint32_t defaultValue) const;
    std::uint32_t getULong(const char* name, std::uint32_t defaultValue, std::int32_t& status) const;
    double getDouble(const char* name) const;
    double getDouble(const char* name, double defaultValue) const;
    double getDouble(const char* name, double defaultValue, std::int32_t& status) const;
    std::vector<std::string> getStringVector(const char* name) const;
    std::vector<std::string> getStringVector(const char* name,
                                             const std::vector<std::string>& defaultValue) const;
    // Empty when any name is missing, also in strict mode.
    std::vector<double> getDoubleList(const std::vector<std::string>& names) const;

    // --- writing ---
    void put(const char* key, const char* value);
    void put(const char* key, const std::string& value) { put(key, value.c_str()); }
    void put(const char* key, const std::vector<std::string>& values);
    void put(const char* key, std::int32_t value);
    void put(const char* key, std::uint32_t value);
    void put(const char* key, std::uint64_t value);
    void put(const char* key, double value);
    template <typename Key, typename V>
        requires std::same_as<Key, std::string>
    void put(const Key& key, const V& value)
    {
        put(key.c_str(), value);
    }

    void remove(const char* name);
    void remove(const std::string& name) { remove(name.c_str()); }
    // Removes every entry whose stored key begins with text (the prefix is not
    // applied) and leaves the prefix empty.
    std::int32_t removeKeysWithPrefix(const char* text);
    std::int32_t removeKeysWithPrefix(const std::string& text) { return removeKeysWithPrefix(text.c_str()); }
    void copyKeysWithPrefix(const char* text, StringMap& target, bool strip) const;
    void copyKeysWithPrefix(const std::string& text, StringMap& target, bool strip) const
    {
        copyKeysWithPrefix(text.c_str(), target, strip);
    }
    void merge(const StringMap& source, const char* prefix);
    void merge(const StringMap& source, const std::string& prefix) { merge(source, prefix.c_str()); }
    const std::vector<Entry>& getEntries() const { return _entries; }

    // --- text form ---
    // One 'key value' line per entry, separated by one blank.
    void toString(std::string& target) const;
    // Lines "key<first separator>value"; false when the stream reports an error.
    bool write(std::FILE* stream) const;
    void print() const;
    // Replace the content with the text's lines; trim strips blanks and tabs
    // from both ends of each value.
    void read(std::FILE* stream, bool trim);
    void readBuffer(const char* text, std::int32_t length, bool trim);

private:
    template <typename NextChar>
    void readText(NextChar nextChar, bool trim);
    std::string fullKey(const char* name) const;
    const char* valueOrThrow(const char* name) const;

    std::vector<Entry> _entries;
    char _doubleFormat[64];
    std::vector<char> _separators;
    bool _throwOnMissing = false;
    std::string _curPrefix;
};

}  // namespace tessaro
