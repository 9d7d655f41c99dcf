/*
 * Holds the general settings of a solver run: where each is found in the parameter file, how its
 * text becomes a value, and which values are refused. The key paths are set first, by initKeys or
 * initKeysLoadSection, and readValues then fills the members through them. checkValueRanges and
 * the time step queries work on those stored values, so they make sense only after a read. The
 * queries translate the time step type into step counts, times, widths and load fractions, and end
 * in a fatal input error on an impossible index or count. printParameters echoes many of the
 * settings under the last segment of their paths.
 */
#include "tools/fftsolver/input/Keywords.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <sched.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <ostream>

namespace tessaro::fft {
namespace {

// In these four tables the position of a word is the code stored for it, so reordering or
// inserting words changes the meaning of stored codes. "StaggeredGrid", for example, is 4.
constexpr std::array<const char*, 3> kFilterWords{"None", "Periodize", "NonConsistent"};
constexpr std::array<const char*, 10> kGreenOperatorWords{
    "Basic", "ForwardDifference", "CentralDifference", "BackwardDifference", "StaggeredGrid",
    "TrilinearFE", "Q1FE", "Hex8RHourGlassControl", "Helmholtz", "Bilaplacian"};
constexpr std::array<const char*, 4> kExtrapolationWords{"None", "Linear", "AffinLinear", "MemoryEfficient"};
constexpr std::array<const char*, 4> kTimeStepTypeWords{"UserDefined", "Constant", "None", "Logarithmic"};

// Compares with letter case and returns the position of the first match. The result -1 means the
// word is not in the table, and the setters below take it as a sign to leave their member alone.
template <std::size_t N>
int codeOf(const std::array<const char*, N>& words, const std::string& word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (word == words[i])
            return static_cast<int>(i);
    return -1;
}

// The reverse of codeOf for echoes and error texts. The range test comes before the array access
// because an EnumKey holds -1 until one of its words was read; such a code gives "unset".
template <std::size_t N>
std::string wordOf(const std::array<const char*, N>& words, int code)
{
    return code >= 0 && code < static_cast<int>(N) ? std::string(words[static_cast<std::size_t>(code)])
                                                   : std::string("unset");
}

// The processors this process may run on; 1 when the mask cannot be read.
int processorsInAffinityMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The 0 asks for the calling thread's own mask. A fixed cpu_set_t has room for 1024
    // processors, and on a system whose mask is larger the call fails, which also leads to the
    // answer 1.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    // The result is at least 1, so the default thread count that readValues derives from it cannot
    // become 0.
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

// The most threads the system lets exist at once; 0 when unknown.
std::int64_t systemThreadLimit()
{
    std::ifstream in("/proc/sys/kernel/threads-max");
    std::int64_t limit = 0;
    // A file that is absent, does not start with a number or holds a negative one counts as
    // unknown, and checkValueRanges then applies no upper limit.
    if (!(in >> limit) || limit < 0)
        return 0;
    return limit;
}

}  // namespace

// The version entry is optional: a file without one is treated as having the 2014 layout.
std::string layoutVersion(const ParameterFile& file)
{
    return readParameter(file, "Properties/Version", true, kLayout2014, "value", "values");
}

Keywords::Keywords()
{
    initKeys();
}

Keywords::Keywords(const ParameterFile& file)
{
    // The layout has to be known before anything else is read, since it decides the paths. Any
    // version text other than the 2014 one selects the layout with a load section.
    if (layoutVersion(file) == kLayout2014)
        initKeys();
    else
        initKeysLoadSection();
    // Within this constructor the call reaches this class's readValues, so settings that a derived
    // table adds are not read here.
    readValues(file);
}

// Sets paths and the norm words, but reads nothing. A derived table or initKeysLoadSection may
// redirect single paths afterwards; calling this again would undo such changes.
void Keywords::initKeys()
{
    const std::string mesh = "input/Mesh/";
    // A few mesh settings are looked up under "mesh" with a small m. The two spellings are
    // separate paths, so a setting must not be moved from one prefix to the other just to make
    // them uniform.
    const std::string lowerMesh = "input/mesh/";
    const std::string solution = "input/Solution/";
    const std::string post = "Postprocessing/";

    m_inputTstFile.key = mesh + "InputTstFile";
    m_inputTofFile.key = mesh + "InputTofFile";
    m_changeResolution.key = mesh + "ChangeResolution";
    m_resolutionX.key = mesh + "ResolutionX";
    m_resolutionY.key = mesh + "ResolutionY";
    m_resolutionZ.key = mesh + "ResolutionZ";
    m_boxelUnits.key = mesh + "BoxelUnits";
    m_eModulUnit.key = "input/MaterialData/EModulUnit";
    m_fastEstimateSolution.key = mesh + "FastEstimateSolution";
    m_hybridMixingFormula.key = mesh + "HybridMixingFormula";
    m_reconstructSolution.key = mesh + "ReconstructSolution";
    m_resamplingMode.key = mesh + "ResamplingMode";
    m_resamplingResolutionX.key = lowerMesh + "ResamplingResolutionX";
    m_resamplingResolutionY.key = lowerMesh + "ResamplingResolutionY";
    m_resamplingResolutionZ.key = lowerMesh + "ResamplingResolutionZ";
    m_saveResampledGeometry.key = mesh + "SaveResampledGeometry";
    m_resampledGeometryFilename.key = mesh + "ResampledGeometryFilename";
    m_fluidColor.key = post + "FluidColor";
    m_externalForce.key = mesh + "ExternalForce";
    m_externalForceFile.key = mesh + "ExternalForceFile";
    m_externalForceField.key = mesh + "ExternalForceField";
    m_scaleExternalForce.key = mesh + "ScaleExternalForce";
    m_writeExternalForce.key = post + "WriteExternalForce";
    m_volumeInformation.key = lowerMesh + "VolumeInformation";
    m_volumeInformationFile.key = lowerMesh + "VolumeInformationFile";
    m_normalInformation.key = lowerMesh + "NormalInformation";
    m_normalInformationFile.key = lowerMesh + "NormalInformationFile";
    m_writeVolumeInformation.key = post + "WriteVolumeInformation";
    m_writeNormalInformation.key = post + "WriteNormalInformation";
    m_referenceSolution.key = mesh + "ReferenceSolution";
    m_referenceSolutionFile.key = mesh + "ReferenceSolutionFile";
    m_referenceGradient.key = mesh + "ReferenceGradient";
    m_referenceGradientFile.key = mesh + "ReferenceGradientFile";
    m_referenceFlux.key = mesh + "ReferenceFlux";
    m_referenceFluxFile.key = mesh + "ReferenceFluxFile";
    m_geometry.key = lowerMesh + "Geometry";

    m_updateReferenceMaterial.key = solution + "UpdateReferenceMaterial";
    m_noisy.key = solution + "Noisy";
    m_iterativeMethod.key = solution + "IterativeMethod";
    m_restartMaxIter.key = solution + "restartMaxIter";
    m_restartMinIter.key = solution + "restartMinIter";
    m_maxIter.key = solution + "maxIter";
    m_accelerateWithEyreMilton.key = solution + "accelerateWithEyreMilton";
    m_maxRunTime.key = solution + "maxRunTime";
    m_nThreads.key = solution + "nThreads";
    m_convergenceCriterion.key = solution + "ConvergenceCriterion";
    m_checkIntervallLength.key = solution + "checkIntervallLength";
    m_estimateMemory.key = solution + "EstimateMemory";
    m_convergenceNorm.key = solution + "ConvergenceNorm";
    // The norm words are members and no constants, so a derived table can replace them. They must
    // be set before readValues, which compares the deck's word with them and uses the simple one
    // as default.
    m_simpleNormWord = "Simple";
    m_divergenceNormWord = "Divergence";
    m_simpleAndDivergenceNormWord = "SimpleAndDivergence";
    m_stressNormWord = "Stress";
    m_linearizeWithNR.key = solution + "linearizeWithNR";
    m_maxIterNR.key = solution + "maxIterNR";
    m_convergenceCriterionNR.key = solution + "ConvergenceCriterionNR";
    m_maxIterNRMaterialLaw.key = solution + "maxIterNRMaterialLaw";
    m_convergenceCriterionNRMaterialLaw.key = solution + "ConvergenceCriterionNRMaterialLaw";
    m_plannerFlag.key = solution + "PlannerFlag";
    m_greenOperator.key = solution + "GreenOperator";
    m_filter.key = solution + "Filter";
    // A bare path without a value: readValues needs the text just once, as the fallback of the
    // Green operator, and does not keep it.
    m_finiteDifferenceKey = solution + "FiniteDifference";
    m_specializeOperators.key = solution + "SpecializeOperators";
    m_precalculateG0.key = solution + "PrecalculateG0";
    m_hourGlassControl.key = solution + "HourGlassControl";
    m_calculateBounds.key = solution + "CalculateBounds";
    m_extrapolation.key = solution + "Extrapolation";
    m_primaryUnknown.key = solution + "PrimaryUnknown";
    m_typeOfMacroscopicLoadStrainStress.key = solution + "TypeOfMacroscopicLoadStrainStress";
    m_typeOfMacroscopicLoadPolarizationEigenstrain.key = solution + "TypeOfMacroscopicLoadPolarizationEigenstrain";
    m_alpha.key = solution + "Alpha";
    m_beta.key = solution + "Beta";

    m_timeStepType.key = solution + "TimeStepType";
    m_timeSteps.key = solution + "TimeSteps";
    m_timeStart.key = solution + "TimeStart";
    m_timeNSteps.key = solution + "TimeNSteps";
    m_timeStop.key = solution + "TimeStop";
    m_timeUnit.key = solution + "TimeUnit";
    m_vtiOutputFactor.key = solution + "VTIOutputFactor";

    m_exportSolution.key = post + "ExportSolution";
    m_exportSolutionVtkFileName.key = post + "ExportSolutionVtkFileName";
    m_writeZurFilename.key = post + "WriteZurFilename";
    m_compressFiles.key = post + "CompressFiles";
    m_exportReferenceSolution.key = post + "ExportReferenceSolution";
    m_exportReferenceSolutionError.key = post + "ExportReferenceSolutionError";
    m_exportReferenceGradient.key = post + "ExportReferenceGradient";
    m_exportReferenceGradientError.key = post + "ExportReferenceGradientError";
    m_exportReferenceFlux.key = post + "ExportReferenceFlux";
    m_exportReferenceFluxError.key = post + "ExportReferenceFluxError";
    m_saveRestartFile.key = post + "SaveRestartFile";
    m_writeEffectiveMatrix.key = post + "WriteEffectiveMatrix";
    m_useSubvolumeForHomogenization.key = post + "UseSubvolumeForHomogenization";
    m_subvolumeForHomogenizationSizeX.key = post + "SubvolumeForHomogenizationSizeX";
    m_subvolumeForHomogenizationSizeY.key = post + "SubvolumeForHomogenizationSizeY";
    m_subvolumeForHomogenizationSizeZ.key = post + "SubvolumeForHomogenizationSizeZ";
    m_effectiveMatrixFilename.key = post + "EffectiveMatrixFilename";
    m_effectiveMatrixPrecision.key = post + "EffectiveMatrixPrecision";
    m_usingLinearizedMaterialLawForHomogenization.key = post + "UsingLinearizedMaterialLawForHomogenization";
    m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps.key =
        post + "WriteNumberOfMatrixVectorProductsAndNewtonRaphsonSteps";

    m_simulation.key = "mpi/Simulation";
    m_numberOfProcesses.key = "mpi/NumberOfProcesses";
}

void Keywords::initKeysLoadSection()
{
    // Must run first, because the loop builds each new path from the last segment of the present
    // one.
    initKeys();
    const std::string load = "input/Load/";
    // The setting keeps its name and changes its folder: "input/Solution/TimeSteps" and
    // "input/Mesh/ExternalForce" become "input/Load/TimeSteps" and "input/Load/ExternalForce".
    // Settings missing from this list, such as m_writeExternalForce, stay where initKeys put them.
    for (std::string* key : {&m_typeOfMacroscopicLoadStrainStress.key,
                             &m_typeOfMacroscopicLoadPolarizationEigenstrain.key, &m_externalForce.key,
                             &m_externalForceFile.key, &m_externalForceField.key, &m_scaleExternalForce.key,
                             &m_timeStepType.key, &m_timeSteps.key, &m_timeStart.key, &m_timeStop.key,
                             &m_timeNSteps.key, &m_timeUnit.key, &m_writeEffectiveMatrix.key,
                             &m_useSubvolumeForHomogenization.key, &m_subvolumeForHomogenizationSizeX.key,
                             &m_subvolumeForHomogenizationSizeY.key, &m_subvolumeForHomogenizationSizeZ.key,
                             &m_usingLinearizedMaterialLawForHomogenization.key})
        *key = load + lastPathSegment(*key, "/");
    // Written out in full because this one moves from the postprocessing folder to the solution
    // folder and not to the load section.
    m_saveRestartFile.key = "input/Solution/SaveRestartFile";
}

// The single way from a key to its text in this class; the typed readers below differ only in how
// they convert the result.
std::string Keywords::read(const ParameterFile& file, const std::string& key, bool optional,
                           const std::string& defaultText)
{
    return readParameter(file, key, optional, defaultText, "value", "values");
}

void Keywords::readFlag(const ParameterFile& file, FlagKey& p, bool optional, const std::string& def)
{
    p.value = toBool(read(file, p.key, optional, def));
}

// The text for expected has to complete the sentence "The value ... is not ...", so it starts with
// an article, as in "a run time above 0". The deck is named only when a name was set.
void Keywords::refuseValue(const std::string& key, const std::string& text, const std::string& expected) const
{
    fatalInputError("The value '" + text + "' of " + key + (m_deckName.empty() ? "" : " in " + m_deckName) +
                    " is not " + expected);
}

// The two defaults act at different points: def is the text handed to the lookup for an entry that
// may be missing, while fallback goes to the conversion of the text that was found.
void Keywords::readInt(const ParameterFile& file, IntKey& p, bool optional, const std::string& def,
                       std::int32_t fallback) const
{
    p.value = toInt(read(file, p.key, optional, def), fallback);
}

// A 32-bit integer, widened.
void Keywords::readLong(const ParameterFile& file, LongKey& p, bool optional, const std::string& def) const
{
    p.value = toInt(read(file, p.key, optional, def), 0);
}

void Keywords::readNumber(const ParameterFile& file, NumberKey& p, bool optional, const std::string& def) const
{
    p.value = toDouble(read(file, p.key, optional, def), 0.0);
}

void Keywords::readText(const ParameterFile& file, TextKey& p, bool optional, const std::string& def)
{
    p.value = read(file, p.key, optional, def);
}

void Keywords::readNumberList(const ParameterFile& file, NumberListKey& p, bool optional, const std::string& def) const
{
    // Without this, reading a second time would append to the earlier numbers and not replace
    // them.
    p.value.clear();
    for (const std::string& piece : splitString(read(file, p.key, optional, def), kListSeparators))
        p.value.push_back(toDouble(piece, 0.0));
}

// Works on the stored values, so it has to follow readValues, which does not call it. Before a
// read the voxel lengths are still 0 and would be refused.
void Keywords::checkValueRanges() const
{
    const auto refuse = [this](const std::string& key, double value, const char* expected) {
        refuseValue(key, toString(value), expected);
    };
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused as well; "<= 0.0" would let it pass. The stopping tolerance and the list of times
    // are tested in the same way.
    for (const NumberKey* length : {&m_resolutionX, &m_resolutionY, &m_resolutionZ})
        if (!(length->value > 0.0))
            refuse(length->key, length->value, "a voxel length above 0");
    if (m_maxIter.value < 1)
        refuse(m_maxIter.key, m_maxIter.value, "an iteration limit of at least 1");
    if (m_maxRunTime.value <= 0)
        refuse(m_maxRunTime.key, m_maxRunTime.value, "a run time above 0");
    if (!(m_convergenceCriterion.value > 0.0))
        refuse(m_convergenceCriterion.key, m_convergenceCriterion.value, "a stopping tolerance above 0");
    // By now a 0 from the file has already been replaced by readValues, so the value tested is the
    // count the run will use.
    if (m_nThreads.value < 0)
        refuse(m_nThreads.key, m_nThreads.value, "a thread count of at least 0 (0: chosen by the run)");
    // More threads than the kernel lets exist cannot start: the threading
    // runtime would end the run midway.
    if (const std::int64_t limit = systemThreadLimit(); limit > 0 && m_nThreads.value > limit)
        refuseValue(m_nThreads.key, std::to_string(m_nThreads.value),
                    "a thread count the system can start (at most " + std::to_string(limit) + ")");
    // Equal times are refused too, since they would give a step of width 0. For the times 0, 1, 1
    // the loop stops at i = 2 and reports that time 3 is not after time 2, counting from 1. A list
    // with fewer than two times passes.
    if (getTimeStepType() == TimeStepType::UserDefined)
        for (std::size_t i = 1; i < m_timeSteps.value.size(); ++i)
            if (!(m_timeSteps.value[i] > m_timeSteps.value[i - 1]))
                refuseValue(m_timeSteps.key, joinValues(m_timeSteps.value, ","),
                            "a list of increasing times (time " + std::to_string(i + 1) + " is not after time " +
                                std::to_string(i) + ")");
}

// Reads each setting through its present path, so the paths must be final before the call. Some
// values depend on others read earlier and are adjusted on the spot, which fixes the order in
// those places.
void Keywords::readValues(const ParameterFile& file)
{
    const bool optional = true;
    const bool required = false;

    readFlag(file, m_changeResolution, optional, "1");
    readNumber(file, m_resolutionX, required, "");
    readNumber(file, m_resolutionY, required, "");
    readNumber(file, m_resolutionZ, required, "");
    readText(file, m_inputTstFile, required, "");
    readText(file, m_inputTofFile, optional, "");
    readText(file, m_boxelUnits, required, "");
    readText(file, m_eModulUnit, required, "");
    readText(file, m_hybridMixingFormula, optional, "rotatedLaminate");
    readText(file, m_resamplingMode, optional, "None");
    readFlag(file, m_fastEstimateSolution, optional, "0");

    // Goes to standard output during the read, independently of the stream given to
    // printParameters.
    std::cout << "Fast Estimate = " << (m_fastEstimateSolution.value ? 1 : 0) << std::endl;
    // The fast estimate overrides any resampling mode the file names, so both entries have to be
    // read before this test. The echo then shows "HybridVoxels" and not the file's word.
    if (m_fastEstimateSolution.value)
        m_resamplingMode.value = "HybridVoxels";

    readFlag(file, m_reconstructSolution, optional, "0");
    readFlag(file, m_saveResampledGeometry, optional, "0");
    readText(file, m_resampledGeometryFilename, optional, "");
    readLong(file, m_resamplingResolutionX, optional, "0");
    readLong(file, m_resamplingResolutionY, optional, "0");
    readLong(file, m_resamplingResolutionZ, optional, "0");
    readText(file, m_geometry, optional, "static");
    readInt(file, m_fluidColor, optional, "0");
    readFlag(file, m_externalForce, optional, "0");
    readFlag(file, m_scaleExternalForce, optional, "1");
    readText(file, m_externalForceFile, optional, "");
    readText(file, m_externalForceField, optional, "");
    readFlag(file, m_volumeInformation, optional, "0");
    readText(file, m_volumeInformationFile, optional, "");
    readFlag(file, m_normalInformation, optional, "0");
    readText(file, m_normalInformationFile, optional, "");
    readFlag(file, m_writeVolumeInformation, optional, "0");
    readFlag(file, m_writeNormalInformation, optional, "0");
    readFlag(file, m_referenceSolution, optional, "0");
    readText(file, m_referenceSolutionFile, optional, "");
    readFlag(file, m_referenceGradient, optional, "0");
    readText(file, m_referenceGradientFile, optional, "");
    readFlag(file, m_referenceFlux, optional, "0");
    readText(file, m_referenceFluxFile, optional, "");
    readFlag(file, m_updateReferenceMaterial, optional, "1");
    readFlag(file, m_noisy, required, "");
    readText(file, m_iterativeMethod, required, "");
    readFlag(file, m_accelerateWithEyreMilton, optional, "0");
    // Estimated plans transform in two cache-friendly passes, as fast per
    // iteration as measured ones at 256^3, without the seconds to minutes a
    // measurement takes; a deck that asks for "Measure" gets measured plans.
    readText(file, m_plannerFlag, optional, "Estimate");
    readText(file, m_primaryUnknown, optional, "Strain");
    readText(file, m_typeOfMacroscopicLoadStrainStress, optional, "Strain");
    readText(file, m_typeOfMacroscopicLoadPolarizationEigenstrain, optional, "Strain");
    readNumber(file, m_alpha, optional, "2.0");
    readNumber(file, m_beta, optional, "-2.0");

    setFilter(read(file, m_filter.key, optional, "None"));

    // Read before the operator because it is what the operator word "Discretized" stands for. With
    // neither an operator named directly nor a FiniteDifference entry, that word leads to
    // StaggeredGrid.
    const std::string finiteDifference = read(file, m_finiteDifferenceKey, optional, "StaggeredGrid");
    setGreenOperator(read(file, m_greenOperator.key, required, ""), finiteDifference);

    readFlag(file, m_specializeOperators, optional, "0");
    readFlag(file, m_precalculateG0, optional, "0");
    // Specialized operators exclude the precalculated one: the flag is cleared even when the file
    // sets it, so it must not be read again after this line.
    if (m_specializeOperators.value)
        m_precalculateG0.value = false;

    readNumber(file, m_hourGlassControl, optional, "0");
    readFlag(file, m_calculateBounds, optional, "1");
    setExtrapolation(read(file, m_extrapolation.key, optional, "MemoryEfficient"));
    readInt(file, m_restartMaxIter, optional, "100");
    readInt(file, m_restartMinIter, optional, "5");
    readInt(file, m_maxIter, required, "");
    readFlag(file, m_linearizeWithNR, optional, "0");
    readInt(file, m_maxIterNR, optional, "1");
    readInt(file, m_maxRunTime, required, "");
    readInt(file, m_nThreads, optional, "0");
    // 0 asks for half of the processors this process may use, rounded up: 8 give 4 threads, 7 also
    // give 4, and 1 gives 1. The 0 itself is overwritten, so later readers and the echo see the
    // chosen count.
    if (m_nThreads.value == 0)
        m_nThreads.value = (processorsInAffinityMask() + 1) / 2;

    readNumber(file, m_convergenceCriterion, required, "");
    readInt(file, m_checkIntervallLength, optional, "1");
    readNumber(file, m_convergenceCriterionNR, optional, "1");
    readInt(file, m_maxIterNRMaterialLaw, optional, "1");
    readNumber(file, m_convergenceCriterionNRMaterialLaw, optional, "1");
    readFlag(file, m_estimateMemory, required, "");

    readText(file, m_convergenceNorm, optional, m_simpleNormWord);
    const std::string& norm = m_convergenceNorm.value;
    // The combined word switches on two norms at once: "SimpleAndDivergence" sets the first two
    // flags and leaves the stress flag false. A word that matches none of the four clears all
    // three flags.
    m_useSimpleNorm = norm == m_simpleNormWord || norm == m_simpleAndDivergenceNormWord;
    m_useDivergenceNorm = norm == m_divergenceNormWord || norm == m_simpleAndDivergenceNormWord;
    m_useStressNorm = norm == m_stressNormWord;

    readText(file, m_exportSolution, optional, "vtk");
    readText(file, m_exportSolutionVtkFileName, optional, "");
    readText(file, m_writeZurFilename, optional, "");
    readFlag(file, m_compressFiles, optional, "1");
    readFlag(file, m_exportReferenceSolution, optional, "0");
    readFlag(file, m_exportReferenceSolutionError, optional, "0");
    readFlag(file, m_exportReferenceGradient, optional, "0");
    readFlag(file, m_exportReferenceGradientError, optional, "0");
    readFlag(file, m_exportReferenceFlux, optional, "0");
    readFlag(file, m_exportReferenceFluxError, optional, "0");
    readFlag(file, m_writeEffectiveMatrix, required, "");
    readText(file, m_effectiveMatrixFilename, required, "");
    // The 6 appears twice on purpose: once as text for a missing entry and once as the fallback of
    // the conversion.
    readInt(file, m_effectiveMatrixPrecision, optional, "6", 6);
    readFlag(file, m_useSubvolumeForHomogenization, optional, "0");
    readNumber(file, m_subvolumeForHomogenizationSizeX, optional, "1");
    readNumber(file, m_subvolumeForHomogenizationSizeY, optional, "1");
    readNumber(file, m_subvolumeForHomogenizationSizeZ, optional, "1");
    readText(file, m_saveRestartFile, required, "");
    readFlag(file, m_usingLinearizedMaterialLawForHomogenization, optional, "0");
    readFlag(file, m_writeExternalForce, optional, "0");
    readFlag(file, m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps, optional, "0");

    // A file without this entry gets the type None, for which the queries below report one step
    // and need none of the time settings that follow.
    setTimeStepType(read(file, m_timeStepType.key, optional, "None"));
    readNumberList(file, m_timeSteps, optional, "");
    readNumber(file, m_timeStart, optional, "");
    readInt(file, m_timeNSteps, optional, "");
    readNumber(file, m_timeStop, optional, "");
    readText(file, m_timeUnit, optional, "");
    readLong(file, m_vtiOutputFactor, optional, "1");
    readFlag(file, m_simulation, optional, "0");
    readLong(file, m_numberOfProcesses, optional, "1");
}

// The word "vtkAndZur" makes both this query and writeZur true. Since "vtk" is the default, a file
// that does not choose an export gets VTK output. A derived table may answer both questions from
// its own switches.
bool Keywords::writeVtk() const
{
    return m_exportSolution.value == "vtk" || m_exportSolution.value == "vtkAndZur";
}

bool Keywords::writeZur() const
{
    return m_exportSolution.value == "zur" || m_exportSolution.value == "vtkAndZur";
}

// The primary unknown decides first: "StrainStress" is enough alone, "PolarizationEigenstrain"
// also needs the load type Strain or Stress, and any other word, including the default "Strain",
// gives false whatever the load type is.
bool Keywords::hasStrainOrStressLoad() const
{
    if (m_primaryUnknown.value == "StrainStress")
        return true;
    const std::string& load = m_typeOfMacroscopicLoadPolarizationEigenstrain.value;
    return m_primaryUnknown.value == "PolarizationEigenstrain" && (load == "Strain" || load == "Stress");
}

std::string Keywords::getFilterName() const
{
    return wordOf(kFilterWords, m_filter.value);
}

std::string Keywords::getGreenOperatorName() const
{
    return wordOf(kGreenOperatorWords, m_greenOperator.value);
}

// An unknown word is not reported here; the code stays what it was, which is -1 if no valid word
// came before. setExtrapolation and setTimeStepType behave the same way.
void Keywords::setFilter(const std::string& word)
{
    if (const int code = codeOf(kFilterWords, word); code >= 0)
        m_filter.value = code;
}

void Keywords::setGreenOperator(const std::string& word, const std::string& fallback)
{
    if (const int code = codeOf(kGreenOperatorWords, word); code >= 0)
        m_greenOperator.value = code;
    else if (word == "Discretized")
        setGreenOperator(fallback, std::string());
}

void Keywords::setExtrapolation(const std::string& word)
{
    if (const int code = codeOf(kExtrapolationWords, word); code >= 0)
        m_extrapolation.value = code;
}

void Keywords::setTimeStepType(const std::string& word)
{
    if (const int code = codeOf(kTimeStepTypeWords, word); code >= 0)
        m_timeStepType.value = code;
}

// Guards the divisions by the step count in getTime and getTimeStepWidth, so it has to be called
// before them.
void Keywords::checkStepCount() const
{
    if (m_timeNSteps.value < 1)
        fatalInputError(m_timeNSteps.key + " must be at least 1 for " + wordOf(kTimeStepTypeWords, m_timeStepType.value)
                        + " time steps, found " + std::to_string(m_timeNSteps.value));
}

// Both ends go through std::log, which has no finite result at 0 and none at all below it. The
// negated comparison refuses a NaN as well.
void Keywords::checkLogarithmicTimes() const
{
    for (const NumberKey* p : {&m_timeStart, &m_timeStop})
        if (!(p->value > 0.0))
            fatalInputError(p->key + " must be above 0 for Logarithmic time steps, found " + joinValues({p->value}, ""));
}

// Times are defined for the indices 0 to last.
void Keywords::checkStepIndex(int i, int last) const
{
    // The index is that of a time, not of a step: n steps have the n + 1 times 0 to n. Queries
    // about step i therefore test i + 1, the time at which the step ends.
    if (i < 0 || i > last)
        fatalInputError("Time step " + std::to_string(i) + " is out of range: " + m_timeStepType.key
                        + " defines the times 0 to " + std::to_string(last));
}

int Keywords::getNumberOfTimeSteps() const
{
    switch (getTimeStepType()) {
    case TimeStepType::UserDefined:
        // The list holds the boundaries of the steps, so the times 0, 1, 4 make two steps.
        return static_cast<int>(m_timeSteps.value.size()) - 1;
    case TimeStepType::Constant:
    case TimeStepType::Logarithmic:
        checkStepCount();
        return m_timeNSteps.value;
    case TimeStepType::None:
        return 1;
    }
    // Reached when the stored code is none of the four types, for example because the word in the
    // file was not recognized.
    fatalInputError("Unknown timeStepType " + std::to_string(m_timeStepType.value));
}

double Keywords::getTime(int i) const
{
    const double ts = m_timeStart.value, te = m_timeStop.value;
    const int n = m_timeNSteps.value;
    switch (getTimeStepType()) {
    case TimeStepType::UserDefined:
        // An empty list makes the last index -1, so every index is refused before the element
        // access below.
        checkStepIndex(i, static_cast<int>(m_timeSteps.value.size()) - 1);
        return m_timeSteps.value[static_cast<std::size_t>(i)];
    case TimeStepType::Constant: {
        checkStepCount();
        checkStepIndex(i, n);
        // Multiplying by the time span first keeps the calculation in floating point; i / n alone
        // would be an integer division and give 0 for each i below n. From 0 to 10 in 4 steps,
        // time 3 is 30 / 4 = 7.5.
        const double product = i * (te - ts);
        return ts + product / n;
    }
    case TimeStepType::None:
        return 0.0;
    case TimeStepType::Logarithmic:
        checkStepCount();
        checkLogarithmicTimes();
        checkStepIndex(i, n);
        // Spaces the times evenly on a logarithmic scale, so neighbouring times have a constant
        // ratio. From 1 to 100 in 2 steps, time 1 is 10.
        return std::exp(std::log(ts) + i * (std::log(te) - std::log(ts)) / n);
    }
    fatalInputError("Unknown timeStepType " + std::to_string(m_timeStepType.value));
}

// Step i runs from time i to time i + 1. For the listed times 0, 1, 4 step 1 has the width 3.
double Keywords::getTimeStepWidth(int i) const
{
    switch (getTimeStepType()) {
    case TimeStepType::UserDefined:
    case TimeStepType::Logarithmic:
        return getTime(i + 1) - getTime(i);
    case TimeStepType::Constant:
        checkStepCount();
        checkStepIndex(i + 1, m_timeNSteps.value);
        // Computed from the whole span and not from two rounded times, so each step gets exactly
        // the same width: 10 / 4 = 2.5 in the example of getTime.
        return (m_timeStop.value - m_timeStart.value) / m_timeNSteps.value;
    case TimeStepType::None:
        // The single step of this type has no duration, so a caller must not divide by the width
        // without checking the type.
        return 0.0;
    }
    fatalInputError("Unknown timeStepType " + std::to_string(m_timeStepType.value));
}

// Tells which fraction of the whole time span has passed when step i ends, so the last step gives
// 1 up to rounding.
double Keywords::getRelativeTime(int i) const
{
    switch (getTimeStepType()) {
    case TimeStepType::UserDefined: {
        const std::vector<double>& t = m_timeSteps.value;
        // getTime has to come before front and back: it refuses every index of an empty list, on
        // which those two calls would be undefined. For the times 0, 1, 4 step 0 gives 1 / 4 =
        // 0.25.
        const double end = getTime(i + 1);
        if (t.back() == t.front())
            fatalInputError(m_timeSteps.key + " must end later than it starts");
        return (end - t.front()) / (t.back() - t.front());
    }
    case TimeStepType::Constant:
    case TimeStepType::Logarithmic: {
        const double end = getTime(i + 1);
        // Equal start and stop times are accepted by getTime, but here they would lead to a
        // division by zero.
        if (m_timeStop.value == m_timeStart.value)
            fatalInputError(m_timeStop.key + " must differ from " + m_timeStart.key);
        // The fraction is linear in time for logarithmic steps too. From 1 to 100 in 2 steps, step
        // 0 ends at 10 and gives 9 / 99, about 0.09, not 0.5.
        return (end - m_timeStart.value) / (m_timeStop.value - m_timeStart.value);
    }
    case TimeStepType::None:
        return 1.0;
    }
    fatalInputError("Unknown timeStepType " + std::to_string(m_timeStepType.value));
}

// Lists all types and does not simply compare with None, so that an unrecognized code ends in the
// fatal error and is not taken for a time-dependent run.
bool Keywords::isTimeStepTypeNone() const
{
    switch (getTimeStepType()) {
    case TimeStepType::UserDefined:
    case TimeStepType::Constant:
    case TimeStepType::Logarithmic:
        return false;
    case TimeStepType::None:
        return true;
    }
    fatalInputError("Unknown timeStepType " + std::to_string(m_timeStepType.value));
}

// All the typed overloads end here. The label is cut from the key path, so it follows a table that
// points its settings elsewhere, and std::endl flushes each line as it is written.
void Keywords::printLine(std::ostream& out, const std::string& key, const std::string& value)
{
    out << lastPathSegment(key, "/") << ' ' << value << std::endl;
}

void Keywords::printLine(std::ostream& out, const FlagKey& p)
{
    printLine(out, p.key, p.value ? "1" : "0");
}

void Keywords::printLine(std::ostream& out, const IntKey& p)
{
    printLine(out, p.key, std::to_string(p.value));
}

void Keywords::printLine(std::ostream& out, const LongKey& p)
{
    printLine(out, p.key, std::to_string(p.value));
}

void Keywords::printLine(std::ostream& out, const NumberKey& p)
{
    // The number is wrapped in a list of one to get the formatting of joinValues; with a single
    // element the separator plays no part.
    printLine(out, p.key, joinValues({p.value}, ""));
}

void Keywords::printLine(std::ostream& out, const TextKey& p)
{
    printLine(out, p.key, p.value);
}

void Keywords::printTitle(std::ostream& out, const std::string& title)
{
    out << "                 " << title << ' ' << std::endl;
}

// Shows the values as they stand after readValues adjusted them, for example the chosen thread
// count. The listing is written by hand and leaves out some settings, such as the external force
// and the primary unknown, so a new member appears only once a line is added for it.
void Keywords::printParameters(std::ostream& out) const
{
    out << std::endl;
    printTitle(out, "Mesh parameters");
    printLine(out, m_inputTstFile);
    printLine(out, m_inputTofFile);
    printLine(out, m_changeResolution);
    printLine(out, m_resolutionX);
    printLine(out, m_resolutionY);
    printLine(out, m_resolutionZ);
    printLine(out, m_boxelUnits);
    printLine(out, m_eModulUnit);
    printLine(out, m_fastEstimateSolution);
    printLine(out, m_hybridMixingFormula);
    printLine(out, m_reconstructSolution);
    printLine(out, m_resamplingMode);
    printLine(out, m_saveResampledGeometry);
    printLine(out, m_resampledGeometryFilename);
    printLine(out, m_fluidColor);
    printLine(out, m_geometry);
    printTitle(out, "End mesh parameters");
    out << std::endl;
    printTitle(out, "Solution parameters");
    printLine(out, m_updateReferenceMaterial);
    printLine(out, m_noisy);
    printLine(out, m_plannerFlag);
    printLine(out, m_filter.key, getFilterName());
    // Prints the operator in effect, so a file that says "Discretized" is echoed with the word of
    // the operator it led to.
    printLine(out, m_greenOperator.key, getGreenOperatorName());
    printLine(out, m_calculateBounds);
    // The extrapolation, like the time step type further down, is echoed as its numeric code and
    // not as a word: the default "MemoryEfficient" appears as 3, and -1 means that no known word
    // was read.
    printLine(out, m_extrapolation.key, std::to_string(m_extrapolation.value));
    printLine(out, m_iterativeMethod);
    printLine(out, m_restartMaxIter);
    printLine(out, m_restartMinIter);
    printLine(out, m_maxIter);
    printLine(out, m_convergenceCriterion);
    printLine(out, m_checkIntervallLength);
    printLine(out, m_convergenceNorm);
    printLine(out, m_accelerateWithEyreMilton);
    printLine(out, m_linearizeWithNR);
    printLine(out, m_maxIterNR);
    printLine(out, m_convergenceCriterionNR);
    printLine(out, m_maxIterNRMaterialLaw);
    printLine(out, m_convergenceCriterionNRMaterialLaw);
    printLine(out, m_maxRunTime);
    printLine(out, m_nThreads);
    printLine(out, m_estimateMemory);
    printLine(out, m_timeStepType.key, std::to_string(m_timeStepType.value));
    out << lastPathSegment(m_timeSteps.key, "/") << std::endl;
    // The times go straight to the stream, one per line, so their digits depend on the precision
    // set on it, unlike the numbers formatted by printLine.
    for (const double t : m_timeSteps.value)
        out << "   " << t << std::endl;
    printLine(out, m_timeStart);
    printLine(out, m_timeNSteps);
    printLine(out, m_timeStop);
    printLine(out, m_timeUnit);
    printLine(out, m_vtiOutputFactor);
    printTitle(out, "End solution parameters");
    out << std::endl;
    printTitle(out, "Postprocessing parameters");
    printLine(out, m_exportSolution);
    printLine(out, m_exportSolutionVtkFileName);
    printLine(out, m_writeZurFilename);
    printLine(out, m_compressFiles);
    printLine(out, m_writeEffectiveMatrix);
    printLine(out, m_effectiveMatrixFilename);
    printLine(out, m_effectiveMatrixPrecision);
    printLine(out, m_saveRestartFile);
    printLine(out, m_usingLinearizedMaterialLawForHomogenization);
    printLine(out, m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps);
    printTitle(out, "End postprocessing parameters");
}

}  // namespace tessaro::fft
