#include "tools/generators/input/solverInput.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/ProgramBoundary.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Collects what the logger hands out and keeps the process alive after an
// error, so that one test can look at several fatal reports.
class LogCapture : public ILogCall
{
public:
    LogCapture()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
        setExitOnError(false);
    }
    ~LogCapture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
        setExitOnError(true);
    }
    void call(const char* text) override { m_text += text; }

    std::string take()
    {
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    int m_id = 0;
    std::string m_text;
};

StringMap deck(const std::string& text)
{
    StringMap map;
    map.readBuffer(text.c_str(), static_cast<std::int32_t>(text.size()), true);
    return map;
}

TEST(solverInputTest, BoolIsTrueOnlyForTrueInAnyCaseAndOne)
{
    struct Case
    {
        const char* value;
        bool expected;
    };
    const std::vector<Case> cases = {{"True", true}, {"TRUE", true}, {"true", true}, {"1", true},
                                     {"yes", false}, {"on", false},  {"2", false},    {"", false}};
    for (const Case& c : cases) {
        const StringMap map = deck(std::string("Flag ") + c.value + "\n");
        solverInput input(map);
        LogCapture log;
        EXPECT_EQ(input.getBool("Flag", true, !c.expected), c.expected) << "value '" << c.value << "'";
        EXPECT_EQ(log.take(), std::string("[DEBUG] Flag                          : ") + (c.expected ? "true" : "false")
                                  + "\n")
            << "value '" << c.value << "'";
    }
}

TEST(solverInputTest, EchoesFoundValuesAndDefaultsInTheirFormats)
{
    const StringMap map = deck("Count 12\nLength 2.5e-6\nName fibre.tst\n");
    solverInput input(map);
    LogCapture log;

    EXPECT_EQ(input.getInt("Count", true), 12);
    EXPECT_DOUBLE_EQ(input.getDouble("Length", true), 2.5e-6);
    EXPECT_STREQ(input.getString("Name", true), "fibre.tst");
    EXPECT_EQ(log.take(), "[DEBUG] Count                         : 12\n"
                          "[DEBUG] Length                        : 2.50000e-06\n"
                          "[DEBUG] Name                          : fibre.tst\n");

    const char* const fallback = "none";
    EXPECT_EQ(input.getInt("Missing", false, -1), -1);
    EXPECT_DOUBLE_EQ(input.getDouble("MissingD", false, 864000.0), 864000.0);
    EXPECT_EQ(input.getString("MissingS", false, fallback), fallback); // the default pointer itself
    EXPECT_FALSE(input.getBool("MissingB"));
    EXPECT_EQ(log.take(), "[DEBUG] Missing                       : -1 (builtin default)\n"
                          "[DEBUG] MissingD                      : 8.64000e+05 (builtin default)\n"
                          "[DEBUG] MissingS                      : none (builtin default)\n"
                          "[DEBUG] MissingB                      : false (builtin default)\n");
}

TEST(solverInputTest, EchoSwitchesSilenceValuesAndDefaultsSeparately)
{
    const StringMap map = deck("Count 3\n");
    solverInput input(map, "deck.pde");
    // Both echoes are on until a caller switches them off.
    EXPECT_TRUE(input.echoValues && input.echoDefaults);
    EXPECT_EQ(&input.map, &map);
    EXPECT_EQ(input.inputFileName, "deck.pde");
    LogCapture log;

    input.echoDefaults = false;
    EXPECT_EQ(input.getInt("Other", false, 7), 7);
    EXPECT_EQ(input.getInt("Count"), 3);
    EXPECT_EQ(log.take(), "[DEBUG] Count                         : 3\n");

    input.echoDefaults = true;
    input.echoValues = false;
    EXPECT_EQ(input.getInt("Count"), 3);
    EXPECT_EQ(input.getInt("Other", false, 7), 7);
    EXPECT_EQ(log.take(), "[DEBUG] Other                         : 7 (builtin default)\n");
}

TEST(solverInputTest, MissingRequiredKeyReportsOnlyTheErrorLine)
{
    const StringMap map = deck("Other 1\n");
    solverInput input(map);
    LogCapture log;
    EXPECT_EQ(input.getDouble("StoppingTolerance", true, 5.0), 5.0);
    EXPECT_EQ(log.take(), "solverInput error: no key StoppingTolerance\n");
    EXPECT_EQ(testing::readFile("error.txt"), "solverInput error: no key StoppingTolerance\n");
}

TEST(solverInputTest, MissingRequiredKeyEndsTheProcessWithCodeOne)
{
    const StringMap map = deck("Other 1\n");
    solverInput input(map);
    EXPECT_EXIT(tessaro::testing::runAsProgram([&] { input.getString("Equation", true); }), ::testing::ExitedWithCode(1),
                "^solverInput error: no key Equation\n$");
    EXPECT_EQ(testing::readFile("error.txt"), "solverInput error: no key Equation\n");
}

TEST(solverInputTest, NumbersMustBeWhollyNumbers)
{
    struct Case
    {
        const char* value;
        bool integer;
        bool accepted;
        double expected;
    };
    const std::vector<Case> cases = {
        {"42", true, true, 42},       {"+3", true, true, 3},         {"-7", true, true, -7},
        {"10x", true, false, 0},      {"1.5", true, false, 0},       {"", true, false, 0},
        {"3000000000", true, false, 0}, {"0x10", true, false, 0},    {"1e3", false, true, 1000},
        {"-2.5E-3", false, true, -2.5e-3}, {".5", false, true, 0.5}, {"1,5", false, false, 0},
        {"1e999", false, false, 0},   {"nan", false, false, 0},      {"inf", false, false, 0},
        {"abc", false, false, 0},     {"2.0 m", false, false, 0},
    };
    for (const Case& c : cases) {
        const StringMap map = deck(std::string("Value ") + c.value + "\n");
        solverInput input(map);
        LogCapture log;
        const double got = c.integer ? input.getInt("Value", true, -99) : input.getDouble("Value", true, -99.0);
        const std::string text = log.take();
        if (c.accepted) {
            EXPECT_EQ(got, c.expected) << c.value;
            EXPECT_EQ(text.rfind("[DEBUG] Value", 0), 0u) << c.value;
        } else {
            EXPECT_EQ(got, -99) << c.value;
            const std::string expected = std::string("solverInput error: value '") + c.value + "' of key Value is not "
                                         + (c.integer ? "an integer\n" : "a number\n");
            EXPECT_EQ(text, expected);
        }
    }
}

TEST(solverInputTest, StrictBooleanFollowsIntegerConversion)
{
    struct Case
    {
        const char* value;
        bool expected;
    };
    const std::vector<Case> cases = {{"2", true}, {"-1", true}, {"True", false}, {"0", false}};
    for (const Case& c : cases) {
        const StringMap map = deck(std::string("Flag ") + c.value + "\n");
        solverInput input(map);
        input.echoValues = false; // ignored by the strict getters
        LogCapture log;
        EXPECT_EQ(input.getCBool("Flag"), c.expected) << c.value;
        EXPECT_EQ(log.take(), std::string("[DEBUG] Value for key                        Flag is ")
                                  + (c.expected ? "1" : "0") + ".\n");
    }
}

TEST(solverInputTest, RangesAreOpenBelowAndClosedAbove)
{
    struct Case
    {
        const char* value;
        bool integer;
        bool accepted;
    };
    // Doubles in (0, 1], integers in (0, 10].
    const std::vector<Case> cases = {{"1", false, true},    {"0", false, false}, {"0.5", false, true},
                                     {"1.0000001", false, false}, {"abc", false, false},
                                     {"10", true, true},    {"0", true, false},  {"11", true, false},
                                     {"1", true, true},     {"abc", true, false}};
    for (const Case& c : cases) {
        const StringMap map = deck(std::string("Accuracy ") + c.value + "\n");
        solverInput input(map);
        LogCapture log;
        if (c.integer)
            input.getRInt("Accuracy", 0, 10);
        else
            input.getRDbl("Accuracy", 0.0, 1.0);
        const std::string text = log.take();
        // The echo always comes first, also before a range error.
        EXPECT_EQ(text.rfind("[DEBUG] Value for key                    Accuracy is ", 0), 0u) << text;
        EXPECT_EQ(text.find("not in range") == std::string::npos, c.accepted) << c.value << ": " << text;
    }

    const StringMap map = deck("Minimum 11\nExclusion 0\n");
    solverInput input(map);
    LogCapture log;
    EXPECT_EQ(input.getRInt("Minimum", 0, 10), 11);
    EXPECT_EQ(log.take(), "[DEBUG] Value for key                     Minimum is 11.\n"
                          "getRInt error: value 11 for key Minimum not in range (0,10].\n");
    EXPECT_EQ(input.getRDbl("Exclusion", 0.0, 1.0), 0.0);
    EXPECT_EQ(log.take(), "[DEBUG] Value for key                   Exclusion is 0.000000.\n"
                          "getRDbl error: value 0.000000 for key Exclusion not in range (0.000000,1.000000].\n");
}

TEST(solverInputTest, OverflowingDoubleFailsTheFullRange)
{
    const StringMap map = deck("Threshold 1e999\n");
    solverInput input(map);
    LogCapture log;
    input.getRDbl("Threshold", -1.7976931348623157e308, 1.7976931348623157e308);
    EXPECT_NE(log.take().find("getRDbl error: value inf for key Threshold"), std::string::npos);
}

// The full range's bounds are the largest double, which "%lf" writes out in
// 309 digits.
TEST(solverInputTest, RangeMessagesPrintHugeNumbersShort)
{
    const double most = 1.7976931348623157e308;
    struct Case
    {
        const char* value;
        double lower;
        double upper;
        const char* message;
    };
    const Case cases[] = {
        {"-1", 0.0, most, "getRDbl error: value -1.000000 for key X not in range (0.000000,1.7976931348623157e+308].\n"},
        {"1e999", -most, most,
         "getRDbl error: value inf for key X not in range (-1.7976931348623157e+308,1.7976931348623157e+308].\n"},
        {"2.5e20", -1e15, 1e12, "getRDbl error: value 2.5e+20 for key X not in range (-1e+15,1000000000000.000000].\n"},
    };
    for (const Case& c : cases) {
        const StringMap map = deck(std::string("X ") + c.value + "\n");
        solverInput input(map);
        LogCapture log;
        input.getRDbl("X", c.lower, c.upper);
        const std::string text = log.take();
        EXPECT_EQ(text.substr(text.find("getRDbl")), c.message) << c.value;
    }
}

TEST(solverInputTest, ExactValueComparesCaseSensitively)
{
    const StringMap map = deck("OutputFileName tree.tad\n");
    solverInput input(map);
    LogCapture log;
    EXPECT_STREQ(input.getE("OutputFileName", ""), "tree.tad");
    EXPECT_STREQ(input.getE("OutputFileName", "tree.tad"), "tree.tad");
    EXPECT_EQ(log.take(), "[DEBUG] Value for key              OutputFileName is tree.tad.\n"
                          "[DEBUG] Value for key              OutputFileName is tree.tad.\n");
    input.getE("OutputFileName", "Tree.tad");
    EXPECT_EQ(log.take(), "[DEBUG] Value for key              OutputFileName is tree.tad.\n"
                          "getE error: tree.tad not equal Tree.tad.\n");
}

TEST(solverInputTest, StrictGettersNameTheDeckOfAMissingKey)
{
    const StringMap map = deck("Accuracy 3\n");
    solverInput input(map, "airway.txt");
    LogCapture log;
    input.checkKey("Accuracy");
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(input.getRInt("Minimum", 0, 10), 0);
    EXPECT_EQ(input.getE("ChildLength", ""), nullptr);
    EXPECT_EQ(log.take(), "checkKey error: no key Minimum in input file airway.txt.\n"
                          "checkKey error: no key ChildLength in input file airway.txt.\n");
}

TEST(solverInputTest, LooksUpUnderTheMapPrefix)
{
    StringMap map = deck("Material03:Fluid Water\n");
    map.setPrefix("Material03:");
    solverInput input(map);
    LogCapture log;
    EXPECT_STREQ(input.getString("Fluid", true), "Water");
    EXPECT_EQ(log.take(), "[DEBUG] Fluid                         : Water\n");
}

} // namespace
} // namespace tessaro
