#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One parameter of a keyword table: the path of its key in the parameter file
// and the value read from there. Paths are data: a derived table may point
// them elsewhere before the values are read, and echo labels follow them.
namespace tessaro::fft {

struct FlagKey
{
    std::string key;
    bool value = false;
};

struct IntKey
{
    std::string key;
    std::int32_t value = 0;
};

struct LongKey
{
    std::string key;
    std::int64_t value = 0;
};

struct NumberKey
{
    std::string key;
    double value = 0.0;
};

struct TextKey
{
    std::string key;
    std::string value;
};

// An enumeration's code; -1 until one of its words was read.
struct EnumKey
{
    std::string key;
    int value = -1;
};

struct NumberListKey
{
    std::string key;
    std::vector<double> value;
};

struct IntListKey
{
    std::string key;
    std::vector<std::int64_t> value;
};

// Rows of numbers: a time, then the load components at that time.
struct TableKey
{
    std::string key;
    std::vector<std::vector<double>> value;
};

// A list of words as read, and a flag for each allowed word. The allowed
// words are members too, so a derived table may rename them.
struct WordSetKey
{
    std::string key;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, bool>> flags;

    bool contains(const std::string& word) const
    {
        for (const std::string& w : words)
            if (w == word)
                return true;
        return false;
    }
};

// A list of words as read, and the component names it is compared with.
struct WordListKey
{
    std::string key;
    std::vector<std::string> words;
    std::vector<std::string> names;

    bool contains(const std::string& word) const
    {
        for (const std::string& w : words)
            if (w == word)
                return true;
        return false;
    }
};

}  // namespace tessaro::fft
