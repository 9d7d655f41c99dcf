/*
 * Checks the hybrid elastic laws, which give a voxel shared by several materials one stress and
 * one tangent. A test builds a one-dimensional row of hybrid voxels, sets fractions and layer
 * normals, adds member laws and the hybrid law to a table, then calls prepareLaws before asking
 * for stresses, tangents or flags. The expected values come from closed formulas, from the member
 * laws themselves or from a direct call of the laminate solver. Laminate tests also follow the
 * jump between the layers, which a stress evaluation writes and an explicit update commits. The
 * last tests use two small laws defined here to examine member flags, forwarding and stored strain
 * and stress.
 */
#include "tools/fftsolver/materials/HybridElasticMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/MixedHybridElasticMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"
#include "tools/fftsolver/materials/tests/AllocationCounter.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace tessaro::fft {
namespace {

using testing::stopMessage;

// The cubic test law, answering every internal-variable query (no state).
class CubicLaw : public testing::CubicLaw
{
public:
    using testing::CubicLaw::CubicLaw;
    bool hasInternalVariablesStrain() const override { return false; }
    bool hasInternalVariablesStress() const override { return false; }
    bool hasInternalVariablesPolarization() const override { return false; }
    bool hasInternalVariablesEigenstrain() const override { return false; }
    bool hasInternalVariablesDeformationGradient() const override { return false; }
};

// Differs from the member colours used in the rows below, because the hybrid law and its members
// are stored in one table under their colours.
constexpr unsigned char hybridColour = 9;

// A table the tests fill law by law, in list order.
class TestTable : public MaterialElasticVector
{
public:
    // Hands ownership of the law to the table and returns a plain pointer, which stays usable as
    // long as the table keeps the law.
    DiscretizedElasticMaterial* add(std::unique_ptr<DiscretizedElasticMaterial> law)
    {
        auto material = std::make_unique<Material>();
        // The colour is read before the move, since law is null once it has been moved into the
        // material.
        const unsigned char colour = law->colour();
        material->elastic = std::move(law);
        // Taken now because material itself is moved away by the store call; the law stays at the
        // same address on the heap.
        DiscretizedElasticMaterial* raw = material->elastic.get();
        store(std::move(material), colour);
        return raw;
    }
};

XmlNode parameters(const std::string& body)
{
    // The fragment needs one root element to be parsed. An empty body is allowed and gives a node
    // without any parameter, which the tests use for a missing mixing formula.
    return XmlNode::parse("<P>" + body + "</P>", "test");
}

XmlNode isotropicParameters(double E, double nu, double alpha = 0.0)
{
    // std::to_string writes six decimals, so 1e-3 becomes 0.001000, while a value below 5e-7 would
    // be written as zero. Test parameters have to stay well above that.
    std::string body = "<E><value>" + std::to_string(E) + "</value></E><nu><value>" + std::to_string(nu) +
                       "</value></nu>";
    // Zero expansion leaves the element out, so the plain isotropic law sees only E and nu.
    if (alpha != 0.0)
        body += "<alpha><value>" + std::to_string(alpha) + "</value></alpha>";
    return parameters(body);
}

XmlNode mixingRule(const std::string& formula)
{
    return parameters("<mixingFormula><value>" + formula + "</value></mixingFormula>");
}

// A row of voxels along x, all of the hybrid colour, over the given
// material colours; fractions and normals are set per voxel.
struct HybridRow
{
    // Needs at least two colours, since the first two go into the hybrid table. Laws are added
    // afterwards and receive plain pointers to the geometry and the table, so a row has to stay
    // where it was built.
    HybridRow(std::uint64_t n, const std::vector<unsigned char>& materials,
              std::shared_ptr<QuadratureRule> pointRule = std::make_shared<QuadratureRule>())
        : rule(std::move(pointRule))
    {
        geometry = testing::makeGeometry(n, 1, 1, std::vector<int>(n, hybridColour));
        // The inverse of the materials list: colour to position. For the colours {3, 7} it holds 3
        // -> 0 and 7 -> 1, and fractions are stored under these positions.
        std::map<unsigned char, std::uint64_t> index;
        for (std::size_t i = 0; i < materials.size(); ++i)
            index[materials[i]] = i;
        geometry->setMaterialTables(index, materials);
        // Names only the first two colours; the shares of a third or fourth material come in
        // through the volume information, which has one entry per material.
        geometry->setHybridTables({{hybridColour, {materials[0], materials[1]}}}, {hybridColour});
        geometry->initVolumeInformation({hybridColour}, materials.size());
        geometry->initNormalInformation({hybridColour}, 3);
        this->materials = materials;
    }
    // f[i] is the share of materials[i], so it goes by position and not by colour: with colours
    // {4, 2, 3} the first number belongs to colour 4. A later call overwrites the shares, and they
    // are not scaled to sum to one.
    void setFractions(std::uint64_t x, const std::vector<double>& f)
    {
        for (std::size_t i = 0; i < f.size(); ++i)
            geometry->setVolume(x, 0, 0, static_cast<unsigned char>(i), f[i]);
    }
    // A nonzero alpha selects the law with thermal expansion. The distinction matters to the
    // laminate tests, where plain linear layers are answered in closed form and thermal ones by
    // iteration.
    DiscretizedElasticMaterial* isotropic(unsigned char colour, double E, double nu, double alpha = 0.0)
    {
        if (alpha != 0.0)
            return table.add(std::make_unique<IsotropicLinearElasticMaterialWithThermalExpansion>(
                "te", isotropicParameters(E, nu, alpha), colour, geometry.get(), nullptr, rule, rule));
        return table.add(std::make_unique<IsotropicLinearElasticMaterial>("iso", isotropicParameters(E, nu), colour,
                                                                          geometry.get(), nullptr, rule, rule));
    }
    // The law finds its members through the table passed here. Members may be added before or
    // after it, as long as prepareLaws runs once the table is filled.
    MixedHybridElasticMaterial* mixed(const std::string& formula)
    {
        // The cast is valid because add returns the very object just created, only typed as its
        // base.
        auto* law = static_cast<MixedHybridElasticMaterial*>(table.add(std::make_unique<MixedHybridElasticMaterial>(
            "mix", mixingRule(formula), hybridColour, geometry.get(), nullptr, &table, nullptr, this->rule, this->rule)));
        return law;
    }

    std::shared_ptr<QuadratureRule> rule;
    // Declared before the table and therefore destroyed after it, so the laws do not outlive the
    // geometry they point to.
    std::unique_ptr<StaticGeometry> geometry;
    std::vector<unsigned char> materials;
    TestTable table;
};

VoigtVector unitStrain(int i)
{
    // Relies on a default VoigtVector being zero. For i from 3 to 5 the entry is the doubled shear
    // strain, so the stress answer is the shear modulus itself.
    VoigtVector e;
    e[i] = 1.0;
    return e;
}

// Builds the stiffness column by column from the stresses of the six unit strains at point 0. This
// gives the tangent only for a law that is linear with no stress at zero strain; a thermal or
// cubic law would mix other terms into the columns.
VoigtMatrix stiffnessThroughStress(DiscretizedElasticMaterial& law, std::uint64_t x)
{
    VoigtMatrix C;
    for (int i = 0; i < 6; ++i) {
        VoigtVector s;
        law.S(0, x, 0, 0, unitStrain(i), s);
        C.entries().col(i) = s;
    }
    return C;
}

// C'_ijkl = R_ia R_jb R_kc R_ld C_abcd on Voigt stiffnesses.
VoigtMatrix rotated(const VoigtMatrix& C, const Eigen::Matrix3d& R)
{
    // Voigt position to tensor indices, in the order xx, yy, zz, yz, xz, xy; the table below is
    // its inverse. Position 5 gives the pair (0, 1), and index[0][1] gives 5 again.
    const int pair[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const int index[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
    VoigtMatrix out;
    for (int P = 0; P < 6; ++P)
        for (int Q = 0; Q < 6; ++Q) {
            const int i = pair[P][0], j = pair[P][1], k = pair[Q][0], l = pair[Q][1];
            double sum = 0.0;
            // The sum needs no factors of two: stiffness entries for doubled shear strains equal
            // the tensor components C_abcd. A compliance matrix would need them.
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int c = 0; c < 3; ++c)
                        for (int d = 0; d < 3; ++d)
                            sum += R(i, a) * R(j, b) * R(k, c) * R(l, d) * C(index[a][b], index[c][d]);
            out(P, Q) = sum;
        }
    return out;
}

double maxDifference(const VoigtMatrix& a, const VoigtMatrix& b)
{
    // The largest absolute entry, so the tolerances at the callers are absolute and scale with the
    // moduli used, here about 1 to 10.
    return (a.entries() - b.entries()).cwiseAbs().maxCoeff();
}

TEST(MixedHybridLawTest, RotatedLaminateVoxelHasTheLaminateStiffness)
{
    HybridRow row(3, {1, 2});
    row.setFractions(0, {0.375, 0.625});
    row.geometry->setNormalVector(0, 0, 0, {1, 0, 0});
    const double r = 1 / std::sqrt(2.0);
    row.setFractions(1, {0.375, 0.625});
    row.geometry->setNormalVector(1, 0, 0, {r, r, 0});
    // Only the first material is present here, and no normal is set, since a voxel of one member
    // has no layers to orient.
    row.setFractions(2, {1.0, 0.0});
    DiscretizedElasticMaterial* soft = row.isotropic(1, 1, 0.3);
    row.isotropic(2, 10, 0.2);
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    // The laminate rule keeps its jump as a strain-form internal variable, so the storage is set
    // up before the first stress evaluation.
    law->initInternalVariablesStrain({});
    law->initializeInternalVariablesStrain();

    const VoigtMatrix C = stiffnessThroughStress(*law, 0);
    // Across the layers the moduli lambda + 2 mu, 1.34615 and 11.1111, act in series: 1 / (0.375 /
    // 1.34615 + 0.625 / 11.1111) = 2.98667 = 224/75.
    EXPECT_NEAR(C(0, 0), 224.0 / 75, 1e-10);
    // The mean of lambda / (lambda + 2 mu) is 0.375 * 0.428571 + 0.625 * 0.25 = 0.316964; times
    // 224/75 this gives 71/75.
    EXPECT_NEAR(C(0, 1), 71.0 / 75, 1e-10);
    EXPECT_NEAR(C(0, 2), 71.0 / 75, 1e-10);
    // In the plane of the layers it is the mean of (lambda + 2 mu) - lambda^2 / (lambda + 2 mu),
    // 6.922505, plus 0.316964^2 * 224/75 = 0.300059. The expected decimals are rounded, hence the
    // wider tolerance.
    EXPECT_NEAR(C(1, 1), 7.222564, 1e-6);
    EXPECT_NEAR(C(2, 2), 7.222564, 1e-6);
    EXPECT_NEAR(C(1, 2), 1.725769, 1e-6);
    EXPECT_NEAR(C(3, 3), 2.748397, 1e-6);  // the mean of the shear moduli
    EXPECT_NEAR(C(4, 4), 8.0 / 9, 1e-10);  // their harmonic mean
    EXPECT_NEAR(C(5, 5), 8.0 / 9, 1e-10);
    EXPECT_LT((C.entries() - C.entries().transpose()).cwiseAbs().maxCoeff(), 1e-10);
    // The tangent is the stiffness the stress follows.
    EXPECT_LT(maxDifference(law->getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), unitStrain(0)), C), 1e-10);

    // The oblique normal turns the laminate by 45 degrees about z.
    Eigen::Matrix3d R;
    // Its first column is (r, r, 0), so R carries the x normal of voxel 0 into the normal of voxel
    // 1, and the stiffness found there can serve as the reference.
    R << r, -r, 0, r, r, 0, 0, 0, 1;
    EXPECT_LT(maxDifference(stiffnessThroughStress(*law, 1), rotated(C, R)), 1e-10);

    // A voxel of one member is that member, bit for bit.
    VoigtVector e, s, expected;
    e << 0.1, -0.2, 0.05, 0.3, 0.01, -0.02;
    law->S(0, 2, 0, 0, e, s);
    soft->S(0, 2, 0, 0, e, expected);
    // Exact equality on purpose: the single member has to be asked directly, as even a weighting
    // by 1.0 in another order of operations could change the last bit.
    EXPECT_EQ(s, expected);
    EXPECT_EQ(law->getCVoigtOfVoxel(0, 2, 0, 0, VoigtVector(), e).entries(), soft->getCVoigt().entries());
}

// Linear layers answer in closed form; the answers are the iteration's to
// rounding, at every point of an eight-point rule, for both normals of the
// laminate voxel, while a voxel with a nonlinear layer keeps iterating and a
// zero strain keeps the committed jump.
TEST(MixedHybridLawTest, LinearLayersAnswerAsTheIterationDoes)
{
    auto eight = std::make_shared<QuadratureRule>(2);
    HybridRow row(3, {1, 2, 3}, eight);
    const double r = 1 / std::sqrt(2.0);
    row.setFractions(0, {0.375, 0.625, 0.0});
    row.geometry->setNormalVector(0, 0, 0, {1, 0, 0});
    row.setFractions(1, {0.375, 0.625, 0.0});
    row.geometry->setNormalVector(1, 0, 0, {r, r, 0});
    // Joins the linear colour 2 to the cubic colour 3, so this voxel cannot use the closed form.
    // Its normal (0, 0.6, 0.8) already has unit length.
    row.setFractions(2, {0.0, 0.6, 0.4});
    row.geometry->setNormalVector(2, 0, 0, {0, 0.6, 0.8});
    row.isotropic(1, 1, 0.3);
    row.isotropic(2, 10, 0.2);
    row.table.add(std::make_unique<CubicLaw>(2.0, 300.0, 0.0, 0.0, 3, row.geometry.get(), eight));
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    law->initInternalVariablesStrain({});
    law->initializeInternalVariablesStrain();

    // A fixed seed repeats the same strains from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> strain(-0.05, 0.05);
    const VoigtVector zero = VoigtVector::Zero();
    for (std::uint64_t x = 0; x < 3; ++x) {
        const auto d = law->getTwoDominantMaterials(x, 0, 0);
        const laminate::Vector3 n = laminate::getNormal(*row.geometry, x, 0, 0);
        for (std::uint64_t q = 0; q < 8; ++q) {
            VoigtVector e, s, iterated;
            for (int i = 0; i < 6; ++i)
                e[i] = strain(random);
            law->S(q, x, 0, 0, e, s);
            // Starts from a zero jump, as the law does here: nothing is committed inside this
            // loop, so its committed jump is still zero. Without the same start the bitwise
            // comparison for the nonlinear voxel would not hold.
            const laminate::Result it = laminate::solveLaminateStrain(*d.m1, *d.m2, d.c1, d.c2, n, {0, 0, 0}, q, x,
                                                                      0, 0, 0, 0, zero, e, iterated);
            // The stress evaluation above left this jump behind, so it has to be read before the
            // next evaluation at the same point.
            const laminate::Vector3 a = law->jump(q, x, 0, 0);
            if (x == 2) {  // the nonlinear layer: the iteration itself
                EXPECT_EQ(s, iterated);
                EXPECT_EQ(a, it.jump);
                continue;
            }
            EXPECT_LT((s - iterated).cwiseAbs().maxCoeff(), 1e-12) << x << " " << q;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(a[i], it.jump[i], 1e-12) << x << " " << q;
            const VoigtMatrix closed = laminate::laminateStiffness(d.m1->getCVoigt(), d.m2->getCVoigt(), d.c1,
                                                                   d.c2, n);
            EXPECT_LT(maxDifference(law->getCVoigtOfVoxel(q, x, 0, 0, zero, e), closed), 1e-12);
        }
    }

    // Committed, the jump stays at a zero strain, with the stress of the
    // layers it splits.
    VoigtVector e, s, iterated;
    e << 0.01, -0.02, 0.03, 0.02, -0.01, 0.04;
    law->S(5, 1, 0, 0, e, s);
    // Makes the jump of the preceding evaluation the starting value of the next one. Only point 5
    // of voxel 1 is committed.
    law->updateInternalVariablesStrain(5, 1, 0, 0, zero, e);
    const laminate::Vector3 committed = law->previousJump(5, 1, 0, 0);
    law->S(5, 1, 0, 0, zero, s);
    EXPECT_EQ(law->jump(5, 1, 0, 0), committed);
    const auto d = law->getTwoDominantMaterials(1, 0, 0);
    // The direct solver gets the committed jump as its start, so both sides split the zero strain
    // into the same two layer strains.
    laminate::solveLaminateStrain(*d.m1, *d.m2, d.c1, d.c2, laminate::getNormal(*row.geometry, 1, 0, 0),
                                  committed, 5, 1, 0, 0, 0, 0, zero, zero, iterated);
    EXPECT_EQ(s, iterated);
    // Guards the comparison above: these layers are linear and have no thermal strain, so a jump
    // reset to zero would give zero stress at zero strain.
    EXPECT_GT(s.norm(), 1e-3);
}

// The worker threads evaluate hybrid points millions of times an iteration:
// neither the closed form nor the iteration (thermal layers) allocates.
TEST(MixedHybridLawTest, PointEvaluationsAllocateNothing)
{
    // Voxel 0 holds the plain layers 1 and 2, voxel 1 the thermal layers 3 and 4, so one loop
    // covers both ways of solving.
    HybridRow row(2, {1, 2, 3, 4});
    row.setFractions(0, {0.375, 0.625, 0.0, 0.0});
    row.geometry->setNormalVector(0, 0, 0, {1, 0, 0});
    row.setFractions(1, {0.0, 0.0, 0.4, 0.6});
    row.geometry->setNormalVector(1, 0, 0, {0, 0.6, 0.8});
    row.isotropic(1, 1, 0.3);
    row.isotropic(2, 10, 0.2);
    row.isotropic(3, 1, 0.3, 1e-3);
    row.isotropic(4, 10, 0.2, 2e-3);
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    law->initInternalVariablesStrain({});
    law->initializeInternalVariablesStrain();

    VoigtVector e, s, phase;
    e << 0.01, -0.02, 0.03, 0.02, -0.01, 0.04;
    // Collects a value from the results, so the evaluations are really used and a result that is
    // not finite shows up at the end.
    double checksum = 0.0;
    // Read after all set-up, whose allocations are allowed. The count belongs to this thread, so
    // other threads do not disturb it.
    const std::uint64_t before = testing::allocationsOfThisThread();
    for (std::uint64_t x = 0; x < 2; ++x) {
        law->S(0, x, 0, 0, e, s);
        checksum += s[0];
        law->S(0, x, 0, 0, 20.0, e, s);
        checksum += s[1];
        checksum += law->getCVoigtOfVoxel(0, x, 0, 0, e, e)(0, 0);
        // 2 * x + 1 names the first layer present in the voxel: colour 1 for x = 0 and colour 3
        // for x = 1.
        law->phaseStrain(static_cast<unsigned char>(2 * x + 1), 0, x, 0, 0, 0.0, 20.0, e, e, phase);
        checksum += phase[2];
        law->updateInternalVariablesStrain(0, x, 0, 0, e, e);
    }
    EXPECT_EQ(testing::allocationsOfThisThread() - before, 0u);
    EXPECT_TRUE(std::isfinite(checksum));
    // The counter counts.
    const std::uint64_t counted = testing::allocationsOfThisThread();
    auto probe = std::make_unique<VoigtMatrix>();
    EXPECT_EQ(testing::allocationsOfThisThread() - counted, 1u);
}

TEST(MixedHybridLawTest, EqualThermalExpansionGivesNoStressAtTheFreeStrain)
{
    HybridRow row(1, {1, 2});
    row.setFractions(0, {0.375, 0.625});
    row.geometry->setNormalVector(0, 0, 0, {0, 0.6, 0.8});
    row.isotropic(1, 1, 0.3, 1e-3);
    row.isotropic(2, 10, 0.2, 1e-3);
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    EXPECT_TRUE(law->hasThermalExpansion());
    law->initInternalVariablesStrain({});
    const double T = 50;
    VoigtVector free, s;
    // Both layers expand by 1e-3 * 50 = 0.05 in each direction and not in shear, so neither
    // hinders the other and no jump is needed.
    free << 0.05, 0.05, 0.05, 0, 0, 0;
    law->S(0, 0, 0, 0, T, free, s);
    EXPECT_LT(s.norm(), 1e-12);
    // Off the free strain the stress is the laminate's of the mechanical part.
    law->S(0, 0, 0, 0, T, VoigtVector(free + unitStrain(3)), s);
    VoigtVector mechanical;
    // The overload without a temperature sees the shear strain alone; the two stresses agree
    // because the expansion is the same in both layers and drops out.
    law->S(0, 0, 0, 0, unitStrain(3), mechanical);
    EXPECT_LT((s - mechanical).norm(), 1e-10);
    EXPECT_GT(mechanical.norm(), 0.1);
}

TEST(MixedHybridLawTest, DominantMembersFollowFractionsThenColours)
{
    // One row of the table: m1 and m2 are the expected colours of the two largest shares, c1 and
    // c2 those shares scaled to sum to one, and dominant the colour of the single dominant member.
    struct Case
    {
        std::vector<unsigned char> colours;
        std::vector<double> fractions;
        unsigned char m1, m2;
        double c1, c2;
        unsigned char dominant;
    };
    // The two queries break ties differently. For equal shares the pair puts the higher colour
    // first, while the single dominant member is the later one in the list: colours {7, 3} give
    // the pair 7, 3 but the dominant 3. In the third case 0.5 and 0.3 are scaled by their sum 0.8
    // to 0.625 and 0.375.
    const std::vector<Case> cases = {
        {{3, 7}, {0.5, 0.5}, 7, 3, 0.5, 0.5, 7},
        {{7, 3}, {0.5, 0.5}, 7, 3, 0.5, 0.5, 3},
        {{1, 2, 3}, {0.2, 0.5, 0.3}, 2, 3, 0.625, 0.375, 2},
        {{1, 2, 3}, {0.4, 0.4, 0.2}, 2, 1, 0.5, 0.5, 2},
        {{4, 2, 3}, {0.4, 0.4, 0.2}, 4, 2, 0.5, 0.5, 2},
    };
    for (const Case& c : cases) {
        HybridRow row(1, c.colours);
        row.setFractions(0, c.fractions);
        // Added in the order of the colour list, so table order and geometry order agree and the
        // tie cases are unambiguous.
        for (unsigned char colour : c.colours)
            row.isotropic(colour, 1 + colour, 0.25);
        MixedHybridElasticMaterial* law = row.mixed("maximum");
        const auto d = law->getTwoDominantMaterials(0, 0, 0);
        ASSERT_TRUE(d.m1 && d.m2);
        EXPECT_EQ(d.m1->colour(), c.m1);
        EXPECT_EQ(d.m2->colour(), c.m2);
        EXPECT_DOUBLE_EQ(d.c1, c.c1);
        EXPECT_DOUBLE_EQ(d.c2, c.c2);
        EXPECT_EQ(law->getDominantMaterial(0, 0, 0)->colour(), c.dominant);
    }
    // A soft member is never the dominant solid one.
    HybridRow row(1, {1, 2});
    // The soft member has the larger share, so the pair still lists it first, while the dominant
    // query passes over it to the solid with 0.3.
    row.setFractions(0, {0.7, 0.3});
    row.table.add(std::make_unique<SoftMaterial>("pore", parameters(""), 1, row.geometry.get(), nullptr, row.rule,
                                                 row.rule));
    row.isotropic(2, 10, 0.2);
    MixedHybridElasticMaterial* law = row.mixed("boundsPreserving");
    EXPECT_EQ(law->getTwoDominantMaterials(0, 0, 0).m1->colour(), 1);
    EXPECT_EQ(law->getDominantMaterial(0, 0, 0)->colour(), 2);
}

TEST(MixedHybridLawTest, RulesAndTheirPhaseAnswers)
{
    HybridRow row(1, {1, 2});
    row.setFractions(0, {0.3, 0.7});
    row.geometry->setNormalVector(0, 0, 0, {1, 0, 0});
    DiscretizedElasticMaterial* a = row.isotropic(1, 1, 0.3);
    DiscretizedElasticMaterial* b = row.isotropic(2, 10, 0.2);
    VoigtVector e, sa, sb, s;
    e << 0.01, 0.02, -0.01, 0.005, 0, 0.03;
    a->S(0, 0, 0, 0, e, sa);
    b->S(0, 0, 0, 0, e, sb);

    // The dominant member answers under four rules; only the bounds query differs.
    for (const std::string formula : {"boundsPreserving", "harmonicMean", "avgHarmonicArithmeticMean", "maximum"}) {
        // A separate row per formula keeps the outer row free for the mean rule. No normal is set,
        // as these rules do not build layers.
        HybridRow r2(1, {1, 2});
        r2.setFractions(0, {0.3, 0.7});
        r2.isotropic(1, 1, 0.3);
        r2.isotropic(2, 10, 0.2);
        MixedHybridElasticMaterial* law = r2.mixed(formula);
        r2.table.prepareLaws();
        law->S(0, 0, 0, 0, e, s);
        // With shares 0.3 and 0.7 the second material is dominant, so its stress is expected
        // unchanged and not weighted, even for the rules named after a mean.
        EXPECT_EQ(s, sb) << formula;
        EXPECT_EQ(law->getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), e).entries(), b->getCVoigt().entries());
        EXPECT_EQ(law->isBoundsPreservingMixing(), formula == "boundsPreserving");
        EXPECT_FALSE(law->hasInternalVariablesStrain());
        EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(0), 0u);
    }

    MixedHybridElasticMaterial* mean = row.mixed("arithmeticMean");
    row.table.prepareLaws();
    mean->S(0, 0, 0, 0, e, s);
    EXPECT_LT((s - (0.3 * sa + 0.7 * sb)).norm(), 1e-15);
    VoigtVector phase;
    // The mean rule gives both phases the voxel strain, so the phase stress below is the member's
    // own stress at that strain, without the weight 0.3.
    mean->phaseStrain(1, 0, 0, 0, 0, 0, 0, e, e, phase);
    EXPECT_EQ(phase, e);
    mean->phaseS(1, 0, 0, 0, 0, 0, 0, e, e, phase);
    EXPECT_EQ(phase, sa);

    EXPECT_EQ(stopMessage([] { MixedHybridElasticMaterial::convertMixingFormula("laminate"); }),
              "Could not convert the mixing formula laminate to a known mixing rule");
    // Without a mixingFormula element the formula is the empty string, which explains the two
    // adjacent spaces in the expected message.
    EXPECT_EQ(stopMessage([&] {
                  MixedHybridElasticMaterial law("m", parameters(""), hybridColour, row.geometry.get(), nullptr,
                                                 &row.table, nullptr, row.rule, row.rule);
              }),
              "Could not convert the mixing formula  to a known mixing rule");
}

// A rigid member does not deform: its phase has zero strain and zero
// Green-Lagrange strain, while its stress is computed as any phase's (here
// the mean rule's: the member's stress at the voxel strain).
TEST(MixedHybridLawTest, ARigidPhaseHasNoStrainButItsStress)
{
    HybridRow row(1, {1, 2});
    row.setFractions(0, {0.6, 0.4});
    auto* rigid = static_cast<CubicLaw*>(
        row.table.add(std::make_unique<CubicLaw>(5.0, 0.0, 0.0, 0.0, 1, row.geometry.get(), row.rule)));
    // Set before prepareLaws, so the hybrid law already finds a rigid member when it is prepared.
    rigid->rigid = true;
    row.isotropic(2, 10, 0.2);
    MixedHybridElasticMaterial* law = row.mixed("arithmeticMean");
    row.table.prepareLaws();

    VoigtVector e, out, expected;
    e << 0.01, -0.02, 0.005, 0.03, -0.01, 0.02;
    law->phaseStrain(1, 0, 0, 0, 0, 0, 0, e, e, out);
    EXPECT_EQ(out, VoigtVector::Zero());
    law->phaseStrain(2, 0, 0, 0, 0, 0, 0, e, e, out);
    EXPECT_EQ(out, e);
    law->phaseS(1, 0, 0, 0, 0, 0, 0, e, e, out);
    rigid->S(0, 0, 0, 0, e, e, expected);
    EXPECT_EQ(out, expected);
    EXPECT_GT(out.norm(), 0.0);

    Tensor3x3 F, E;
    // The entries not assigned are zero by default. The first column of F is (1.1, 0, 0) and the
    // second (0.2, 0.9, 0), so the expected values are E00 = 0.105, E11 = -0.075 and E01 = 0.11.
    F(0, 0) = 1.1;
    F(1, 1) = 0.9;
    F(2, 2) = 1.0;
    F(0, 1) = 0.2;
    law->greenLagrangeStrain(1, 0, 0, 0, 0, F, E);
    EXPECT_EQ(E, Tensor3x3());
    // The other phase gets the voxel's: E = (F^T F - I) / 2.
    law->greenLagrangeStrain(2, 0, 0, 0, 0, F, E);
    EXPECT_NEAR(E(0, 0), 0.5 * (1.21 - 1.0), 1e-15);
    EXPECT_NEAR(E(1, 1), 0.5 * (0.04 + 0.81 - 1.0), 1e-15);
    EXPECT_NEAR(E(0, 1), 0.5 * (1.1 * 0.2), 1e-15);
    EXPECT_NEAR(E(1, 0), E(0, 1), 1e-15);
    EXPECT_NEAR(E(2, 2), 0.0, 1e-15);
}

TEST(MixedHybridLawTest, LaminateJumpStartsFromTheCommittedOneAndPhasesSeeTheirLayers)
{
    auto eight = std::make_shared<QuadratureRule>(2);
    HybridRow row(1, {1, 2}, eight);
    row.setFractions(0, {0.4, 0.6});
    row.geometry->setNormalVector(0, 0, 0, {0, 1, 0});
    auto* cubic = static_cast<CubicLaw*>(
        row.table.add(std::make_unique<CubicLaw>(2.0, 300.0, 0.0, 0.0, 1, row.geometry.get(), eight)));
    DiscretizedElasticMaterial* linear = row.isotropic(2, 10, 0.2);
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    // 8 points times 6 values: room for the current and the committed jump, three components each.
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(0), 48u);
    EXPECT_TRUE(law->hasInternalVariablesStrain());
    EXPECT_FALSE(law->isAffineLinearStrain());
    law->initInternalVariablesStrain({});
    law->initializeInternalVariablesStrain();

    VoigtVector e, s, again;
    e << 0.02, -0.03, 0.01, 0.04, 0.0, 0.02;
    law->S(3, 0, 0, 0, e, s);
    const auto a = law->jump(3, 0, 0, 0);
    EXPECT_GT(std::abs(a[1]), 1e-4);
    // An evaluation changes only the current jump. The repeated call below therefore starts from
    // the same zero jump and reproduces stress and jump bit for bit.
    EXPECT_EQ(law->previousJump(3, 0, 0, 0), (laminate::Vector3{0, 0, 0}));
    law->S(3, 0, 0, 0, e, again);
    EXPECT_EQ(again, s);
    EXPECT_EQ(law->jump(3, 0, 0, 0), a);

    // The phases: the layer strains average to the voxel strain and carry
    // equal tractions on the plane y = const.
    VoigtVector e1, e2, s1, s2;
    law->phaseStrain(1, 3, 0, 0, 0, 0, 0, e, e, e1);
    law->phaseStrain(2, 3, 0, 0, 0, 0, 0, e, e, e2);
    // Holds for any jump, since the parts added to the two layers cancel in the weighted sum. The
    // tractions below show that the jump is also the right one.
    EXPECT_LT((0.4 * e1 + 0.6 * e2 - e).norm(), 1e-15);
    law->phaseS(1, 3, 0, 0, 0, 0, 0, e, e, s1);
    law->phaseS(2, 3, 0, 0, 0, 0, 0, e, e, s2);
    // Voigt entries yy, yz and xy. The other three stress components may differ between the
    // layers, and the tolerance is relative because the iteration stops at a finite accuracy.
    for (int i : {1, 3, 5})  // the traction components on a y plane
        EXPECT_NEAR(s1[i], s2[i], 1e-6 * s2.norm());
    VoigtVector direct;
    cubic->S(3, 0, 0, 0, e1, direct);
    EXPECT_EQ(s1, direct);

    // Committing the step moves the jump to the start of the next.
    const auto current = law->jump(3, 0, 0, 0);
    law->updateInternalVariablesStrain(3, 0, 0, 0, VoigtVector(), e);
    EXPECT_EQ(law->previousJump(3, 0, 0, 0), current);
    // A zero strain keeps the committed jump.
    law->S(3, 0, 0, 0, VoigtVector(), s);
    EXPECT_EQ(law->jump(3, 0, 0, 0), current);
    (void)linear;
}

TEST(MixedHybridLawTest, OnlyTheStrainAndDeformationGradientFormsAreSupported)
{
    HybridRow row(1, {1, 2});
    row.setFractions(0, {0.5, 0.5});
    row.isotropic(1, 1, 0.3);
    row.isotropic(2, 10, 0.2);
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    IsotropicLinearElasticMaterial reference;
    reference.setLameParameters(1, 1);
    VoigtVector v, out;
    v[0] = 0.01;
    Tensor3x3 E, S;
    E(0, 0) = 0.01;
    // Shared by the four messages. Each names the tangent operator that the requested form would
    // need and the hybrid law does not provide, not the method that was called.
    const std::string tail = " has not be implemented for all used materials!";
    EXPECT_EQ(stopMessage([&] { law->E(0, 0, 0, 0, v, out); }), "\nThe function getCVoigtInverseOfVoxel(...)" + tail);
    EXPECT_EQ(stopMessage([&] { law->EPolarization(reference, 0, 0, 0, 0, v, out); }),
              "\nThe function getCVoigtMinusC0Inverse(...)" + tail);
    EXPECT_EQ(stopMessage([&] { law->SEigenstrain(reference, 0, 0, 0, 0, v, out); }),
              "\nThe function getDVoigtMinusD0Inverse(...)" + tail);
    EXPECT_EQ(stopMessage([&] { law->SecondPK(0, 0, 0, 0, E, S); }),
              "\nThe derivative dS/dE of the second Piola-Kirchhoff tensor S" + tail);
}

// A layer whose tangent is half its slope makes the Newton update overshoot
// by exactly the error: the iteration oscillates, ends at the pass limit, and
// the table reports the hits of the step once, when the next step is set.
TEST(MixedHybridLawTest, PassLimitHitsAreReportedOncePerLoadStep)
{
    auto eight = std::make_shared<QuadratureRule>(2);
    HybridRow row(1, {1, 2}, eight);
    row.setFractions(0, {0.5, 0.5});
    row.geometry->setNormalVector(0, 0, 0, {1, 0, 0});
    auto lying = std::make_unique<CubicLaw>(3.0, 0.0, 0.0, 0.0, 1, row.geometry.get(), eight);
    // With equal shares the residual has the slope 0.5 * 3 + 0.5 * 1 = 2 but the update divides by
    // 0.5 * 1 + 0.5 * 1 = 1, so the error is multiplied by 1 - 2 = -1 in each pass and does not
    // shrink.
    lying->pointOffset = -2.0;  // tangent 1 at point 1, slope 3
    row.table.add(std::move(lying));
    row.table.add(std::make_unique<CubicLaw>(1.0, 0.0, 0.0, 0.0, 2, row.geometry.get(), eight));
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    law->initInternalVariablesStrain({});
    VoigtVector e, s;
    e[0] = 0.01;
    // Calls the solver directly at point 1, the point where the offset gives tangent 1. The hit is
    // not counted by the law, so the warning below speaks of two evaluations and not three.
    laminate::Result r = laminate::solveLaminateStrain(*row.table.elasticLaw(1), *row.table.elasticLaw(2), 0.5, 0.5,
                                                       {1, 0, 0}, {0, 0, 0}, 1, 0, 0, 0, 0, 0, VoigtVector(), e, s);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.passes, laminate::passLimit);
    law->S(1, 0, 0, 0, e, s);
    law->S(1, 0, 0, 0, e, s);
    ::testing::internal::CaptureStdout();
    // Prints the two hits of step 0 and clears them. The second call finds none for step 1 and
    // prints nothing, so the captured text is a single line.
    row.table.setLoadStep(1);
    row.table.setLoadStep(2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: 2 laminate iterations of material mix ended at the pass limit of 1000 in load step 0\n");
}

// A hybrid law of the fraction-weighted mean tangent, for the shared part.
class MeanHybrid : public HybridElasticMaterial
{
public:
    using HybridElasticMaterial::HybridElasticMaterial;
    bool isIsotropic() const override { return false; }
    VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                 const VoigtVector& E) override
    {
        // Starts from the zero matrix that the default constructor gives, as the loop only adds.
        VoigtMatrix out;
        // The filter accepts every member it is shown; those without a share in the voxel are left
        // out by the traversal itself.
        forEachPresent(
            x, y, z, [](const DiscretizedElasticMaterial&) { return true; },
            [&](DiscretizedElasticMaterial& m) {
                out.entries() += fractionOf(m, x, y, z) * m.getCVoigtOfVoxel(q, x, y, z, Eref, E).entries();
            });
        return out;
    }
};

// Counts the forwarded calls it receives per voxel.
class CountingLaw : public CubicLaw
{
public:
    using CubicLaw::CubicLaw;
    // Answering true makes the hybrid law forward the initialisation of the strain form, although
    // this law keeps nothing but its counters.
    bool hasInternalVariablesStrain() const override { return true; }
    void initializeInternalVariablesStrain(Index, Index x, Index, Index) override { ++initialised[x]; }
    void updateLinearizationStrain(Index, Index x, Index, Index, const VoigtVector&, const VoigtVector&) override
    {
        ++linearised[x];
    }
    void updateLinearizationStress(Index, Index x, Index, Index, const VoigtVector&, const VoigtVector&) override
    {
        ++stressLinearised[x];
    }
    // Indexed by the voxel's x without a range check, so rows that use this law may have at most
    // four voxels.
    int initialised[4] = {};
    int linearised[4] = {};
    int stressLinearised[4] = {};
};

TEST(HybridLawTest, FlagsForwardingAndIncrementalEvaluation)
{
    auto eight = std::make_shared<QuadratureRule>(2);
    HybridRow row(3, {1, 2, 3}, eight);
    row.setFractions(0, {0.5, 0.5, 0.0});
    row.setFractions(1, {0.25, 0.75, 0.0});
    row.setFractions(2, {0.0, 1.0, 0.0});
    auto* counting =
        static_cast<CountingLaw*>(row.table.add(std::make_unique<CountingLaw>(2.0, 0.0, 0.0, 0.0, 1, row.geometry.get(), eight)));
    DiscretizedElasticMaterial* linear = row.isotropic(2, 10, 0.2);
    // Colour 3 lies in none of the voxels: its (rigid) answer does not count.
    auto rigid = std::make_unique<CubicLaw>(1.0, 0.0, 0.0, 0.0, 3, row.geometry.get(), eight);
    // The flag is set before the law moves into the table. If absent members counted, the hybrid
    // law would see a rigid member here.
    rigid->rigid = true;
    row.table.add(std::move(rigid));
    auto* law = static_cast<MeanHybrid*>(row.table.add(std::make_unique<MeanHybrid>(
        "mean", hybridColour, row.geometry.get(), &row.table, nullptr, eight, eight)));
    // A second hybrid law is never a member.
    row.mixed("maximum");
    row.table.prepareLaws();

    EXPECT_FALSE(law->isRigid());
    EXPECT_TRUE(law->isLinearStrain());      // both counted members answer true
    EXPECT_FALSE(law->isLinearStress());     // the cubic law does not
    EXPECT_FALSE(law->isAffineLinearStrain());
    EXPECT_TRUE(law->hasInternalVariablesStrain());
    EXPECT_TRUE(law->hasInternalVariablesStress());
    // The flag above is true through the counting member, while the hybrid law itself needs no
    // storage for this form because both counted members are linear in strain.
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(0), 0u);
    // 8 points times 12 values, six for the strain and six for the stress.
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStress(0), 96u);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelPolarization(0), 0u);
    // The isotropic member is not linear in the deformation gradient.
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelDeformationGradient(0), 144u);

    // Forwarding reaches only members with a fraction in the voxel.
    law->initializeInternalVariablesStrain(0, 2, 0, 0);
    law->initializeInternalVariablesStrain(0, 1, 0, 0);
    // The counting member has no share in voxel 2 and a share of 0.25 in voxel 1, so just the
    // second of the two calls reaches it.
    EXPECT_EQ(counting->initialised[2], 0);
    EXPECT_EQ(counting->initialised[1], 1);
    law->updateLinearizationStrain(0, 0, 0, 0, VoigtVector(), VoigtVector());
    EXPECT_EQ(counting->linearised[0], 0);  // linear in the strain form: not asked
    // The isotropic member is linear in the stress form (asking it would
    // stop the run), the cubic one is not.
    law->updateLinearizationStress(0, 1, 0, 0, VoigtVector(), VoigtVector());
    EXPECT_EQ(counting->stressLinearised[1], 1);

    // Not affine in the strain form: each evaluation continues from the
    // point's stored strain and stress with the tangent at the stored strain.
    law->initInternalVariablesStrain({});
    law->initInternalVariablesStress({});
    counting->c = 100.0;
    VoigtVector e, s;
    e << 0.1, 0, 0, 0, 0, 0;
    law->S(5, 1, 0, 0, VoigtVector(), e, s);
    // The stored strain and stress are still zero, so the first step is the tangent at zero strain
    // times e.
    const VoigtMatrix M0 = law->getCVoigtOfVoxel(5, 1, 0, 0, VoigtVector(), VoigtVector());
    EXPECT_LT((s - VoigtVector(M0.entries() * e)).norm(), 1e-14);
    VoigtVector e2 = 2 * e, s2;
    law->S(5, 1, 0, 0, VoigtVector(), e2, s2);
    // The second step runs from the stored e to 2 e, so its increment is e again, but with the
    // tangent at e: s2 = s + M1 e. Calling the law twice with the same strain would add nothing.
    const VoigtMatrix M1 = law->getCVoigtOfVoxel(5, 1, 0, 0, VoigtVector(), e);
    EXPECT_LT((s2 - (s + VoigtVector(M1.entries() * e))).norm(), 1e-14);
    EXPECT_EQ(*law->strainStore().at(5, 1, 0, 0, 0), 0.2);
    EXPECT_EQ(*law->stressStore().at(5, 1, 0, 0, 0), s2[0]);
    (void)linear;
    // The strain form's initialisation keeps the point's state, the
    // polarization form's starts it again from zero.
    law->initializeInternalVariablesStrain(5, 1, 0, 0);
    EXPECT_EQ(*law->strainStore().at(5, 1, 0, 0, 0), 0.2);
    law->initializeInternalVariablesPolarization(5, 1, 0, 0);
    EXPECT_EQ(*law->strainStore().at(5, 1, 0, 0, 0), 0.0);
    // The restart concerns the strain store; the stress of the last evaluation remains in place.
    EXPECT_EQ(*law->stressStore().at(5, 1, 0, 0, 0), s2[0]);

    // A voxel of the law without any member ends the set-up.
    row.setFractions(2, {0.0, 0.0, 0.0});
    // The message gives the first offending voxel together with the name and colour of the law, so
    // the input can be corrected.
    EXPECT_EQ(stopMessage([&] { law->prepare(); }),
              "\nThe hybrid voxel (2, 0, 0) of material mean (colour 9) holds none of the materials of the table");
}

// Linear members without thermal expansion: the law keeps no state of its
// own in the small-strain forms and answers with the mean tangent at once.
TEST(HybridLawTest, LinearMembersKeepNoStateInTheSmallStrainForms)
{
    HybridRow row(2, {1, 2});
    row.setFractions(0, {0.5, 0.5});
    row.setFractions(1, {0.25, 0.75});
    row.isotropic(1, 10, 0.2);
    row.isotropic(2, 30, 0.25);
    auto* law = static_cast<MeanHybrid*>(row.table.add(
        std::make_unique<MeanHybrid>("mean", hybridColour, row.geometry.get(), &row.table, nullptr, row.rule, row.rule)));
    row.table.prepareLaws();

    EXPECT_TRUE(law->isLinearStrain() && law->isLinearStress() && law->isLinearPolarization() &&
                law->isLinearEigenstrain() && law->isAffineLinearStrain());
    EXPECT_FALSE(law->hasInternalVariablesStrain() || law->hasInternalVariablesStress() ||
                 law->hasInternalVariablesPolarization() || law->hasInternalVariablesEigenstrain());
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(0), 0u);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStress(0), 0u);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelPolarization(0), 0u);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelEigenstrain(0), 0u);
    law->initInternalVariablesStrain({});
    law->initInternalVariablesStress({});
    law->initInternalVariablesPolarization({});
    law->initInternalVariablesEigenstrain({});
    // The four init calls above are allowed for a law without state and reserve nothing, so the
    // stores do not know the hybrid colour.
    EXPECT_FALSE(law->strainStore().hasColor(hybridColour));
    EXPECT_FALSE(law->stressStore().hasColor(hybridColour));

    // Uniaxial strain 0.1 in voxel 1: sigma_xx = (lambda + 2 mu) 0.1 and
    // sigma_yy = lambda 0.1, weighted 1/4 and 3/4; again the same answer.
    const auto lame = [](double E, double nu) {
        // Returns lambda and mu. E = 10, nu = 0.2 gives 2.7778 and 4.1667; E = 30, nu = 0.25 gives
        // 12 and 12. The expected stresses are then 2.9778 along x and 0.9694 along y.
        return std::pair{E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu))};
    };
    const auto [l1, m1] = lame(10, 0.2);
    const auto [l2, m2] = lame(30, 0.25);
    VoigtVector e, s;
    e[0] = 0.1;
    // The second pass repeats the strain, so a stress added up from call to call would show.
    for (int pass = 0; pass < 2; ++pass) {
        law->S(0, 1, 0, 0, e, s);
        EXPECT_NEAR(s[0], 0.1 * (0.25 * (l1 + 2 * m1) + 0.75 * (l2 + 2 * m2)), 1e-12) << pass;
        EXPECT_NEAR(s[1], 0.1 * (0.25 * l1 + 0.75 * l2), 1e-12) << pass;
        EXPECT_NEAR(s[3], 0.0, 1e-12) << pass;
    }
}

TEST(HybridLawTest, WithoutMembersInItsVoxelsTheLawIsLinear)
{
    HybridRow row(1, {1, 2});
    // Only the second material is present, so the cubic, rigid first one must not influence the
    // flags below.
    row.setFractions(0, {0.0, 1.0});
    auto nonlinear = std::make_unique<CubicLaw>(1.0, 5.0, 0.0, 0.0, 1, row.geometry.get(), row.rule);
    nonlinear->rigid = true;
    row.table.add(std::move(nonlinear));
    row.isotropic(2, 10, 0.2);
    MixedHybridElasticMaterial* law = row.mixed("rotatedLaminate");
    row.table.prepareLaws();
    // Only the linear member occurs: linear, not rigid, no internal variables
    // of the small-strain forms but the laminate's jump.
    EXPECT_TRUE(law->isLinearStrain() && law->isLinearStress() && law->isAffineLinearStrain());
    EXPECT_FALSE(law->isRigid());
    EXPECT_FALSE(law->hasInternalVariablesStress());
    EXPECT_TRUE(law->hasInternalVariablesStrain());
}

}  // namespace
}  // namespace tessaro::fft
