#include "tools/fftsolver/materials/HeatLaws.h"

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace tessaro::fft {
namespace {

Point3 v(double a, double b, double c)
{
    Point3 p;
    p << a, b, c;
    return p;
}

XmlNode node(const std::string& body)
{
    return XmlNode::parse("<P>" + body + "</P>", "t");
}

TEST(HeatLawsTest, IsotropicConductorAnswersEveryQuestionWithItsScalar)
{
    const IsotropicLinearHeatMaterial law("k", node("<kappa>2</kappa>"), 1, nullptr, nullptr, nullptr, nullptr);
    QVector f;
    law.Q(0, 0, 0, 0, v(1, 2, 3), f);
    EXPECT_EQ(f, v(2, 4, 6));
    TVector g;
    law.T(0, 0, 0, 0, v(1, 2, 3), g);
    EXPECT_EQ(g, v(0.5, 1, 1.5));
    // The forms without a position give the same.
    law.Q(v(1, 2, 3), f);
    EXPECT_EQ(f, v(2, 4, 6));
    law.T(v(1, 2, 3), g);
    EXPECT_EQ(g, v(0.5, 1, 1.5));
    EXPECT_EQ(law.getMatrixAverageFlux(), 2.0 * Matrix3x3(Matrix3x3::Identity()));
    EXPECT_EQ(law.getMatrixInverseMinEigengradient(), 0.5 * Matrix3x3(Matrix3x3::Identity()));
    double lo = 0, hi = 0;
    law.getMinMaxEigenvalueGradient(0, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 2.0);
    EXPECT_DOUBLE_EQ(hi, 2.0);
    law.getMinMaxEigenvalueFlux(0, lo, hi);
    EXPECT_DOUBLE_EQ(hi, 0.5);
    EXPECT_FALSE(law.isAnisotropic());

    // Polarization and eigengradient solves against a reference of kappa 1.
    const IsotropicLinearHeatMaterial reference(1.0);
    law.gradientFromPolarization(reference, 0, 0, 0, 0, v(1, 2, 3), g);  // (2 - 1) g = p
    EXPECT_EQ(g, v(1, 2, 3));
    law.fluxFromEigengradient(reference, 0, 0, 0, 0, v(1, 1, 1), f);  // (1/2 - 1) f = e
    EXPECT_EQ(f, v(-2, -2, -2));
}

TEST(HeatLawsTest, TransversalConductorTurnsItsAxisAndAverages)
{
    // Two voxels: the first unturned, the second with its axis along y.
    auto g = testing::makeGeometry(2, 1, 1, {1, 1});
    EulerAnglesImage& angles = g->eulerAnglesImage();
    angles.resize(2, 2, 1, 1);
    angles.setSlab(0, 2);
    angles.at(0, 0, 0, 0) = 0.0;
    angles.at(1, 0, 0, 0) = 0.0;
    angles.at(0, 1, 0, 0) = 0.0;
    angles.at(1, 1, 0, 0) = std::acos(-1.0) / 2;
    const TransversalIsotropicLinearHeatMaterial law("t", node("<kappa1>1</kappa1><kappa2>4</kappa2>"), 1, g.get(),
                                                     nullptr, nullptr, nullptr);
    const Matrix3x3 k0 = law.getMatrixOfVoxel(0, 0, 0, 0), k1 = law.getMatrixOfVoxel(0, 1, 0, 0);
    EXPECT_NEAR(k0(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(k1(0, 0), 4.0, 1e-14);
    EXPECT_NEAR(k1(1, 1), 1.0, 1e-14);
    EXPECT_NEAR(k1(2, 2), 4.0, 1e-14);
    const Matrix3x3 mean = law.getMatrixAverageGradient();
    EXPECT_NEAR(mean(0, 0), 2.5, 1e-14);
    EXPECT_NEAR(mean(1, 1), 2.5, 1e-14);
    EXPECT_NEAR(law.getMatrixInverseAverageFlux()(2, 2), 0.25, 1e-14);
    EXPECT_EQ(law.getMatrixInverseMax(), Matrix3x3(Matrix3x3::Identity()));  // the smaller conductivity
    QVector f;
    law.Q(0, 1, 0, 0, v(0, 1, 0), f);
    EXPECT_NEAR(f[1], 1.0, 1e-14);
    EXPECT_TRUE(law.isAnisotropic());
    // Without angles the axis stays x.
    auto plain = testing::makeGeometry(1, 1, 1, {1});
    const TransversalIsotropicLinearHeatMaterial unturned("t", node("<kappa1>1</kappa1><kappa2>4</kappa2>"), 1,
                                                          plain.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(unturned.getMatrixOfVoxel(0, 0, 0, 0).diagonal(), v(1, 4, 4));
    // One angle component is the turn about x, which leaves the x axis alone.
    auto oneAngle = testing::makeGeometry(1, 1, 1, {1});
    EulerAnglesImage& single = oneAngle->eulerAnglesImage();
    single.resize(1, 1, 1, 1);
    single.setSlab(0, 1);
    single.at(0, 0, 0, 0) = 0.9;
    const TransversalIsotropicLinearHeatMaterial aboutX("t", node("<kappa1>1</kappa1><kappa2>4</kappa2>"), 1,
                                                        oneAngle.get(), nullptr, nullptr, nullptr);
    const Matrix3x3 kx = aboutX.getMatrixOfVoxel(0, 0, 0, 0);
    EXPECT_LT((kx - Matrix3x3(Eigen::Matrix3d(v(1, 4, 4).asDiagonal()))).cwiseAbs().maxCoeff(), 1e-14);

    // Both angles at once: K = kappa2 I + (kappa1 - kappa2) n n^T with the
    // axis n = (cos b, sin b cos a, sin b sin a).
    auto turnedGrid = testing::makeGeometry(1, 1, 1, {1});
    EulerAnglesImage& both = turnedGrid->eulerAnglesImage();
    both.resize(2, 1, 1, 1);
    both.setSlab(0, 1);
    const double a = 0.3, b = 0.7;
    both.at(0, 0, 0, 0) = a;
    both.at(1, 0, 0, 0) = b;
    const TransversalIsotropicLinearHeatMaterial oblique("t", node("<kappa1>1</kappa1><kappa2>4</kappa2>"), 1,
                                                         turnedGrid.get(), nullptr, nullptr, nullptr);
    const Point3 n = v(std::cos(b), std::sin(b) * std::cos(a), std::sin(b) * std::sin(a));
    const Matrix3x3 expected = 4.0 * Matrix3x3(Matrix3x3::Identity()) + (1.0 - 4.0) * Matrix3x3(n * n.transpose());
    const Matrix3x3 expectedInverse =
        0.25 * Matrix3x3(Matrix3x3::Identity()) + (1.0 - 0.25) * Matrix3x3(n * n.transpose());
    EXPECT_LT((oblique.getMatrixOfVoxel(0, 0, 0, 0) - expected).cwiseAbs().maxCoeff(), 1e-14);
    EXPECT_LT((oblique.getMatrixInverseOfVoxel(0, 0, 0, 0) - expectedInverse).cwiseAbs().maxCoeff(), 1e-14);
}

TEST(HeatLawsTest, IsolatorAndPerfectConductorRefuseWhatTheyCannotGive)
{
    const IsolatingMaterial isolator("i", 1, nullptr, nullptr, nullptr, nullptr);
    QVector f = v(1, 1, 1);
    isolator.Q(0, 0, 0, 0, v(1, 2, 3), f);
    EXPECT_EQ(f, QVector::Zero().eval());
    EXPECT_EQ(isolator.getMatrixOfVoxel(0, 0, 0, 0), Matrix3x3::Zero().eval());
    EXPECT_TRUE(isolator.isIsolating());
    EXPECT_FALSE(isolator.isPerfectConducting());
    // Made as the table makes it, from its (unread) parameter block.
    const PerfectConductingMaterial conductor("p", node("<kappa>5</kappa>"), 1, nullptr, nullptr, nullptr, nullptr);
    TVector g = v(1, 1, 1);
    conductor.T(0, 0, 0, 0, v(1, 2, 3), g);
    EXPECT_EQ(g, TVector::Zero().eval());
    g = v(1, 1, 1);
    const IsotropicLinearHeatMaterial reference(2.0);
    conductor.gradientFromPolarization(reference, 0, 0, 0, 0, v(1, 2, 3), g);
    EXPECT_EQ(g, TVector::Zero().eval());
    conductor.fluxFromEigengradient(reference, 0, 0, 0, 0, v(1, 0, 0), f);
    EXPECT_NEAR(f[0], -2.0, 1e-15);
    EXPECT_EQ(conductor.getMatrixInverseAverageFlux(), Matrix3x3::Zero().eval());

    const struct
    {
        std::function<void()> call;
        const char* text;
    } refusals[] = {
        {[&] { isolator.getMatrixInverseAverageFlux(); },
         "It is not allowed to call the function IsolatingMaterial::getMatrixInverseOfVoxel\\(\\)"},
        {[&] {
             TVector t;
             isolator.T(0, 0, 0, 0, QVector(), t);
         },
         "It is not allowed to call the function IsolatingMaterial::T\\(QVector,TVector\\)"},
        {[&] { isolator.getMatrixInverseMin(); },
         "It is not allowed to call the function IsolatingMaterial::getMatrixInverseMin\\(\\)"},
        {[&] {
             QVector q;
             conductor.Q(0, 0, 0, 0, TVector(), q);
         },
         "It is not allowed to call the function PerfectConductingMaterial::Q\\(TVector,QVector\\)"},
        {[&] { conductor.getMatrixAverageGradient(); },
         "It is not allowed to call the function PerfectConductingMaterial::getMatrixOfVoxel\\(\\)"},
        {[&] { conductor.getMatrixMaxFlux(); },
         "It is not allowed to call the function PerfectConductingMaterial::getMatrixMax\\(\\)"},
    };
    for (const auto& r : refusals)
        EXPECT_FATAL_EXIT(r.call(), r.text);
    // The perfect conductor's refusal follows an empty line, as the other
    // solver laws' do; the isolator's stands alone.
    EXPECT_EQ(testing::stopMessage([&] {
                  QVector q;
                  conductor.Q(0, 0, 0, 0, TVector(), q);
              }),
              "\nIt is not allowed to call the function PerfectConductingMaterial::Q(TVector,QVector)");
    EXPECT_EQ(testing::stopMessage([&] { conductor.getMatrixMin(); }),
              "\nIt is not allowed to call the function PerfectConductingMaterial::getMatrixMin()");
    EXPECT_EQ(testing::stopMessage([&] { isolator.getMatrixInverseMax(); }),
              "It is not allowed to call the function IsolatingMaterial::getMatrixInverseMax()");
}

// An isotropic conductivity that varies with the point and the voxel,
// averaged by the interface's own means; optionally a perfect conductor or
// an isolator by its flags alone. It counts the voxel matrices asked for.
class VaryingConductor : public IsotropicLinearHeatMaterial
{
public:
    VaryingConductor(Geometry* geometry, RulePtr rule, bool perfect = false, bool isolating = false)
        : IsotropicLinearHeatMaterial("v", node("<kappa>1</kappa>"), 1, geometry, nullptr, rule, rule)
        , m_perfect(perfect)
        , m_isolating(isolating)
    {
    }
    bool isIsolating() const override { return m_isolating; }
    bool isPerfectConducting() const override { return m_perfect; }
    Matrix3x3 getMatrixOfVoxel(Index q, Index x, Index y, Index) const override
    {
        ++visits;
        return double(1 + x + 4 * y + 10 * q) * Matrix3x3(Matrix3x3::Identity());
    }
    Matrix3x3 getMatrixInverseOfVoxel(Index q, Index x, Index y, Index z) const override
    {
        return getMatrixOfVoxel(q, x, y, z).inverse();
    }
    mutable std::atomic<int> visits{0};

private:
    bool m_perfect;
    bool m_isolating;
};

// The means of the interface weigh every point of the rule without
// renormalising the weights, over the law's colour in the process's slab,
// and divide by the colour's voxel count; a perfect conductor's means of K
// and an isolator's means of K^-1 are zero without a voxel visited.
TEST(HeatLawsTest, InterfaceMeansWeighTheLawsOwnVoxelsOfTheSlab)
{
    // Planes x = 1 and 2 of 3 are this process's; (2, 0) has another colour.
    auto g = testing::makeGeometry(1, 1, 1, {1});
    g->realVoxelImage().setSizeAndSlab(3, 1, 3, 2, 1);
    g->setColor(1, 0, 0, 1);
    g->setColor(1, 1, 0, 1);
    g->setColor(2, 0, 0, 2);
    g->setColor(2, 1, 0, 1);
    g->realVoxelImage().updateColorStatistics();
    auto rule = std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                                 std::vector<double>{0.5, 0.5}, std::vector<double>{0.25, 0.5});
    // k = 1 + x + 4 y + 10 q at (1, 0), (1, 1), (2, 1), weights 0.25 and 0.5.
    const VaryingConductor law(g.get(), rule);
    const double mean = 8.75;
    const double meanOfInverse = 0.10156979458450045;
    const Matrix3x3 identity = Matrix3x3::Identity();
    const struct
    {
        const char* name;
        std::function<Matrix3x3()> average;
        double expected;
    } cases[] = {
        {"mean of K", [&] { return law.DiscretizedHeatMaterial::getMatrixAverageGradient(); }, mean},
        {"mean of the inverse of K",
         [&] { return law.DiscretizedHeatMaterial::getMatrixInverseAverageGradient(); }, meanOfInverse},
        {"mean of K^-1", [&] { return law.DiscretizedHeatMaterial::getMatrixInverseAverageFlux(); }, meanOfInverse},
        {"mean of the inverse of K^-1", [&] { return law.DiscretizedHeatMaterial::getMatrixAverageFlux(); }, mean},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix3x3 average = c.average();
        EXPECT_LT((average - c.expected * identity).cwiseAbs().maxCoeff(), 1e-14);
    }

    const VaryingConductor perfect(g.get(), rule, true, false);
    const VaryingConductor isolator(g.get(), rule, false, true);
    EXPECT_EQ(perfect.DiscretizedHeatMaterial::getMatrixAverageGradient(), Matrix3x3::Zero().eval());
    EXPECT_EQ(perfect.DiscretizedHeatMaterial::getMatrixAverageFlux(), Matrix3x3::Zero().eval());
    EXPECT_EQ(isolator.DiscretizedHeatMaterial::getMatrixInverseAverageGradient(), Matrix3x3::Zero().eval());
    EXPECT_EQ(isolator.DiscretizedHeatMaterial::getMatrixInverseAverageFlux(), Matrix3x3::Zero().eval());
    EXPECT_EQ(perfect.visits + isolator.visits, 0);

    // A rule without points adds nothing for any voxel.
    const VaryingConductor pointless(g.get(), std::make_shared<QuadratureRule>(std::vector<double>{},
                                                                              std::vector<double>{},
                                                                              std::vector<double>{},
                                                                              std::vector<double>{}));
    EXPECT_EQ(pointless.DiscretizedHeatMaterial::getMatrixAverageGradient(), Matrix3x3::Zero().eval());
    EXPECT_EQ(pointless.DiscretizedHeatMaterial::getMatrixAverageFlux(), Matrix3x3::Zero().eval());
    EXPECT_EQ(pointless.visits, 0);
}

// A conductor that calls itself not isotropic and leaves the anisotropy
// question to the interface.
class NotIsotropicConductor : public IsotropicLinearHeatMaterial
{
public:
    using IsotropicLinearHeatMaterial::IsotropicLinearHeatMaterial;
    bool isIsotropic() const override { return false; }
};

// Laws made without arguments hold two rules of their own, each the voxel
// centre with weight 1; the anisotropy flag negates the isotropy flag.
TEST(HeatLawsTest, DefaultLawsOwnTheirRulesAndAnisotropyNegatesIsotropy)
{
    const IsotropicLinearHeatMaterial first;
    const NotIsotropicConductor second;
    const DiscretizedMaterial::RulePtr* rules[] = {&first.quadratureRule(), &first.secondQuadratureRule(),
                                                   &second.quadratureRule(), &second.secondQuadratureRule()};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const DiscretizedMaterial::RulePtr& rule = *rules[i];
        ASSERT_TRUE(rule);
        // Held by this law alone, not by the other pointer or the other law.
        EXPECT_EQ(rule.use_count(), 1);
        ASSERT_EQ(rule->pointCount, 1u);
        EXPECT_EQ(rule->x[0], 0.5);
        EXPECT_EQ(rule->y[0], 0.5);
        EXPECT_EQ(rule->z[0], 0.5);
        EXPECT_EQ(rule->weights[0], 1.0);
    }
    EXPECT_EQ(first.colour(), 0);
    EXPECT_TRUE(first.name().empty());
    EXPECT_EQ(first.geometry(), nullptr);
    EXPECT_FALSE(first.isAnisotropic());
    EXPECT_TRUE(second.isAnisotropic());
}

}  // namespace
}  // namespace tessaro::fft
