/*
 * Exercises an ordered map from text keys to text values: prefixed keys, typed getters, list
 * splitting, and reading and writing as lines of text. put and get add the current prefix to the
 * key they are given, while getEntries shows the full stored keys, so several tests empty the
 * prefix before they look a stored key up. The tests share no map; each builds its own, and
 * table-driven ones build or refill one for each row.
 */
#include "core/TSTufLib/StringMap.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace tessaro {
namespace {

using Entries = std::vector<StringMap::Entry>;

std::string textOf(const StringMap& map)
{
    std::string text;
    map.toString(text);
    return text;
}

TEST(StringMapTest, PrefixScopesPutAndLookup)
{
    StringMap map;
    map.pushPrefix("A");
    map.pushPrefix("B");
    map.put("k", "1");
    EXPECT_EQ(map.getPrefix(), "A:B:");
    EXPECT_EQ(map.getEntries(), (Entries{{"A:B:k", "1"}}));

    // popPrefix cuts back to the colon before the last one, so "A:B:" becomes "A:". From here "k"
    // means "A:k", which is not stored, while "B:k" means "A:B:k", which is.
    map.popPrefix();
    EXPECT_EQ(map.getPrefix(), "A:");
    EXPECT_EQ(map.get("k"), nullptr);
    EXPECT_STREQ(map.get("B:k"), "1");

    map.setPrefix("");
    EXPECT_STREQ(map.get("A:B:k"), "1");
    // setPrefix takes its text as it stands, so the closing colon has to be given; pushPrefix adds
    // it.
    map.setPrefix("A:");
    map.popPrefix();  // no colon before the final one: the prefix empties
    EXPECT_EQ(map.getPrefix(), "");
}

TEST(StringMapTest, RefusesEmptyPrefixes)
{
    StringMap map;
    try {
        map.pushPrefix("");
        // FAIL() records the failure and returns from the test. Without it, a call that does not
        // throw would pass unnoticed.
        FAIL() << "pushPrefix accepted an empty text";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "StringMap::pushPrefix(): Empty prefix!");
    }
    EXPECT_EQ(map.getPrefix(), "");
    try {
        map.popPrefix();
        FAIL() << "popPrefix accepted an empty prefix";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "StringMap::popPrefix(): Empty prefix!");
    }
}

TEST(StringMapTest, PutReplacesValueInPlace)
{
    StringMap map;
    map.put("Nx", "1");
    map.put("Ny", "2");
    map.put("Nx", "3");
    // The new value 3 stays in the first line: replacing a value does not move its entry behind
    // Ny.
    EXPECT_EQ(textOf(map), "Nx 3\nNy 2\n");
}

TEST(StringMapTest, NumericPutsUseFixedFormats)
{
    StringMap map;
    map.put("i", std::int32_t(-5));
    // 4000000000 is above INT32_MAX, so printing it through a signed 32 bit format would give a
    // negative number.
    map.put("u", std::uint32_t(4000000000u));
    map.put("l", std::uint64_t(18446744073709551615ull));
    // Sixteen significant digits give both expected texts: 0.1 stays short and a third shows
    // sixteen threes. With seventeen digits the first would read 0.10000000000000001.
    map.put("d", 0.1);
    map.put("third", 1.0 / 3.0);
    map.put("list", std::vector<std::string>{"a", "b", "c"});
    map.put("none", std::vector<std::string>{});
    EXPECT_EQ(textOf(map),
              "i -5\nu 4000000000\nl 18446744073709551615\nd 0.1\nthird 0.3333333333333333\nlist a,b,c\nnone \n");
    EXPECT_TRUE(map.getStringVector("none").empty());

    // The constructor text is the printf format for doubles, so 2.0 is stored as "2.000".
    StringMap fixed("%.3f");
    fixed.put("d", 2.0);
    EXPECT_STREQ(fixed.get("d"), "2.000");
}

TEST(StringMapTest, TypedGettersParseLikeTheCLibrary)
{
    struct Case
    {
        const char* text;
        bool asBool;
        std::int32_t asLong;
        std::uint32_t asUInt;
        std::int64_t asInt64;
        double asDouble;
    };
    // Parsing stops at the first character that does not fit and gives 0 when nothing fits. Only
    // the unsigned getters detect the base: "0x10" is 16 and "010" is 8 for them, while the signed
    // ones read decimal 0 and 10. A small negative number wraps, so -7 becomes 2^32 - 7 =
    // 4294967289; values beyond a type's range stop at its limit. "2.5e1x" is 25 as a double but 2
    // as an integer.
    const Case cases[] = {
        {"1", true, 1, 1, 1, 1.0},
        {"true", false, 0, 0, 0, 0.0},
        {"0x10", false, 0, 16, 0, 16.0},
        {"010", true, 10, 8, 10, 10.0},
        {"12abc", true, 12, 12, 12, 12.0},
        {"  -7", true, -7, 4294967289u, -7, -7.0},
        {"2.5e1x", true, 2, 2, 2, 25.0},
        {"99999999999", true, INT32_MAX, UINT32_MAX, 99999999999LL, 99999999999.0},
        {"-99999999999", true, INT32_MIN, UINT32_MAX, -99999999999LL, -99999999999.0},
        {"99999999999999999999", true, INT32_MAX, UINT32_MAX, INT64_MAX, 1e20},
        {"--5", false, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StringMap map;
        map.put("v", c.text);
        EXPECT_EQ(map.getBool("v"), c.asBool);
        EXPECT_EQ(map.getLong("v"), c.asLong);
        EXPECT_EQ(map.getUInt("v"), c.asUInt);
        // getULong shares the column of getUInt, so its results also stop at UINT32_MAX.
        EXPECT_EQ(map.getULong("v"), c.asUInt);
        EXPECT_EQ(map.getInt64("v"), c.asInt64);
        EXPECT_DOUBLE_EQ(map.getDouble("v"), c.asDouble);
    }
}

TEST(StringMapTest, MissingKeysGiveDefaultsOrThrowInStrictMode)
{
    StringMap map;
    EXPECT_EQ(map.get("missing"), nullptr);
    EXPECT_EQ(map.getLong("missing"), 0);
    EXPECT_EQ(map.getLong("missing", 7), 7);
    // 5 is neither of the two results, so the later -1 and 0 prove that the getter wrote the
    // status.
    std::int32_t status = 5;
    EXPECT_DOUBLE_EQ(map.getDouble("missing", 1.5, status), 1.5);
    EXPECT_EQ(status, -1);
    map.put("present", "4");
    EXPECT_EQ(map.getUInt("present", 9, status), 4u);
    EXPECT_EQ(status, 0);

    map.setThrowOnMissing(true);
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not form one list.
    for (auto lookup : {+[](const StringMap& m) { m.get("missing"); },
                        +[](const StringMap& m) { m.getLong("missing"); },
                        +[](const StringMap& m) { m.getStringVector("missing"); }}) {
        try {
            lookup(map);
            FAIL() << "no KeyNotFound in strict mode";
        } catch (const StringMap::KeyNotFound& e) {
            EXPECT_EQ(e.message, "Key missing not found!");
        }
    }
    map.pushPrefix("Image1");
    try {
        map.get("Nx");
        FAIL() << "no KeyNotFound in strict mode";
    } catch (const StringMap::KeyNotFound& e) {
        EXPECT_EQ(e.message, "Key Nx not found!");  // the name without the prefix
    }
    // The prefix must go first, or "present" would be sought as "Image1:present". A get with a
    // default and contains do not throw, even in strict mode.
    map.setPrefix("");
    EXPECT_STREQ(map.get("missing", "x"), "x");
    EXPECT_FALSE(map.contains("missing"));
    // The list getter never throws and gives nothing when one name is missing.
    EXPECT_TRUE(map.getDoubleList({"present", "missing"}).empty());
    EXPECT_EQ(map.getDoubleList({"present", "present"}), (std::vector<double>{4.0, 4.0}));
}

TEST(StringMapTest, SplitsListsWithoutTrimming)
{
    struct Case
    {
        const char* value;
        std::vector<std::string> items;
    };
    // A comma ends an item, and text left after the last comma forms one more. So "a," gives one
    // item and "," gives one empty item, while an empty value gives none.
    const Case cases[] = {
        {"", {}},           {"a,b", {"a", "b"}},  {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},      {",", {""}},          {"a, b", {"a", " b"}},
    };
    for (const Case& c : cases) {
        StringMap map;
        map.put("list", c.value);
        EXPECT_EQ(map.getStringVector("list"), c.items) << "'" << c.value << "'";
    }
    StringMap map;
    EXPECT_EQ(map.getStringVector("missing", {"d"}), (std::vector<std::string>{"d"}));
}

TEST(StringMapTest, RemovesCopiesAndMergesByStoredKey)
{
    StringMap map;
    map.put("Image1:Nx", "1");
    map.put("Image10:Nx", "10");
    map.put("Nx", "0");
    map.pushPrefix("Image1");
    StringMap copy;
    copy.pushPrefix("Info");
    // The colon in "Image1:" keeps "Image10:Nx" out. With true the matched part is cut off and the
    // target adds its own prefix: "Image1:Nx" becomes "Nx", then "Info:Nx". The prefix Image1
    // pushed on the source has no influence.
    map.copyKeysWithPrefix("Image1:", copy, true);
    EXPECT_EQ(copy.getEntries(), (Entries{{"Info:Nx", "1"}}));

    EXPECT_EQ(map.removeKeysWithPrefix("Image1:"), 1);
    EXPECT_EQ(map.getPrefix(), "");
    EXPECT_EQ(map.getEntries(), (Entries{{"Image10:Nx", "10"}, {"Nx", "0"}}));

    map.remove("Nx");
    map.pushPrefix("Top");
    // The new key is built from the target's prefix, the given text and the stored key: "Top:" +
    // "Sub:" + "Info:Nx".
    map.merge(copy, "Sub:");
    map.setPrefix("");
    EXPECT_EQ(map.getEntries(), (Entries{{"Image10:Nx", "10"}, {"Top:Sub:Info:Nx", "1"}}));
}

TEST(StringMapTest, ReadsKeyValueLines)
{
    struct Case
    {
        std::string text;
        bool trim;
        Entries entries;
    };
    // Without trimming, just one separator is taken off, so the value " b " keeps its blanks. A
    // line that begins with a separator is skipped, '#' is an ordinary key, a repeated key keeps
    // its first place, and the last line needs no line end.
    const Case cases[] = {
        {"Key1 a\nKey2  b \nKey1 c\n", true, {{"Key1", "c"}, {"Key2", "b"}}},
        {"Key2  b \n", false, {{"Key2", " b "}}},
        {"Nx\t100\r\nNy 5", true, {{"Nx", "100"}, {"Ny", "5"}}},
        {"Nx\n\n  indented 1\n# note\n", true, {{"Nx", ""}, {"#", "note"}}},
        {"", true, {}},
        {"Key   \t \n", true, {{"Key", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StringMap map;
        // The old entry and the pushed prefix show that readBuffer replaces the content and
        // empties the prefix.
        map.put("old", "gone");
        map.pushPrefix("P");
        map.readBuffer(c.text.data(), static_cast<std::int32_t>(c.text.size()), c.trim);
        EXPECT_EQ(map.getEntries(), c.entries);
        EXPECT_EQ(map.getPrefix(), "");
    }
}

TEST(StringMapTest, PaddingOfHeadersReadsAsDesigned)
{
    // Zero bytes after the last line form one line with an empty key; blank
    // padding begins with a separator and is ignored.
    std::string zeros = "TufVersion VAP1\n" + std::string(40, '\0');
    std::string blanks = "TufVersion VAP1\n" + std::string(39, ' ') + '\0';
    StringMap map;
    map.readBuffer(zeros.data(), static_cast<std::int32_t>(zeros.size()), true);
    EXPECT_EQ(map.getEntries(), (Entries{{"TufVersion", "VAP1"}, {"", ""}}));
    map.readBuffer(blanks.data(), static_cast<std::int32_t>(blanks.size()), true);
    EXPECT_EQ(map.getEntries(), (Entries{{"TufVersion", "VAP1"}}));
    // A value ends at its first zero byte.
    const std::string inner("Key ab\0cd\nNext 1", 16);
    map.readBuffer(inner.data(), static_cast<std::int32_t>(inner.size()), true);
    EXPECT_EQ(map.getEntries(), (Entries{{"Key", "ab"}, {"Next", "1"}}));
    // Trimming sees the whole line; the cut at the zero byte comes after it,
    // so blanks before the zero stay.
    const std::string blankBeforeZero("Key ab \0cd\n", 11);
    map.readBuffer(blankBeforeZero.data(), static_cast<std::int32_t>(blankBeforeZero.size()), true);
    EXPECT_EQ(map.getEntries(), (Entries{{"Key", "ab "}}));
}

TEST(StringMapTest, WritesAndReadsStreams)
{
    const auto path = testing::testDir() / "keys.txt";
    StringMap map;
    map.put("Nx", std::uint64_t(100));
    map.put("Name", "a b");
    // Writing uses the separator that was set, not the added one. On reading, only the first
    // separator divides the line, so the blank in "x y" remains in the value.
    map.setSeparator('=');
    map.addSeparator(' ');
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(map.write(out));
    std::fclose(out);
    EXPECT_EQ(testing::readFile(path), "Nx=100\nName=a b\n");

    testing::writeFile(path, "Nx=7\nName=x y");
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    map.read(in, true);
    std::fclose(in);
    EXPECT_EQ(map.getEntries(), (Entries{{"Nx", "7"}, {"Name", "x y"}}));
}

}  // namespace
}  // namespace tessaro
