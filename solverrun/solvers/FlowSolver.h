#pragma once

#include "solverrun/solvers/ReynoldsLengthType.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <array>

namespace tessaro {

class VG;

// The fluid and flow results shared by the flow solvers of the system.
class FlowSolver
{
public:
    FlowSolver();
    virtual ~FlowSolver();

    virtual void setPressureDifference(double value) { pressureDifference = value; }

    // Re of the last run along direction (its mean velocity and permeability)
    // with this solver's fluid and length type; L goes to characteristicLength.
    double computeReynoldsNumber(const VG* structure, double voxelLength, int direction);

    // kg/m^3.
    double density = 1.213;
    // Pa s.
    double viscosity = 0.0000184;
    // Pa.
    double pressureDifference = 200.0;
    // 0 none, 1 velocity, 2 pressure.
    int restartRescale = 0;
    double restartScaleFactor = 0.0;
    std::array<double, 3> boxelLength{};
    bool anisotropicVoxels = false;
    QString fluid;
    std::array<QString, 16> fluidNames;
    std::array<ConstituentMaterial, 16> materialTable;
    ReynoldsLengthType reynoldsLengthType = ReynoldsSqrtPermeability;
    // Metres, for ReynoldsUserLength.
    double userLength = 0.0;

    // Results of the last run.
    double characteristicLength = 0.0;
    double flowResistivity = 0.0;
    std::array<double, 3> meanVelocity{};
    std::array<double, 3> permeability{};
    double meanSquaredVelocity = 0.0;
};

}  // namespace tessaro
