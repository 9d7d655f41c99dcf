#pragma once

#include "app/commands/Cmd.h"
#include "modules/elasticity/reports/WriteTensivarResults.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/MechanicalPropertiesTable.h"

#include <QString>

#include <array>
#include <vector>

namespace tessaro {

class KestraneSolver;

// The load description and solver options of the LD and VOX variants, as
// read from the parameter map (after KestraneCmd::resetSolverParameters).
struct KestraneLoad
{
    double tolerance = 0.0;
    double maxRunTime = 0.0;
    int maxIterations = 0;
    // XX, YY, ZZ, YZ, XZ, XY.
    std::array<bool, 6> loadCaseEnabled{};
    double strainIncrement = 0.0;
    double stressIncrement = 0.0;
    QString timeStepMode;
    int sequenceLength = 0;
    std::vector<double> times;
    std::vector<double> loadSteps;
    std::vector<double> temperatureSteps;
    bool estimateMemory = false;
    QString iterativeMethod;
    QString loadType;
    QString deformationType;
    QString scheme;
    QString resampling;
    QString loadDirection;
    QString loadPlane;
    double loadAngle = 0.0;
    QString tangentialBC;
    // Voigt, Reuss, Mori-Tanaka.
    std::array<bool, 3> bounds{};
    std::vector<int> timeStepsPerLoad;
    // Percent of the initial geometry, GPa; 6 (small) or 9 (large) values.
    std::vector<std::vector<double>> strains;
    std::vector<std::vector<double>> stresses;
    QString experiment;
    bool deformPeriodic = false;
    bool writeDeformedGeometry = false;
    bool writeDeformedField = false;
    bool thermalExpansion = false;
    double temperatureIncrement = 0.0;
    std::vector<double> temperatureIncrements;
    std::vector<int> loadScenarios;
    bool loadTofFile = false;
    QString tofFileName;
    bool useDownSampling = false;
    // U, V, W.
    std::array<bool, 3> displacement{};
    // XX, YY, ZZ, YZ, XZ, XY, von Mises.
    std::array<bool, 7> stress{};
    std::array<bool, 7> strain{};
    bool stateVariables = false;
    bool discardTemporaryFiles = false;
    bool printVtkFile = false;
    bool pma = false;
    bool originalSystem = false;
    bool norris = false;
    bool directionStiffness = false;
    double angleResolution = 5.0;

    bool operator==(const KestraneLoad&) const = default;
};

// The FFT elasticity command in its three variants: 0 "LD" (deformation under
// a load sequence), 1 "VOX" (effective stiffness from unit load cases), 2
// "AF" (analytic estimates). It reads and checks its parameters, writes a
// preliminary result file, runs KestraneSolver and stores what it read back.
class KestraneCmd : public Cmd
{
public:
    enum Variant
    {
        LD = 0,
        VOX = 1,
        AF = 2
    };

    explicit KestraneCmd(int variant);
    ~KestraneCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override;
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    void resetSolverParameters();
    void readLDParameters(SettingsMap& map);
    void writeLDParameters(SettingsMap& map);
    void readVOXParameters(SettingsMap& map);
    void writeVOXParameters(SettingsMap& map);
    void readAFParameters(SettingsMap& map);
    void writeAFParameters(SettingsMap& map);

    // Direction 0 X, 1 Y, 2 Z: whether the materials with stiffness join the
    // two faces, periodically across the other axes.
    bool checkThroughPath(int direction);
    int checkIntervalLength();
    int fluidColour();
    std::vector<double> timePoints() const;
    QString methodList() const;
    // "1,2,..." of the enabled load cases.
    QString loadCaseList() const;
    // Fills a solver record from the command, as the run does.
    void fillSolver(KestraneSolver& solver);

    int variant() const { return m_variant; }
    const KestraneLoad& load() const { return m_load; }
    KestraneLoad& load() { return m_load; }
    MechanicalPropertiesTable& mechanicalProperties() { return m_mechanical; }
    MaterialTable& materials() { return m_materials; }
    ParallelData& parallel() { return m_parallel; }
    const std::array<bool, 3>& bounds() const { return m_bounds; }
    const std::array<QString, 6>& plotTexts() const { return m_plotTexts; }
    bool tikhonovRegularization() const { return m_tikhonov; }
    double tikhonovAlpha() const { return m_tikhonovAlpha; }
    bool volumeFractions() const { return m_volumeFractions; }
    bool analyticApproximationAllowed() const { return m_analyticAllowed; }

private:
    AverageReportOptions plotOptions() const;
    void readMaterials(SettingsMap& map);
    bool checkMaterialsPreconditions();
    // The material IDs with at least one voxel in the structure in memory.
    std::array<bool, 16> presentMaterials() const;

    QString m_name;
    MaterialTable m_materials;
    MechanicalPropertiesTable m_mechanical;
    ParallelData m_parallel;
    KestraneLoad m_load;
    int m_variant;
    // Voigt, Reuss, Mori-Tanaka: the AF estimates asked for.
    std::array<bool, 3> m_bounds{};
    // Stress and strain definition, stress and strain unit, x and y axis.
    std::array<QString, 6> m_plotTexts;
    bool m_tikhonov = false;
    double m_tikhonovAlpha = 0.005;
    bool m_volumeFractions = false;
    bool m_analyticAllowed = false;
};

}  // namespace tessaro
