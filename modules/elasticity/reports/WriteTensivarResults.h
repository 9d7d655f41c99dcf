#pragma once

#include "structure/materials/elasticity/ElaTensor.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tessaro {

class MechanicalPropertiesTable;
class SettingsMap;

// One flag per Voigt index (xx, yy, zz, yz, xz, xy): which load cases of a
// solver run were computed, and so which tensor entries are known.
using LoadCaseFlags = std::array<bool, 6>;
// A 3x3 matrix row by row; as principal axes its columns are the axes in the
// original coordinate system.
using AxesMatrix = std::vector<double>;

// The options of the load-path report and curve, in the order of the
// command's post-processing parameters of the same names.
struct AverageReportOptions
{
    QString StressDefinition;
    QString StrainDefinition;
    QString StressUnit;
    QString StrainUnit;
    QString XAxis;
    QString YAxis;
};

// The writer of the elasticity result maps and HTML result pages. It keeps
// nothing between calls: a command stores the solver's tensors into its
// result map (storeEffectiveTensors, storeEquivalenceTensors,
// storeAverageStrainStress) and then builds the page from that map alone
// (writeApproximationReport, writeEffectiveStiffnessReport,
// writeAverageStrainStressReport), so a stored result file gives the same
// page again. Stiffnesses are in GPa, compliances in 1/GPa.
//
// The principle texts are "strain" and "energy": under strain equivalence
// entry (i, j) is known when load case j was computed, under energy
// equivalence when i and j both were; any other text knows nothing.
class WriteTensivarResults
{
public:
    virtual ~WriteTensivarResults();

    // --- tensors, axes and colours ---
    // 6x6 table, 5 significant digits, "unknown" where not known; the
    // diagonal and the normal block are bold.
    QString tensorTable(ElaTensor tensor, const QString& principle, const LoadCaseFlags& known) const;
    // The 36 entries row by row, 6 significant digits, "nan" where not known,
    // joined by ",".
    QString tensorText(ElaTensor tensor, const QString& principle, const LoadCaseFlags& known) const;
    // 3x3 table of nine values (6 significant digits), each column's largest
    // magnitude bold; missing values count 0.
    QString axesTable(const AxesMatrix& axes) const;
    // The green/yellow/red legend of the relative errors.
    static QString errorLegend();
    // "<font color=...>" + text + "</font>" in the colour of the relative error.
    static QString colored(double relativeError, const QString& text);

    // --- engineering parameters ---
    // One column per name (plus "Mean Value" with mean); a column that is not
    // present shows "-". The parameter lists hold one vector per column in
    // the order of the engineering constants. With axes, principal-axes
    // tables follow the heading: one per name (perName) or for strain and
    // energy equivalence.
    QString writeEngineeringParameters(QStringList names, const QString& headingSuffix, bool mean, bool isotropic,
                                       bool cubic, bool transverselyIsotropic, bool orthotropic,
                                       const std::vector<bool>& present,
                                       const std::vector<std::vector<double>>& isotropicParameters,
                                       const std::vector<std::vector<double>>& cubicParameters,
                                       const std::vector<std::vector<double>>& transverselyIsotropicParameters,
                                       const std::vector<std::vector<double>>& orthotropicParameters, bool axes,
                                       bool perName, const std::vector<AxesMatrix>& principalAxes) const;

    // --- approximation sections of strain (index 0) and energy (1) equivalence ---
    QString writeEquivalenceApproximations(bool inPrincipalAxes, const std::array<AxesMatrix, 2>& principalAxes,
                                           const std::array<ElaTensor, 2>& cubic,
                                           const std::array<ElaTensor, 2>& transverselyIsotropic,
                                           const std::array<ElaTensor, 2>& orthotropic,
                                           const std::array<ElaTensor, 2>& anisotropic) const;
    QString writeNorrisApproximation(const std::array<AxesMatrix, 2>& norrisAxes, const std::array<ElaTensor, 2>& cubic,
                                     const std::array<ElaTensor, 2>& anisotropic) const;

    // --- analytic-approximation route ---
    // tensors: Voigt stiffness, Voigt compliance, Reuss stiffness, Reuss
    // compliance, Mori-Tanaka stiffness, Mori-Tanaka compliance; a shorter
    // list reads zero tensors for the missing ones. requested: Voigt, Reuss,
    // Mori-Tanaka.
    void storeEffectiveTensors(SettingsMap& map, const std::array<bool, 3>& requested,
                               const std::vector<ElaTensor>& tensors) const;
    // The page from the stored map; with direction the Young's moduli of the
    // three coordinate planes are sampled every angleResolution degrees and
    // stored in the map under each estimate's "DirectionStiffness".
    QString writeApproximationReport(SettingsMap& map, const std::array<bool, 3>& requested, bool direction,
                                     double angleResolution) const;

    // Symmetry-class blocks at the map's current prefix.
    void putIsotropic(SettingsMap& map, const std::vector<double>& parameters, const ElaTensor& tensor) const;
    void putCubic(SettingsMap& map, const std::vector<double>& parameters, const ElaTensor& tensor) const;
    void putTransverseIsotropic(SettingsMap& map, const std::vector<double>& parameters,
                                const ElaTensor& tensor) const;
    void putOrthotropic(SettingsMap& map, const std::vector<double>& parameters, const ElaTensor& tensor) const;
    void putAnisotropic(SettingsMap& map, const ElaTensor& tensor) const;

    // --- voxel and finite-element routes ---
    // tensors: strain stiffness, energy stiffness, strain compliance, energy
    // compliance (missing ones read as zero tensors). With all six load cases
    // the approximations, principal and Norris axes of both stiffnesses are
    // stored and the axes written as arrow meshes into resultFolder;
    // otherwise the isotropic constants the load cases determine and the
    // partly known tensors ("Compliance" for loadType "Stress").
    void storeEquivalenceTensors(SettingsMap& map, const std::vector<ElaTensor>& tensors,
                                 const LoadCaseFlags& loadCases, const QString& loadType,
                                 const QString& resultFolder) const;
    QString writeEffectiveStiffnessReport(SettingsMap& map, const LoadCaseFlags& loadCases, const QString& loadType,
                                          bool norris, bool principalAxes, bool originalSystem, bool direction,
                                          double angleResolution, bool thermal) const;
    QString writeAnisotropicTensors(const ElaTensor& strainStiffness, const ElaTensor& energyStiffness,
                                    const ElaTensor& strainCompliance, const ElaTensor& energyCompliance,
                                    const ElaTensor& strainIsotropic, const ElaTensor& energyIsotropic) const;
    // "PMA_StrainEquivalence.stl" and "PMA_EnergyEquivalence.stl": three
    // labelled arrows per basis, centred in the current structure's domain, in
    // voxel units. A file that cannot be written is a log warning.
    void writeAxesArrows(const std::array<AxesMatrix, 2>& bases, const QString& resultFolder) const;

    // --- load-path route ---
    // Per step: strains and stresses (and Cauchy stresses) are six Voigt
    // components, von Mises and hydrostatic value; displacement gradients and
    // first Piola-Kirchhoff stresses nine components row by row; inner
    // variables per material ID (16) one value per inner-variable name of that
    // material's user law. Missing values count 0.
    void storeAverageStrainStress(SettingsMap& map, const QString& timeStepMode, const QString& deformationType,
                                  const std::vector<double>& stepTimes, const QString& deformedGeometry,
                                  const QString& fieldFileBase, const std::vector<std::vector<double>>& strains,
                                  const std::vector<std::vector<double>>& displacementGradients,
                                  const std::vector<std::vector<double>>& stresses,
                                  const std::vector<std::vector<double>>& firstPKStresses,
                                  const std::vector<std::vector<double>>& cauchyStresses,
                                  const std::vector<double>& temperatureChanges,
                                  const MechanicalPropertiesTable& properties,
                                  const std::vector<std::vector<std::vector<double>>>& innerVariables,
                                  const QString& loadCoordinateSystem) const;
    // Tables of the stored averages in the chosen units; rewrites postMap with
    // the options and, for a time series, the strain-stress curve.
    QString writeAverageStrainStressReport(SettingsMap& map, SettingsMap& postMap, const QString& timeStepMode,
                                           const QString& deformationType, double loadAngle,
                                           AverageReportOptions options) const;
};

}  // namespace tessaro
