#pragma once

#include "tools/fftsolver/input/Keywords.h"

#include <array>
#include <bitset>
#include <string>
#include <vector>

namespace tessaro::fft {

// The keyword table of elasticity runs: load cases, output components,
// macroscopic loads over time, deformed geometry and material states, on
// top of the common parameters.
//
// Six-component quantities are ordered XX, YY, ZZ, YZ, XZ, XY; nine-component
// ones (deformation gradient, first Piola-Kirchhoff stress) row-major XX, XY,
// XZ, YX, YY, YZ, ZX, ZY, ZZ.
class KeywordsElasticity : public Keywords
{
public:
    KeywordsElasticity();
    explicit KeywordsElasticity(const ParameterFile& file);

    virtual bool getVoigtReussBounds() const;
    void setVoigtReussBounds(bool b) { m_voigtReussBounds.value = b; }

    void initKeys();
    void initKeysLoadSection();
    void readValues(const ParameterFile& file);
    // The base blocks, then the elasticity block.
    void printParameters(std::ostream& out) const;

    // Derived queries. The fatal ones name the word or number they refuse.
    std::string getProblemFormulation() const;
    std::string getTypeOfDeformation() const { return m_typeOfDeformation.value; }
    bool computeLoadCase(int n) const;
    bool computeLoadCaseByName(const std::string& word) const;
    int getNumberOfLoadCases() const;
    int getNumberOfLoadCasesWithThermal() const;
    std::bitset<6> getLoadCaseSelection() const;
    bool isStressComponentSelected(const std::string& word) const;
    bool isStrainComponentSelected(const std::string& word) const;
    bool isDisplacementComponentSelected(const std::string& word) const;
    bool isResiduumComponentSelected(const std::string& word) const;
    bool anyDisplacementComponentSelected() const;
    bool anyResiduumComponentSelected() const;
    bool isMacroscopicTemperatureChangeZero() const;

    // Load stepping.
    std::vector<bool> getStrainControlledComponents() const;
    std::vector<bool> getDeformationGradientControlledComponents() const;
    bool isMacroscopicLoadZero() const;
    void printLoadStep(int step, std::ostream& out) const;
    // The load of the current formulation at a time into out (6 or 9 values,
    // pre-filled by the caller with zeros or the identity). Incremental turns
    // the strain-controlled components of a strain or mixed table load into
    // the strain increment since the previous step.
    void getMacroscopicLoad(double time, double* out, bool incremental) const;
    double getTemperatureChange(double time) const;
    // The load-case increment of the formulation's load, and its key.
    double getMacroscopicLoadIncrement() const;
    const std::string& getMacroscopicLoadIncrementKey() const;
    // The load at the time plus the increment in the direction of load case
    // 0 to 5 (shears split over both positions of a nine-component load).
    void getLoadCaseLoad(int loadCase, double time, double* out) const;
    double getMacroscopicLoadNorm(double time) const;
    // Factors that map the load at t2 onto the load at t1, per component.
    void getLoadScalingFactors(double t1, double t2, double* out) const;
    // Factors that map the load change t3 -> t2 onto the change t3 -> t1.
    void getLoadExtrapolationFactors(double t1, double t2, double t3, double* out) const;
    // 6 for the small-deformation formulations, 9 for "DeformationGradient".
    int getLoadSize() const;

    // The load coordinate system (rows of "CoordinateSystem" in grid
    // coordinates): projectors onto the deformation-controlled components and
    // onto the others, as 81-entry fourth-order tensors in the grid's frame.
    void transformLoadCoordinateSystem(double* P, double* Q) const;
    // A tensor of the grid's frame in the load system (B^T M B, B = A^-1),
    // row by row or column by column.
    void toCoordinateSystem(const double* M, double* out) const;
    void toCoordinateSystemColumnMajor(const double* M, double* out) const;

    // Component words, to be handed back to the selection queries.
    std::string getLoadCaseWord(int i) const { return m_computeLoadCaseList.flags.at(i).first; }
    std::string getStressComponentWord(int i) const { return m_stressComponents.flags.at(i).first; }
    std::string getStrainComponentWord(int i) const { return m_strainComponents.flags.at(i).first; }
    std::string getDisplacementComponentWord(int i) const { return m_displacementComponents.flags.at(i).first; }
    std::string getResiduumComponentWord(int i) const { return m_residuumComponents.flags.at(i).first; }

    bool getComputeAllLoadCases() const { return m_computeAllLoadCases.value; }
    bool getComputeThermalExpansion() const { return m_computeThermalExpansion.value; }
    std::string getDisplacementCalibration() const { return m_displacementCalibration.value; }
    std::int64_t getDisplacementCalibrationVoxelX() const { return displacementCalibrationVoxel(0); }
    std::int64_t getDisplacementCalibrationVoxelY() const { return displacementCalibrationVoxel(1); }
    std::int64_t getDisplacementCalibrationVoxelZ() const { return displacementCalibrationVoxel(2); }
    bool getInternalVariables() const { return m_internalVariables.value; }
    std::string getEquivalencePrinciple() const { return m_equivalencePrinciple.value; }
    bool getAverageStrainStress() const { return m_averageStrainStress.value; }
    std::string getAverageStrainStressCoordinateSystem() const { return m_averageStrainStressCoordinateSystem.value; }
    bool getAverageInternalVariables() const { return m_averageInternalVariables.value; }
    bool getMinMaxInternalVariables() const { return m_minMaxInternalVariables.value; }
    bool getAverageSurfaceForces() const { return m_averageSurfaceForces.value; }
    std::string getMacroscopicStrainStressType() const { return m_macroscopicStrainStressType.value; }
    const std::string& getMacroscopicStrainStressTypeKey() const { return m_macroscopicStrainStressType.key; }
    // A run without the voxel method sets "Zero": it solves no macroscopic load.
    void setMacroscopicStrainStressType(const std::string& type) { m_macroscopicStrainStressType.value = type; }
    // A load type word the formulation has no load for, where a load is read
    // (a "Constant" or "LinearInterpolation" load, or load cases): the
    // design's "Unknown problem formulation" text with the key, the word and
    // the words the formulation takes.
    void checkLoadTypeWord() const;
    // Three unit rows, row-major.
    std::vector<double> getCoordinateSystem() const { return m_coordinateSystem.value; }
    std::string getTypeOfMacroscopicLoadDeformationGradient() const
    {
        return m_typeOfMacroscopicLoadDeformationGradient.value;
    }
    std::vector<double> getMacroscopicStrain() const { return m_macroscopicStrain.value; }
    std::vector<double> getMacroscopicStress() const { return m_macroscopicStress.value; }
    std::vector<double> getMacroscopicStrainStress() const { return m_macroscopicStrainStress.value; }
    std::vector<double> getMacroscopicPolarization() const { return m_macroscopicPolarization.value; }
    std::vector<double> getMacroscopicEigenstrain() const { return m_macroscopicEigenstrain.value; }
    std::vector<double> getMacroscopicDeformationGradient() const { return m_macroscopicDeformationGradient.value; }
    std::vector<double> getMacroscopicFirstPK() const { return m_macroscopicFirstPK.value; }
    std::vector<double> getMacroscopicDeformationGradientFirstPK() const
    {
        return m_macroscopicDeformationGradientFirstPK.value;
    }
    double getMacroscopicTemperatureChange() const { return m_macroscopicTemperatureChange.value; }
    std::vector<std::vector<double>> getMacroscopicTemperatureChangeValues() const
    {
        return m_macroscopicTemperatureChangeValues.value;
    }
    double getMacroscopicStrainIncrement() const { return m_macroscopicStrainIncrement.value; }
    double getMacroscopicStressIncrement() const { return m_macroscopicStressIncrement.value; }
    std::vector<std::vector<double>> getMacroscopicStrainValues() const { return m_macroscopicStrainValues.value; }
    std::vector<std::vector<double>> getMacroscopicStressValues() const { return m_macroscopicStressValues.value; }
    std::vector<std::vector<double>> getMacroscopicStrainStressValues() const { return m_macroscopicStrainStressValues.value; }
    std::vector<std::vector<double>> getMacroscopicPolarizationValues() const { return m_macroscopicPolarizationValues.value; }
    std::vector<std::vector<double>> getMacroscopicEigenstrainValues() const { return m_macroscopicEigenstrainValues.value; }
    std::vector<std::vector<double>> getMacroscopicDeformationGradientValues() const { return m_macroscopicDeformationGradientValues.value; }
    std::vector<std::vector<double>> getMacroscopicFirstPKValues() const { return m_macroscopicFirstPKValues.value; }
    std::vector<std::vector<double>> getMacroscopicDeformationGradientFirstPKValues() const { return m_macroscopicDeformationGradientFirstPKValues.value; }
    double getMacroscopicStrainStressIncrement() const { return m_macroscopicStrainStressIncrement.value; }
    double getMacroscopicPolarizationIncrement() const { return m_macroscopicPolarizationIncrement.value; }
    double getMacroscopicEigenstrainIncrement() const { return m_macroscopicEigenstrainIncrement.value; }
    double getMacroscopicDeformationGradientIncrement() const { return m_macroscopicDeformationGradientIncrement.value; }
    double getMacroscopicFirstPKIncrement() const { return m_macroscopicFirstPKIncrement.value; }
    double getMacroscopicDeformationGradientFirstPKIncrement() const { return m_macroscopicDeformationGradientFirstPKIncrement.value; }
    // The words as read.
    std::vector<std::string> getComputeLoadCaseList() const { return m_computeLoadCaseList.words; }
    std::vector<std::string> getStressComponents() const { return m_stressComponents.words; }
    std::vector<std::string> getStrainComponents() const { return m_strainComponents.words; }
    std::vector<std::string> getDisplacementComponents() const { return m_displacementComponents.words; }
    std::vector<std::string> getResiduumComponents() const { return m_residuumComponents.words; }
    std::vector<std::string> getStrainList() const { return m_strainList.words; }
    std::vector<std::string> getDeformationGradientList() const { return m_deformationGradientList.words; }
    std::vector<std::int64_t> getDisplacementCalibrationVoxel() const { return m_displacementCalibrationVoxel.value; }
    double getMacroscopicTemperatureChangeIncrement() const { return m_macroscopicTemperatureChangeIncrement.value; }
    bool getDeformGeometry() const { return m_deformGeometry.value; }
    bool getDeformGeometryPeriodicX() const { return m_deformGeometryPeriodicX.value; }
    bool getDeformGeometryPeriodicY() const { return m_deformGeometryPeriodicY.value; }
    bool getDeformGeometryPeriodicZ() const { return m_deformGeometryPeriodicZ.value; }
    std::string getSymmetryOrVolumePreserving() const { return m_symmetryOrVolumePreserving.value; }
    const std::string& getDeformedGeometryFilename() const { return m_deformedGeometryFilename.value; }
    bool getWriteVolumeInformationOnDeformedGeometry() const
    {
        return m_writeVolumeInformationOnDeformedGeometry.value;
    }
    bool getWriteDeformedSolutionFields() const { return m_writeDeformedSolutionFields.value; }
    bool getWriteInternalForce() const { return m_writeInternalForce.value; }
    bool getCalculateResiduum() const { return m_calculateResiduum.value; }
    bool getCalculateOnDeformedGeometry() const { return m_calculateOnDeformedGeometry.value; }
    bool getSaveState() const { return m_saveState.value; }
    std::string getSaveStateFilename() const { return m_saveStateFilename.value; }
    bool getLoadState() const { return m_loadState.value; }
    std::string getLoadStateFilename() const { return m_loadStateFilename.value; }
    bool getTikhonovRegularization() const { return m_tikhonovRegularization.value; }
    double getTikhonovRegularizationAlpha() const { return m_tikhonovRegularizationAlpha.value; }
    bool getScaleTemperature() const { return m_scaleTemperature.value; }
    std::vector<double> getTemperatureDiff() const { return m_temperatureDiff.value; }

protected:
    static void readWordSet(const ParameterFile& file, WordSetKey& p, bool optional, const std::string& def);
    static void readWordList(const ParameterFile& file, WordListKey& p, bool optional, const std::string& def);
    void readTable(const ParameterFile& file, TableKey& p, bool optional, const std::string& def) const;

    FlagKey m_computeAllLoadCases;
    WordSetKey m_computeLoadCaseList;
    FlagKey m_computeThermalExpansion;
    WordSetKey m_stressComponents, m_strainComponents, m_displacementComponents;
    TextKey m_displacementCalibration;
    IntListKey m_displacementCalibrationVoxel;
    WordSetKey m_residuumComponents;
    FlagKey m_internalVariables;
    TextKey m_equivalencePrinciple;
    FlagKey m_averageStrainStress;
    TextKey m_averageStrainStressCoordinateSystem;
    FlagKey m_averageInternalVariables, m_minMaxInternalVariables, m_averageSurfaceForces;
    TextKey m_typeOfDeformation, m_macroscopicStrainStressType;
    NumberListKey m_coordinateSystem;
    WordListKey m_strainList;
    NumberListKey m_macroscopicStrain, m_macroscopicStress, m_macroscopicStrainStress, m_macroscopicPolarization,
        m_macroscopicEigenstrain;
    TextKey m_typeOfMacroscopicLoadDeformationGradient;
    WordListKey m_deformationGradientList;
    NumberListKey m_macroscopicDeformationGradient, m_macroscopicFirstPK, m_macroscopicDeformationGradientFirstPK;
    NumberKey m_macroscopicTemperatureChange;
    TableKey m_macroscopicStrainValues, m_macroscopicStressValues, m_macroscopicStrainStressValues,
        m_macroscopicPolarizationValues, m_macroscopicEigenstrainValues, m_macroscopicDeformationGradientValues,
        m_macroscopicFirstPKValues, m_macroscopicDeformationGradientFirstPKValues,
        m_macroscopicTemperatureChangeValues;
    NumberKey m_macroscopicStrainIncrement, m_macroscopicStressIncrement, m_macroscopicStrainStressIncrement,
        m_macroscopicPolarizationIncrement, m_macroscopicEigenstrainIncrement,
        m_macroscopicDeformationGradientIncrement, m_macroscopicFirstPKIncrement,
        m_macroscopicDeformationGradientFirstPKIncrement, m_macroscopicTemperatureChangeIncrement;
    FlagKey m_voigtReussBounds, m_deformGeometry, m_deformGeometryPeriodicX, m_deformGeometryPeriodicY,
        m_deformGeometryPeriodicZ;
    TextKey m_symmetryOrVolumePreserving, m_deformedGeometryFilename;
    FlagKey m_writeVolumeInformationOnDeformedGeometry, m_writeDeformedSolutionFields, m_writeInternalForce,
        m_calculateResiduum, m_calculateOnDeformedGeometry;
    FlagKey m_saveState;
    TextKey m_saveStateFilename;
    FlagKey m_loadState;
    TextKey m_loadStateFilename;
    FlagKey m_tikhonovRegularization;
    NumberKey m_tikhonovRegularizationAlpha;
    FlagKey m_scaleTemperature;
    NumberListKey m_temperatureDiff;

private:
    // The constant, table and increment settings of the formulation's load.
    struct LoadCase
    {
        const NumberListKey* constant;
        const TableKey* table;
        const NumberKey* increment;
        int size;
        bool strainLike;  // a strain or mixed strain/stress load
    };
    const LoadCase* loadCase(LoadCase& storage) const;
    // The load type key the formulation reads, for messages.
    const TextKey& loadTypeKey() const;
    // " (<key> is \"<word>\"; the formulation F takes one of: ...)", for the
    // refusal of a load type word the formulation has no load for.
    std::string loadTypeWordsNote() const;
    std::array<double, 9> inverseCoordinateSystem() const;
    std::int64_t displacementCalibrationVoxel(int i) const;
    void assignComponentWords();
    void toIncrementalStrain(double time, const std::vector<bool>& mask, double* out) const;
    void printLoads(std::ostream& out) const;
};

// The first n entries of the list; a shorter list is a fatal input error
// naming the key.
const std::vector<double>& fixedLengthList(const NumberListKey& p, std::size_t n);

}  // namespace tessaro::fft
