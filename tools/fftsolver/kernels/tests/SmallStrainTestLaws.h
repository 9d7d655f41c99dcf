#pragma once

// Closed-form laws and per-point operations for the small-strain kernel
// tests: isotropic linear elasticity in Voigt form (engineering shears in,
// tensor shears out).

#include "tools/fftsolver/kernels/PointLoops.h"

#include <array>

namespace tessaro::fft::test {

using kernels::Vector6;

struct IsotropicLaw
{
    double lambda = 0.0;
    double mu = 0.0;

    static IsotropicLaw fromYoung(double e, double nu)
    {
        return {e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu))};
    }
    void stress(const Vector6& e, Vector6& s) const
    {
        const double trace = e[0] + e[1] + e[2];
        for (int m = 0; m < 3; ++m)
            s[m] = lambda * trace + 2 * mu * e[m];
        for (int m = 3; m < 6; ++m)
            s[m] = mu * e[m];
    }
};

// The strain field's per-point operations over isotropic laws.
struct StrainOps
{
    IsotropicLaw reference;

    void responseWithHistory(const IsotropicLaw* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                             std::uint64_t, const Vector6&, const Vector6& v, Vector6& out, bool) const
    {
        law->stress(v, out);
    }
    void responseAtStepEnd(const IsotropicLaw* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                           std::uint64_t, const Vector6& v, Vector6& out) const
    {
        law->stress(v, out);
    }
    // Response at b plus the tangent at b applied to d: linear, so C·(b + d).
    void linearisedResponse(const IsotropicLaw* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                            std::uint64_t, const Vector6&, const Vector6& b, const Vector6& d, Vector6& out) const
    {
        Vector6 sum;
        for (int m = 0; m < 6; ++m)
            sum[m] = b[m] + d[m];
        law->stress(sum, out);
    }
    void referenceResponse(const Vector6& v, Vector6& out) const { reference.stress(v, out); }
};

}  // namespace tessaro::fft::test
