/*
 * Computes the stress of a hyperelastic law and its tangent from the strain tensor E. Both methods
 * build the same helper from E and take the inverse of C and J from it, so a change to one formula
 * needs the matching change in the other. The grid indices and the reference strain are ignored,
 * and no state is kept between calls.
 */
#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"

#include <cmath>

namespace tessaro::fft {

namespace {

// C = I + 2E, its inverse by cofactors and J = sqrt(det C) in extended
// precision.
struct RightCauchyGreen
{
    explicit RightCauchyGreen(const Tensor3x3& e)
    {
        Tensor3x3 c = 2.0 * e;
        c(0, 0) += 1.0;
        c(1, 1) += 1.0;
        c(2, 2) += 1.0;
        Tensor3x3 adj;
        adj(0, 0) = c(1, 1) * c(2, 2) - c(1, 2) * c(2, 1);
        adj(0, 1) = c(0, 2) * c(2, 1) - c(0, 1) * c(2, 2);
        adj(0, 2) = c(0, 1) * c(1, 2) - c(0, 2) * c(1, 1);
        adj(1, 0) = c(1, 2) * c(2, 0) - c(1, 0) * c(2, 2);
        adj(1, 1) = c(0, 0) * c(2, 2) - c(0, 2) * c(2, 0);
        adj(1, 2) = c(0, 2) * c(1, 0) - c(0, 0) * c(1, 2);
        adj(2, 0) = c(1, 0) * c(2, 1) - c(1, 1) * c(2, 0);
        adj(2, 1) = c(0, 1) * c(2, 0) - c(0, 0) * c(2, 1);
        adj(2, 2) = c(0, 0) * c(1, 1) - c(0, 1) * c(1, 0);
        const double det = c(0, 0) * adj(0, 0) + c(0, 1) * adj(1, 0) + c(0, 2) * adj(2, 0);
        inverse = adj / det;
        J = static_cast<double>(std::sqrt(static_cast<long double>(det)));
    }
    Tensor3x3 inverse;
    double J = 0.0;
};

}  // namespace

MooneyRivlinMaterial::MooneyRivlinMaterial(std::string name, const XmlNode& parameters, int colour,
                                           Geometry* geometry, const KeywordsElasticity* keywords, RulePtr firstRule,
                                           RulePtr secondRule)
    : IsotropicLinearElasticMaterial(std::move(name), parameters, colour, geometry, keywords, std::move(firstRule),
                                     std::move(secondRule))
    , m_bulkModulus(m_youngsModulus / (3.0 * (1.0 - 2.0 * m_poisson)))
{
}

void MooneyRivlinMaterial::SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E,
                                    Tensor3x3& out)
{
    const RightCauchyGreen c(E);
    // Zero at J = 1, so an unstrained point is stress-free. At J = 8 it is 56 K.
    const double volumetric = m_bulkModulus * c.J * (c.J - 1.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) = m_mu * ((i == j ? 1.0 : 0.0) - c.inverse(i, j)) + volumetric * c.inverse(i, j);
}

Matrix9x9 MooneyRivlinMaterial::dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& E)
{
    const RightCauchyGreen c(E);
    const Tensor3x3& ci = c.inverse;
    // Follows from dJ/dE = J C^-1, which turns J (J - 1) into J (2J - 1) C^-1.
    const double a = m_bulkModulus * c.J * (2.0 * c.J - 1.0);
    const double b = m_mu - m_bulkModulus * c.J * (c.J - 1.0);
    Matrix9x9 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    m(3 * i + j, 3 * k + l) = a * ci(i, j) * ci(k, l) + b * (ci(i, k) * ci(j, l) + ci(i, l) * ci(j, k));
    return m;
}

}  // namespace tessaro::fft
