#pragma once

#include <memory>
#include <vector>

namespace tessaro {

class CurvedFiberTAD;

// One pleat period in the x-z plane (x across the period, z from the inflow
// side up): points, arc length and the unit normal, which points from the
// profile into the medium. Metres.
struct PleatProfile
{
    std::vector<double> x, z, s, nx, nz;
    std::size_t size() const { return x.size(); }
};

// The width of one period before the rounding to voxels, same arguments as
// computePleatNX without the voxel length.
double pleatPeriod(double H, double t, double r2, double r1, double f, double L);

// The voxel count across one period for height H, total thickness t, voxel
// length v, top and bottom arc radii r2 and r1 of the profile, half opening
// angle f (radians) and top length L; rounded half away from zero.
int computePleatNX(double H, double t, double v, double r2, double r1, double f, double L);

// The inflow-side face of the medium over a full period, symmetric about the
// top apex, which lies at x = halfWidth and z = d; the bottom folds lie at
// z = 0. a is the top arc radius, b the bottom one, L the straight length at
// top and bottom, Nb, Nt, Nf and Ns the point counts of bottom arc, top arc,
// flank and each straight part. With leadIn the profile runs on straight for
// a + b beyond both ends. The lists are emptied first.
bool computePleatProfile(double a, double b, double L, double d, double f, int Nb, int Nt, int Nf, int Ns,
                         std::vector<double>& x, std::vector<double>& z, std::vector<double>& s,
                         std::vector<double>& nx, std::vector<double>& nz, double halfWidth, bool leadIn);
bool computePleatProfile(double a, double b, double L, double d, double f, int Nb, int Nt, int Nf, int Ns,
                         PleatProfile& profile, double halfWidth, bool leadIn);

// A medium layer: the profile moved by offset along its normal, at y = y0, as
// a band of the given thickness that spans depth along y.
std::unique_ptr<CurvedFiberTAD> makePleatLayer(const PleatProfile& profile, double offset, double thickness,
                                               double depth, double y0);

}  // namespace tessaro
