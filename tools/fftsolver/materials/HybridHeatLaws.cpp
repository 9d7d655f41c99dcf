/*
 * Mixes the heat conduction of several materials sharing a voxel into one matrix per point, and
 * derives from it the flux, the gradient, bounds and eigenvalue ranges. The base part works only
 * against the voxel matrices and the Q and T laws that the mixed law supplies: it inverts the
 * polarization and eigengradient relations and walks the law's points for bounds. Matrix requests
 * to the mixed law end in mix, which gathers the members present, scales their fractions to sum 1
 * and applies a rule chosen at construction. One rule serves the ordinary matrices, a second the
 * homogenization variants. Mixed matrices are not cached, so the material table and the geometry
 * must be alive at each call.
 */
#include "tools/fftsolver/materials/HybridHeatLaws.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <array>
#include <cmath>

namespace tessaro::fft {

namespace {

// Closed form (adjugate over determinant), unguarded.
Matrix3x3 inverse3(const Matrix3x3& m)
{
    // A zero determinant raises no error here; inf or NaN entries travel on into the caller's
    // result.
    return Matrix3x3(m.inverse());
}

// Every point of every voxel of the colour in the process's slab, in x, y,
// z, point order, on the calling thread.
template <class Visit>
void walkLawPoints(const Geometry* geometry, unsigned char colour, const QuadratureRule& rule, Visit&& visit)
{
    if (!geometry)
        return;
    const auto& grid = geometry->realVoxelImage();
    const std::uint64_t ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
    // x starts at the slab's first plane, not at 0, so visitors receive global indices; y and z
    // run over the full extents.
    for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z) {
                if (grid.at(x, y, z) != colour)
                    continue;
                for (std::uint64_t q = 0; q < rule.pointCount; ++q)
                    visit(q, x, y, z);
            }
}

}  // namespace

// ---- hybrid base -------------------------------------------------------------

HybridHeatMaterial::HybridHeatMaterial(std::string name, int colour, Geometry* geometry,
                                       const MaterialVector* materialVector, const KeywordsElasticity* keywords,
                                       RulePtr firstRule, RulePtr secondRule)
    : DiscretizedHeatMaterial(std::move(name), colour, geometry, keywords, std::move(firstRule),
                              std::move(secondRule))
    , m_materialVector(materialVector)
{
}

// Solves p = (K - K0) g + f0 for g, with K the voxel matrix, K0 the reference conductivity and f0
// the flux at zero gradient. K - K0 must be invertible, so the reference may not coincide with the
// voxel matrix. In one dimension, K = 3, K0 = 1, f0 = 0 and p = 4 give g = 2.
void HybridHeatMaterial::gradientFromPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                                                  const Point3& p, TVector& g) const
{
    // A perfect conductor carries no gradient, whatever p is; leaving here also avoids asking for
    // its matrix.
    if (isPerfectConducting()) {
        g.setZero();
        return;
    }
    QVector f0;
    // Evaluating the law at zero isolates its constant part. The mixed law below is linear, so f0
    // is zero there; a derived law with an offset needs the subtraction.
    Q(q, x, y, z, TVector::Zero(), f0);
    g = inverse3(getMatrixOfVoxel(q, x, y, z) - reference.conductivityTensor()) * (p - f0);
}

void HybridHeatMaterial::gradientFromPolarizationForHomogenization(const Reference& reference, Index q, Index x,
                                                                   Index y, Index z, const Point3& p,
                                                                   TVector& g) const
{
    if (isPerfectConducting()) {
        g.setZero();
        return;
    }
    QVector f0;
    Q(q, x, y, z, TVector::Zero(), f0);
    // Differs from the solver's version in the voxel matrix, which follows the homogenization
    // rule.
    g = inverse3(getMatrixOfVoxelForHomogenization(q, x, y, z) - reference.conductivityTensor()) * (p - f0);
}

// Dual of gradientFromPolarization: solves e = (R - R0) f + g0 for f with resistivities, where g0
// is the gradient at zero flux. R - R0 must be invertible.
void HybridHeatMaterial::fluxFromEigengradient(const Reference& reference, Index q, Index x, Index y, Index z,
                                               const Point3& e, QVector& f) const
{
    // An isolator lets no flux through, so the answer is zero without a look at its resistivity.
    if (isIsolating()) {
        f.setZero();
        return;
    }
    TVector g0;
    T(q, x, y, z, QVector::Zero(), g0);
    f = inverse3(getMatrixInverseOfVoxel(q, x, y, z) - reference.resistivityTensor()) * (e - g0);
}

void HybridHeatMaterial::fluxFromEigengradientForHomogenization(const Reference& reference, Index q, Index x,
                                                                Index y, Index z, const Point3& e, QVector& f) const
{
    if (isIsolating()) {
        f.setZero();
        return;
    }
    TVector g0;
    T(q, x, y, z, QVector::Zero(), g0);
    f = inverse3(getMatrixInverseOfVoxelForHomogenization(q, x, y, z) - reference.resistivityTensor()) * (e - g0);
}

Matrix3x3 HybridHeatMaterial::getMatrixAveragePolarization() const
{
    // Zero for a perfect conductor matches gradientFromPolarization, which returns a zero gradient
    // for such a law.
    return isPerfectConducting() ? Matrix3x3(Matrix3x3::Zero()) : meanOfVoxelMatrices(false);
}

Matrix3x3 HybridHeatMaterial::getMatrixAverageEigengradient() const
{
    return isPerfectConducting() ? Matrix3x3(Matrix3x3::Zero()) : meanOfVoxelMatrices(false);
}

Matrix3x3 HybridHeatMaterial::getMatrixInverseAveragePolarization() const
{
    // The isolating case is cut off here as in fluxFromEigengradient, before a voxel resistivity
    // is requested.
    return isIsolating() ? Matrix3x3(Matrix3x3::Zero()) : meanOfVoxelMatrices(true);
}

Matrix3x3 HybridHeatMaterial::getMatrixInverseAverageEigengradient() const
{
    return isIsolating() ? Matrix3x3(Matrix3x3::Zero()) : meanOfVoxelMatrices(true);
}

// Bounds each of the nine entries on its own over the law's points, so the result need not be the
// matrix of any point: diag(1, 5, 2) and diag(3, 2, 2) have the maximum diag(3, 5, 2).
Matrix3x3 HybridHeatMaterial::entrywiseBound(bool resistivity, bool maximum) const
{
    Matrix3x3 result = Matrix3x3::Zero();
    bool first = true;
    walkLawPoints(m_geometry, m_colour, *m_quadratureRule, [&](Index q, Index x, Index y, Index z) {
        const Matrix3x3 m = resistivity ? getMatrixInverseOfVoxel(q, x, y, z) : getMatrixOfVoxel(q, x, y, z);
        // The first point seeds the bound. Starting from the zero matrix instead would turn the
        // minimum of positive entries, or the maximum of negative ones, into 0.
        if (first) {
            result = m;
            first = false;
            return;
        }
        for (int i = 0; i < 9; ++i) {
            const double v = m.data()[i];
            if (maximum ? v > result.data()[i] : v < result.data()[i])
                result.data()[i] = v;
        }
    });
    mpiAllReduce(nullptr, result.data(), 9, 0, 0, 0);
    return result;
}

Matrix3x3 HybridHeatMaterial::getMatrixMaxGradient() const
{
    return entrywiseBound(false, true);
}

Matrix3x3 HybridHeatMaterial::getMatrixMinGradient() const
{
    return entrywiseBound(false, false);
}

// The flux form shares the conductivity bounds of the gradient form; resistivities have their own
// getters below.
Matrix3x3 HybridHeatMaterial::getMatrixMaxFlux() const
{
    return entrywiseBound(false, true);
}

Matrix3x3 HybridHeatMaterial::getMatrixMinFlux() const
{
    return entrywiseBound(false, false);
}

// Entries are compared among the resistivity matrices themselves; the conductivity bounds are not
// inverted for this.
Matrix3x3 HybridHeatMaterial::getMatrixInverseMaxGradient() const
{
    return entrywiseBound(true, true);
}

Matrix3x3 HybridHeatMaterial::getMatrixInverseMinGradient() const
{
    return entrywiseBound(true, false);
}

Matrix3x3 HybridHeatMaterial::getMatrixInverseMaxFlux() const
{
    return entrywiseBound(true, true);
}

Matrix3x3 HybridHeatMaterial::getMatrixInverseMinFlux() const
{
    return entrywiseBound(true, false);
}

void HybridHeatMaterial::eigenvalueRange(bool resistivity, double& minimum, double& maximum) const
{
    bool first = true;
    walkLawPoints(m_geometry, m_colour, *m_quadratureRule, [&](Index q, Index x, Index y, Index z) {
        const Matrix3x3 m = resistivity ? getMatrixInverseOfVoxel(q, x, y, z) : getMatrixOfVoxel(q, x, y, z);
        // The general solver also accepts matrices that are not symmetric. The false skips the
        // eigenvectors, and of complex eigenvalues only the real part enters the range.
        const Eigen::EigenSolver<Eigen::Matrix3d> solver(m, false);
        const auto values = solver.eigenvalues();
        if (first) {
            minimum = maximum = values[0].real();
            first = false;
        }
        for (int i = 0; i < 3; ++i) {
            const double v = values[i].real();
            // After seeding, minimum <= maximum holds, so a value below the minimum cannot also
            // exceed the maximum and the else loses nothing.
            if (v < minimum)
                minimum = v;
            else if (v > maximum)
                maximum = v;
        }
    });
    mpiAllReduce(nullptr, &minimum, 1, 0, 0, 0);
    mpiAllReduce(nullptr, &maximum, 1, 0, 0, 0);
}

void HybridHeatMaterial::getMinMaxEigenvalueGradient(int, double& minimum, double& maximum) const
{
    eigenvalueRange(false, minimum, maximum);
}

// Unlike getMatrixMaxFlux, which stays with conductivities, this range comes from the
// resistivities. The integer argument has no influence in any of the four getters.
void HybridHeatMaterial::getMinMaxEigenvalueFlux(int, double& minimum, double& maximum) const
{
    eigenvalueRange(true, minimum, maximum);
}

void HybridHeatMaterial::getMinMaxEigenvaluePolarization(int, double& minimum, double& maximum) const
{
    eigenvalueRange(false, minimum, maximum);
}

void HybridHeatMaterial::getMinMaxEigenvalueEigengradient(int, double& minimum, double& maximum) const
{
    eigenvalueRange(true, minimum, maximum);
}

// ---- mixed hybrid law --------------------------------------------------------

MixedHybridHeatMaterial::MixedHybridHeatMaterial(std::string name, const XmlNode& parameters, int colour,
                                                 Geometry* geometry, const DiscretizedHeatMaterial* referenceMaterial,
                                                 const MaterialVector* materialVector,
                                                 const KeywordsElasticity* keywords, RulePtr firstRule,
                                                 RulePtr secondRule)
    : HybridHeatMaterial(std::move(name), colour, geometry, materialVector, keywords, std::move(firstRule),
                         std::move(secondRule))
{
    // Must come first: the reads below look parameters up by the names set here.
    setParameterNames();
    m_mixingRule = parseMixingRule(readParameter(parameters, m_mixingFormulaName, true, "", "value", "values"));
    // The word is read again as text because m_mixingRule keeps only the enum value. It is the
    // default for the homogenization rule, so giving mixingFormula alone sets both rules.
    const std::string first = readParameter(parameters, m_mixingFormulaName, true, "", "value", "values");
    m_mixingRuleForHomogenization = parseMixingRule(
        readParameter(parameters, m_mixingFormulaForHomogenizationName, true, first, "value", "values"));
    m_referenceMaterial = referenceMaterial;
    // The rule mixes around the reference law's matrix: without one every
    // point would read through a null law.
    if (!m_referenceMaterial && usesBoundsPreservingMixing())
        fatalInputError("The mixing formula boundsPreserving of material " + m_name +
                        " needs a reference material");
}

void MixedHybridHeatMaterial::setParameterNames()
{
    m_mixingFormulaName = "mixingFormula";
    m_mixingFormulaForHomogenizationName = "mixingFormulaForHomogenization";
}

MixedHybridHeatMaterial::MixingRule MixedHybridHeatMaterial::parseMixingRule(const std::string& word)
{
    // The position of a word is cast to the enum value, so this order must match the declaration
    // of MixingRule; a new rule has to be added at the same place in both. The comparison is
    // exact, including case.
    static const std::array<const char*, 5> words = {"boundsPreserving", "harmonicMean", "arithmeticMean",
                                                     "avgHarmonicArithmeticMean", "rotatedLaminate"};
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == words[i])
            return static_cast<MixingRule>(i);
    // No return follows, so this call must not come back.
    fatalInputError("Could not convert the mixing formula " + word + " to a known mixing rule");
}

bool MixedHybridHeatMaterial::usesBoundsPreservingMixing() const
{
    return m_mixingRule == boundsPreserving || m_mixingRuleForHomogenization == boundsPreserving;
}

bool MixedHybridHeatMaterial::usesRotatedLaminateMixing() const
{
    return m_mixingRule == rotatedLaminate || m_mixingRuleForHomogenization == rotatedLaminate;
}

void MixedHybridHeatMaterial::Q(Index q, Index x, Index y, Index z, const TVector& g, QVector& f) const
{
    // The transpose matters only when the mixed matrix is not symmetric.
    f = getMatrixOfVoxel(q, x, y, z).transpose() * g;
}

void MixedHybridHeatMaterial::T(Index q, Index x, Index y, Index z, const QVector& f, TVector& g) const
{
    g = getMatrixInverseOfVoxel(q, x, y, z).transpose() * f;
}

void MixedHybridHeatMaterial::QForHomogenization(Index q, Index x, Index y, Index z, const TVector& g,
                                                 QVector& f) const
{
    f = getMatrixOfVoxelForHomogenization(q, x, y, z).transpose() * g;
}

void MixedHybridHeatMaterial::TForHomogenization(Index q, Index x, Index y, Index z, const QVector& f,
                                                 TVector& g) const
{
    g = getMatrixInverseOfVoxelForHomogenization(q, x, y, z).transpose() * f;
}

Matrix3x3 MixedHybridHeatMaterial::getMatrixOfVoxel(Index q, Index x, Index y, Index z) const
{
    return mixMatrix(q, x, y, z, m_mixingRule);
}

Matrix3x3 MixedHybridHeatMaterial::getMatrixInverseOfVoxel(Index q, Index x, Index y, Index z) const
{
    return mixMatrixInverse(q, x, y, z, m_mixingRule);
}

Matrix3x3 MixedHybridHeatMaterial::getMatrixOfVoxelForHomogenization(Index q, Index x, Index y, Index z) const
{
    return mixMatrix(q, x, y, z, m_mixingRuleForHomogenization);
}

Matrix3x3 MixedHybridHeatMaterial::getMatrixInverseOfVoxelForHomogenization(Index q, Index x, Index y,
                                                                            Index z) const
{
    return mixMatrixInverse(q, x, y, z, m_mixingRuleForHomogenization);
}

Matrix3x3 MixedHybridHeatMaterial::mixMatrix(Index q, Index x, Index y, Index z, MixingRule rule) const
{
    return mix(q, x, y, z, rule, false);
}

Matrix3x3 MixedHybridHeatMaterial::mixMatrixInverse(Index q, Index x, Index y, Index z, MixingRule rule) const
{
    return mix(q, x, y, z, rule, true);
}

// Applies the rule to whichever quantity is asked for, so the resistivity result is generally not
// the inverse of the conductivity result. For conductivities 1 and 3 at half each, arithmeticMean
// gives 2, but for the resistivities 1 and 1/3 it gives 2/3, not 1/2.
Matrix3x3 MixedHybridHeatMaterial::mix(Index q, Index x, Index y, Index z, MixingRule rule, bool resistivity) const
{
    // At most one member per colour: a fixed list on the stack, so a point
    // allocates nothing (plain Eigen matrices: not zeroed on every call).
    struct Member
    {
        Eigen::Matrix3d k;
        double phi;
    };
    std::array<Member, 256> members;
    std::size_t n = 0;
    double total = 0.0;
    if (m_materialVector && m_geometry) {
        for (const auto& holder : m_materialVector->materialList()) {
            // Materials without a heat law are passed over. Leaving out hybrid laws keeps mix from
            // calling itself through the table, and the size test keeps n inside the array.
            const DiscretizedHeatMaterial* law = holder->heat.get();
            // A block replaced by a later one of its colour stays in the
            // list but no longer serves the colour.
            if (!law || law->isHybrid() || n == members.size() || m_materialVector->find(law->colour()) != holder.get())
                continue;
            const double phi = m_geometry->getVolume(x, y, z, law->colour());
            // Written as a negation so that a NaN fraction is dropped too.
            if (!(phi > 0.0))
                continue;
            members[n].k = resistivity ? law->getMatrixInverseOfVoxel(q, x, y, z) : law->getMatrixOfVoxel(q, x, y, z);
            members[n].phi = phi;
            total += phi;
            ++n;
        }
    }
    // Without a member no rule has a sum to invert: zero, never NaN.
    if (n == 0)
        return Matrix3x3::Zero();
    // Fractions need not add up to 1 once entries were skipped: 0.2 and 0.6 become 0.25 and 0.75.
    // The total is above 0 because each accepted fraction is.
    for (std::size_t i = 0; i < n; ++i)
        members[i].phi /= total;

    Matrix3x3 result = Matrix3x3::Zero();
    switch (rule) {
    // K0 + (sum of phi (K - K0)^-1)^-1. With conductivities 1 and 3 at half each and K0 = 0.5, the
    // inverses 2 and 0.4 average 1.2, giving 0.5 + 1/1.2, about 1.33. A single member returns its
    // own matrix; no member may differ from K0 by a singular matrix.
    case boundsPreserving: {
        // The constructor rejects this rule without a reference law, so the pointer needs no check
        // here.
        const Matrix3x3 k0 = resistivity ? m_referenceMaterial->getMatrixInverseOfVoxel(q, x, y, z)
                                         : m_referenceMaterial->getMatrixOfVoxel(q, x, y, z);
        Matrix3x3 s = Matrix3x3::Zero();
        for (std::size_t i = 0; i < n; ++i)
            s += members[i].phi * inverse3(members[i].k - k0);
        result = k0 + inverse3(s);
        break;
    }
    // Each member matrix must be invertible. Values 1 and 3 at half each give 1 / (0.5 + 1/6) =
    // 1.5.
    case harmonicMean: {
        Matrix3x3 s = Matrix3x3::Zero();
        for (std::size_t i = 0; i < n; ++i)
            s += members[i].phi * inverse3(members[i].k);
        result = inverse3(s);
        break;
    }
    // The only rule that neither inverts a matrix nor divides by a directional value, so singular
    // member matrices are accepted.
    case arithmeticMean:
        for (std::size_t i = 0; i < n; ++i)
            result += members[i].phi * members[i].k;
        break;
    case avgHarmonicArithmeticMean: {
        Matrix3x3 a = Matrix3x3::Zero(), s = Matrix3x3::Zero();
        for (std::size_t i = 0; i < n; ++i) {
            a += members[i].phi * members[i].k;
            s += members[i].phi * inverse3(members[i].k);
        }
        // For 1 and 3 at half each this is the midpoint of 2 and 1.5, so 1.75.
        result = 0.5 * (a + inverse3(s));
        break;
    }
    // Treats the voxel as layers stacked along the geometry's normal: the arithmetic mean, less
    // one correction per pair of members.
    case rotatedLaminate: {
        Point3 normal;
        for (int c = 0; c < 3; ++c)
            normal[c] = m_geometry->getNormal(x, y, z, c);
        // p projects onto the normal only if its length is 1, so scaling comes before the product;
        // the normal must not be zero when several members are present.
        normal /= normal.norm();
        const Matrix3x3 p = normal * normal.transpose();
        std::array<double, 256> a;
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // a[i] is the member's value along the normal and s the fraction-weighted sum of its
            // reciprocals; both are complete before the pair loop uses them.
            a[i] = normal.dot(members[i].k * normal);
            s += members[i].phi / a[i];
        }
        for (std::size_t i = 0; i < n; ++i)
            result += members[i].phi * members[i].k;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                // Conductivities 1 and 3 at half each have s = 2/3, and the factor 0.25 / (1 * 3 *
                // 2/3) = 0.125 times d squared = 4 removes 0.5 along the normal: 1.5 there, the
                // harmonic mean, while 2 remains within the layers. Starting j at i + 1 counts
                // each pair once; a single member has no pair and keeps its matrix.
                const Matrix3x3 d = members[i].k - members[j].k;
                result -= (members[i].phi * members[j].phi / (a[i] * a[j] * s)) * (d * p * d);
            }
        break;
    }
    }
    return result;
}

}  // namespace tessaro::fft
