/*
 * Answers which formulations a law is linear in and builds the isotropic 6 x 6 stiffness and
 * compliance. The isotropic law holds both E and nu and the Lame constants: each setter takes one
 * pair and derives the other, since stiffness() reads the Lame pair and compliance() reads E and
 * nu. Rigid and soft materials stop with an input error for the matrix that would be infinite.
 */
#include "tools/fftsolver/materials/ElasticMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <limits>

namespace tessaro::fft {

bool ElasticMaterial::isLinearIn(const std::string& formulation) const
{
    // Thermal expansion adds a strain that is present without load, so the response is no longer
    // proportional.
    if (formulation == "Strain" || formulation == "Stress" || formulation == "Polarization" ||
        formulation == "Eigenstrain")
        return isLinear() && !hasThermalExpansion();
    if (formulation == "DeformationGradient")
        return isSoft() || isRigid();
    return false;
}

IsotropicLinearElasticMaterial::IsotropicLinearElasticMaterial()
    : ElasticMaterial("", 0)
{
}

IsotropicLinearElasticMaterial::IsotropicLinearElasticMaterial(const std::string& name, const XmlNode& parameters,
                                                               unsigned char colour)
    : ElasticMaterial(name, colour)
{
    const double e = toDouble(readParameter(parameters, "E", true, "", "value", "values"), 0.0);
    const double nu = toDouble(readParameter(parameters, "nu", true, "", "value", "values"), 0.0);
    setEngineeringConstants(e, nu);
}

void IsotropicLinearElasticMaterial::setEngineeringConstants(double youngsModulus, double poisson)
{
    m_youngsModulus = youngsModulus;
    m_poisson = poisson;
    // E = 2.5 and nu = 0.25 give lambda = 0.625 / (1.25 * 0.5) = 1 and mu = 1. A ratio of 0.5 or
    // -1 makes a denominator zero.
    m_lambda = youngsModulus * poisson / ((1.0 + poisson) * (1.0 - 2.0 * poisson));
    m_mu = youngsModulus / (2.0 * (1.0 + poisson));
}

void IsotropicLinearElasticMaterial::setLameParameters(double lambda, double mu)
{
    m_lambda = lambda;
    m_mu = mu;
    // The inverse of the formulas above: lambda = mu = 1 gives back E = 2.5 and nu = 0.25. The sum
    // lambda + mu must not be zero.
    m_youngsModulus = mu * (3.0 * lambda + 2.0 * mu) / (lambda + mu);
    m_poisson = lambda / (2.0 * (lambda + mu));
}

Voigt6x6 IsotropicLinearElasticMaterial::stiffness() const
{
    Voigt6x6 c = Voigt6x6::Zero();
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            c(k, l) = k == l ? m_lambda + 2.0 * m_mu : m_lambda;
        // Shear strains are engineering strains, hence mu and not 2 mu; compliance() holds the
        // reciprocal 1 / mu.
        c(k + 3, k + 3) = m_mu;
    }
    return c;
}

Voigt6x6 IsotropicLinearElasticMaterial::compliance() const
{
    if (m_youngsModulus == 0.0)
        fatalInputError("The material " + name() + " has no stiffness (E = 0): its compliance is infinite");
    Voigt6x6 s = Voigt6x6::Zero();
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            s(k, l) = k == l ? 1.0 / m_youngsModulus : -m_poisson / m_youngsModulus;
        s(k + 3, k + 3) = 2.0 * (1.0 + m_poisson) / m_youngsModulus;
    }
    return s;
}

Voigt6x6 RigidMaterial::stiffness() const
{
    // This call must not return, as there is no matrix to give back.
    fatalInputError("The material " + name() + " is rigid: its stiffness is infinite");
}

Voigt6x6 SoftMaterial::compliance() const
{
    fatalInputError("The material " + name() + " has no stiffness: its compliance is infinite");
}

}  // namespace tessaro::fft
