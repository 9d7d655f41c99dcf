/*
 * Computes effective 6x6 stiffnesses of a matrix material with ellipsoidal inclusions, from plain
 * averages to estimates that account for inclusion shape. Each inclusion is a family of equally
 * weighted pieces that differ in orientation; the estimates rotate its stiffness, and where needed
 * its Eshelby tensor, piece by piece and then sum. The functions keep no state between calls.
 * Fractions are used as given and are not normalised here.
 */
#include "tools/fftsolver/materials/ElasticEstimates.h"

#include "tools/fftsolver/materials/EllipsoidConstants.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/LU>

#include <cstddef>

namespace tessaro::fft {

namespace {

constexpr int kColourCount = 16;

double ellipsoidVolume(const Diameters& d)
{
    return detail::kFourPiThirds * (d[0] / 2.0) * (d[1] / 2.0) * (d[2] / 2.0);
}

// The fraction belongs to the whole family and is split evenly. The callers get here only with at
// least one piece, so the divisor is not zero.
double pieceWeight(const EstimateInclusion& inclusion)
{
    return inclusion.fraction / static_cast<double>(inclusion.pieces.size());
}

}  // namespace

// Partial pivoting assumes an invertible matrix and does not report a singular one.
EstimateMatrix inverse6(const EstimateMatrix& m)
{
    return m.partialPivLu().inverse();
}

EstimateMatrix pieceStiffness(const EstimateMatrix& c, bool isotropic, const EulerAngles& angles)
{
    if (isotropic)
        return c;
    VoigtMatrix v{VoigtMatrix::Entries(c)};
    v.rotateEuler(-angles[0], -angles[1], -angles[2]);
    return v.entries();
}

// There is no shortcut for isotropic phases as in pieceStiffness: this tensor depends on the
// ellipsoid's shape, so orientation still matters.
EstimateMatrix pieceEshelby(const EstimateMatrix& s, const EulerAngles& angles)
{
    VoigtMatrix rotated{VoigtMatrix::Entries(s)};
    VoigtMatrix::rotateEulerSymmetric(rotated, -angles[0], -angles[1], -angles[2]);
    return rotated.entries();
}

std::vector<double> inclusionFractions(const std::vector<int>& colours, const std::vector<double>& fractions,
                                       const std::vector<Diameters>& diameters,
                                       const std::vector<std::size_t>& pieceCounts)
{
    const std::size_t n = std::min({colours.size(), diameters.size(), pieceCounts.size()});
    std::vector<double> volumes(n, 0.0);
    double colourVolume[kColourCount] = {};
    for (std::size_t i = 0; i < n; ++i) {
        volumes[i] = static_cast<double>(pieceCounts[i]) * ellipsoidVolume(diameters[i]);
        if (colours[i] >= 0 && colours[i] < kColourCount)
            colourVolume[colours[i]] += volumes[i];
    }
    std::vector<double> weights(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const int c = colours[i];
        // Skipped entries keep weight 0, so the result still lines up with the input indices. The
        // volume test also prevents a division by zero.
        if (c < 0 || c >= kColourCount || static_cast<std::size_t>(c) >= fractions.size() ||
            colourVolume[c] == 0.0)
            continue;
        // Splits a colour's fraction by volume. Two pieces of volume 3 and one of volume 2 sharing
        // a fraction of 0.4 get 0.4 * 6 / 8 = 0.3 and 0.1.
        weights[i] = fractions[static_cast<std::size_t>(c)] * volumes[i] / colourVolume[c];
    }
    return weights;
}

EstimateMatrix voigtEstimate(const EstimateMatrix& matrixStiffness, double matrixFraction,
                             const std::vector<EstimateInclusion>& inclusions)
{
    EstimateMatrix result = matrixFraction * matrixStiffness;
    for (const EstimateInclusion& inclusion : inclusions) {
        for (const EulerAngles& angles : inclusion.pieces)
            result += pieceWeight(inclusion) * pieceStiffness(inclusion.stiffness, inclusion.isotropic, angles);
    }
    return result;
}

// Takes the matrix compliance, not its stiffness, and averages compliances before inverting. The
// same scalars give 1 / (0.07 + 0.015), about 11.76.
EstimateMatrix reussEstimate(const EstimateMatrix& matrixCompliance, double matrixFraction,
                             const std::vector<EstimateInclusion>& inclusions)
{
    EstimateMatrix compliance = matrixFraction * matrixCompliance;
    for (const EstimateInclusion& inclusion : inclusions) {
        // An isotropic phase has one compliance for all its pieces.
        const EstimateMatrix own = inclusion.isotropic ? inverse6(inclusion.stiffness) : EstimateMatrix::Zero();
        for (const EulerAngles& angles : inclusion.pieces) {
            const EstimateMatrix s =
                inclusion.isotropic ? own : inverse6(pieceStiffness(inclusion.stiffness, false, angles));
            compliance += pieceWeight(inclusion) * s;
        }
    }
    return inverse6(compliance);
}

EstimateMatrix moriTanakaEstimate(const EstimateMatrix& matrixStiffness, double matrixFraction,
                                  const std::vector<EstimateInclusion>& inclusions)
{
    EstimateMatrix cm = matrixStiffness;
    const double nu = isotropicPoissonRatio(cm);
    const EstimateMatrix cmInverse = inverse6(cm);
    const EstimateMatrix identity = EstimateMatrix::Identity();

    struct Piece
    {
        double weight;
        EstimateMatrix difference;     // Cj - Cm
        EstimateMatrix concentration;  // Aj
    };
    std::vector<Piece> pieces;
    EstimateMatrix sum = matrixFraction * identity;
    for (const EstimateInclusion& inclusion : inclusions) {
        // Written as a negated comparison so that a NaN fraction is skipped too.
        if (!(inclusion.fraction > 0.0) || inclusion.pieces.empty())
            continue;
        const Diameters& d = inclusion.diameters;
        const EstimateMatrix s = eshelbyTensor(nu, d[0] / 2.0, d[1] / 2.0, d[2] / 2.0);
        const double w = pieceWeight(inclusion);
        for (const EulerAngles& angles : inclusion.pieces) {
            const EstimateMatrix difference = pieceStiffness(inclusion.stiffness, inclusion.isotropic, angles) - cm;
            // An inclusion as stiff as the matrix has a zero difference, and its concentration
            // becomes the identity.
            const EstimateMatrix a = inverse6(identity + pieceEshelby(s, angles) * cmInverse * difference);
            sum += w * a;
            pieces.push_back({w, difference, a});
        }
    }
    // This normalisation makes the phase strains average to the applied strain. It needs the
    // complete sum, so the pieces are stored first and added in a second pass. With the scalars
    // above and S = 0.5, A = 0.667, sum = 0.9 and the result is about 12.22.
    const EstimateMatrix b = inverse6(sum);
    EstimateMatrix result = cm;
    for (const Piece& p : pieces)
        result += p.weight * p.difference * p.concentration * b;
    return result;
}

EstimateMatrix iddEstimate(const EstimateMatrix& matrixStiffness, const std::vector<EstimateInclusion>& inclusions)
{
    EstimateMatrix cm = matrixStiffness;
    const double nu = isotropicPoissonRatio(cm);
    const EstimateMatrix cmInverse = inverse6(cm);
    const EstimateMatrix identity = EstimateMatrix::Identity();
    EstimateMatrix m = identity;
    EstimateMatrix x = EstimateMatrix::Zero();
    for (const EstimateInclusion& inclusion : inclusions) {
        if (!(inclusion.fraction > 0.0) || inclusion.pieces.empty())
            continue;
        const Diameters& d = inclusion.diameters;
        const Diameters& dd = inclusion.distributionDiameters;
        const EstimateMatrix s = eshelbyTensor(nu, d[0] / 2.0, d[1] / 2.0, d[2] / 2.0);
        // The second tensor describes the spatial distribution; equal diameters reuse the first
        // and save an evaluation.
        const EstimateMatrix sd =
            d == dd ? s : eshelbyTensor(nu, dd[0] / 2.0, dd[1] / 2.0, dd[2] / 2.0);
        const double w = pieceWeight(inclusion);
        for (const EulerAngles& angles : inclusion.pieces) {
            const EstimateMatrix difference = pieceStiffness(inclusion.stiffness, inclusion.isotropic, angles) - cm;
            const EstimateMatrix a = inverse6(identity + pieceEshelby(s, angles) * cmInverse * difference);
            const EstimateMatrix xj = w * difference * a;
            x += xj;
            m -= xj * pieceEshelby(sd, angles) * cmInverse;
        }
    }
    // Without usable inclusions m stays the identity and x zero, leaving the matrix stiffness. The
    // product order matters, since these matrices need not commute.
    return cm + inverse6(m) * x;
}

// The reference has its symmetry axis along the first direction. If a is 1 at (0, 0) and 0
// elsewhere, the formula gives back the reference; entry (0, 0), for instance, collapses to c11.
EstimateMatrix transverselyIsotropicStiffness(const std::array<std::array<double, 3>, 3>& a,
                                              const EstimateMatrix& reference)
{
    const double c11 = reference(0, 0), c12 = reference(0, 1), c22 = reference(1, 1), c23 = reference(1, 2),
                 c66 = reference(5, 5);
    const double h = c11 + c22 - 2.0 * c12 - 4.0 * c66;
    const double alpha = c12 - c23;
    const double beta = c66 - (c22 - c23) / 2.0;
    const double muT = (c22 - c23) / 2.0;
    // Index pairs in the Voigt order 11, 22, 33, 23, 13, 12: position 3 stands for the tensor pair
    // (1, 2).
    const int first[6] = {0, 1, 2, 1, 0, 0};
    const int second[6] = {0, 1, 2, 2, 2, 1};
    const auto delta = [](int i, int j) { return i == j ? 1.0 : 0.0; };
    EstimateMatrix out = EstimateMatrix::Zero();
    for (int p = 0; p < 6; ++p) {
        const int i = first[p], j = second[p];
        for (int q = p; q < 6; ++q) {
            const int k = first[q], l = second[q];
            const double v = h * a[i][j] * a[k][l] + alpha * (a[i][j] * delta(k, l) + delta(i, j) * a[k][l]) +
                             beta * (a[i][k] * delta(j, l) + a[i][l] * delta(j, k) + a[j][k] * delta(i, l) +
                                     a[j][l] * delta(i, k)) +
                             c23 * delta(i, j) * delta(k, l) + muT * (delta(i, k) * delta(j, l) + delta(i, l) * delta(j, k));
            // Mirroring the upper triangle relies on a being symmetric.
            out(p, q) = out(q, p) = v;
        }
    }
    return out;
}

}  // namespace tessaro::fft
