#include "core/settings/SettingsMap.h"

#include "core/TSUtilityLib/Logger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tessaro {
namespace {

// A map whose key "K" holds the text exactly as given (no quote rule).
SettingsMap mapWith(const QString& value)
{
    SettingsMap map;
    map.quoteValues = false;
    map.put("K", value);
    map.quoteValues = true;
    return map;
}

QString message(const QString& value, const char* ending)
{
    return QStringLiteral("Value '") + value + QStringLiteral("' of key 'K") + QLatin1String(ending) + '\n';
}

struct ScalarCase
{
    const char* text;
    std::int64_t expected;
    const char* error;  // message ending, or null for none
};

TEST(SettingsMapValues, BooleansReadWordsInAnyCaseAndIntegers)
{
    for (const ScalarCase c : {ScalarCase{"TRUE", 1, nullptr}, ScalarCase{"False", 0, nullptr},
                               ScalarCase{"1", 1, nullptr}, ScalarCase{" 1 ", 1, nullptr},
                               ScalarCase{"0", 0, nullptr}, ScalarCase{"2", 0, nullptr},
                               ScalarCase{"-1", 0, nullptr},
                               ScalarCase{"yes", 0, "' is not a boolean value."},
                               ScalarCase{"", 0, "' is not a boolean value."}}) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getBool("K"), c.expected != 0);
        EXPECT_EQ(map.errorText(), c.error ? message(c.text, c.error) : QString());
    }
}

TEST(SettingsMapValues, IntegersConvertOnlyWholeDecimalNumbersInRange)
{
    const char* intError = "' is not an integer value.";
    for (const ScalarCase c :
         {ScalarCase{" 7 ", 7, nullptr}, ScalarCase{"-2147483648", -2147483648LL, nullptr},
          ScalarCase{"7.5", 0, intError}, ScalarCase{"0x10", 0, intError}, ScalarCase{"", 0, intError},
          ScalarCase{"1,000", 0, intError}, ScalarCase{"3000000000", 0, intError}}) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getInt("K"), c.expected);
        EXPECT_EQ(map.errorText(), c.error ? message(c.text, c.error) : QString());
    }
}

TEST(SettingsMapValues, UnsignedGettersDifferInRangeAndMessage)
{
    SettingsMap big = mapWith("5000000000");
    EXPECT_EQ(big.getULongLong("K"), 5000000000ULL);
    EXPECT_FALSE(big.hasError());
    EXPECT_EQ(big.getULong("K"), 0u);
    EXPECT_EQ(big.errorText(), message("5000000000", "' is not an unsigned long integer value."));

    SettingsMap max = mapWith("18446744073709551615");
    EXPECT_EQ(max.getULongLong("K"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(mapWith("4294967295").getUInt("K"), 4294967295u);

    SettingsMap negative = mapWith("-1");
    EXPECT_EQ(negative.getUInt("K"), 0u);
    EXPECT_EQ(negative.errorText(), message("-1", "' is not an unsigned integer value."));
    negative.clearError();
    EXPECT_EQ(negative.getULongLong("K"), 0u);
    EXPECT_EQ(negative.errorText(), message("-1", "' is not an unsigned long long integer value."));
}

TEST(SettingsMapValues, DoublesReadCLocaleNumbers)
{
    EXPECT_EQ(mapWith(" 2.5e-3 ").getDouble("K"), 2.5e-3);
    EXPECT_EQ(mapWith("-.5").getDouble("K"), -0.5);
    SettingsMap comma = mapWith("1,5");
    EXPECT_EQ(comma.getDouble("K"), 0.0);
    EXPECT_EQ(comma.errorText(), message("1,5", "' is not a double value."));
    SettingsMap huge = mapWith("1e400");
    EXPECT_EQ(huge.getDouble("K"), 0.0);
    EXPECT_TRUE(huge.hasError());
}

TEST(SettingsMapValues, MissingPrefixAndMissingKeyNameTheirPaths)
{
    SettingsMap map;
    map.push("Flow");
    EXPECT_EQ(map.getDouble("Solver:Tol"), 0.0);
    EXPECT_EQ(map.errorText(), QStringLiteral("Prefix of 'Solver:Tol' not found.\n"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("Flow"));

    map.clearError();
    map.put("Solver:Other", 1);
    EXPECT_EQ(map.getDouble("Solver:Tol"), 0.0);
    EXPECT_EQ(map.errorText(), QStringLiteral("Key 'Flow:Solver:Tol' not found.\n"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("Flow"));
    EXPECT_FALSE(map.contains("Solver:Tol"));
    EXPECT_TRUE(map.contains("Solver:Other"));
    EXPECT_EQ(map.getUnit("Missing"), QString());
    EXPECT_TRUE(map.errorText().endsWith(QStringLiteral("Key 'Flow:Missing' not found.\n")));
}

TEST(SettingsMapValues, BlockKeyExistsWithEmptyValue)
{
    SettingsMap map;
    map.put("Block:Sub", "1");
    EXPECT_TRUE(map.contains("Block"));
    EXPECT_EQ(map.getString("Block"), QString());
    EXPECT_FALSE(map.hasError());
    EXPECT_EQ(map.getDouble("Block"), 0.0);
    EXPECT_EQ(map.errorText(), QStringLiteral("Value '' of key 'Block' is not a double value.\n"));
}

template <typename T>
struct VectorCase
{
    const char* text;
    std::vector<T> expected;
    int errors;
};

int errorCount(const SettingsMap& map)
{
    const QString text = map.errorText();
    return text.isEmpty() ? 0 : int(text.count('\n'));
}

TEST(SettingsMapValues, IntegerVectorsExpandRanges)
{
    const std::vector<VectorCase<std::int32_t>> cases = {
        {"1,3:6,10:-3:1", {1, 3, 4, 5, 6, 10, 7, 4, 1}, 0},
        {"1:2:6", {1, 3, 5}, 0},
        {"5:1", {5}, 0},
        {"5:", {5}, 0},
        {"-2:", {-2, -1, 0}, 0},
        {"1:-1:5", {1}, 0},
        {"1:2:3:99", {1, 3}, 0},
        {"NONE", {}, 0},
        {"", {}, 0},
        {"1,,2", {1, 2}, 0},
        {"1,x,3", {1, 0, 3}, 1},
        // Refused: a zero step, no number at all, an absurd count.
        {"1:0:5", {0}, 1},
        {":", {0}, 1},
        {"7,::", {7, 0}, 1},
        {"0:2000000000", {0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getIntVector("K"), c.expected);
        EXPECT_EQ(errorCount(map), c.errors);
        map.clearError();
        const QVector<int> q = map.getIntQVector("K");
        EXPECT_EQ(std::vector<std::int32_t>(q.begin(), q.end()), c.expected);
    }
    SettingsMap zero = mapWith("1:0:5");
    zero.getIntVector("K");
    EXPECT_EQ(zero.errorText(), message("1:0:5", "' is not an integer value."));
}

TEST(SettingsMapValues, UnsignedVectorsTakeASignedStepOnlyFor32Bits)
{
    const std::vector<VectorCase<std::uint32_t>> cases = {
        {"10:-2:4", {10, 8, 6, 4}, 0},
        {"4294967290:4294967295", {4294967290u, 4294967291u, 4294967292u, 4294967293u, 4294967294u, 4294967295u}, 0},
        {"-1", {0}, 1},
        {"NONE", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getUIntVector("K"), c.expected);
        EXPECT_EQ(errorCount(map), c.errors);
    }

    const std::vector<VectorCase<std::uint64_t>> longCases = {
        {"5000000000:2:5000000004", {5000000000ULL, 5000000002ULL, 5000000004ULL}, 0},
        {"18446744073709551614:18446744073709551615", {18446744073709551614ULL, 18446744073709551615ULL}, 0},
        {"10:1", {10}, 0},
        // The step converts like the elements, so a negative step is refused.
        {"10:-2:4", {0}, 2},
        {"0:1:99999999999", {0}, 1},
    };
    for (const auto& c : longCases) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getULongLongVector("K"), c.expected);
        EXPECT_EQ(errorCount(map), c.errors);
    }
}

TEST(SettingsMapValues, DoubleVectorsKeepEmptyPartsAndAccumulateRanges)
{
    SettingsMap range = mapWith("0:0.1:1");
    const std::vector<double> values = range.getDoubleVector("K");
    ASSERT_EQ(values.size(), 11u);
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values[3], 0.1 + 0.1 + 0.1);  // accumulated, not 3 * 0.1
    EXPECT_EQ(values.back(), 0.9999999999999999);
    EXPECT_FALSE(range.hasError());

    const std::vector<VectorCase<double>> cases = {
        {"1,,2", {1, 0, 2}, 1},
        {"", {0}, 1},
        {"NONE", {}, 0},
        {"2.5:", {2.5}, 0},
        {"-1:", {-1, 0}, 0},
        {"1:0.5:2,7", {1, 1.5, 2, 7}, 0},
        {"3:1", {3}, 0},
        {"1:0:5", {0}, 1},
        {"::", {0}, 1},
        {"0:1e-9:1", {0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getDoubleVector("K"), c.expected);
        EXPECT_EQ(errorCount(map), c.errors);
    }
}

TEST(SettingsMapValues, StringListsAndVectorsSplitAtCommas)
{
    SettingsMap map = mapWith("\"a\",b,,c");
    EXPECT_EQ(map.getStringList("K"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(map.getStringVector("K"), std::vector<QString>({"\"a\"", "b", "c"}));
    SettingsMap none = mapWith("NONE");
    EXPECT_EQ(none.getStringList("K"), QStringList({"NONE"}));
    EXPECT_EQ(none.getStringVector("K"), std::vector<QString>({"NONE"}));
    EXPECT_TRUE(mapWith("").getStringList("K").isEmpty());

    SettingsMap bools = mapWith("true,0,FALSE,1,maybe");
    EXPECT_EQ(bools.getBoolVector("K"), std::vector<bool>({true, false, false, true, false}));
    EXPECT_EQ(errorCount(bools), 1);
}

TEST(SettingsMapValues, Vec3NeedsExactlyThreeParts)
{
    struct Case
    {
        const char* text;
        Vec3<double> expected;
    };
    for (const Case c : {Case{"1,2,3", {1, 2, 3}}, Case{"1,2", {}}, Case{"1,2,3,4", {}},
                         Case{"1,,2,3", {1, 2, 3}}, Case{"-1.5,0,2e3", {-1.5, 0, 2000}}}) {
        SCOPED_TRACE(c.text);
        SettingsMap map = mapWith(c.text);
        EXPECT_EQ(map.getVec3("K"), c.expected);
        EXPECT_FALSE(map.hasError());
    }
}

TEST(SettingsMapValues, MissingKeysGiveEmptyResults)
{
    SettingsMap map;
    EXPECT_TRUE(map.getIntVector("K").empty());
    EXPECT_TRUE(map.getDoubleVector("K").empty());
    EXPECT_TRUE(map.getStringList("K").isEmpty());
    EXPECT_EQ(map.getVec3("K"), Vec3<double>());
    EXPECT_EQ(map.getString("K"), QString());
    EXPECT_FALSE(map.getBool("K"));
    EXPECT_EQ(errorCount(map), 6);
}

TEST(SettingsMapValues, LengthsReadMetresOrVoxels)
{
    SettingsMap map;
    map.put("L", "10,vx");
    map.put("Bad", "abc,vx");
    const LengthValue length = map.getLength("L", 2e-6);
    EXPECT_DOUBLE_EQ(length.inMetres(), 2e-5);
    EXPECT_DOUBLE_EQ(length.inVoxels(), 10.0);
    const LengthValue bad = map.getLength("Bad", 1.0);
    EXPECT_EQ(bad.value, 0.0);
    EXPECT_EQ(bad.unit, LengthValue::Voxels);
    EXPECT_FALSE(map.hasError());
    const LengthValue missing = map.getLength("Missing", 3.0);
    EXPECT_EQ(missing.value, 0.0);
    EXPECT_EQ(missing.unit, LengthValue::Metres);
    EXPECT_EQ(missing.voxelLength, 3.0);
}

TEST(SettingsMapValues, PutWritesTheDocumentedTextForms)
{
    SettingsMap map;
    const double array[] = {1.0, 3.14159265, 2.0};
    const std::uint32_t uarray[] = {4, 5, 6};
    map.put("D1", 0.1);
    map.put("D2", 1e-12);
    map.put("D3", 1.0 / 3.0);
    map.put("Arr", array, 1, 3);
    map.put("ArrEmpty", array, 2, 2);
    map.put("UArr", uarray, 0, 2);
    map.put("B", true);
    map.put("I", -7);
    map.put("U", 4000000000u);
    map.put("L", std::int64_t(-5000000000));
    map.put("UL", std::uint64_t(18446744073709551615ULL));
    map.put("V", Vec3<double>{1, 2.5, -3});
    map.put("BV", std::vector<bool>{true, false, true});
    map.put("IV", std::vector<std::int32_t>{});
    map.put("QV", QVector<int>{1, -2});
    map.put("UV", std::vector<std::uint32_t>{7, 8});
    map.put("ULV", std::vector<std::uint64_t>{5000000000ULL});
    map.put("DV", std::vector<double>{});
    map.put("SL", QStringList());
    map.put("SL2", QStringList({"a", "b"}));
    map.put("Text", "plain");

    const std::vector<std::pair<const char*, const char*>> expected = {
        {"D1", "0.1"}, {"D2", "1e-12"}, {"D3", "0.3333333333"}, {"Arr", "3.14159,2"}, {"ArrEmpty", ""},
        {"UArr", "4,5"}, {"B", "true"}, {"I", "-7"}, {"U", "4000000000"}, {"L", "-5000000000"},
        {"UL", "18446744073709551615"}, {"V", "1,2.5,-3"}, {"BV", "1,0,1"}, {"IV", "NONE"},
        {"QV", "1,-2"}, {"UV", "7,8"}, {"ULV", "5000000000"}, {"DV", "NONE"}, {"SL", ""},
        {"SL2", "a,b"}, {"Text", "plain"}};
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(key);
        bool found = false;
        EXPECT_EQ(map.valueText(key, found), QString::fromUtf8(text));
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(map.getDoubleVector("DV").empty());
    EXPECT_TRUE(map.getIntVector("IV").empty());

    map.precision = 3;
    map.numberFormat = 'f';
    map.put("V", Vec3<double>{1, 2.5, -3});
    map.put("DV", std::vector<double>{0.5});
    map.put("D", 2.0 / 3.0);  // scalars always use 'g'
    bool found = false;
    EXPECT_EQ(map.valueText("V", found), QStringLiteral("1.000,2.500,-3.000"));
    EXPECT_EQ(map.valueText("DV", found), QStringLiteral("0.500"));
    EXPECT_EQ(map.valueText("D", found), QStringLiteral("0.667"));
}

TEST(SettingsMapValues, PutQuotesValuesHoldingDoubleSlashes)
{
    SettingsMap map;
    map.put("Path", "C://data", "");
    map.put("Q", "a\"b");
    map.put("Both", "\"x//y\"");
    bool found = false;
    EXPECT_EQ(map.valueText("Path", found), QStringLiteral("\"C://data\""));
    EXPECT_EQ(map.getString("Path"), QStringLiteral("C://data"));
    EXPECT_EQ(map.valueText("Q", found), QStringLiteral("ab"));
    EXPECT_EQ(map.valueText("Both", found), QStringLiteral("\"x//y\""));

    map.quoteValues = false;
    map.put("Raw", "C://data");
    EXPECT_EQ(map.valueText("Raw", found), QStringLiteral("C://data"));
}

TEST(SettingsMapValues, PutReplacesValueAndUnitVisibleUnderEveryName)
{
    SettingsMap map;
    map.put("A", "1", "m");
    ASSERT_TRUE(map.assign("B", "A"));
    map.put("B", "2");
    EXPECT_EQ(map.getString("A"), QStringLiteral("2"));
    EXPECT_EQ(map.getUnit("A"), QString());
}

TEST(SettingsMapValues, EchoGettersLogWhatTheyReturn)
{
    setDebugToConsole(true);
    SettingsMap map;
    map.put("S", "text");
    map.put("X", "x");
    map.put("D", 0.25);
    map.put("B", true);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(map.getInt("N", 5), 5);
    EXPECT_EQ(map.getString("S", "def"), QStringLiteral("text"));
    EXPECT_EQ(map.getString("T", "def"), QStringLiteral("def"));
    EXPECT_EQ(map.getDouble("D", 1.0), 0.25);
    EXPECT_EQ(map.getDouble("E", 1.5), 1.5);
    EXPECT_TRUE(map.getBool("B", false));
    EXPECT_FALSE(map.getBool("C", false));
    EXPECT_FALSE(map.hasError());
    EXPECT_EQ(map.getInt("X", 5), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    setDebugToConsole(false);

    EXPECT_EQ(out, "[DEBUG] N: 5 (default)\n"
                   "[DEBUG] S: text\n"
                   "[DEBUG] T: def (default)\n"
                   "[DEBUG] D: 0.25\n"
                   "[DEBUG] E: 1.5 (default)\n"
                   "[DEBUG] B: 1\n"
                   "[DEBUG] C: 0 (default)\n"
                   "[DEBUG] X: 0\n");
    EXPECT_EQ(map.errorText(), QStringLiteral("Value 'x' of key 'X' is not an integer value.\n"));
}

TEST(SettingsMapValues, ThrowingGetterLeavesThePrefixAsItWas)
{
    SettingsMap map;
    map.put("P:Q:V", "1,x,3");
    map.push("P");
    map.setThrowOnError(true);
    EXPECT_THROW(map.getIntVector("Q:V"), SettingsMap::Exception);
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("P"));
    EXPECT_THROW(map.getInt("Q:Missing:V"), SettingsMap::Exception);
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("P"));
    EXPECT_EQ(map.errorText(), QStringLiteral("Value 'x' of key 'Q:V' is not an integer value.\n"
                                              "Prefix of 'Q:Missing:V' not found.\n"));
}

}  // namespace
}  // namespace tessaro
