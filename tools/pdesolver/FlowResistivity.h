#pragma once

namespace tessaro::pdesolver {

class SolverRun;

// The Darcy resistance of the Brinkman equations: from a TUF flow-resistivity
// file (".tfr"), a binary list of per-voxel inverse permeabilities, or the
// deck's list of material IDs and permeabilities, averaged onto the lower
// faces of every voxel into run.kinvFace (dimensionless: voxel length squared
// over permeability). Every voxel with resistance becomes pore in the
// structure. False only when the binary file does not fit the structure;
// every other failure is fatal.
// A run that holds no whole structure (run.structure null) gets the checks
// and the deck's list only: run.permeableVoxels and run.kappaAverageType,
// which it applies to its own part of the structure.
bool readFlowResistivity(SolverRun& run);

// The face value of KappaAverageType type (1 to 4) between the inverse
// permeabilities a and b of the two voxels.
double kappaFaceValue(int type, double a, double b);

} // namespace tessaro::pdesolver
