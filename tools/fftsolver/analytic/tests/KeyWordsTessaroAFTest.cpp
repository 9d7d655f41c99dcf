/*
 * These tests turn a small key-value text into a parameter table and check what the table made of
 * it. deckText builds the text from a complete set of required keys plus the changes of a case,
 * and tableOf parses it and constructs the table. The checks then read the converted values, the
 * lists of missing and invalid entries, the text written to stderr, and the printed echo. Keys are
 * written with colons in the deck but reported with slashes, so input:VolumeFractions comes back
 * as input/VolumeFractions.
 */
#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

// A product deck holding every required key; each case replaces or drops
// some of them.
std::string deckText(const std::vector<std::pair<std::string, std::string>>& changes,
                     const std::vector<std::string>& dropped = {})
{
    std::vector<std::pair<std::string, std::string>> keys = {
        {"input:MaterParamValues:EModulUnit", "GPa"}, {"input:VolumeFractions", "0.8,0.2"},
        {"input:InputTadFile", "objects.tad"},         {"input:MatrixColor", "0"},
        {"output:Verbose", "1"},                       {"output:EffectiveMatrixFileName", "matrix.txt"},
        {"input:MethodList", "Voigt,Reuss"}};
    // A change to a listed key overwrites it in place, so the deck never holds that key twice; an
    // unknown key is appended, which is how cases add optional keys.
    for (const auto& [key, value] : changes) {
        bool found = false;
        for (auto& entry : keys)
            if (entry.first == key) {
                entry.second = value;
                found = true;
            }
        if (!found)
            keys.emplace_back(key, value);
    }
    std::string text;
    // Dropping comes after the changes, so a key named in both is left out.
    for (const auto& [key, value] : keys) {
        bool drop = false;
        for (const std::string& d : dropped)
            drop = drop || d == key;
        if (!drop)
            text += key + " " + value + "\n";
    }
    return text;
}

KeyWordsTessaroAF tableOf(const std::string& text)
{
    return KeyWordsTessaroAF(parseKeyValueDeck(text));
}

// Entries are divided by their sum: 80 15 5 sums to 100 and gives 0.8, 0.15, 0.05. An empty piece
// is skipped, so "1,,3" is two entries over 4. An unreadable or non-finite entry counts as 0 but
// keeps its place, so "2 x 2" gives 0.5, 0, 0.5 and reports entry 2, counted from 1. A sum of 0
// leaves the zeros undivided. A negative entry is recorded yet still used, as 1.2 and -0.2 show.
TEST(KeyWordsTessaroAF, VolumeFractionsAreNormalisedUnlessTheySumToZero)
{
    // Every text converts as the table converts it; the unusable ones are
    // also recorded with what was found.
    struct Case
    {
        const char* text;
        std::vector<double> expected;
        std::vector<std::string> invalid;  // the found texts
    } cases[] = {
        {"80 15 5", {0.8, 0.15, 0.05}, {}},
        {"0.8;0.2", {0.8, 0.2}, {}},
        {"1,,3", {0.25, 0.75}, {}},
        {"0 0 0", {0.0, 0.0, 0.0}, {"3 fractions that sum to 0"}},
        {"2 x 2", {0.5, 0.0, 0.5}, {"'x' as entry 2"}},
        {"abc", {0.0}, {"'abc' as entry 1"}},
        {"0.8 nan inf", {1.0, 0.0, 0.0}, {"'nan' as entry 2", "'inf' as entry 3"}},
        {"1.2 -0.2", {1.2, -0.2}, {"'-0.2' as entry 2"}},
    };
    for (const Case& c : cases) {
        const KeyWordsTessaroAF table = tableOf(deckText({{"input:VolumeFractions", c.text}}));
        // The sizes must match before the loop indexes both vectors, hence the assertion that ends
        // the test.
        ASSERT_EQ(table.volumeFractions.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(table.volumeFractions[i], c.expected[i], 1e-15) << c.text;
        std::vector<std::string> found;
        for (const InvalidDeckValue& v : table.invalidValues()) {
            EXPECT_EQ(v.key, "input/VolumeFractions") << c.text;
            found.push_back(v.found);
        }
        EXPECT_EQ(found, c.invalid) << c.text;
    }
}

TEST(KeyWordsTessaroAF, MissingRequiredKeysAreReportedAndRecorded)
{
    ::testing::internal::CaptureStderr();
    // The table is built while stderr is captured, because the message for a missing key appears
    // during construction. Construction still completes, with empty fractions and a false flag.
    const KeyWordsTessaroAF table = tableOf(deckText({}, {"input:VolumeFractions", "output:Verbose"}));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Problem reading the parameter input/VolumeFractions\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Problem reading the parameter output/Verbose\n"), std::string::npos) << err;
    EXPECT_EQ(table.missingKeys(), (std::vector<std::string>{"input/VolumeFractions", "output/Verbose"}));
    EXPECT_TRUE(table.volumeFractions.empty());
    EXPECT_FALSE(table.getNoisy());

    // The solver-side name of the verbose flag is not the product deck's.
    ::testing::internal::CaptureStderr();
    const KeyWordsTessaroAF old = tableOf(deckText({{"input:Solution:Noisy", "1"}}, {"output:Verbose"}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("output/Verbose"), std::string::npos);
    EXPECT_FALSE(old.getNoisy());

    ::testing::internal::CaptureStderr();
    // The unchanged deck names neither a primary unknown nor a thread count, so its silence shows
    // that both are optional; "Strain" is the value used without a key.
    const KeyWordsTessaroAF complete = tableOf(deckText({}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(complete.missingKeys().empty());
    EXPECT_EQ(complete.inputTadFile, "objects.tad");
    EXPECT_EQ(complete.effectiveMatrixFileName(), "matrix.txt");
    EXPECT_EQ(complete.modulusUnit(), "GPa");
    EXPECT_EQ(complete.getPrimaryUnknown(), "Strain");
}

// Names match exactly, including case, and a blank separates them just as a comma or semicolon
// does. "Mori Tanaka" is therefore two unknown words and selects nothing, while "Mori-Tanaka" is
// one name. Naming IDD twice has the same effect as once.
TEST(KeyWordsTessaroAF, MethodListSetsExactlyTheNamedMethods)
{
    struct Case
    {
        const char* text;
        bool voigt, reuss, mt, idd;
    } cases[] = {
        {"Voigt,Reuss", true, true, false, false}, {"Mori-Tanaka IDD", false, false, true, true},
        {"voigt Mori Tanaka", false, false, false, false}, {"IDD;Voigt;IDD", true, false, false, true},
    };
    for (const Case& c : cases) {
        const KeyWordsTessaroAF table = tableOf(deckText({{"input:MethodList", c.text}}));
        EXPECT_EQ(table.useVoigt(), c.voigt) << c.text;
        EXPECT_EQ(table.useReuss(), c.reuss) << c.text;
        EXPECT_EQ(table.useMoriTanaka(), c.mt) << c.text;
        EXPECT_EQ(table.useIDD(), c.idd) << c.text;
        EXPECT_EQ(table.useAnyMethod(), c.voigt || c.reuss || c.mt || c.idd) << c.text;
        EXPECT_EQ(table.needsVoigtReussBounds(), c.voigt || c.reuss) << c.text;
    }
}

TEST(KeyWordsTessaroAF, VerboseColourAndThreadConversions)
{
    // Three exact spellings switch the flag on; any other tested text, even "TRUE" or "2", leaves
    // it off.
    for (const char* on : {"true", "True", "1"})
        EXPECT_TRUE(tableOf(deckText({{"output:Verbose", on}})).getNoisy()) << on;
    for (const char* off : {"TRUE", "0", "2", "yes", ""})
        EXPECT_FALSE(tableOf(deckText({{"output:Verbose", off}})).getNoisy()) << off;

    EXPECT_EQ(tableOf(deckText({{"input:MatrixColor", "abc"}})).matrixColor, 0);
    EXPECT_EQ(tableOf(deckText({{"input:MatrixColor", "3"}})).matrixColor, 3);

    // Without the key the count is 1, and -1 passes through unchanged. A 0 asks for half of the
    // processors this process may run on, rounded up: 5 give 3 and 1 gives 1, so the result cannot
    // fall to 0.
    EXPECT_EQ(tableOf(deckText({})).threadCount(), 1);
    EXPECT_EQ(tableOf(deckText({{"input:NumberOfThreads", "-1"}})).threadCount(), -1);
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_EQ(tableOf(deckText({{"input:NumberOfThreads", "0"}})).threadCount(), (CPU_COUNT(&set) + 1) / 2);
}

// The test is for the listed spellings of false, not for truth: an empty text, "no", "0.0" and a
// leading blank all count as true. The verbose flag works the other way round, where an empty text
// is false.
TEST(KeyWordsTessaroAF, TextIsNotFalse)
{
    for (const char* no : {"false", "False", "FALSE", "0"})
        EXPECT_FALSE(textIsNotFalse(no)) << no;
    for (const char* yes : {"", "no", "0.0", " false", "true"})
        EXPECT_TRUE(textIsNotFalse(yes)) << yes;
}

TEST(KeyWordsTessaroAF, EchoUsesTheProductNames)
{
    // The fractions are given as 80 15 5 so that the echo proves it prints the normalised values
    // and not the deck's text.
    const KeyWordsTessaroAF table = tableOf(deckText({{"input:VolumeFractions", "80 15 5"}}));
    std::ostringstream out;
    table.print(out);
    const std::string echo = out.str();
    for (const char* line : {"                 Tessaro parameters \n", "Voigt 1\n", "Reuss 1\n", "Mori-Tanaka 0\n",
                             "IDD 0\n", "EModulUnit GPa\n", "VolumeFractions 0.8,0.15,0.05\n", "Verbose 1\n",
                             "EffectiveMatrixFileName matrix.txt\n",
                             "                 End postprocessing parameters \n"})
        EXPECT_NE(echo.find(line), std::string::npos) << line << "in\n" << echo;
    // The name of the input file is not part of the echo.
    EXPECT_EQ(echo.find("objects.tad"), std::string::npos);

    // The solver-side table echoes its own labels.
    KeywordsAF solverSide(parseKeyValueDeck(
        "input:MaterialData:EModulUnit MPa\ninput:VolumeFractions 1\ninput:InputTadFile a.tad\n"
        "input:MatrixColor 0\ninput:Solution:Noisy 1\nPostprocessing:EffectiveMatrixFilename m.txt\n"));
    std::ostringstream solverEcho;
    solverSide.print(solverEcho);
    EXPECT_NE(solverEcho.str().find("Noisy 1\n"), std::string::npos) << solverEcho.str();
    EXPECT_NE(solverEcho.str().find("EffectiveMatrixFilename m.txt\n"), std::string::npos);
    EXPECT_TRUE(solverSide.missingKeys().empty());
}

}  // namespace
}  // namespace tessaro::fft
