#pragma once

namespace tessaro {

// The characteristic length a flow run's Reynolds number is built on. Any
// other value gives Re = 0 and L = 0.
enum ReynoldsLengthType : int {
    // sqrt(K) of the permeability in the flow direction.
    ReynoldsSqrtPermeability = 0,
    // Diameter of the largest particle passing through the fluid's pores.
    ReynoldsPercolatingParticle = 1,
    // Diameter of the thickest fibre (largest solid inscribed sphere).
    ReynoldsThickestFibre = 2,
    ReynoldsUserLength = 3,
};

}  // namespace tessaro
