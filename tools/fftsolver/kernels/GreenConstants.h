#pragma once

namespace tessaro::fft {

// The seven coefficients that every Green-operator and body-force operation
// builds from the isotropic reference material and hands to its kernels
// unchanged: λ0, μ0, 1/(4μ0), (λ0 + μ0)/(μ0(λ0 + 2μ0)), −1/(2μ0) and the
// two hourglass-control constants (only for Green-operator type 7).
struct GreenConstants
{
    double values[7] = {};

    double lambda0() const { return values[0]; }
    double mu0() const { return values[1]; }
    double quarterInverseMu() const { return values[2]; }
    double basicCoupling() const { return values[3]; }
    double halfInverseMu() const { return values[4]; }
    double lambdaHourglass() const { return values[5]; }
    double muHourglass() const { return values[6]; }

    static GreenConstants smallStrain(double lambda0, double mu0, double lambdaHourglass = 0.0,
                                      double muHourglass = 0.0)
    {
        GreenConstants r;
        r.values[0] = lambda0;
        r.values[1] = mu0;
        r.values[2] = 1.0 / (4.0 * mu0);
        r.values[3] = (lambda0 + mu0) / (mu0 * (lambda0 + 2.0 * mu0));
        r.values[4] = -1.0 / (2.0 * mu0);
        r.values[5] = lambdaHourglass;
        r.values[6] = muHourglass;
        return r;
    }

    // The deformation-gradient field's record: entries 2 to 4 are
    // 2μ0(λ0 + 2μ0), 1/(2μ0) and λ0/(2μ0(λ0 + 2μ0)).
    static GreenConstants finiteStrain(double lambda0, double mu0, double lambdaHourglass = 0.0,
                                       double muHourglass = 0.0)
    {
        GreenConstants r;
        r.values[0] = lambda0;
        r.values[1] = mu0;
        r.values[2] = 2.0 * mu0 * (lambda0 + 2.0 * mu0);
        r.values[3] = 1.0 / (2.0 * mu0);
        r.values[4] = lambda0 / (2.0 * mu0 * (lambda0 + 2.0 * mu0));
        r.values[5] = lambdaHourglass;
        r.values[6] = muHourglass;
        return r;
    }
};

}  // namespace tessaro::fft
