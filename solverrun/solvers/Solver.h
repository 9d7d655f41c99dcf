#pragma once

#include "solverrun/solvers/ReynoldsLengthType.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro {

class DiffusionSolver;
class FluentSolver;
class HeatSolver;
class StokesSolver;
class VG;

enum SolverDirection
{
    DirectionX = 0,
    DirectionY = 1,
    DirectionZ = 2
};

// Base of the in-process description of one solver run: where its files go
// and which structure it solves on, taken from the application core when the
// object is made. The structure is only borrowed from the core.
class Solver : public QObject
{
    Q_OBJECT

public:
    explicit Solver(QObject* parent = nullptr);
    ~Solver() override;

    // Run sequences: deck, structure file and machine file in the project
    // folder, the console solver through the dispatcher, then the result keys
    // read back into the solver. Throw CmdError (FileOpenError for the
    // structure file) on failure.
    static void runDiffusion(DiffusionSolver& solver);
    static void runConductivity(HeatSolver& solver);
    static void runFlow(StokesSolver& solver);
    static void runFluent(FluentSolver& solver);

    // Share of the voxel lines along direction of the core's structure whose
    // first and last voxels both have a material of materialIDs; true when
    // at least 0.5, or without a structure (fraction then untouched).
    static bool periodicPoreFraction(int direction, std::vector<int> materialIDs, double& fraction);

    // The report's word for a run's StoppingCriteriaFlag; flag 0 is the
    // tolerance or the error bound, whichever the run used.
    static QString stopReason(int flag, bool useTolerance, bool useErrorBound);

    // Whether the materials with a non-zero main conductivity join the low
    // and the high face of direction in the core's structure (6 neighbours).
    static bool zezizudorsConnect(int direction, ConductivityTable table);
    // Whether the pores filled with fluidName join the two faces (26
    // neighbours).
    static bool fluidConnects(int direction, const QString& fluidName,
                              const std::array<ConstituentMaterial, 16>& materials);

    // (Re, L) in SI units, voxelLength in metres. The particle and fibre
    // lengths are measured on structure (none: 0); the particle passes along
    // direction through the pores (type Pore) filled with fluidName.
    static std::pair<double, double> reynoldsNumber(ReynoldsLengthType type, double density, double velocity,
                                                    double viscosity, double permeability, const VG* structure,
                                                    double voxelLength, int direction, const QString& fluidName,
                                                    const std::array<QString, 16>& fluidNames,
                                                    const std::array<ConstituentMaterial, 16>& materials,
                                                    double userLength);

    // The structure file, base name + ".tst"; throws FileOpenError.
    static void writeStructureFile(const Solver& solver, const VG& structure, const QString& baseName,
                                   std::vector<ConstituentMaterial> materials);

    std::array<QString, 3> directionNames{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    QString projectFolder;
    // Path without extension of every file of the run.
    QString baseName = QStringLiteral("default");
    VG* structure = nullptr;
    // Metres.
    double voxelLength = 0.0;
    std::uint64_t structureHash = 0;
    std::vector<ConstituentMaterial> materials;
};

}  // namespace tessaro
