#pragma once

#include "solverrun/solvers/RUZerori.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/DiffusivityProperty.h"

namespace tessaro {

// An explicit-jump heat, electric-potential or concentration run (script "zezizudo").
class HeatSolver : public RUZerori
{
    Q_OBJECT

public:
    enum Equation
    {
        HEAT = 0,
        POTENTIAL = 1,
        CONCENTRATION = 2
    };

    HeatSolver();
    ~HeatSolver() override;

    void setEquation(int value) { equation = value; }
    // The deck base name + ".pde"; throws CmdError when it cannot be written.
    void writeDeck();
    // Base name + ".cff": one coefficient per material ID, the diffusivity
    // for CONCENTRATION, else the first conductivity component.
    void writeMaterialBetaFile();

    // Per material ID: conductivities for heat and potential, diffusivities
    // for concentration.
    ConductivityTable conductivities;
    DiffusivityTable diffusivities;

    std::array<double, 3> boxelLength{};
    bool anisotropicVoxels = false;
    int equation = HEAT;
    bool writeJumps = false;
    bool writeFlux = false;
    double u0 = 0.0;
    double u1 = 1.0;
    int volumeFieldNotSaved = 0;
    std::array<int, 2> tangentialBoundary{0, 0};
    std::array<double, 3> effectiveCoefficients{};
    double electricalResistivity = 0.0;
    double formationFactor = 0.0;
};

}  // namespace tessaro
