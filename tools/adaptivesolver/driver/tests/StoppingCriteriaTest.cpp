/*
 * Drives a stopping-criteria object with made-up series and checks its numbers, decisions, printed
 * lines and files. A typical test builds a settings section, constructs the object from it,
 * reports a cell count through recordCheck, feeds one triple of values per check through update,
 * and then queries the result. Most series are analytic or constant, so the expected figures can
 * be worked out by hand. State builds up over the calls: positions advance with the updates, and a
 * refinement that changes the cell count puts the measures back on hold. The history file is
 * written when the object is destroyed, so tests that read it or its warning close an inner scope
 * first.
 */
#include "tools/adaptivesolver/driver/StoppingCriteria.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <tuple>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;

SettingsNode termination(const std::string& extra)
{
    // Lookups take the first child of a name, so the extra keys win.
    return SettingsNode("termination", extra + "<name>Permeability</name><shortcut>perm</shortcut><unit>m^2</unit>");
}

// The type-0 step factor c of a value that is h from its limit.
double stepFactor(double h, double value)
{
    // The factor depends on the decades between distance and value. For h / value = 0.01 / 0.99,
    // lambda is about -2.00 and c = 0.3 + 0.10 = 0.40.
    const double lambda = std::log10(std::fabs(h / value));
    // The parabola crosses zero at lambda = -3 and peaks at about 0.50 near lambda = -1.17. The
    // lower clamp therefore switches the factor off once h is a thousandth of the value or less,
    // and the upper one is not reached.
    return std::clamp(0.3 - (0.15 * lambda * lambda + 0.35 * lambda), 0.0, 1.0);
}

// Pins the scaling of the differences: each is divided by the distance between the points where
// the lower ones apply, so the results are true derivatives. Newton's divided differences of the
// same samples would be 1, -3 and 1.
TEST(RamixStoppingCriteriaTest, DividedDifferencesOfACubicGiveItsThirdDerivative)
{
    // y = t^3 at t = 0, -1, -2, -3, newest first: the slopes 1, 7, 19 at
    // -0.5, -1.5, -2.5; the second differences -6, -12 at -1, -2; then 6.
    StoppingCriteria::SampleSet s;
    s.t = {0.0, -1.0, -2.0, -3.0};
    s.y = {0.0, -1.0, -8.0, -27.0};
    const DerivativeSet d = dividedDifference(s);
    EXPECT_DOUBLE_EQ(d.d0, 0.0);
    EXPECT_DOUBLE_EQ(d.d1, 1.0);
    // (1 - 7) / (-0.5 + 1.5) = -6, which is exactly 6t at t = -1. The derivatives thus belong to
    // different times, the higher orders lying further back.
    EXPECT_DOUBLE_EQ(d.d2, -6.0);
    EXPECT_DOUBLE_EQ(d.d3, 6.0);
}

// With "delta" 2 the derivatives span every second check: y = t^2 at
// t = 6, 4, 2, 0 gives the slope 10 at t = 5 (not 11 of neighbouring checks)
// and the curvature 2; the inflection history opens with two zero entries.
TEST(RamixStoppingCriteriaTest, DeltaSpacesTheSamplesOfTheDerivatives)
{
    const SettingsNode node = termination("<delta>2</delta>");
    StoppingCriteria criteria(node);
    criteria.recordCheck(1);
    // Seven checks are the fewest that give four samples two apart (0, 2, 4, 6), which the third
    // derivative needs.
    for (int t = 0; t <= 6; ++t) {
        const double y = double(t) * t;
        criteria.update({y, y, y}, 1.0);
    }
    EXPECT_EQ(criteria.positions(0, 0).back(), 6.0);
    // The second index counts levels in blocks of four: 0 to 3 are the values, 4 to 7 the first, 8
    // to 11 the second and 12 to 15 the third derivatives. Index 4 is the slope of level 0, (36 -
    // 16) / 2 = 10.
    EXPECT_DOUBLE_EQ(criteria.values(0, 4).back(), 10.0);
    // The slopes 10 and 6 lie at t = 5 and t = 3, so the curvature is 4 / 2 = 2.
    EXPECT_DOUBLE_EQ(criteria.values(0, 8).back(), 2.0);
    EXPECT_DOUBLE_EQ(criteria.values(0, 12).back(), 0.0);
    // These entries are seeds rather than inflections, since t^2 has constant curvature. The tests
    // with default spacing find a single seed.
    EXPECT_EQ(criteria.positions(0, 1), (StoppingCriteria::Series{0.0, 0.0}));
    EXPECT_EQ(criteria.values(0, 1), (StoppingCriteria::Series{0.0, 0.0}));
}

// A pure exponential has a known distance h to its limit at every check, so the estimate can be
// compared with a closed form: k + c h, where c is the step factor. It overshoots while h is large
// and settles on k once c has fallen to zero.
TEST(RamixStoppingCriteriaTest, ExponentialApproachIsExtrapolatedToItsLimit)
{
    const double k = 3.5e-11;
    const double tau = 100.0 / std::log(100.0);  // h = 1e-2 k at t = 100
    const SettingsNode node = termination("");
    StoppingCriteria criteria(node);
    criteria.recordCheck(1);
    for (int t = 0; t <= 200; ++t) {
        const double y = k * (1.0 - std::exp(-t / tau));
        criteria.update({y, 0.5 * y, 0.25 * y}, 1.0);
        const double h = k * std::exp(-t / tau);
        if (t == 100) {
            // Here c h is about 0.40 x 0.01 k, so the expected estimate lies 0.4 percent above k.
            // The tolerance of 1e-9 k is tight enough to check the factor and not just the limit.
            const double c = stepFactor(h, y);
            EXPECT_NEAR(c, 0.40, 0.005);
            EXPECT_NEAR(criteria.estimates(0, 0).back(), k + c * h, 1e-9 * k);
        }
        // At t = 160, h is 10^-3.2 k, about 6.3e-4 k. That is below the thousandth at which the
        // step factor becomes zero, so from here on the estimate must be k itself.
        if (t >= 160) {
            ASSERT_LT(h, 1e-3 * k);
            EXPECT_NEAR(criteria.estimates(0, 0).back(), k, 1e-12 * k) << t;
        }
    }
    // A monotone approach never reaches level 1.
    EXPECT_EQ(criteria.positions(0, 1).size(), 1u);
    EXPECT_TRUE(criteria.watchUntil(0, 0).empty());
    // The third element of the tuple is the highest active level. It stays 0 because no
    // oscillation was found.
    EXPECT_EQ(std::get<2>(criteria.deviationMeasure(0)), 0u);
    // The change over the last two checks relative to the value.
    const double y200 = k * (1.0 - std::exp(-200 / tau));
    // With h = 1.0e-4 k at t = 200 and 1.097e-4 k at t = 198, the change is about 9.7e-6. A span
    // of one check would give about 4.7e-6, which the bound of 1e-9 tells apart.
    const double y198 = k * (1.0 - std::exp(-198 / tau));
    EXPECT_NEAR(criteria.changeMeasure(0).first, (y200 - y198) / y200, 1e-9);
}

// Level 1 is built from the values at the inflections of level 0. A cosine has its inflections
// close to its mean, so these values lie near k while the raw series still swings widely.
TEST(RamixStoppingCriteriaTest, DampedOscillationActivatesLevelOne)
{
    const double k = 1e-10;
    const double period = 40.0;
    const SettingsNode node = termination("<use_error>true</use_error>");
    StoppingCriteria criteria(node);
    criteria.recordCheck(1);
    for (int t = 0; t <= 400; ++t) {
        // The formula would give 1.5 k at t = 0. The series starts from zero instead, as the
        // exponential one does.
        const double y = t == 0 ? 0.0 : k * (1.0 + 0.5 * std::exp(-t / 400.0) * std::cos(2 * M_PI * t / period));
        criteria.update({y, y, y}, 1.0);
    }
    ASSERT_FALSE(criteria.watchUntil(0, 0).empty());
    // The inflections of level 0 alternate slightly about the mean, so the
    // higher levels become active too; the active one is the highest.
    const std::uint64_t active = std::get<2>(criteria.deviationMeasure(0));
    EXPECT_GE(active, 1u);
    EXPECT_NEAR(criteria.estimates(0, active).back(), k, 1e-3 * k);
    EXPECT_NEAR(criteria.estimates(0, 1).back(), k, 0.02 * k);
    // The run ends on a crest, where y = k (1 + 0.5 / e), about 1.18 k. Level 0 alone is therefore
    // a poor estimate, and this check shows that the higher levels are needed.
    EXPECT_GT(std::fabs(criteria.estimates(0, 0).back() - k), 0.1 * k);
    // Inflections of a cosine lie half a period apart.
    EXPECT_NEAR(criteria.periods(0, 0).back(), period / 2, 1.0);
    // The last entry has to lie beyond the final position of 400, so the oscillation still counts
    // when the measures are read.
    EXPECT_GT(criteria.watchUntil(0, 0).back(), 400.0);
    // The window covers the last period of level 0.
    EXPECT_GE(criteria.windowLength(0, 1), std::uint64_t(period / 2));
}

// Rows of the active levels stand under the first triple; the debug rows
// list the estimates and the watched oscillations of the main direction.
TEST(RamixStoppingCriteriaTest, LevelRowsAndDebugRowsFollowTheIterationLine)
{
    const double k = 1e-10;
    const SettingsNode node = termination("<use_error>true</use_error><use_tolerance>false</use_tolerance><debug>true</debug>");
    StoppingCriteria c(node);
    c.recordCheck(1);
    // Levels 1 and 2 active, level 3 not: row 3 repeats row 2.
    for (int t = 0; t <= 200; ++t) {
        const double y = t == 0 ? 0.0 : k * (1.0 + 0.5 * std::exp(-t / 400.0) * std::cos(2 * M_PI * t / 40.0));
        // The three directions get different multiples of y, so a swapped column would show in the
        // printed triples.
        c.update({y, 2 * y, 3 * y}, 1.0);
    }
    // The expected rows below rely on exactly this level count, so the test stops here if the
    // series activates another number of levels.
    ASSERT_EQ(std::get<2>(c.deviationMeasure(0)), 2u);
    const auto triple = [](double a, double b, double d) {
        std::ostringstream out;
        out << "(" << std::setw(12) << a << "," << std::setw(12) << b << "," << std::setw(12) << d << ")";
        return out.str();
    };
    // Levels above the active one are capped to it, separately for each direction. With level 2
    // active, row(3) reads level 2 again and equals row(2).
    const auto row = [&](std::uint64_t j) {
        std::array<double, 3> r{};
        for (std::uint64_t i = 0; i < 3; ++i)
            r[i] = c.values(i, std::min(j, std::get<2>(c.deviationMeasure(i)))).back();
        return r;
    };
    std::string expected;
    std::uint64_t continued = 0;
    for (std::uint64_t j = 1; j < 4; ++j) {
        const auto r = row(j), previous = row(j - 1);
        // A row is expected only where it differs from the one before, which is how the repeated
        // row 3 drops out.
        if (r != previous) {
            // The indent of 23 places the triple under the first one: 9 characters for "Ramix it
            // ", 10 for the position in width 8 with the blanks on either side of the shortcut,
            // and 4 for "perm".
            expected += std::string(9 + 10 + 4, ' ') + triple(r[0], r[1], r[2]) + "\n";
            ++continued;
        }
    }
    ASSERT_EQ(continued, 2u);
    // The rows are rebuilt from the accessors with default stream precision, so they must be
    // formatted like the printed ones. All estimate rows come before the oscillation rows, and
    // levels without entries are skipped.
    std::ostringstream debugRows;
    for (std::uint64_t j = 0; j < 4; ++j)
        if (!c.estimates(0, j).empty())
            debugRows << j << " " << c.estimates(0, j).back() << " " << c.estimates(0, 4 + j).back() << "\n";
    // The oscillation of level j is stored under j in watchUntil and periods but under j + 1 in
    // windowLength, because the window applies to the level built from it.
    for (std::uint64_t j = 0; j < 4; ++j)
        if (!c.watchUntil(0, j).empty())
            debugRows << j << " " << c.watchUntil(0, j).back() << " " << c.periods(0, j).back() << " "
                      << c.windowLength(0, j + 1) << "\n";
    ASSERT_FALSE(c.watchUntil(0, 0).empty());
    ::testing::internal::CaptureStdout();
    c.printIteration();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::size_t firstEnd = out.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    const std::string first = out.substr(0, firstEnd);
    // rfind with position 0 tests for a prefix. The figures after "acc (" are left out of the
    // comparison, while the rest of the output is matched in full below.
    EXPECT_EQ(first.rfind("Ramix it      200 perm " + triple(row(0)[0], row(0)[1], row(0)[2]) + " acc (", 0), 0u)
        << first;
    EXPECT_EQ(out.substr(firstEnd + 1), expected + debugRows.str());
}

// Divergence is judged from the third check on. The same NaN is ignored as the second value and
// reported as the third, and an infinite value counts as well as a NaN.
TEST(RamixStoppingCriteriaTest, NotANumberAfterThreeChecksIsDivergence)
{
    const SettingsNode node = termination("");
    StoppingCriteria early(node);
    early.recordCheck(1);
    early.update({0, 0, 0}, 1.0);
    early.update({NAN, 0, 0}, 1.0);
    EXPECT_FALSE(early.isDiverging());

    StoppingCriteria late(node);
    late.recordCheck(1);
    late.update({0, 0, 0}, 1.0);
    late.update({1, 1, 1}, 1.0);
    EXPECT_FALSE(late.isDiverging());
    late.update({NAN, 1, 1}, 1.0);
    EXPECT_TRUE(late.isDiverging());

    StoppingCriteria huge(node);
    huge.recordCheck(1);
    // A lateral change of 1e30 against a main value of 1: a combined
    // change measure of sqrt(1e30 x 1) = 1e15.
    for (const double v : {0.0, 1.0, 1.0, 1.0, 1e30}) {
        // The huge value is in a lateral direction while the main one stays at 1, so this also
        // shows that the lateral change enters the combined measure.
        huge.update({1, v, 1}, 1.0);
    }
    EXPECT_GT(huge.toleranceHistory().back(), 1e12);
    EXPECT_TRUE(huge.isDiverging());

    StoppingCriteria infinite(node);
    infinite.recordCheck(1);
    for (const double v : {0.0, 1.0, double(INFINITY)}) {
        infinite.update({v, 1, 1}, 1.0);
    }
    EXPECT_TRUE(infinite.isDiverging());
}

// Covers the end of a run with no criterion enabled, with an iteration limit, and with refinement
// that has to finish before the tolerance may end the run.
TEST(RamixStoppingCriteriaTest, DecisionsFollowTheEnabledCriteria)
{
    {
        const SettingsNode none = termination("<use_tolerance>false</use_tolerance>");
        StoppingCriteria c(none);
        c.recordCheck(10);
        c.update({0, 0, 0}, 1.0);
        // With nothing enabled there is nothing to wait for, so the first update already ends the
        // run. Flag 2 means that neither tolerance, iteration limit nor error bound was met.
        EXPECT_TRUE(c.isReached());
        EXPECT_FALSE(c.isRefinementDue());
        EXPECT_EQ(c.stoppingFlag(), 2);
    }
    {
        const SettingsNode iterations = termination(
            "<use_tolerance>false</use_tolerance><use_iterations>true</use_iterations><iterations>10</iterations>"
            "<step>5</step>");
        StoppingCriteria c(iterations);
        c.recordCheck(10);
        std::vector<double> stops;
        // The positions run 0, 5, 10 and stop on the limit itself. The bound of four updates keeps
        // a failing criterion from looping forever, and a fourth one would show up as 15.
        for (int n = 0; n < 4 && !c.isReached(); ++n) {
            c.update({1, 1, 1}, 1.0);
            stops.push_back(c.positions(0, 0).back());
        }
        EXPECT_EQ(stops, (std::vector<double>{0, 5, 10}));
        EXPECT_EQ(c.stoppingFlag(), 1);
    }
    {
        // Two attempts after the set-up; one that adds no cells ends refinement.
        const SettingsNode refine = termination("<refinements>2</refinements><tolerance>1e-6</tolerance>");
        StoppingCriteria c(refine);
        // This first count of 100 is the set-up and does not use up one of the two attempts.
        c.recordCheck(100);
        for (int n = 0; n < 6; ++n) {
            c.update({1, 1, 1}, 1.0);
        }
        EXPECT_EQ(c.toleranceHistory().back(), 0.0);
        EXPECT_FALSE(c.isReached());  // refinement is not over
        EXPECT_TRUE(c.isRefinementDue());
        c.recordCheck(150);
        // The mark is the position of the latest check, 5 after six updates, and it moves because
        // the cells grew from 100 to 150.
        EXPECT_EQ(c.refinementMark(), 5u);
        EXPECT_FALSE(c.isRefinementDue());  // cool-down
        c.update({1, 1, 1}, 1.0);
        EXPECT_EQ(c.toleranceHistory().back(), 1.0);  // measures held after a refinement
        // These bring the position to 9, four checks past the mark. The cool-down is then over and
        // the constant series has a change of zero again.
        for (int n = 0; n < 3; ++n) {
            c.update({1, 1, 1}, 1.0);
        }
        EXPECT_TRUE(c.isRefinementDue());
        c.recordCheck(150);
        EXPECT_EQ(c.refinementMark(), 5u);  // no change, no new mark
        EXPECT_FALSE(c.isRefinementDue());
        // The tolerance was met all along. Only the end of refinement lets it stop the run, now
        // with flag 0.
        EXPECT_TRUE(c.isReached());
        EXPECT_EQ(c.stoppingFlag(), 0);
    }
}

// Refinement is due once a criterion comes within its limit raised to
// "lower" (0.75), or within the default limit raised so, however tight the
// limit is set; the run-time and error-bound criteria end the run as well.
TEST(RamixStoppingCriteriaTest, EachCriterionDecidesRefinementAndStop)
{
    // One check back and a cool-down of one let the second value yield a real change measure. The
    // limit 1e-8 is far out of reach, so refinement can become due only through the default limit.
    const std::string nearTolerance =
        "<use_lateral>false</use_lateral><checks>1</checks><cooldown>1</cooldown><tolerance>1e-8</tolerance>";
    const std::string iterations =
        "<use_tolerance>false</use_tolerance><use_iterations>true</use_iterations><iterations>10</iterations>";
    const std::string time = "<use_tolerance>false</use_tolerance><use_time>true</use_time>";
    // The bound of 2 lies above the value 1 that the measure holds during the first checks, so the
    // criterion is met without a converged series. For refinement, 2^0.75 = 1.68 is still above 1.
    const std::string error = "<use_tolerance>false</use_tolerance><use_error>true</use_error><error>2</error>";
    const struct
    {
        const char* what;
        std::string settings;
        std::vector<double> values;
        bool reached, due;
        // The flag names the criterion that is met, even if the run goes on: the refining
        // error-bound case expects 3 with reached false. Running out of time has no flag of its
        // own and gives 2, and it ends the run although a refinement is outstanding.
        int flag;
    } cases[] = {
        // A change of 0.0009 is within 0.0001^0.75 = 0.001, not within 1e-8^0.75.
        {"change 0.0009", nearTolerance + "<refinements>1</refinements>", {1 - 0.0009, 1}, false, true, 2},
        {"change 0.0011", nearTolerance + "<refinements>1</refinements>", {1 - 0.0011, 1}, false, false, 2},
        // Positions 0 to 6, then 7 = trunc(10 x 0.75).
        {"position 6", iterations + "<refinements>1</refinements>", std::vector<double>(7, 1.0), false, false, 2},
        {"position 7", iterations + "<refinements>1</refinements>", std::vector<double>(8, 1.0), false, true, 2},
        {"no time left", time + "<time>0</time><refinements>1</refinements>", {1, 1, 1}, true, true, 2},
        {"time left", time + "<time>1000</time><refinements>1</refinements>", {1, 1, 1}, false, false, 2},
        // The held deviation measure of 1 is within the bound 2 and 2^0.75.
        {"error bound", error, {1}, true, false, 3},
        {"error bound, refining", error + "<refinements>1</refinements>", {1, 1, 1}, false, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SettingsNode node = termination(c.settings);
        StoppingCriteria criteria(node);
        criteria.recordCheck(100);
        for (const double v : c.values) {
            criteria.update({v, v, v}, 1.0);
        }
        EXPECT_EQ(criteria.isReached(), c.reached);
        EXPECT_EQ(criteria.isRefinementDue(), c.due);
        EXPECT_EQ(criteria.stoppingFlag(), c.flag);
    }
}

// Leaving out the quantity's name is accepted here, whereas an unknown name is refused by the
// constructor.
TEST(RamixStoppingCriteriaTest, AMissingSectionRunsOnTheDefaults)
{
    // Only the tolerance criterion, no refinement, an unnamed quantity.
    ::testing::internal::CaptureStdout();
    StoppingCriteria c(SettingsNode::emptyNode());
    c.recordCheck(8);
    c.update({0, 0, 0}, 1.0);
    EXPECT_FALSE(c.isReached());
    EXPECT_FALSE(c.isRefinementDue());
    // Three equal values are needed to leave the jump from 0 to 2 behind: at position 3 the change
    // is taken against position 1, |2 - 2| / 2 = 0.
    for (int n = 0; n < 3; ++n) {
        c.update({2, 2, 2}, 1.0);
    }
    EXPECT_EQ(c.positions(0, 0).back(), 3.0);
    EXPECT_TRUE(c.isReached());
    EXPECT_EQ(c.stoppingFlag(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(RamixStoppingCriteriaTest, ConsoleLinesAndHistoryMatchTheirFormats)
{
    // The history is appended to its file, so a leftover from an earlier run would break the exact
    // comparison at the end.
    std::filesystem::remove("history.txt");
    const SettingsNode node = termination("<verbose>true</verbose><filename>history.txt</filename>");
    ::testing::internal::CaptureStdout();
    {
        StoppingCriteria c(node);
        c.recordCheck(100);
        c.update({0, 0, 0}, 1.0);
        c.printRefinement();
        c.printIteration();
        for (int n = 0; n < 3; ++n) {
            c.update({2e-12, 1e-12, 5e-13}, 1.0);
        }
        c.printIteration();
        c.recordCheck(150);
        // The growth is relative to the new count: (150 - 100) / 150 = 0.333333, not 0.5.
        c.printRefinement();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string zeros = "(           0,           0,           0)";
    const std::string ones = "(           1,           1,           1)";
    // The two caption lines come from the constructor, which is why capturing starts before it.
    // The first iteration line shows the held measures of 1, and both progress lines expect 0
    // percent, also the one whose measures are zero.
    EXPECT_EQ(out, "###PROGRESS### xCaption Iterations\n"
                   "###PROGRESS### yCaption Permeability [m^2]\n"
                   "Ramix rf        0 cells        100\n"
                   "Ramix it        0 perm " + zeros + " tol " + ones + "\n"
                   "###PROGRESS### 0 0 0\n"
                   "Ramix it        3 perm (       2e-12,       1e-12,       5e-13) tol " + zeros + "\n"
                   "###PROGRESS### 0 3 2e-12\n"
                   "Ramix rf        1 cells        150 growth 0.333333\n");
    // The file exists only after the scope above has destroyed the object. It holds the main
    // direction alone; the single inflection entry is the seed, and the period is 0 as nothing
    // oscillated.
    EXPECT_EQ(readFile("history.txt"), "ConvergenceNames  Iterations,Permeability [m^2]\n"
                                       "ConvergenceSteps  0,1,2,3\n"
                                       "ConvergenceValues 0,2e-12,2e-12,2e-12\n"
                                       "InflectionsNames  Iterations,Permeability [m^2]\n"
                                       "InflectionsSteps  0\n"
                                       "InflectionsValues 0\n"
                                       "PhysicalEstimatedPermeability 2e-12\n"
                                       "OscillationPeriodLength 0\n");
}

// With the error bound as the enabled criterion, the line is labelled "acc" instead of "tol". No
// captions are expected because the constructor ran before capturing began.
TEST(RamixStoppingCriteriaTest, ErrorBoundLinesAndProgressPercentages)
{
    const SettingsNode node = termination("<use_error>true</use_error><use_tolerance>false</use_tolerance>"
                                          "<error>0.01</error><verbose>true</verbose><shortcut>dp</shortcut>");
    StoppingCriteria c(node);
    c.recordCheck(8);
    c.update({0, 0, 0}, 1.0);
    // In a run the balance loops have left the stream left-adjusted.
    std::cout << std::left;
    ::testing::internal::CaptureStdout();
    // The numbers are expected right-aligned although the stream was left-adjusted, so printing
    // must set the alignment itself.
    c.printIteration();
    for (int n = 0; n < 3; ++n) {
        // The second argument scales the values: 4 x 0.5 gives the 2 expected in the line below.
        c.update({4, 4, 4}, 0.5);
    }
    c.printIteration();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string zeros = "(           0,           0,           0)";
    const std::string twos = "(           2,           2,           2)";
    EXPECT_EQ(out, "Ramix it        0 dp " + zeros + " acc (           1,           1,           1)\n"
                   "###PROGRESS### 0 0 0\n"
                   "Ramix it        3 dp " + twos + " acc " + zeros + "\n"
                   "###PROGRESS### 0 3 2\n");
}

// Percentages of the progress line after a second check (one check back,
// no cool-down, the main direction alone): a tolerance measure |2 - 1| / 2
// equal to the tolerance 0.5 reads 100, a smaller one is capped at 100, a
// larger one reads ln 0.75 / ln 0.5, truncated. A position of a million is
// plain in the iteration line and in exponent form in the progress line.
TEST(RamixStoppingCriteriaTest, ProgressPercentageIsCappedAndPositionsKeepTheirForms)
{
    const std::string base = "<verbose>true</verbose><checks>1</checks><cooldown>1</cooldown>"
                             "<use_lateral>false</use_lateral><tolerance>0.5</tolerance>";
    const struct {
        std::string settings;
        double second;
        std::string position;
        std::string progress;
    } cases[] = {
        {base, 2.0, "       1", "###PROGRESS### 100 1 2"},
        {base, 1.6, "       1", "###PROGRESS### 100 1 1.6"},
        {base, 4.0, "       1", "###PROGRESS### 41 1 4"},
        {base + "<use_tolerance>false</use_tolerance><use_iterations>true</use_iterations>"
                "<iterations>2000000</iterations><step>1000000</step>",
         2.0, " 1000000", "###PROGRESS### 50 1e+06 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings + " " + std::to_string(c.second));
        ::testing::internal::CaptureStdout();
        // The settings node is a temporary that is gone after this statement, so the object must
        // not refer back to it later.
        StoppingCriteria criteria(termination(c.settings));
        criteria.update({1, 1, 1}, 1.0);
        criteria.update({c.second, c.second, c.second}, 1.0);
        // Drops the captions printed by the constructor. Google Test allows one capture of stdout
        // at a time, so this one has to end before the next begins.
        std::ignore = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        criteria.printIteration();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("Ramix it " + c.position + " perm (", 0), 0u) << out;
        const std::size_t end = out.find('\n');
        ASSERT_NE(end, std::string::npos) << out;
        // Nothing but the progress line may follow, so no rows of higher levels appear after two
        // checks.
        EXPECT_EQ(out.substr(end + 1), c.progress + "\n");
    }
}

// Bad settings must fail in the constructor, before any update can use them as an index or a
// spacing. Comparing the whole of error.txt also requires each error to replace the previous
// message.
TEST(RamixStoppingCriteriaTest, RefusesSettingsThatWouldHangOrOverrun)
{
    ::testing::internal::CaptureStdout();
    for (const auto& [extra, message] : std::initializer_list<std::pair<const char*, const char*>>{
             {"<dir>3</dir>", "The termination direction must be 0, 1 or 2, not 3"},
             {"<delta>0</delta>", "The termination sample spacing (delta) must not be zero"}}) {
        const SettingsNode node = termination(extra);
        EXPECT_THROW(StoppingCriteria{node}, FatalError);
        EXPECT_EQ(readFile("error.txt"), message);
    }
    const SettingsNode unnamed("termination", "<name>Porosity</name>");
    EXPECT_THROW(StoppingCriteria{unnamed}, FatalError);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("error.txt"),
              "The termination quantity must be Permeability, MeanVelocity or PressureDrop, not \"Porosity\"");
}

// A history that cannot be written costs a warning and not the run. The warning is raised as the
// object is destroyed, so the capture has to span the inner scope; the console text has a prefix
// and an exclamation mark that the file lacks.
TEST(RamixStoppingCriteriaTest, FailedHistoryAppendWarns)
{
    std::filesystem::remove("warning.txt");
    const SettingsNode node = termination("<filename>no/such/folder/results.txt</filename>");
    ::testing::internal::CaptureStdout();
    {
        StoppingCriteria c(node);
        c.recordCheck(1);
        c.update({1, 1, 1}, 1.0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: Could not append the convergence history to no/such/folder/results.txt!\n");
    EXPECT_EQ(readFile("warning.txt"), "Could not append the convergence history to no/such/folder/results.txt\n");
}

// The object has data and a file name, so a normal end of scope would write the history. Here it
// is destroyed by the exception leaving the try block, and the file must not appear.
TEST(RamixStoppingCriteriaTest, NoHistoryIsAppendedWhileAFatalErrorUnwinds)
{
    std::filesystem::remove("unwound.txt");
    const SettingsNode node = termination("<filename>unwound.txt</filename>");
    try {
        StoppingCriteria c(node);
        c.recordCheck(1);
        c.update({1, 1, 1}, 1.0);
        throw FatalError("stop");
    } catch (const FatalError&) {
    }
    EXPECT_FALSE(std::filesystem::exists("unwound.txt"));
}

}  // namespace
}  // namespace tessaro::Ramix
