#pragma once

#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;
class VG;

// The option records of the adaptive-tree flow solver. The filtration and
// particle modules keep their own instances of the solver and expert options.

// Experiment and boundary conditions (keys under "SolverData").
struct RamixBoundaryOptions
{
    double pressureDifference = 0.0;
    double meanVelocity = 0.0;
    double flowRate = 0.0;
    double flowArea = 0.0;
    QString experiment;
    bool addInletOutlet = false;
    int inletLength = 0;
    int outletLength = 0;
    QString normalBc;
    // Y in X, Z in X, X in Y, Z in Y, X in Z, Y in Z.
    std::array<QString, 6> tangentialBc;

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    bool check(QString& error, bool navier) const;
    void writeDeck(SettingsMap& deck, int direction) const;
    // m/s: the mean velocity, or the flow rate over the area for "FlowRate".
    double velocity() const;
};

// Stopping criteria, grid and refinement.
struct RamixSolverOptions
{
    static const QStringList& stoppingCriterionNames();
    static const QStringList& refinementNames();

    double tolerance = 0.0;
    double errorBound = 0.0;
    int maxIterations = 0;
    double maxRunTime = 0.0;
    bool useTolerance = false;
    bool useErrorBound = false;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    bool useLateral = false;
    bool speed = false;
    bool regularGrid = false;
    double relaxation = 0.0;
    // 1-based into the stopping-criterion names.
    int checkInterval = 0;
    // Index into the refinement names; -1 for a text not among them.
    int refinement = 0;
    int numberOfRefinements = 0;
    double threshold = 0.0;

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    bool check(QString& error) const;
    void readCheckInterval(SettingsMap& expert);
    void writeDeck(SettingsMap& deck) const;
};

// Expert keys, read from the expert settings only.
struct RamixExpertOptions
{
    int levels = 0;
    bool writeStructure = false;
    bool showResidual = false;
    bool alternating = true;
    bool shiftToCenter = true;
    bool useLongIndex = false;
    int interfaceDistance = 1;
    int neighborhood = 1;
    int maxAspectRatio = 0;
    int maxCellSize = 0;
    std::array<double, 3> relaxationVelocity{1.0, 1.0, 1.0};
    double relaxationPressure = 1.0;
    int referenceMemoryUsage = 0;
    bool useSparseBlocks = false;
    bool equalization = true;
    bool volumetricRatio = false;
    int checkInterval = 2;
    bool navier = false;
    double fluidVolumeFraction = 0.0;

    void read(SettingsMap& expert);
    void writeDeck(SettingsMap& deck) const;
};

// Parallelisation, restart and file options.
struct RamixRunOptions
{
    ParallelData parallel;
    bool discardTemporaryFiles = false;
    bool doNotAnalyzeGeometry = false;
    QString restartFileName;
    bool restart = false;

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    bool checkRestart(const QString& resultFileName, QString& error) const;
    void writeDeck(SettingsMap& deck, const QString& resultName, int direction) const;
};

struct RamixSolverParameters
{
    QString flowResistivityFile;
    QString chosenFluid;
    double viscosity = 0.0;
    double density = 0.0;
    double temperature = 0.0;
    std::array<ConstituentMaterial, 16> materials;
    std::array<FluidProperties, 16> fluidProperties;
    std::array<PermeabilityProperty, 16> permeabilities;
    std::array<QString, 16> fluidLabels;
    RamixBoundaryOptions boundary;
    RamixExpertOptions expert;
    RamixSolverOptions solver;
    RamixRunOptions run;
    bool brinkman = false;
    bool navier = false;

    void readParameters(SettingsMap& map, int release);
    void writeParameters(SettingsMap& map);
    bool check(const QString& resultFileName, QString& error);
    void readExpertKeys(SettingsMap& expert);
    // mu / k_x per voxel of grid as a "TFR1" container; throws FileOpenError.
    void writeFlowResistivityFile(const VG& grid, double voxelLength, double viscosity, const QString& fileName);
    // resultName + suffix + ".pde" in the current folder; throws CmdError.
    void writeDeck(const QString& resultName, int direction, bool estimate, const QString& resultFolder,
                   double voxelLength);
    // The IDs of type pore whose label is the chosen fluid.
    std::vector<int> poreIds() const;

private:
    void buildFluidLabels();
};

// Per-direction results of the adaptive-tree runs.
struct RamixFlowResults
{
    std::array<double, 3> pressureDifference{};
    // permeability[i][d]: component i of the run along d.
    std::array<std::array<double, 3>, 3> permeability{};
    // meanVelocity[d][i]: component i of the run along d.
    std::array<std::array<double, 3>, 3> meanVelocity{};
    std::array<double, 3> flowResistivity{};
    std::array<double, 3> meanSquaredVelocity{};
    std::array<double, 3> gurley{};
    std::array<double, 3> permeabilityMilliDarcy{};
    std::array<double, 3> estimatedPressureDrop{};
    std::array<double, 3> estimatedPermeability{};
    std::array<double, 3> estimatedMeanVelocity{};
    std::array<double, 3> characteristicLength{};
    std::array<double, 3> reynoldsNumber{};
    std::array<QString, 3> stoppingCriterion;
    std::array<int, 3> iterations{};
    std::array<double, 3> runtime{};
    std::array<bool, 3> evaluated{};
    std::array<std::int64_t, 3> numberOfCells{};
    std::array<double, 3> memoryUsage{};
    std::array<double, 3> postProcessingEstimate{};
    std::array<double, 3> diskEstimate{};
    std::array<QString, 3> velocityFile;
    std::array<QString, 3> resultsFile;
    std::array<int, 3> closedPoresMaterialID{-1, -1, -1};
    std::array<int, 3> volumeFieldNotSaved{1, 1, 1};
    std::array<bool, 3> flowPossible{true, true, true};
    std::array<double, 3> domainLength{};
    std::array<std::vector<double>, 3> layeredPressure;

    static QString stoppingText(int flag);
    void readSolverResults(int direction, SettingsMap& results);
    void writeResultMap(SettingsMap& map) const;
    void readResultMap(int direction, SettingsMap& map);
    void writeEstimates(int direction, SettingsMap& map) const;
    void readEstimates(int direction, SettingsMap& map);
};

}  // namespace tessaro
