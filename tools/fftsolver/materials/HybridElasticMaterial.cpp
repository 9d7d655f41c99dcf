/*
 * Treats voxels in which several materials meet as one elastic material. prepare() walks the
 * hybrid voxels of the local slab and merges the answers of the materials found there into
 * m_flags. Linearity then decides how an evaluation runs: as a direct product of matrix and
 * argument, or as an incremental step from the last stored input and output. Those pairs live in
 * m_eps, m_sigma, m_tau and m_eta, which several formulations share. Initialisation, update and
 * linearization calls are passed on to the member materials, which keep their own state. Since
 * sizing depends on linearity, prepare() has to come first.
 */
#include "tools/fftsolver/materials/HybridElasticMaterial.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <string>

namespace tessaro::fft {

namespace {

// A symmetric tensor in Voigt form has 6 entries, a full 3 x 3 tensor has 9. The N given to load
// and continueFromStored must agree with the count a store was sized with.
constexpr std::uint64_t smallStrainComponents = 6;
constexpr std::uint64_t deformationComponents = 9;

// A point of a store not sized (yet) reads as zero.
template <int N, class Vector>
void load(const InternalVariables& set, unsigned char colour, std::uint64_t q, std::uint64_t x, std::uint64_t y,
          std::uint64_t z, Vector& out)
{
    // Zeroing comes before the early return so that the caller always gets a defined old state.
    // With an old value of zero, the step M (v - v_old) is simply M v.
    out.setZero();
    if (!set.hasColor(colour))
        return;
    // N must not exceed the components held per point, because every index below N is read from
    // the store.
    for (int j = 0; j < N; ++j)
        out[j] = *set.at(q, x, y, z, std::uint64_t(j));
}

// Resets the first n components of one quadrature point. A set without this colour has no storage
// to reset, so it is left alone rather than addressed through at().
void zeroPoint(InternalVariables& set, std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
               unsigned char colour, std::uint64_t n)
{
    if (!set.hasColor(colour))
        return;
    for (std::uint64_t j = 0; j < n; ++j)
        *set.at(q, x, y, z, j) = 0.0;
}

// The incremental step of one point: the stored output plus M (v - v_old),
// then v and the new output stored.
template <int N, class Vector, class Matrix>
void continueFromStored(InternalVariables& input, InternalVariables& output, unsigned char colour, std::uint64_t q,
                        std::uint64_t x,
                        std::uint64_t y, std::uint64_t z, const Matrix& M, const Vector& v, const Vector& vOld,
                        Vector& out)
{
    // Computed in full before anything is stored, so the loop below can overwrite the old state
    // freely. In one dimension, with M = 200, v = 0.012 and v_old = 0.010, delta is 0.4.
    const Vector delta = M * (v - vOld);
    // Both stores are needed to continue a step. When the input store is missing, load() has
    // delivered zero as v_old, so the result is M v and no history is kept.
    if (!input.hasColor(colour) || !output.hasColor(colour)) {
        out = delta;
        return;
    }
    // Each call moves the stored state forward: a stored output of 2 and a delta of 0.4 return 2.4
    // and leave 2.4 behind. Repeating the call with the same v then finds v_old equal to v, so
    // delta is 0 and 2.4 comes back again. The caller must not pass the same object as v and out,
    // since out[j] is written before v[j] is saved.
    for (int j = 0; j < N; ++j) {
        double* stored = output.at(q, x, y, z, std::uint64_t(j));
        out[j] = *stored + delta[j];
        *stored = out[j];
        *input.at(q, x, y, z, std::uint64_t(j)) = v[j];
    }
}

}  // namespace

// The table is kept as a plain pointer and is not owned, so it must outlive this material. It may
// be null: prepare() then skips the voxel scan.
HybridElasticMaterial::HybridElasticMaterial(std::string name, int colour, Geometry* geometry,
                                             const MaterialVector* table, const KeywordsElasticity* keywords,
                                             RulePtr firstRule, RulePtr secondRule)
    : DiscretizedElasticMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                                 std::move(secondRule))
    , m_table(table)
{
}

// Looks the share up by the member's colour, not by its place in the table. m_geometry must not be
// null here; prepare() calls this only after testing it.
double HybridElasticMaterial::fractionOf(const DiscretizedElasticMaterial& member, Index x, Index y, Index z) const
{
    return m_geometry->getVolume(x, y, z, member.colour());
}

// Merges the properties of the members over all local hybrid voxels, and checks on the way that no
// such voxel is without a member. Without a geometry or a table the scan is skipped and the flags
// keep their start values: 1 for the AND flags, 0 for the OR flags.
void HybridElasticMaterial::prepare()
{
    // An AND flag stays 1 while every member answers true, an OR flag
    // becomes 1 when one does.
    auto isOrFlag = [](int f) {
        // The last comparison relies on the enum order: the internal-variable flags must stay at
        // its end, because any flag placed after InternalStrain is merged with OR.
        return f == Soft || f == Incompressible || f == Rigid || f == ThermalExpansion || f >= InternalStrain;
    };
    // These are the neutral values of AND and OR, so the first member asked decides freely and a
    // slab without hybrid voxels adds no restriction.
    for (int f = 0; f < FlagCount; ++f)
        m_flags[f] = isOrFlag(f) ? 0 : 1;
    auto combine = [this, isOrFlag](const DiscretizedElasticMaterial& m) {
        // The array is indexed by the flag enum, so its entries must stand in exactly the enum's
        // order. A new flag needs its answer at the matching position, otherwise answers end up
        // under the wrong flag.
        const bool answers[FlagCount] = {m.isLinearElastic(),
                                         m.isLinearStrain(),
                                         m.isLinearStress(),
                                         m.isLinearPolarization(),
                                         m.isLinearEigenstrain(),
                                         m.isLinearDeformationGradient(),
                                         m.isAffineLinearStrain(),
                                         m.isAffineLinearStress(),
                                         m.isAffineLinearPolarization(),
                                         m.isAffineLinearEigenstrain(),
                                         m.isAffineLinearDeformationGradient(),
                                         m.isSoft(),
                                         m.isIncompressible(),
                                         m.isRigid(),
                                         m.hasThermalExpansion(),
                                         m.allowsSmallDeformations(),
                                         m.allowsLargeDeformations(),
                                         m.hasInternalVariablesStrain(),
                                         m.hasInternalVariablesStress(),
                                         m.hasInternalVariablesPolarization(),
                                         m.hasInternalVariablesEigenstrain(),
                                         m.hasInternalVariablesDeformationGradient()};
        // Flags move in one direction only. If one member is linear in strain and the next is not,
        // LinearStrain goes from 1 to 0 and stays there; if one of them is soft, Soft goes from 0
        // to 1 and stays there.
        for (int f = 0; f < FlagCount; ++f) {
            if (isOrFlag(f) && answers[f])
                m_flags[f] = 1;
            if (!isOrFlag(f) && !answers[f])
                m_flags[f] = 0;
        }
    };
    // True once every AND flag has dropped to 0 and every OR flag has risen to 1, the state that
    // combine() cannot change any more.
    auto saturated = [this, isOrFlag]() {
        for (int f = 0; f < FlagCount; ++f) {
            if (m_flags[f] != (isOrFlag(f) ? 1 : 0))
                return false;
        }
        return true;
    };

    if (m_geometry && m_table) {
        const auto& grid = m_geometry->realVoxelImage();
        // The grid is split along x, so x runs over the slab of this process only, while y and z
        // cover the whole extent.
        const std::uint64_t begin = grid.getSlabStartX(), end = grid.getSlabEndX();
        const std::uint64_t ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
        bool asking = true;
        for (std::uint64_t x = begin; x < end; ++x)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z) {
                    if (grid.at(x, y, z) != m_colour)
                        continue;
                    bool anyMember = false;
                    for (const auto& material : m_table->materialList()) {
                        const DiscretizedElasticMaterial* m = material->elastic.get();
                        // Table entries without an elastic law are skipped, and so are hybrids, so
                        // this material never merges its own unfinished flags. Writing the test as
                        // !(fraction > 0) also rejects a NaN fraction, which a test for fraction
                        // <= 0 would let through.
                        if (!m || m->isHybrid() || !(fractionOf(*m, x, y, z) > 0.0))
                            continue;
                        anyMember = true;
                        // Once the flags are settled, one member is enough to show that the voxel
                        // is filled, so the rest of the table need not be searched. This must come
                        // after anyMember is set, or filled voxels would be reported as empty.
                        if (!asking)
                            break;
                        combine(*m);
                        // No further answer can change a flag; the voxels
                        // are still checked for members.
                        asking = !saturated();
                    }
                    // A voxel without a member would act as a silent void:
                    // the structure and the table disagree.
                    if (!anyMember)
                        stop("The hybrid voxel (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                             std::to_string(z) + ") of material " + m_name + " (colour " +
                             std::to_string(int(m_colour)) + ") holds none of the materials of the table");
                }
    }
    for (int f = 0; f < FlagCount; ++f)
        mpiAllReduce(nullptr, &m_flags[f], 1, 0, 0, 0);
    const int linear[5] = {LinearStrain, LinearStress, LinearPolarization, LinearEigenstrain,
                           LinearDeformationGradient};
    const int internal[5] = {InternalStrain, InternalStress, InternalPolarization, InternalEigenstrain,
                             InternalDeformationGradient};
    // The two lists are paired by index. A formulation that is not linear steps from the hybrid's
    // own stored state, so it has internal variables even when no member has any: LinearStress = 0
    // forces InternalStress = 1. The step follows the reduction so that it works on the reduced
    // flags.
    for (int i = 0; i < 5; ++i)
        if (!m_flags[linear[i]])
            m_flags[internal[i]] = 1;
}

// ---- sizes ------------------------------------------------------------------

std::uint64_t HybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const
{
    // 12 is 6 components of the stored input plus 6 of the stored output, for each quadrature
    // point. A rule with 8 points therefore needs 96 values per voxel, and a linear law needs
    // none.
    return isLinearStrain() ? 0 : 12 * m_quadratureRule->pointCount;
}

std::uint64_t HybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelStress(unsigned char) const
{
    return isLinearStress() ? 0 : 12 * m_quadratureRule->pointCount;
}

std::uint64_t HybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char) const
{
    return isLinearPolarization() ? 0 : 12 * m_quadratureRule->pointCount;
}

std::uint64_t HybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char) const
{
    return isLinearEigenstrain() ? 0 : 12 * m_quadratureRule->pointCount;
}

std::uint64_t HybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char) const
{
    // Here input and output are full tensors, so it is 9 + 9 values per point: 4 points need 72
    // values per voxel.
    return isLinearDeformationGradient() ? 0 : 18 * m_quadratureRule->pointCount;
}

// ---- life cycle ---------------------------------------------------------------

void HybridElasticMaterial::initInternalVariablesStrain(const Colours&)
{
    if (isLinearStrain())
        return;
    sizeInternalVariables(m_eps, smallStrainComponents);
    sizeInternalVariables(m_sigma, smallStrainComponents);
}

void HybridElasticMaterial::initInternalVariablesStress(const Colours&)
{
    // E() tests the same query and takes the direct product when it holds, so a linear law gets no
    // storage.
    if (isLinearStress())
        return;
    sizeInternalVariables(m_sigma, smallStrainComponents);
    sizeInternalVariables(m_eps, smallStrainComponents);
}

void HybridElasticMaterial::initInternalVariablesPolarization(const Colours&)
{
    if (isLinearPolarization())
        return;
    // m_tau holds the input and m_eps the output of EPolarization(). m_eps is also the input store
    // of the strain formulation, so the two share one set.
    sizeInternalVariables(m_tau, smallStrainComponents);
    sizeInternalVariables(m_eps, smallStrainComponents);
}

void HybridElasticMaterial::initInternalVariablesEigenstrain(const Colours&)
{
    if (isLinearEigenstrain())
        return;
    // m_eta is the input and m_sigma the output of SEigenstrain(), in line with the load and store
    // calls there.
    sizeInternalVariables(m_eta, smallStrainComponents);
    sizeInternalVariables(m_sigma, smallStrainComponents);
}

void HybridElasticMaterial::initInternalVariablesDeformationGradient(const Colours&)
{
    if (isLinearDeformationGradient())
        return;
    // Uses the same two sets as the small-strain formulation but with 9 components per point, as
    // the 9-component access in SecondPK() requires.
    sizeInternalVariables(m_eps, deformationComponents);
    sizeInternalVariables(m_sigma, deformationComponents);
}

namespace {

// Selections of the forwarding; the DeformationGradient operations select
// with the Strain queries.
bool withStrainState(const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesStrain(); }
bool withStressState(const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesStress(); }
bool withPolarizationState(const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesPolarization(); }
bool withEigenstrainState(const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesEigenstrain(); }

}  // namespace

// The forwarding methods share one pattern: forEachPresent takes the voxel, a test that selects
// members and the call to make on them. The lambda captures by reference, which is fine as long as
// it is used only during the call.
void HybridElasticMaterial::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    forEachPresent(x, y, z, withStrainState,
                   [&](DiscretizedElasticMaterial& m) { m.initializeInternalVariablesStrain(q, x, y, z); });
}

void HybridElasticMaterial::initializeInternalVariablesStress(Index q, Index x, Index y, Index z)
{
    forEachPresent(x, y, z, withStressState,
                   [&](DiscretizedElasticMaterial& m) { m.initializeInternalVariablesStress(q, x, y, z); });
}

void HybridElasticMaterial::initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z)
{
    forEachPresent(x, y, z, withPolarizationState,
                   [&](DiscretizedElasticMaterial& m) { m.initializeInternalVariablesPolarization(q, x, y, z); });
    // Clearing input and output together makes the first step start from rest: with old tau and
    // stored strain both zero, EPolarization() returns M tau. Clearing only one would leave a pair
    // that does not belong together.
    zeroPoint(m_tau, q, x, y, z, m_colour, smallStrainComponents);
    zeroPoint(m_eps, q, x, y, z, m_colour, smallStrainComponents);
}

void HybridElasticMaterial::initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z)
{
    forEachPresent(x, y, z, withEigenstrainState,
                   [&](DiscretizedElasticMaterial& m) { m.initializeInternalVariablesEigenstrain(q, x, y, z); });
    zeroPoint(m_eta, q, x, y, z, m_colour, smallStrainComponents);
    zeroPoint(m_sigma, q, x, y, z, m_colour, smallStrainComponents);
}

void HybridElasticMaterial::initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z)
{
    forEachPresent(x, y, z, withStrainState, [&](DiscretizedElasticMaterial& m) {
        m.initializeInternalVariablesDeformationGradient(q, x, y, z);
    });
    // All 9 components must be cleared; with the small-strain count, the last three entries would
    // keep old values.
    zeroPoint(m_eps, q, x, y, z, m_colour, deformationComponents);
    zeroPoint(m_sigma, q, x, y, z, m_colour, deformationComponents);
}

// Members receive the voxel's Eref and E unchanged, not a share of their own. The hybrid's own
// stores are not touched here; they advance in the evaluations, through continueFromStored.
void HybridElasticMaterial::updateInternalSolutionStrain(Index q, Index x, Index y, Index z,
                                                         const VoigtVector& Eref, const VoigtVector& E)
{
    forEachPresent(x, y, z, withStrainState,
                   [&](DiscretizedElasticMaterial& m) { m.updateInternalSolutionStrain(q, x, y, z, Eref, E); });
}

void HybridElasticMaterial::updateInternalSolutionStress(Index q, Index x, Index y, Index z,
                                                         const VoigtVector& Sref, const VoigtVector& S)
{
    forEachPresent(x, y, z, withStressState,
                   [&](DiscretizedElasticMaterial& m) { m.updateInternalSolutionStress(q, x, y, z, Sref, S); });
}

// context and reference are passed through as two separate arguments and in this order; being of
// one type, swapped arguments would still compile.
void HybridElasticMaterial::updateInternalSolutionPolarization(const Reference& context, const Reference& reference,
                                                               Index q, Index x, Index y, Index z,
                                                               const VoigtVector& tauRef, const VoigtVector& tau)
{
    forEachPresent(x, y, z, withPolarizationState, [&](DiscretizedElasticMaterial& m) {
        m.updateInternalSolutionPolarization(context, reference, q, x, y, z, tauRef, tau);
    });
}

void HybridElasticMaterial::updateInternalSolutionEigenstrain(const Reference& context, const Reference& reference,
                                                              Index q, Index x, Index y, Index z,
                                                              const VoigtVector& etaRef, const VoigtVector& eta)
{
    forEachPresent(x, y, z, withEigenstrainState, [&](DiscretizedElasticMaterial& m) {
        m.updateInternalSolutionEigenstrain(context, reference, q, x, y, z, etaRef, eta);
    });
}

void HybridElasticMaterial::updateInternalSolutionDeformationGradient(Index q, Index x, Index y, Index z,
                                                                      const Tensor3x3& Fref, const Tensor3x3& F)
{
    forEachPresent(x, y, z, withStrainState, [&](DiscretizedElasticMaterial& m) {
        m.updateInternalSolutionDeformationGradient(q, x, y, z, Fref, F);
    });
}

// Reaches only members that report strain state. The hybrid's m_eps and m_sigma have already been
// written by the evaluation itself, so nothing is added for them here.
void HybridElasticMaterial::updateInternalVariablesStrain(Index q, Index x, Index y, Index z,
                                                          const VoigtVector& Eref, const VoigtVector& E)
{
    forEachPresent(x, y, z, withStrainState,
                   [&](DiscretizedElasticMaterial& m) { m.updateInternalVariablesStrain(q, x, y, z, Eref, E); });
}

void HybridElasticMaterial::updateInternalVariablesStress(Index q, Index x, Index y, Index z,
                                                          const VoigtVector& Sref, const VoigtVector& S)
{
    forEachPresent(x, y, z, withStressState,
                   [&](DiscretizedElasticMaterial& m) { m.updateInternalVariablesStress(q, x, y, z, Sref, S); });
}

void HybridElasticMaterial::updateInternalVariablesPolarization(const Reference& context,
                                                                const Reference& reference, Index q, Index x,
                                                                Index y, Index z, const VoigtVector& tauRef,
                                                                const VoigtVector& tau)
{
    forEachPresent(x, y, z, withPolarizationState, [&](DiscretizedElasticMaterial& m) {
        m.updateInternalVariablesPolarization(context, reference, q, x, y, z, tauRef, tau);
    });
}

// The selecting query has to belong to the same formulation as the forwarded call: a member may
// keep state for eigenstrain and none for stress.
void HybridElasticMaterial::updateInternalVariablesEigenstrain(const Reference& context, const Reference& reference,
                                                               Index q, Index x, Index y, Index z,
                                                               const VoigtVector& etaRef, const VoigtVector& eta)
{
    forEachPresent(x, y, z, withEigenstrainState, [&](DiscretizedElasticMaterial& m) {
        m.updateInternalVariablesEigenstrain(context, reference, q, x, y, z, etaRef, eta);
    });
}

void HybridElasticMaterial::updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z,
                                                                       const Tensor3x3& Fref, const Tensor3x3& F)
{
    forEachPresent(x, y, z, withStrainState, [&](DiscretizedElasticMaterial& m) {
        m.updateInternalVariablesDeformationGradient(q, x, y, z, Fref, F);
    });
}

// Selection is by non-linearity, not by internal variables. A non-linear member without any state
// still has a tangent that depends on E and must be refreshed, while that of a linear member does
// not change with E.
void HybridElasticMaterial::updateLinearizationStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                                      const VoigtVector& E)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.updateLinearizationStrain(q, x, y, z, Eref, E); });
}

void HybridElasticMaterial::updateLinearizationStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                                      const VoigtVector& S)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearStress(); },
        [&](DiscretizedElasticMaterial& m) { m.updateLinearizationStress(q, x, y, z, Sref, S); });
}

void HybridElasticMaterial::updateLinearizationPolarization(const Reference& context, const Reference& reference,
                                                            Index q, Index x, Index y, Index z,
                                                            const VoigtVector& tauRef, const VoigtVector& tau)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearPolarization(); },
        [&](DiscretizedElasticMaterial& m) {
            m.updateLinearizationPolarization(context, reference, q, x, y, z, tauRef, tau);
        });
}

// Members linear in this formulation are left out even if they are non-linear in another, since
// each formulation has its own query.
void HybridElasticMaterial::updateLinearizationEigenstrain(const Reference& context, const Reference& reference,
                                                           Index q, Index x, Index y, Index z,
                                                           const VoigtVector& etaRef, const VoigtVector& eta)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearEigenstrain(); },
        [&](DiscretizedElasticMaterial& m) {
            m.updateLinearizationEigenstrain(context, reference, q, x, y, z, etaRef, eta);
        });
}

void HybridElasticMaterial::updateLinearizationDeformationGradient(Index q, Index x, Index y, Index z,
                                                                   const Tensor3x3& Fref, const Tensor3x3& F)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.updateLinearizationDeformationGradient(q, x, y, z, Fref, F); });
}

// ---- evaluations --------------------------------------------------------------

void HybridElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out)
{
    S(q, x, y, z, VoigtVector(), E, out);
}

void HybridElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out)
{
    E(q, x, y, z, VoigtVector(), S, out);
}

void HybridElasticMaterial::EPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                          const VoigtVector& tau, VoigtVector& out)
{
    // The single reference is used both as context and as reference.
    EPolarization(reference, reference, q, x, y, z, VoigtVector(), tau, out);
}

void HybridElasticMaterial::SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z,
                                         const VoigtVector& eta, VoigtVector& out)
{
    SEigenstrain(reference, reference, q, x, y, z, VoigtVector(), eta, out);
}

// Stress from strain. The affine-linear case is a plain product; otherwise the call advances the
// stored strain and stress of this point, so the result depends on the earlier calls for the same
// q, x, y and z.
void HybridElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
                              VoigtVector& out)
{
    // This branch neither reads nor writes m_eps and m_sigma, so evaluations may come in any order
    // and may be repeated.
    if (isAffineLinearStrain()) {
        out = getCVoigtOfVoxel(q, x, y, z, Eref, E).entries() * E;
        return;
    }
    VoigtVector old;
    load<6>(m_eps, m_colour, q, x, y, z, old);
    // The matrix is taken at the stored strain, not at E, which makes this an explicit step. Going
    // from 0.010 to 0.012, the stiffness at 0.010 multiplies the increment 0.002, so large
    // increments follow a curved law less closely than small ones.
    const VoigtMatrix M = getCVoigtOfVoxel(q, x, y, z, Eref, old);
    continueFromStored<6>(m_eps, m_sigma, m_colour, q, x, y, z, M.entries(), E, old, out);
}

// The inverse of S(): m_sigma is now the input store and m_eps the output store. Both methods
// leave a matching strain and stress pair behind, so either one can continue from a state the
// other has stored.
void HybridElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
                              VoigtVector& out)
{
    if (isLinearStress()) {
        out = getCVoigtInverseOfVoxel(q, x, y, z, Sref, S).entries() * S;
        return;
    }
    VoigtVector old;
    load<6>(m_sigma, m_colour, q, x, y, z, old);
    // Evaluated with old before continueFromStored replaces the stored stress by S.
    const VoigtMatrix M = getCVoigtInverseOfVoxel(q, x, y, z, Sref, old);
    continueFromStored<6>(m_sigma, m_eps, m_colour, q, x, y, z, M.entries(), S, old, out);
}

// Solves for the strain that belongs to a polarization tau, using the inverse of the stiffness
// minus that of the reference. The non-linear case steps from the stored tau and strain in the
// same way as S().
void HybridElasticMaterial::EPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                          Index y, Index z, const VoigtVector& tauRef, const VoigtVector& tau,
                                          VoigtVector& out)
{
    if (isLinearPolarization()) {
        out = getCVoigtMinusC0Inverse(context, reference, q, x, y, z, tauRef, tau).entries() * tau;
        return;
    }
    VoigtVector old;
    load<6>(m_tau, m_colour, q, x, y, z, old);
    // tauRef goes in as given, while the current value is replaced by old, so the matrix belongs
    // to the start of the step.
    const VoigtMatrix M = getCVoigtMinusC0Inverse(context, reference, q, x, y, z, tauRef, old);
    continueFromStored<6>(m_tau, m_eps, m_colour, q, x, y, z, M.entries(), tau, old, out);
}

// The counterpart of EPolarization() with compliances in place of stiffnesses: eta is the input,
// stress the output, and the matrix is the inverse of the compliance difference.
void HybridElasticMaterial::SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                         Index y, Index z, const VoigtVector& etaRef, const VoigtVector& eta,
                                         VoigtVector& out)
{
    if (isLinearEigenstrain()) {
        out = getDVoigtMinusD0Inverse(context, reference, q, x, y, z, etaRef, eta).entries() * eta;
        return;
    }
    VoigtVector old;
    load<6>(m_eta, m_colour, q, x, y, z, old);
    const VoigtMatrix M = getDVoigtMinusD0Inverse(context, reference, q, x, y, z, etaRef, old);
    // The order of the two sets matters: the first receives eta, the second holds the stress that
    // delta is added to. Both have the same type, so the compiler would not notice a swap.
    continueFromStored<6>(m_eta, m_sigma, m_colour, q, x, y, z, M.entries(), eta, old, out);
}

// Stress at the strain E + dE. A linear law needs no separate increment and is evaluated at the
// sum, so E = 0.010 and dE = 0.002 give the stress at 0.012.
void HybridElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
                              const VoigtVector& dE, VoigtVector& out)
{
    // The base class name in the else branch is essential: an unqualified call with these
    // arguments would select this same overload and recurse without end.
    if (isLinearStrain())
        S(q, x, y, z, Eref, VoigtVector(E + dE), out);
    else
        DiscretizedElasticMaterial::S(q, x, y, z, Eref, E, dE, out);
}

void HybridElasticMaterial::E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
                              const VoigtVector& dS, VoigtVector& out)
{
    // The sum is formed before the call, so the linear path sees one total stress and ignores how
    // it was split into S and dS.
    if (isLinearStress())
        E(q, x, y, z, Sref, VoigtVector(S + dS), out);
    else
        DiscretizedElasticMaterial::E(q, x, y, z, Sref, S, dS, out);
}

void HybridElasticMaterial::EPolarization(const Reference& context, const Reference& reference, Index q, Index x,
                                          Index y, Index z, const VoigtVector& tauRef, const VoigtVector& tau,
                                          const VoigtVector& dTau, VoigtVector& out)
{
    if (isLinearStrain())
        EPolarization(context, reference, q, x, y, z, tauRef, VoigtVector(tau + dTau), out);
    else
        DiscretizedElasticMaterial::EPolarization(context, reference, q, x, y, z, tauRef, tau, dTau, out);
}

void HybridElasticMaterial::SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x,
                                         Index y, Index z, const VoigtVector& etaRef, const VoigtVector& eta,
                                         const VoigtVector& dEta, VoigtVector& out)
{
    if (isLinearStrain())
        SEigenstrain(context, reference, q, x, y, z, etaRef, VoigtVector(eta + dEta), out);
    else
        DiscretizedElasticMaterial::SEigenstrain(context, reference, q, x, y, z, etaRef, eta, dEta, out);
}

void HybridElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& E, Tensor3x3& out)
{
    SecondPK(q, x, y, z, Tensor3x3(), E, out);
}

// The finite-strain version of S(): 9 components instead of 6, and dSdE() as the 9 x 9 tangent.
// The non-linear case advances m_eps and m_sigma, which must have been sized for 9 components
// beforehand.
void HybridElasticMaterial::SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                                     Tensor3x3& out)
{
    if (isLinearDeformationGradient()) {
        out = dSdE(q, x, y, z, Eref, E) * E;
        return;
    }
    Tensor3x3 old;
    // At a point whose store is missing, old is the zero tensor, so the tangent is taken at zero
    // strain and the result is M E.
    load<9>(m_eps, m_colour, q, x, y, z, old);
    const Matrix9x9 M = dSdE(q, x, y, z, Eref, old);
    // Must be the last step, because it overwrites the strain from which old and M were derived.
    continueFromStored<9>(m_eps, m_sigma, m_colour, q, x, y, z, M, E, old, out);
}

}  // namespace tessaro::fft
