/*
 * Points the inherited keyword tables at the key paths of a desktop deck, reads the deck through
 * them and answers which outputs and methods were asked for. A read looks up whatever path a
 * member holds at that moment, so the order matters: readParameters first sets the deck keys, then
 * lets the base tables read, and last reads the switches and the method list that belong to this
 * class. The printed echo follows the same paths, so its labels carry the deck's names.
 */
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include "tools/fftsolver/input/TextConversions.h"

#include <ostream>

namespace tessaro::fft {

KeyWordsTessaro::KeyWordsTessaro()
{
    setOwnKeys();
}

// The deck name is stored first because refuseValue quotes it in its texts. The own keys must also
// stand before readParameters runs: it sets the deck keys itself, but reads the switches and the
// method list through keys it expects to find.
KeyWordsTessaro::KeyWordsTessaro(const ParameterFile& deck, const std::string& deckName)
{
    setDeckName(deckName);
    setOwnKeys();
    readParameters(deck);
}

void KeyWordsTessaro::setOwnKeys()
{
    m_writeZurFile.key = "output/WriteZurFile";
    m_writeSolutionVtk.key = "output/WriteSolutionVtk";
    m_methodList.key = "input/MethodList";
    // Each pair holds the word searched for in the method list and whether it was found there;
    // printParameters also uses the word as the line's label.
    m_vox = {"VOX", false};
    m_voigt = {"Voigt", false};
    m_reuss = {"Reuss", false};
}

// Only paths change here; values stay as they are until the next read. A setting without a line
// keeps the path from initKeys, as m_timeStart does with "input/Solution/TimeStart". Since the
// last path segment is also the echo label, m_convergenceCriterion is printed as
// StoppingTolerance.
void KeyWordsTessaro::setDeckKeys()
{
    // Geometry and material input.
    m_inputTstFile.key = "input/GeometryDescriptionFile";
    m_inputTofFile.key = "input/OrientationDescriptionFile";
    m_resolutionX.key = "input/BoxelLengthX";
    m_resolutionY.key = "input/BoxelLengthY";
    m_resolutionZ.key = "input/BoxelLengthZ";
    m_boxelUnits.key = "input/BoxelUnits";
    m_eModulUnit.key = "input/MaterParamValues/EModulUnit";
    m_fastEstimateSolution.key = "input/Downsampling";
    m_hybridMixingFormula.key = "input/CompositeVoxel";
    m_fluidColor.key = "input/FluidColor";

    // Solver settings.
    m_noisy.key = "output/Verbose";
    m_iterativeMethod.key = "input/IterativeMethod";
    m_restartMaxIter.key = "input/RestartMaxIterationNumber";
    m_restartMinIter.key = "input/RestartMinIterationNumber";
    m_maxIter.key = "input/MaxIterationNumber";
    m_maxRunTime.key = "input/MaxRunTime";
    m_nThreads.key = "input/NumberOfThreads";
    m_convergenceCriterion.key = "input/StoppingTolerance";
    m_checkIntervallLength.key = "input/CheckIntervallLength";
    m_estimateMemory.key = "input/EstimateMemory";
    m_greenOperator.key = "input/Scheme";
    m_filter.key = "input/Filter";
    m_primaryUnknown.key = "input/PrimaryUnknown";
    m_typeOfDeformation.key = "input/TypeOfDeformation";
    m_timeStepType.key = "input/SolverTimeStepType";
    m_timeSteps.key = "input/SolverTimeSteps";
    m_calculateOnDeformedGeometry.key = "input/CalculateOnDeformedGeometry";
    m_tikhonovRegularization.key = "input/TikhonovRegularization";
    m_tikhonovRegularizationAlpha.key = "input/TikhonovRegularizationAlpha";

    // Load: one deck value feeds every setting that can hold it.
    m_typeOfMacroscopicLoadStrainStress.key = "input/ProblemFormulation";
    m_typeOfMacroscopicLoadPolarizationEigenstrain.key = "input/ProblemFormulation";
    m_typeOfMacroscopicLoadDeformationGradient.key = "input/ProblemFormulation";
    m_macroscopicStrainStressType.key = "input/MacroscopicLoadType";
    // These lists and the tables in the next loop share one path, so the same deck entry is read
    // both as a flat list and as rows of numbers. Nothing here decides which of the forms applies.
    for (NumberListKey* list : {&m_macroscopicStrain, &m_macroscopicStress, &m_macroscopicStrainStress,
                                &m_macroscopicDeformationGradient, &m_macroscopicFirstPK,
                                &m_macroscopicDeformationGradientFirstPK})
        list->key = "input/MacroscopicLoad";
    for (TableKey* table : {&m_macroscopicStrainValues, &m_macroscopicStressValues, &m_macroscopicStrainStressValues,
                            &m_macroscopicDeformationGradientValues, &m_macroscopicFirstPKValues,
                            &m_macroscopicDeformationGradientFirstPKValues})
        table->key = "input/MacroscopicLoad";
    m_macroscopicTemperatureChange.key = "input/MacroscopicTemperatureChange";
    m_macroscopicTemperatureChangeValues.key = "input/MacroscopicTemperatureChange";
    m_macroscopicStrainIncrement.key = "input/MacroscopicStrainIncrement";
    m_macroscopicStressIncrement.key = "input/MacroscopicStressIncrement";
    m_macroscopicDeformationGradientIncrement.key = "input/MacroscopicDeformationGradientIncrement";
    m_macroscopicTemperatureChangeIncrement.key = "input/MacroscopicTemperatureChangeIncrement";
    m_coordinateSystem.key = "input/CoordinateSystem";
    m_strainList.key = "input/StrainList";
    m_deformationGradientList.key = "input/DeformationGradientList";

    // Output and post-processing.
    m_reconstructSolution.key = "output/ReconstructSolution";
    m_exportSolutionVtkFileName.key = "output/SolutionVtkFileName";
    m_writeZurFilename.key = "output/SolutionOutputFile";
    m_saveRestartFile.key = "output/SaveRestartFile";
    m_writeEffectiveMatrix.key = "output/WriteEffectiveMatrix";
    m_effectiveMatrixFilename.key = "output/EffectiveMatrixFileName";
    m_computeAllLoadCases.key = "output/ComputeAllLoadCases";
    m_computeLoadCaseList.key = "output/ComputeLoadCaseList";
    m_computeThermalExpansion.key = "output/ComputeThermalExpansion";
    m_stressComponents.key = "output/StressComponents";
    m_strainComponents.key = "output/StrainComponents";
    m_displacementComponents.key = "output/DisplacementComponents";
    m_internalVariables.key = "output/InternalVariables";
    m_equivalencePrinciple.key = "output/EquivalencePrinciple";
    m_averageStrainStress.key = "output/AverageStrainStress";
    m_averageInternalVariables.key = "output/AverageInternalVariables";
    m_averageSurfaceForces.key = "output/AverageSurfaceForces";
    m_writeNumberOfMatrixVectorProductsAndNewtonRaphsonSteps.key = "output/WriteComputationalCosts";
    m_symmetryOrVolumePreserving.key = "output/Resampling";
    m_scaleTemperature.key = "output/ScaleTemperature";
    m_temperatureDiff.key = "output/TemperatureDiff";
    m_deformGeometry.key = "input/WriteDeformedGeometry";
    m_deformGeometryPeriodicX.key = "input/DeformPeriodicX";
    m_deformGeometryPeriodicY.key = "input/DeformPeriodicY";
    m_deformGeometryPeriodicZ.key = "input/DeformPeriodicZ";
    m_deformedGeometryFilename.key = "input/DeformedGeometryFileName";
    m_writeVolumeInformationOnDeformedGeometry.key = "input/WriteVolumeInformation";
    m_writeDeformedSolutionFields.key = "input/WriteDeformedSolutionFields";
}

void KeyWordsTessaro::readBaseParameters(const ParameterFile& deck)
{
    // The qualified names fix which class's reader runs, whatever a derived class overrides. The
    // general settings are read before the elasticity ones.
    Keywords::readValues(deck);
    KeywordsElasticity::readValues(deck);
}

void KeyWordsTessaro::readParameters(const ParameterFile& deck)
{
    // Must precede readBaseParameters: with the internal paths still in place, the base tables
    // would look for "input/Solution/ConvergenceCriterion" and not for "input/StoppingTolerance".
    setDeckKeys();
    readBaseParameters(deck);
    readFlag(deck, m_writeSolutionVtk, false, "");
    readFlag(deck, m_writeZurFile, false, "");
    // Reset so that a second read does not keep a method that only the earlier deck named.
    m_vox.second = m_voigt.second = m_reuss.second = false;
    // The words are matched exactly, with letter case. A list with the words VOX and Voigt sets
    // m_vox and m_voigt and leaves m_reuss false; a word that matches none of the three stays in
    // the list but sets no flag.
    m_methodList.words = splitString(read(deck, m_methodList.key, false, ""), kListSeparators);
    for (const std::string& word : m_methodList.words)
        for (auto* method : {&m_vox, &m_voigt, &m_reuss})
            if (word == method->first)
                method->second = true;
}

// Both conditions are needed: the inherited switch alone is not enough without one of the two
// methods, and VOX does not count as one.
bool KeyWordsTessaro::getVoigtReussBounds() const
{
    return m_voigtReussBounds.value && (m_voigt.second || m_reuss.second);
}

void KeyWordsTessaro::printParameters(std::ostream& out) const
{
    printTitle(out, "Tessaro parameters");
    printLine(out, m_writeSolutionVtk);
    printLine(out, m_writeZurFile);
    // Methods are printed as 1 or 0, the same form printLine gives a FlagKey.
    for (const auto* method : {&m_vox, &m_voigt, &m_reuss})
        printLine(out, method->first, method->second ? "1" : "0");
    printTitle(out, "End Tessaro parameters");
    out << std::endl;
    KeywordsElasticity::printParameters(out);
}

}  // namespace tessaro::fft
