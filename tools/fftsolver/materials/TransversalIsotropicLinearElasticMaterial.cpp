/*
 * Turns five elastic constants read from a material's parameters into one stiffness and one
 * compliance matrix in the material axes, and answers requests for averaged matrices. The
 * constructor reads the constants first and then builds both matrices, since each is a closed
 * formula in the values just read. The eight averaging methods share two private means: those with
 * Inverse in their name return the compliance mean, the others the stiffness mean.
 */
#include "tools/fftsolver/materials/TransversalIsotropicLinearElasticMaterial.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

namespace tessaro::fft {

TransversalIsotropicLinearElasticMaterial::TransversalIsotropicLinearElasticMaterial(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : OrientedLinearElasticMaterial(2, std::move(name), colour, geometry, keywords, std::move(firstRule),
                                    std::move(secondRule))
    , m_parameterNames{"E1", "E2", "nu12", "nu23", "G12"}
{
    double* values[5] = {&m_e1, &m_e2, &m_nu12, &m_nu23, &m_g12};
    for (int i = 0; i < 5; ++i)
        *values[i] = toDouble(readParameter(parameters, m_parameterNames[i], false, "", "value", "values"), 0.0);
    TransversalIsotropicLinearElasticMaterial::computeStiffness();
    TransversalIsotropicLinearElasticMaterial::computeCompliance();
}

void TransversalIsotropicLinearElasticMaterial::computeStiffness()
{
    // Common denominator of the normal block, which is the inverse of the normal block in
    // computeCompliance. With E1 = E2 = 1 and both ratios 0.25, d = 0.75 - 0.125 = 0.625, so c(0,
    // 0) = 0.75 / 0.625 = 1.2 and c(0, 1) = 0.25 / 0.625 = 0.4. The formulas need a nonzero d.
    const double d = m_e1 * (1.0 - m_nu23) - 2.0 * m_nu12 * m_nu12 * m_e2;
    VoigtMatrix& c = m_stiffness;
    c(0, 0) = m_e1 * m_e1 * (1.0 - m_nu23) / d;
    c(0, 1) = c(1, 0) = c(0, 2) = c(2, 0) = m_nu12 * m_e1 * m_e2 / d;
    c(1, 1) = c(2, 2) = m_e2 * (m_e1 - m_nu12 * m_nu12 * m_e2) / ((1.0 + m_nu23) * d);
    c(1, 2) = c(2, 1) = m_e2 * (m_e1 * m_nu23 + m_nu12 * m_nu12 * m_e2) / ((1.0 + m_nu23) * d);
    c(3, 3) = m_e2 / (2.0 * m_nu23 + 2.0);
    c(4, 4) = c(5, 5) = m_g12;
    // Both 9x9 forms are derived from c, so they must follow its last entry.
    c.toTensor9x9(m_stiffnessTensor);
    c.toTensor9x9Shear(m_stiffnessTensorForDeformationGradient);
}

void TransversalIsotropicLinearElasticMaterial::computeCompliance()
{
    VoigtMatrix& s = m_compliance;
    s(0, 0) = 1.0 / m_e1;
    s(0, 1) = s(1, 0) = s(0, 2) = s(2, 0) = -m_nu12 / m_e1;
    s(1, 1) = s(2, 2) = 1.0 / m_e2;
    s(1, 2) = s(2, 1) = -m_nu23 / m_e2;
    // Reciprocal of c(3, 3), with shear strain counted as engineering strain: E2 = 1 and nu23 =
    // 0.25 give 2.5 here and 0.4 there.
    s(3, 3) = (2.0 * m_nu23 + 2.0) / m_e2;
    s(4, 4) = s(5, 5) = 1.0 / m_g12;
}

VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtAverageStrain(const FieldView&, const FieldView&)
{
    return stiffnessMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAverageStrain(const FieldView&,
                                                                                     const FieldView&)
{
    return complianceMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAverageStress(const FieldView&,
                                                                                     const FieldView&)
{
    return complianceMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtAverageStress(const FieldView&, const FieldView&)
{
    return stiffnessMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtAveragePolarization(const FieldView&,
                                                                                    const FieldView&)
{
    return stiffnessMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAveragePolarization(const FieldView&,
                                                                                           const FieldView&)
{
    return complianceMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAverageEigenstrain(const FieldView&,
                                                                                          const FieldView&)
{
    return complianceMean();
}
VoigtMatrix TransversalIsotropicLinearElasticMaterial::getCVoigtAverageEigenstrain(const FieldView&,
                                                                                   const FieldView&)
{
    return stiffnessMean();
}

}  // namespace tessaro::fft
