#pragma once

#include "tools/fftsolver/kernels/FilesystemImage.h"

#include <array>
#include <cstdint>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
class StrainStressImage;
struct SchemeContext;

// What the homogenisation of every formulation shares.
namespace homogenization {

// The centred homogenisation window, clipped to the local slab.
struct Window
{
    std::uint64_t x0, x1, y0, y1, z0, z1;
    double voxels() const { return double(x1 - x0) * double(y1 - y0) * double(z1 - z0); }
};

Window windowOf(const ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords);
// The window's voxel count over the whole grid.
double fullWindowVoxels(const ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords);
// The quadrature-weighted sums of the six components over the window.
std::array<double, 6> componentSums(ElasticityHyperelasticityImage& field, const Window& w);
// The layout of the field's stored files, for reading them point by point.
FilesystemImage::Layout layoutOf(const ElasticityHyperelasticityImage& field);

// linG: every law of the run is linear elastic, so the duals are formed from
// the stored solutions; otherwise they are read from what the solves stored
// beside them. linK: every law is linear for the formulation (no offset).
struct LawLinearity
{
    bool linG = true;
    bool linK = true;
};
LawLinearity lawLinearityOf(const SchemeContext& context);
// The regulariser's part of a dual mean: over the window voxels of the
// regularised colours (regularizedColours) the quadrature-weighted sums of
// the reference medium's product of the values, times alpha.
std::array<double, 6> regularizedReferenceSums(StrainStressImage& field, const SchemeContext& context,
                                               const Window& w, double alpha);

}  // namespace homogenization

}  // namespace tessaro::fft
