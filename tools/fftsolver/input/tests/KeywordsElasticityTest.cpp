/*
 * Builds small decks in memory, reads them into the elasticity table and checks the getters, the
 * messages of refused input and the echo. The readTable helpers start from the required keys in
 * the 2014 layout and lay the entries of a test over them, so a test lists just what it is about.
 * Some input is refused while reading and some not before a getter needs it; fatalMessage turns
 * either into a text to compare. The rest covers the loads at a time, the printed step block and a
 * derived table that reads the same settings under other keys.
 */
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/input/tests/DeckBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace tessaro::fft {
namespace {

using testing::DeckBuilder;
using testing::QuietStdout;

// Each call reads from a new tree, so tables share nothing. Standard output is silent during the
// reading and free again on return, which lets a caller capture it afterwards.
KeywordsElasticity readTable(const DeckBuilder& deck)
{
    QuietStdout quiet;
    return KeywordsElasticity(deck.root());
}

// The order matters: the required keys go in first, so that an entry with the same path replaces
// the default text. With an empty list the table has the required keys and nothing else.
KeywordsElasticity readTable(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    DeckBuilder deck;
    deck.withRequiredKeys().set(entries);
    return readTable(deck);
}

// A FatalInputError becomes its text, anything else that is thrown passes through to the test
// runner. "(no error)" makes a refusal that did not happen visible in the comparison.
std::string fatalMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FatalInputError& e) {
        return e.what();
    }
    return "(no error)";
}

// A table for a deck whose elements are named differently, as the product
// deck's table does: keys re-pointed before reading.
class RenamedKeys : public KeywordsElasticity
{
public:
    // The base class is constructed without a file, so nothing has been read when the keys are
    // changed. Changing them after the readValues calls would have no effect on the values. Both
    // levels have to be read here, the general table first and the elasticity part after it.
    explicit RenamedKeys(const ParameterFile& file)
    {
        m_resolutionX.key = "input/BoxelLengthX";
        m_maxIter.key = "input/MaxIterationNumber";
        m_macroscopicStrain.key = "input/MacroscopicLoad";
        Keywords::readValues(file);
        KeywordsElasticity::readValues(file);
    }
};

TEST(KeywordsElasticity, KeyLayoutsAndComponentWords)
{
    // A table without a deck already knows its words. Their index counts from 0 while the load
    // case words count from 1, so index 5 is "6".
    const KeywordsElasticity defaults;
    std::ostringstream echo;
    EXPECT_EQ(defaults.getLoadCaseWord(0), "1");
    EXPECT_EQ(defaults.getLoadCaseWord(5), "6");
    EXPECT_EQ(defaults.getStressComponentWord(7), "Hydrostatic");
    EXPECT_EQ(defaults.getDisplacementComponentWord(3), "L");
    EXPECT_TRUE(defaults.getMacroscopicStrain().empty());

    DeckBuilder current;
    // Version 2015 selects the newer layout, in which load settings are read from input/Load. The
    // base keys of the 2014 layout are still in the tree. TypeOfDeformation appears in two
    // sections with different values to show which one is read.
    current.withRequiredBaseKeys().set({{"Properties/Version", "2015"},
                                        {"input/Load/WriteEffectiveMatrix", "1"},
                                        {"input/Solution/SaveRestartFile", "r.zuz"},
                                        {"input/Load/ComputeAllLoadCases", "1"},
                                        {"input/Load/EquivalencePrinciple", "Strain"},
                                        {"input/Load/TypeOfDeformation", "Large"},
                                        {"input/Solution/TypeOfDeformation", "Small"},
                                        {"Postprocessing/StressComponents", "X"},
                                        {"Postprocessing/StrainComponents", "X"},
                                        {"Postprocessing/DisplacementComponents", "X"},
                                        {"input/Solution/ScaleTemperature", "1"},
                                        {"input/Solution/TemperatureDiff", "2,3,4"}});
    const KeywordsElasticity c = readTable(current);
    EXPECT_TRUE(c.getComputeAllLoadCases());
    EXPECT_EQ(c.getEquivalencePrinciple(), "Strain");
    EXPECT_EQ(c.getTypeOfDeformation(), "Large");
    // The deck sets this key to 1 in both sections and the getter still says false, so it does not
    // merely repeat the text of the deck.
    EXPECT_FALSE(c.getWriteEffectiveMatrix());
    EXPECT_TRUE(c.getScaleTemperature());
    EXPECT_EQ(c.getTemperatureDiff(), (std::vector<double>{2, 3, 4}));

    // The load-case list and the thermal case move with the load section; the
    // output components stay where they were. The other section's keys are
    // decoys.
    DeckBuilder moved;
    moved.withRequiredBaseKeys().set({{"Properties/Version", "2015"},
                                      {"input/Load/WriteEffectiveMatrix", "1"},
                                      {"input/Solution/SaveRestartFile", "r.zuz"},
                                      {"input/Load/EquivalencePrinciple", "Strain"},
                                      {"input/Load/ComputeLoadCaseList", "2 4"},
                                      {"Postprocessing/ComputeLoadCaseList", "1"},
                                      {"input/Load/ComputeThermalExpansion", "1"},
                                      {"Postprocessing/StressComponents", "Mises"},
                                      {"input/Load/StressComponents", "X"},
                                      {"Postprocessing/StrainComponents", "X"},
                                      {"Postprocessing/DisplacementComponents", "X"}});
    const KeywordsElasticity m = readTable(moved);
    // The string has the highest case on the left: "2 4" sets bits 1 and 3, which reads 001010.
    // Had the list in Postprocessing been used, the last digit would be 1.
    EXPECT_EQ(m.getLoadCaseSelection().to_string(), "001010");
    // Number 6 is the thermal case, after the six mechanical ones numbered 0 to 5. Its name is the
    // full path of its key, so the name changes with the layout.
    EXPECT_TRUE(m.computeLoadCase(6));
    EXPECT_TRUE(m.computeLoadCaseByName("input/Load/ComputeThermalExpansion"));
    EXPECT_TRUE(m.isStressComponentSelected("Mises"));
    EXPECT_FALSE(m.isStressComponentSelected("X"));

    // The same temperature entries in the 2014 layout are not read: the switch stays false and the
    // list empty. Without a TypeOfDeformation key the table assumes Small.
    const KeywordsElasticity old = readTable(
        {{"input/Solution/ScaleTemperature", "1"}, {"input/Solution/TemperatureDiff", "2,3,4"}});
    EXPECT_FALSE(old.getScaleTemperature());
    EXPECT_TRUE(old.getTemperatureDiff().empty());
    EXPECT_EQ(old.getTypeOfDeformation(), "Small");
}

TEST(KeywordsElasticity, LoadCaseListsSetTheirFlags)
{
    // Comma, semicolon, blank and line feed all separate the entries. A list of all six cases
    // counts as computing all of them, although the key for that is not set.
    const KeywordsElasticity all = readTable({{"Postprocessing/ComputeLoadCaseList", "1,2;3 4\n5,6"}});
    EXPECT_TRUE(all.getComputeAllLoadCases());
    EXPECT_EQ(all.getNumberOfLoadCases(), 6);

    // The 7 has no flag, so the selection holds case 1 alone, yet the number of load cases counts
    // it. Do not take that number for the count of set flags.
    const KeywordsElasticity some = readTable({{"Postprocessing/ComputeLoadCaseList", "1 7"}});
    EXPECT_FALSE(some.getComputeAllLoadCases());
    EXPECT_EQ(some.getLoadCaseSelection().to_string(), "000001");
    EXPECT_EQ(some.getNumberOfLoadCases(), 2);  // entries as read, 7 included
    EXPECT_TRUE(some.computeLoadCaseByName("1"));
    EXPECT_FALSE(some.computeLoadCaseByName("Postprocessing/ComputeThermalExpansion"));

    // The repeated 1 is counted twice, giving 3 entries for two set flags; the thermal case adds
    // one more.
    const KeywordsElasticity repeated = readTable({{"Postprocessing/ComputeLoadCaseList", "1,1,4"},
                                                   {"Postprocessing/ComputeThermalExpansion", "1"}});
    EXPECT_EQ(repeated.getNumberOfLoadCases(), 3);
    EXPECT_EQ(repeated.getNumberOfLoadCasesWithThermal(), 4);
    EXPECT_TRUE(repeated.computeLoadCase(6));

    // Without the effective matrix both counts are 0, even though all load cases and the thermal
    // case are switched on.
    const KeywordsElasticity noMatrix = readTable({{"Postprocessing/WriteEffectiveMatrix", "0"},
                                                   {"Postprocessing/ComputeAllLoadCases", "1"},
                                                   {"Postprocessing/ComputeThermalExpansion", "1"}});
    EXPECT_EQ(noMatrix.getNumberOfLoadCases(), 0);
    EXPECT_EQ(noMatrix.getNumberOfLoadCasesWithThermal(), 0);

    // Six mechanical cases and the thermal one.
    const KeywordsElasticity thermal = readTable({{"Postprocessing/ComputeAllLoadCases", "1"},
                                                  {"Postprocessing/ComputeThermalExpansion", "1"}});
    EXPECT_EQ(thermal.getNumberOfLoadCasesWithThermal(), 7);

    // Starts from the base keys, because withRequiredKeys would supply the load case list that has
    // to be missing here. The missing list is reported but does not stop the reading: the table
    // exists and has no case selected.
    DeckBuilder missing;
    missing.withRequiredBaseKeys().set({{"Postprocessing/StressComponents", "X"},
                                        {"Postprocessing/StrainComponents", "X"},
                                        {"Postprocessing/DisplacementComponents", "X"},
                                        {"Postprocessing/EquivalencePrinciple", "Energy"}});
    ::testing::internal::CaptureStderr();
    const KeywordsElasticity none = readTable(missing);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Problem reading the parameter Postprocessing/ComputeLoadCaseList\n");
    EXPECT_EQ(none.getLoadCaseSelection().to_string(), "000000");
}

TEST(KeywordsElasticity, ReadingChecksStopTheRun)
{
    const std::string polarization =
        "The polarizationEigenstrain iteration can only homogenize, if all six loadcases have been calculated";
    EXPECT_EQ(fatalMessage([] {
                  readTable({{"input/Solution/IterativeMethod", "PolarizationEigenstrainIteration"},
                             {"Postprocessing/ComputeLoadCaseList", "1,2,3"}});
              }),
              polarization);
    // Large deformation does not lift the rule: an incomplete list is refused with the same
    // message.
    EXPECT_EQ(fatalMessage([] {
                  readTable({{"input/Solution/IterativeMethod", "PolarizationEigenstrainIteration"},
                             {"Postprocessing/ComputeLoadCaseList", "1,2,3"},
                             {"input/Solution/TypeOfDeformation", "Large"}});
              }),
              polarization);
    // An interpolated load needs time steps. Without a TimeStepType the problem counts as time
    // independent and is refused; the next check adds the type, and the same load passes.
    EXPECT_EQ(fatalMessage([] { readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"}}); }),
              "For time independent problems only \"Zero\" or \"Constant\" Macroscopic Strain/Stress can be choosen!");
    EXPECT_EQ(fatalMessage([] {
                  readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                             {"input/Solution/TimeStepType", "Constant"}});
              }),
              "(no error)");
    // Rows are counted from 1: the nine numbers make the rows 1,0,0 and 0,0,0 and 0,0,1, so the
    // zero row is row 2.
    EXPECT_EQ(fatalMessage([] { readTable({{"input/Solution/CoordinateSystem", "1,0,0,0,0,0,0,0,1"}}); }),
              "input/Solution/CoordinateSystem row 2 must be a non-zero direction, found 0,0,0");
    EXPECT_EQ(fatalMessage([] { readTable({{"input/Solution/CoordinateSystem", "1,0,0"}}); }),
              "input/Solution/CoordinateSystem needs 9 numbers, found 3");
    // Every fatal error reaches the program's boundary as exit code 1.
    ::testing::internal::CaptureStderr();
    // The wrapper turns the exception into a line on standard error and a return value, so nothing
    // is thrown past it.
    EXPECT_EQ(runReportingFatalErrors([] { readTable({{"input/Solution/CoordinateSystem", "1"}}); }), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "input/Solution/CoordinateSystem needs 9 numbers, found 1\n");
}

TEST(KeywordsElasticity, ListsTablesAndFileNamesAreConverted)
{
    // The three axes have the lengths 2, 3 and 4 and come out with length 1. In the temperature
    // table a semicolon ends a row; the line feed after it makes no extra row. The name of the
    // load state loses everything from "_2_3" up to the extension.
    const KeywordsElasticity t = readTable({{"input/Solution/CoordinateSystem", "2,0,0;0,3,0 0,0,4"},
                                            {"input/Solution/MacroscopicTemperatureChangeValues", "0, 0;\n1, 5"},
                                            {"input/MaterialData/LoadStateFilename", "state_2_3.zuz"}});
    EXPECT_EQ(t.getCoordinateSystem(), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(t.getMacroscopicTemperatureChangeValues(), (std::vector<std::vector<double>>{{0, 0}, {1, 5}}));
    EXPECT_EQ(t.getLoadStateFilename(), "state.zuz");
    // Without the voxel key the coordinate is 0 and no error is raised.
    EXPECT_EQ(t.getDisplacementCalibrationVoxelZ(), 0);
    // The row 1,1,0 has the length sqrt(2), so each entry becomes 1/sqrt(2) = sqrt(0.5). The
    // second row is not perpendicular to it, and the deck is accepted all the same.
    const KeywordsElasticity tilted = readTable({{"input/Solution/CoordinateSystem", "1,1,0,0,1,0,0,0,1"}});
    EXPECT_NEAR(tilted.getCoordinateSystem()[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(tilted.getCoordinateSystem()[1], std::sqrt(0.5), 1e-15);
    const KeywordsElasticity shortVoxel = readTable({{"Postprocessing/DisplacementCalibrationVoxel", "1,2"}});
    // Reading accepts the short list; the getter refuses it. That goes even for x, which is there,
    // because the count is checked before any coordinate is given out.
    EXPECT_EQ(fatalMessage([&] { shortVoxel.getDisplacementCalibrationVoxelX(); }),
              "Postprocessing/DisplacementCalibrationVoxel needs 3 voxel coordinates, found 2");
}

// Each row is divided by its Euclidean length, also where the squares of its
// entries would leave the range of a double.
TEST(KeywordsElasticity, CoordinateRowsOfAnyFiniteLengthAreNormalised)
{
    // The square of 1e200 would be infinite and the square of 3e-200 would be 0, so a plain root
    // of the sum of squares gives no usable length. The exact comparison also shows that the sign
    // of the last entry is kept.
    const KeywordsElasticity t = readTable({{"input/Solution/CoordinateSystem", "1e200,0,0;0,3e-200,0;0,0,-1e300"}});
    EXPECT_EQ(t.getCoordinateSystem(), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, -1}));
    // A 3-4-5 triangle scaled by 1e200: the length is 5e200, which gives 0.6 and 0.8.
    const KeywordsElasticity tilted = readTable({{"input/Solution/CoordinateSystem", "3e200,4e200,0,0,1,0,0,0,1"}});
    EXPECT_NEAR(tilted.getCoordinateSystem()[0], 0.6, 1e-15);
    EXPECT_NEAR(tilted.getCoordinateSystem()[1], 0.8, 1e-15);
}

TEST(KeywordsElasticity, ProblemFormulations)
{
    // Large deformation decides the formulation alone. For small deformation the primary unknown
    // names it, except for PolarizationEigenstrain, where the load type decides: Strain and
    // Polarization give Polarization, Stress and Eigenstrain give Eigenstrain. A null formulation
    // marks a combination that must be refused.
    const struct
    {
        const char* deformation;
        const char* primary;
        const char* load;
        const char* formulation;
    } cases[] = {{"Large", "", "Strain", "DeformationGradient"},
                 {"Small", "Strain", "Strain", "Strain"},
                 {"Small", "Stress", "Strain", "Stress"},
                 {"Small", "PolarizationEigenstrain", "Strain", "Polarization"},
                 {"Small", "PolarizationEigenstrain", "Polarization", "Polarization"},
                 {"Small", "PolarizationEigenstrain", "Stress", "Eigenstrain"},
                 {"Small", "PolarizationEigenstrain", "Eigenstrain", "Eigenstrain"},
                 {"Small", "PolarizationEigenstrain", "Mixed", nullptr},
                 {"Small", "StrainStress", "Strain", nullptr}};
    for (const auto& c : cases) {
        // An empty primary unknown becomes an element that is present but has no text, which is
        // not the same as a missing key.
        const KeywordsElasticity t = readTable({{"input/Solution/TypeOfDeformation", c.deformation},
                                                {"input/Solution/PrimaryUnknown", c.primary},
                                                {"input/Solution/TypeOfMacroscopicLoadPolarizationEigenstrain", c.load}});
        // The impossible combinations are read without error; the message comes from the getter.
        if (c.formulation)
            EXPECT_EQ(t.getProblemFormulation(), c.formulation) << c.primary << " " << c.load;
        else
            EXPECT_EQ(fatalMessage([&] { t.getProblemFormulation(); }), "Problem formulation can not be determined!");
    }
}

TEST(KeywordsElasticity, ComponentSelectionsRefuseUnknownWords)
{
    const KeywordsElasticity t = readTable({{"Postprocessing/StressComponents", "X Mises"},
                                            {"Postprocessing/DisplacementComponents", "L"},
                                            {"Postprocessing/ResiduumComponents", "Y"}});
    // YZ is a known word that was not selected and gives false. A word that is not known at all is
    // an error, as the checks below show.
    EXPECT_TRUE(t.isStressComponentSelected("Mises"));
    EXPECT_FALSE(t.isStressComponentSelected("YZ"));
    EXPECT_TRUE(t.anyDisplacementComponentSelected());
    EXPECT_TRUE(t.anyResiduumComponentSelected());
    // With CalculateResiduum not set the answer is false even for an unknown word. With the switch
    // on, as in the last check of this test, the same word is refused.
    EXPECT_FALSE(t.isResiduumComponentSelected("Q"));
    // The numbers run from 0 to 6, the thermal case included, so 7 and -1 are the first ones
    // outside on either side.
    EXPECT_EQ(fatalMessage([&] { t.computeLoadCase(7); }), "Wrong load case 7");
    EXPECT_EQ(fatalMessage([&] { t.computeLoadCase(-1); }), "Wrong load case -1");
    EXPECT_EQ(fatalMessage([&] { t.computeLoadCaseByName("7"); }), "Wrong load case string 7");
    // Component words are compared with their letter case: "X" is known, "x" is not.
    EXPECT_EQ(fatalMessage([&] { t.isStressComponentSelected("x"); }), "Wrong stress x");
    EXPECT_EQ(fatalMessage([&] { t.isStrainComponentSelected("Q"); }), "Wrong strain Q");
    EXPECT_EQ(fatalMessage([&] { t.isDisplacementComponentSelected("Q"); }), "Wrong displacement Q");
    const KeywordsElasticity residuum = readTable({{"input/Solution/CalculateResiduum", "1"}});
    EXPECT_EQ(fatalMessage([&] { residuum.isResiduumComponentSelected("Q"); }), "Wrong Residuum Q");
}

TEST(KeywordsElasticity, ComponentControlMasks)
{
    // Writes the first component on the left, the opposite order to the to_string of the load case
    // selection.
    const auto mask = [](const std::vector<bool>& m) {
        std::string s;
        for (const bool b : m)
            s += b ? '1' : '0';
        return s;
    };
    const KeywordsElasticity mixed = readTable({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"},
                                                {"input/Solution/StrainList", "XX, YZ"}});
    // The six components have YZ in fourth place, so XX and YZ set places 1 and 4.
    EXPECT_EQ(mask(mixed.getStrainControlledComponents()), "100100");
    // The nine components go row by row. A shear strain belongs to two of them, so YZ sets both YZ
    // (sixth) and ZY (eighth).
    EXPECT_EQ(mask(mixed.getDeformationGradientControlledComponents()), "100001010");
    // A mixed load without a list leaves all components to stress control.
    const KeywordsElasticity byDefault = readTable({{"input/Solution/TypeOfMacroscopicLoadStrainStress", "Mixed"}});
    EXPECT_EQ(mask(byDefault.getStrainControlledComponents()), "000000");
    // The default is a pure strain load, which controls all components in both forms.
    const KeywordsElasticity strain = readTable({});
    EXPECT_EQ(mask(strain.getStrainControlledComponents()), "111111");
    EXPECT_EQ(mask(strain.getDeformationGradientControlledComponents()), "111111111");
    // A load given as first Piola-Kirchhoff stress controls no component of the deformation
    // gradient.
    const KeywordsElasticity firstPK = readTable({{"input/Solution/TypeOfDeformation", "Large"},
                                                  {"input/Solution/TypeOfMacroscopicLoadDeformationGradient", "FirstPK"}});
    EXPECT_EQ(mask(firstPK.getDeformationGradientControlledComponents()), "000000000");
    // For large deformation DeformationGradientList applies. Unlike a shear strain, XY sets its
    // own place (second) and not YX as well.
    const KeywordsElasticity mixedLarge = readTable({{"input/Solution/TypeOfDeformation", "Large"},
                                                     {"input/Solution/TypeOfMacroscopicLoadDeformationGradient", "Mixed"},
                                                     {"input/Solution/DeformationGradientList", "XY ZZ"}});
    EXPECT_EQ(mask(mixedLarge.getDeformationGradientControlledComponents()), "010000001");
}

TEST(KeywordsElasticity, ZeroLoadTests)
{
    // A stress is given, but the load type is strain by default and no strain is set. The load
    // actually in use is zero, so the stress must not count.
    const std::initializer_list<std::pair<const char*, const char*>> strainStressOnly = {
        {"input/Solution/MacroscopicStrainStressType", "Constant"},
        {"input/Solution/MacroscopicStress", "1,0,0,0,0,0"}};
    EXPECT_TRUE(readTable(strainStressOnly).isMacroscopicLoadZero());
    // The test for zero has no tolerance: a single component of 1e-9 is a load.
    EXPECT_FALSE(readTable({{"input/Solution/MacroscopicStrainStressType", "Constant"},
                            {"input/Solution/MacroscopicStrain", "0,0,0,0,0,1e-9"}})
                     .isMacroscopicLoadZero());
    EXPECT_TRUE(readTable({{"input/Solution/MacroscopicStrainStressType", "Zero"}}).isMacroscopicLoadZero());
    // An interpolated load counts as not zero although this deck has no table of values for it.
    EXPECT_FALSE(readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                            {"input/Solution/TimeStepType", "Constant"}})
                     .isMacroscopicLoadZero());
    const auto large = [](const char* gradient) {
        return readTable({{"input/Solution/TypeOfDeformation", "Large"},
                          {"input/Solution/MacroscopicStrainStressType", "Constant"},
                          {"input/Solution/MacroscopicDeformationGradient", gradient}});
    };
    // For a deformation gradient "no load" is the identity, not nine zeros, and 1.0001 on the
    // diagonal is already a load.
    EXPECT_TRUE(large("1,0,0,0,1,0,0,0,1").isMacroscopicLoadZero());
    EXPECT_FALSE(large("1.0001,0,0,0,1,0,0,0,1").isMacroscopicLoadZero());
    EXPECT_EQ(fatalMessage([&] { large("1,0,0").isMacroscopicLoadZero(); }),
              "input/Solution/MacroscopicDeformationGradient needs 9 numbers, found 3");

    // The temperature change follows the same load type key. A constant type without a value is
    // zero, and an interpolated one counts as not zero even without a table.
    EXPECT_TRUE(readTable({{"input/Solution/MacroscopicStrainStressType", "Constant"}})
                    .isMacroscopicTemperatureChangeZero());
    EXPECT_FALSE(readTable({{"input/Solution/MacroscopicStrainStressType", "Constant"},
                            {"input/Solution/MacroscopicTemperatureChange", "5"}})
                     .isMacroscopicTemperatureChangeZero());
    EXPECT_FALSE(readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                            {"input/Solution/TimeStepType", "Constant"}})
                     .isMacroscopicTemperatureChangeZero());
}

TEST(KeywordsElasticity, TemperatureChangeFollowsItsTable)
{
    // Makes a deck whose rows are pairs of a time and a temperature change. TimeStepType has to be
    // there, since an interpolated load is refused without it.
    const auto table = [](const char* rows) {
        return readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                          {"input/Solution/TimeStepType", "Constant"},
                          {"input/Solution/MacroscopicTemperatureChangeValues", rows}});
    };
    // Between the rows the value is linear, 10 * 1 / 2 = 5 at time 1. Outside the table the
    // nearest end holds: 0 before the first row and 10 after the last.
    const KeywordsElasticity ramp = table("0,0;2,10");
    EXPECT_DOUBLE_EQ(ramp.getTemperatureChange(1), 5.0);
    EXPECT_DOUBLE_EQ(ramp.getTemperatureChange(3), 10.0);
    EXPECT_DOUBLE_EQ(ramp.getTemperatureChange(-1), 0.0);
    EXPECT_DOUBLE_EQ(table("2,7").getTemperatureChange(2), 7.0);
    // Equal consecutive times: the later row holds at that time.
    const KeywordsElasticity jumps = table("0,4;0,0;1,1;1,3;2,5;2,7");
    // The table jumps at 0, 1 and 2. Before time 0 the very first row holds (4), at time 0 the
    // second one (0). At 1.5 the value lies between the later row of time 1 and the earlier row of
    // time 2: (3 + 5) / 2 = 4.
    const std::pair<double, double> rows[] = {{-1, 4}, {0, 0}, {0.5, 0.5}, {1, 3}, {1.5, 4}, {2, 7}, {3, 7}};
    for (const auto& [time, expected] : rows)
        EXPECT_DOUBLE_EQ(jumps.getTemperatureChange(time), expected) << time;
    // An empty table is no error and means no temperature change.
    EXPECT_DOUBLE_EQ(table("").getTemperatureChange(2), 0.0);
    // Unsorted: the first pair that brackets the time, not the last row before it.
    EXPECT_DOUBLE_EQ(table("0,0;10,10;2,5;8,1").getTemperatureChange(7), 7.0);
    // At the first row's own time too: the pair (0, 0), (10, 3) holds, not the row.
    EXPECT_DOUBLE_EQ(table("5,1;0,0;10,3").getTemperatureChange(5), 1.5);
    const KeywordsElasticity byDefault = readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                                    {"input/Solution/TimeStepType", "Constant"}});
    EXPECT_DOUBLE_EQ(byDefault.getTemperatureChange(0.5), 0.0);
}

TEST(KeywordsElasticity, LoadsAtATimeAndTheStepBlock)
{
    // Two steps from 0 to 1 end at 0.5 and 1. The strain rows hold a time and six components, the
    // temperature rows a time and one value.
    const KeywordsElasticity table = readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                                {"input/Solution/TimeStepType", "Constant"},
                                                {"input/Solution/TimeStart", "0"},
                                                {"input/Solution/TimeStop", "1"},
                                                {"input/Solution/TimeNSteps", "2"},
                                                {"input/Solution/MacroscopicStrainValues", "0,0,0,0,0,0,0;1,0.02,0,0,0,0,0"},
                                                {"input/Solution/MacroscopicTemperatureChangeValues", "0,0;1,10"}});
    double load[6] = {};
    table.getMacroscopicLoad(0.5, load, false);
    EXPECT_DOUBLE_EQ(load[0], 0.01);
    table.getMacroscopicLoad(1.0, load, false);
    EXPECT_DOUBLE_EQ(load[0], 0.02);
    // Past its last row a strain table is an error, unlike the temperature table, which keeps its
    // last value.
    EXPECT_EQ(fatalMessage([&] { table.getMacroscopicLoad(1.5, load, false); }),
              "input/Solution/MacroscopicStrainValues do not cover the time steps!");

    std::ostringstream out;
    // The step index counts from 0 but is printed from 1. Step 0 ends at 0.5, halfway through both
    // tables: temperature 5 and strain 0.01.
    table.printLoadStep(0, out);
    EXPECT_EQ(out.str(), "Timestep = 1\nTime = 0.5\nTemperature Change = 5\nMacroscopic Load = (0.01,0,0,0,0,0)\n\n\n");

    // Strain increments relative to the previous step: loads 0.01, 0.02, 0.03.
    const KeywordsElasticity steps = readTable({{"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
                                                {"input/Solution/TimeStepType", "UserDefined"},
                                                {"input/Solution/TimeSteps", "0 1 2 3"},
                                                {"input/Solution/MacroscopicStrainValues",
                                                 "0,0,0,0,0,0,0;1,0.01,0.01,0,0,0,0;3,0.03,0.03,0,0,0,0"}});
    double incremental[6] = {};
    steps.getMacroscopicLoad(3.0, incremental, true);
    // The increment refers to the length already reached in the step before: from 1.02 to 1.03 it
    // is about 0.0098, not the difference 0.01.
    EXPECT_NEAR(incremental[0], 1.03 / 1.02 - 1.0, 1e-14);
    steps.getMacroscopicLoad(1.0, incremental, true);
    // The step before time 1 is time 0 with no load, so the increment equals the full strain.
    EXPECT_DOUBLE_EQ(incremental[0], 0.01);

    const KeywordsElasticity gradient = readTable({{"input/Solution/TypeOfDeformation", "Large"},
                                                   {"input/Solution/MacroscopicStrainStressType", "Constant"},
                                                   {"input/Solution/TimeStepType", "Constant"},
                                                   {"input/Solution/TimeStart", "0"},
                                                   {"input/Solution/TimeStop", "2"},
                                                   {"input/Solution/TimeNSteps", "2"},
                                                   {"input/Solution/MacroscopicDeformationGradient", "1.1,0,0,0,1,0,0,0,1"}});
    std::ostringstream block;
    // Index 1 is the second step, which ends at time 2. A deformation gradient is printed as three
    // rows of three, while a strain stays on one line.
    gradient.printLoadStep(1, block);
    EXPECT_EQ(block.str(), "Timestep = 2\nTime = 2\nTemperature Change = 0\nMacroscopic Load = (\n1.1,0,0\n0,1,0\n0,0,1\n)\n\n\n");

    std::ostringstream single;
    // A deck without time steps has no step to describe, and just an empty line is printed.
    readTable({}).printLoadStep(0, single);
    EXPECT_EQ(single.str(), "\n");
}

TEST(KeywordsElasticity, EchoShowsTheLoadsOfTheRun)
{
    std::ostringstream strain;
    readTable({{"input/Solution/MacroscopicStrainStressType", "Constant"},
               {"input/Solution/MacroscopicStrain", "0.01,0,0,0,0,0"},
               {"Postprocessing/DeformGeometry", "0"},
               {"Postprocessing/WriteDeformedSolutionFields", "1"},
               {"Postprocessing/DisplacementCalibration", "SingleVoxel"},
               {"Postprocessing/DisplacementCalibrationVoxel", "10,20,30"}})
        .printParameters(strain);
    const std::string s = strain.str();
    // The sections of the base table are printed first, and the elasticity section follows
    // directly after them.
    EXPECT_NE(s.find("                 End postprocessing parameters \n                 Elastictiy parameters \n"),
              std::string::npos);
    // The list for the mixed load is echoed as six zeros, as the deck has none. The increment 0.01
    // is not in the deck either; the gradient echo below shows the same number for another load.
    EXPECT_NE(s.find("\nMacroscopicStrainStressType Constant\nMacroscopicStrain: 0.01,0,0,0,0,0\n"
                     "MacroscopicStrainStress: 0,0,0,0,0,0\nMacroscopicStrainIncrement 0.01\nVoigtReussBounds 0\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\nDisplacementCalibration SingleVoxel\nDisplacementCalibrationVoxel: 10,20,30\n"), std::string::npos);
    // The deck asks for deformed fields with a 1, but DeformGeometry is 0 and the echo shows 0. It
    // reports the setting in effect, not the text of the deck.
    EXPECT_NE(s.find("\nWriteDeformedSolutionFields 0\n"), std::string::npos);
    // The 2014 layout has no temperature keys: their lines carry empty labels.
    EXPECT_NE(s.find("\nTikhonovRegularizationAlpha 0\n 0\n \n                 End Elastictiy parameters \n\n"),
              std::string::npos);

    std::ostringstream gradient;
    readTable({{"input/Solution/TypeOfDeformation", "Large"},
               {"input/Solution/MacroscopicStrainStressType", "LinearInterpolation"},
               {"input/Solution/TimeStepType", "Constant"},
               {"input/Solution/MacroscopicDeformationGradientValues", "0,1,0,0,0,1,0,0,0,1;1,1.1,0,0,0,1,0,0,0,1"}})
        .printParameters(gradient);
    // An interpolated load is echoed as its table, one row on each line, with the time in front of
    // the dash.
    EXPECT_NE(gradient.str().find("\nMacroscopicDeformationGradientValues: \n0 - 1,0,0,0,1,0,0,0,1\n"
                                  "1 - 1.1,0,0,0,1,0,0,0,1\nMacroscopicDeformationGradientIncrement 0.01\n"),
              std::string::npos)
        << gradient.str();
    // Only a single-voxel calibration names its voxel.
    EXPECT_EQ(gradient.str().find("DisplacementCalibrationVoxel"), std::string::npos);
}

TEST(KeywordsElasticity, ADerivedTableReadsAndEchoesRenamedKeys)
{
    DeckBuilder deck;
    // The required keys put 1e-06 and 100 under the usual names. The renamed keys have other
    // values, so the results show which of the two was read.
    deck.withRequiredKeys().set({{"input/BoxelLengthX", "2e-06"},
                                 {"input/MaxIterationNumber", "77"},
                                 {"input/MacroscopicLoad", "0.5,0,0,0,0,0"},
                                 {"input/Solution/MacroscopicStrainStressType", "Constant"}});
    ::testing::internal::CaptureStdout();
    const RenamedKeys table(deck.root());
    ::testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(table.getResolutionX(), 2e-6);
    EXPECT_EQ(table.getMaxIter(), 77);
    double load[6] = {};
    // The load under the new key reaches the load calculation as well, through the strain list
    // that RenamedKeys pointed at it.
    table.getMacroscopicLoad(0, load, false);
    EXPECT_DOUBLE_EQ(load[0], 0.5);
    std::ostringstream echo;
    table.printParameters(echo);
    // The label in the echo is the last part of the key, so a renamed setting is printed under its
    // new name without further work in the derived table.
    EXPECT_NE(echo.str().find("\nBoxelLengthX 2e-06\n"), std::string::npos);
    EXPECT_NE(echo.str().find("\nMaxIterationNumber 77\n"), std::string::npos);
    EXPECT_NE(echo.str().find("\nMacroscopicLoad: 0.5,0,0,0,0,0\n"), std::string::npos);
}

}  // namespace
}  // namespace tessaro::fft
