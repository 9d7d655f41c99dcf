/*
 * Exercises the Keywords table end to end: a test builds an XML-like deck in memory with
 * DeckBuilder, reads it into a Keywords object and compares what the getters return with the text
 * that went in. The deck keeps its entries between calls to set, so a test can read it, change one
 * key and read it again to isolate that key's effect. Reading is lenient about malformed values;
 * range and time step errors surface later, when checkValueRanges or a time getter is called, and
 * fatalMessage turns them into text for comparison. The last test checks the printed echo by
 * splitting it into lines and measuring its blocks.
 */
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/Keywords.h"
#include "tools/fftsolver/input/tests/DeckBuilder.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace tessaro::fft {
namespace {

using testing::DeckBuilder;
using testing::QuietStdout;

// Reads a table without the noise of the "Fast Estimate" line.
Keywords readTable(const DeckBuilder& deck)
{
    // Being a named local, the guard lives until the returned table has been constructed; an
    // unnamed temporary would be gone before the reading starts.
    QuietStdout quiet;
    return Keywords(deck.root());
}

// Runs f and hands back the text of the FatalInputError it throws. Without an error the
// placeholder is returned, so a comparison fails with a readable difference. Exceptions of other
// types pass through and fail the test by themselves.
std::string fatalMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "(no error)";
}

// The value groups follow each other in the table as listed: mesh,
// solution, post-processing, time, parallel run.
TEST(Keywords, ValueGroupsAreStoredInTheirListedOrder)
{
    // Deriving from Keywords is what gives the test access to the m_ members, so they must stay
    // visible to derived classes.
    struct Table : Keywords
    {
        std::vector<const void*> groupStarts() const
        {
            return {&m_inputTstFile, &m_updateReferenceMaterial, &m_exportSolution,
                    &m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps, &m_timeStepType, &m_vtiOutputFactor,
                    &m_simulation};
        }
    };
    // A default-constructed table is enough, because only the addresses of the members matter and
    // not their values.
    const Table table;
    const std::vector<const void*> starts = table.groupStarts();
    // Each group start is compared with its predecessor, so the loop begins at 1 and a failure
    // prints the index of the later one. std::less orders pointers totally, whereas a plain <
    // between unrelated pointers has no guaranteed result.
    for (std::size_t g = 1; g < starts.size(); ++g)
        EXPECT_TRUE(std::less<const void*>()(starts[g - 1], starts[g])) << "group member " << g;
}

TEST(Keywords, VersionSelectsTheKeyLayout)
{
    DeckBuilder deck;
    // The two sections hold different words, so the result reveals which section was read.
    deck.withRequiredBaseKeys().set({{"input/Solution/TimeStepType", "Constant"}, {"input/Load/TimeStepType", "Logarithmic"}});
    EXPECT_EQ(readTable(deck).getTimeStepType(), TimeStepType::Constant);
    // 2014 still reads input/Solution while 2015 below reads input/Load, which pins the switch
    // between these two versions.
    deck.set("Properties/Version", "2014");
    EXPECT_EQ(readTable(deck).getTimeStepType(), TimeStepType::Constant);

    DeckBuilder current;
    current.withRequiredBaseKeys()
        .set({{"Properties/Version", "2015"},
              {"input/Solution/TimeStepType", "Constant"},
              {"input/Load/TimeStepType", "Logarithmic"},
              {"input/Load/WriteEffectiveMatrix", "1"},
              {"input/Solution/SaveRestartFile", "r.zuz"}});
    // Under version 2015 the time step type comes from input/Load, while the restart file name is
    // looked up in input/Solution. The older layout wants that name under Postprocessing, as the
    // test for missing keys shows.
    const Keywords table = readTable(current);
    EXPECT_EQ(table.getTimeStepType(), TimeStepType::Logarithmic);
    EXPECT_EQ(table.getSaveRestartFile(), "r.zuz");
    EXPECT_TRUE(table.getWriteEffectiveMatrix());
}

// Keys that stand apart from their group's section: the material data, and
// mesh switches read from the post-processing.
TEST(Keywords, KeysOutsideTheirGroupsSectionAreReadThere)
{
    DeckBuilder deck;
    deck.withRequiredBaseKeys().set({{"input/MaterialData/EModulUnit", "MPa"},
                                     {"input/Mesh/ExternalForce", "1"},
                                     {"Postprocessing/FluidColor", "7"},
                                     {"Postprocessing/WriteExternalForce", "1"},
                                     {"Postprocessing/WriteVolumeInformation", "1"},
                                     {"Postprocessing/WriteNormalInformation", "1"}});
    const Keywords table = readTable(deck);
    EXPECT_EQ(table.getEModulUnit(), "MPa");
    EXPECT_EQ(table.getFluidColor(), 7);
    EXPECT_TRUE(table.getWriteExternalForce());
    EXPECT_TRUE(table.getWriteVolumeInformation());
    EXPECT_TRUE(table.getWriteNormalInformation());

    // The current layout takes the external force from the load section.
    deck.set({{"Properties/Version", "2015"},
              {"input/Load/WriteEffectiveMatrix", "1"},
              {"input/Solution/SaveRestartFile", "restart.zuz"}});
    // The deck still carries input/Mesh/ExternalForce with the value 1, so false proves that the
    // mesh entry is ignored in this layout.
    EXPECT_FALSE(readTable(deck).getExternalForce());
    deck.set("input/Load/ExternalForce", "1");
    EXPECT_TRUE(readTable(deck).getWriteExternalForce());
}

TEST(Keywords, DefaultsApplyOnlyToAbsentElements)
{
    DeckBuilder deck;
    deck.withRequiredBaseKeys();
    // None of the elements behind these getters is set by this test, so the values are the
    // built-in defaults. Changing a default in Keywords means changing it here too.
    const Keywords defaults = readTable(deck);
    EXPECT_TRUE(defaults.getChangeResolution());
    EXPECT_EQ(defaults.getRestartMaxIter(), 100);
    EXPECT_EQ(defaults.getEffectiveMatrixPrecision(), 6);
    EXPECT_EQ(defaults.getHybridMixingFormula(), "rotatedLaminate");
    EXPECT_EQ(defaults.getExtrapolation(), ExtrapolationType::MemoryEfficient);
    EXPECT_EQ(defaults.getTimeStepType(), TimeStepType::None);
    EXPECT_TRUE(defaults.hasDefaultAlphaBeta());
    EXPECT_TRUE(defaults.getTimeSteps().empty());
    EXPECT_EQ(defaults.getPlannerFlag(), "Estimate");
    EXPECT_EQ(defaults.getMaxIterNRMaterialLaw(), 1);
    EXPECT_EQ(defaults.getConvergenceCriterionNRMaterialLaw(), 1.0);

    deck.set({{"input/Mesh/ChangeResolution", ""},
              {"input/Solution/restartMaxIter", ""},
              {"Postprocessing/EffectiveMatrixPrecision", ""}});
    // An element that is present but empty counts as given: the switch falls from its default true
    // to false, and restartMaxIter from 100 to 0. EffectiveMatrixPrecision is the exception, since
    // empty text keeps its default 6, while the nonnumeric text further down gives 0.
    const Keywords empty = readTable(deck);
    EXPECT_FALSE(empty.getChangeResolution());
    EXPECT_EQ(empty.getRestartMaxIter(), 0);
    EXPECT_EQ(empty.getEffectiveMatrixPrecision(), 6);

    deck.set("input/Solution/PlannerFlag", "Estimate");
    EXPECT_EQ(readTable(deck).getPlannerFlag(), "Estimate");

    // A text without leading digits reads 0; the run goes on.
    deck.set("Postprocessing/EffectiveMatrixPrecision", "digits");
    EXPECT_EQ(readTable(deck).getEffectiveMatrixPrecision(), 0);
}

// Malformed numbers take their leading numeric part, or 0, and the reading
// goes on: an integer stops at its first non-digit, a number after its
// exponent, a list entry on its own.
TEST(Keywords, NumbersTakeTheirLeadingNumericPart)
{
    DeckBuilder deck;
    // Each value ends in something unreadable or lies out of range. As an integer, "1e3" stops at
    // the e and gives 1, and "3.9" is cut to 3 without rounding. Leading blanks and a sign are
    // accepted, so " -7 iterations" gives -7.
    deck.withRequiredBaseKeys().set({{"input/Solution/maxIter", "2000x"},
                                     {"input/Solution/restartMaxIter", "1e3"},
                                     {"input/Solution/restartMinIter", " -7 iterations"},
                                     {"input/Solution/maxIterNR", "99999999999"},
                                     {"input/Solution/nThreads", "3.9"},
                                     {"input/mesh/ResamplingResolutionX", "64voxels"},
                                     {"input/Solution/ConvergenceCriterion", "1e-6 (relative)"},
                                     {"input/Solution/Alpha", "2x"},
                                     {"input/Solution/Beta", "nan"},
                                     {"input/Solution/HourGlassControl", ".5e1e2"},
                                     {"input/Solution/TimeSteps", "0.5s, abc;2e"}});
    const Keywords table = readTable(deck);
    EXPECT_EQ(table.getMaxIter(), 2000);
    EXPECT_EQ(table.getRestartMaxIter(), 1);
    EXPECT_EQ(table.getRestartMinIter(), -7);
    EXPECT_EQ(table.getMaxIterNR(), 2147483647);  // saturated at 32 bits
    EXPECT_EQ(table.getNThreads(), 3);
    EXPECT_EQ(table.getResamplingResolutionX(), 64);
    EXPECT_EQ(table.getConvergenceCriterion(), 1e-6);
    EXPECT_EQ(table.getAlpha(), 2.0);
    // The word "nan" is not taken as a number, so no NaN gets into the table from it.
    EXPECT_EQ(table.getBeta(), 0.0);
    // Only one exponent belongs to a number: ".5e1e2" is read as .5e1, which is 5, and the rest is
    // dropped.
    EXPECT_EQ(table.getHourGlassControl(), 5.0);
    // The list is split first and each entry is then read alone: "0.5s" gives 0.5, "abc" gives 0,
    // and "2e" gives 2 because an exponent without digits is dropped. A bad entry keeps its place,
    // so later entries do not shift.
    EXPECT_EQ(table.getTimeSteps(), (std::vector<double>{0.5, 0.0, 2.0}));
    // Range checking works on the values already taken, so neither the odd texts nor the saturated
    // maxIterNR and the negative restartMinIter raise an error.
    EXPECT_NO_THROW(table.checkValueRanges());
}

TEST(Keywords, MissingRequiredKeysAreReportedAndReadingGoesOn)
{
    // Leaves out withRequiredBaseKeys on purpose, so that the required keys are missing.
    DeckBuilder without;
    without.set({{"input/Solution/GreenOperator", "Basic"}});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Constructed directly because both streams are already captured here. The error stream is the
    // subject of the test; standard output is captured only to be discarded.
    const Keywords table(without.root());
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Problem reading the parameter input/Solution/maxIter\n"), std::string::npos);
    EXPECT_NE(err.find("Problem reading the parameter Postprocessing/SaveRestartFile\n"), std::string::npos);
    // The one key that was supplied must not be reported, and its value must survive the
    // complaints about the others.
    EXPECT_EQ(err.find("GreenOperator"), std::string::npos);
    // A missing required integer is left at 0 after the report, and the constructor does not
    // throw.
    EXPECT_EQ(table.getMaxIter(), 0);
    EXPECT_EQ(table.getGreenOperator(), GreenOperatorType::Basic);
}

TEST(Keywords, FastEstimateIsAnnouncedAndSwitchesToHybridVoxels)
{
    DeckBuilder deck;
    deck.withRequiredBaseKeys().set({{"input/Mesh/FastEstimateSolution", "1"}, {"input/Mesh/ResamplingMode", "None"}});
    ::testing::internal::CaptureStdout();
    // Going through readTable would silence the very line under test.
    const Keywords table(deck.root());
    // The comparison is exact, so reading this deck may print nothing else to standard output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Fast Estimate = 1\n");
    // The fast estimate wins over the explicit ResamplingMode "None" in the deck.
    EXPECT_EQ(table.getResamplingMode(), "HybridVoxels");
}

TEST(Keywords, GreenOperatorFilterAndNormWords)
{
    // "Discretized" hands the choice to FiniteDifference: absent it means StaggeredGrid, "Q1FE" is
    // taken over, and "Discretized" is not valid there and ends as unset. An unknown word such as
    // "Hex8" is also unset, and "Bilaplacian" ignores FiniteDifference.
    const struct
    {
        const char* green;
        const char* finiteDifference;  // nullptr: absent
        const char* name;
    } greens[] = {{"Discretized", nullptr, "StaggeredGrid"},
                  {"Discretized", "Q1FE", "Q1FE"},
                  {"Discretized", "Discretized", "unset"},
                  {"Hex8", nullptr, "unset"},
                  {"Bilaplacian", "Q1FE", "Bilaplacian"}};
    for (const auto& c : greens) {
        DeckBuilder deck;
        deck.withRequiredBaseKeys().set("input/Solution/GreenOperator", c.green);
        // A null pointer leaves the key out altogether, which tests the default and not an empty
        // value.
        if (c.finiteDifference)
            deck.set("input/Solution/FiniteDifference", c.finiteDifference);
        EXPECT_EQ(readTable(deck).getGreenOperatorName(), c.name) << c.green;
    }

    // The combined word turns on two flags at once. Matching is case-sensitive: "simple" in lower
    // case selects no norm, and no error is raised.
    const struct
    {
        const char* word;
        bool simple, divergence, stress;
    } norms[] = {{"SimpleAndDivergence", true, true, false}, {"simple", false, false, false},
                 {"Stress", false, false, true}, {"Divergence", false, true, false}};
    for (const auto& c : norms) {
        DeckBuilder deck;
        deck.withRequiredBaseKeys().set("input/Solution/ConvergenceNorm", c.word);
        const Keywords t = readTable(deck);
        EXPECT_EQ(t.useSimpleConvergenceNorm(), c.simple) << c.word;
        EXPECT_EQ(t.useDivergenceConvergenceNorm(), c.divergence) << c.word;
        EXPECT_EQ(t.useStressConvergenceNorm(), c.stress) << c.word;
    }

    DeckBuilder deck;
    deck.withRequiredBaseKeys().set({{"input/Solution/Filter", "periodize"},
                                     {"input/Solution/SpecializeOperators", "1"},
                                     {"input/Solution/PrecalculateG0", "1"},
                                     {"Postprocessing/ExportSolution", "vtkAndZur"},
                                     {"Postprocessing/ExportSolutionVtkFileName", "fields.vti"},
                                     {"input/Solution/Alpha", "2"},
                                     {"input/Solution/Beta", "-2.0000001"}});
    // Several independent settings share this one deck. The filter word "periodize" is not
    // recognised and leaves the filter unset, and with SpecializeOperators also at 1 the request
    // for PrecalculateG0 reads back as false.
    const Keywords t = readTable(deck);
    EXPECT_EQ(t.getFilterName(), "unset");
    EXPECT_FALSE(t.getPrecalculateG0());
    EXPECT_TRUE(t.writeVtk());
    EXPECT_TRUE(t.writeZur());
    EXPECT_EQ(t.getSolutionVtkFileName(), "fields.vti");
    EXPECT_FALSE(t.hasDefaultAlphaBeta());
    // Export words are case-sensitive too, so upper case "VTK" does not switch the file on.
    deck.set("Postprocessing/ExportSolution", "VTK");
    EXPECT_FALSE(readTable(deck).writeVtk());
}

// The load prescribes the strain or stress itself: the primary unknown
// "StrainStress", or polarization/eigenstrain under a strain or stress load.
TEST(Keywords, MacroscopicLoadOfStrainOrStress)
{
    // For "StrainStress" the load word "Polarization" does not matter. For
    // "PolarizationEigenstrain" the load word decides, and an absent one counts as "Strain". The
    // primaries "Strain" and "Stress" give false even when the load word matches them.
    const struct
    {
        const char* primary;
        const char* load;  // nullptr: absent (default "Strain")
        bool expected;
    } cases[] = {{"StrainStress", "Polarization", true},      {"PolarizationEigenstrain", "Strain", true},
                 {"PolarizationEigenstrain", "Stress", true}, {"PolarizationEigenstrain", nullptr, true},
                 {"PolarizationEigenstrain", "Eigenstrain", false}, {"PolarizationEigenstrain", "Polarization", false},
                 {"Strain", "Strain", false},                 {"Stress", "Stress", false}};
    for (const auto& c : cases) {
        DeckBuilder deck;
        deck.withRequiredBaseKeys().set("input/Solution/PrimaryUnknown", c.primary);
        if (c.load)
            deck.set("input/Solution/TypeOfMacroscopicLoadPolarizationEigenstrain", c.load);
        EXPECT_EQ(readTable(deck).hasStrainOrStressLoad(), c.expected)
            << c.primary << " " << (c.load ? c.load : "(default)");
    }
}

TEST(Keywords, ThreadCountZeroTakesHalfTheAffinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the calling thread. The expected count comes from its affinity mask and
    // not from the machine's processor total, so the test also holds when the run is pinned to a
    // few processors.
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int processors = CPU_COUNT(&set);

    DeckBuilder deck;
    deck.withRequiredBaseKeys();
    // Half the mask is rounded up: 8 processors give 4 threads, 5 give 3, and a single one still
    // gives 1.
    EXPECT_EQ(readTable(deck).getNThreads(), (processors + 1) / 2);
    // A count above the processors stays as asked.
    deck.set("input/Solution/nThreads", std::to_string(4 * processors + 1));
    // With 8 processors this asks for 33 threads, which is neither reduced nor refused.
    const Keywords many = readTable(deck);
    EXPECT_EQ(many.getNThreads(), 4 * processors + 1);
    EXPECT_NO_THROW(many.checkValueRanges());
    // One beyond the threads the system lets exist is refused.
    std::int64_t limit = 0;
    // If the file cannot be read, limit stays 0 and the check is skipped. The upper bound keeps
    // limit + 1 within 32 bits; a larger count would be saturated on reading and the message would
    // show another number.
    if (std::ifstream("/proc/sys/kernel/threads-max") >> limit; limit > 0 && limit < 2147483647) {
        deck.set("input/Solution/nThreads", std::to_string(limit + 1));
        // Reading accepts the excessive count; the refusal comes only from checkValueRanges.
        const Keywords tooMany = readTable(deck);
        EXPECT_EQ(fatalMessage([&] { tooMany.checkValueRanges(); }),
                  "The value '" + std::to_string(limit + 1) +
                      "' of input/Solution/nThreads is not a thread count the system can start (at most " +
                      std::to_string(limit) + ")");
    }
}

TEST(Keywords, TimeStepsOfEveryType)
{
    DeckBuilder constant;
    constant.withRequiredBaseKeys().set({{"input/Solution/TimeStepType", "Constant"},
                                         {"input/Solution/TimeStart", "0"},
                                         {"input/Solution/TimeStop", "1"},
                                         {"input/Solution/TimeNSteps", "4"}});
    // Four steps have five times, so getTime accepts 0 to 4. Step indices start at 0 and the
    // relative time refers to the end of the step: step 1 ends at 0.5 of the span from 0 to 1.
    const Keywords c = readTable(constant);
    EXPECT_EQ(c.getNumberOfTimeSteps(), 4);
    for (int i = 0; i <= 4; ++i)
        EXPECT_DOUBLE_EQ(c.getTime(i), 0.25 * i);
    EXPECT_DOUBLE_EQ(c.getTimeStepWidth(0), 0.25);
    EXPECT_DOUBLE_EQ(c.getRelativeTime(1), 0.5);
    EXPECT_FALSE(c.isTimeStepTypeNone());

    DeckBuilder log;
    log.withRequiredBaseKeys().set({{"input/Solution/TimeStepType", "Logarithmic"},
                                    {"input/Solution/TimeStart", "1"},
                                    {"input/Solution/TimeStop", "100"},
                                    {"input/Solution/TimeNSteps", "2"}});
    // Logarithmic times grow by a constant factor: from 1 to 100 in two steps the factor is 10,
    // which gives the times 1, 10, 100 and the widths 9 and 90. Relative time stays linear in
    // time, so step 0 ends at (10 - 1) / (100 - 1).
    const Keywords l = readTable(log);
    EXPECT_NEAR(l.getTime(0), 1.0, 1e-12);
    EXPECT_NEAR(l.getTime(1), 10.0, 1e-12);
    EXPECT_NEAR(l.getTime(2), 100.0, 1e-10);
    EXPECT_NEAR(l.getTimeStepWidth(0), 9.0, 1e-12);
    EXPECT_NEAR(l.getTimeStepWidth(1), 90.0, 1e-10);
    EXPECT_NEAR(l.getRelativeTime(0), 9.0 / 99.0, 1e-12);
    EXPECT_FALSE(l.isTimeStepTypeNone());

    DeckBuilder user;
    user.withRequiredBaseKeys().set({{"input/Solution/TimeStepType", "UserDefined"},
                                     {"input/Solution/TimeSteps", "0, 1;3"}});
    // The list holds points in time, not widths: 0, 1, 3 makes two steps of widths 1 and 2, ending
    // at 1/3 and at the whole of the span.
    const Keywords u = readTable(user);
    EXPECT_EQ(u.getNumberOfTimeSteps(), 2);
    EXPECT_DOUBLE_EQ(u.getTimeStepWidth(0), 1.0);
    EXPECT_DOUBLE_EQ(u.getTimeStepWidth(1), 2.0);
    EXPECT_DOUBLE_EQ(u.getRelativeTime(0), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(u.getRelativeTime(1), 1.0);

    DeckBuilder none;
    none.withRequiredBaseKeys().set("input/Solution/TimeSteps", "0, 0.5;1\n2");
    // No type is set, so it defaults to None. The list is still read, with comma, semicolon, blank
    // and line break all separating entries, but it does not drive the stepping: there is one step
    // of width 0 at time 0, and its relative time is 1.
    const Keywords n = readTable(none);
    EXPECT_EQ(n.getTimeSteps().size(), 4u);
    EXPECT_EQ(n.getNumberOfTimeSteps(), 1);
    EXPECT_EQ(n.getTime(0), 0.0);
    EXPECT_EQ(n.getTimeStepWidth(0), 0.0);
    EXPECT_EQ(n.getRelativeTime(0), 1.0);
    EXPECT_TRUE(n.isTimeStepTypeNone());
}

TEST(Keywords, UnusableTimeStepsAreFatalErrorsNamingTheKey)
{
    // The deck is destroyed when the lambda returns, while the table is used afterwards, so
    // Keywords must not depend on the deck once it has been read.
    const auto table = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
        DeckBuilder deck;
        deck.withRequiredBaseKeys().set(entries);
        return readTable(deck);
    };
    // Reading such a deck succeeds; the error is thrown when the time steps are first asked for.
    const Keywords noSteps = table({{"input/Solution/TimeStepType", "Constant"}, {"input/Solution/TimeNSteps", "0"}});
    EXPECT_EQ(fatalMessage([&] { noSteps.getNumberOfTimeSteps(); }),
              "input/Solution/TimeNSteps must be at least 1 for Constant time steps, found 0");
    const Keywords zeroStart = table({{"input/Solution/TimeStepType", "Logarithmic"},
                                      {"input/Solution/TimeNSteps", "2"},
                                      {"input/Solution/TimeStart", "0"},
                                      {"input/Solution/TimeStop", "10"}});
    // A start of 0 has no logarithm, so no constant factor could lead from it to the stop time.
    EXPECT_EQ(fatalMessage([&] { zeroStart.getTime(1); }),
              "input/Solution/TimeStart must be above 0 for Logarithmic time steps, found 0");
    const Keywords user = table({{"input/Solution/TimeStepType", "UserDefined"}, {"input/Solution/TimeSteps", "0 1"}});
    // Step 1 runs from time 1 to time 2, but two listed times have only the indices 0 and 1. The
    // message therefore names time 2, the missing end of the step.
    EXPECT_EQ(fatalMessage([&] { user.getTimeStepWidth(1); }),
              "Time step 2 is out of range: input/Solution/TimeStepType defines the times 0 to 1");
    // An unknown word is stored as -1 without complaint, and even the query for None throws
    // instead of answering false.
    const Keywords unknown = table({{"input/Solution/TimeStepType", "Linear"}});
    EXPECT_EQ(fatalMessage([&] { unknown.getNumberOfTimeSteps(); }), "Unknown timeStepType -1");
    EXPECT_EQ(fatalMessage([&] { unknown.isTimeStepTypeNone(); }), "Unknown timeStepType -1");
}

// Blank lines are kept as empty strings, while a final line break adds no extra entry.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines strictly between a block's title and its end title.
int blockLength(const std::vector<std::string>& lines, const std::string& title, const std::string& end)
{
    // A start of -1 means the title has not been seen, so an end title before it is ignored. With
    // the title at index 1 and its end at index 18 the result is 18 - 1 - 1 = 16. A missing title
    // or end gives -1, which cannot be mistaken for an empty block.
    int start = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        // The whole line has to match, including the indentation and the trailing blank, so the
        // echo's layout is tested along with its content.
        if (lines[std::size_t(i)] == "                 " + title + " ")
            start = i;
        if (lines[std::size_t(i)] == "                 " + end + " " && start >= 0)
            return i - start - 1;
    }
    return -1;
}

TEST(Keywords, EchoBlocksListEveryParameterInForce)
{
    DeckBuilder deck;
    deck.withRequiredBaseKeys();
    std::ostringstream out;
    readTable(deck).printParameters(out);
    const auto lines = linesOf(out.str());
    EXPECT_EQ(lines.front(), "");
    // The counts are exact, so adding or removing an echoed parameter means adjusting them. They
    // hold for an empty time list, as every listed time prints a line of its own.
    EXPECT_EQ(blockLength(lines, "Mesh parameters", "End mesh parameters"), 16);
    EXPECT_EQ(blockLength(lines, "Solution parameters", "End solution parameters"), 30);
    EXPECT_EQ(blockLength(lines, "Postprocessing parameters", "End postprocessing parameters"), 10);
    const std::string text = out.str();
    EXPECT_NE(text.find("\nResolutionX 1e-06\n"), std::string::npos);
    EXPECT_NE(text.find("\nGreenOperator Basic\n"), std::string::npos);
    // Enumerations such as this one are echoed as numbers: 3 is the default MemoryEfficient, and 2
    // below is the time step type None. Reordering their enumerators would change the echo.
    EXPECT_NE(text.find("\nExtrapolation 3\n"), std::string::npos);
    EXPECT_NE(text.find("\nTimeStepType 2\nTimeSteps\nTimeStart 0\n"), std::string::npos);
    // A parameter without a value keeps its line, with the name and a trailing blank.
    EXPECT_NE(text.find("\nInputTofFile \n"), std::string::npos);

    deck.set({{"input/Solution/TimeStepType", "UserDefined"},
              {"input/Solution/TimeSteps", "0 0.5 1"},
              {"input/Solution/GreenOperator", "Hex8"}});
    std::ostringstream user;
    readTable(deck).printParameters(user);
    // The listed times follow the TimeSteps heading, one to an indented line, before the echo goes
    // on with TimeStart.
    EXPECT_NE(user.str().find("\nTimeStepType 0\nTimeSteps\n   0\n   0.5\n   1\nTimeStart"), std::string::npos);
    // The unrecognised "Hex8" shows up as unset, so the echo reports the setting in force and not
    // the text of the deck.
    EXPECT_NE(user.str().find("\nGreenOperator unset\n"), std::string::npos);
}

}  // namespace
}  // namespace tessaro::fft
