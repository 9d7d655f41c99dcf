/*
 * Checks heat laws that reuse the mechanical interface: F stands in for a gradient shifted by the
 * identity, and FirstPK returns the flux P = (F - I) K. K is the diagonal of the kappa values
 * turned by the voxel's angles, so the tests build a small XML fragment and a one-voxel geometry,
 * construct a law from both and compare flux and tangent with closed forms. The later tests cover
 * the capability queries, the output of the small-strain form and the creation of the laws from a
 * material deck.
 */
#include "tools/fftsolver/materials/ElasticHeatLaws.h"

#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tessaro::fft {
namespace {

const double pi = std::acos(-1.0);

XmlNode kappas(const std::string& body)
{
    return XmlNode::parse("<P>" + body + "</P>", "t");
}

// std::to_string writes six decimals, so k(1, 2) gives a value of 2.000000, while a conductivity
// below 5e-7 would reach the law as zero.
std::string k(int i, double value)
{
    return "<kappa" + std::to_string(i) + "><value>" + std::to_string(value) + "</value></kappa" +
           std::to_string(i) + ">";
}

Tensor3x3 someF()
{
    Tensor3x3 f;
    f << 1.1, 0.2, -0.3, 0.05, 0.9, 0.4, -0.2, 0.1, 1.3;
    return f;
}

// P = (F - I) K, row by row.
Tensor3x3 expectedP(const Tensor3x3& F, const Matrix3x3& K)
{
    Tensor3x3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int l = 0; l < 3; ++l)
                s += (F(i, l) - (i == l ? 1.0 : 0.0)) * K(l, j);
            p(i, j) = s;
        }
    return p;
}

// A one-voxel geometry of colour 1 with the given orientation angles.
std::unique_ptr<StaticGeometry> oriented(const std::vector<double>& angles)
{
    // The laws get only the raw pointer, so the tests hold the geometry in a local declared before
    // the law. Without angles the image is left as makeGeometry made it; otherwise it has one
    // component per angle.
    auto g = testing::makeGeometry(1, 1, 1, {1});
    if (!angles.empty()) {
        EulerAnglesImage& image = g->eulerAnglesImage();
        image.resize(angles.size(), 1, 1, 1);
        image.setSlab(0, 1);
        for (std::size_t c = 0; c < angles.size(); ++c)
            image.at(c, 0, 0, 0) = angles[c];
    }
    return g;
}

TEST(ElasticHeatLawsTest, FluxIsTheGradientTimesTheTurnedConductivity)
{
    const Tensor3x3 F = someF();
    Tensor3x3 P;
    Matrix9x9 tangent;

    // Equal conductivities: P = k (F - I) whatever the angles; tangent k on the diagonal.
    auto turned = oriented({0.3, 1.1, -0.7});
    OrthotropicElasticHeatMaterial equal("o", kappas(k(1, 2) + k(2, 2) + k(3, 2)), 1, turned.get(), nullptr, nullptr,
                                         nullptr);
    equal.FirstPK(0, 0, 0, 0, F, P);
    EXPECT_LT((P - 2.0 * (F - Tensor3x3::identity())).norm(), 1e-15);
    equal.dPdF(0, 0, 0, 0, F, F, tangent);
    EXPECT_EQ(tangent, Matrix9x9((2.0 * Eigen::Matrix<double, 9, 9>::Identity()).eval()));

    // (1, 2, 3) without angles: P = (F - I) diag(1, 2, 3).
    auto plain = oriented({});
    OrthotropicElasticHeatMaterial ortho("o", kappas(k(1, 1) + k(2, 2) + k(3, 3)), 1, plain.get(), nullptr, nullptr,
                                         nullptr);
    Matrix3x3 d = Matrix3x3::Zero();
    d.diagonal() << 1, 2, 3;
    // The order of the product shows here: P(0, 1) = 0.2 * 2 = 0.4, whereas K (F - I) would give
    // 0.2 * 1.
    ortho.FirstPK(0, 0, 0, 0, F, P);
    EXPECT_LT((P - expectedP(F, d)).norm(), 1e-15);

    // Transversely isotropic (2, 1) turned to y by b = pi/2: K = diag(1, 2, 1).
    auto toY = oriented({0.0, pi / 2});
    TransversalIsotropicElasticHeatMaterial ti("t", kappas(k(1, 2) + k(2, 1)), 1, toY.get(), nullptr, nullptr,
                                               nullptr);
    // The quarter turn takes the axis of kappa1 from x to y. The computed cosine of pi / 2 is
    // about 6e-17, not zero, hence a tolerance.
    const Matrix3x3 K = ti.conductivityOfVoxel(0, 0, 0);
    Matrix3x3 alongY = Matrix3x3::Zero();
    alongY.diagonal() << 1, 2, 1;
    EXPECT_LT((K - alongY).cwiseAbs().maxCoeff(), 1e-15);
    ti.FirstPK(0, 0, 0, 0, 0.7, 0.9, F, F, P);  // thermal and committed forms drop their extras
    EXPECT_LT((P - expectedP(F, alongY)).norm(), 1e-15);
    ti.dPdF(0, 0, 0, 0, 0.5, 0.5, F, F, tangent);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 9; ++j)
            for (int l = 0; l < 9; ++l) {
                // Component (row, column) sits at 3 * row + column, and a row of P depends only on
                // the same row of F, so the tangent is K repeated in three diagonal blocks. For j
                // = 4, l = 4 gives alongY(1, 1) = 2 and l = 1 gives 0. Each j is checked once, in
                // the pass with i = j / 3.
                const bool inBlock = j / 3 == i && l / 3 == i;
                if (j / 3 == i) {
                    EXPECT_NEAR(tangent(j, l), inBlock ? alongY(j % 3, l % 3) : 0.0, 1e-15);
                }
            }
    // The tangent is the derivative of the linear map: P(F + dF) - P(F) = tangent dF.
    Tensor3x3 dF;
    // P is affine in F, so the difference matches the tangent up to rounding and the step need not
    // be small.
    dF << 0.01, -0.02, 0.03, 0.0, 0.02, 0.01, -0.01, 0.0, 0.04;
    Tensor3x3 P2;
    auto general = oriented({0.4, 0.9, 1.3});
    OrthotropicElasticHeatMaterial anyAxes("o", kappas(k(1, 1) + k(2, 4) + k(3, 9)), 1, general.get(), nullptr,
                                           nullptr, nullptr);
    anyAxes.FirstPK(0, 0, 0, 0, F, P);
    Tensor3x3 Fd = F;
    Fd += dF;
    anyAxes.FirstPK(0, 0, 0, 0, Fd, P2);
    anyAxes.dPdF(0, 0, 0, 0, F, F, tangent);
    EXPECT_LT((P2 - P - Tensor3x3((tangent * dF).eval())).norm(), 1e-14);
    // ... and K stays symmetric with the trace and eigenvalues of D.
    const Matrix3x3 Kg = anyAxes.conductivityOfVoxel(0, 0, 0);
    EXPECT_LT((Kg - Kg.transpose()).cwiseAbs().maxCoeff(), 1e-14);
    // A rotation keeps 1 + 4 + 9 = 14 and 1 * 4 * 9 = 36.
    EXPECT_NEAR(Kg.trace(), 14.0, 1e-13);
    EXPECT_NEAR(Kg.determinant(), 36.0, 1e-12);

    // F = I: no flux.
    anyAxes.FirstPK(0, 0, 0, 0, Tensor3x3::identity(), P);
    EXPECT_EQ(P.norm(), 0.0);
}

TEST(ElasticHeatLawsTest, EqualTransverseConductivitiesIgnoreTheThirdAngle)
{
    const Tensor3x3 F = someF();
    auto two = oriented({0.4, 0.9});
    auto three = oriented({0.4, 0.9, 1.7});
    // With kappa2 = kappa3 the conductivity is I + 4 n n^T for the turned axis n, and the third
    // angle only spins the material about n. The fluxes are compared exactly, so all three laws
    // must agree to the last bit.
    const XmlNode p = kappas(k(1, 5) + k(2, 1) + k(3, 1));
    OrthotropicElasticHeatMaterial a("o", p, 1, two.get(), nullptr, nullptr, nullptr);
    OrthotropicElasticHeatMaterial b("o", p, 1, three.get(), nullptr, nullptr, nullptr);
    TransversalIsotropicElasticHeatMaterial c("t", kappas(k(1, 5) + k(2, 1)), 1, three.get(), nullptr, nullptr,
                                              nullptr);
    Tensor3x3 pa, pb, pc;
    a.FirstPK(0, 0, 0, 0, F, pa);
    b.FirstPK(0, 0, 0, 0, F, pb);
    c.FirstPK(0, 0, 0, 0, F, pc);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(pa, pc);
}

TEST(ElasticHeatLawsTest, CapabilityAnswers)
{
    ::testing::internal::CaptureStderr();
    // The constructor itself reports the absent kappa3, so the capture has to start before it. The
    // value then stays 0, which makes the law soft.
    OrthotropicElasticHeatMaterial missing("o", kappas(k(1, 1) + k(2, 1)), 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter kappa3\n");
    EXPECT_EQ(missing.kappa3(), 0.0);
    EXPECT_TRUE(missing.isSoft());
    TransversalIsotropicElasticHeatMaterial ti("t", kappas(k(1, 2) + k(2, 1)), 1, nullptr, nullptr, nullptr, nullptr);
    // The casts give the braced list one element type, as the two laws are different classes.
    for (const ElasticHeatMaterial* law : {static_cast<const ElasticHeatMaterial*>(&missing),
                                           static_cast<const ElasticHeatMaterial*>(&ti)}) {
        EXPECT_TRUE(law->isHeatLaw());
        EXPECT_TRUE(law->isLinearElastic());
        EXPECT_TRUE(law->allowsLargeDeformations());
        EXPECT_FALSE(law->allowsSmallDeformations());
        // Affine but not linear: F = 0 gives P = -K, not zero.
        EXPECT_FALSE(law->isLinearDeformationGradient());
        EXPECT_TRUE(law->isAffineLinearDeformationGradient());
        EXPECT_TRUE(law->isLinearStrain());
        EXPECT_FALSE(law->isIncompressible());
        EXPECT_FALSE(law->isRigid());
    }
    EXPECT_TRUE(ti.isAnisotropic());
    EXPECT_TRUE(ti.isTransversalIsotropic());
    EXPECT_FALSE(ti.isSoft());
    EXPECT_EQ(ti.getCVoigtOfVoxel(0, 0, 0, 0).entries().norm(), 0.0);
    EXPECT_EQ(ti.getCVoigtInverseOfVoxel(0, 0, 0, 0).entries().norm(), 0.0);
    // The small-strain forms leave the output as given.
    VoigtVector out;
    // Filled with nonzero values so that a form writing zeros would be noticed; callers cannot
    // count on S to clear the output.
    out << 1, 2, 3, 4, 5, 6;
    const VoigtVector before = out;
    ti.S(0, 0, 0, 0, VoigtVector(before), out);
    EXPECT_EQ(out, before);
}

TEST(ElasticHeatLawsTest, TheTableBuildsTheConductorsForTheirWords)
{
    const KeyWordsTessaro keywords;
    const XmlNode deck = XmlNode::parse(
        "<kestrane><input><MaterialData><Material>"
        "<Material><MaterNumber>1</MaterNumber><Type>LHTI</Type><MaterialParameters>" +
            k(1, 2) + k(2, 1) +
            "</MaterialParameters></Material>"
            "<Material><MaterNumber>2</MaterNumber><Type></Type><MaterialParameters>" +
            k(1, 1) + k(2, 2) + k(3, 3) +
            "</MaterialParameters></Material></Material></MaterialData></input></kestrane>",
        "deck.xml");
    const MaterialElasticVector table("deck.xml", deck, nullptr, nullptr, keywords, nullptr, nullptr, "");
    // A null table entry also casts to null, so this checks both that the law exists and that it
    // has the right class.
    EXPECT_NE(dynamic_cast<const TransversalIsotropicElasticHeatMaterial*>(table.elasticLaw(1)), nullptr);
    const auto* ortho = dynamic_cast<const OrthotropicElasticHeatMaterial*>(table.elasticLaw(2));
    ASSERT_NE(ortho, nullptr);
    // Shows that the second entry's own parameters reached its law, since the first has no kappa3.
    EXPECT_EQ(ortho->kappa3(), 3.0);
}

}  // namespace
}  // namespace tessaro::fft
