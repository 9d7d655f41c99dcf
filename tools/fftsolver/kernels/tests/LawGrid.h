#pragma once

// The small law grid the material-kernel tests share.

#include "tools/fftsolver/kernels/MaterialKernels.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace tessaro::fft::test {

using kernels::MaterialVoxels;
using kernels::Matrix6;

inline Matrix6 isotropicStiffness(double lambda, double mu)
{
    Matrix6 c = Matrix6::Zero();
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            c(r, s) = lambda + (r == s ? 2 * mu : 0.0);
    for (int r = 3; r < 6; ++r)
        c(r, r) = mu;
    return c;
}

// A 7 × 5 × 6 grid (or one with a single row) whose voxels have colour 4
// where (i + 2j + k) % 3 == 0, else 1; two state fields of c doubles per
// point on a two-point rule.
struct LawGrid
{
    std::uint64_t ny;
    std::vector<unsigned char> colours;
    std::vector<double> first, second;
    const double weights[2] = {0.25, 0.75};
    FieldView a, b;
    MaterialVoxels law;

    LawGrid(std::uint64_t rows, std::uint64_t c)
        : ny(rows)
        , colours(7 * rows * 6)
    {
        for (std::uint64_t i = 0; i < 7; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < 6; ++k)
                    colours[(i * ny + j) * 6 + k] = (i + 2 * j + k) % 3 == 0 ? 4 : 1;
        a = fftFieldLayout(nullptr, c, 7, ny, 6, 2, weights);
        b = a;
        first.resize(a.size);
        second.resize(a.size);
        for (std::uint64_t n = 0; n < a.size; ++n) {
            first[n] = std::sin(0.3 * n);
            second[n] = std::cos(0.7 * n);
        }
        a.data = first.data();
        b.data = second.data();
        law.colour = 4;
        law.pointCount = 2;
        law.weights = weights;
        law.colours.data = colours.data();
        law.colours.rowStride = 6;
        law.colours.sliceStride = 6 * ny;
        law.colours.sliceEnd = 7;
        law.colours.rows = ny;
        law.colours.columns = 6;
    }
    std::uint64_t ownVoxels() const
    {
        std::uint64_t n = 0;
        for (unsigned char c : colours)
            n += c == 4;
        return n;
    }
};

}  // namespace tessaro::fft::test
