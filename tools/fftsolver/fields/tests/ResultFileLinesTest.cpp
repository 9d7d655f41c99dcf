/*
 * Pins, as exact text, the lines that the VoigtMatrix writers put into a stream: the parameter
 * block of one load step, the averages of a step, matrix and tensor rows, surface forces and cost
 * counters. The load step tests go through blockOf, which turns a list of deck entries into
 * keywords and returns the written block, so each case states only what differs from the base
 * deck. The averages tests fill a StepAverages by hand and need no deck. Since whole strings are
 * compared, the order of lines, the number format and the spacing are part of what is held fixed.
 */
#include "tools/fftsolver/tensors/VoigtMatrix.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/input/tests/DeckBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tessaro::fft {
namespace {

using testing::DeckBuilder;
using testing::QuietStdout;
using Entries = std::initializer_list<std::pair<const char*, const char*>>;

// The block of a deck with the required keys, "Strain" formulation, no
// effective matrix unless the entries ask for it.
std::string blockOf(Entries entries, int step = 0)
{
    // The caller's entries are set last, so a test that passes
    // "Postprocessing/WriteEffectiveMatrix" as "1" replaces the "0" set just before. The reverse
    // order would switch the matrix off for every test.
    DeckBuilder deck;
    deck.withRequiredKeys().set({{"Postprocessing/WriteEffectiveMatrix", "0"}}).set(entries);
    QuietStdout quiet;
    const KeywordsElasticity keywords(deck.root());
    std::ostringstream out;
    // Ten significant digits here, whereas the averages tests below leave their streams at the
    // default six, which is why those expect 1.73205 for the root of 3.
    out.precision(10);
    VoigtMatrix::writeLoadStepParameters(out, keywords, step);
    return out.str();
}

// The appended newline anchors the end of the line, so "StressXX 0" does not match a line
// "StressXX 0.5". The start is not anchored: a match may begin in the middle of a line, so callers
// pass the line from its first word.
bool has(const std::string& text, const std::string& line)
{
    return text.find(line + "\n") != std::string::npos;
}

// The six components come in the order XX, YY, ZZ, YZ, XZ, XY, which the value lists of the deck
// share. This is a plain character pointer, so one operand of a concatenation has to be a
// std::string, as in the tests that put lines before or after it.
const char* const kZeroLoad = "Parameter:Scalar:StrainXX 0\nParameter:Scalar:StrainYY 0\nParameter:Scalar:StrainZZ 0\n"
                              "Parameter:Scalar:StrainYZ 0\nParameter:Scalar:StrainXZ 0\nParameter:Scalar:StrainXY 0\n";

// With no entries the block has no time, temperature, axis or homogenisation line; the later tests
// add these one at a time around the same six lines.
TEST(LoadStepParameters, DefaultsWriteOnlyTheLoadLines)
{
    EXPECT_EQ(blockOf({}), kZeroLoad);
}

TEST(LoadStepParameters, AxesOnlyForARotatedSystemOfTheStrainStressAndLargeFormulations)
{
    // The nine numbers are the three axes one after the other, X first. The identity is not a
    // rotation, so nothing is written for it.
    EXPECT_EQ(blockOf({{"input/Solution/CoordinateSystem", "1,0,0,0,1,0,0,0,1"}}), kZeroLoad);
    // Any coefficient off the identity writes all three lines.
    const std::string turned = blockOf({{"input/Solution/CoordinateSystem", "0,1,0,-1,0,0,0,0,1"}});
    // Cutting at the first scalar line leaves just what stands before the loads, so this checks
    // the place of the axis lines as well as their text.
    EXPECT_EQ(turned.substr(0, turned.find("Parameter:Scalar")),
              "Parameter:Vector:CoordinateAxisX 0,1,0\nParameter:Vector:CoordinateAxisY -1,0,0\n"
              "Parameter:Vector:CoordinateAxisZ 0,0,1\n");
    // The deviation of 1e-9 sits in the Y axis, yet the line looked for is that of the Z axis,
    // which is still 0,0,1. It shows that the three lines are written together, not one by one as
    // each axis differs, and that so small a deviation already counts.
    EXPECT_TRUE(has(blockOf({{"input/Solution/CoordinateSystem", "1,0,0,0,1,1e-9,0,0,1"}}),
                    "Parameter:Vector:CoordinateAxisZ 0,0,1"));
    EXPECT_TRUE(has(blockOf({{"input/Solution/PrimaryUnknown", "Stress"},
                             {"input/Solution/CoordinateSystem", "0,1,0,-1,0,0,0,0,1"}}),
                    "Parameter:Vector:CoordinateAxisX 0,1,0"));
    // The same quarter turn that gives axis lines above gives none for these two load types.
    for (const char* type : {"Polarization", "Eigenstrain"}) {
        const std::string text = blockOf({{"input/Solution/PrimaryUnknown", "PolarizationEigenstrain"},
                                          {"input/Solution/TypeOfMacroscopicLoadPolarizationEigenstrain", type},
                                          {"input/Solution/CoordinateSystem", "0,1,0,-1,0,0,0,0,1"}});
        EXPECT_EQ(text.find("CoordinateAxis"), std::string::npos) << type;
        // Finding a load line under the name of the type rules out that the axis lines are missing
        // merely because the block is empty.
        EXPECT_TRUE(has(text, std::string("Parameter:Scalar:") + type + "XY 0")) << text;
    }
}

TEST(LoadStepParameters, TimeAndTemperatureLines)
{
    // Entries is an initializer_list, which only refers to its elements. Their array lives as long
    // as this variable, so the list can be used again in the lambda further down. The steps count
    // from zero: step 0 is time -1, step 1 is 2.5 and step 2 is 12.
    const Entries steps{{"input/Solution/TimeStepType", "UserDefined"}, {"input/Solution/TimeSteps", "-1,2.5,12"}};
    EXPECT_EQ(blockOf(steps, 1), std::string("Parameter:Scalar:Time 2.5\n") + kZeroLoad);

    // Constant 0 and "Zero" write no temperature line; constant 5 does.
    EXPECT_EQ(blockOf({{"input/Solution/MacroscopicStrainStressType", "Constant"}}), kZeroLoad);
    EXPECT_EQ(blockOf({{"input/Solution/MacroscopicStrainStressType", "Zero"},
                       {"input/Solution/MacroscopicTemperatureChange", "5"}}),
              kZeroLoad);
    // The temperature line stands before the load lines, in the same place as the time line above.
    EXPECT_EQ(blockOf({{"input/Solution/MacroscopicStrainStressType", "Constant"},
                       {"input/Solution/MacroscopicTemperatureChange", "5"}}),
              std::string("Parameter:Scalar:TemperatureChange 5\n") + kZeroLoad);

    // Interpolated over the table and held at its ends.
    const auto interpolated = [&](const char* table, int step) {
        DeckBuilder deck;
        // Rows of a table are separated by semicolons and begin with the time. A strain row thus
        // has seven numbers, a temperature row two. The strain rows at -1 and 12 span all three
        // step times and are zero throughout, so only the temperature varies.
        deck.withRequiredKeys().set({{"Postprocessing/WriteEffectiveMatrix", "0"},
                                     {"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                     {"input/Solution/MacroscopicStrainValues", "-1,0,0,0,0,0,0;12,0,0,0,0,0,0"},
                                     {"input/Solution/MacroscopicTemperatureChangeValues", table}});
        deck.set(steps);
        QuietStdout quiet;
        const KeywordsElasticity keywords(deck.root());
        std::ostringstream out;
        VoigtMatrix::writeLoadStepParameters(out, keywords, step);
        const std::string text = out.str();
        const std::string key = "Parameter:Scalar:TemperatureChange ";
        const std::size_t at = text.find(key);
        // The text between the key and the end of its line is returned. A missing line gives
        // "(none)", which keeps it apart from a line that is written with the value 0.
        return at == std::string::npos ? std::string("(none)")
                                       : text.substr(at + key.size(), text.find('\n', at) - at - key.size());
    };
    // Step 1 is time 2.5, a quarter of the way from 0 to 10, so the value is 0.25 * 20 = 5.
    EXPECT_EQ(interpolated("0,0;10,20", 1), "5");
    // Time -1 lies before the table and takes its first value. The line is written although the
    // value is 0, unlike the constant 0 above, which writes none.
    EXPECT_EQ(interpolated("0,0;10,20", 0), "0");
    // Time 12 lies past the last row at 10, so its value 20 is held.
    EXPECT_EQ(interpolated("0,0;10,20", 2), "20");
    // A single row has no pair to interpolate between and gives its value 7 before, near and after
    // its time 3. In the unsorted table that follows, 2.5 already lies between the first two rows,
    // 0 and 10, giving 1 + 0.25 * (2 - 1) = 1.25; sorted by time, the row at 5 would have made it
    // 2.
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(interpolated("3,7", step), "7") << step;
    // Unsorted: the first neighbouring pair that brackets the time.
    EXPECT_EQ(interpolated("0,1;10,2;5,3", 1), "1.25");
}

TEST(LoadStepParameters, LoadKindsPerComponent)
{
    // Under "Mixed" the listed components are strains and the other four become stresses. The
    // values go by position whatever the kind, so the third number belongs to ZZ although it is
    // the first stress.
    EXPECT_EQ(blockOf({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"},
                       {"input/Solution/StrainList", "XX,YY"},
                       {"input/Solution/MacroscopicStrainStressType", "Constant"},
                       {"input/Solution/MacroscopicStrainStress", "0.01,0.02,3,4,5,6"}}),
              "Parameter:Scalar:StrainXX 0.01\nParameter:Scalar:StrainYY 0.02\nParameter:Scalar:StressZZ 3\n"
              "Parameter:Scalar:StressYZ 4\nParameter:Scalar:StressXZ 5\nParameter:Scalar:StressXY 6\n");
    // Here the values come from the key MacroscopicStress; XZ is the fifth component and so gets
    // 5.
    EXPECT_TRUE(has(blockOf({{"input/Solution/PrimaryUnknown", "Stress"},
                             {"input/Solution/TypeOfMacroscopicLoadStrainStress", "Stress"},
                             {"input/Solution/MacroscopicStrainStressType", "Constant"},
                             {"input/Solution/MacroscopicStress", "1,2,3,4,5,6"}}),
                    "Parameter:Scalar:StressXZ 5"));
    EXPECT_TRUE(has(blockOf({{"input/Solution/PrimaryUnknown", "PolarizationEigenstrain"},
                             {"input/Solution/TypeOfMacroscopicLoadPolarizationEigenstrain", "Stress"}}),
                    "Parameter:Scalar:StressXX 0"));

    // The rule table itself, including the words no load type gives.
    struct Case
    {
        // The first string selects which of the other two decides: the second for "Strain" and
        // "Stress", the third for "PolarizationEigenstrain". The rows give the unused one a
        // different word, so reading the wrong string changes the result.
        const char *primary, *ss, *pe;
        // Matters only where the deciding second string is "Mixed". The first row has it false and
        // still gives "Strain", the second has it true and still gives "Stress".
        bool strainControlled;
        // Empty where the deciding word names no kind, as with "Mixed" in the third string or
        // "DeformationGradient" in the second.
        const char* kind;
    } cases[] = {{"Strain", "Strain", "Polarization", false, "Strain"},
                 {"Stress", "Stress", "Strain", true, "Stress"},
                 {"PolarizationEigenstrain", "Stress", "Strain", false, "Strain"},
                 {"Strain", "Mixed", "Strain", true, "Strain"},
                 {"Stress", "Mixed", "Strain", false, "Stress"},
                 {"PolarizationEigenstrain", "Mixed", "Polarization", true, "Polarization"},
                 {"PolarizationEigenstrain", "Strain", "Eigenstrain", true, "Eigenstrain"},
                 {"PolarizationEigenstrain", "Strain", "Mixed", true, ""},
                 {"Strain", "DeformationGradient", "Strain", true, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(loadComponentKind(c.primary, c.ss, c.pe, c.strainControlled), c.kind)
            << c.primary << " " << c.ss << " " << c.pe;
}

TEST(LoadStepParameters, LargeDeformationsNameEachGradientComponent)
{
    // The gradient is not symmetric, so nine components are written, row by row: XX, XY, XZ, YX
    // and so on. The four listed ones are gradients, the other five first Piola-Kirchhoff
    // stresses. The default load is the identity, hence 1 on the diagonal and 0 for XY.
    const std::string text = blockOf({{"input/Solution/TypeOfDeformation", "Large"},
                                      {"input/Solution/TypeOfMacroscopicLoadDeformationGradient", "Mixed"},
                                      {"input/Solution/DeformationGradientList", "XX,YY,ZZ,XY"},
                                      {"Postprocessing/WriteEffectiveMatrix", "1"}});
    // The table switches the effective matrix off for large deformations.
    EXPECT_EQ(text,
              "Parameter:Scalar:DeformationGradientXX 1\nParameter:Scalar:DeformationGradientXY 0\n"
              "Parameter:Scalar:FirstPKXZ 0\nParameter:Scalar:FirstPKYX 0\nParameter:Scalar:DeformationGradientYY 1\n"
              "Parameter:Scalar:FirstPKYZ 0\nParameter:Scalar:FirstPKZX 0\nParameter:Scalar:FirstPKZY 0\n"
              "Parameter:Scalar:DeformationGradientZZ 1\n")
        << text;
}

TEST(LoadStepParameters, HomogenisationIncrementAndLoadCases)
{
    // The homogenisation lines follow the loads: first the increment, then the cases, which count
    // from 1 to 6.
    const std::string all = blockOf({{"Postprocessing/WriteEffectiveMatrix", "1"},
                                     {"Postprocessing/ComputeAllLoadCases", "1"},
                                     {"input/Solution/MacroscopicStrainIncrement", "0.001"}});
    EXPECT_EQ(all, std::string(kZeroLoad) + "Parameter:Scalar:StrainIncrementForHomogenization 0.001\n"
                                              "Loadcases 1,2,3,4,5,6\n");
    // The cases are listed as 5,2 but come out in ascending order. The "Mixed" load also changes
    // the name of the increment from Strain to StrainStress, and its value then comes from a key
    // of its own.
    const Entries twoAndFive{{"Postprocessing/WriteEffectiveMatrix", "1"},
                             {"Postprocessing/ComputeLoadCaseList", "5,2"},
                             {"Postprocessing/ComputeThermalExpansion", "1"},
                             {"input/Solution/MacroscopicTemperatureChangeIncrement", "3"},
                             {"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"},
                             {"input/Solution/MacroscopicStrainStressIncrement", "0.25"}};
    const std::string some = blockOf(twoAndFive);
    // The temperature increment is the very first line, ahead of the loads, while the strain
    // increment comes after them.
    EXPECT_EQ(some.substr(0, some.find('\n') + 1), "Parameter:Scalar:TemperatureChangeIncrementForHomogenization 3\n");
    EXPECT_TRUE(has(some, "Parameter:Scalar:StrainStressIncrementForHomogenization 0.25")) << some;
    // Taking everything from the last "Loadcases" to the end of the text also proves that no line
    // follows it.
    EXPECT_EQ(some.substr(some.rfind("Loadcases")), "Loadcases 2,5\n");

    // Without the effective matrix neither line, even with listed cases.
    const std::string off = blockOf({{"Postprocessing/ComputeAllLoadCases", "1"},
                                     {"Postprocessing/ComputeThermalExpansion", "1"}});
    EXPECT_EQ(off, kZeroLoad);
}

TEST(AveragedResults, SmallStrainLinesWithMaterials)
{
    StepAverages a;
    a.first = {1, 2, 3, 0, 0, 0};
    a.second = {4, 4, 4, 0, 0, 0};
    // The lists run in parallel: entry 1 of each belongs to the material with number 3. The
    // written names use that number, not the position, so the gap between 0 and 3 would expose a
    // mix-up.
    a.materials = {0, 3};
    a.volumeFractions = {0.25, 0.75};
    a.firstPerMaterial = {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 2}};
    a.secondPerMaterial = {{0, 0, 0, 1, 0, 0}, {3, 3, 3, 0, 0, 0}};
    std::ostringstream out;
    VoigtMatrix::writeAverages(out, "Strain", a);
    // The hydrostatic value is a third of the trace, (1 + 2 + 3) / 3 = 2. The von Mises value is
    // the root of half the squared differences of the normal components plus three times the
    // squared shears, the same for strain and stress: 1,2,3 gives sqrt(0.5 * (1 + 1 + 4)) =
    // 1.73205, and a lone shear of 2 gives sqrt(3 * 4) = 3.4641. Equal normal components give 0.
    EXPECT_EQ(out.str(), "Vector:AverageStrain 1,2,3,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticStrain 2\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesStrain 1.73205\n"
                         "Vector:AverageStress 4,4,4,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticStress 4\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesStress 0\n"
                         "Scalar:VolumeFractions:Material_0 0.25\n"
                         "Vector:AverageStrainOfMaterial_0 1,0,0,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticStrainOfMaterial_0 0.333333\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesStrainOfMaterial_0 1\n"
                         "Vector:AverageStressOfMaterial_0 0,0,0,1,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticStressOfMaterial_0 0\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesStressOfMaterial_0 1.73205\n"
                         "Scalar:VolumeFractions:Material_3 0.75\n"
                         "Vector:AverageStrainOfMaterial_3 0,0,0,0,0,2\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticStrainOfMaterial_3 0\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesStrainOfMaterial_3 3.4641\n"
                         "Vector:AverageStressOfMaterial_3 3,3,3,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticStressOfMaterial_3 3\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesStressOfMaterial_3 0\n");
    EXPECT_DOUBLE_EQ(VoigtMatrix::vonMises(VoigtVector(Eigen::Map<const Eigen::Matrix<double, 6, 1>>(a.first.data()))),
                     std::sqrt(3.0));

    // The stress-driven formulations put stress first.
    for (const char* formulation : {"Stress", "Eigenstrain"}) {
        // The formulation changes the names, not the order of the arguments: the first vector is
        // written first in either case, here under the name of the stress.
        std::ostringstream lines;
        VoigtMatrix::writeAverageStrainStress(lines, formulation, a.first, a.second);
        EXPECT_EQ(lines.str(), "Vector:AverageStress 1,2,3,0,0,0\nVector:AverageStrain 4,4,4,0,0,0\n");
    }

    // A formulation without words: the value lists without their keys.
    a.materials = {3};
    // The parallel lists are cut to one material together, since the writer pairs their entries by
    // position.
    a.volumeFractions = {0.75};
    a.firstPerMaterial = {{0, 0, 0, 0, 0, 2}};
    a.secondPerMaterial = {{3, 3, 3, 0, 0, 0}};
    std::ostringstream unknown;
    VoigtMatrix::writeAverages(unknown, "Temperature", a);
    // The volume fraction keeps its key because its name does not depend on the formulation.
    EXPECT_EQ(unknown.str(), "1,2,3,0,0,0\n2\n1.73205\n4,4,4,0,0,0\n4\n0\n"
                             "Scalar:VolumeFractions:Material_3 0.75\n"
                             "0,0,0,0,0,2\n0\n3.4641\n3,3,3,0,0,0\n3\n0\n");
    std::ostringstream unknownPair;
    VoigtMatrix::writeAverageStrainStress(unknownPair, "Temperature", a.first, a.second);
    EXPECT_EQ(unknownPair.str(), "1,2,3,0,0,0\n4,4,4,0,0,0\n");
}

TEST(AveragedResults, CauchyStressOfKnownGradients)
{
    const AverageVector s{1, 2, 3, 4, 5, 6};
    const AverageMatrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(cauchyStressOf(identity, s), s);
    // Simple shear F = I + g e_x e_y (stored by columns: (0, 1) at index 3)
    // on S = I: sigma = F F^T = [[1 + g^2, g, 0], [g, 1, 0], [0, 0, 1]].
    const double g = 0.5;
    const AverageVector sheared = cauchyStressOf({1, 0, 0, g, 1, 0, 0, 0, 1}, {1, 1, 1, 0, 0, 0});
    // Exact equality is possible because 0.5 and its square are binary fractions and the
    // determinant is 1. The shear g stands last, in the place of xy.
    EXPECT_EQ(sheared, (AverageVector{1 + g * g, 1, 1, 0, 0, g}));
    // Stretch 2 along x: sigma_xx = 4 S_xx / 2.
    EXPECT_EQ(cauchyStressOf({2, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0}), (AverageVector{2, 0, 0, 0, 0, 0}));
}

TEST(AveragedResults, LargeDeformationLinesInFileOrder)
{
    StepAverages a;
    // Stored by columns, so the 0.5 at index 3 is row 1, column 2 and appears in the first written
    // row as 1,0.5,0. Likewise 1 to 9 in averageP come out as 1,4,7 / 2,5,8 / 3,6,9.
    a.averageF = {1, 0, 0, 0.5, 1, 0, 0, 0, 1};
    a.averageP = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    a.first = {0.1, 0, 0, 0, 0, 0};
    a.second = {1, 1, 1, 0, 0, 0};
    a.materials = {7};
    a.volumeFractions = {1};
    a.firstPerMaterial = {a.first};
    a.secondPerMaterial = {a.second};
    // The material's gradient is the identity while the cell's is a shear. With the same second
    // Piola-Kirchhoff stress, the two Cauchy stresses differ, which shows that each is formed with
    // its own gradient.
    a.materialF = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    a.materialP = {a.averageP};
    std::ostringstream out;
    VoigtMatrix::writeAverages(out, "DeformationGradient", a);
    // The Cauchy stress is the one quantity not given: F F^T = 1.25,1,1 with shear 0.5. Its
    // hydrostatic part is 3.25 / 3 = 1.08333 and its von Mises value sqrt(0.0625 + 0.75) =
    // 0.901388. The two stresses are interleaved: both vectors, both hydrostatic values, then both
    // von Mises values. Matrix rows have two spaces after the row number.
    EXPECT_EQ(out.str(), "Matrix:AverageDeformationGradient:1  1,0.5,0\n"
                         "Matrix:AverageDeformationGradient:2  0,1,0\n"
                         "Matrix:AverageDeformationGradient:3  0,0,1\n"
                         "Matrix:AverageFirstPK:1  1,4,7\n"
                         "Matrix:AverageFirstPK:2  2,5,8\n"
                         "Matrix:AverageFirstPK:3  3,6,9\n"
                         "Vector:AverageGreenLagrangeStrain 0.1,0,0,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticGreenLagrangeStrain 0.0333333\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesGreenLagrangeStrain 0.1\n"
                         "Vector:AverageSecondPKStress 1,1,1,0,0,0\n"
                         "Vector:AverageCauchyStress 1.25,1,1,0,0,0.5\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticSecondPKStress 1\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticCauchyStress 1.08333\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesSecondPKStress 0\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesCauchyStress 0.901388\n"
                         "Scalar:VolumeFractions:Material_7 1\n"
                         "Matrix:AverageDeformationGradientOfMaterial_7:1  1,0,0\n"
                         "Matrix:AverageDeformationGradientOfMaterial_7:2  0,1,0\n"
                         "Matrix:AverageDeformationGradientOfMaterial_7:3  0,0,1\n"
                         "Matrix:AverageFirstPKOfMaterial_7:1  1,4,7\n"
                         "Matrix:AverageFirstPKOfMaterial_7:2  2,5,8\n"
                         "Matrix:AverageFirstPKOfMaterial_7:3  3,6,9\n"
                         "Vector:AverageGreenLagrangeStrainOfMaterial_7 0.1,0,0,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticGreenLagrangeStrainOfMaterial_7 0.0333333\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesGreenLagrangeStrainOfMaterial_7 0.1\n"
                         "Vector:AverageSecondPKStressOfMaterial_7 1,1,1,0,0,0\n"
                         "Vector:AverageCauchyStressOfMaterial_7 1,1,1,0,0,0\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticSecondPKStressOfMaterial_7 1\n"
                         "Scalar:HydrostaticStrainStress:AverageHydrostaticCauchyStressOfMaterial_7 1\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesSecondPKStressOfMaterial_7 0\n"
                         "Scalar:VonMisesStrainStress:AverageVonMisesCauchyStressOfMaterial_7 0\n");
}

TEST(AveragedResults, CostsAndLatexMatrix)
{
    std::ostringstream costs;
    // The largest unsigned 64-bit number: a signed type would print it as negative and a double
    // would lose its last digits.
    VoigtMatrix::writeComputationalCosts(costs, 18446744073709551615ull, 3);
    EXPECT_EQ(costs.str(), "Scalar:ComputationalCosts:NumberOfMatrixVectorProducts 18446744073709551615\n"
                           "Scalar:ComputationalCosts:NumberOfNewtonRaphsonSteps 3\n");

    VoigtMatrix m;
    m(0, 1) = 1.25;  // row 1, column 2: the first entry of line 2
    m(5, 5) = -2;
    ::testing::internal::CaptureStdout();
    m.printLatex("C");
    // Printed after the matrix to record that printLatex leaves fixed notation with two decimals
    // set on std::cout: the number comes out as 0.50, not 0.5.
    std::cout << 0.5;
    const std::string text = ::testing::internal::GetCapturedStdout();
    // Puts std::cout back to its default format, which would otherwise carry over into whatever
    // the same process prints next.
    std::cout.unsetf(std::ios::floatfield);
    std::cout.precision(6);
    EXPECT_EQ(text, "C = \n\\begin{pmatrix}\n"
                    "0.00 & 0.00 & 0.00 & 0.00 & 0.00 & 0.00 \\\\ \n"
                    "1.25 & 0.00 & 0.00 & 0.00 & 0.00 & 0.00 \\\\ \n"
                    "0.00 & 0.00 & 0.00 & 0.00 & 0.00 & 0.00 \\\\ \n"
                    "0.00 & 0.00 & 0.00 & 0.00 & 0.00 & 0.00 \\\\ \n"
                    "0.00 & 0.00 & 0.00 & 0.00 & 0.00 & 0.00 \\\\ \n"
                    "0.00 & 0.00 & 0.00 & 0.00 & 0.00 & -2.00\n"
                    "\\end{pmatrix}\n0.50");
}

TEST(AveragedResults, WritesMatrixAndTensorLines)
{
    VoigtMatrix m;
    // The digits of an entry name its row and column, so m(0, 3) = 14. In these writers the first
    // index is the row, whereas printLatex above puts the first index across the line.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            m(r, c) = 10 * (r + 1) + c + 1;
    std::ostringstream all, masked, selected, tensor;
    m.writeMatrixRows(all, "Matrix:Stiffness:Voigt");
    EXPECT_EQ(all.str().substr(0, all.str().find('\n')), "Matrix:Stiffness:Voigt:1  11,12,13,14,15,16");
    const std::string text = all.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
    // Cases 0 and 3 (xx, yz): rows and columns 1 and 4.
    m.writeMatrixRowsMasked(masked, 0x9, 0x9, "Matrix:Stiffness:Energy");
    // The label keeps the row's number in the full matrix, so the second line is 4 and not 2.
    EXPECT_EQ(masked.str(), "Matrix:Stiffness:Energy:1  11,14\nMatrix:Stiffness:Energy:4  41,44\n");
    // Bits 0 and 2 of the mask choose rows 1 and 3. This form restricts only the rows; all six
    // columns are written.
    m.writeMatrixRowsSelected(selected, 0x5, "Matrix:Stiffness:Strain");
    EXPECT_EQ(selected.str(), "Matrix:Stiffness:Strain:1  11,12,13,14,15,16\n"
                              "Matrix:Stiffness:Strain:3  31,32,33,34,35,36\n");
    VoigtMatrix::writeSymmetricTensor(tensor, {1, 2, 3, 4, 5, 6}, "Matrix:ThermalStress");
    // The Voigt entries 4, 5 and 6 are yz, xz and xy, so the first row is xx, xy, xz = 1,6,5.
    EXPECT_EQ(tensor.str(), "Matrix:ThermalStress:1  1,6,5\nMatrix:ThermalStress:2  6,2,4\n"
                            "Matrix:ThermalStress:3  5,4,3\n");
}

// The forces come face by face (x = 0, x = nx - 1, y = 0, ...); the file
// names the x = 0 face "X+" and the far one "X-", but "Y-" and "Z-" the near
// ones.
TEST(AveragedResults, SurfaceForceLinesComeInFileOrder)
{
    std::array<std::array<double, 3>, 6> forces{};
    // The first component carries the index of the face, so each expected line shows which entry
    // its name was paired with.
    for (std::size_t face = 0; face < 6; ++face)
        forces[face] = {double(face), 0.5, -1.0};
    std::ostringstream out;
    VoigtMatrix::writeSurfaceForces(out, forces);
    EXPECT_EQ(out.str(), "Vector:AverageSurfaceForceX+ 0,0.5,-1\nVector:AverageSurfaceForceX- 1,0.5,-1\n"
                         "Vector:AverageSurfaceForceY- 2,0.5,-1\nVector:AverageSurfaceForceY+ 3,0.5,-1\n"
                         "Vector:AverageSurfaceForceZ- 4,0.5,-1\nVector:AverageSurfaceForceZ+ 5,0.5,-1\n");
}

}  // namespace
}  // namespace tessaro::fft
