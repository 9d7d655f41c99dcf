/*
 * Computes the stress and tangent of an elastic law with decaying memory, both resting on the
 * elastic stress s0 = C e. The constructor turns the input into elastic matrices, and
 * setTimeIncrement refreshes the decay and weight per branch that S and the update read. S leaves
 * the history untouched, so it can be evaluated repeatedly within a step;
 * updateInternalVariablesStrain then moves the history on, and calling it twice for one step would
 * age the branches twice. The stores must be sized and zeroed before the first evaluation.
 */
#include "tools/fftsolver/materials/IsotropicLinearViscoElasticMaterial.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <cmath>

namespace tessaro::fft {

namespace {

// Splits at spaces, commas, semicolons and newlines, a run of them counting as one: "0.3, 0.2;0.1"
// gives three values, an empty text none. The space appended to the text closes the last piece,
// which would otherwise be dropped.
std::vector<double> listOf(const std::string& text)
{
    std::vector<double> values;
    std::string piece;
    for (char c : text + ' ') {
        if (c == ' ' || c == ',' || c == ';' || c == '\n') {
            if (!piece.empty())
                values.push_back(toDouble(piece, 0.0));
            piece.clear();
        } else {
            piece += c;
        }
    }
    return values;
}

// The components of a point lie the store's voxel count apart. The law's
// stores share one layout, so one column lookup serves them all (a lookup
// reads the colour image and the rank table).
VoigtVector read(const InternalVariables& store, std::uint64_t q, std::uint64_t column)
{
    const double* p = store.atColumn(q, column, 0);
    const std::uint64_t stride = store.getVoxelCount();
    VoigtVector v;
    for (int k = 0; k < 6; ++k)
        v[k] = p[static_cast<std::uint64_t>(k) * stride];
    return v;
}

void write(InternalVariables& store, std::uint64_t q, std::uint64_t column, const VoigtVector& v)
{
    double* p = store.atColumn(q, column, 0);
    const std::uint64_t stride = store.getVoxelCount();
    for (int k = 0; k < 6; ++k)
        p[static_cast<std::uint64_t>(k) * stride] = v[k];
}

}  // namespace

IsotropicLinearViscoElasticMaterial::IsotropicLinearViscoElasticMaterial(
    std::string name, const XmlNode& parameters, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
    RulePtr firstRule, RulePtr secondRule)
    : NonlinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                               std::move(secondRule))
{
    auto text = [&](const char* key) { return readParameter(parameters, key, false, "", "value", "values"); };
    m_youngsModulus = toDouble(text("E"), 0.0);
    m_poisson = toDouble(text("nu"), 0.0);
    m_gamma = listOf(text("gamma"));
    m_tau = listOf(text("tau"));
    // gamma counts the branches; tau entries beyond it are never read.
    if (m_tau.size() < m_gamma.size())
        fatalInputError("The material " + m_name + " gives " + std::to_string(m_gamma.size()) +
                        " values of gamma and " + std::to_string(m_tau.size()) + " of tau.");
    // E = 10 and nu = 0.25 give lambda = 2.5 / (1.25 * 0.5) = 4 and mu = 10 / 2.5 = 4. The
    // stiffness below is built from these two, so they have to be set first.
    m_lambda = m_youngsModulus * m_poisson / ((1.0 + m_poisson) * (1.0 - 2.0 * m_poisson));
    m_mu = m_youngsModulus / (2.0 * (1.0 + m_poisson));
    computeCVoigt();
    computeCVoigtInverse();
    computeBranchFactors();
}

void IsotropicLinearViscoElasticMaterial::computeCVoigt()
{
    m_cVoigt.setIsotropicStiffness(m_lambda, m_mu);
}

void IsotropicLinearViscoElasticMaterial::computeCVoigtInverse()
{
    m_cVoigtInverse.setIsotropicCompliance(m_youngsModulus, m_poisson);
}

void IsotropicLinearViscoElasticMaterial::getOutputVariables(std::vector<InternalVariables*>& sets,
                                                             std::vector<std::string>& names,
                                                             std::vector<std::string>& units)
{
    // The pointer leads to a member and holds only while this material lives. The values are the
    // elastic stress C e of the last S at each point, without the branch stresses.
    sets = {&m_sigma0NewIV};
    names = {"Sigma0"};
    units = {"GPa"};
}

void IsotropicLinearViscoElasticMaterial::branchFactors(std::size_t i, double& e, double& u) const
{
    const double dt = m_timeIncrement;
    if (dt == 0.0) {
        e = 1.0;
        u = m_gamma[i];
        return;
    }
    // With gamma 0.5, tau 1 and dt 1, e = 0.3679 and u = 0.5 * 0.6321 = 0.3161.
    e = std::exp(-dt / m_tau[i]);
    u = m_gamma[i] * m_tau[i] * (1.0 - e) / dt;
}

void IsotropicLinearViscoElasticMaterial::computeBranchFactors()
{
    m_branchDecay.assign(m_gamma.size(), 1.0);
    m_branchWeight.assign(m_gamma.size(), 0.0);
    m_tangentFactor = 1.0;
    for (std::size_t i = 0; i < m_gamma.size(); ++i) {
        branchFactors(i, m_branchDecay[i], m_branchWeight[i]);
        m_tangentFactor += m_branchWeight[i];
    }
}

void IsotropicLinearViscoElasticMaterial::setTimeIncrement(double dt)
{
    // The base call comes first because the branch factors are computed from m_timeIncrement.
    NonlinearElasticMaterial::setTimeIncrement(dt);
    computeBranchFactors();
}

double IsotropicLinearViscoElasticMaterial::relaxationFactor() const
{
    const double dt = m_timeIncrement;
    double s = 1.0;
    for (std::size_t n = 0; n < m_gamma.size(); ++n)
        s += (1.0 - std::exp(-dt / m_tau[n])) * (m_tau[n] * m_gamma[n]) / dt;
    return s;
}

double IsotropicLinearViscoElasticMaterial::getTangentFactor() const
{
    if (m_timeIncrement != 0.0)
        return relaxationFactor();
    double f = 1.0;
    for (double gamma : m_gamma)
        f += gamma;
    return f;
}

void IsotropicLinearViscoElasticMaterial::initInternalVariablesStrain(const Colours& colours)
{
    sizeInternalVariables(m_sigma0IV, 6, colours);
    sizeInternalVariables(m_sigma0NewIV, 6, colours);
    // Clearing first makes a repeated call rebuild the stores instead of adding to them. S and the
    // update use one index for these stores and for the step factors, so there must be one store
    // per gamma.
    m_branchIVs.clear();
    for (std::size_t i = 0; i < m_gamma.size(); ++i) {
        m_branchIVs.push_back(std::make_unique<InternalVariables>("ILVEM_h_" + std::to_string(i) + "_IV"));
        // Laid out as the stresses: composite voxels evaluate the law too.
        sizeInternalVariables(*m_branchIVs.back(), 6, colours);
    }
}

void IsotropicLinearViscoElasticMaterial::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    const std::uint64_t column = m_sigma0IV.columnOf(x, y, z);
    // With a zero history the first step's stress is the tangent factor times C e.
    write(m_sigma0IV, q, column, VoigtVector::Zero());
    for (auto& branch : m_branchIVs)
        write(*branch, q, column, VoigtVector::Zero());
}

void IsotropicLinearViscoElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector&,
                                            const VoigtVector& e, VoigtVector& out)
{
    const VoigtVector s0 = m_cVoigt.entries() * e;
    const std::uint64_t column = m_sigma0IV.columnOf(x, y, z);
    write(m_sigma0NewIV, q, column, s0);
    const VoigtVector c = read(m_sigma0IV, q, column);
    // The tangent factor is 1 + the sum of the branches' u (gamma at dt = 0).
    VoigtVector history = VoigtVector::Zero();
    // The new branch stress is e h + u (s0 - c), with c the elastic stress of the last completed
    // step. Its u s0 part sits in the tangent factor, the rest is summed here. With e 0.3679 and u
    // 0.3161, s0 = 10 from rest gives 13.161; after the update, the same strain gives 13.161 +
    // 0.3679 * 3.161 - 3.161 = 11.163, so the stress relaxes towards 10.
    for (std::size_t i = 0; i < m_branchIVs.size(); ++i)
        history += m_branchDecay[i] * read(*m_branchIVs[i], q, column) - m_branchWeight[i] * c;
    out = m_tangentFactor * s0 + history;
}

VoigtMatrix IsotropicLinearViscoElasticMaterial::getCVoigtOfVoxel(Index, Index, Index, Index, const VoigtVector&,
                                                                  const VoigtVector&)
{
    // The history terms in S do not depend on the current strain, so the derivative is C times one
    // factor, the same at every point and strain.
    return VoigtMatrix(VoigtMatrix::Entries(getTangentFactor() * m_cVoigt.entries()));
}

void IsotropicLinearViscoElasticMaterial::updateInternalVariablesStrain(Index q, Index x, Index y, Index z,
                                                                        const VoigtVector&, const VoigtVector& e)
{
    const VoigtVector s0 = m_cVoigt.entries() * e;
    const std::uint64_t column = m_sigma0IV.columnOf(x, y, z);
    // The old elastic stress must be read before the next line overwrites it: the branches need
    // the increment s0 - c, which would otherwise be zero. The recursion has to match the one in
    // S, or the next step would start from a different stress than the one solved for.
    const VoigtVector c = read(m_sigma0IV, q, column);
    write(m_sigma0IV, q, column, s0);
    for (std::size_t i = 0; i < m_branchIVs.size(); ++i)
        write(*m_branchIVs[i], q, column,
              VoigtVector(m_branchDecay[i] * read(*m_branchIVs[i], q, column) + m_branchWeight[i] * (s0 - c)));
}

}  // namespace tessaro::fft
