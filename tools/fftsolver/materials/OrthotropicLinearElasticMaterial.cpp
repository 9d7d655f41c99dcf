/*
 * Builds the stiffness and compliance in material axes from nine engineering constants. The
 * constructor reads the constants and then fills both matrices, which the base class turns per
 * voxel, so they have to be complete before its initialize runs. The predicates test the constants
 * themselves, not the matrices.
 */
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

namespace tessaro::fft {

OrthotropicLinearElasticMaterial::OrthotropicLinearElasticMaterial(std::string name, const XmlNode& parameters,
                                                                   int colour, Geometry* geometry,
                                                                   const KeywordsElasticity* keywords,
                                                                   RulePtr firstRule, RulePtr secondRule)
    : OrientedLinearElasticMaterial(3, std::move(name), colour, geometry, keywords, std::move(firstRule),
                                    std::move(secondRule))
    , m_parameterNames{"E1", "E2", "E3", "nu12", "nu13", "nu23", "G12", "G13", "G23"}
{
    // Same order as m_parameterNames: index 3 is "nu12" in both, and reordering one list alone
    // would swap constants silently.
    double* values[9] = {&m_e1, &m_e2, &m_e3, &m_nu12, &m_nu13, &m_nu23, &m_g12, &m_g13, &m_g23};
    for (int i = 0; i < 9; ++i)
        *values[i] = toDouble(readParameter(parameters, m_parameterNames[i], false, "", "value", "values"), 0.0);
    // Named with the class because virtual dispatch does not reach further derived classes during
    // construction; both calls need the constants read above.
    OrthotropicLinearElasticMaterial::computeStiffness();
    OrthotropicLinearElasticMaterial::computeCompliance();
}

bool OrthotropicLinearElasticMaterial::isSoft() const
{
    return m_e1 == 0.0 || m_e2 == 0.0 || m_e3 == 0.0 || m_g12 == 0.0 || m_g13 == 0.0 || m_g23 == 0.0;
}

bool OrthotropicLinearElasticMaterial::isIncompressible() const
{
    return m_nu12 == 0.5 || m_nu13 == 0.5 || m_nu23 == 0.5;
}

// Exact comparison: with E = 1 and nu = 0.3, a G entered as 0.3846 does not count as isotropic.
bool OrthotropicLinearElasticMaterial::isIsotropic() const
{
    return m_e1 == m_e2 && m_e2 == m_e3 && m_nu12 == m_nu13 && m_nu13 == m_nu23 &&
           m_g12 == m_e1 / (2.0 * (1.0 + m_nu12)) && m_g12 == m_g13 && m_g13 == m_g23;
}

// Equals E1^2 E2^2 E3 times the determinant of the compliance's normal 3x3 block, which is why
// computeStiffness divides by it. For E = 1 and nu = 0.25 throughout it is 0.78125, giving c(0, 0)
// = 0.9375 / 0.78125 = 1.2.
double OrthotropicLinearElasticMaterial::stiffnessDenominator() const
{
    return m_e1 * (m_e2 - m_nu23 * m_nu23 * m_e3) -
           m_e2 * (m_e2 * m_nu12 * m_nu12 + (m_nu13 * m_nu13 + 2.0 * m_nu12 * m_nu13 * m_nu23) * m_e3);
}

void OrthotropicLinearElasticMaterial::computeStiffness()
{
    const double d = stiffnessDenominator();
    VoigtMatrix& c = m_stiffness;
    c(0, 0) = m_e1 * m_e1 * (m_e2 - m_nu23 * m_nu23 * m_e3) / d;
    c(0, 1) = c(1, 0) = m_e1 * m_e2 * (m_e2 * m_nu12 + m_e3 * m_nu13 * m_nu23) / d;
    c(0, 2) = c(2, 0) = m_e1 * m_e2 * m_e3 * (m_nu13 + m_nu12 * m_nu23) / d;
    c(1, 1) = m_e2 * m_e2 * (m_e1 - m_e3 * m_nu13 * m_nu13) / d;
    c(1, 2) = c(2, 1) = m_e2 * m_e3 * (m_e1 * m_nu23 + m_e2 * m_nu12 * m_nu13) / d;
    c(2, 2) = m_e2 * m_e3 * (m_e1 - m_e2 * m_nu12 * m_nu12) / d;
    // Shear order is 23, 13, 12, the same as in computeCompliance.
    c(3, 3) = m_g23;
    c(4, 4) = m_g13;
    c(5, 5) = m_g12;
    // Both tensor forms are taken from c, so every entry must be set before these calls.
    c.toTensor9x9(m_stiffnessTensor);
    c.toTensor9x9Shear(m_stiffnessTensorForDeformationGradient);
}

void OrthotropicLinearElasticMaterial::computeCompliance()
{
    VoigtMatrix& s = m_compliance;
    s(0, 0) = 1.0 / m_e1;
    s(1, 1) = 1.0 / m_e2;
    s(2, 2) = 1.0 / m_e3;
    // Dividing by the modulus of the first index keeps the matrix symmetric: E1 = 10, E2 = 5, nu12
    // = 0.3 give -0.03, which implies nu21 = 0.15.
    s(0, 1) = s(1, 0) = -m_nu12 / m_e1;
    s(0, 2) = s(2, 0) = -m_nu13 / m_e1;
    s(1, 2) = s(2, 1) = -m_nu23 / m_e2;
    s(3, 3) = 1.0 / m_g23;
    s(4, 4) = 1.0 / m_g13;
    s(5, 5) = 1.0 / m_g12;
}

}  // namespace tessaro::fft
