#pragma once

#include "solverrun/solvers/FlowSolver.h"
#include "solverrun/solvers/RUZerori.h"

#include <cstdint>
#include <vector>

namespace tessaro {

enum FlowSolverType
{
    FlowSolverExplicitJump = 0,
    FlowSolverSimpleFFT = 1,
    FlowSolverAdaptiveTree = 2
};

enum FlowEquation
{
    STOKES = 0,
    STOKES_BRINKMAN = 1,
    NAVIERSTOKES = 2,
    NAVIERSTOKES_BRINKMAN = 3
};

// A flow run of the explicit-jump, SIMPLE-FFT or adaptive-tree solver.
class StokesSolver : public RUZerori, public FlowSolver
{
    Q_OBJECT

public:
    StokesSolver();
    ~StokesSolver() override;

    void setPressureDifference(double value) override;
    // IDs outside 0..15 are ignored.
    void setMaterialPermeability(int id, double kx, double ky, double kz);

    // The deck base name + ".pde". May turn a stopping criterion type of 0
    // into 999 (see the deck); throws CmdError.
    void writeDeck();
    // A velocity inlet cannot be driven by a pressure difference: a
    // pressure-driven SIMPLE-FFT Stokes (or Brinkman) run with one gets, as
    // its inlet velocity, the velocity scale of that pressure difference over
    // the structure's length along the flow (inlet and outlet layers
    // included), so it is scaled as the periodic run of the same difference;
    // the linear equations give the same permeability for any inflow.
    // Navier-Stokes keeps the solver's refusal. meanVelocity without a
    // structure.
    double inletVelocityForPressure() const;

    // Base name + ".tfr" for the Brinkman equations, or a copy of the given
    // resistivity file; throws FileOpenError or CmdError.
    void writeFlowResistivityFile(const VG& structure, double voxelLength, const QString& baseName);
    // The first value per voxel of densityFile, x fastest. 0, or 1 (cannot
    // open), 2 (other extents), 3 (entry count not 1, 3 or 6).
    int readDensityFile(double* values, std::int16_t nx, std::int16_t ny, std::int16_t nz) const;
    // Every material 1..15 present in the core's structure has kx = ky = kz.
    bool permeabilitiesIsotropic() const;
    // exp(10 (d - 1)) when loadDensity is set, else 1.
    double densityFactor(double relativeDensity) const;

    int solverType = FlowSolverExplicitJump;
    bool useTDMA = false;
    double forchheimerCoefficient = 0.0;
    bool addDivergencePeriodic = false;
    int equation = STOKES;
    std::array<std::array<double, 3>, 16> materialPermeability{};
    bool resistivityFromFile = false;
    QString resistivityFile;
    bool loadDensity = false;
    QString densityFile;
    // 0 SIMPLE, other SIMPLEC.
    int simpleVariant = 0;
    double relaxationVelocitySimple = 0.5;
    double relaxationPressureSimple = 0.8;
    double relaxationVelocitySimplec = 0.8;
    double relaxationPressureSimplec = 1.0;
    bool automaticRelaxations = false;
    bool velocityInterpolation = false;
    // False: the prescribed mean velocity drives the flow.
    bool pressureGiven = true;
    double pressureDifferenceResult = 0.2;
    // m/s; hides the per-axis result of FlowSolver.
    double meanVelocity = 0.01;
    bool writeLayeredPressure = false;
    double slipLength = 0.0;
    int layers = 0;
    // 0 "DORizize", 1 "ZADIrurur", 2 "DORizize2", 3 "ZADIrurur2", 4 "RIDAravir".
    int ruZeroriType = 0;
    // 0 "Periodic", 1 "Symmetric", 2 "NoSlip", 3 "NoSlipFixedSize".
    std::array<int, 2> tangentialBoundary{0, 0};
    bool vinPout = false;
    bool vinPoutNeumannP = false;
    bool solveCorner = false;
    bool addInletOutlet = false;
    int inletLength = 0;
    int outletLength = 0;
    bool outputPrecisionFloat = false;
    bool writeIntermediateResult = false;
    bool writeIntermediateResidual = false;
    int intermediateResultInterval = 10;
    int intermediateResidualValue = 0;
    bool storeNeighbors = false;
    bool regularGrid = false;
    double relaxation = 1.0;
    int refinement = 0;
    double threshold = 0.0;
    double estimatedPressureDrop = 0.0;
    double estimatedPermeability = 0.0;
    double estimatedMeanVelocity = 0.0;
    double referencePermeability = 0.0;
    std::vector<double> layeredPressure;
    std::vector<double> layeredVelocityU;
    std::vector<double> layeredVelocityW;
};

}  // namespace tessaro
