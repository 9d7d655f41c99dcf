/*
 * Checks the macroscopic load that an elasticity deck prescribes: its values over time, its
 * scaling between time steps and the coordinate system it is given in. The tests build small decks
 * from path and text pairs, turn them into a KeywordsElasticity and compare its answers with
 * numbers worked out by hand. Faulty decks are built without complaint, and the error is expected
 * from the later call that needs the bad value, so the exact message can be compared there. Loads
 * have six components, or nine as a row-major 3x3 tensor when the deformation is Large.
 */
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/input/tests/DeckBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace tessaro::fft {
namespace {

using testing::DeckBuilder;
using testing::QuietStdout;

// Fills in the required keys first and then applies the entries, so a test names just the keys it
// is about and an empty list is a valid deck. The QuietStdout object lives until the result has
// been constructed, which covers whatever the constructor prints. The deck itself is gone once
// this returns.
KeywordsElasticity table(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    DeckBuilder deck;
    deck.withRequiredKeys().set(entries);
    QuietStdout quiet;
    return KeywordsElasticity(deck.root());
}

// Turns an expected failure into a string that EXPECT_EQ can compare whole. A call that does not
// throw gives "(no error)", which shows up as a mismatch instead of passing unnoticed. Other
// exception types are not caught here and fail the test through the framework.
std::string fatalMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(MacroscopicLoad, TheFormulationPicksTheLoad)
{
    double load[9];
    const auto at = [&](const KeywordsElasticity& t, double time) {
        // The buffer is shared by the calls, so it is refilled with -7 beforehand: a component
        // that getMacroscopicLoad leaves unwritten then shows as -7 and not as a plausible value
        // of the call before.
        std::fill(load, load + 9, -7.0);
        t.getMacroscopicLoad(time, load, false);
        return std::vector<double>(load, load + t.getLoadSize());
    };
    const KeywordsElasticity zeroLarge = table({{"input/Solution/TypeOfDeformation", "Large"}});
    // The unloaded state of a Large deformation is the identity, as the load is then a deformation
    // gradient; the six-component load of the default table is zero instead.
    EXPECT_EQ(at(zeroLarge, 0), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(at(table({}), 0), (std::vector<double>(6, 0.0)));
    // Both lists are given, in opposite order, so the result tells which was read: without a load
    // type word in the entries this formulation takes the strain.
    const KeywordsElasticity polarization = table({{"input/Solution/PrimaryUnknown", "PolarizationEigenstrain"},
                                                   {"input/Solution/MacroscopicStrainStressType", "Constant"},
                                                   {"input/Solution/MacroscopicStrain", "1,2,3,4,5,6"},
                                                   {"input/Solution/MacroscopicStress", "6,5,4,3,2,1"}});
    EXPECT_EQ(at(polarization, 0), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // The same formulation with its own load type key set to Stress reads the stress list. The
    // key's name ends in the formulation's name, unlike the one used for the strain and stress
    // formulations below.
    const KeywordsElasticity eigenstrain = table({{"input/Solution/PrimaryUnknown", "PolarizationEigenstrain"},
                                                  {"input/Solution/TypeOfMacroscopicLoadPolarizationEigenstrain", "Stress"},
                                                  {"input/Solution/MacroscopicStrainStressType", "Constant"},
                                                  {"input/Solution/MacroscopicStress", "6,5,4,3,2,1"}});
    EXPECT_EQ(at(eigenstrain, 0), (std::vector<double>{6, 5, 4, 3, 2, 1}));
    const KeywordsElasticity bogus = table({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Shear"},
                                            {"input/Solution/MacroscopicStrainStressType", "Constant"}});
    // The three methods called below open their messages differently but share this ending, which
    // names the key, the word found and the words accepted.
    const std::string words = " (input/Solution/TypeOfMacroscopicLoadStrainStress is \"Shear\"; the formulation Strain "
                              "takes one of: Strain, Stress, Mixed, with this letter case)";
    EXPECT_EQ(fatalMessage([&] { at(bogus, 0); }),
              "The load type \"Shear\" of input/Solution/TypeOfMacroscopicLoadStrainStress gives no macroscopic load "
              "of the formulation Strain" + words);
    EXPECT_EQ(fatalMessage([&] { bogus.getMacroscopicLoadIncrement(); }), "Unknown problem formulation Strain" + words);
    EXPECT_EQ(fatalMessage([&] { bogus.checkLoadTypeWord(); }), "Unknown problem formulation Strain" + words);
    // The two numbers are not padded with zeros: a constant load must list all six components.
    const KeywordsElasticity shortList = table({{"input/Solution/MacroscopicStrainStressType", "Constant"},
                                                {"input/Solution/MacroscopicStrain", "1,2"}});
    EXPECT_EQ(fatalMessage([&] { at(shortList, 0); }), "input/Solution/MacroscopicStrain needs 6 numbers, found 2");
    const KeywordsElasticity emptyTable = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                                 {"input/Solution/TimeStepType", "Constant"}});
    EXPECT_EQ(fatalMessage([&] { at(emptyTable, 0); }), "input/Solution/MacroscopicStrainValues holds no load rows");
    // A row is a time followed by six components. A single row answers for its own time, 1, but
    // there is no pair of rows around 0.5 to interpolate between, and the load is not held
    // constant outside the table.
    const KeywordsElasticity oneRow = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                             {"input/Solution/TimeStepType", "Constant"},
                                             {"input/Solution/MacroscopicStrainValues", "1,0.5,0,0,0,0,0"}});
    EXPECT_EQ(at(oneRow, 1)[0], 0.5);
    EXPECT_EQ(fatalMessage([&] { at(oneRow, 0.5); }), "input/Solution/MacroscopicStrainValues do not cover the time steps!");
    // Equal consecutive times: the later row holds at that time, either side
    // interpolates against its own neighbour.
    const KeywordsElasticity jumps = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                            {"input/Solution/TimeStepType", "Constant"},
                                            {"input/Solution/MacroscopicStrainValues",
                                             "0,0.5,0,0,0,0,0;0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;1,0.03,0,0,0,0,0;"
                                             "2,0.05,0,0,0,0,0;2,0.07,0,0,0,0,0"}});
    // Time 0.5 lies between the second row of time 0 and the first of time 1: (0 + 0.01) / 2 =
    // 0.005. Time 1.5 lies between the second row of time 1 and the first of time 2: (0.03 + 0.05)
    // / 2 = 0.04.
    const std::pair<double, double> rows[] = {{0, 0}, {0.5, 0.005}, {1, 0.03}, {1.5, 0.04}, {2, 0.07}};
    for (const auto& [time, expected] : rows)
        EXPECT_DOUBLE_EQ(at(jumps, time)[0], expected) << time;
    // Unsorted: the first pair that brackets the time, not the last row before it.
    const KeywordsElasticity unsorted = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                               {"input/Solution/TimeStepType", "Constant"},
                                               {"input/Solution/MacroscopicStrainValues",
                                                "0,0,0,0,0,0,0;2,0.02,0,0,0,0,0;1,0.05,0,0,0,0,0;3,0.06,0,0,0,0,0"}});
    // The pair from time 0 to 2 brackets 1.5 and gives 0.02 * 1.5 / 2 = 0.015, although a row for
    // time 1 follows. For 2.5 the first bracketing pair runs from time 1 to 3: 0.05 + 0.75 * 0.01
    // = 0.0575.
    EXPECT_DOUBLE_EQ(at(unsorted, 1.5)[0], 0.015);
    EXPECT_DOUBLE_EQ(at(unsorted, 2.5)[0], 0.0575);
}

TEST(MacroscopicLoad, LoadCasesNormsAndFactors)
{
    const KeywordsElasticity gradient = table({{"input/Solution/TypeOfDeformation", "Large"},
                                               {"input/Solution/MacroscopicStrainStressType", "Constant"}});
    double load[9];
    // Case 5 adds a shear to the identity, with 0.005 in both off-diagonal places 1 and 3, so the
    // tensor stays symmetric.
    gradient.getLoadCaseLoad(5, 0, load);
    EXPECT_EQ(std::vector<double>(load, load + 9), (std::vector<double>{1, 0.005, 0, 0.005, 1, 0, 0, 0, 1}));
    // The norm is taken over all nine components, so the unloaded gradient has sqrt(1 + 1 + 1) and
    // not zero.
    EXPECT_DOUBLE_EQ(gradient.getMacroscopicLoadNorm(0), std::sqrt(3.0));

    const KeywordsElasticity strain = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                             {"input/Solution/TimeStepType", "Constant"},
                                             {"input/Solution/MacroscopicStrainValues",
                                              "0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.02,0,0,0,0,0;3,0.02,0.01,0,0,0,0"}});
    double f[6];
    // 0.02 at time 2 over 0.01 at time 1 gives 2. The factor goes to all six components, including
    // those whose load is zero and which have no ratio of their own.
    strain.getLoadScalingFactors(2, 1, f);
    EXPECT_EQ(std::vector<double>(f, f + 6), std::vector<double>(6, 2.0));
    // (0.02, 0.01) against (0.01, 0): not consistent, the norms' ratio.
    strain.getLoadScalingFactors(3, 1, f);
    EXPECT_DOUBLE_EQ(f[0], std::sqrt(0.0005) / 0.01);
    EXPECT_DOUBLE_EQ(f[3], f[0]);
    // Extrapolation measures both loads from the one at the third time: (0.02 - 0) / (0.01 - 0) =
    // 2.
    strain.getLoadExtrapolationFactors(2, 1, 0, f);
    EXPECT_EQ(std::vector<double>(f, f + 6), std::vector<double>(6, 2.0));
    strain.getLoadScalingFactors(1, 0, f);  // no load at t2: all 1
    EXPECT_EQ(std::vector<double>(f, f + 6), std::vector<double>(6, 1.0));
    strain.getLoadCaseLoad(0, 1, f);
    // The table holds 0.01 at time 1, and load case 0 adds 0.01 to the first component.
    EXPECT_DOUBLE_EQ(f[0], 0.02);

    // A temperature change scales the factors by its own ratio; one that
    // stands still from t3 to t2 leaves the extrapolation unscaled.
    const auto heated = [](const char* temperatures) {
        return table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                      {"input/Solution/TimeStepType", "Constant"},
                      {"input/Solution/MacroscopicStrainValues", "0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.02,0,0,0,0,0"},
                      {"input/Solution/MacroscopicTemperatureChangeValues", temperatures}});
    };
    const KeywordsElasticity rising = heated("0,1;1,2;2,4");
    // The strain ratio 2 times the temperature ratio 4 / 2 gives 4.
    rising.getLoadScalingFactors(2, 1, f);
    EXPECT_EQ(std::vector<double>(f, f + 6), std::vector<double>(6, 4.0));
    // Here the temperature counts from its value at the third time, (4 - 1) / (2 - 1) = 3, which
    // multiplies the strain's factor 2 to 6.
    rising.getLoadExtrapolationFactors(2, 1, 0, f);
    EXPECT_EQ(std::vector<double>(f, f + 6), std::vector<double>(6, 6.0));
    const KeywordsElasticity resting = heated("0,1;1,1;2,3");
    // The temperature is 1 at both earlier times, so its ratio would divide by 1 - 1 = 0; the
    // strain's factor 2 remains.
    resting.getLoadExtrapolationFactors(2, 1, 0, f);
    EXPECT_EQ(std::vector<double>(f, f + 6), std::vector<double>(6, 2.0));
}

TEST(MacroscopicLoad, IncrementalStrainAndItsLimits)
{
    // The last row lies beyond the last time step. Interpolating at 3.5 would mix in its -1 and
    // give -0.485, so the checks below would notice if it were used.
    const KeywordsElasticity steps = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                            {"input/Solution/TimeStepType", "UserDefined"},
                                            {"input/Solution/TimeSteps", "0 1 2 3"},
                                            {"input/Solution/MacroscopicStrainValues",
                                             "0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;3,0.03,0,0,0,0,0;4,-1,0,0,0,0,0"}});
    double load[6] = {};
    steps.getMacroscopicLoad(3.0, load, true);
    // With the last argument true, the strain is taken relative to the length at the previous
    // step: the table gives 0.03 at time 3 and 0.02 at time 2, hence 1.03 / 1.02 - 1.
    EXPECT_NEAR(load[0], 1.03 / 1.02 - 1.0, 1e-14);
    // Past the last step: the last step's increment.
    steps.getMacroscopicLoad(3.5, load, true);
    EXPECT_NEAR(load[0], 1.03 / 1.02 - 1.0, 1e-14);
    // Not after the first step: the interpolated load as it stands.
    const double first = steps.getTime(1);
    double plain[6] = {};
    steps.getMacroscopicLoad(first, plain, false);
    steps.getMacroscopicLoad(first, load, true);
    EXPECT_EQ(std::vector<double>(load, load + 6), std::vector<double>(plain, plain + 6)) << "at " << first;

    // The step to time 2 starts from a strain of -1, where the divisor 1 + strain is zero. It must
    // end in an error and not in an infinite load.
    const KeywordsElasticity minusOne = table({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                               {"input/Solution/TimeStepType", "UserDefined"},
                                               {"input/Solution/TimeSteps", "0 1 2"},
                                               {"input/Solution/MacroscopicStrainValues",
                                                "0,0,0,0,0,0,0;1,-1,0,0,0,0,0;2,0,0,0,0,0,0"}});
    EXPECT_EQ(fatalMessage([&] { minusOne.getMacroscopicLoad(2.0, load, true); }),
              "input/Solution/MacroscopicStrainValues holds a strain of -1, which has no relative increment");
}

TEST(MacroscopicLoad, LoadCoordinateSystem)
{
    // Both are 9x9 matrices in row-major order acting on a tensor flattened as 3 * i + j. P picks
    // the strain-controlled part and Q the rest, so together they make up the identity. They are
    // reused without clearing, so a call must write every entry.
    std::array<double, 81> P{}, Q{};
    const KeywordsElasticity identity = table({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"},
                                               {"input/Solution/StrainList", "XX"}});
    identity.transformLoadCoordinateSystem(P.data(), Q.data());
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            // XX is flattened index 0, so P holds a single 1 there and Q the other eight diagonal
            // places.
            EXPECT_EQ(P[std::size_t(9 * r + c)], r == c && r == 0 ? 1.0 : 0.0);
            EXPECT_EQ(Q[std::size_t(9 * r + c)], r == c && r != 0 ? 1.0 : 0.0);
        }
    const double M[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double out[9];
    identity.toCoordinateSystem(M, out);
    EXPECT_EQ(std::vector<double>(out, out + 9), std::vector<double>(M, M + 9));

    const KeywordsElasticity rotated = table({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"},
                                              {"input/Solution/StrainList", "XX"},
                                              {"input/Solution/CoordinateSystem", "0,1,0,-1,0,0,0,0,1"}});
    rotated.transformLoadCoordinateSystem(P.data(), Q.data());
    for (std::size_t i = 0; i < 81; ++i) {
        // Row 0 of the system is (0, 1, 0), so the listed XX is the global YY: flattened index 4,
        // and entry 9 * 4 + 4 = 40 of P.
        EXPECT_NEAR(P[i], i == 40 ? 1.0 : 0.0, 1e-15) << i;
        const bool diagonal = i % 10 == 0;
        EXPECT_NEAR(P[i] + Q[i], diagonal ? 1.0 : 0.0, 1e-15) << i;
    }
    const double xx[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    rotated.toCoordinateSystem(xx, out);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(out[i], i == 4 ? 1.0 : 0.0, 1e-15);
    // The column-major variant must give the same tensor as the row-major one, with just the
    // storage order changed. M is not symmetric, so a mixed-up order would show.
    double transposed[9], outT[9], expected[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            transposed[3 * j + i] = M[3 * i + j];
    rotated.toCoordinateSystem(M, expected);
    rotated.toCoordinateSystemColumnMajor(transposed, outT);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(outT[3 * j + i], expected[3 * i + j]);

    // Without the Mixed type and a strain list, all components are strain-controlled: P is the
    // identity even in a rotated system, and Q vanishes.
    const KeywordsElasticity all = table({{"input/Solution/CoordinateSystem", "0,1,0,-1,0,0,0,0,1"}});
    all.transformLoadCoordinateSystem(P.data(), Q.data());
    for (std::size_t i = 0; i < 81; ++i) {
        EXPECT_NEAR(P[i], i % 10 == 0 ? 1.0 : 0.0, 1e-15);
        EXPECT_NEAR(Q[i], 0.0, 1e-15);
    }
    // A skew system of unit rows tells the rows of A from its columns and
    // the inverse from the transpose: P is built from row 0 = (0.6, 0.8, 0),
    // and with B = A^-1 = ((5/3, -4/3, 0), (0, 1, 0), (0, 0, 1)) the tensor
    // becomes B^T M B.
    const double sheared[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const KeywordsElasticity skew = table({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"},
                                           {"input/Solution/StrainList", "XX"},
                                           {"input/Solution/CoordinateSystem", "0.6,0.8,0,0,1,0,0,0,1"}});
    skew.transformLoadCoordinateSystem(P.data(), Q.data());
    // P is the fourfold product of row 0, so P[0] = 0.6^4 = 0.1296. Built from column 0, which is
    // (0.6, 0, 0), it would have no other nonzero entry.
    const double r[3] = {0.6, 0.8, 0.0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    EXPECT_NEAR(P[std::size_t(27 * i + 9 * j + 3 * k + l)], r[i] * r[j] * r[k] * r[l], 1e-15)
                        << i << j << k << l;
    skew.toCoordinateSystem(sheared, out);
    // Worked by hand from B^T M B: the first entry is (5/3)^2 * 1 = 25/9, the second 5/3 * (1 *
    // (-4/3) + 2 * 1) = 10/9.
    const double skewed[9] = {25.0 / 9, 10.0 / 9, 5, 40.0 / 9, -11.0 / 9, 2, 35.0 / 3, -4.0 / 3, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(out[i], skewed[i], 1e-13) << i;

    // The first two rows are equal, so the matrix has no inverse.
    const KeywordsElasticity singular = table({{"input/Solution/CoordinateSystem", "1,0,0,1,0,0,0,0,1"}});
    EXPECT_EQ(fatalMessage([&] { singular.toCoordinateSystem(M, out); }),
              "input/Solution/CoordinateSystem is singular: its rows must span the space");
}

}  // namespace
}  // namespace tessaro::fft
