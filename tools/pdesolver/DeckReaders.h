#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::pdesolver {

class SolverRun;

// The deck readers of the input phase. Each reads its key group through the
// run's echoing solverInput into the run record; every failed check is a
// fatal error through logError with the texts the desktop application knows.

// The layers a run adds around the structure file's data: low x, y, z, then
// high x, y, z; inlet and outlet flag the added layers that stay pore.
struct StructureLayers
{
    std::array<int, 6> border{};
    std::array<bool, 3> inlet{};
    std::array<bool, 3> outlet{};
};
// Materials, direction and boundaries of the run's equation; the layers the
// structure gets from them.
StructureLayers readStructureKeys(SolverRun& run);
// readStructureKeys, then the structure file into run.structure (with its
// symmetric doubling and fixed-size walls).
void readStructure(SolverRun& run);
// The key group of the run's equation, with the restart-file default.
void readEquationKeys(SolverRun& run);

// Flow equations: RUZeroriType and check points (explicit-jump Stokes),
// the SIMPLE-FFT group, and the physical flow data both share.
void readDoRizizeKeys(SolverRun& run);
void readSimpleKeys(SolverRun& run);
void readFlowKeys(SolverRun& run);

// Scalar equations and the electrostatic equation.
void readExplicitJumpKeys(SolverRun& run);
void readHeatKeys(SolverRun& run);
void readDiffusionKeys(SolverRun& run);
void readDerozuvKeys(SolverRun& run);
void readSurfaceCharge(SolverRun& run);

// SaveRestartFile, defaulting to the solution file with the given extension
// (".ejr", ".vap"); nothing without a solution file.
void readSaveRestartFile(SolverRun& run, const char* extension);
// name with the text after its last "." replaced by extension (which starts
// with "."); a name without an extension gets it appended.
std::string replaceExtension(const std::string& name, const char* extension);

// Numerical viscosity and the numerical force along the flow axis, from the
// pressure difference or the fixed mean velocity.
void computeNumericalViscosity(SolverRun& run);
// Navier-Stokes equations: a fixed velocity needs VinPout, a fixed pressure
// drop refuses it.
void checkNavierStokesBoundaries(SolverRun& run);

} // namespace tessaro::pdesolver
