/*
 * Keeps a response and a matrix per point and answers the linearized evaluations from them. An
 * init method sizes a formulation's two stores, an update method fills them for one point by a
 * full evaluation of the law, and the evaluations with an increment B combine them, for the Voigt
 * forms through fromMemory6. An evaluation reflects the point's last update, not the arguments it
 * is given. Strain and eigenstrain share the value store m_sigma, stress and polarization share
 * m_epsilon, while the matrix stores are separate. A value and a matrix therefore match only if
 * the formulation asked for was the last of its pair to update the point.
 */
#include "tools/fftsolver/materials/NonlinearElasticMaterialWithMemoryForLinearization.h"

namespace tessaro::fft {

namespace {

// Value j of the point; the store's "map::at" error for a voxel it does not
// cover.
template <int N, class Vector>
void storeValues(InternalVariables& set, std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                 const Vector& v)
{
    // N has to agree with the number of values the set was sized for: 6 for Voigt vectors, 9 for
    // full tensors.
    for (int j = 0; j < N; ++j)
        *set.at(q, x, y, z, std::uint64_t(j)) = v[j];
}

template <int N, class Vector>
void loadValues(const InternalVariables& set, std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                Vector& v)
{
    for (int j = 0; j < N; ++j)
        v[j] = *set.at(q, x, y, z, std::uint64_t(j));
}

// The upper triangle row by row.
template <int N, class Matrix>
void storeTriangle(InternalVariables& set, std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                   const Matrix& m)
{
    // k numbers the packed entries. For N = 6, row 0 takes 0 to 5, row 1 starts with (1, 1) at 6,
    // and (5, 5) lands at 20, which makes 21 values. Entries below the diagonal are not read, so a
    // matrix that is not symmetric would lose them.
    std::uint64_t k = 0;
    for (int i = 0; i < N; ++i)
        for (int j = i; j < N; ++j)
            *set.at(q, x, y, z, k++) = m(i, j);
}

// Runs the same loops as storeTriangle, so that k meets the entries in the order they were
// written. A change to one loop order has to be made in both.
template <int N, class Matrix>
void loadTriangle(const InternalVariables& set, std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                  Matrix& m)
{
    std::uint64_t k = 0;
    // The value goes to (i, j) and (j, i), which covers the full matrix, so m may arrive
    // uninitialized.
    for (int i = 0; i < N; ++i)
        for (int j = i; j < N; ++j)
            m(i, j) = m(j, i) = *set.at(q, x, y, z, k++);
}

// Stored value + stored matrix x B.
void fromMemory6(const InternalVariables& values, const InternalVariables& matrix, std::uint64_t q, std::uint64_t x,
                 std::uint64_t y, std::uint64_t z, const VoigtVector& B, VoigtVector& out)
{
    // B is an increment from the state of the last update: B = 0 returns the stored response
    // itself, and a total strain or stress passed as B would count the linearization point's share
    // again.
    VoigtMatrix M;
    loadTriangle<6>(matrix, q, x, y, z, M.entries());
    VoigtVector v;
    loadValues<6>(values, q, x, y, z, v);
    out = M.entries() * B + v;
}

}  // namespace

NonlinearElasticMaterialWithMemoryForLinearization::NonlinearElasticMaterialWithMemoryForLinearization(
    std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords, RulePtr firstRule,
    RulePtr secondRule)
    : NonlinearElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                               std::move(secondRule))
{
}

void NonlinearElasticMaterialWithMemoryForLinearization::initLinearizationStrain(const Colours& colours)
{
    // A symmetric 6x6 matrix packs into 6 x 7 / 2 = 21 values, the number storeTriangle<6> writes.
    sizeInternalVariables(m_sigma, 6, colours);
    sizeInternalVariables(m_C, 21, colours);
}

void NonlinearElasticMaterialWithMemoryForLinearization::initLinearizationStress(const Colours& colours)
{
    sizeInternalVariables(m_epsilon, 6, colours);
    sizeInternalVariables(m_D, 21, colours);
}

void NonlinearElasticMaterialWithMemoryForLinearization::initLinearizationPolarization(const Colours& colours)
{
    sizeInternalVariables(m_epsilon, 6, colours);
    sizeInternalVariables(m_CMinusC0Inverse, 21, colours);
}

void NonlinearElasticMaterialWithMemoryForLinearization::initLinearizationEigenstrain(const Colours& colours)
{
    sizeInternalVariables(m_sigma, 6, colours);
    sizeInternalVariables(m_DMinusD0Inverse, 21, colours);
}

void NonlinearElasticMaterialWithMemoryForLinearization::initLinearizationDeformationGradient(const Colours& colours)
{
    // This formulation works on all nine tensor components instead of six Voigt ones, hence 9
    // values and 9 x 10 / 2 = 45 packed entries.
    sizeInternalVariables(m_secondPK, 9, colours);
    sizeInternalVariables(m_dSdE, 45, colours);
}

void NonlinearElasticMaterialWithMemoryForLinearization::updateLinearizationStrain(Index q, Index x, Index y, Index z,
                                                                                   const VoigtVector& Eref,
                                                                                   const VoigtVector& E)
{
    // The parameter E hides the member functions of that name, but S is still the member function.
    // The call picks its reference form, which evaluates the law; the form with an increment would
    // read the stores that are only filled below.
    VoigtVector s;
    S(q, x, y, z, Eref, E, s);
    storeValues<6>(m_sigma, q, x, y, z, s);
    storeTriangle<6>(m_C, q, x, y, z, getCVoigtOfVoxel(q, x, y, z, Eref, E).entries());
}

void NonlinearElasticMaterialWithMemoryForLinearization::updateLinearizationStress(Index q, Index x, Index y, Index z,
                                                                                   const VoigtVector& Sref,
                                                                                   const VoigtVector& S)
{
    VoigtVector e;
    E(q, x, y, z, Sref, S, e);
    storeValues<6>(m_epsilon, q, x, y, z, e);
    storeTriangle<6>(m_D, q, x, y, z, getCVoigtInverseOfVoxel(q, x, y, z, Sref, S).entries());
}

void NonlinearElasticMaterialWithMemoryForLinearization::updateLinearizationPolarization(
    const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
    const VoigtVector& tauRef, const VoigtVector& tau)
{
    VoigtVector e;
    EPolarization(context, reference, q, x, y, z, tauRef, tau, e);
    storeValues<6>(m_epsilon, q, x, y, z, e);
    // The base gives a zero matrix where its inverse is singular. The linearized answer is then
    // the stored strain, whatever B is.
    storeTriangle<6>(m_CMinusC0Inverse, q, x, y, z,
                     getCVoigtMinusC0Inverse(context, reference, q, x, y, z, tauRef, tau).entries());
}

void NonlinearElasticMaterialWithMemoryForLinearization::updateLinearizationEigenstrain(
    const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
    const VoigtVector& etaRef, const VoigtVector& eta)
{
    VoigtVector s;
    SEigenstrain(context, reference, q, x, y, z, etaRef, eta, s);
    // This replaces what updateLinearizationStrain left in m_sigma for the point, while m_C keeps
    // its old matrix.
    storeValues<6>(m_sigma, q, x, y, z, s);
    storeTriangle<6>(m_DMinusD0Inverse, q, x, y, z,
                     getDVoigtMinusD0Inverse(context, reference, q, x, y, z, etaRef, eta).entries());
}

void NonlinearElasticMaterialWithMemoryForLinearization::updateLinearizationDeformationGradient(
    Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F)
{
    Tensor3x3 s;
    SecondPKOfDeformation(q, x, y, z, Fref, F, s);
    storeValues<9>(m_secondPK, q, x, y, z, s);
    storeTriangle<9>(m_dSdE, q, x, y, z, dSdEOfDeformation(q, x, y, z, Fref, F));
}

void NonlinearElasticMaterialWithMemoryForLinearization::S(Index q, Index x, Index y, Index z, const VoigtVector&,
                                                           const VoigtVector&, const VoigtVector& B,
                                                           VoigtVector& out)
{
    fromMemory6(m_sigma, m_C, q, x, y, z, B, out);
}

void NonlinearElasticMaterialWithMemoryForLinearization::E(Index q, Index x, Index y, Index z, const VoigtVector&,
                                                           const VoigtVector&, const VoigtVector& B,
                                                           VoigtVector& out)
{
    fromMemory6(m_epsilon, m_D, q, x, y, z, B, out);
}

void NonlinearElasticMaterialWithMemoryForLinearization::EPolarization(const Reference&, const Reference&, Index q,
                                                                       Index x, Index y, Index z, const VoigtVector&,
                                                                       const VoigtVector&, const VoigtVector& B,
                                                                       VoigtVector& out)
{
    // The stored matrix belongs to the reference passed to updateLinearizationPolarization. After
    // a change of reference the point has to be updated again, as the new one is ignored here.
    fromMemory6(m_epsilon, m_CMinusC0Inverse, q, x, y, z, B, out);
}

void NonlinearElasticMaterialWithMemoryForLinearization::SEigenstrain(const Reference&, const Reference&, Index q,
                                                                      Index x, Index y, Index z, const VoigtVector&,
                                                                      const VoigtVector&, const VoigtVector& B,
                                                                      VoigtVector& out)
{
    fromMemory6(m_sigma, m_DMinusD0Inverse, q, x, y, z, B, out);
}

void NonlinearElasticMaterialWithMemoryForLinearization::SecondPK(Index q, Index x, Index y, Index z,
                                                                  const Tensor3x3&, const Tensor3x3&,
                                                                  const Tensor3x3& B, Tensor3x3& out)
{
    // The same sum as in fromMemory6, with the 3x3 tensors taken as vectors of nine components.
    Matrix9x9 M;
    loadTriangle<9>(m_dSdE, q, x, y, z, M);
    Tensor3x3 s;
    loadValues<9>(m_secondPK, q, x, y, z, s);
    out = M * B + s;
}

}  // namespace tessaro::fft
