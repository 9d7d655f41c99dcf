#pragma once

#include "tools/fftsolver/input/KeywordParams.h"
#include "tools/fftsolver/input/ParameterFile.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessaro::fft {

class Geometry;

enum class FilterType : int { None = 0, Periodize, NonConsistent };
enum class GreenOperatorType : int {
    Basic = 0,
    ForwardDifference,
    CentralDifference,
    BackwardDifference,
    StaggeredGrid,
    TrilinearFE,
    Q1FE,
    Hex8RHourGlassControl,
    Helmholtz,
    Bilaplacian
};
enum class ExtrapolationType : int { None = 0, Linear, AffinLinear, MemoryEfficient };
enum class TimeStepType : int { UserDefined = 0, Constant, None, Logarithmic };

// The FFT solver's table of the parameters common to every problem: mesh and
// resampling, reference solutions, solution scheme, time steps and outputs.
// Read once on the main thread before any worker starts, then only read.
//
// Usage: Keywords table(file);  or, for a deck with other element names,
// derive, point the key members elsewhere after default construction, then
// call readValues.
class Keywords
{
public:
    // The internal key paths of the 2014 layout; no value is read.
    Keywords();
    // Picks the layout by "Properties/Version" and reads every value.
    explicit Keywords(const ParameterFile& file);
    virtual ~Keywords() = default;

    // Whether the solution is exported as VTK / as a ZUR container.
    virtual bool writeVtk() const;
    virtual bool writeZur() const;

    void initKeys();
    void initKeysLoadSection();
    void readValues(const ParameterFile& file);
    // The deck's name in the texts of refused values; set before reading.
    void setDeckName(const std::string& name) { m_deckName = name; }
    const std::string& deckName() const { return m_deckName; }
    // The values a run cannot start with, refused naming key, deck, value
    // and the range expected: voxel lengths, iteration limit, run time and
    // stopping tolerance not above 0 (at least 1 iteration), a negative
    // thread count, user-defined time steps that do not increase.
    void checkValueRanges() const;
    // The mesh, solution and post-processing blocks of the echo.
    void printParameters(std::ostream& out) const;
    // Announces the voxel lengths X, Y, Z on standard output and gives them
    // to the geometry's colour image. Defined with the run driver, which
    // links the geometry that this library cannot depend on.
    void applyVoxelLength(Geometry& geometry) const;

    // Mesh.
    std::string getInputTstFile() const { return m_inputTstFile.value; }
    std::string getInputTofFile() const { return m_inputTofFile.value; }
    bool getChangeResolution() const { return m_changeResolution.value; }
    double getResolutionX() const { return m_resolutionX.value; }
    double getResolutionY() const { return m_resolutionY.value; }
    double getResolutionZ() const { return m_resolutionZ.value; }
    std::string getBoxelUnits() const { return m_boxelUnits.value; }
    std::string getEModulUnit() const { return m_eModulUnit.value; }
    bool getFastEstimateSolution() const { return m_fastEstimateSolution.value; }
    std::string getHybridMixingFormula() const { return m_hybridMixingFormula.value; }
    bool getReconstructSolution() const { return m_reconstructSolution.value; }
    std::string getResamplingMode() const { return m_resamplingMode.value; }
    std::int64_t getResamplingResolutionX() const { return m_resamplingResolutionX.value; }
    std::int64_t getResamplingResolutionY() const { return m_resamplingResolutionY.value; }
    std::int64_t getResamplingResolutionZ() const { return m_resamplingResolutionZ.value; }
    bool getSaveResampledGeometry() const { return m_saveResampledGeometry.value; }
    std::string getResampledGeometryFilename() const { return m_resampledGeometryFilename.value; }
    std::int32_t getFluidColor() const { return m_fluidColor.value; }
    bool getExternalForce() const { return m_externalForce.value; }
    std::string getExternalForceFile() const { return m_externalForceFile.value; }
    std::string getExternalForceField() const { return m_externalForceField.value; }
    bool getScaleExternalForce() const { return m_scaleExternalForce.value; }
    // False whenever there is no external force.
    bool getWriteExternalForce() const { return m_externalForce.value && m_writeExternalForce.value; }
    bool getVolumeInformation() const { return m_volumeInformation.value; }
    std::string getVolumeInformationFile() const { return m_volumeInformationFile.value; }
    bool getNormalInformation() const { return m_normalInformation.value; }
    std::string getNormalInformationFile() const { return m_normalInformationFile.value; }
    bool getWriteVolumeInformation() const { return m_writeVolumeInformation.value; }
    bool getWriteNormalInformation() const { return m_writeNormalInformation.value; }
    bool getReferenceSolution() const { return m_referenceSolution.value; }
    std::string getReferenceSolutionFile() const { return m_referenceSolutionFile.value; }
    bool getReferenceGradient() const { return m_referenceGradient.value; }
    std::string getReferenceGradientFile() const { return m_referenceGradientFile.value; }
    bool getReferenceFlux() const { return m_referenceFlux.value; }
    std::string getReferenceFluxFile() const { return m_referenceFluxFile.value; }
    std::string getGeometry() const { return m_geometry.value; }

    // Solution.
    bool getUpdateReferenceMaterial() const { return m_updateReferenceMaterial.value; }
    bool getNoisy() const { return m_noisy.value; }
    std::string getIterativeMethod() const { return m_iterativeMethod.value; }
    std::int32_t getRestartMaxIter() const { return m_restartMaxIter.value; }
    std::int32_t getRestartMinIter() const { return m_restartMinIter.value; }
    std::int32_t getMaxIter() const { return m_maxIter.value; }
    bool getAccelerateWithEyreMilton() const { return m_accelerateWithEyreMilton.value; }
    std::int32_t getMaxRunTime() const { return m_maxRunTime.value; }
    std::int32_t getNThreads() const { return m_nThreads.value; }
    double getConvergenceCriterion() const { return m_convergenceCriterion.value; }
    std::int32_t getCheckIntervallLength() const { return m_checkIntervallLength.value; }
    bool getEstimateMemory() const { return m_estimateMemory.value; }
    std::string getConvergenceNorm() const { return m_convergenceNorm.value; }
    bool useSimpleConvergenceNorm() const { return m_useSimpleNorm; }
    bool useDivergenceConvergenceNorm() const { return m_useDivergenceNorm; }
    bool useStressConvergenceNorm() const { return m_useStressNorm; }
    void setUseSimpleConvergenceNorm(bool b) { m_useSimpleNorm = b; }
    void setUseDivergenceConvergenceNorm(bool b) { m_useDivergenceNorm = b; }
    void setUseStressConvergenceNorm(bool b) { m_useStressNorm = b; }
    bool getLinearizeWithNR() const { return m_linearizeWithNR.value; }
    std::int32_t getMaxIterNR() const { return m_maxIterNR.value; }
    double getConvergenceCriterionNR() const { return m_convergenceCriterionNR.value; }
    std::int32_t getMaxIterNRMaterialLaw() const { return m_maxIterNRMaterialLaw.value; }
    double getConvergenceCriterionNRMaterialLaw() const { return m_convergenceCriterionNRMaterialLaw.value; }
    std::string getPlannerFlag() const { return m_plannerFlag.value; }
    GreenOperatorType getGreenOperator() const { return static_cast<GreenOperatorType>(m_greenOperator.value); }
    FilterType getFilter() const { return static_cast<FilterType>(m_filter.value); }
    bool getSpecializeOperators() const { return m_specializeOperators.value; }
    bool getPrecalculateG0() const { return m_precalculateG0.value; }
    double getHourGlassControl() const { return m_hourGlassControl.value; }
    bool getCalculateBounds() const { return m_calculateBounds.value; }
    ExtrapolationType getExtrapolation() const { return static_cast<ExtrapolationType>(m_extrapolation.value); }
    std::string getPrimaryUnknown() const { return m_primaryUnknown.value; }
    std::string getTypeOfMacroscopicLoadStrainStress() const { return m_typeOfMacroscopicLoadStrainStress.value; }
    std::string getTypeOfMacroscopicLoadPolarizationEigenstrain() const
    {
        return m_typeOfMacroscopicLoadPolarizationEigenstrain.value;
    }
    double getAlpha() const { return m_alpha.value; }
    double getBeta() const { return m_beta.value; }
    // Alpha 2 and Beta -2, exactly.
    bool hasDefaultAlphaBeta() const { return m_alpha.value == 2.0 && m_beta.value == -2.0; }
    // Primary unknown "StrainStress", or polarization/eigenstrain with a strain or stress load.
    bool hasStrainOrStressLoad() const;
    std::string getFilterName() const;
    std::string getGreenOperatorName() const;

    // Time steps.
    TimeStepType getTimeStepType() const { return static_cast<TimeStepType>(m_timeStepType.value); }
    std::vector<double> getTimeSteps() const { return m_timeSteps.value; }
    double getTimeStart() const { return m_timeStart.value; }
    std::int32_t getTimeNSteps() const { return m_timeNSteps.value; }
    double getTimeStop() const { return m_timeStop.value; }
    std::string getTimeUnit() const { return m_timeUnit.value; }
    std::int64_t getVTIOutputFactor() const { return m_vtiOutputFactor.value; }
    // Step i runs from getTime(i) to getTime(i + 1). Fatal input errors name
    // the key: an unknown step type, an index without its times, fewer than
    // one Constant or Logarithmic step, Logarithmic times of 0 or less.
    int getNumberOfTimeSteps() const;
    double getTime(int i) const;
    double getTimeStepWidth(int i) const;
    // The time elapsed at the end of step i, over the whole interval.
    double getRelativeTime(int i) const;
    bool isTimeStepTypeNone() const;

    // Post-processing.
    std::string getExportSolution() const { return m_exportSolution.value; }
    std::string getSolutionVtkFileName() const { return m_exportSolutionVtkFileName.value; }
    const std::string& getWriteZurFilename() const { return m_writeZurFilename.value; }
    bool getCompressFiles() const { return m_compressFiles.value; }
    bool getExportReferenceSolution() const { return m_exportReferenceSolution.value; }
    bool getExportReferenceSolutionError() const { return m_exportReferenceSolutionError.value; }
    bool getExportReferenceGradient() const { return m_exportReferenceGradient.value; }
    bool getExportReferenceGradientError() const { return m_exportReferenceGradientError.value; }
    bool getExportReferenceFlux() const { return m_exportReferenceFlux.value; }
    bool getExportReferenceFluxError() const { return m_exportReferenceFluxError.value; }
    std::string getSaveRestartFile() const { return m_saveRestartFile.value; }
    const std::string& getSaveRestartFileKey() const { return m_saveRestartFile.key; }
    bool getWriteEffectiveMatrix() const { return m_writeEffectiveMatrix.value; }
    bool getUseSubvolumeForHomogenization() const { return m_useSubvolumeForHomogenization.value; }
    double getSubvolumeForHomogenizationSizeX() const { return m_subvolumeForHomogenizationSizeX.value; }
    double getSubvolumeForHomogenizationSizeY() const { return m_subvolumeForHomogenizationSizeY.value; }
    double getSubvolumeForHomogenizationSizeZ() const { return m_subvolumeForHomogenizationSizeZ.value; }
    // The keys of the three relative sizes, X, Y, Z, for messages.
    std::array<std::string, 3> getSubvolumeForHomogenizationSizeKeys() const
    {
        return {m_subvolumeForHomogenizationSizeX.key, m_subvolumeForHomogenizationSizeY.key,
                m_subvolumeForHomogenizationSizeZ.key};
    }
    std::string getEffectiveMatrixFilename() const { return m_effectiveMatrixFilename.value; }
    std::int32_t getEffectiveMatrixPrecision() const { return m_effectiveMatrixPrecision.value; }
    bool getUsingLinearizedMaterialLawForHomogenization() const
    {
        return m_usingLinearizedMaterialLawForHomogenization.value;
    }
    bool getWriteNumberOfMatrixVectorProductsAndNewtonRaphsonSteps() const
    {
        return m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps.value;
    }

    // Parallel run.
    bool getSimulation() const { return m_simulation.value; }
    std::int64_t getNumberOfProcesses() const { return m_numberOfProcesses.value; }

    void setLinearizeWithNR(bool b) { m_linearizeWithNR.value = b; }
    void setMaxIterNR(std::int32_t n) { m_maxIterNR.value = n; }
    void setWriteEffectiveMatrix(bool b) { m_writeEffectiveMatrix.value = b; }
    void setExternalForce(bool b) { m_externalForce.value = b; }
    void setFilter(FilterType f) { m_filter.value = static_cast<int>(f); }
    // A word outside the filter words leaves the filter as it is.
    void setFilter(const std::string& word);
    void setGreenOperator(GreenOperatorType g) { m_greenOperator.value = static_cast<int>(g); }
    // "Discretized" takes the fallback word instead; other unknown words change nothing.
    void setGreenOperator(const std::string& word, const std::string& fallback);
    void setExtrapolation(const std::string& word);
    void setTimeStepType(const std::string& word);
    // The old-iterate flag, which the solver entry sets once it has created
    // the basic-scheme fields: the previous step's field is the main field.
    bool sharesOldField() const { return m_sharesOldField; }
    void setSharesOldField(bool shares) { m_sharesOldField = shares; }

protected:
    // The parameter's text: the default for an absent optional key, and for
    // a required one the empty text after the standard-error line.
    static std::string read(const ParameterFile& file, const std::string& key, bool optional,
                            const std::string& defaultText);
    static void readFlag(const ParameterFile& file, FlagKey& p, bool optional, const std::string& def);
    // Numbers take their leading numeric part (toInt, toDouble): a malformed
    // text never stops the reading; an empty text gives the fallback. What
    // a run cannot use is refused afterwards (checkValueRanges).
    void readInt(const ParameterFile& file, IntKey& p, bool optional, const std::string& def,
                 std::int32_t fallback = 0) const;
    void readLong(const ParameterFile& file, LongKey& p, bool optional, const std::string& def) const;
    void readNumber(const ParameterFile& file, NumberKey& p, bool optional, const std::string& def) const;
    static void readText(const ParameterFile& file, TextKey& p, bool optional, const std::string& def);
    void readNumberList(const ParameterFile& file, NumberListKey& p, bool optional, const std::string& def) const;
    [[noreturn]] void refuseValue(const std::string& key, const std::string& text, const std::string& expected) const;

    // Echo lines: the label is the key's last path component.
    static void printLine(std::ostream& out, const std::string& key, const std::string& value);
    static void printLine(std::ostream& out, const FlagKey& p);
    static void printLine(std::ostream& out, const IntKey& p);
    static void printLine(std::ostream& out, const LongKey& p);
    static void printLine(std::ostream& out, const NumberKey& p);
    static void printLine(std::ostream& out, const TextKey& p);
    static void printTitle(std::ostream& out, const std::string& title);

    // Mesh.
    TextKey m_inputTstFile, m_inputTofFile;
    FlagKey m_changeResolution;
    NumberKey m_resolutionX, m_resolutionY, m_resolutionZ;
    TextKey m_boxelUnits, m_eModulUnit;
    FlagKey m_fastEstimateSolution;
    TextKey m_hybridMixingFormula;
    FlagKey m_reconstructSolution;
    TextKey m_resamplingMode;
    LongKey m_resamplingResolutionX, m_resamplingResolutionY, m_resamplingResolutionZ;
    FlagKey m_saveResampledGeometry;
    TextKey m_resampledGeometryFilename;
    IntKey m_fluidColor;
    FlagKey m_externalForce;
    TextKey m_externalForceFile, m_externalForceField;
    FlagKey m_scaleExternalForce, m_writeExternalForce;
    FlagKey m_volumeInformation;
    TextKey m_volumeInformationFile;
    FlagKey m_normalInformation;
    TextKey m_normalInformationFile;
    FlagKey m_writeVolumeInformation, m_writeNormalInformation;
    FlagKey m_referenceSolution;
    TextKey m_referenceSolutionFile;
    FlagKey m_referenceGradient;
    TextKey m_referenceGradientFile;
    FlagKey m_referenceFlux;
    TextKey m_referenceFluxFile;
    TextKey m_geometry;

    // Solution.
    FlagKey m_updateReferenceMaterial, m_noisy;
    TextKey m_iterativeMethod;
    IntKey m_restartMaxIter, m_restartMinIter, m_maxIter;
    FlagKey m_accelerateWithEyreMilton;
    IntKey m_maxRunTime, m_nThreads;
    NumberKey m_convergenceCriterion;
    IntKey m_checkIntervallLength;
    FlagKey m_estimateMemory;
    TextKey m_convergenceNorm;
    std::string m_simpleNormWord, m_divergenceNormWord, m_simpleAndDivergenceNormWord, m_stressNormWord;
    bool m_useSimpleNorm = false, m_useDivergenceNorm = false, m_useStressNorm = false;
    FlagKey m_linearizeWithNR;
    IntKey m_maxIterNR;
    NumberKey m_convergenceCriterionNR;
    IntKey m_maxIterNRMaterialLaw;
    NumberKey m_convergenceCriterionNRMaterialLaw;
    TextKey m_plannerFlag;
    EnumKey m_greenOperator, m_filter;
    std::string m_finiteDifferenceKey;
    FlagKey m_specializeOperators, m_precalculateG0;
    NumberKey m_hourGlassControl;
    FlagKey m_calculateBounds;
    EnumKey m_extrapolation;
    TextKey m_primaryUnknown, m_typeOfMacroscopicLoadStrainStress, m_typeOfMacroscopicLoadPolarizationEigenstrain;
    NumberKey m_alpha, m_beta;

    // Post-processing.
    TextKey m_exportSolution, m_exportSolutionVtkFileName, m_writeZurFilename;
    FlagKey m_compressFiles;
    FlagKey m_exportReferenceSolution, m_exportReferenceSolutionError, m_exportReferenceGradient,
        m_exportReferenceGradientError, m_exportReferenceFlux, m_exportReferenceFluxError;
    TextKey m_saveRestartFile;
    FlagKey m_writeEffectiveMatrix, m_useSubvolumeForHomogenization;
    NumberKey m_subvolumeForHomogenizationSizeX, m_subvolumeForHomogenizationSizeY, m_subvolumeForHomogenizationSizeZ;
    TextKey m_effectiveMatrixFilename;
    IntKey m_effectiveMatrixPrecision;
    FlagKey m_usingLinearizedMaterialLawForHomogenization;
    FlagKey m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps;

    // Time.
    EnumKey m_timeStepType;
    NumberListKey m_timeSteps;
    NumberKey m_timeStart;
    IntKey m_timeNSteps;
    NumberKey m_timeStop;
    TextKey m_timeUnit;
    LongKey m_vtiOutputFactor;

    // Parallel run.
    FlagKey m_simulation;
    LongKey m_numberOfProcesses;

    std::string m_deckName;

private:
    bool m_sharesOldField = false;

    void checkStepIndex(int i, int last) const;
    void checkLogarithmicTimes() const;
    void checkStepCount() const;
};

// The version text that selects the 2014 key layout.
inline constexpr const char* kLayout2014 = "2014";
// The layout word of a parameter file: "Properties/Version", "2014" when absent.
std::string layoutVersion(const ParameterFile& file);

}  // namespace tessaro::fft
