#pragma once

#include <QString>

#include <vector>

namespace tessaro {

// Kernel record of the straightening. The constructor resolves an automatic
// plane from the orientation estimate in plane mode: the axis with the
// smallest spread is the sheet normal (plane 0 normal x, 1 y, 2 z).
struct StraightenParams
{
    StraightenParams(int plane, int degree, bool debug, bool automaticPlane, bool automaticThreshold, int threshold);

    int plane = 0;
    int degree = 2;
    bool automaticPlane = false;
    bool automaticThreshold = false;
    int threshold = 0;
    bool debug = false;
};

// Flattens a curved sheet: per column along the normal W the centre layer of
// the voxels above the threshold, a least-squares polynomial surface
// w = S(u, v) of the record's degree through them, and per column samples
// along the surface normal, one voxel per step, so that the surface lands on
// layer nW / 2. Debug mode writes labels instead: 30 surface, 20 centre
// layer, 10 material, 0 else. Store convention; parallel over U; false with
// "straighten was cancelled".
bool straightenImage(const StraightenParams& params, QString& error);

// The surface's basis for degree D (3D terms: 1; u..u^D; the mixed terms of
// total degree D; v..v^D) times the coefficients.
double evaluateSurface(const StraightenParams& params, double u, double v, const std::vector<double>& c);

}  // namespace tessaro
