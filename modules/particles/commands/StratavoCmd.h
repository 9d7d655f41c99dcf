#pragma once

#include "core/settings/Vec3.h"
#include "generators/distributions/ValueDistribution.h"
#include "modules/filtration/commands/FilterCmdBase.h"
#include "modules/flow/commands/RamixRecords.h"
#include "solverrun/inputs/DurozoZUVStoppingCriteria.h"
#include "solverrun/inputs/EJStoppingCriteria.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// The output-time counts of one evaluation of trajectories.
struct StratavoCurves
{
    std::vector<double> times;
    std::vector<std::uint32_t> absoluteBreakThrough;
    std::vector<std::uint32_t> absoluteInletLoss;
    std::vector<std::int32_t> relativeBreakThrough;
    std::vector<std::int32_t> relativeInletLoss;
};

// "Stratavo:TrackParticles": tracks particles through the pore space of the
// structure in memory along z with the console tracker and counts, at fixed
// output times, the particles that broke through the outlet and those lost
// through the inlet. A second mode re-evaluates an earlier run.
class StratavoCmd : public FilterCmdBase
{
public:
    static const QStringList& flowPdeNames();     // index = flowPde
    static const QStringList& flowSolverNames();  // index = flowSolver
    // ParticleDistribution::checkParticleTypes, kept for the dialog.
    static bool checkParticleTypes(const ParticleDistribution& distribution, QString& message);

    StratavoCmd();
    ~StratavoCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Stratavo:TrackParticles"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // The executor hands the expert settings here.
    void readExpertSettings(SettingsMap& map) override;
    // False when one particle found no free start position.
    virtual bool createInitialParticles(const QString& fileName);

    void prepareFlowField();
    void fillTrackerInput(ParticleSimulationInput& input) const;
    // True when a sphere of radius (m) around point (m) touches no Solid
    // voxel of the run's structure.
    bool isFreePosition(const Vec3<double>& point, double radius) const;

    void writeStructureFile(const QString& fileName, const std::array<ConstituentMaterial, 16>& list) const;
    void writeFlowResistivityFile(const QString& fileName);
    void writeFlowDeck();
    void runFlowSolver();
    void writeDerozuvDeck();
    void writeTrackerDeck();

    // Counts at the output times of the trajectories of trajectoryFile on
    // the run's grid; writes the .num files when asked.
    StratavoCurves evaluateTrajectories(SettingsMap& results);
    QString htmlReport(SettingsMap& results, const StratavoCurves& curves) const;

    // Run state.
    const VG* structure = nullptr;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    QString flowFieldFile;
    QString particleFile;
    QString trajectoryFile;
    std::uint64_t particleCounter = 0;

    // Parameters.
    std::array<PermeabilityProperty, 16> permeability;
    double timeStep = 1e-4;  // s
    int positionMode = 0;
    double positionRadius = 1e-5;  // m
    Vec3<double> point1{5e-5, 5e-5, 1e-5};
    Vec3<double> point2{1e-4, 1e-4, 1e-4};
    int velocityMode = 0;
    Vec3<double> particleVelocity{0.0, 0.0, 1e-9};
    ValueDistribution particleStartTime;
    double velocity = 0.01;  // m/s
    std::uint64_t particlesPerBatch = 10000;
    int numberOfPositionTrials = 100;
    bool readParticleInitialValuesFromFile = false;
    QString readParticleInitialValuesFileName;
    bool writeParticleConcentration = true;
    bool concentrationFromTrajectory = false;
    QString trajectoryResultFileName;
    bool travelDistance = true;
    bool diffusionTest = false;
    bool useDErozuv = false;
    double electrostaticSurfaceCharge = 1e-6;  // C/m^2
    bool useParticleMotionUDF = false;
    QString particleMotionUDFFileName;
    int dirichletBoundaryOffset = 1;
    int flowPde = 0;
    int flowSolver = 0;
    bool flowFromFile = false;
    QString flowFileName;
    EJStoppingCriteria ejOptions;
    double ejSlipLength = 0.0;
    double ejRestartInterval = 8.0;  // h
    int ejVariant = 0;
    DurozoZUVStoppingCriteria durozoZUVOptions;
    double durozoZUVSlipLength = 0.0;
    double durozoZUVRestartInterval = 8.0;  // h
    int simpleVariant = 0;  // 0 SIMPLE, otherwise SIMPLEC
    RamixSolverOptions ramixOptions;
    RamixExpertOptions ramixExpertOptions;

private:
    void readOlderFlow(SettingsMap& map, int release);
};

}  // namespace tessaro
