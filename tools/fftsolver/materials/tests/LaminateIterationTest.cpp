#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/LaminateIteration.h"
#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro::fft {
namespace {

using testing::CubicLaw;
using testing::makeGeometry;

std::unique_ptr<IsotropicLinearElasticMaterial> isotropic(double E, double nu)
{
    auto law = std::make_unique<IsotropicLinearElasticMaterial>();
    law->setLameParameters(E * nu / ((1 + nu) * (1 - 2 * nu)), E / (2 * (1 + nu)));
    return law;
}

VoigtVector unitStrain(int i)
{
    VoigtVector e;
    e[i] = 1.0;
    return e;
}

// The voxel stiffness the iteration realises: column i is the stress of the
// i-th unit strain.
VoigtMatrix iteratedStiffness(DiscretizedElasticMaterial& m1, DiscretizedElasticMaterial& m2, double c1,
                              const laminate::Vector3& n)
{
    VoigtMatrix C;
    for (int i = 0; i < 6; ++i) {
        VoigtVector s;
        const auto r = laminate::solveLaminateStrain(m1, m2, c1, 1 - c1, n, {0, 0, 0}, 0, 0, 0, 0, 0, 0,
                                                     VoigtVector(), unitStrain(i), s);
        EXPECT_TRUE(r.converged);
        C.entries().col(i) = s;
    }
    return C;
}

// Traction of a Voigt stress on the plane of normal n.
Eigen::Vector3d traction(const VoigtVector& s, const laminate::Vector3& n)
{
    Eigen::Matrix3d t;
    t << s[0], s[5], s[4], s[5], s[1], s[3], s[4], s[3], s[2];
    return t * Eigen::Vector3d(n[0], n[1], n[2]);
}

TEST(LaminateIterationTest, NormalIsScaledUnlessItsLengthIsOneOrZero)
{
    auto g = makeGeometry(3, 1, 1, {2, 2, 2});
    g->setMaterialTables({{0, 0}, {1, 1}}, {0, 1});
    g->setHybridTables({{2, {0, 1}}}, {2});
    g->initVolumeInformation({2}, 2);
    g->initNormalInformation({2}, 3);
    g->setNormalVector(0, 0, 0, {0, 2, 0});
    g->setNormalVector(1, 0, 0, {0.6, 0.8, 0});
    const auto halved = laminate::getNormal(*g, 0, 0, 0);
    EXPECT_EQ(halved[1], 1.0);
    EXPECT_EQ(halved[0], 0.0);
    const auto unit = laminate::getNormal(*g, 1, 0, 0);
    EXPECT_EQ(unit[0], 0.6);
    EXPECT_EQ(unit[1], 0.8);
    const auto none = laminate::getNormal(*g, 2, 0, 0);
    EXPECT_EQ(none[0] * none[0] + none[1] * none[1] + none[2] * none[2], 0.0);
}

TEST(LaminateIterationTest, SplitsKeepTheFractionWeightedMean)
{
    VoigtVector e;
    e << 0.1, -0.2, 0.3, 0.05, -0.07, 0.02;
    VoigtVector e1, e2;
    laminate::splitStrain(e, {1, 0, 0}, {0, 1, 0}, 0.25, 0.75, e1, e2);
    VoigtVector s;
    s[5] = 1.0;
    EXPECT_LT((e1 - (e + 0.75 * s)).norm(), 1e-15);
    EXPECT_LT((e2 - (e - 0.25 * s)).norm(), 1e-15);
    EXPECT_LT((0.25 * e1 + 0.75 * e2 - e).norm(), 1e-15);

    Tensor3x3 F, F1, F2;
    F << 1.1, 0.2, 0, 0, 0.9, 0.1, 0.3, 0, 1;
    laminate::splitDeformationGradient(F, {0.5, -1, 2}, {0, 0, 1}, 0.4, 0.6, F1, F2);
    EXPECT_DOUBLE_EQ(F1(1, 2), 0.1 - 0.6);
    EXPECT_DOUBLE_EQ(F2(2, 2), 1 - 0.4 * 2);
    EXPECT_EQ(F1(2, 0), F(2, 0));
    EXPECT_LT((0.4 * F1 + 0.6 * F2 - F).norm(), 1e-15);
}

TEST(LaminateIterationTest, LinearMembersGiveTheClosedFormLaminate)
{
    auto soft = isotropic(1, 0.3), stiff = isotropic(10, 0.2);
    // Half and half along x: the laminate of the 8 x 2 x 2 structure.
    const VoigtMatrix half = iteratedStiffness(*soft, *stiff, 0.5, {1, 0, 0});
    struct Entry
    {
        int i, j;
        double value;
    };
    for (const Entry& c : {Entry{0, 0, 2.401372}, Entry{0, 1, 0.814751}, Entry{1, 1, 6.034217},
                           Entry{1, 2, 1.482935}, Entry{3, 3, 2.275641}, Entry{4, 4, 0.704225},
                           Entry{5, 5, 0.704225}, Entry{2, 2, 6.034217}})
        EXPECT_NEAR(half(c.i, c.j), c.value, 1e-6) << c.i << "," << c.j;

    // 0.375 / 0.625: harmonic means of the normal and the shear moduli.
    const VoigtMatrix C = iteratedStiffness(*soft, *stiff, 0.375, {1, 0, 0});
    EXPECT_NEAR(C(0, 0), 224.0 / 75, 1e-10);
    EXPECT_NEAR(C(0, 1), 71.0 / 75, 1e-10);
    EXPECT_NEAR(C(0, 2), 71.0 / 75, 1e-10);
    EXPECT_NEAR(C(1, 1), 7.222564, 1e-6);
    EXPECT_NEAR(C(1, 2), 1.725769, 1e-6);
    EXPECT_NEAR(C(3, 3), 0.375 / 2.6 + 0.625 * 10 / 2.4, 1e-10);
    EXPECT_NEAR(C(4, 4), 8.0 / 9, 1e-10);
    EXPECT_NEAR(C(5, 5), 8.0 / 9, 1e-10);
    // The iteration and the closed-form tangent agree, for an oblique normal too.
    const double r = 1 / std::sqrt(2.0);
    for (const laminate::Vector3 n : {laminate::Vector3{1, 0, 0}, laminate::Vector3{r, r, 0}}) {
        const VoigtMatrix it = iteratedStiffness(*soft, *stiff, 0.375, n);
        const VoigtMatrix closed = laminate::laminateStiffness(soft->getCVoigt(), stiff->getCVoigt(), 0.375, 0.625, n);
        EXPECT_LT((it.entries() - closed.entries()).cwiseAbs().maxCoeff(), 1e-10);
        EXPECT_LT((it.entries() - it.entries().transpose()).cwiseAbs().maxCoeff(), 1e-10);
    }
    // The normal (1, 1, 0)/sqrt 2 turns the x laminate by 45 degrees about z:
    // C'11 = (C11 + C22 + 2 C12 + 4 C66) / 4.
    const VoigtMatrix turned = iteratedStiffness(*soft, *stiff, 0.375, {r, r, 0});
    EXPECT_NEAR(turned(0, 0), (C(0, 0) + C(1, 1) + 2 * C(0, 1) + 4 * C(5, 5)) / 4, 1e-10);
    EXPECT_NEAR(turned(2, 2), C(2, 2), 1e-10);
}

TEST(LaminateIterationTest, StopsEarlyOnExactNewtonStepsZeroStrainAndIdenticalMembers)
{
    auto soft = isotropic(1, 0.3), stiff = isotropic(10, 0.2);
    VoigtVector e;
    e << 0.01, -0.02, 0.005, 0.03, 0.0, -0.01;
    VoigtVector s;
    // Linear members: one Newton step is exact, the second pass confirms it.
    auto r = laminate::solveLaminateStrain(*soft, *stiff, 0.3, 0.7, {0, 0, 1}, {0, 0, 0}, 0, 0, 0, 0, 0, 0,
                                           VoigtVector(), e, s);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.passes, 2);
    // Started from that jump, the first pass still takes its (tiny) step and
    // the second one stops.
    const laminate::Vector3 solved = r.jump;
    r = laminate::solveLaminateStrain(*soft, *stiff, 0.3, 0.7, {0, 0, 1}, solved, 0, 0, 0, 0, 0, 0, VoigtVector(),
                                      e, s);
    EXPECT_EQ(r.passes, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(r.jump[i], solved[i], 1e-12);

    // A zero strain returns the previous jump and the layers' stress with it.
    const laminate::Vector3 prev{0.1, 0.2, -0.3};
    r = laminate::solveLaminateStrain(*soft, *stiff, 0.3, 0.7, {0, 0, 1}, prev, 0, 0, 0, 0, 0, 0, VoigtVector(),
                                      VoigtVector(), s);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.jump, prev);
    VoigtVector e1, e2, s1, s2;
    laminate::splitStrain(VoigtVector(), prev, {0, 0, 1}, 0.3, 0.7, e1, e2);
    soft->S(0, 0, 0, 0, e1, s1);
    stiff->S(0, 0, 0, 0, e2, s2);
    EXPECT_LT((s - (0.3 * s1 + 0.7 * s2)).norm(), 1e-15);

    // Identical members and a missing normal: the zero update ends the first pass.
    auto same = isotropic(1, 0.3);
    r = laminate::solveLaminateStrain(*soft, *same, 0.3, 0.7, {0, 0, 1}, {0, 0, 0}, 0, 0, 0, 0, 0, 0,
                                      VoigtVector(), e, s);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.jump, (laminate::Vector3{0, 0, 0}));
    r = laminate::solveLaminateStrain(*soft, *stiff, 0.3, 0.7, {0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 0, 0,
                                      VoigtVector(), e, s);
    EXPECT_EQ(r.passes, 1);
    EXPECT_LT((s - (0.3 * soft->getCVoigt().entries() * e + 0.7 * stiff->getCVoigt().entries() * e)).norm(),
              1e-15);

    // The deformation-gradient form at F = I stops at once with the previous jump.
    Tensor3x3 I;
    I(0, 0) = I(1, 1) = I(2, 2) = 1;
    Tensor3x3 P;
    const auto d = laminate::solveLaminateDeformationGradient(*soft, *stiff, 0.3, 0.7, {1, 0, 0}, prev, 0, 0, 0, 0,
                                                              0, 0, I, I, P);
    EXPECT_EQ(d.passes, 1);
    EXPECT_EQ(d.jump, prev);
}

TEST(LaminateIterationTest, NonlinearMembersMeetTractionContinuity)
{
    // A cubic hardening layer against a linear one, and a damaging one.
    CubicLaw cubic(2.0, 400.0);
    auto stiff = isotropic(10, 0.2);
    VoigtVector e;
    e << 0.02, -0.01, 0.015, 0.03, -0.02, 0.01;
    const double r = 1 / std::sqrt(3.0);
    const laminate::Vector3 n{r, -r, r};
    VoigtVector s;
    const auto res = laminate::solveLaminateStrain(cubic, *stiff, 0.4, 0.6, n, {0, 0, 0}, 0, 0, 0, 0, 0, 0,
                                                   VoigtVector(), e, s);
    ASSERT_TRUE(res.converged);
    EXPECT_GT(res.passes, 2);
    // Newton steps on the tangent of the current layer strains: 5 passes; a
    // tangent kept at the reference strain needs 9.
    EXPECT_LE(res.passes, 6);
    VoigtVector e1, e2, s1, s2;
    laminate::splitStrain(e, res.jump, n, 0.4, 0.6, e1, e2);
    cubic.S(0, 0, 0, 0, e1, s1);
    stiff->S(0, 0, 0, 0, e2, s2);
    // The jump stops within 1e-6 of its own size.
    EXPECT_LT((traction(s1, n) - traction(s2, n)).norm(), 1e-6 * traction(s2, n).norm());
    EXPECT_LT((0.4 * e1 + 0.6 * e2 - e).norm(), 1e-15);
    EXPECT_LT((s - (0.4 * s1 + 0.6 * s2)).norm(), 1e-12);

    // Mooney-Rivlin layers in the deformation-gradient form: equal
    // tractions P1 n = P2 n, mean gradient F.
    auto parameters = [](double E, double nu) {
        return XmlNode::parse("<P><E><value>" + std::to_string(E) + "</value></E><nu><value>" + std::to_string(nu) +
                                  "</value></nu></P>",
                              "test");
    };
    MooneyRivlinMaterial rubber("rubber", parameters(1, 0.3), 1, nullptr, nullptr, nullptr, nullptr);
    MooneyRivlinMaterial hard("hard", parameters(10, 0.2), 2, nullptr, nullptr, nullptr, nullptr);
    Tensor3x3 F, P;
    F << 1.05, 0.02, 0, 0.01, 0.97, 0.03, 0, -0.02, 1.02;
    const auto d = laminate::solveLaminateDeformationGradient(rubber, hard, 0.4, 0.6, n, {0, 0, 0}, 0, 0, 0, 0, 0,
                                                              0, F, F, P);
    ASSERT_TRUE(d.converged);
    Tensor3x3 F1, F2, P1, P2;
    laminate::splitDeformationGradient(F, d.jump, n, 0.4, 0.6, F1, F2);
    rubber.FirstPK(0, 0, 0, 0, F, F1, P1);
    hard.FirstPK(0, 0, 0, 0, F, F2, P2);
    auto pn = [&](const Tensor3x3& t) {
        return Eigen::Vector3d(t(0, 0) * n[0] + t(0, 1) * n[1] + t(0, 2) * n[2],
                               t(1, 0) * n[0] + t(1, 1) * n[1] + t(1, 2) * n[2],
                               t(2, 0) * n[0] + t(2, 1) * n[1] + t(2, 2) * n[2]);
    };
    EXPECT_LT((pn(P1) - pn(P2)).norm(), 1e-6 * pn(P2).norm());
    EXPECT_LT((0.4 * F1 + 0.6 * F2 - F).norm(), 1e-15);
    EXPECT_GT(std::sqrt(d.jump[0] * d.jump[0] + d.jump[1] * d.jump[1] + d.jump[2] * d.jump[2]), 1e-3);
}

// Heated layers are not at rest at a zero strain: the jump relaxes their
// mismatch. Layers (E 10, alpha) and (E 4) with nu 0 across x, halves: the
// hot layer takes e1 = 10 alpha dT / 14 and its partner -e1, so sigma_xx =
// -40 alpha dT / 14, and in-plane only the hot half carries -10 alpha dT.
TEST(LaminateIterationTest, HeatedLayersRelaxAtZeroStrain)
{
    const double alpha = 0.01, dT = 3;
    IsotropicLinearElasticMaterialWithThermalExpansion hot(
        "hot", XmlNode::parse("<P><E>10</E><nu>0</nu><alpha>0.01</alpha></P>", "t"), 0, nullptr, nullptr, nullptr,
        nullptr);
    auto cold = isotropic(4, 0);
    VoigtVector s;
    const auto r = laminate::solveLaminateStrain(hot, *cold, 0.5, 0.5, {1, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, dT, dT,
                                                 VoigtVector(), VoigtVector(), s);
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.jump[0], 20 * alpha * dT / 14, 1e-12);
    EXPECT_NEAR(r.jump[1], 0, 1e-12);
    EXPECT_NEAR(r.jump[2], 0, 1e-12);
    VoigtVector expected;
    expected << -40 * alpha * dT / 14, -5 * alpha * dT, -5 * alpha * dT, 0, 0, 0;
    EXPECT_LT((s - expected).norm(), 1e-12);
    // The stress is the affine laminate's: a strain adds the laminate stiffness times it.
    VoigtVector e, moved;
    e << 0.01, -0.02, 0.005, 0.03, 0.0, -0.01;
    laminate::solveLaminateStrain(hot, *cold, 0.5, 0.5, {1, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, dT, dT, VoigtVector(),
                                  e, moved);
    const VoigtMatrix C = laminate::laminateStiffness(hot.getCVoigt(), cold->getCVoigt(), 0.5, 0.5, {1, 0, 0});
    EXPECT_LT((moved - s - C.entries() * e).norm(), 1e-12);
    // The deformation-gradient form likewise leaves the identity: the
    // traction is continuous, with the small-strain jump to O((alpha dT)^2).
    Tensor3x3 I, P, F1, F2, P1, P2;
    I(0, 0) = I(1, 1) = I(2, 2) = 1;
    const auto d = laminate::solveLaminateDeformationGradient(hot, *cold, 0.5, 0.5, {1, 0, 0}, {0, 0, 0}, 0, 0, 0,
                                                              0, dT, dT, I, I, P);
    EXPECT_TRUE(d.converged);
    EXPECT_NEAR(d.jump[0], 20 * alpha * dT / 14, alpha * alpha * dT * dT);
    laminate::splitDeformationGradient(I, d.jump, {1, 0, 0}, 0.5, 0.5, F1, F2);
    hot.FirstPK(0, 0, 0, 0, dT, dT, I, F1, P1);
    cold->FirstPK(0, 0, 0, 0, dT, dT, I, F2, P2);
    // The iteration stops at a relative jump update of 1e-6.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(P1(i, 0), P2(i, 0), 1e-5 * std::fabs(P1(0, 0))) << i;
    // Unheated, the zero strain still keeps the previous jump.
    const auto still = laminate::solveLaminateStrain(hot, *cold, 0.5, 0.5, {1, 0, 0}, {0.1, 0, 0}, 0, 0, 0, 0, 0, 0,
                                                     VoigtVector(), VoigtVector(), s);
    EXPECT_EQ(still.passes, 1);
    EXPECT_EQ(still.jump, (laminate::Vector3{0.1, 0, 0}));
}

}  // namespace
}  // namespace tessaro::fft
