#pragma once

#include "solverrun/solvers/RUZerori.h"

namespace tessaro {

// An explicit-jump diffusion run (script "diffusion").
class DiffusionSolver : public RUZerori
{
    Q_OBJECT

public:
    DiffusionSolver();
    ~DiffusionSolver() override;

    // The deck base name + ".pde"; throws CmdError when it cannot be written.
    void writeDeck();

    bool writeJumps = false;
    bool writeFlux = false;
    double u0 = 0.0;
    double u1 = 1.0;
    // The two axes other than the direction, in x, y, z order: 0 "Periodic", 1 "Symmetric".
    std::array<int, 2> tangentialBoundary{0, 0};
    // 0..2 effective coefficients; 3 + direction: porosity over the coefficient.
    std::array<double, 6> results{};
    int volumeFieldNotSaved = 0;
    QString fluid;
    std::array<QString, 16> fluidNames;
    std::array<ConstituentMaterial, 16> materialTable;
};

}  // namespace tessaro
