/*
 * Computes stresses and tangents for voxels shared by several materials, from the two non-hybrid
 * members with the largest fractions there. The rotated laminate treats these two as flat layers
 * with a common normal and finds a three-component jump that gives each layer its own strain. The
 * arithmetic mean weights both answers at the voxel's strain, and the other rules take the stress
 * of one member. The current jump is rewritten by the stress calls and read again by the tangent,
 * phase and update methods, so a stress call at the same strain has to come before them. The
 * updateInternalVariables methods commit it as the previous jump at the end of a step. For small
 * strains and two linear layers, stiffness and jump map are computed once at initialization and
 * looked up afterwards.
 */
#include "tools/fftsolver/materials/MixedHybridElasticMaterial.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/materials/MaterialVector.h"

namespace tessaro::fft {

namespace {

// Inverse as adjugate over determinant. F must have a nonzero determinant, as the division is not
// guarded. For F = diag(2, 1, 1) the adjugate is diag(1, 2, 2) and the determinant 2, which gives
// diag(0.5, 1, 1).
Tensor3x3 inverse(const Tensor3x3& F)
{
    Tensor3x3 adj;
    adj(0, 0) = F(1, 1) * F(2, 2) - F(1, 2) * F(2, 1);
    adj(0, 1) = F(0, 2) * F(2, 1) - F(0, 1) * F(2, 2);
    adj(0, 2) = F(0, 1) * F(1, 2) - F(0, 2) * F(1, 1);
    adj(1, 0) = F(1, 2) * F(2, 0) - F(1, 0) * F(2, 2);
    adj(1, 1) = F(0, 0) * F(2, 2) - F(0, 2) * F(2, 0);
    adj(1, 2) = F(0, 2) * F(1, 0) - F(0, 0) * F(1, 2);
    adj(2, 0) = F(1, 0) * F(2, 1) - F(1, 1) * F(2, 0);
    adj(2, 1) = F(0, 1) * F(2, 0) - F(0, 0) * F(2, 1);
    adj(2, 2) = F(0, 0) * F(1, 1) - F(0, 1) * F(1, 0);
    // Expansion along the first row of F. The cofactors it needs are already in the first column
    // of adj.
    const double det = F(0, 0) * adj(0, 0) + F(0, 1) * adj(1, 0) + F(0, 2) * adj(2, 0);
    return adj / det;
}

Tensor3x3 product(const Tensor3x3& a, const Tensor3x3& b)
{
    Tensor3x3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    return out;
}

// Position of (i, j) in an upper triangle stored row by row.
constexpr int packedIndex[6][6] = {{0, 1, 2, 3, 4, 5},      {1, 6, 7, 8, 9, 10},    {2, 7, 11, 12, 13, 14},
                                   {3, 8, 12, 15, 16, 17}, {4, 9, 13, 16, 18, 19}, {5, 10, 14, 17, 19, 20}};

// A layer the closed-form laminate can stand for: stress C e whatever the
// temperatures, the reference strain or the history.
bool answersLinearly(const DiscretizedElasticMaterial& m)
{
    // Soft layers have to be ruled out here because S and getCVoigtOfVoxel look for a stored
    // laminate before they ask whether a layer is soft.
    return m.isLinearStrain() && m.isAffineLinearStrain() && !m.hasThermalExpansion() &&
           !m.hasInternalVariablesStrain() && !m.isSoft() && !m.isRigid();
}

// E = (F^T F - I) / 2, so a pure rotation gives zero. For F = diag(1.1, 1, 1) the first entry is
// 0.5 * (1.21 - 1) = 0.105 and the others vanish.
Tensor3x3 greenLagrange(const Tensor3x3& F)
{
    Tensor3x3 E;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            E(i, j) = 0.5 * (F(0, i) * F(0, j) + F(1, i) * F(1, j) + F(2, i) * F(2, j) - (i == j ? 1.0 : 0.0));
    return E;
}

}  // namespace

MixedHybridElasticMaterial::MixedHybridElasticMaterial(std::string name, const XmlNode& parameters, int colour,
                                                       Geometry* geometry,
                                                       const IsotropicLinearElasticMaterial* reference,
                                                       const MaterialVector* table,
                                                       const KeywordsElasticity* keywords, RulePtr firstRule,
                                                       RulePtr secondRule)
    : HybridElasticMaterial(std::move(name), colour, geometry, table, keywords, std::move(firstRule),
                            std::move(secondRule))
    , m_reference(reference)
{
    m_rule = convertMixingFormula(readParameter(parameters, m_mixingFormulaKey, true, "", "value", "values"));
}

// The text must match a name exactly, including case. The position in the list is cast straight to
// MixingRule, so the list and the enumerators have to stay in the same order: "arithmeticMean" at
// position 2 becomes the enumerator with value 2.
MixedHybridElasticMaterial::MixingRule MixedHybridElasticMaterial::convertMixingFormula(const std::string& text)
{
    static const char* const names[] = {"boundsPreserving", "harmonicMean", "arithmeticMean",
                                        "avgHarmonicArithmeticMean", "maximum", "rotatedLaminate"};
    for (int i = 0; i < 6; ++i)
        if (text == names[i])
            return static_cast<MixingRule>(i);
    fatalInputError("Could not convert the mixing formula " + text + " to a known mixing rule");
}

// One pass over the table that keeps the two largest fractions and rescales them to sum to 1.
// Fractions 0.2, 0.5 and 0.3 in table order end as 0.5 and 0.3, which become 0.625 and 0.375; the
// third member drops out of the mix. With a single member m2 stays null and c1 is 1. With no
// member m1 is null as well, and the stress and tangent methods use m1 without a test.
MixedHybridElasticMaterial::Dominant MixedHybridElasticMaterial::getTwoDominantMaterials(Index x, Index y,
                                                                                         Index z) const
{
    Dominant d;
    if (!m_table || !m_geometry)
        return d;
    for (const auto& material : m_table->materialList()) {
        DiscretizedElasticMaterial* m = material->elastic.get();
        if (!m || m->isHybrid())
            continue;
        const double f = fractionOf(*m, x, y, z);
        if (f > 0.0 && f >= d.c1) {
            // The former leader moves down to second place before it is overwritten. Because the
            // test is >=, a later member with the same fraction takes the lead.
            d.m2 = d.m1;
            d.c2 = d.c1;
            d.m1 = m;
            d.c1 = f;
        } else if (f > 0.0 && f > d.c2) {
            d.m2 = m;
            d.c2 = f;
        }
    }
    // The sum is zero when no member was found, and the division is then skipped.
    const double s = d.c1 + d.c2;
    if (s > 0.0) {
        d.c1 /= s;
        d.c2 /= s;
    }
    // On a tie the member with the larger colour becomes m1, so for two equal members the order of
    // the layers, and with it which one c1 and m1 refer to, does not depend on the table order.
    // The fractions need no swap since they are equal.
    if (d.m2 && d.c1 == d.c2 && d.m1->colour() < d.m2->colour()) {
        std::swap(d.m1, d.m2);
    }
    return d;
}

// Unlike getTwoDominantMaterials, this passes over soft and rigid members and may therefore return
// null for a voxel that does have members; S and SecondPKOfDeformation then fall back to the
// largest member of any kind. On equal fractions the later table entry wins.
DiscretizedElasticMaterial* MixedHybridElasticMaterial::getDominantMaterial(Index x, Index y, Index z) const
{
    DiscretizedElasticMaterial* best = nullptr;
    double bestFraction = 0.0;
    if (!m_table || !m_geometry)
        return best;
    for (const auto& material : m_table->materialList()) {
        DiscretizedElasticMaterial* m = material->elastic.get();
        if (!m || m->isHybrid())
            continue;
        const double f = fractionOf(*m, x, y, z);
        if (f > 0.0 && !m->isSoft() && !m->isRigid() && f >= bestFraction) {
            best = m;
            bestFraction = f;
        }
    }
    return best;
}

std::uint64_t MixedHybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const
{
    // Six per quadrature point: three components of the current jump and three of the previous
    // one, as sized in the init methods. With 8 points that makes 48 values per voxel.
    return laminate() ? 6 * m_quadratureRule->pointCount : 0;
}

std::uint64_t MixedHybridElasticMaterial::totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char) const
{
    return laminate() ? 6 * m_quadratureRule->pointCount : 0;
}

// Without storage for this colour the jump reads as zero.
laminate::Vector3 MixedHybridElasticMaterial::readJump(const InternalVariables& set, Index q, Index x, Index y,
                                                       Index z) const
{
    laminate::Vector3 a{};
    if (!set.hasColor(m_colour))
        return a;
    for (int i = 0; i < 3; ++i)
        a[i] = *set.at(q, x, y, z, std::uint64_t(i));
    return a;
}

// Writes the current jump only. The previous one changes at initialization and when a step is
// committed. Without storage for this colour the value is dropped.
void MixedHybridElasticMaterial::writeJump(Index q, Index x, Index y, Index z, const laminate::Vector3& a)
{
    if (!m_jump.hasColor(m_colour))
        return;
    for (int i = 0; i < 3; ++i)
        *m_jump.at(q, x, y, z, std::uint64_t(i)) = a[i];
}

// A solve that did not converge is only counted here; its stress and jump are used like any other.
// Relaxed order is enough because the atomic is a plain tally that guards no other data.
void MixedHybridElasticMaterial::noteResult(const laminate::Result& result)
{
    if (!result.converged)
        m_passLimitHits.fetch_add(1, std::memory_order_relaxed);
}

// ---- closed-form laminates -------------------------------------------------------

void MixedHybridElasticMaterial::prepareLinearLaminates()
{
    // Cleared first, so that each early return below leaves empty tables and S uses the general
    // path.
    m_laminateOfVoxel = {};
    m_linearLaminates = {};
    if (!laminate() || !m_geometry || !m_table || !m_jump.hasColor(m_colour))
        return;
    int candidates = 0;
    for (const auto& material : m_table->materialList()) {
        const DiscretizedElasticMaterial* m = material->elastic.get();
        if (m && !m->isHybrid() && answersLinearly(*m))
            ++candidates;
    }
    // A closed form needs two linear layers, so with fewer candidates in the whole table no voxel
    // can qualify.
    if (candidates < 2)
        return;

    const auto& grid = m_geometry->realVoxelImage();
    const Index x0 = grid.getSlabStartX(), x1 = grid.getSlabEndX();
    const Index ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
    const Index nq = m_quadratureRule->pointCount;
    // One slot per voxel of the local slab, z running fastest. With x0 = 4 and ny = nz = 10, voxel
    // (5, 2, 3) is slot (1 * 10 + 2) * 10 + 3 = 123. Voxels of another colour keep noLaminate.
    std::vector<std::uint32_t> entryOf((x1 - x0) * ny * nz, noLaminate);
    std::uint64_t count = 0;
    for (Index x = x0; x < x1; ++x)
        for (Index y = 0; y < ny; ++y)
            for (Index z = 0; z < nz; ++z)
                if (grid.at(x, y, z) == m_colour)
                    entryOf[((x - x0) * ny + y) * nz + z] = static_cast<std::uint32_t>(count++);
    // A count that reaches noLaminate would produce an entry number equal to the marker for
    // "none", so the tables are given up altogether.
    if (count == 0 || count >= noLaminate)
        return;

    std::vector<LinearLaminate> entries(count * nq);
    const double* jumpBase = m_jump.atColumn(0, 0, 0);
    const VoigtVector zero = VoigtVector::Zero();
    // The entry numbers were fixed in the pass above, so a voxel here writes only the nq entries
    // that belong to its own number and blocks never write to the same one.
    runKernel(x0, x1, [&](const Block& b) {
        for (Index x = b.begin; x < b.end; ++x)
            for (Index y = 0; y < ny; ++y)
                for (Index z = 0; z < nz; ++z) {
                    const std::uint32_t entry = entryOf[((x - x0) * ny + y) * nz + z];
                    if (entry == noLaminate)
                        continue;
                    const Dominant d = getTwoDominantMaterials(x, y, z);
                    // The entry stays invalid, and linearLaminate then answers null for this
                    // voxel.
                    if (!d.m2 || !answersLinearly(*d.m1) || !answersLinearly(*d.m2))
                        continue;
                    const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
                    // Distance of the voxel's first jump component from the start of the storage.
                    // It lets S write the jump through atColumn without looking up the voxel
                    // again.
                    const auto column = static_cast<std::uint64_t>(m_jump.at(0, x, y, z, 0) - jumpBase);
                    for (Index q = 0; q < nq; ++q) {
                        LinearLaminate& l = entries[entry * nq + q];
                        // Any strain would do as argument, because answersLinearly has established
                        // that the stiffness does not depend on it.
                        const VoigtMatrix C1 = d.m1->getCVoigtOfVoxel(q, x, y, z, zero, zero);
                        const VoigtMatrix C2 = d.m2->getCVoigtOfVoxel(q, x, y, z, zero, zero);
                        // When no jump map can be formed, this point alone is left to the
                        // iterative solve.
                        if (!laminate::laminateJumpMap(C1, C2, d.c1, d.c2, n, l.jumpMap))
                            continue;
                        const VoigtMatrix C = laminate::laminateStiffness(C1, C2, d.c1, d.c2, n);
                        // The stiffness is symmetric, so 21 of the 36 values are kept. Entries (2,
                        // 4) and (4, 2) both sit at position 13 of the packed row.
                        for (int i = 0; i < 6; ++i)
                            for (int j = i; j < 6; ++j)
                                l.stiffness[packedIndex[i][j]] = C(i, j);
                        l.column = column;
                        l.valid = true;
                    }
                }
    });
    // Collected after the loop, which spares the blocks a shared flag. If no entry is valid the
    // tables stay empty and linearLaminate returns at its first test.
    bool any = false;
    for (const LinearLaminate& l : entries)
        any = any || l.valid;
    if (!any)
        return;
    m_laminateOfVoxel = std::move(entryOf);
    m_linearLaminates = std::move(entries);
    m_laminateSlabStart = x0;
    m_laminateRows = ny;
    m_laminateColumns = nz;
}

// Null means that the caller has to take the general path: no tables, a voxel outside the slab or
// of another colour, or an entry that could not be filled.
const MixedHybridElasticMaterial::LinearLaminate* MixedHybridElasticMaterial::linearLaminate(Index q, Index x,
                                                                                            Index y,
                                                                                            Index z) const
{
    // The test on x must come before the subtraction below, which would otherwise give a
    // meaningless slot for a voxel ahead of the slab.
    if (m_linearLaminates.empty() || x < m_laminateSlabStart)
        return nullptr;
    const Index voxel = ((x - m_laminateSlabStart) * m_laminateRows + y) * m_laminateColumns + z;
    if (voxel >= m_laminateOfVoxel.size() || m_laminateOfVoxel[voxel] == noLaminate)
        return nullptr;
    const LinearLaminate& l = m_linearLaminates[m_laminateOfVoxel[voxel] * m_quadratureRule->pointCount + q];
    return l.valid ? &l : nullptr;
}

// ---- small strain -----------------------------------------------------------

void MixedHybridElasticMaterial::S(Index q, Index x, Index y, Index z, double Tref, double T,
                                   const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out)
{
    // A zero strain keeps the committed jump and its stress, as the
    // iteration does: only the general path knows that jump.
    if (const LinearLaminate* l = linearLaminate(q, x, y, z); l && E.squaredNorm() != 0.0) {
        // out is filled while E is still being read, here and for the jump below, so the two must
        // not be the same object.
        for (int i = 0; i < 6; ++i) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j)
                s += l->stiffness[packedIndex[i][j]] * E[j];
            out[i] = s;
        }
        // The jump is stored as the iteration would store it, because phase strains, tangents and
        // the commit read it later. The map has three rows of six, stored row by row: component 2
        // takes its factor for E[1] from position 13.
        for (int k = 0; k < 3; ++k) {
            double a = 0.0;
            for (int j = 0; j < 6; ++j)
                a += l->jumpMap[6 * k + j] * E[j];
            *m_jump.atColumn(q, l->column, std::uint64_t(k)) = a;
        }
        return;
    }
    // Rules other than the laminate and the arithmetic mean do not mix stresses. They answer with
    // the largest member that is neither soft nor rigid or, if there is none, with the largest
    // member.
    if (m_rule != MixingRule::RotatedLaminate && m_rule != MixingRule::ArithmeticMean) {
        DiscretizedElasticMaterial* m = getDominantMaterial(x, y, z);
        if (!m)
            m = getTwoDominantMaterials(x, y, z).m1;
        m->S(q, x, y, z, Tref, T, Eref, E, out);
        return;
    }
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (!d.m2) {
        // A voxel of one member is that member.
        d.m1->S(q, x, y, z, Tref, T, Eref, E, out);
        return;
    }
    // The jump is solved for only when both layers can carry stress. With a soft layer the stored
    // jump is left untouched and the mean below applies.
    if (m_rule == MixingRule::RotatedLaminate && !d.m1->isSoft() && !d.m2->isSoft()) {
        const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
        const laminate::Result r = laminate::solveLaminateStrain(*d.m1, *d.m2, d.c1, d.c2, n,
                                                                 previousJump(q, x, y, z), q, x, y, z, Tref, T,
                                                                 Eref, E, out);
        // Stored even when the solve did not converge, so that the jump read later belongs to the
        // stress returned here.
        writeJump(q, x, y, z, r.jump);
        noteResult(r);
        return;
    }
    // The fraction mean; under the laminate a soft layer carries nothing.
    VoigtVector s1, s2;
    if (!(laminate() && d.m1->isSoft()))
        d.m1->S(q, x, y, z, Tref, T, Eref, E, s1);
    if (!(laminate() && d.m2->isSoft()))
        d.m2->S(q, x, y, z, Tref, T, Eref, E, s2);
    out = d.c1 * s1 + d.c2 * s2;
}

void MixedHybridElasticMaterial::S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
                                   VoigtVector& out)
{
    // Equal temperatures, so no temperature difference enters the member laws.
    S(q, x, y, z, 0.0, 0.0, Eref, E, out);
}

void MixedHybridElasticMaterial::S(Index q, Index x, Index y, Index z, double T, const VoigtVector& E,
                                   VoigtVector& out)
{
    // The current state also serves as the reference state, for strain and temperature alike.
    S(q, x, y, z, T, T, E, E, out);
}

void MixedHybridElasticMaterial::S(Index q, Index x, Index y, Index z, double Tref, double T,
                                   const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE,
                                   VoigtVector& out)
{
    // The stress first: under the laminate it stores the jump at E, at
    // which the tangent is then taken.
    S(q, x, y, z, Tref, T, Eref, E, out);
    // First-order step from E: stress plus tangent times dE. out already holds the stress by now,
    // so neither E nor dE may be the same object as out.
    out += getCVoigtOfVoxel(q, x, y, z, Eref, E).entries() * dE;
}

VoigtMatrix MixedHybridElasticMaterial::getCVoigtOfVoxel(Index q, Index x, Index y, Index z,
                                                         const VoigtVector& Eref, const VoigtVector& E)
{
    // No exception for a zero strain as in S: the stiffness is the same at every strain, and no
    // jump is written here.
    if (const LinearLaminate* l = linearLaminate(q, x, y, z)) {
        VoigtMatrix C;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                C(i, j) = l->stiffness[packedIndex[i][j]];
        return C;
    }
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (!d.m2 || (m_rule != MixingRule::RotatedLaminate && m_rule != MixingRule::ArithmeticMean))
        return d.m1->getCVoigtOfVoxel(q, x, y, z, Eref, E);
    if (m_rule == MixingRule::ArithmeticMean) {
        VoigtMatrix out;
        out.entries() = d.c1 * d.m1->getCVoigtOfVoxel(q, x, y, z, Eref, E).entries() +
                        d.c2 * d.m2->getCVoigtOfVoxel(q, x, y, z, Eref, E).entries();
        return out;
    }
    const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
    VoigtVector e1Ref, e2Ref, e1, e2;
    // The reference strain is split with the committed jump and the current strain with the
    // current one, so that each layer sees the strains it had at those two states. The result fits
    // E only if S was last called at this E.
    laminate::splitStrain(Eref, previousJump(q, x, y, z), n, d.c1, d.c2, e1Ref, e2Ref);
    laminate::splitStrain(E, jump(q, x, y, z), n, d.c1, d.c2, e1, e2);
    const VoigtMatrix C1 = d.m1->getCVoigtOfVoxel(q, x, y, z, e1Ref, e1);
    const VoigtMatrix C2 = d.m2->getCVoigtOfVoxel(q, x, y, z, e2Ref, e2);
    // laminateStiffness is reached only when neither layer is soft, the same condition under which
    // S solves for a jump.
    if (d.m1->isSoft() || d.m2->isSoft()) {
        VoigtMatrix out;
        out.entries() = d.c1 * C1.entries() + d.c2 * C2.entries();
        return out;
    }
    return laminate::laminateStiffness(C1, C2, d.c1, d.c2, n);
}

// ---- deformation gradient -------------------------------------------------------

void MixedHybridElasticMaterial::SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T,
                                                       const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out)
{
    if (m_rule != MixingRule::RotatedLaminate && m_rule != MixingRule::ArithmeticMean) {
        DiscretizedElasticMaterial* m = getDominantMaterial(x, y, z);
        if (!m)
            m = getTwoDominantMaterials(x, y, z).m1;
        m->SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, out);
        return;
    }
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (!d.m2) {
        d.m1->SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, out);
        return;
    }
    // The layers are mixed in the first Piola-Kirchhoff stress P. Second Piola-Kirchhoff stresses
    // refer to each layer's own F, which differ under the laminate, so they are not averaged
    // directly.
    Tensor3x3 P;
    if (m_rule == MixingRule::RotatedLaminate && !d.m1->isSoft() && !d.m2->isSoft()) {
        const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
        const laminate::Result r = laminate::solveLaminateDeformationGradient(
            *d.m1, *d.m2, d.c1, d.c2, n, previousJump(q, x, y, z), q, x, y, z, Tref, T, Fref, F, P);
        writeJump(q, x, y, z, r.jump);
        noteResult(r);
    } else {
        Tensor3x3 P1, P2;
        if (!(laminate() && d.m1->isSoft()))
            d.m1->FirstPK(q, x, y, z, Tref, T, Fref, F, P1);
        if (!(laminate() && d.m2->isSoft()))
            d.m2->FirstPK(q, x, y, z, Tref, T, Fref, F, P2);
        // The fractions sum to 1 here, so 1 - c1 is the share of the second layer.
        P = d.c1 * P1 + (1.0 - d.c1) * P2;
    }
    // Follows from P = F S, with F the voxel's gradient. F has to be invertible.
    out = product(inverse(F), P);
}

Matrix9x9 MixedHybridElasticMaterial::dSdEOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T,
                                                        const Tensor3x3& Fref, const Tensor3x3& F)
{
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (!d.m2 || (m_rule != MixingRule::RotatedLaminate && m_rule != MixingRule::ArithmeticMean))
        return d.m1->dSdEOfDeformation(q, x, y, z, Tref, T, Fref, F);
    if (m_rule == MixingRule::ArithmeticMean)
        return d.c1 * d.m1->dSdEOfDeformation(q, x, y, z, Tref, T, Fref, F) +
               d.c2 * d.m2->dSdEOfDeformation(q, x, y, z, Tref, T, Fref, F);
    const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
    Tensor3x3 F1Ref, F2Ref, F1, F2;
    // Needs the jump of the last SecondPKOfDeformation call at this F; nothing is solved here.
    // Each layer's tangent is taken at its own gradients and weighted by its fraction.
    laminate::splitDeformationGradient(Fref, previousJump(q, x, y, z), n, d.c1, d.c2, F1Ref, F2Ref);
    laminate::splitDeformationGradient(F, jump(q, x, y, z), n, d.c1, d.c2, F1, F2);
    return d.c1 * d.m1->dSdEOfDeformation(q, x, y, z, Tref, T, F1Ref, F1) +
           d.c2 * d.m2->dSdEOfDeformation(q, x, y, z, Tref, T, F2Ref, F2);
}

// ---- phases ------------------------------------------------------------------------

void MixedHybridElasticMaterial::phaseS(unsigned char g, Index q, Index x, Index y, Index z, double Tref, double T,
                                        const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out)
{
    VoigtVector R;
    // Must come before the splits below: under the laminate this call brings the stored jump to E.
    // Its result is also the answer when g is the voxel's own colour or no layer stress applies.
    S(q, x, y, z, Tref, T, Eref, E, R);
    const DiscretizedElasticMaterial* law = m_table ? m_table->elasticLaw(g) : nullptr;
    if (m_geometry->realVoxelImage().at(x, y, z) == g) {
        out = R;
        return;
    }
    if (law && law->isSoft()) {
        out.setZero();
        return;
    }
    // The layers' stresses take the call's temperatures, as the voxel
    // stress does: without them a member with thermal expansion would
    // report C e for a layer whose stress is C (e - e_th).
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (d.m2 && laminate()) {
        const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
        VoigtVector e1Ref, e2Ref, e1, e2, s1, s2;
        laminate::splitStrain(Eref, previousJump(q, x, y, z), n, d.c1, d.c2, e1Ref, e2Ref);
        laminate::splitStrain(E, jump(q, x, y, z), n, d.c1, d.c2, e1, e2);
        if (g == d.m1->colour()) {
            d.m1->S(q, x, y, z, Tref, T, e1Ref, e1, out);
        } else if (g == d.m2->colour()) {
            d.m2->S(q, x, y, z, Tref, T, e2Ref, e2, out);
        } else {
            // A colour that is neither of the two layers gets the fraction mean of the layer
            // stresses.
            d.m1->S(q, x, y, z, Tref, T, e1Ref, e1, s1);
            d.m2->S(q, x, y, z, Tref, T, e2Ref, e2, s2);
            out = d.c1 * s1 + d.c2 * s2;
        }
        return;
    }
    if (d.m2 && m_rule == MixingRule::ArithmeticMean) {
        // Under the arithmetic mean both members see the voxel's strain, so a member's stress is
        // its own law at E with no split.
        if (g == d.m1->colour()) {
            d.m1->S(q, x, y, z, Tref, T, Eref, E, out);
            return;
        }
        if (g == d.m2->colour()) {
            d.m2->S(q, x, y, z, Tref, T, Eref, E, out);
            return;
        }
    }
    out = R;
}

void MixedHybridElasticMaterial::phaseStrain(unsigned char g, Index q, Index x, Index y, Index z, double Tref,
                                             double T, const VoigtVector& Eref, const VoigtVector& E,
                                             VoigtVector& out)
{
    const DiscretizedElasticMaterial* law = m_table ? m_table->elasticLaw(g) : nullptr;
    if (m_geometry->realVoxelImage().at(x, y, z) == g) {
        out = E;
        return;
    }
    // Soft and rigid phases report no strain, whatever the voxel's strain is.
    if (law && (law->isSoft() || law->isRigid())) {
        out.setZero();
        return;
    }
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (d.m2 && laminate()) {
        // Brings the jump up to date first.
        VoigtVector unused;
        S(q, x, y, z, Tref, T, Eref, E, unused);
        const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
        VoigtVector e1, e2;
        laminate::splitStrain(E, jump(q, x, y, z), n, d.c1, d.c2, e1, e2);
        if (g == d.m1->colour()) {
            out = e1;
            return;
        }
        if (g == d.m2->colour()) {
            out = e2;
            return;
        }
    }
    // Reached by voxels with one member, by the other rules and by colours that are neither layer:
    // they share the voxel's strain.
    out = E;
}

void MixedHybridElasticMaterial::greenLagrangeStrain(unsigned char g, Index q, Index x, Index y, Index z,
                                                     const Tensor3x3& F, Tensor3x3& out)
{
    const Tensor3x3 R = greenLagrange(F);
    const DiscretizedElasticMaterial* law = m_table ? m_table->elasticLaw(g) : nullptr;
    if (m_geometry->realVoxelImage().at(x, y, z) == g) {
        out = R;
        return;
    }
    if (law && (law->isSoft() || law->isRigid())) {
        out.setZero();
        return;
    }
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (d.m2 && laminate()) {
        const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
        Tensor3x3 F1, F2;
        // The stored jump is taken as it stands, since this method receives neither a reference
        // gradient nor temperatures to solve with. The caller must have computed the stress at
        // this F beforehand, whereas phaseStrain does that itself.
        laminate::splitDeformationGradient(F, jump(q, x, y, z), n, d.c1, d.c2, F1, F2);
        if (g == d.m1->colour()) {
            out = greenLagrange(F1);
            return;
        }
        if (g == d.m2->colour()) {
            out = greenLagrange(F2);
            return;
        }
    }
    out = R;
}

void MixedHybridElasticMaterial::phaseSecondPK(unsigned char g, Index q, Index x, Index y, Index z, double Tref,
                                               double T, const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out)
{
    Tensor3x3 R;
    // Run first for its side effect as well: it stores the jump at F that the layer gradients
    // below are built from.
    SecondPKOfDeformation(q, x, y, z, Tref, T, Fref, F, R);
    const DiscretizedElasticMaterial* law = m_table ? m_table->elasticLaw(g) : nullptr;
    if (m_geometry->realVoxelImage().at(x, y, z) == g) {
        out = R;
        return;
    }
    if (law && law->isSoft()) {
        out.setZero();
        return;
    }
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (d.m2 && laminate()) {
        const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
        Tensor3x3 F1Ref, F2Ref, F1, F2, P;
        laminate::splitDeformationGradient(Fref, previousJump(q, x, y, z), n, d.c1, d.c2, F1Ref, F2Ref);
        laminate::splitDeformationGradient(F, jump(q, x, y, z), n, d.c1, d.c2, F1, F2);
        if (g == d.m1->colour()) {
            d.m1->FirstPK(q, x, y, z, Tref, T, F1Ref, F1, P);
            // Pulled back with the layer's own gradient, not the voxel's, because P belongs to F1.
            out = product(inverse(F1), P);
            return;
        }
        if (g == d.m2->colour()) {
            d.m2->FirstPK(q, x, y, z, Tref, T, F2Ref, F2, P);
            out = product(inverse(F2), P);
            return;
        }
    }
    out = R;
}

// ---- life cycle --------------------------------------------------------------------

template <class Op>
void MixedHybridElasticMaterial::forLayers(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                           const VoigtVector& E, Op&& op)
{
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (!d.m1)
        return;
    if (!d.m2) {
        op(*d.m1, Eref, E);
        return;
    }
    const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
    VoigtVector e1Ref, e2Ref, e1, e2;
    laminate::splitStrain(Eref, previousJump(q, x, y, z), n, d.c1, d.c2, e1Ref, e2Ref);
    laminate::splitStrain(E, jump(q, x, y, z), n, d.c1, d.c2, e1, e2);
    op(*d.m1, e1Ref, e1);
    op(*d.m2, e2Ref, e2);
}

// The same walk for deformation gradients, with the layer gradients built from the previous jump
// for Fref and the current jump for F.
template <class Op>
void MixedHybridElasticMaterial::forLayers(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                           const Tensor3x3& F, Op&& op)
{
    const Dominant d = getTwoDominantMaterials(x, y, z);
    if (!d.m1)
        return;
    if (!d.m2) {
        op(*d.m1, Fref, F);
        return;
    }
    const laminate::Vector3 n = laminate::getNormal(*m_geometry, x, y, z);
    Tensor3x3 F1Ref, F2Ref, F1, F2;
    laminate::splitDeformationGradient(Fref, previousJump(q, x, y, z), n, d.c1, d.c2, F1Ref, F2Ref);
    laminate::splitDeformationGradient(F, jump(q, x, y, z), n, d.c1, d.c2, F1, F2);
    op(*d.m1, F1Ref, F1);
    op(*d.m2, F2Ref, F2);
}

void MixedHybridElasticMaterial::initInternalVariablesStrain(const Colours&)
{
    if (!laminate())
        return;
    // Three components per point for the current and the previous jump. Both sizes must be set
    // before the tables are prepared, which give up if m_jump holds no storage for this colour.
    sizeInternalVariables(m_jump, 3);
    sizeInternalVariables(m_jumpOld, 3);
    prepareLinearLaminates();
}

void MixedHybridElasticMaterial::initInternalVariablesDeformationGradient(const Colours&)
{
    if (!laminate())
        return;
    // The closed form is the small-strain laminate's only.
    m_laminateOfVoxel = {};
    // With the entries empty, linearLaminate returns null, so no small-strain table can outlive
    // the switch to deformation gradients.
    m_linearLaminates = {};
    sizeInternalVariables(m_jump, 3);
    sizeInternalVariables(m_jumpOld, 3);
}

// Starts the members' own variables first, then sets the current and the previous jump to zero, so
// that both layers begin with the voxel's strain.
void MixedHybridElasticMaterial::initializeInternalVariablesStrain(Index q, Index x, Index y, Index z)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.initializeInternalVariablesStrain(q, x, y, z); });
    if (!laminate())
        return;
    writeJump(q, x, y, z, {0, 0, 0});
    if (m_jumpOld.hasColor(m_colour))
        for (std::uint64_t i = 0; i < 3; ++i)
            *m_jumpOld.at(q, x, y, z, i) = 0.0;
}

void MixedHybridElasticMaterial::initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z)
{
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.initializeInternalVariablesDeformationGradient(q, x, y, z); });
    if (!laminate())
        return;
    writeJump(q, x, y, z, {0, 0, 0});
    if (m_jumpOld.hasColor(m_colour))
        for (std::uint64_t i = 0; i < 3; ++i)
            *m_jumpOld.at(q, x, y, z, i) = 0.0;
}

void MixedHybridElasticMaterial::updateInternalSolutionStrain(Index q, Index x, Index y, Index z,
                                                              const VoigtVector& Eref, const VoigtVector& E)
{
    // Under the laminate a member's variables must follow the strain of its layer. Otherwise the
    // members present are all updated with the voxel's strain.
    if (laminate()) {
        forLayers(q, x, y, z, Eref, E,
                  [&](DiscretizedElasticMaterial& m, const VoigtVector& ref, const VoigtVector& current) {
                      if (m.hasInternalVariablesStrain())
                          m.updateInternalSolutionStrain(q, x, y, z, ref, current);
                  });
        return;
    }
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.updateInternalSolutionStrain(q, x, y, z, Eref, E); });
}

void MixedHybridElasticMaterial::updateInternalSolutionDeformationGradient(Index q, Index x, Index y, Index z,
                                                                           const Tensor3x3& Fref,
                                                                           const Tensor3x3& F)
{
    if (laminate()) {
        forLayers(q, x, y, z, Fref, F,
                  [&](DiscretizedElasticMaterial& m, const Tensor3x3& ref, const Tensor3x3& current) {
                      if (m.hasInternalVariablesDeformationGradient())
                          m.updateInternalSolutionDeformationGradient(q, x, y, z, ref, current);
                  });
        return;
    }
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesDeformationGradient(); },
        [&](DiscretizedElasticMaterial& m) { m.updateInternalSolutionDeformationGradient(q, x, y, z, Fref, F); });
}

void MixedHybridElasticMaterial::updateInternalVariablesStrain(Index q, Index x, Index y, Index z,
                                                               const VoigtVector& Eref, const VoigtVector& E)
{
    if (laminate()) {
        forLayers(q, x, y, z, Eref, E,
                  [&](DiscretizedElasticMaterial& m, const VoigtVector& ref, const VoigtVector& current) {
                      if (m.hasInternalVariablesStrain())
                          m.updateInternalVariablesStrain(q, x, y, z, ref, current);
                  });
        // The commit has to follow forLayers, which splits Eref with the previous jump. Copied
        // earlier, the new jump would be used for the reference state too and the layers would be
        // updated from a wrong starting strain.
        if (m_jump.hasColor(m_colour) && m_jumpOld.hasColor(m_colour))
            for (std::uint64_t i = 0; i < 3; ++i)
                *m_jumpOld.at(q, x, y, z, i) = *m_jump.at(q, x, y, z, i);
        return;
    }
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.updateInternalVariablesStrain(q, x, y, z, Eref, E); });
}

void MixedHybridElasticMaterial::updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z,
                                                                            const Tensor3x3& Fref,
                                                                            const Tensor3x3& F)
{
    if (laminate()) {
        forLayers(q, x, y, z, Fref, F,
                  [&](DiscretizedElasticMaterial& m, const Tensor3x3& ref, const Tensor3x3& current) {
                      if (m.hasInternalVariablesDeformationGradient())
                          m.updateInternalVariablesDeformationGradient(q, x, y, z, ref, current);
                  });
        // Also last, for the same reason: the split of Fref above still needs the previous jump.
        if (m_jump.hasColor(m_colour) && m_jumpOld.hasColor(m_colour))
            for (std::uint64_t i = 0; i < 3; ++i)
                *m_jumpOld.at(q, x, y, z, i) = *m_jump.at(q, x, y, z, i);
        return;
    }
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return m.hasInternalVariablesDeformationGradient(); },
        [&](DiscretizedElasticMaterial& m) { m.updateInternalVariablesDeformationGradient(q, x, y, z, Fref, F); });
}

void MixedHybridElasticMaterial::updateLinearizationStrain(Index q, Index x, Index y, Index z,
                                                           const VoigtVector& Eref, const VoigtVector& E)
{
    if (laminate()) {
        // Each layer is linearized at the strain that getCVoigtOfVoxel later asks its tangent for,
        // as both split E with the same stored jump. S at E therefore has to run before this.
        forLayers(q, x, y, z, Eref, E,
                  [&](DiscretizedElasticMaterial& m, const VoigtVector& ref, const VoigtVector& current) {
                      if (!m.isAffineLinearStrain())
                          m.updateLinearizationStrain(q, x, y, z, ref, current);
                  });
        return;
    }
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearStrain(); },
        [&](DiscretizedElasticMaterial& m) { m.updateLinearizationStrain(q, x, y, z, Eref, E); });
}

void MixedHybridElasticMaterial::updateLinearizationDeformationGradient(Index q, Index x, Index y, Index z,
                                                                        const Tensor3x3& Fref, const Tensor3x3& F)
{
    if (laminate()) {
        // The layer gradients come from the jump left by SecondPKOfDeformation, which has to have
        // run at this F.
        forLayers(q, x, y, z, Fref, F,
                  [&](DiscretizedElasticMaterial& m, const Tensor3x3& ref, const Tensor3x3& current) {
                      if (!m.isAffineLinearDeformationGradient())
                          m.updateLinearizationDeformationGradient(q, x, y, z, ref, current);
                  });
        return;
    }
    forEachPresent(
        x, y, z, [](const DiscretizedElasticMaterial& m) { return !m.isLinearDeformationGradient(); },
        [&](DiscretizedElasticMaterial& m) { m.updateLinearizationDeformationGradient(q, x, y, z, Fref, F); });
}

}  // namespace tessaro::fft
