#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::pdesolver::testing {

// Boundary behaviour of one axis for the reference stencil.
enum class Axis
{
    Periodic,     // wrap around
    ZeroOutside,  // g = 0 on the nodes at -1 and n
    OddAboutFaces // g(-1) = -g(0), g(n) = -g(n-1)
};

// The seven-point discrete Laplacian of g (nx*ny*nz values, x fastest):
// sum over the axes of (g(i+1) - 2 g(i) + g(i-1)) / h^2 under each axis's
// boundary behaviour. The reference the spectral solvers must invert.
inline std::vector<double> discreteLaplacian(const std::vector<double>& g, const std::int64_t n[3],
                                             const double h[3], const Axis axis[3])
{
    std::vector<double> f(g.size(), 0.0);
    const std::int64_t stride[3] = {1, n[0], n[0] * n[1]};
    for (std::int64_t z = 0; z < n[2]; ++z) {
        for (std::int64_t y = 0; y < n[1]; ++y) {
            for (std::int64_t x = 0; x < n[0]; ++x) {
                const std::int64_t pos[3] = {x, y, z};
                const std::int64_t l = x + n[0] * (y + n[1] * z);
                double sum = 0.0;
                for (int a = 0; a < 3; ++a) {
                    auto neighbour = [&](std::int64_t step) {
                        const std::int64_t q = pos[a] + step;
                        if (q >= 0 && q < n[a])
                            return g[l + step * stride[a]];
                        switch (axis[a]) {
                        case Axis::Periodic:
                            return g[l + (q < 0 ? n[a] - 1 : -(n[a] - 1)) * stride[a]];
                        case Axis::ZeroOutside:
                            return 0.0;
                        case Axis::OddAboutFaces:
                            return -g[l];
                        }
                        return 0.0;
                    };
                    sum += (neighbour(1) - 2.0 * g[l] + neighbour(-1)) / (h[a] * h[a]);
                }
                f[l] = sum;
            }
        }
    }
    return f;
}

} // namespace tessaro::pdesolver::testing
