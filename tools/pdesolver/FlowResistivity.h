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
bool readFlowResistivity(SolverRun& run);

} // namespace tessaro::pdesolver
