#pragma once

#include "app/commands/Cmd.h"
#include "modules/twophase/commands/SaturationSelection.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/WettabilityProperty.h"

#include <QStringList>

#include <array>
#include <vector>

namespace tessaro {

class RUZerori;
class VG;

// The relative transport properties of a two-fluid pore space: one property
// (permeability, diffusivity, thermal or electrical conductivity) computed
// over a list of non-wetting saturations. Each saturation gives a state of
// the structure in which every phase-space voxel holds the wetting or the
// non-wetting ID, made by a morphological opening (balls of a bisected
// radius) or from the solution file of a capillary pressure or dynamic
// saturation run; the subclass runs its solver on each state and enabled
// direction and the base gathers the 3x3 tensors, the plots and the report.
//
// The invading fluid occupies a material ID the structure does not use yet
// and the replaced fluid keeps its own ID. Phase 0 is the wetting phase, 1
// the non-wetting one; the wetting phase is reported at 1 - s. Results
// accumulate in the per-phase lists, so one object runs once. Each state is
// a full copy of the structure; the opening costs one distance map plus one
// per bisection step.
class RelativePropCmd : public Cmd
{
public:
    // What a subclass fixes. displayUnit is the unit as shown to the user;
    // normalizable: values relative to the reference state exist;
    // twoPhase: both phases are computed; resistivityIndex: the resistivity
    // index exists.
    struct Property
    {
        QString name;
        QString quantity;
        QString resultKey;
        QString unit;
        QString displayUnit;
        QString symbol;
        bool normalizable = false;
        bool twoPhase = false;
        bool resistivityIndex = false;
    };

    int modifiesStructure() override { return 0; }
    QString name() override { return m_property.name; }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    // One solve of state (list entry i of phase p) in direction k; writes
    // the three components of direction k and the run information.
    virtual void solveState(int p, int i, int k, VG& state, double& out0, double& out1, double& out2,
                            SettingsMap& info) = 0;
    // Materials that the connectivity test lets pass besides the phase.
    virtual bool isExtraZezizudor(int id) const;
    // Phase membership of a material whose fluid is given manually.
    virtual bool matchesInvadingManual(int id) const;
    virtual bool matchesReplacedManual(int id) const;

    bool isInvadingMaterial(int id) const;
    bool isReplacedMaterial(int id) const;
    // The phase IDs, the phase space and the two solver material tables;
    // at the end of every readParameters.
    void assignPhases();

    // "Permeability", "Diffusivity", "ThermalConductivity" or
    // "ElectricalConductivity"; followed by "Unit" it is the key of the unit.
    QString getQuantity() const { return m_property.quantity; }
    // Appends the units offered for the plots: always the absolute one, the
    // relative one when the property is normalizable, the index when the
    // resistivity index exists.
    void unitChoices(QStringList& texts, QStringList& keywords) const;
    void getUnitChoices(QStringList& texts, QStringList& keywords) const { unitChoices(texts, keywords); }
    // Rebuilds map (saturations, tensors, normalized values, resistivity
    // indices) from the per-phase lists; the command's own result map gets
    // each state's solver information.
    void collectResults(SettingsMap& map);
    QString report(SettingsMap& resultMap) const;

    // The run's building blocks. Both fills return the reached non-wetting
    // saturation; x is a non-wetting saturation.
    void prepareSaturationLists();
    double fillByRadius(VG& state, const std::array<bool, 16>& phase, double x, int nonWetting, int wetting) const;
    double fillFromSolutionFile(VG& state, const QString& file, const std::array<bool, 16>& phase, double x,
                                int nonWetting, int wetting) const;
    double fileThreshold(int p, int i) const;
    bool phaseConnected(VG& state, int p, int k) const;
    // Result name + "_p" + phase + "_s" + reached saturation + "_" + axis.
    QString stateFileBase(int p, int i, int k) const;

    const Property& property() const { return m_property; }
    // 0 "ABSOLUTE", 1 "RELATIVE", 2 "INDEX"; -1 for any other word read.
    int unitIndex() const { return m_unitIndex; }
    int graphType() const { return m_graphType; }
    const QString& phaseSelection() const { return m_phaseSelection; }
    const QString& saturationUnit() const { return m_saturationUnit; }

    SaturationSelection selection;
    int order = 0;
    QString solutionFile;
    std::array<std::vector<double>, 2> saturations;
    std::array<std::vector<double>, 2> achieved;
    std::array<std::vector<double>, 2> targets;
    std::array<std::vector<double>, 2> achievedUnique;
    std::array<std::vector<std::array<double, 9>>, 2> tensors;
    std::array<std::vector<SettingsMap>, 2> stateInfo;
    ParallelData parallelization;
    double tolerance = 0.001;
    double residual = 0.001;
    int maxIterations = 100000;
    double maxRunTime = 240.0;
    bool useTolerance = true;
    bool useResidual = false;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    bool discardTemporaryFiles = false;
    std::array<bool, 3> directionEnabled{false, false, true};
    std::array<bool, 2> phaseEnabled{false, true};
    std::array<ConstituentMaterial, 16> materials;
    ConstituentMaterial invadingFluid;
    ConstituentMaterial replacedFluid;
    WettabilityProperty invadingWettability;
    std::array<bool, 16> isPhase{};
    std::array<bool, 16> invadingInFile{};
    std::array<bool, 16> replacedInFile{};
    bool phaseInfoFromFile = false;
    int invadingId = -1;
    int nonWettingId = -1;
    int wettingId = -1;
    std::array<ConstituentMaterial, 16> solverMaterials;
    std::array<ConstituentMaterial, 16> fluidMaterials;
    ConstituentMaterial invadingMaterial;
    ConstituentMaterial replacedMaterial;
    std::array<QString, 2> phaseShort;
    std::array<QString, 2> phaseTag;
    std::array<QString, 2> phaseLong;

protected:
    // Solver defaults differ per property: the permeability command starts
    // from tolerance 1e-4 and no tolerance stop.
    RelativePropCmd(Property property, double defaultTolerance, bool defaultUseTolerance, QString defaultFileName);
    // The stopping block, parallelisation, folder, materials and file base
    // that every solve shares; checkPoints differ per solver.
    void configureSolver(RUZerori& solver, int p, int i, int k, VG& state, int checkPoints) const;
    // The fluid whose phase p is solved in.
    QString phaseFluid(int p) const;

    int m_unitIndex = 0;
    int m_graphType = 0;
    QString m_phaseSelection;
    QString m_saturationUnit;

private:
    Property m_property;
    double m_defaultTolerance;
    bool m_defaultUseTolerance;
    QString m_defaultFileName;
    bool m_repeatedState = false;
};

}  // namespace tessaro
