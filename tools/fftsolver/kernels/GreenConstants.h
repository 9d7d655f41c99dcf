#pragma once

namespace tessaro::fft {

// The seven coefficients that every Green-operator and body-force operation
// builds from the isotropic reference material and hands to its kernels
// unchanged: λ0, μ0, 1/(4μ0), (λ0 + μ0)/(μ0(λ0 + 2μ0)), −1/(2μ0) and the
// two hourglass-control constants (only for Green-operator type 7).
struct ReferenceRecord
{
    double values[7] = {};

    double lambda0() const { return values[0]; }
    double mu0() const { return values[1]; }
    double quarterInverseMu0() const { return values[2]; }
    double longitudinalFactor() const { return values[3]; }
    double minusHalfInverseMu0() const { return values[4]; }
    double hourglassLambda() const { return values[5]; }
    double hourglassMu() const { return values[6]; }

    static ReferenceRecord smallStrain(double lambda0, double mu0, double hourglassLambda = 0.0,
                                       double hourglassMu = 0.0)
    {
        ReferenceRecord r;
        r.values[0] = lambda0;
        r.values[1] = mu0;
        r.values[2] = 1.0 / (4.0 * mu0);
        r.values[3] = (lambda0 + mu0) / (mu0 * (lambda0 + 2.0 * mu0));
        r.values[4] = -1.0 / (2.0 * mu0);
        r.values[5] = hourglassLambda;
        r.values[6] = hourglassMu;
        return r;
    }

    // The deformation-gradient field's record: entries 2 to 4 are
    // 2μ0(λ0 + 2μ0), 1/(2μ0) and λ0/(2μ0(λ0 + 2μ0)).
    static ReferenceRecord finiteStrain(double lambda0, double mu0, double hourglassLambda = 0.0,
                                        double hourglassMu = 0.0)
    {
        ReferenceRecord r;
        r.values[0] = lambda0;
        r.values[1] = mu0;
        r.values[2] = 2.0 * mu0 * (lambda0 + 2.0 * mu0);
        r.values[3] = 1.0 / (2.0 * mu0);
        r.values[4] = lambda0 / (2.0 * mu0 * (lambda0 + 2.0 * mu0));
        r.values[5] = hourglassLambda;
        r.values[6] = hourglassMu;
        return r;
    }
};

}  // namespace tessaro::fft
