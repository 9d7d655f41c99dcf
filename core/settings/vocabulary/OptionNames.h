#pragma once

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/OptionNameList.h"

#include <QString>
#include <QStringList>

// Option words shared by every module that reads or writes the option, and
// further process-wide texts of the same kind. All are built during static
// initialisation, ahead of other static objects, and never change.
namespace tessaro {

// --- option-name lists, by the parameter key they serve ---
extern const OptionNameList MaterialLawTypeNames;       // "Type" of a material law block
extern const OptionNameList SolidCurvatureTypeNames;    // "SolidCurvatureType"
extern const OptionNameList WettabilityNames;           // keys ending in ":Wettability"
extern const OptionNameList GridTypeNames;              // "GridType"
extern const OptionNameList OptimizationNames;          // "Optimization"
// "MANUAL" goes with the keys "Threshold" and "NumberOfRefinements".
extern const OptionNameList RefinementNames;            // "Refinement"
extern const OptionNameList SaturationModeNames;        // "SaturationMode"
extern const OptionNameList SaturationUnitNames;        // "Unit" of two-phase result curves
extern const OptionNameList TrackingFlowPdeNames;       // "FlowPDE" of particle tracking
extern const OptionNameList TrackingFlowSolverNames;    // "FlowSolver" of particle tracking
extern const OptionNameList NormalBcNames;              // "NormalBcType"
extern const OptionNameList TangentialBcNames;          // "TangentialBcYInX" and its siblings
extern const OptionNameList NeighborhoodModeNames;      // "NeighborhoodMode"
extern const OptionNameList OrientationTypeNames;       // "Type" of an orientation distribution
extern const OptionNameList EfficiencyFlowSourceNames;  // "FlowSolver" of filter efficiency
extern const OptionNameList LifeTimeFlowPdeNames;       // "InitialFlowPDE", "IterativeFlowPDE"
// "InitialFlowSolver", "IterativeFlowSolver" of filter life time
extern const OptionNameList LifeTimeFlowSolverNames;
extern const OptionNameList ColorSchemeNames;           // "Scheme" of the material colours
extern const OptionNameList ParallelModeNames;          // "Mode" under "Parallelization"
extern const OptionNameList ParticleDiffusionChoiceTexts;  // display texts of a selection box
extern const OptionNameList PleatFlowPdeNames;          // "IterativeFlowPDE" of pleated elements
// "InitialFlowSolver", "IterativeFlowSolver" of pleated elements
extern const OptionNameList PleatFlowSolverNames;
extern const OptionNameList RescaleModeNames;           // "RescaleMode"
extern const OptionNameList ClipModeNames;              // "ClipMode" (with "Isovalue")
extern const OptionNameList ImageResolutionModeNames;   // "Mode" (with "Resolution")
extern const OptionNameList MaterialTypeNames;          // "MaterialType"
extern const OptionNameList FluidTypeChoiceNames;       // fluid type field of the material dialog
extern const OptionNameList SolidTypeChoiceNames;       // solid type field of the material dialog
extern const OptionNameList CollisionModelNames;        // "CollisionModel" of a material
extern const OptionNameList ParticlePropertyModeNames;  // mode keys of "ParticleDistribution"
extern const OptionNameList PassThroughModelNames;      // "PassThroughModel" of a material
extern const OptionNameList AbsorptionModelNames;       // absorption model of a particle type
extern const OptionNameList ProbabilityTypeNames;       // "ProbabilityType"

// --- object-generator type names; callers append a whole set, in order ---
extern const QStringList FiberGeneratorTypes;
extern const QStringList ShortFiberGeneratorTypes;
extern const QStringList PaperFiberGeneratorTypes;
extern const QStringList ShortPaperFiberGeneratorTypes;

// --- words of the manufacturing database ---
extern const QString MdbMaterials;
extern const QString MdbMachineTypes;   // kind of entry: machine types
extern const QString MdbMaterialTypes;  // kind of entry: material types
extern const QString MdbMaterial;
// Prefixes a machine type's parameter keys; its parameter count is under
// "MachineType:ParamCount".
extern const QString MdbMachineType;
extern const QString MdbMaterialType;
extern const QString MdbName;
extern const QString MdbImages;
// The two flag values of entry fields, compared exactly.
extern const QString MdbTrue;
extern const QString MdbFalse;

// --- texts of the particle definition tab; "%pow2" and "%pow3" stand for a
// superscript two and three in dialog texts ---
extern const QStringList ParticleTableColumnTitles;  // in column order
extern const QString RestitutionToolTip;
extern const QString DepositionRateSpeedToolTip;
extern const QString DepositionRateAlphaToolTip;
extern const QString EfficiencySpeedToolTip;
extern const QString EfficiencyColumnToolTip;
extern const QString ConstantEfficiencyToolTip;

// The process-wide cache of the combined material-database map: empty at
// start, filled once by the material database code, then only read (copies
// are handed out). Not guarded: fill it before other threads read it.
SettingsMap& cachedMaterialDatabaseMap();

}  // namespace tessaro
