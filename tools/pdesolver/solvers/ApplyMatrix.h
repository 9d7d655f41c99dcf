#pragma once

namespace tessaro::pdesolver {

class Vector;

// A linear operator that is never stored: it applies itself to a vector.
class ApplyMatrix
{
public:
    virtual ~ApplyMatrix();

    // out = A * in; out already has the length of in.
    virtual void apply(const Vector& in, Vector& out) = 0;
    // The physical effective quantity (permeability, conductivity or
    // diffusivity) that the unknowns x give.
    virtual double effectiveValue(const Vector& x) = 0;
    // Writes the restart or result file of the current unknowns.
    virtual void saveRestart(const Vector& x, double relativeResidual, double change) = 0;
};

} // namespace tessaro::pdesolver
