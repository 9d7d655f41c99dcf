/*
 * Checks the linear laws (isotropic, orthotropic, soft, rigid and an incompressible fluid) against
 * closed formulas and small hand-worked numbers. Laws are built either from a parameter node,
 * which runs the reading and refusal of constants, or straight from Lame parameters through a
 * small subclass. Many tests pair a law with a second one as reference and put the returned strain
 * or stress back into the polarization or eigenstrain equation. Operations that a soft or rigid
 * phase cannot answer are expected to stop the run with a message naming them.
 */
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/materials/FluidMaterials.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <functional>

namespace tessaro::fft {
namespace {

using testing::stopMessage;
using Matrix6 = Eigen::Matrix<double, 6, 6>;

// Takes at most six values, as nothing checks the index; a shorter list leaves the remaining
// entries as the default constructor set them. Shear strains are engineering strains, and the last
// entry is the 12 shear.
VoigtVector voigt(std::initializer_list<double> v)
{
    VoigtVector out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

// The added root lets a test pass several sibling elements, or an empty string for a material
// without parameters.
XmlNode parameters(const std::string& xml)
{
    return XmlNode::parse("<MaterParams>" + xml + "</MaterParams>", "test");
}

// Skips the parameter node, so lambda and mu are exactly the numbers given and can be chosen to
// make results exact in binary.
struct Isotropic : IsotropicLinearElasticMaterial
{
    Isotropic(double lambda, double mu) { setLameParameters(lambda, mu); }
};

std::unique_ptr<IsotropicLinearElasticMaterial> fromFile(double e, double nu)
{
    // std::to_string writes six decimals: 0.3 becomes 0.300000, but 0.5000001 would become
    // 0.500000. Values that need more digits have to be passed as text.
    return std::make_unique<IsotropicLinearElasticMaterial>(
        "steel", parameters("<E><value>" + std::to_string(e) + "</value></E><nu><value>" + std::to_string(nu) +
                            "</value></nu>"),
        1, nullptr, nullptr, nullptr, nullptr);
}

TEST(IsotropicLinearElasticMaterialTest, ReadsYoungsModulusAndPoissonsRatio)
{
    const auto law = fromFile(210000.0, 0.3);
    // lambda = E nu / ((1 + nu)(1 - 2 nu)) = 63000 / 0.52 and mu = E / (2 (1 + nu)) = 210000 /
    // 2.6. The unit strain below then gives lambda + 2 mu = 282692.3 along its own axis and lambda
    // across it.
    EXPECT_NEAR(law->getLambda(), 121153.84615384615, 1e-8);
    EXPECT_NEAR(law->getMu(), 80769.230769230766, 1e-8);
    VoigtVector s;
    law->S(0, 0, 0, 0, voigt({1, 0, 0, 0, 0, 0}), s);
    EXPECT_NEAR(s[0], 282692.30769230769, 1e-7);
    EXPECT_NEAR(s[1], 121153.84615384615, 1e-7);
    EXPECT_NEAR(s[2], 121153.84615384615, 1e-7);
    EXPECT_EQ(s[3], 0.0);
    // Shear takes mu per engineering strain.
    law->S(0, 0, 0, 0, voigt({0, 0, 0, 0, 2, 0}), s);
    EXPECT_NEAR(s[4], 2 * 80769.230769230766, 1e-7);
    // Stiffness and compliance are inverse.
    EXPECT_TRUE((law->getCVoigt().entries() * law->getCVoigtInverse().entries()).isIdentity(1e-12));
    VoigtVector e;
    // s still holds the shear stress from the call above, so the compliance has to lead back to
    // the engineering strain 2.
    law->E(0, 0, 0, 0, s, e);
    EXPECT_TRUE(e.isApprox(voigt({0, 0, 0, 0, 2, 0}), 1e-12));

    // A missing parameter reads as 0: a soft law.
    IsotropicLinearElasticMaterial empty("void", parameters(""), 2, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(empty.isSoft());
    EXPECT_FALSE(law->isSoft());
    // At nu = 0.5 the factor 1 - 2 nu is 0 and lambda has no finite value, yet the law is built
    // and reports itself incompressible.
    EXPECT_TRUE(fromFile(1.0, 0.5)->isIncompressible());
    EXPECT_TRUE(IncompressibleFluid("water", parameters("<eta><value>1</value></eta>"), 3, nullptr, nullptr, nullptr,
                                    nullptr)
                    .isIncompressible());
}

// Only a positive-definite law is built: the refusal names the material,
// its colour and the text; Young's modulus 0 is the phase without stiffness,
// Poisson's ratio 0.5 the incompressible phase.
TEST(IsotropicLinearElasticMaterialTest, ConstantsOfALawThatIsNotPositiveDefiniteAreRefused)
{
    // The constants stay text so that nan, inf and an overflowing 1e999 reach the reader as a file
    // would hold them. The bounds on nu come from the moduli: at -1 the divisor 1 + nu of mu is 0,
    // and at 0.7 the factor 1 - 2 nu = -0.4 makes the bulk modulus negative.
    const struct {
        const char* e;
        const char* nu;
        const char* message;  // "" when the law is built
    } cases[] = {
        {"1", "0.3", ""},
        {"0", "0.3", ""},
        {"1", "-0.99", ""},
        {"-1", "0.3", "The material steel (colour 1) has Young's modulus (E) '-1', expected a finite number of at "
                      "least 0 (0: a phase without stiffness): only such a law is positive definite"},
        {"nan", "0.3", "Young's modulus (E) 'nan'"},
        {"1e999", "0.3", "Young's modulus (E) '1e999'"},
        {"1", "0.5", ""},
        {"1", "0.7", "The material steel (colour 1) has Poisson's ratio (nu) '0.7', expected a number above -1 and "
                     "at most 0.5 (0.5: an incompressible phase): only such a law is positive definite"},
        {"1", "0.5000001", "Poisson's ratio (nu) '0.5000001'"},
        {"1", "-1", "Poisson's ratio (nu) '-1'"},
        {"1", "-3", "Poisson's ratio (nu) '-3'"},
        {"1", "nan", "Poisson's ratio (nu) 'nan'"},
        {"1", "inf", "Poisson's ratio (nu) 'inf'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.e) + " " + c.nu);
        const std::string message = stopMessage([&] {
            IsotropicLinearElasticMaterial("steel",
                                           parameters(std::string("<E><value>") + c.e + "</value></E><nu><value>" +
                                                      c.nu + "</value></nu>"),
                                           1, nullptr, nullptr, nullptr, nullptr);
        });
        // An empty text marks a law that must be built. It needs its own comparison, because
        // find("") succeeds in every string and would accept a refusal. The other texts may be
        // just a part of the message.
        if (*c.message)
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        else
            EXPECT_EQ(message, "");
    }
}

TEST(IsotropicLinearElasticMaterialTest, LameParametersGiveTheEngineeringConstants)
{
    // E = mu (3 lambda + 2 mu) / (lambda + mu) = 2 and nu = lambda / (2 (lambda + mu)) = 0. These
    // numbers have no rounding error, which permits EXPECT_EQ.
    Isotropic law(0.0, 1.0);
    EXPECT_EQ(law.getE(), 2.0);
    EXPECT_EQ(law.getNu(), 0.0);
    EXPECT_EQ(law.getCVoigt()(0, 0), 2.0);
    EXPECT_EQ(law.getCVoigtInverse()(3, 3), 1.0);
    // The 9x9 forms follow the stiffness.
    const Matrix9x9 t = law.getCTensorOfVoxel(0, 0, 0, 0);
    // Index 1 is the pair 01 and index 3 the pair 10. Each carries mu, so a symmetric strain gives
    // mu (e01 + e10) = 2 mu e01.
    EXPECT_EQ(t(1, 1), 1.0);
    EXPECT_EQ(t(1, 3), 1.0);
}

TEST(IsotropicLinearElasticMaterialTest, CapabilityAnswersOfTheLinearLaws)
{
    Isotropic iso(1.0, 1.0);
    RigidMaterial rigid("r", 1, nullptr, nullptr, nullptr, nullptr);
    SoftMaterial pore("p", parameters(""), 2, nullptr, nullptr, nullptr, nullptr);
    SoftMaterial pressurised("p", parameters("<p><value>-1</value></p>"), 2, nullptr, nullptr, nullptr, nullptr);
    struct Row
    {
        const char* name;
        // A reference, so the laws above have to outlive the rows.
        const LinearElasticMaterial& law;
        // linearSmall and affineSmall each stand for four answers: strain, stress, polarization
        // and eigenstrain. The two large columns are for the deformation gradient.
        bool linearSmall, affineSmall, linearLarge, affineLarge, soft, rigid, stressAtZero;
    };
    // The isotropic law is linear in the strain but not in the deformation gradient, since the
    // Green-Lagrange strain is quadratic in it. The pressure gives the pore a constant stress:
    // still affine, no longer linear, and nonzero at zero strain.
    const std::vector<Row> rows = {
        {"isotropic", iso, true, true, false, false, false, false, false},
        {"rigid", rigid, true, true, true, true, false, true, false},
        {"pore", pore, true, true, true, true, true, false, false},
        {"pressurised pore", pressurised, false, true, false, true, true, false, true},
    };
    for (const Row& r : rows) {
        const LinearElasticMaterial& l = r.law;
        // One expectation covers all four queries, so a failure names the law but not the query.
        for (bool v : {l.isLinearStrain(), l.isLinearStress(), l.isLinearPolarization(), l.isLinearEigenstrain()})
            EXPECT_EQ(v, r.linearSmall) << r.name;
        for (bool v : {l.isAffineLinearStrain(), l.isAffineLinearStress(), l.isAffineLinearPolarization(),
                       l.isAffineLinearEigenstrain()})
            EXPECT_EQ(v, r.affineSmall) << r.name;
        EXPECT_EQ(l.isLinearDeformationGradient(), r.linearLarge) << r.name;
        EXPECT_EQ(l.isAffineLinearDeformationGradient(), r.affineLarge) << r.name;
        EXPECT_EQ(l.isSoft(), r.soft) << r.name;
        EXPECT_EQ(l.isRigid(), r.rigid) << r.name;
        EXPECT_EQ(l.hasStressAtZeroStrain(), r.stressAtZero) << r.name;
        EXPECT_EQ(l.hasStressAtZeroDeformation(), r.stressAtZero) << r.name;
        EXPECT_TRUE(l.isIsotropic()) << r.name;
        EXPECT_FALSE(l.isAnisotropic()) << r.name;
        EXPECT_FALSE(l.hasInternalVariablesStrain()) << r.name;
        EXPECT_EQ(l.totalNumberOfInternalVariablesPerVoxelDeformationGradient(0), 0u) << r.name;
        EXPECT_TRUE(l.isLinearElastic()) << r.name;
        EXPECT_FALSE(l.isHybrid()) << r.name;
    }
    EXPECT_TRUE(rigid.isIncompressible());
}

TEST(IsotropicLinearElasticMaterialTest, MandelEigenvaluesAreThreeLambdaPlusTwoMuAndTwoMu)
{
    Isotropic law(1.5, 0.7);
    // Default views are enough here: the expected range depends on lambda and mu alone.
    const FieldView none;
    double lo = 0, hi = 0;
    law.getMinMaxEigenvalueStrain(none, none, lo, hi);
    // 2 mu = 1.4 and 3 lambda + 2 mu = 4.5 + 1.4 = 5.9. The stress form works on the compliance,
    // whose eigenvalues are the inverses, so the lower and upper bounds change places.
    EXPECT_NEAR(lo, 1.4, 1e-13);
    EXPECT_NEAR(hi, 5.9, 1e-13);
    law.getMinMaxEigenvaluePolarisation(none, none, lo, hi);
    EXPECT_NEAR(hi, 5.9, 1e-13);
    law.getMinMaxEigenvalueStress(none, none, lo, hi);
    EXPECT_NEAR(lo, 1.0 / 5.9, 1e-13);
    EXPECT_NEAR(hi, 1.0 / 1.4, 1e-13);
}

// Shear couplings scale once by sqrt 2, shear-shear entries twice: the
// eigenvalues of an anisotropic stiffness's Mandel form (numpy's
// eigvalsh), and their inverses for its compliance.
TEST(LinearElasticMaterialTest, MandelEigenvaluesOfAnAnisotropicStiffnessAndItsCompliance)
{
    // Symmetric, with couplings between normal and shear entries. In Mandel form the coupling 0.5
    // at (0, 3) becomes 0.5 sqrt 2 = 0.707 and the shear entry 2 at (3, 3) becomes 4.
    Matrix6 c;
    c << 10, 3, 2, 0.5, 0, 0.2, 3, 8, 1, 0, 0.4, 0, 2, 1, 6, 0.3, 0, 0.1, 0.5, 0, 0.3, 2, 0.2, 0, 0, 0.4, 0, 0.2, 3,
        0.1, 0.2, 0, 0.1, 0, 0.1, 2.5;
    const double lowest = 3.74218283, highest = 12.95101795;
    double lo = 0, hi = 0;
    LinearElasticMaterial::mandelEigenvalueRange(VoigtMatrix(c), false, lo, hi);
    EXPECT_NEAR(lo, lowest, 1e-8);
    EXPECT_NEAR(hi, highest, 1e-8);
    // The flag marks a compliance, whose shear entries are divided by the factors that multiply
    // those of a stiffness. Only then is its Mandel form the inverse of the stiffness's.
    LinearElasticMaterial::mandelEigenvalueRange(VoigtMatrix(Matrix6(c.inverse())), true, lo, hi);
    // The tolerance can be tighter than above: rounding 3.74218283 at the eighth decimal shifts
    // its inverse by less than 4e-10.
    EXPECT_NEAR(lo, 1.0 / highest, 1e-9);
    EXPECT_NEAR(hi, 1.0 / lowest, 1e-9);
}

// (C - C0) E = tau - S(0) and (D - D0) S = eta - E(0), against the
// matrices of both laws; the cache answers while its keys hold.
TEST(IsotropicLinearElasticMaterialTest, InverseDifferencesSolveThePolarizationAndEigenstrainEquations)
{
    // The inverses exist only if the laws differ enough. Here C - C0 is itself an isotropic matrix
    // with lambda 1 and mu 2.5, and against the second reference with 1.6 and 1.9.
    Isotropic law(2.0, 3.0);
    Isotropic reference(1.0, 0.5);
    Isotropic other(0.4, 1.1);
    // Copies of the matrices for the constants (2, 3). check compares with them, so it must not be
    // called once setLameParameters has changed the law.
    const Matrix6 C = law.getCVoigt().entries(), D = law.getCVoigtInverse().entries();
    auto check = [&](const IsotropicLinearElasticMaterial& r, const char* what) {
        const Matrix6 C0 = r.getCVoigt().entries(), D0 = r.getCVoigtInverse().entries();
        EXPECT_TRUE(((C - C0) * law.getCVoigtMinusC0Inverse(r, 0, 0, 0, 0).entries()).isIdentity(1e-12)) << what;
        EXPECT_TRUE(((D - D0) * law.getDVoigtMinusD0Inverse(r, 0, 0, 0, 0).entries()).isIdentity(1e-12)) << what;
        const VoigtVector tau = voigt({1, -2, 0.5, 0.3, 0, 1});
        VoigtVector e, s;
        // An isotropic law has no stress at zero strain, so the right-hand side is tau itself; the
        // same holds for the eigenstrain below.
        law.EPolarization(r, 0, 0, 0, 0, tau, e);
        EXPECT_TRUE(VoigtVector((C - C0) * e).isApprox(tau, 1e-12)) << what;
        law.SEigenstrain(r, 0, 0, 0, 0, tau, s);
        EXPECT_TRUE(VoigtVector((D - D0) * s).isApprox(tau, 1e-12)) << what;
    };
    check(reference, "without cache");
    law.setReferenceMaterial(reference);
    check(reference, "from the cache");
    // The cache belongs to the first reference at this point, so a different one must get its own
    // matrices instead of the cached ones.
    check(other, "another reference");
    // The cache keeps the first reference's matrices.
    EXPECT_EQ(law.getCVoigtMinusC0Inverse(reference, 0, 0, 0, 0).entries(),
              law.getCVoigtMinusC0Inverse(reference, 5, 1, 2, 3).entries());
    check(reference, "first reference again");
    law.setReferenceMaterial(other);
    check(other, "replaced cache");

    // Changed own constants do not answer from a stale cache.
    law.setReferenceMaterial(reference);
    // The reference stays the same and only the law's own constants move, to lambda 4 and mu 2.
    // The expected matrices are therefore fetched anew from the law.
    law.setLameParameters(4.0, 2.0);
    EXPECT_TRUE(((law.getCVoigtInverse().entries() - reference.getCVoigtInverse().entries()) *
                 law.getDVoigtMinusD0Inverse(reference, 0, 0, 0, 0).entries())
                    .isIdentity(1e-12));
    EXPECT_TRUE(((law.getCVoigt().entries() - reference.getCVoigt().entries()) *
                 law.getCVoigtMinusC0Inverse(reference, 0, 0, 0, 0).entries())
                    .isIdentity(1e-12));
}

TEST(IsotropicLinearElasticMaterialTest, LinearFormsIgnoreTheReferenceAndEvaluateAtTheIncrementedInput)
{
    Isotropic law(1.0, 2.0);
    const VoigtVector e = voigt({0.1, 0.2, 0, 0.3, 0, 0});
    const VoigtVector dE = voigt({0, 0.1, 0.1, 0, 0.2, 0});
    VoigtVector a, b;
    // The nines would show up in the result if the reference strain entered it. The input is e +
    // dE = (0.1, 0.3, 0.1, 0.3, 0.2, 0) with trace 0.5, so the first stress is 0.5 + 4 * 0.1 =
    // 0.9.
    law.S(0, 0, 0, 0, voigt({9, 9, 9, 9, 9, 9}), e, dE, a);
    law.S(0, 0, 0, 0, VoigtVector(e + dE), b);
    EXPECT_TRUE(a.isApprox(b, 1e-15));
    // Without an increment both calls evaluate the same numbers, and the results have to agree to
    // the last bit.
    law.S(0, 0, 0, 0, voigt({9, 9, 9, 9, 9, 9}), e, a);
    law.S(0, 0, 0, 0, e, b);
    EXPECT_EQ(a, b);

    // Green-Lagrange strain with e12 gives 2 mu e12 on both off-diagonals,
    // the stress of its Voigt form.
    Tensor3x3 g;
    g(0, 0) = 0.01;
    g(0, 1) = g(1, 0) = 0.05;
    Tensor3x3 pk2;
    law.SecondPK(0, 0, 0, 0, g, pk2);
    EXPECT_NEAR(pk2(0, 1), 2 * 2.0 * 0.05, 1e-15);
    EXPECT_NEAR(pk2(1, 0), 2 * 2.0 * 0.05, 1e-15);
    // strainFrom has to double the off-diagonal entry: 0.05 becomes the engineering strain 0.1,
    // and mu * 0.1 = 0.2 equals 2 mu * 0.05 from the tensor form.
    law.S(0, 0, 0, 0, VoigtVector::strainFrom(g), a);
    EXPECT_TRUE(VoigtVector::stressFrom(pk2).isApprox(a, 1e-15));
}

TEST(IsotropicLinearElasticMaterialTest, DeformationGradientStiffnessAndHourglassConstants)
{
    Isotropic law(2.0, 3.0);
    // Has no minor symmetry, unlike the 9x9 form of the small-strain stiffness: here (1, 1) is 2
    // mu = 6 and (1, 3) is 0, where the other has mu = 3 in both.
    const Matrix9x9 c = law.getStiffnessDeformationGradient();
    // lambda d_ij d_kl + 2 mu d_ik d_jl at (3i + j, 3k + l).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    EXPECT_EQ(c(3 * i + j, 3 * k + l), 2.0 * (i == j) * (k == l) + 6.0 * (i == k) * (j == l))
                        << i << j << k << l;
    // The hourglass pair starts at 0 and is kept apart from lambda and mu, which must not change
    // when it is set.
    EXPECT_EQ(law.getLambdaHourglass(), 0.0);
    law.setHourglassControlParameters(0.25, 1.5);
    EXPECT_EQ(law.getLambdaHourglass(), 0.25);
    EXPECT_EQ(law.getMuHourglass(), 1.5);
    EXPECT_EQ(law.getLambda(), 2.0);
    EXPECT_EQ(law.getMu(), 3.0);
}

// D : C is the symmetric identity (d_ik d_jl + d_il d_jk) / 2 for a law in
// material axes as for an isotropic one; C is the law's stored tensor.
TEST(LinearElasticMaterialTest, NineByNineStiffnessAndComplianceAreInverseOnSymmetricTensors)
{
    // Nine independent constants, three of them different shear moduli, so that a mix-up of axes
    // changes the result.
    const XmlNode ortho = parameters("<E1>10</E1><E2>5</E2><E3>3</E3><nu12>0.2</nu12><nu13>0.25</nu13>"
                                     "<nu23>0.3</nu23><G12>1</G12><G13>2</G13><G23>1.5</G23>");
    const std::unique_ptr<LinearElasticMaterial> laws[] = {
        std::make_unique<Isotropic>(2.0, 3.0),
        std::make_unique<OrthotropicLinearElasticMaterial>("o", ortho, 1, nullptr, nullptr, nullptr, nullptr)};
    for (const auto& law : laws) {
        const Matrix9x9 C = Matrix9x9::copyStiffnessFrom(*law);
        const Matrix9x9 D = Matrix9x9::copyComplianceFrom(*law);
        if (law->isIsotropic()) {
            // Exact equality: the copy must hold the same entries as the tensor the law hands out,
            // without a second calculation.
            EXPECT_EQ(C, law->getCTensorOfVoxel(0, 0, 0, 0));
        }
        const Matrix9x9 product = D * C;
        // The product is 1 at (00),(00), but 0.5 at both (01),(01) and (01),(10): the contraction
        // runs over ij and ji, and a symmetric tensor brings the two halves together again.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        EXPECT_NEAR(product(3 * i + j, 3 * k + l), 0.5 * ((i == k) * (j == l) + (i == l) * (j == k)),
                                    1e-14)
                            << i << j << k << l;
        // A shear stress sigma_12 gives the tensor strain D_1212 2 sigma_12 = sigma_12 / (2 G12).
        EXPECT_NEAR(2 * D(1, 1), law->getCVoigtInverse()(5, 5) / 2, 1e-15);
    }
}

// The general rules take the affine offset out: a pore under pressure p
// answers E = (0 - C0)^-1 (tau - p), an isotropic solid (C - C0) E = tau.
TEST(LinearElasticMaterialTest, GeneralPolarizationAndEigenstrainRulesRemoveTheOffset)
{
    Isotropic reference(0.0, 1.0);
    SoftMaterial pressurised("pore", parameters("<p><value>-1</value></p>"), 2, nullptr, nullptr, nullptr,
                             nullptr);
    VoigtVector e, s;
    pressurised.strainFromPolarizationGeneral(reference, 0, 0, 0, 0, voigt({1, 0, 0, 0, 0, 0}), e);
    // C0 is diag(2, 2, 2, 1, 1, 1) and the offset is -1 on the normal entries. tau minus the
    // offset is (2, 1, 1, 0, 0, 0), and dividing by -2 gives the strain.
    EXPECT_TRUE(e.isApprox(voigt({-1, -0.5, -0.5, 0, 0, 0}), 1e-15));

    Isotropic law(2.0, 3.0);
    const VoigtVector tau = voigt({1, -2, 0.5, 0.3, 0, 1});
    law.strainFromPolarizationGeneral(reference, 0, 0, 0, 0, tau, e);
    EXPECT_TRUE(VoigtVector((law.getCVoigt().entries() - reference.getCVoigt().entries()) * e).isApprox(tau, 1e-12));
    // tau serves as the eigenstrain here, only as a set of six numbers.
    law.stressFromEigenstrainGeneral(reference, 0, 0, 0, 0, tau, s);
    EXPECT_TRUE(VoigtVector((law.getCVoigtInverse().entries() - reference.getCVoigtInverse().entries()) * s)
                    .isApprox(tau, 1e-12));

    // An isotropic phase with E = 0 bears no stress whatever its eigenstrain
    // (its compliance is not finite, so the general rule would not say so).
    const auto empty = fromFile(0.0, 0.3);
    ASSERT_TRUE(empty->isSoft());
    // s comes in with the nonzero stress of the solid above, so the check also shows that all six
    // entries are overwritten.
    empty->SEigenstrain(reference, 0, 0, 0, 0, tau, s);
    EXPECT_TRUE(s.isZero(0));
}

TEST(SoftMaterialTest, StressIsThePressureWhateverTheStrain)
{
    SoftMaterial pore("pore", parameters(""), 2, nullptr, nullptr, nullptr, nullptr);
    VoigtVector s;
    pore.S(0, 0, 0, 0, voigt({1, 2, 3, 4, 5, 6}), s);
    EXPECT_TRUE(s.isZero(0));
    SoftMaterial pressurised("pore", parameters("<p><value>-1</value></p>"), 2, nullptr, nullptr, nullptr,
                             nullptr);
    pressurised.S(0, 0, 0, 0, voigt({1, 2, 3, 4, 5, 6}), s);
    EXPECT_EQ(s, voigt({-1, -1, -1, 0, 0, 0}));
    Tensor3x3 pk2;
    // The identity is passed as strain, to show that it has no influence: the result is p times
    // the identity with p = -1.
    pressurised.SecondPK(0, 0, 0, 0, Tensor3x3(), Tensor3x3::identity(), pk2);
    EXPECT_EQ(pk2, Tensor3x3(-Tensor3x3::identity()));

    // A reference of lambda0 = 0, mu0 = 1 (E0 = 2, nu0 = 0): tau = e1 gives
    // the strain -D0 tau = -0.5 e1.
    Isotropic reference(0.0, 1.0);
    VoigtVector e;
    pore.EPolarization(reference, 0, 0, 0, 0, voigt({1, 0, 0, 0, 0, 0}), e);
    EXPECT_EQ(e, voigt({-0.5, 0, 0, 0, 0, 0}));
    // Through the general rule: (C - C0)^-1 (tau - p) with C = 0.
    pressurised.EPolarization(reference, 0, 0, 0, 0, voigt({1, 0, 0, 0, 0, 0}), e);
    EXPECT_EQ(e, voigt({-1, -0.5, -0.5, 0, 0, 0}));
    // With C = 0 the inverse of C - C0 is simply the negative compliance of the reference.
    EXPECT_EQ(pore.getCVoigtMinusC0Inverse(reference, 0, 0, 0, 0).entries(), -reference.getCVoigtInverse().entries());
    // The stress of a pore is fixed by its pressure, so the eigenstrain (1, 2, 3) leaves no trace
    // in it.
    pressurised.SEigenstrain(reference, 0, 0, 0, 0, voigt({1, 2, 3, 0, 0, 0}), s);
    EXPECT_EQ(s, voigt({-1, -1, -1, 0, 0, 0}));
    EXPECT_TRUE(pore.getCVoigtAverageStrain(FieldView(), FieldView()).entries().isZero(0));
}

TEST(RigidMaterialTest, StrainIsZeroAndAnEigenstrainIsResistedByTheReference)
{
    RigidMaterial rigid("rigid", 1, nullptr, nullptr, nullptr, nullptr);
    Isotropic reference(1.0, 2.0);
    VoigtVector e, s;
    rigid.E(0, 0, 0, 0, voigt({1, 2, 3, 4, 5, 6}), e);
    EXPECT_TRUE(e.isZero(0));
    rigid.EPolarization(reference, 0, 0, 0, 0, voigt({1, 2, 3, 4, 5, 6}), e);
    EXPECT_TRUE(e.isZero(0));
    const VoigtVector eta = voigt({1, 0, 0, 0, 2, 0});
    rigid.SEigenstrain(reference, 0, 0, 0, 0, eta, s);
    // A rigid phase has D = 0, which turns (D - D0) S = eta into S = -C0 eta. With lambda 1 and mu
    // 2 that is (-5, -1, -1, 0, -4, 0).
    EXPECT_EQ(s, VoigtVector(-(reference.getCVoigt().entries() * eta)));
    EXPECT_EQ(rigid.getDVoigtMinusD0Inverse(reference, 0, 0, 0, 0).entries(), -reference.getCVoigt().entries());
    // The zeros do not mean softness: a rigid phase has no finite stiffness, so isRigid() has to
    // be asked before this matrix is used. The zero compliance below is its actual limit.
    EXPECT_TRUE(rigid.getCVoigt().entries().isZero(0));
    EXPECT_TRUE(rigid.getCVoigtInverseAverageStress(FieldView(), FieldView()).entries().isZero(0));
}

TEST(SoftAndRigidMaterialTest, OperationsWithoutALimitStopNamingThemselves)
{
    SoftMaterial pore("pore", parameters(""), 2, nullptr, nullptr, nullptr, nullptr);
    RigidMaterial rigid("rigid", 1, nullptr, nullptr, nullptr, nullptr);
    const VoigtVector v;
    VoigtVector out;
    Tensor3x3 t;
    const FieldView f;
    struct Case
    {
        std::string message;
        std::function<void()> call;
    };
    const std::string soft = "It is not allowed to call the function SoftMaterial::";
    const std::string hard = "It is not allowed to call the function RigidMaterial::";
    // The soft law refuses strains from stress and its compliances, the rigid law stresses from
    // strain and its stiffnesses. SecondPK and dSdE of the rigid law stop with the name
    // getCVoigtOfVoxel(), because the message names the function that stops and not the one that
    // was called.
    const std::vector<Case> cases = {
        {soft + "E(x,y,z,SVoigt,EVoigt)", [&] { pore.E(0, 0, 0, 0, v, out); }},
        {soft + "E(x,y,z,SoldVoigt,SVoigt,deltaSVoigt,EVoigt)", [&] { pore.E(0, 0, 0, 0, v, v, v, out); }},
        {soft + "getCVoigtInverseOfVoxel()", [&] { pore.getCVoigtInverseOfVoxel(0, 0, 0, 0); }},
        {soft + "getCVoigtInverseAverageStrain()", [&] { pore.getCVoigtInverseAverageStrain(f, f); }},
        {soft + "getCVoigtInverseAverageStress()", [&] { pore.getCVoigtInverseAverageStress(f, f); }},
        {soft + "getCVoigtInverseAveragePolarization()", [&] { pore.getCVoigtInverseAveragePolarization(f, f); }},
        {soft + "getCVoigtInverseAverageEigenstrain()", [&] { pore.getCVoigtInverseAverageEigenstrain(f, f); }},
        {hard + "S(x,y,z,EVoigt,SVoigt)", [&] { rigid.S(0, 0, 0, 0, v, out); }},
        {hard + "S(x,y,z,EoldVoigt,EVoigt,deltaEVoigt,SVoigt)", [&] { rigid.S(0, 0, 0, 0, v, v, v, out); }},
        {hard + "getCVoigtOfVoxel()", [&] { rigid.getCVoigtOfVoxel(0, 0, 0, 0); }},
        {hard + "getCVoigtOfVoxel()", [&] { rigid.SecondPK(0, 0, 0, 0, t, t); }},
        {hard + "getCVoigtOfVoxel()", [&] { rigid.dSdE(0, 0, 0, 0, t, t); }},
        {hard + "getCVoigtAverageStrain()", [&] { rigid.getCVoigtAverageStrain(f, f); }},
        {hard + "getCVoigtAverageStress()", [&] { rigid.getCVoigtAverageStress(f, f); }},
        {hard + "getCVoigtAveragePolarization()", [&] { rigid.getCVoigtAveragePolarization(f, f); }},
        {hard + "getCVoigtAverageEigenstrain()", [&] { rigid.getCVoigtAverageEigenstrain(f, f); }},
    };
    // Compares the whole message. A call that returns yields an empty string and fails as well.
    for (const Case& c : cases)
        EXPECT_EQ(stopMessage(c.call), c.message);
}

// gtest runs suites whose name ends in DeathTest before the others. The expected text is a regular
// expression, hence the escaped parentheses in the signatures.
TEST(SoftAndRigidMaterialDeathTest, EOfASoftPhaseAndSOfARigidOneEndTheRun)
{
    SoftMaterial pore("pore", parameters(""), 2, nullptr, nullptr, nullptr, nullptr);
    RigidMaterial rigid("rigid", 1, nullptr, nullptr, nullptr, nullptr);
    VoigtVector out;
    EXPECT_FATAL_EXIT(pore.E(0, 0, 0, 0, VoigtVector(), out),
                      "It is not allowed to call the function SoftMaterial::E\\(x,y,z,SVoigt,EVoigt\\)");
    EXPECT_FATAL_EXIT(rigid.S(0, 0, 0, 0, VoigtVector(), out),
                      "It is not allowed to call the function RigidMaterial::S\\(x,y,z,EVoigt,SVoigt\\)");
}

}  // namespace
}  // namespace tessaro::fft
