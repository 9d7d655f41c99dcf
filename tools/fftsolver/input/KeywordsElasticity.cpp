/*
 * Holds the mechanical part of the solver input: the load cases to run, the macroscopic load, and
 * the result components to write. Construction from a parameter file lets the base class go first,
 * then sets the key paths for the file's layout, and last reads and checks the values. The const
 * queries answer from those stored values, and the ones about the load first derive the problem
 * formulation from deformation type and primary unknown. Input that fails a check ends in
 * fatalInputError, and several functions have no return after that call, so they depend on it not
 * coming back.
 */
#include "tools/fftsolver/input/KeywordsElasticity.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <cmath>
#include <iostream>
#include <ostream>

namespace tessaro::fft {
namespace {

const std::array<const char*, 6> kSixOrder{"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
// Row by row, so an entry's index is 3 * row + column: YZ is 3 * 1 + 2 = 5. The index tables below
// and the 0, 4, 8 diagonal test in isMacroscopicLoadZero rely on this order.
const std::array<const char*, 9> kNineOrder{"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"};
// The nine-entry index of each six-component entry, and of its mirror.
constexpr std::array<int, 6> kSixToNine{0, 4, 8, 5, 2, 1};
// Both tables agree on the diagonal. A shear entry differs: six-component entry 5 (XY) goes to 1
// above and to 3 (YX) here.
constexpr std::array<int, 6> kSixToNineMirror{0, 4, 8, 7, 6, 3};

// Keeps the order of the words, which matters because computeLoadCase looks its flag up by
// position rather than by word.
std::vector<std::pair<std::string, bool>> unflagged(std::initializer_list<const char*> words)
{
    std::vector<std::pair<std::string, bool>> flags;
    for (const char* w : words)
        flags.emplace_back(w, false);
    return flags;
}

// Returns the flag of the first entry that equals the word exactly, including case. A false result
// is ambiguous on its own, so found tells a known but unselected word from an unknown one.
bool flagOf(const WordSetKey& set, const std::string& word, bool& found)
{
    for (const auto& [w, flag] : set.flags) {
        if (w == word) {
            found = true;
            return flag;
        }
    }
    found = false;
    return false;
}

// Turns an unknown word into an input error, so a caller that misspells a component is told
// instead of getting false. The message is a prefix and the word is appended to it.
bool selected(const WordSetKey& set, const std::string& word, const std::string& message)
{
    bool found = false;
    const bool flag = flagOf(set, word, found);
    if (!found)
        fatalInputError(message + word);
    return flag;
}

}  // namespace

// Checks a minimum, not an exact length: ten numbers pass for n = 9 and the whole list comes back.
// The result refers to the vector inside p, so it is valid only as long as p lives and its list is
// not changed.
const std::vector<double>& fixedLengthList(const NumberListKey& p, std::size_t n)
{
    if (p.value.size() < n)
        fatalInputError(p.key + " needs " + std::to_string(n) + " numbers, found " + std::to_string(p.value.size()));
    return p.value;
}

// Sets paths and word tables but reads no values, so every component and load case flag starts as
// false.
KeywordsElasticity::KeywordsElasticity()
{
    initKeys();
}

// The order matters. The base class is built from the file first, because readValues tests and
// changes base class settings. The keys must also be in place before readValues, since each read
// looks its value up by key.
KeywordsElasticity::KeywordsElasticity(const ParameterFile& file)
    : Keywords(file)
{
    if (layoutVersion(file) == kLayout2014)
        initKeys();
    else
        initKeysLoadSection();
    readValues(file);
}

// Fills the tables that readWordSet and the queries match against. The positions count as well as
// the words: load case n is flag n, and getStrainControlledComponents picks strain names by index.
void KeywordsElasticity::assignComponentWords()
{
    m_computeLoadCaseList.flags = unflagged({"1", "2", "3", "4", "5", "6"});
    m_stressComponents.flags = unflagged({"X", "Y", "Z", "XY", "XZ", "YZ", "Mises", "Hydrostatic"});
    // Copies the stress words, so this has to follow the line that sets them.
    m_strainComponents.flags = m_stressComponents.flags;
    m_displacementComponents.flags = unflagged({"X", "Y", "Z", "L"});
    m_residuumComponents.flags = unflagged({"X", "Y", "Z"});
    // The shear names run XY, XZ, YZ here, the reverse of the YZ, XZ, XY order of the
    // six-component values. Reordering them breaks the index table in
    // getStrainControlledComponents.
    m_strainList.names = {"XX", "YY", "ZZ", "XY", "XZ", "YZ"};
    m_deformationGradientList.names = {kNineOrder.begin(), kNineOrder.end()};
}

// Sets the paths of the 2014 layout, and also serves as the starting point for the other layout,
// which rewrites part of them. An empty key marks a parameter that the layout does not have, and
// readValues skips it.
void KeywordsElasticity::initKeys()
{
    const std::string post = "Postprocessing/";
    const std::string solution = "input/Solution/";
    const std::string material = "input/MaterialData/";

    m_computeAllLoadCases.key = post + "ComputeAllLoadCases";
    m_computeLoadCaseList.key = post + "ComputeLoadCaseList";
    m_computeThermalExpansion.key = post + "ComputeThermalExpansion";
    m_stressComponents.key = post + "StressComponents";
    m_strainComponents.key = post + "StrainComponents";
    m_displacementComponents.key = post + "DisplacementComponents";
    m_displacementCalibration.key = post + "DisplacementCalibration";
    m_displacementCalibrationVoxel.key = post + "DisplacementCalibrationVoxel";
    m_residuumComponents.key = post + "ResiduumComponents";
    m_internalVariables.key = post + "InternalVariables";
    m_equivalencePrinciple.key = post + "EquivalencePrinciple";
    m_averageStrainStress.key = post + "AverageStrainStress";
    m_averageStrainStressCoordinateSystem.key = post + "AverageStrainStressCoordinateSystem";
    m_averageSurfaceForces.key = post + "AverageSurfaceForces";
    m_averageInternalVariables.key = post + "AverageInternalVariables";
    m_minMaxInternalVariables.key = post + "MinMaxInternalVariables";
    m_voigtReussBounds.key = post + "VoigtReussBounds";
    m_deformGeometry.key = post + "DeformGeometry";
    m_deformGeometryPeriodicX.key = post + "DeformGeometryPeriodicX";
    m_deformGeometryPeriodicY.key = post + "DeformGeometryPeriodicY";
    m_deformGeometryPeriodicZ.key = post + "DeformGeometryPeriodicZ";
    m_symmetryOrVolumePreserving.key = post + "SymmetryOrVolumePreserving";
    m_deformedGeometryFilename.key = post + "DeformedGeometryFilename";
    m_writeVolumeInformationOnDeformedGeometry.key = post + "WriteVolumeInformationOnDeformedGeometry";
    m_writeInternalForce.key = post + "WriteInternalForce";
    m_writeDeformedSolutionFields.key = post + "WriteDeformedSolutionFields";

    m_typeOfDeformation.key = solution + "TypeOfDeformation";
    m_coordinateSystem.key = solution + "CoordinateSystem";
    m_macroscopicStrainStressType.key = solution + "MacroscopicStrainStressType";
    m_strainList.key = solution + "StrainList";
    m_typeOfMacroscopicLoadDeformationGradient.key = solution + "TypeOfMacroscopicLoadDeformationGradient";
    m_deformationGradientList.key = solution + "DeformationGradientList";
    m_macroscopicStrain.key = solution + "MacroscopicStrain";
    m_macroscopicStress.key = solution + "MacroscopicStress";
    m_macroscopicStrainStress.key = solution + "MacroscopicStrainStress";
    m_macroscopicPolarization.key = solution + "MacroscopicPolarization";
    m_macroscopicEigenstrain.key = solution + "MacroscopicEigenstrain";
    m_macroscopicDeformationGradient.key = solution + "MacroscopicDeformationGradient";
    m_macroscopicFirstPK.key = solution + "MacroscopicFirstPK";
    m_macroscopicDeformationGradientFirstPK.key = solution + "MacroscopicDeformationGradientFirstPK";
    m_macroscopicTemperatureChange.key = solution + "MacroscopicTemperatureChange";
    m_macroscopicStrainValues.key = solution + "MacroscopicStrainValues";
    m_macroscopicStressValues.key = solution + "MacroscopicStressValues";
    m_macroscopicStrainStressValues.key = solution + "MacroscopicStrainStressValues";
    m_macroscopicPolarizationValues.key = solution + "MacroscopicPolarizationValues";
    m_macroscopicEigenstrainValues.key = solution + "MacroscopicEigenstrainValues";
    m_macroscopicDeformationGradientValues.key = solution + "MacroscopicDeformationGradientValues";
    m_macroscopicFirstPKValues.key = solution + "MacroscopicFirstPKValues";
    m_macroscopicDeformationGradientFirstPKValues.key = solution + "MacroscopicDeformationGradientFirstPKValues";
    m_macroscopicTemperatureChangeValues.key = solution + "MacroscopicTemperatureChangeValues";
    m_macroscopicStrainIncrement.key = solution + "MacroscopicStrainIncrement";
    m_macroscopicStressIncrement.key = solution + "MacroscopicStressIncrement";
    m_macroscopicStrainStressIncrement.key = solution + "MacroscopicStrainStressIncrement";
    m_macroscopicPolarizationIncrement.key = solution + "MacroscopicPolarizationIncrement";
    m_macroscopicEigenstrainIncrement.key = solution + "MacroscopicEigenstrainIncrement";
    m_macroscopicDeformationGradientIncrement.key = solution + "MacroscopicDeformationGradientIncrement";
    m_macroscopicFirstPKIncrement.key = solution + "MacroscopicFirstPKIncrement";
    m_macroscopicDeformationGradientFirstPKIncrement.key = solution + "MacroscopicDeformationGradientFirstPKIncrement";
    m_macroscopicTemperatureChangeIncrement.key = solution + "MacroscopicTemperatureChangeIncrement";
    m_calculateResiduum.key = solution + "CalculateResiduum";
    m_calculateOnDeformedGeometry.key = solution + "CalculateOnDeformedGeometry";

    m_saveState.key = material + "SaveState";
    m_saveStateFilename.key = material + "SaveStateFilename";
    m_loadState.key = material + "LoadState";
    m_loadStateFilename.key = material + "LoadStateFilename";
    m_tikhonovRegularization.key = material + "TikhonovRegularization";
    m_tikhonovRegularizationAlpha.key = material + "TikhonovRegularizationAlpha";

    // Read only in the current layout.
    m_scaleTemperature.key.clear();
    m_temperatureDiff.key.clear();

    assignComponentWords();
}

// Starts from the 2014 paths and moves the load parameters into their own section. Keys that are
// not in the list below keep the path initKeys gave them, for example CalculateResiduum.
void KeywordsElasticity::initKeysLoadSection()
{
    initKeys();
    const std::string load = "input/Load/";
    // Only the last path segment survives, so input/Solution/StrainList becomes
    // input/Load/StrainList and Postprocessing/ComputeLoadCaseList becomes
    // input/Load/ComputeLoadCaseList. A new load key must be added here too, or it would still be
    // looked up under its 2014 path.
    for (std::string* key :
         {&m_typeOfDeformation.key, &m_coordinateSystem.key, &m_macroscopicStrainStressType.key, &m_strainList.key,
          &m_typeOfMacroscopicLoadDeformationGradient.key, &m_deformationGradientList.key, &m_macroscopicStrain.key,
          &m_macroscopicStress.key, &m_macroscopicStrainStress.key, &m_macroscopicPolarization.key,
          &m_macroscopicEigenstrain.key, &m_macroscopicDeformationGradient.key, &m_macroscopicFirstPK.key,
          &m_macroscopicDeformationGradientFirstPK.key, &m_macroscopicTemperatureChange.key,
          &m_macroscopicStrainValues.key, &m_macroscopicStressValues.key, &m_macroscopicStrainStressValues.key,
          &m_macroscopicPolarizationValues.key, &m_macroscopicEigenstrainValues.key,
          &m_macroscopicDeformationGradientValues.key, &m_macroscopicFirstPKValues.key,
          &m_macroscopicDeformationGradientFirstPKValues.key, &m_macroscopicTemperatureChangeValues.key,
          &m_macroscopicStrainIncrement.key, &m_macroscopicStressIncrement.key,
          &m_macroscopicStrainStressIncrement.key, &m_macroscopicPolarizationIncrement.key,
          &m_macroscopicEigenstrainIncrement.key, &m_macroscopicDeformationGradientIncrement.key,
          &m_macroscopicFirstPKIncrement.key, &m_macroscopicDeformationGradientFirstPKIncrement.key,
          &m_macroscopicTemperatureChangeIncrement.key, &m_equivalencePrinciple.key, &m_computeAllLoadCases.key,
          &m_computeLoadCaseList.key, &m_computeThermalExpansion.key})
        *key = load + lastPathSegment(*key, "/");
    assignComponentWords();
    // These two were cleared by initKeys, so they have to be set after that call. Being non-empty
    // is what makes readValues read them.
    m_scaleTemperature.key = "input/Solution/ScaleTemperature";
    m_temperatureDiff.key = "input/Solution/TemperatureDiff";
}

// Stores the selection twice: words keeps the pieces as they were split, and flags records which
// known words occur among them. A word without a matching flag stays in words and is otherwise
// ignored here.
void KeywordsElasticity::readWordSet(const ParameterFile& file, WordSetKey& p, bool optional, const std::string& def)
{
    // Clears the previous selection, so that reading a second time does not add to it.
    for (auto& flag : p.flags)
        flag.second = false;
    p.words = splitString(read(file, p.key, optional, def), kListSeparators);
    for (const std::string& w : p.words)
        for (auto& flag : p.flags)
            if (flag.first == w)
                flag.second = true;
}

// Keeps the words unchecked. Whether a component is selected is decided later, when contains is
// asked for one of the list's names.
void KeywordsElasticity::readWordList(const ParameterFile& file, WordListKey& p, bool optional,
                                      const std::string& def)
{
    p.words = splitString(read(file, p.key, optional, def), kListSeparators);
}

// Reads one vector of numbers per row. Rows are not checked for equal length or for being
// non-empty, so users such as printLoads have to cope with short ones.
void KeywordsElasticity::readTable(const ParameterFile& file, TableKey& p, bool optional,
                                   const std::string& def) const
{
    // Rows are appended below, so old ones must go first.
    p.value.clear();
    for (const auto& row : splitTable(read(file, p.key, optional, def))) {
        std::vector<double> numbers;
        for (const std::string& cell : row)
            numbers.push_back(toDouble(cell, 0.0));
        p.value.push_back(std::move(numbers));
    }
}

// Reads everything in an order that the checks depend on: the load case selection is complete
// before the homogenization check, and the deformation and load types are known before the code
// that acts on them. Base class members are used here as already set.
void KeywordsElasticity::readValues(const ParameterFile& file)
{
    const bool optional = true;
    const bool required = false;
    const std::string zeros6 = "0,0,0,0,0,0";
    const std::string identity = "1,0,0,0,1,0,0,0,1";

    readFlag(file, m_computeAllLoadCases, optional, "0");
    // With all cases requested, the list key is not read at all, so it may be absent even though
    // it is otherwise read as required. Its words are then not filled, which is why
    // getNumberOfLoadCases uses the fixed count of 6 in that case.
    if (m_computeAllLoadCases.value) {
        for (auto& flag : m_computeLoadCaseList.flags)
            flag.second = true;
    } else {
        readWordSet(file, m_computeLoadCaseList, required, "");
        // Listing all six cases one by one counts as asking for all of them: 1,2,3,4,5,6 sets the
        // flag, while 1,2,3 leaves it false.
        bool all = true;
        for (const auto& flag : m_computeLoadCaseList.flags)
            all = all && flag.second;
        m_computeAllLoadCases.value = all;
    }

    // Uses the settled value of the all-cases flag, so this test must come after both branches
    // above. A file that lists the six cases singly passes just like one that sets the flag.
    if (m_iterativeMethod.value == "PolarizationEigenstrainIteration" && m_writeEffectiveMatrix.value
        && !m_computeAllLoadCases.value)
        fatalInputError("The polarizationEigenstrain iteration can only homogenize, if all six loadcases have been "
                        "calculated");

    readFlag(file, m_computeThermalExpansion, optional, "0");
    readWordSet(file, m_stressComponents, required, "");
    readWordSet(file, m_strainComponents, required, "");
    readWordSet(file, m_displacementComponents, required, "");
    readWordSet(file, m_residuumComponents, optional, "");
    readText(file, m_displacementCalibration, optional, "Average");
    // The coordinates are appended below. Their number is not checked until
    // displacementCalibrationVoxel is called, so a short list goes unnoticed if nobody asks for
    // it.
    m_displacementCalibrationVoxel.value.clear();
    for (const std::string& piece :
         splitString(read(file, m_displacementCalibrationVoxel.key, optional, "0,0,0"), kListSeparators))
        m_displacementCalibrationVoxel.value.push_back(toInt(piece, 0));
    readFlag(file, m_internalVariables, optional, "");
    readText(file, m_typeOfDeformation, optional, "Small");
    // Overrides the setting held by the base class. From here on, getNumberOfLoadCases and its
    // thermal variant return 0 for large deformation.
    if (m_typeOfDeformation.value == "Large")
        m_writeEffectiveMatrix.value = false;
    readText(file, m_equivalencePrinciple, required, "");
    readFlag(file, m_averageStrainStress, optional, "0");
    readText(file, m_averageStrainStressCoordinateSystem, optional, "User");
    readFlag(file, m_averageInternalVariables, optional, "0");
    readFlag(file, m_minMaxInternalVariables, optional, "0");
    readFlag(file, m_averageSurfaceForces, optional, "0");
    readText(file, m_macroscopicStrainStressType, optional, "Zero");
    // Interpolation needs a course in time, which a problem without time steps does not have. Both
    // settings must have been read before this test.
    if (m_macroscopicStrainStressType.value == "LinearInterpolation"
        && m_timeStepType.value == static_cast<int>(TimeStepType::None))
        fatalInputError("For time independent problems only \"Zero\" or \"Constant\" Macroscopic Strain/Stress can "
                        "be choosen!");

    readNumberList(file, m_coordinateSystem, optional, identity);
    std::vector<double>& axes = m_coordinateSystem.value;
    // Has to come before the loop, which reaches nine numbers through a raw pointer.
    fixedLengthList(m_coordinateSystem, 9);
    for (int row = 0; row < 3; ++row) {
        double* r = axes.data() + 3 * row;
        // hypot: the sum of squares would overflow or vanish for very large or small entries.
        const double length = std::hypot(r[0], r[1], r[2]);
        // Written as a negated comparison so that a NaN length is rejected along with zero. The
        // second test rejects infinite lengths. Without them, the division below would store NaN
        // or zero axes.
        if (!(length > 0.0) || !std::isfinite(length))
            fatalInputError(m_coordinateSystem.key + " row " + std::to_string(row + 1)
                            + " must be a non-zero direction, found " + joinValues({r[0], r[1], r[2]}, ","));
        // Scales the row to unit length in place: 0,3,4 has length 5 and becomes 0,0.6,0.8. Later
        // readers of the value see the scaled row, not the numbers in the file.
        for (int c = 0; c < 3; ++c)
            r[c] /= length;
    }

    readWordList(file, m_strainList, optional, "1,2,3,4,5,6");
    readWordList(file, m_deformationGradientList, optional, "1,2,3,4,5,6,7,8,9");
    readText(file, m_typeOfMacroscopicLoadDeformationGradient, optional, "DeformationGradient");
    readNumberList(file, m_macroscopicStrain, optional, zeros6);
    readNumberList(file, m_macroscopicStress, optional, zeros6);
    readNumberList(file, m_macroscopicStrainStress, optional, zeros6);
    readNumberList(file, m_macroscopicPolarization, optional, zeros6);
    readNumberList(file, m_macroscopicEigenstrain, optional, zeros6);
    readNumberList(file, m_macroscopicDeformationGradient, optional, identity);
    readNumberList(file, m_macroscopicFirstPK, optional, "0,0,0,0,0,0,0,0,0");
    readNumberList(file, m_macroscopicDeformationGradientFirstPK, optional, identity);
    readNumber(file, m_macroscopicTemperatureChange, optional, "0.0");
    for (TableKey* table :
         {&m_macroscopicStrainValues, &m_macroscopicStressValues, &m_macroscopicStrainStressValues,
          &m_macroscopicPolarizationValues, &m_macroscopicEigenstrainValues, &m_macroscopicDeformationGradientValues,
          &m_macroscopicFirstPKValues, &m_macroscopicDeformationGradientFirstPKValues})
        readTable(file, *table, optional, "");
    // Kept out of the loop above because its default is not empty: a file without this key still
    // gets a table, with zero temperature change.
    readTable(file, m_macroscopicTemperatureChangeValues, optional, "0.0,0.0;1.0,0.0");
    for (NumberKey* increment :
         {&m_macroscopicStrainIncrement, &m_macroscopicStressIncrement, &m_macroscopicStrainStressIncrement,
          &m_macroscopicPolarizationIncrement, &m_macroscopicEigenstrainIncrement,
          &m_macroscopicDeformationGradientIncrement, &m_macroscopicFirstPKIncrement,
          &m_macroscopicDeformationGradientFirstPKIncrement})
        readNumber(file, *increment, optional, "0.01");
    // Read apart from the other increments because its default is 1.0 instead of 0.01.
    readNumber(file, m_macroscopicTemperatureChangeIncrement, optional, "1.0");
    readFlag(file, m_voigtReussBounds, optional, "0");
    readFlag(file, m_deformGeometry, optional, "0");
    readFlag(file, m_deformGeometryPeriodicX, optional, "0");
    readFlag(file, m_deformGeometryPeriodicY, optional, "0");
    readFlag(file, m_deformGeometryPeriodicZ, optional, "0");
    readText(file, m_symmetryOrVolumePreserving, optional, "Volume");
    readText(file, m_deformedGeometryFilename, optional, "");
    readFlag(file, m_writeVolumeInformationOnDeformedGeometry, optional, "0");
    readFlag(file, m_writeDeformedSolutionFields, optional, "0");
    readFlag(file, m_writeInternalForce, optional, "0");
    readFlag(file, m_calculateResiduum, optional, "0");
    readFlag(file, m_calculateOnDeformedGeometry, optional, "0");
    readFlag(file, m_saveState, optional, "0");
    readText(file, m_saveStateFilename, optional, "");
    readFlag(file, m_loadState, optional, "0");
    readText(file, m_loadStateFilename, optional, "");
    // The converted name replaces the one in the file, so printParameters shows the converted name
    // as well.
    m_loadStateFilename.value = restartBaseFileName(m_loadStateFilename.value);
    readFlag(file, m_tikhonovRegularization, optional, "0");
    readNumber(file, m_tikhonovRegularizationAlpha, optional, "0.0");
    // An empty key means the layout lacks the parameter. The member then keeps the value it was
    // constructed with.
    if (!m_scaleTemperature.key.empty())
        readFlag(file, m_scaleTemperature, optional, "0");
    if (!m_temperatureDiff.key.empty())
        readNumberList(file, m_temperatureDiff, optional, "1,1,1");
}

bool KeywordsElasticity::getVoigtReussBounds() const
{
    return m_voigtReussBounds.value;
}

// Large deformation wins over the primary unknown, whatever that is set to. For
// PolarizationEigenstrain the macroscopic load type decides: a Strain load gives Polarization and
// a Stress load gives Eigenstrain. The load queries and the printing code compare these strings
// literally, so renaming one means changing them all.
std::string KeywordsElasticity::getProblemFormulation() const
{
    const std::string& primary = m_primaryUnknown.value;
    const std::string& pe = m_typeOfMacroscopicLoadPolarizationEigenstrain.value;
    if (m_typeOfDeformation.value == "Large")
        return "DeformationGradient";
    if (primary == "Strain")
        return "Strain";
    if (primary == "Stress")
        return "Stress";
    if (primary == "PolarizationEigenstrain" && (pe == "Polarization" || pe == "Strain"))
        return "Polarization";
    if (primary == "PolarizationEigenstrain" && (pe == "Eigenstrain" || pe == "Stress"))
        return "Eigenstrain";
    fatalInputError("Problem formulation can not be determined!");
}

// Takes a zero-based number, while the words in the file start at 1: n = 0 is the case listed as
// 1. The value 6 stands for the thermal case, which has its own switch and no entry in the list.
bool KeywordsElasticity::computeLoadCase(int n) const
{
    if (n >= 0 && n <= 5)
        return m_computeLoadCaseList.flags[static_cast<std::size_t>(n)].second;
    if (n == 6)
        return m_computeThermalExpansion.value;
    fatalInputError("Wrong load case " + std::to_string(n));
}

// The six cases go by their words 1 to 6, but the thermal case is recognized by its full key path.
// That path depends on the layout, so callers should not hard-code it.
bool KeywordsElasticity::computeLoadCaseByName(const std::string& word) const
{
    bool found = false;
    const bool flag = flagOf(m_computeLoadCaseList, word, found);
    if (found)
        return flag;
    if (word == m_computeThermalExpansion.key)
        return m_computeThermalExpansion.value;
    fatalInputError("Wrong load case string " + word);
}

// Counts the cases needed for the effective matrix, so it is 0 when that matrix is not written,
// even if cases are selected. The thermal case is not included.
int KeywordsElasticity::getNumberOfLoadCases() const
{
    if (!m_writeEffectiveMatrix.value)
        return 0;
    return m_computeAllLoadCases.value ? 6 : static_cast<int>(m_computeLoadCaseList.words.size());
}

int KeywordsElasticity::getNumberOfLoadCasesWithThermal() const
{
    // Needed although getNumberOfLoadCases makes the same test: without it, an enabled thermal
    // case would give 1 instead of 0. With the matrix on, the list 1,3 and the thermal case give 2
    // + 1 = 3.
    if (!m_writeEffectiveMatrix.value)
        return 0;
    return getNumberOfLoadCases() + (m_computeThermalExpansion.value ? 1 : 0);
}

// Bit n stands for the case listed as n + 1, so the list 1,3 sets bits 0 and 2. The thermal case
// has no bit, and the effective matrix setting plays no part, unlike in the counts above.
std::bitset<6> KeywordsElasticity::getLoadCaseSelection() const
{
    std::bitset<6> selection;
    for (int n = 0; n < 6; ++n)
        selection[static_cast<std::size_t>(n)] = computeLoadCase(n);
    return selection;
}

bool KeywordsElasticity::isStressComponentSelected(const std::string& word) const
{
    return selected(m_stressComponents, word, "Wrong stress ");
}

bool KeywordsElasticity::isStrainComponentSelected(const std::string& word) const
{
    return selected(m_strainComponents, word, "Wrong strain ");
}

bool KeywordsElasticity::isDisplacementComponentSelected(const std::string& word) const
{
    return selected(m_displacementComponents, word, "Wrong displacement ");
}

// When the residuum is not calculated the answer is false before the word is looked at, so an
// unknown word raises an error only while the calculation is on.
bool KeywordsElasticity::isResiduumComponentSelected(const std::string& word) const
{
    if (!m_calculateResiduum.value)
        return false;
    return selected(m_residuumComponents, word, "Wrong Residuum ");
}

bool KeywordsElasticity::anyDisplacementComponentSelected() const
{
    for (const auto& flag : m_displacementComponents.flags)
        if (flag.second)
            return true;
    return false;
}

// Looks at the flags alone and does not consult the CalculateResiduum setting, unlike
// isResiduumComponentSelected.
bool KeywordsElasticity::anyResiduumComponentSelected() const
{
    for (const auto& flag : m_residuumComponents.flags)
        if (flag.second)
            return true;
    return false;
}

// Answers true only when the load type settles it. An interpolated load gives false without a look
// at its table, even if each temperature entry there is zero.
bool KeywordsElasticity::isMacroscopicTemperatureChangeZero() const
{
    if (m_macroscopicStrainStressType.value == "Zero")
        return true;
    if (m_macroscopicStrainStressType.value == "Constant")
        return m_macroscopicTemperatureChange.value == 0.0;
    return false;
}

// The index must be 0, 1 or 2. The size check guarantees that those three exist, but i itself is
// not tested.
std::int64_t KeywordsElasticity::displacementCalibrationVoxel(int i) const
{
    if (m_displacementCalibrationVoxel.value.size() < 3)
        fatalInputError(m_displacementCalibrationVoxel.key + " needs 3 voxel coordinates, found "
                        + std::to_string(m_displacementCalibrationVoxel.value.size()));
    return m_displacementCalibrationVoxel.value[static_cast<std::size_t>(i)];
}

// Returns one flag per component in the order XX, YY, ZZ, YZ, XZ, XY, true where the strain is
// prescribed. A pure Strain load gives all true, and Mixed overwrites each flag from the strain
// list. Other load types leave all of them false.
std::vector<bool> KeywordsElasticity::getStrainControlledComponents() const
{
    const std::string& type = m_typeOfMacroscopicLoadStrainStress.value;
    std::vector<bool> mask(6, type == "Strain");
    if (type == "Mixed") {
        // The names in the list's own order XX, YY, ZZ, XY, XZ, YZ.
        constexpr std::array<int, 6> nameOfEntry{0, 1, 2, 5, 4, 3};
        for (int i = 0; i < 6; ++i)
            mask[static_cast<std::size_t>(i)] =
                m_strainList.contains(m_strainList.names[static_cast<std::size_t>(nameOfEntry[static_cast<std::size_t>(i)])]);
    }
    return mask;
}

// The nine-entry counterpart, in row order XX, XY, XZ, YX and so on. Small deformation derives it
// from the six strain flags, while large deformation has its own load type and component list.
std::vector<bool> KeywordsElasticity::getDeformationGradientControlledComponents() const
{
    std::vector<bool> mask(9, false);
    if (m_typeOfDeformation.value != "Large") {
        const std::vector<bool> six = getStrainControlledComponents();
        // A symmetric strain component controls two entries of the full tensor. A set XY flag
        // (entry 5) marks 1 and 3, while a diagonal one such as YY marks 4 twice.
        for (std::size_t i = 0; i < 6; ++i) {
            if (six[i]) {
                mask[static_cast<std::size_t>(kSixToNine[i])] = true;
                mask[static_cast<std::size_t>(kSixToNineMirror[i])] = true;
            }
        }
        return mask;
    }
    // A FirstPK load matches neither branch and keeps all nine flags false, since no gradient
    // entry is prescribed.
    const std::string& type = m_typeOfMacroscopicLoadDeformationGradient.value;
    if (type == "DeformationGradient")
        mask.assign(9, true);
    else if (type == "Mixed")
        for (std::size_t j = 0; j < 9; ++j)
            mask[j] = m_deformationGradientList.contains(m_deformationGradientList.names[j]);
    return mask;
}

// Tells whether the prescribed mechanical load leaves the body undeformed and unstressed. Only a
// constant load is compared number by number; an interpolated one counts as non-zero whatever its
// table holds. The temperature change is not considered, as isMacroscopicTemperatureChangeZero
// covers it.
bool KeywordsElasticity::isMacroscopicLoadZero() const
{
    const std::string& type = m_macroscopicStrainStressType.value;
    if (type == "Zero")
        return true;
    if (type != "Constant")
        return false;
    const std::string f = getProblemFormulation();
    const std::string& s = m_typeOfMacroscopicLoadStrainStress.value;
    const std::string& p = m_typeOfMacroscopicLoadPolarizationEigenstrain.value;
    const bool strainOrStress = f == "Strain" || f == "Stress";
    // Points at the six-component load that is in force. The conditions mirror those in loadCase,
    // so a change to one belongs in the other. For the DeformationGradient formulation no branch
    // matches and the pointer stays null, leaving the result to the nine-entry tests further down.
    const NumberListKey* tested = nullptr;
    if ((strainOrStress && s == "Strain") || (f == "Polarization" && p == "Strain"))
        tested = &m_macroscopicStrain;
    else if ((strainOrStress && s == "Stress") || (f == "Eigenstrain" && p == "Stress"))
        tested = &m_macroscopicStress;
    else if (strainOrStress && s == "Mixed")
        tested = &m_macroscopicStrainStress;
    else if (f == "Polarization" && p == "Polarization")
        tested = &m_macroscopicPolarization;
    else if (f == "Eigenstrain" && p == "Eigenstrain")
        tested = &m_macroscopicEigenstrain;
    bool zero = true;
    if (tested != nullptr)
        for (std::size_t i = 0; i < 6; ++i)
            zero = zero && fixedLengthList(*tested, 6)[i] == 0.0;
    if (f != "DeformationGradient")
        return zero;

    const std::string& dg = m_typeOfMacroscopicLoadDeformationGradient.value;
    // No deformation means the identity for a gradient, not zeros, so the diagonal entries 0, 4
    // and 8 are compared with 1.
    const auto isIdentityEntry = [](std::size_t j) { return j == 0 || j == 4 || j == 8; };
    if (dg == "DeformationGradient") {
        const std::vector<double>& F = fixedLengthList(m_macroscopicDeformationGradient, 9);
        for (std::size_t j = 0; j < 9; ++j)
            zero = zero && F[j] == (isIdentityEntry(j) ? 1.0 : 0.0);
    } else if (dg == "FirstPK") {
        const std::vector<double>& P = fixedLengthList(m_macroscopicFirstPK, 9);
        for (std::size_t j = 0; j < 9; ++j)
            zero = zero && P[j] == 0.0;
    } else if (dg == "Mixed") {
        const std::vector<double>& M = fixedLengthList(m_macroscopicDeformationGradientFirstPK, 9);
        const std::vector<bool> mask = getDeformationGradientControlledComponents();
        // The list mixes gradient and stress entries, so the neutral value depends on which kind
        // an entry is. If only XX is gradient-controlled, the unloaded list is 1 followed by eight
        // zeros, because the YY and ZZ entries are stresses there.
        for (std::size_t j = 0; j < 9; ++j)
            zero = zero && M[j] == (isIdentityEntry(j) && mask[j] ? 1.0 : 0.0);
    }
    return zero;
}

// Fills the caller's record with pointers to the constant values, the table and the increment of
// the load in force, together with its 6 or 9 components. The pointers refer to members of this
// object, so the record must not outlive it. If no combination matches, the result is null and c
// is left untouched.
const KeywordsElasticity::LoadCase* KeywordsElasticity::loadCase(LoadCase& c) const
{
    const std::string f = getProblemFormulation();
    const std::string& s = m_typeOfMacroscopicLoadStrainStress.value;
    const std::string& p = m_typeOfMacroscopicLoadPolarizationEigenstrain.value;
    const std::string& dg = m_typeOfMacroscopicLoadDeformationGradient.value;
    const bool strainOrStress = f == "Strain" || f == "Stress";
    if ((strainOrStress && s == "Strain") || (f == "Polarization" && p == "Strain"))
        c = {&m_macroscopicStrain, &m_macroscopicStrainValues, &m_macroscopicStrainIncrement, 6, true};
    else if ((strainOrStress && s == "Stress") || (f == "Eigenstrain" && p == "Stress"))
        c = {&m_macroscopicStress, &m_macroscopicStressValues, &m_macroscopicStressIncrement, 6, false};
    else if (strainOrStress && s == "Mixed")
        c = {&m_macroscopicStrainStress, &m_macroscopicStrainStressValues, &m_macroscopicStrainStressIncrement, 6,
             true};
    else if (f == "Polarization" && p == "Polarization")
        c = {&m_macroscopicPolarization, &m_macroscopicPolarizationValues, &m_macroscopicPolarizationIncrement, 6,
             false};
    else if (f == "Eigenstrain" && p == "Eigenstrain")
        c = {&m_macroscopicEigenstrain, &m_macroscopicEigenstrainValues, &m_macroscopicEigenstrainIncrement, 6,
             false};
    else if (f == "DeformationGradient" && dg == "DeformationGradient")
        c = {&m_macroscopicDeformationGradient, &m_macroscopicDeformationGradientValues,
             &m_macroscopicDeformationGradientIncrement, 9, false};
    else if (f == "DeformationGradient" && dg == "FirstPK")
        c = {&m_macroscopicFirstPK, &m_macroscopicFirstPKValues, &m_macroscopicFirstPKIncrement, 9, false};
    else if (f == "DeformationGradient" && dg == "Mixed")
        c = {&m_macroscopicDeformationGradientFirstPK, &m_macroscopicDeformationGradientFirstPKValues,
             &m_macroscopicDeformationGradientFirstPKIncrement, 9, false};
    else
        return nullptr;
    return &c;
}

// Prints the load at one step, or just an empty line when there is no more than one time step.
void KeywordsElasticity::printLoadStep(int step, std::ostream& out) const
{
    if (getNumberOfTimeSteps() <= 1) {
        out << std::endl;
        return;
    }
    // The caller counts steps from 0, while the printed number and the argument of getTime are one
    // higher: step 0 is reported as time step 1.
    const int n = step + 1;
    const double t = getTime(n);
    out << "Timestep = " << n << std::endl;
    out << "Time = " << t << std::endl;
    out << "Temperature Change = " << getTemperatureChange(t) << std::endl;
    if (getProblemFormulation() != "DeformationGradient") {
        double load[6] = {0, 0, 0, 0, 0, 0};
        getMacroscopicLoad(t, load, false);
        out << "Macroscopic Load = (";
        for (int i = 0; i < 6; ++i)
            out << (i > 0 ? "," : "") << load[i];
        out << ")" << std::endl;
    } else {
        // Starts from the identity, the undeformed state, where the six-component branch starts
        // from zeros.
        double load[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        getMacroscopicLoad(t, load, false);
        out << "Macroscopic Load = (" << std::endl;
        for (int r = 0; r < 3; ++r)
            out << load[3 * r] << "," << load[3 * r + 1] << "," << load[3 * r + 2] << std::endl;
        out << ")" << std::endl;
    }
    out << std::endl << std::endl;
}

// Prints the loads that belong to the current formulation: the values for a constant load, the
// tables for an interpolated one. The increments follow for any load type, so a Zero load prints
// only those.
void KeywordsElasticity::printLoads(std::ostream& out) const
{
    const std::string f = getProblemFormulation();
    const std::string& p = m_typeOfMacroscopicLoadPolarizationEigenstrain.value;
    struct Row
    {
        bool applies;
        const NumberListKey* constant;
        const TableKey* table;
        const NumberKey* increment;
    };
    // More than one row can apply: a Strain formulation prints both the strain and the combined
    // strain/stress load. The combined row has no increment to show, hence its null pointer and
    // the test in the last loop.
    const Row rows[] = {
        {f == "Strain" || (f == "Polarization" && p == "Strain"), &m_macroscopicStrain, &m_macroscopicStrainValues,
         &m_macroscopicStrainIncrement},
        {f == "Stress" || (f == "Eigenstrain" && p == "Stress"), &m_macroscopicStress, &m_macroscopicStressValues,
         &m_macroscopicStressIncrement},
        {f == "Strain" || f == "Stress", &m_macroscopicStrainStress, &m_macroscopicStrainStressValues, nullptr},
        {f == "Polarization" && p == "Polarization", &m_macroscopicPolarization, &m_macroscopicPolarizationValues,
         &m_macroscopicPolarizationIncrement},
        {f == "Eigenstrain" && p == "Eigenstrain", &m_macroscopicEigenstrain, &m_macroscopicEigenstrainValues,
         &m_macroscopicEigenstrainIncrement},
        {f == "DeformationGradient", &m_macroscopicDeformationGradient, &m_macroscopicDeformationGradientValues,
         &m_macroscopicDeformationGradientIncrement},
    };
    const std::string& type = m_macroscopicStrainStressType.value;
    if (type == "Constant")
        for (const Row& r : rows)
            if (r.applies)
                out << lastPathSegment(r.constant->key, "/") << ": " << joinValues(r.constant->value, ",") << std::endl;
    if (type == "LinearInterpolation") {
        for (const Row& r : rows) {
            if (!r.applies)
                continue;
            out << lastPathSegment(r.table->key, "/") << ": " << std::endl;
            for (const auto& row : r.table->value) {
                // The first number of a table row is set apart from the rest, so 1,0.5,0 prints as
                // 1 - followed by the other two. An empty row prints 0 and nothing after it; the
                // guard on the iterator keeps it from stepping past the end.
                out << (row.empty() ? 0.0 : row[0]) << " - ";
                out << joinValues(std::vector<double>(row.begin() + (row.empty() ? 0 : 1), row.end()), ",")
                    << std::endl;
            }
        }
    }
    for (const Row& r : rows)
        if (r.applies && r.increment != nullptr)
            printLine(out, *r.increment);
}

// Prints the base class settings first, then the ones held here, as they stand after readValues
// has adjusted them. The coordinate axes, for instance, are not part of the list, but a
// switched-on all-cases flag shows up as such.
void KeywordsElasticity::printParameters(std::ostream& out) const
{
    Keywords::printParameters(out);
    // Prints one line for each known word, selected or not. Words from the file that match no
    // known one do not appear.
    const auto printSet = [&out](const WordSetKey& set) {
        for (const auto& [word, flag] : set.flags)
            printLine(out, word, flag ? "1" : "0");
    };
    printTitle(out, "Elastictiy parameters");
    printLine(out, m_computeAllLoadCases);
    printSet(m_computeLoadCaseList);
    printLine(out, m_computeThermalExpansion);
    printSet(m_stressComponents);
    printSet(m_strainComponents);
    printSet(m_displacementComponents);
    printLine(out, m_displacementCalibration);
    // The voxel has a meaning only for this calibration type, so it is left out otherwise. All
    // stored coordinates are printed, however many there are.
    if (m_displacementCalibration.value == "SingleVoxel") {
        std::string voxel;
        for (std::size_t i = 0; i < m_displacementCalibrationVoxel.value.size(); ++i)
            voxel += (i > 0 ? "," : "") + std::to_string(m_displacementCalibrationVoxel.value[i]);
        out << lastPathSegment(m_displacementCalibrationVoxel.key, "/") << ": " << voxel << std::endl;
    }
    printSet(m_residuumComponents);
    printLine(out, m_internalVariables);
    printLine(out, m_equivalencePrinciple);
    printLine(out, m_averageStrainStress);
    printLine(out, m_averageStrainStressCoordinateSystem);
    printLine(out, m_averageInternalVariables);
    printLine(out, m_minMaxInternalVariables);
    printLine(out, m_averageSurfaceForces);
    printLine(out, m_typeOfDeformation);
    printLine(out, m_primaryUnknown);
    // Shows only the load type that getProblemFormulation and the load queries use with this
    // primary unknown.
    if (m_primaryUnknown.value == "Strain" || m_primaryUnknown.value == "Stress")
        printLine(out, m_typeOfMacroscopicLoadStrainStress);
    else if (m_primaryUnknown.value == "PolarizationEigenstrain")
        printLine(out, m_typeOfMacroscopicLoadPolarizationEigenstrain);
    printLine(out, m_typeOfMacroscopicLoadDeformationGradient);
    printLine(out, m_macroscopicStrainStressType);
    printLoads(out);
    printLine(out, m_voigtReussBounds);
    printLine(out, m_deformGeometry);
    printLine(out, m_deformGeometryPeriodicX);
    printLine(out, m_deformGeometryPeriodicY);
    printLine(out, m_deformGeometryPeriodicZ);
    printLine(out, m_symmetryOrVolumePreserving);
    printLine(out, m_deformedGeometryFilename);
    printLine(out, m_writeVolumeInformation);
    printLine(out, m_writeInternalForce);
    // Reports the effective state: the fields count as written only if the geometry is deformed as
    // well, so the line can read 0 although the file sets the flag to 1.
    printLine(out, m_writeDeformedSolutionFields.key,
              m_deformGeometry.value && m_writeDeformedSolutionFields.value ? "1" : "0");
    printLine(out, m_calculateResiduum);
    printLine(out, m_calculateOnDeformedGeometry);
    printLine(out, m_saveState);
    printLine(out, m_saveStateFilename);
    printLine(out, m_loadState);
    printLine(out, m_loadStateFilename);
    printLine(out, m_tikhonovRegularization);
    printLine(out, m_tikhonovRegularizationAlpha);
    printLine(out, m_scaleTemperature);
    printLine(out, m_temperatureDiff.key, joinValues(m_temperatureDiff.value, ","));
    printTitle(out, "End Elastictiy parameters");
    out << std::endl;
}

}  // namespace tessaro::fft
