/*
 * Defines the option lists, fixed texts and material-database cache that modules share by name. In
 * an OptionNameList a word's position is the option's number, so inserting or reordering words
 * renumbers options, while respelling a word stops value() from finding the old spelling in stored
 * data. Several lists hold the same word at different positions, so a number has meaning only
 * together with its own list. The init attribute builds the constants ahead of ordinary static
 * objects whatever the link order; the cache is instead created by its first call.
 */
#include "core/settings/vocabulary/OptionNames.h"

// Built ahead of every default-priority static object, so static initialisers
// in other units can already use these texts (the key vocabulary uses the same
// priority).
#define TESSARO_EARLY_INIT __attribute__((init_priority(1000)))

namespace tessaro {

// A const object at namespace scope is normally private to its unit; the extern declarations in
// the included header are what let other units link to these. "UNDEF" is a real option with number
// 8, distinct from the -1 that value() gives for an unknown word.
const OptionNameList MaterialLawTypeNames TESSARO_EARLY_INIT = {
    "Isotropic", "TransverseIsotropic", "Orthotropic", "NeoHookIsotropic", "MooneyRivlinIsotropic",
    "UMAT", "CompressibleFluid", "AnisotropicTensor", "UNDEF"
};

const OptionNameList SolidCurvatureTypeNames TESSARO_EARLY_INIT = {"Curved", "Straight"};

const OptionNameList WettabilityNames TESSARO_EARLY_INIT = {"Wetting", "NonWetting"};

// The hyphenated "Ramix-Tree" is a different word from the "Ramix" of the solver lists; value()
// compares whole texts, so neither is found in place of the other.
const OptionNameList GridTypeNames TESSARO_EARLY_INIT = {"Ramix-Tree", "RegularGrid"};

const OptionNameList OptimizationNames TESSARO_EARLY_INIT = {"Memory", "Speed"};

const OptionNameList RefinementNames TESSARO_EARLY_INIT = {"ENABLED", "DISABLED", "MANUAL"};

const OptionNameList SaturationModeNames TESSARO_EARLY_INIT = {"ALL", "GUESS", "MANUAL"};

const OptionNameList SaturationUnitNames TESSARO_EARLY_INIT = {"ABSOLUTE", "RELATIVE", "INDEX"};

const OptionNameList TrackingFlowPdeNames TESSARO_EARLY_INIT = {"STOKES", "STOKES_BRINKMAN"};

const OptionNameList TrackingFlowSolverNames TESSARO_EARLY_INIT = {"EJ", "SIMPLE_FFT", "Ramix"};

const OptionNameList NormalBcNames TESSARO_EARLY_INIT = {"Periodic", "Symmetric", "VinPout"};

// Numbers 0 and 1 mean the same as in NormalBcNames, but 2 is "NoSlip" here and "VinPout" there.
const OptionNameList TangentialBcNames TESSARO_EARLY_INIT = {
    "Periodic", "Symmetric", "NoSlip", "NoSlipFixedSize"
};

// The digits are words, not option numbers: value("26") is 2, and word(6) is a null text because
// the list ends at 4.
const OptionNameList NeighborhoodModeNames TESSARO_EARLY_INIT = {"6", "18", "26", "COUNT", "UNDEF"};

const OptionNameList OrientationTypeNames TESSARO_EARLY_INIT = {
    "Isotropic", "AnisotropicDirection", "AnisotropicOrientation", "GivenDirection", "InXYPlane"
};

// "LOAD" takes position 0 and shifts the solvers by one against TrackingFlowSolverNames: "EJ" is 1
// here and 0 there.
const OptionNameList EfficiencyFlowSourceNames TESSARO_EARLY_INIT = {
    "LOAD", "EJ", "SIMPLE_FFT", "Ramix"
};

const OptionNameList LifeTimeFlowPdeNames TESSARO_EARLY_INIT = {
    "STOKES", "STOKES_BRINKMAN", "NAVIER_STOKES", "NAVIER_STOKES_BRINKMAN"
};

// Holds the same words in the same order as TrackingFlowSolverNames, but as a separate object; a
// change to one list does not reach the other.
const OptionNameList LifeTimeFlowSolverNames TESSARO_EARLY_INIT = {"EJ", "SIMPLE_FFT", "Ramix"};

const OptionNameList ColorSchemeNames TESSARO_EARLY_INIT = {
    "USER_DEFINED", "DATABASE", "COLORS_WITH_BG", "BLACK_AND_WHITE", "GRAY", "REVERSED_GRAY"
};

const OptionNameList ParallelModeNames TESSARO_EARLY_INIT = {
    "SEQUENTIAL", "LOCAL_THREADS", "LOCAL_MPI", "DISTRIBUTED", "CLUSTER", "REMOTE_THREADS",
    "REMOTE_MPI"
};

// With spaces and mixed case, value() finds these only when the complete display text is passed
// unchanged.
const OptionNameList ParticleDiffusionChoiceTexts TESSARO_EARLY_INIT = {
    "Brownian motion", "Individual per particle type"
};

// Only the Brinkman variants appear, so numbers differ from LifeTimeFlowPdeNames:
// "STOKES_BRINKMAN" is 0 here and 1 there, where 0 would read as "STOKES".
const OptionNameList PleatFlowPdeNames TESSARO_EARLY_INIT = {
    "STOKES_BRINKMAN", "NAVIER_STOKES_BRINKMAN"
};

const OptionNameList PleatFlowSolverNames TESSARO_EARLY_INIT = {"SIMPLE_FFT", "Ramix"};

const OptionNameList RescaleModeNames TESSARO_EARLY_INIT = {"ROUND", "STRICT", "SHRINK"};

const OptionNameList ClipModeNames TESSARO_EARLY_INIT = {"GREATER_EQUAL", "SMALLER_EQUAL", "EQUAL"};

const OptionNameList ImageResolutionModeNames TESSARO_EARLY_INIT = {"CURRENT", "SCALED", "FIXED"};

// "Undefined" comes last here, as 3, but first, as 0, in the two choice lists below. Convert
// between them through the word; the bare number 0 would turn an undefined fluid into "Pore".
const OptionNameList MaterialTypeNames TESSARO_EARLY_INIT = {
    "Pore", "Solid", "Porous", "Undefined"
};

const OptionNameList FluidTypeChoiceNames TESSARO_EARLY_INIT = {"Undefined", "Fluid"};

const OptionNameList SolidTypeChoiceNames TESSARO_EARLY_INIT = {"Undefined", "Solid"};

const OptionNameList CollisionModelNames TESSARO_EARLY_INIT = {
    "COLLISION_CAUGHT", "COLLISION_HAMAKER", "COLLISION_SIEVING", "COLLISION_UDF"
};

const OptionNameList ParticlePropertyModeNames TESSARO_EARLY_INIT = {
    "NONE", "CALCULATED", "PER_TYPE", "CONST"
};

const OptionNameList PassThroughModelNames TESSARO_EARLY_INIT = {
    "ALL_PASS", "IMPASSABLE", "CONST_ABSORPTION", "CLOGGING", "CONST_EFFICIENCY",
    "VELOCITY_DEP_EFFICIENCY", "UDF"
};

// From position 1 on, the entries run parallel to PassThroughModelNames (4 is "CONST_EFFICIENCY"
// there and "ABSORPTION_CONST_EFF" here), yet the spellings differ, so a word of one list is not
// found in the other.
const OptionNameList AbsorptionModelNames TESSARO_EARLY_INIT = {
    "ABSORPTION_NONE", "ABSORPTION_IMPASSABLE", "ABSORPTION_CONST", "ABSORPTION_CLOGGING",
    "ABSORPTION_CONST_EFF", "ABSORPTION_VELDEP_EFF", "ABSORPTION_UDF"
};

// The order is the reverse of the percentage columns in ParticleTableColumnTitles: "MASS" is 0 but
// its column is 3, "COUNT" is 2 but its column is 1.
const OptionNameList ProbabilityTypeNames TESSARO_EARLY_INIT = {"MASS", "VOLUME", "COUNT"};

// The names cannot be composed from a prefix and a shape: the curved elliptical, cellulose and
// rectangular generators begin with "GeneralCurved", the other curved ones with "Curved", and
// there is no curved arbitrary generator.
const QStringList FiberGeneratorTypes TESSARO_EARLY_INIT = {
    QStringLiteral("ShortCircularFiberGenerator"),
    QStringLiteral("ShortHollowFiberGenerator"),
    QStringLiteral("ShortRosettaFiberGenerator"),
    QStringLiteral("ShortEllipticalFiberGenerator"),
    QStringLiteral("ShortCelluloseFiberGenerator"),
    QStringLiteral("ShortRectangularFiberGenerator"),
    QStringLiteral("ShortAngularFiberGenerator"),
    QStringLiteral("ShortArbitraryFiberGenerator"),
    QStringLiteral("InfiniteCircularFiberGenerator"),
    QStringLiteral("InfiniteHollowFiberGenerator"),
    QStringLiteral("InfiniteRosettaFiberGenerator"),
    QStringLiteral("InfiniteEllipticalFiberGenerator"),
    QStringLiteral("InfiniteCelluloseFiberGenerator"),
    QStringLiteral("InfiniteRectangularFiberGenerator"),
    QStringLiteral("InfiniteAngularFiberGenerator"),
    QStringLiteral("InfiniteArbitraryFiberGenerator"),
    QStringLiteral("CurvedCircularFiberGenerator"),
    QStringLiteral("CurvedHollowFiberGenerator"),
    QStringLiteral("CurvedRosettaFiberGenerator"),
    QStringLiteral("GeneralCurvedEllipticalFiberGenerator"),
    QStringLiteral("GeneralCurvedCelluloseFiberGenerator"),
    QStringLiteral("GeneralCurvedRectangularFiberGenerator"),
    QStringLiteral("CurvedAngularFiberGenerator"),
    QStringLiteral("BundleInfiniteCircularFiberGenerator"),
    QStringLiteral("BundleInfiniteEllipticalFiberGenerator"),
    QStringLiteral("BundleInfiniteRosettaFiberGenerator"),
    QStringLiteral("BundleShortCircularFiberGenerator"),
    QStringLiteral("BundleShortEllipticalFiberGenerator"),
};

// Not a leading slice of FiberGeneratorTypes: "ShortArbitraryFiberGenerator" is left out and
// "CurvedCircularFiberGenerator" is included, so a new short generator has to be entered in both
// lists.
const QStringList ShortFiberGeneratorTypes TESSARO_EARLY_INIT = {
    QStringLiteral("ShortCircularFiberGenerator"),
    QStringLiteral("ShortHollowFiberGenerator"),
    QStringLiteral("ShortRosettaFiberGenerator"),
    QStringLiteral("ShortEllipticalFiberGenerator"),
    QStringLiteral("ShortCelluloseFiberGenerator"),
    QStringLiteral("ShortRectangularFiberGenerator"),
    QStringLiteral("ShortAngularFiberGenerator"),
    QStringLiteral("CurvedCircularFiberGenerator"),
};

const QStringList PaperFiberGeneratorTypes TESSARO_EARLY_INIT = {
    QStringLiteral("ShortCircularPaperFiberGenerator"),
    QStringLiteral("ShortEllipticalPaperFiberGenerator"),
    QStringLiteral("ShortCellulosePaperFiberGenerator"),
    QStringLiteral("ShortRectangularPaperFiberGenerator"),
    QStringLiteral("InfiniteCircularPaperFiberGenerator"),
    QStringLiteral("InfiniteEllipticalPaperFiberGenerator"),
    QStringLiteral("InfiniteCellulosePaperFiberGenerator"),
    QStringLiteral("InfiniteRectangularPaperFiberGenerator"),
};

// Repeats the first four entries of PaperFiberGeneratorTypes as separate literals; keep the two in
// step when a short paper generator is added or renamed.
const QStringList ShortPaperFiberGeneratorTypes TESSARO_EARLY_INIT = {
    QStringLiteral("ShortCircularPaperFiberGenerator"),
    QStringLiteral("ShortEllipticalPaperFiberGenerator"),
    QStringLiteral("ShortCellulosePaperFiberGenerator"),
    QStringLiteral("ShortRectangularPaperFiberGenerator"),
};

// Singular and plural forms are separate words, here "Materials" and below "Material"; exchanging
// them names something else without any compile error.
const QString MdbMaterials TESSARO_EARLY_INIT = QStringLiteral("Materials");
const QString MdbMachineTypes TESSARO_EARLY_INIT = QStringLiteral("MachineTypes");
const QString MdbMaterialTypes TESSARO_EARLY_INIT = QStringLiteral("MaterialTypes");
const QString MdbMaterial TESSARO_EARLY_INIT = QStringLiteral("Material");
const QString MdbMachineType TESSARO_EARLY_INIT = QStringLiteral("MachineType");
const QString MdbMaterialType TESSARO_EARLY_INIT = QStringLiteral("MaterialType");
const QString MdbName TESSARO_EARLY_INIT = QStringLiteral("Name");
const QString MdbImages TESSARO_EARLY_INIT = QStringLiteral("Images");
const QString MdbTrue TESSARO_EARLY_INIT = QStringLiteral("TRUE");
const QString MdbFalse TESSARO_EARLY_INIT = QStringLiteral("FALSE");

// A title's index is its column number, for example 4 for the particle density. The line breaks
// are part of the texts, and "%pow3" is still unreplaced here, so a lookup by title must use
// exactly these strings.
const QStringList ParticleTableColumnTitles TESSARO_EARLY_INIT = {
    QStringLiteral("Diameter [m]"),
    QStringLiteral("Count\nPercentage"),
    QStringLiteral("Volume\nPercentage"),
    QStringLiteral("Mass\nPercentage"),
    QStringLiteral("Particle Density\n[kg/m%pow3]"),
    QStringLiteral("Collision\nDiameter [m]"),
    QStringLiteral("Deposition\nDiameter [m]"),
    QStringLiteral("Particle\nCharge [C]"),
    QStringLiteral("Particle\nDiffusivity [m%pow2/s]"),
};

const QString RestitutionToolTip TESSARO_EARLY_INIT = QStringLiteral(
    "Restitution = 0: all energy is lost at collisions.\n"
    "Restitution = 1: no  energy is lost at collisions.");

const QString DepositionRateSpeedToolTip TESSARO_EARLY_INIT = QStringLiteral(
    "Column Speed & Alpha : look-up table for the deposition rate at different velocities.\n"
    "Speed = magnitude of the particle velocity.\n");

const QString DepositionRateAlphaToolTip TESSARO_EARLY_INIT = QStringLiteral(
    "Column Speed & Alpha : look-up table for the deposition rate at different velocities.\n"
    "Alpha  = 0  : the probablity of a particle passing through a voxel is 1.\n"
    "Alpha  = inf: the probablity of a particle passing through a voxel is 0.\n");

// Adjacent literals are merged into one before the QString is formed, so the space after
// "particle" at the end of a piece is what separates it from "velocities".
const QString EfficiencySpeedToolTip TESSARO_EARLY_INIT = QStringLiteral(
    "Column Speed & Efficiency : look-up table for the filter efficiency at different particle "
    "velocities.\n"
    "Speed = magnitude of the particle velocity.\n");

const QString EfficiencyColumnToolTip TESSARO_EARLY_INIT = QStringLiteral(
    "Column Speed & Efficiency : look-up table for the filter efficiency at different particle "
    "velocities.\n"
    "Efficiency = the probability of the particle to get filtered when traveling through a media "
    "of the provided Thickness.\n");

const QString ConstantEfficiencyToolTip TESSARO_EARLY_INIT = QStringLiteral(
    "Efficiency = the probability of the particle to get filtered when traveling through a media "
    "of the provided Thickness.\n");

SettingsMap& cachedMaterialDatabaseMap()
{
    // A function-local object: built on first use whatever the order of
    // static initialisation, and thread-safe to create.
    static SettingsMap map;
    // Returned by reference so that the filling code writes into the cache itself. A caller that
    // changes the map through this reference changes it for the whole process; take a copy for
    // local edits.
    return map;
}

}  // namespace tessaro

#undef TESSARO_EARLY_INIT
