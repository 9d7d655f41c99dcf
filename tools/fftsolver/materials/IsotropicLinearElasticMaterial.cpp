/*
 * Keeps one isotropic stiffness and compliance for a whole phase and answers stress, strain,
 * average and reference-difference queries from them. The constructor reads E and nu, checks their
 * text, derives the Lame constants and builds the matrices; setLameParameters goes the other way
 * and rebuilds them. The solver-facing differences to a reference law are computed in closed form,
 * and setReferenceMaterial stores them with the constants they belong to. The getters use that
 * store only when these constants still match, and otherwise compute the difference again.
 */
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

namespace tessaro::fft {

IsotropicLinearElasticMaterial::IsotropicLinearElasticMaterial(std::string name, const XmlNode& parameters,
                                                               int colour, Geometry* geometry,
                                                               const KeywordsElasticity* keywords, RulePtr firstRule,
                                                               RulePtr secondRule)
    : LinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule), std::move(secondRule))
    , m_youngsModulusName("E")
    , m_poissonName("nu")
{
    m_youngsModulus = toDouble(readParameter(parameters, "E", true, "", "value", "values"), 0.0);
    m_poisson = toDouble(readParameter(parameters, "nu", true, "", "value", "values"), 0.0);
    // Runs before the divisions below, which need 1 + nu to be nonzero. An accepted nu of 0.5
    // still makes 1 - 2 nu zero, so lambda is then not finite.
    checkIsotropicConstants(parameters);
    m_lambda = m_youngsModulus * m_poisson / ((1.0 + m_poisson) * (1.0 - 2.0 * m_poisson));
    m_mu = m_youngsModulus / (2.0 * (1.0 + m_poisson));
    // This class's formulas, not a derived law's: the derived part is not
    // built yet.
    setIsotropicMatrices();
}

// Reads the parameters again as text, because the converted numbers no longer show what was
// written and the message quotes it. An empty text is passed over here. The conditions are phrased
// as what must hold and then negated, so a NaN, which fails every comparison, is refused too.
void IsotropicLinearElasticMaterial::checkIsotropicConstants(const XmlNode& parameters) const
{
    const std::string law = "The material " + name() + " (colour " + std::to_string(colour()) + ")";
    const auto refuse = [&law](const std::string& constant, const std::string& text, const std::string& expected) {
        fatalInputError(law + " has " + constant + " '" + text + "', expected " + expected +
                        ": only such a law is positive definite");
    };
    const std::string young = readParameter(parameters, "E", true, "", "value", "values");
    const std::string poisson = readParameter(parameters, "nu", true, "", "value", "values");
    double value = 0.0;
    // A Young's modulus of exactly 0 is the phase without stiffness.
    if (!young.empty() && !(parseWholeNumber(young, value) && value >= 0.0))
        refuse("Young's modulus (E)", young, "a finite number of at least 0 (0: a phase without stiffness)");
    // Exactly 0.5 is the incompressible phase, which the formulation checks
    // accept or refuse by name.
    if (!poisson.empty() && !(parseWholeNumber(poisson, value) && value > -1.0 && value <= 0.5))
        refuse("Poisson's ratio (nu)", poisson, "a number above -1 and at most 0.5 (0.5: an incompressible phase)");
}

void IsotropicLinearElasticMaterial::setIsotropicMatrices()
{
    // The qualified names fix the calls to this class's formulas, whatever a derived law supplies.
    IsotropicLinearElasticMaterial::computeStiffness();
    IsotropicLinearElasticMaterial::computeCompliance();
}

// Replaces the constants without the range checks of the constructor. E and nu have to be derived
// before computeCompliance, which reads them and not the Lame constants. For example lambda = mu =
// 0.4 gives E = 0.4 * 2.0 / 0.8 = 1 and nu = 0.4 / 1.6 = 0.25. lambda + mu must not be zero.
void IsotropicLinearElasticMaterial::setLameParameters(double lambda, double mu)
{
    m_lambda = lambda;
    m_mu = mu;
    m_youngsModulus = mu * (3.0 * lambda + 2.0 * mu) / (lambda + mu);
    m_poisson = lambda / (2.0 * (lambda + mu));
    computeStiffness();
    computeCompliance();
}

void IsotropicLinearElasticMaterial::setHourglassControlParameters(double lambdaHourglass, double muHourglass)
{
    // Stored apart from m_lambda and m_mu, so the stiffness and compliance do not change and need
    // no rebuilding.
    m_lambdaHourglass = lambdaHourglass;
    m_muHourglass = muHourglass;
}

VoigtMatrix IsotropicLinearElasticMaterial::isotropicStiffness(double lambda, double mu)
{
    VoigtMatrix c;
    c.setIsotropicStiffness(lambda, mu);
    return c;
}

VoigtMatrix IsotropicLinearElasticMaterial::isotropicCompliance(double youngsModulus, double poisson)
{
    VoigtMatrix d;
    d.setIsotropicCompliance(youngsModulus, poisson);
    return d;
}

void IsotropicLinearElasticMaterial::computeStiffness()
{
    // The two 9x9 forms are derived from m_stiffness, so it has to be set first; changing it
    // elsewhere without repeating these conversions would leave them stale.
    m_stiffness.setIsotropicStiffness(m_lambda, m_mu);
    m_stiffness.toTensor9x9(m_stiffnessTensor);
    m_stiffness.toTensor9x9Shear(m_stiffnessTensorForDeformationGradient);
}

void IsotropicLinearElasticMaterial::computeCompliance()
{
    m_compliance.setIsotropicCompliance(m_youngsModulus, m_poisson);
}

// The inverse of the isotropic stiffness of Lame constants (dl, dm) is the
// isotropic compliance of its engineering constants.
VoigtMatrix IsotropicLinearElasticMaterial::stiffnessDifferenceInverse(const Reference& reference) const
{
    // Own constants (3, 3) against a reference of (1, 1) give dl = dm = 2, hence E = 2 * 10 / 4 =
    // 5 and nu = 2 / 8 = 0.25. A reference equal to the law has no inverse: dl + dm is then zero
    // and the result is not finite.
    const double dl = m_lambda - reference.getLambda();
    const double dm = m_mu - reference.getMu();
    return isotropicCompliance(dm * (3.0 * dl + 2.0 * dm) / (dl + dm), dl / (2.0 * (dl + dm)));
}

// D - D0 is isotropic with shear compliance 1/g and bulk part 1/k; its
// inverse is the isotropic stiffness of Lame constants ((k - 2g)/3, g).
VoigtMatrix IsotropicLinearElasticMaterial::complianceDifferenceInverse(const Reference& reference) const
{
    // E = 1 against 2 with nu = 0.25 in both gives mu = 0.4 against 0.8, so g = 1 / (2.5 - 1.25) =
    // 0.8, k = 1 / (0.5 - 0.25) = 4 and a first Lame constant of (4 - 1.6) / 3 = 0.8. With E = 0
    // and nu below 0.5 the infinite reciprocals make g and k zero, and the result is the zero
    // matrix.
    const double g = 1.0 / (1.0 / m_mu - 1.0 / reference.getMu());
    const double k = 1.0 / ((1.0 - 2.0 * m_poisson) / m_youngsModulus -
                            (1.0 - 2.0 * reference.getNu()) / reference.getE());
    return isotropicStiffness((k - 2.0 * g) / 3.0, g);
}

void IsotropicLinearElasticMaterial::setReferenceMaterial(const Reference& reference)
{
    // The law's own constants are recorded beside the reference's, so a later setLameParameters
    // makes the getters miss the stored matrices without having to reset m_cacheValid.
    m_cachedReferenceLambda = reference.getLambda();
    m_cachedReferenceMu = reference.getMu();
    m_cachedOwnLambda = m_lambda;
    m_cachedOwnMu = m_mu;
    m_cachedStiffnessDifferenceInverse = stiffnessDifferenceInverse(reference);
    m_cachedComplianceDifferenceInverse = complianceDifferenceInverse(reference);
    m_cacheValid = true;
}

VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtMinusC0Inverse(const Reference& reference, Index, Index, Index,
                                                                    Index) const
{
    // The comparison is exact on purpose of correctness: any other reference or constant, however
    // close, is computed afresh. A miss does not refill the cache, so repeated queries with
    // another reference pay for the formula each time.
    if (m_cacheValid && reference.getLambda() == m_cachedReferenceLambda && reference.getMu() == m_cachedReferenceMu &&
        m_lambda == m_cachedOwnLambda && m_mu == m_cachedOwnMu)
        return m_cachedStiffnessDifferenceInverse;
    return stiffnessDifferenceInverse(reference);
}

// Keyed on the law's own constants too: a law given new constants after the
// cache was filled must not answer with the old difference.
VoigtMatrix IsotropicLinearElasticMaterial::getDVoigtMinusD0Inverse(const Reference& reference, Index, Index, Index,
                                                                    Index) const
{
    if (m_cacheValid && reference.getLambda() == m_cachedReferenceLambda && reference.getMu() == m_cachedReferenceMu &&
        m_lambda == m_cachedOwnLambda && m_mu == m_cachedOwnMu)
        return m_cachedComplianceDifferenceInverse;
    return complianceDifferenceInverse(reference);
}

void IsotropicLinearElasticMaterial::stressFromStrain(const VoigtVector& E, VoigtVector& out) const
{
    // Uses the isotropic pattern: normal components couple only with each other and each shear
    // component only with itself, so the remaining entries are never read. A matrix with other
    // couplings would lose them here. out must not be the same vector as E, since out[0] is
    // written before the second row reads E[0].
    const auto& m = m_stiffness.entries();
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        s += m(i, 0) * E[0];
        s += m(i, 1) * E[1];
        s += m(i, 2) * E[2];
        out[i] = s;
    }
    for (int i = 3; i < 6; ++i)
        out[i] = m(i, i) * E[i];
}

void IsotropicLinearElasticMaterial::strainFromStress(const VoigtVector& S, VoigtVector& out) const
{
    // Same pattern and same aliasing rule as stressFromStrain, with the compliance.
    const auto& m = m_compliance.entries();
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        s += m(i, 0) * S[0];
        s += m(i, 1) * S[1];
        s += m(i, 2) * S[2];
        out[i] = s;
    }
    for (int i = 3; i < 6; ++i)
        out[i] = m(i, i) * S[i];
}

void IsotropicLinearElasticMaterial::S(Index, Index, Index, Index, const VoigtVector& E, VoigtVector& out)
{
    stressFromStrain(E, out);
}

void IsotropicLinearElasticMaterial::E(Index, Index, Index, Index, const VoigtVector& S, VoigtVector& out)
{
    strainFromStress(S, out);
}

// The law has one matrix for all its points, so the average under any weighting is that matrix and
// the field arguments go unused. The seven methods below rest on the same fact; a law whose
// constants vary by voxel cannot inherit them unchanged.
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtAverageStrain(const FieldView&, const FieldView&)
{
    return getCVoigt();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtAverageStress(const FieldView&, const FieldView&)
{
    return getCVoigt();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtAveragePolarization(const FieldView&, const FieldView&)
{
    return getCVoigt();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtAverageEigenstrain(const FieldView&, const FieldView&)
{
    return getCVoigt();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtInverseAverageStrain(const FieldView&, const FieldView&)
{
    return getCVoigtInverse();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtInverseAverageStress(const FieldView&, const FieldView&)
{
    return getCVoigtInverse();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtInverseAveragePolarization(const FieldView&, const FieldView&)
{
    return getCVoigtInverse();
}
VoigtMatrix IsotropicLinearElasticMaterial::getCVoigtInverseAverageEigenstrain(const FieldView&, const FieldView&)
{
    return getCVoigtInverse();
}

// Built straight from the Lame constants on each call. The 2 mu part acts on each of the nine
// index pairs separately and does not symmetrise: a lone entry (0,1) yields 2 mu times itself at
// (0,1) and nothing at (1,0).
Matrix9x9 IsotropicLinearElasticMaterial::getStiffnessDeformationGradient() const
{
    Matrix9x9 c;
    c.setZero();
    // d_ik d_jl is the identity on the pairs; d_ij d_kl couples the diagonals.
    for (int r = 0; r < 9; ++r)
        c(r, r) = 2.0 * m_mu;
    // Added, not assigned, because the diagonal already holds 2 mu: lambda = 3 and mu = 2 give 7
    // for a normal component with itself, 3 between two normal ones and 4 for each off-diagonal
    // pair.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            c(Matrix9x9::index(i, i), Matrix9x9::index(k, k)) += m_lambda;
    return c;
}

}  // namespace tessaro::fft
