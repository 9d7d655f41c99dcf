#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::fft {

// The points inside a voxel (local coordinates in [0, 1]) at which a material
// law is evaluated, with their weights. The weights of the built-in rules sum
// to 1, the volume of the unit cube.
class QuadratureRule
{
public:
    // The voxel centre with weight 1.
    QuadratureRule();
    // The tensor-product Gauss-Legendre rule with n points per direction:
    // n^3 points, point i + n*j + n^2*k at (t_i, t_j, t_k). It integrates
    // polynomials up to degree 2n - 1 in each coordinate exactly.
    explicit QuadratureRule(std::uint64_t n);
    // Explicit points. Lists of unequal length are a fatal input error.
    QuadratureRule(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z, const std::vector<double>& weights);

    void swap(QuadratureRule& other) noexcept;

    // The coordinates of point i into out[0..2], and its weight; i below pointCount.
    void point(std::uint64_t i, double* out) const
    {
        out[0] = x[i];
        out[1] = y[i];
        out[2] = z[i];
    }
    double weight(std::uint64_t i) const { return weights[i]; }

    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;
    std::vector<double> weights;
    std::uint64_t pointCount = 0;
};

// The n nodes and weights of the one-dimensional Gauss-Legendre rule mapped to
// [0, 1], nodes ascending; the weights sum to 1.
void gaussLegendreUnitInterval(std::uint64_t n, std::vector<double>& nodes,
                               std::vector<double>& weights);

}  // namespace tessaro::fft
