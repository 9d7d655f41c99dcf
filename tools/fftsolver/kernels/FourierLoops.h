#pragma once

// The frequency loop of the Fourier kernels with the discrete factors of
// every coefficient: the per-axis factors right after each wave-vector
// component (axis 0 per slice, 1 per row, 2 per column) and, per coefficient,
// every point's modified wave vector from pointFactors. The per-coefficient
// operators receive all of them, so none recomputes what the loop has.

#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <cstdint>
#include <utility>

namespace tessaro::fft::kernels {

// visit(scratch, factors, i, j, kc, ξ) for every coefficient of the slab's
// half spectrum but the zero frequency; `makeScratch` builds the thread's own
// scratch once per region.
template <typename MakeScratch, typename Visit>
void forEachFactoredCoefficient(const FieldView& f, const VoxelLengths& lengths, std::uint64_t points, int type,
                                bool precalculated, MakeScratch&& makeScratch, Visit&& visit)
{
    using Own = decltype(makeScratch());
    struct Scratch
    {
        CoefficientFactors factors;
        Own own;
    };
    if (type == 0) {
        // The continuous symbol: every axis factor is zero and so are the
        // product blocks, and each point's k is iξ. The factors are set once
        // per thread and only k's imaginary part follows the coefficient, as
        // the general calls below would leave them; two out-of-line calls per
        // coefficient fewer in the loop the Basic scheme spends its Fourier
        // time in.
        forEachCoefficient(
            f, lengths,
            [&] {
                Scratch s{CoefficientFactors(points, type), makeScratch()};
                for (auto& axis : s.factors.axes)
                    axis = {0.0, 0.0};
                return s;
            },
            [](Scratch&, const double*) {}, [](Scratch&, const double*) {},
            [&](Scratch& s, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
                double* kIm = s.factors.kIm.data();
                for (std::uint64_t q = 0; q < points; ++q)
                    for (int d = 0; d < 3; ++d)
                        kIm[3 * q + d] = xi[d];
                visit(s.own, static_cast<const CoefficientFactors&>(s.factors), i, j, kc, xi);
            });
        return;
    }
    forEachCoefficient(
        f, lengths,
        [&] {
            return Scratch{CoefficientFactors(points, type), makeScratch()};
        },
        [&](Scratch& s, const double* xi) {
            FrequencySymbols::discreteWaveNumber(s.factors.axes, xi[0], lengths.h[0], s.factors.blocks.data(), points,
                                                 type, precalculated, 0);
        },
        [&](Scratch& s, const double* xi) {
            FrequencySymbols::discreteWaveNumber(s.factors.axes, xi[1], lengths.h[1], s.factors.blocks.data(), points,
                                                 type, precalculated, 1);
        },
        [&](Scratch& s, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
            CoefficientFactors& c = s.factors;
            FrequencySymbols::discreteWaveNumber(c.axes, xi[2], lengths.h[2], c.blocks.data(), points, type,
                                                 precalculated, 2);
            pointFactors(c.axes, xi, lengths.h, c.blocks.data(), c.kRe.data(), c.kIm.data(), points, type,
                         precalculated);
            visit(s.own, static_cast<const CoefficientFactors&>(c), i, j, kc, xi);
        });
}

// For kernels without scratch of their own.
struct NoScratch
{
};

}  // namespace tessaro::fft::kernels
