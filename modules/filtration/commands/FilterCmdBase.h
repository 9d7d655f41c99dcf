#pragma once

#include "app/commands/Cmd.h"
#include "modules/particles/ParticleDistribution.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/FluidProperties.h"

#include <QString>

#include <array>
#include <vector>

namespace tessaro {

class ParticleSimulationInput;
class SettingsMap;

// The base of the commands that push particles through a flow field of the
// structure in memory: the fluid and particle physics, the tracker's
// numerical options, the parallelisation of tracker, flow and electrostatic
// solver, and the operations they all need (tracker options, the
// electrostatic and tracker runs, the flow solver's results file, life-time
// plots). Subclasses name the command, check and run it.
//
// File names are relative to the current folder: a subclass makes its result
// (or batch) folder current before it calls these operations.
class FilterCmdBase : public Cmd
{
public:
    FilterCmdBase();
    ~FilterCmdBase() override;

    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Copies the members into the tracker options; the caller sets seed,
    // maximal time, distribution, flow field, electrostatics and UDF.
    void fillTrackerOptions(ParticleSimulationInput& options) const;
    // The electrostatic solver on "Derozuv.pde" (first "DerozuvForce.pde"
    // with derozuvForce); CmdError on failure.
    void runDerozuv();
    // The tracker on "tracker.pde"; CmdError on failure.
    void runTracker();
    // "StoppingCriteriaFlag" of "FlowResults.txt": 0 converged; with mode 1
    // also 3. CmdError when the file cannot be read.
    bool flowConverged(int mode);
    void readLayeredPressure(std::vector<double>& values);
    // The life-time plots of a history ("Time0", "Time1", ... blocks) into
    // the plots map; flowRateMode plots the flow rate, else the pressure drop.
    void addLifeTimePlots(SettingsMap& plots, SettingsMap& history, bool flowRateMode);
    // The absolute path of a UDF library; the suffix stays as it is.
    static void makeUdfLibraryPath(QString& fileName);
    // The loadable name of a UDF library on this platform: a ".dll" name of
    // an older parameter set becomes ".so".
    static void normalizeUdfName(QString& fileName);

    double voxelLength = 0.0;         // m
    int randomSeed = 0;
    double trajectoryPrecision = 0.5; // voxels
    double maximalTime = 1000.0;      // s
    double timeStepScaling = 1.0;
    double temperature = 0.0;         // K
    std::array<ConstituentMaterial, 16> materials;
    std::array<FluidProperties, 16> fluidProperties;
    bool brownianMotion = false;
    bool cunninghamCorrection = true;
    double cunninghamLambda = 6.6e-8; // m
    QString fluidName;
    double viscosity = 0.0;           // kg/(m s)
    double density = 0.0;             // kg/m^3
    bool writeCollisionPoints = false;
    ParticleDistribution particleDistribution;
    ParallelData trackerParallel;
    ParallelData flowParallel;
    ParallelData derozuvParallel;
    bool derozuvForce = false;

private:
    // One dispatcher run under the title "Tracker"; returns the run time in s
    // or throws CmdError.
    double runScript(const QStringList& arguments, int coreCount);
};

}  // namespace tessaro
