/*
 * Checks what the material base class builds from a law's own stress and tangent, against closed
 * formulas, central differences and sums written out by hand. Most point tests use CubicLaw, whose
 * tangent is k + 3 c e² in each component, and turn to an isotropic law where the coupling of
 * components matters. The VoxelMeansTest fixture adds a coloured grid with a two-point quadrature
 * rule for means and extremes over voxels, and the InternalVariableFilesTest cases send a law's
 * state through restart and image-data files. Operations that a law does not supply have to stop
 * the run with an exact text, so a change of wording shows here as well.
 */
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace tessaro::fft {
namespace {

using testing::CubicLaw;
using testing::stopMessage;
using Index = DiscretizedElasticMaterial::Index;

// Fills the components in order, the three normal ones first and then the shears. The length of
// the list is not checked, so callers pass exactly six values.
VoigtVector voigt(std::initializer_list<double> v)
{
    VoigtVector out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

// Takes nine values row by row, so the second one is the entry (0, 1). As with voigt, the length
// is not checked.
Tensor3x3 tensor(std::initializer_list<double> v)
{
    Tensor3x3 out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

// The isotropic law of Lame constants (lambda, mu).
struct Isotropic : IsotropicLinearElasticMaterial
{
    // Sets lambda and mu directly, without parameters, colour or geometry; the tests use it for
    // point operations and as a reference material.
    Isotropic(double lambda, double mu) { setLameParameters(lambda, mu); }
};

// The increment form has to give S(E) + C(E) dE. In the first component the tangent is 2 + 1.5 *
// 0.1² = 2.015, so an increment of 0.01 adds 0.02015 to the stress.
TEST(DiscretizedElasticMaterialTest, IncrementFormsExpandAboutTheInputThroughTheTangent)
{
    CubicLaw law(2.0, 0.5);
    const VoigtVector eRef = voigt({0.3, 0, 0, 0, 0, 0});
    const VoigtVector e = voigt({0.1, -0.2, 0.3, 0.05, 0, 0.4});
    const VoigtVector dE = voigt({0.01, 0.02, -0.03, 0, 0.1, 0});

    VoigtVector reference, increment, zeroIncrement, atSum;
    law.S(0, 0, 0, 0, eRef, e, reference);
    law.S(0, 0, 0, 0, eRef, e, dE, increment);
    law.S(0, 0, 0, 0, eRef, e, VoigtVector(), zeroIncrement);
    // The terms that the expansion drops, 3 c e dE² + c dE³, have a norm of about 6.5e-4 here, far
    // above the threshold of 1e-6 below. With c = 0 the two results would agree and the check
    // would mean nothing.
    law.S(0, 0, 0, 0, eRef, VoigtVector(e + dE), atSum);
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(increment[i], reference[i] + (2.0 + 1.5 * e[i] * e[i]) * dE[i]) << i;
        // Compared exactly, because the tangent times a zero increment must not change a bit of
        // the stress.
        EXPECT_EQ(zeroIncrement[i], reference[i]) << i;
    }
    // Only the tangent at E carries the increment: not S(E + dE) for a
    // nonlinear law.
    EXPECT_GT((atSum - increment).norm(), 1e-6);

    // The same for the second Piola-Kirchhoff stress.
    const Tensor3x3 gRef = tensor({0.1, 0, 0, 0, 0.2, 0, 0, 0, 0});
    const Tensor3x3 g = tensor({0.2, 0.1, 0, 0.1, -0.1, 0, 0, 0, 0.3});
    // Symmetric like g, as a strain increment has to be. Its first component meets the tangent 2 +
    // 1.5 * 0.2² = 2.06 and adds 0.0206.
    const Tensor3x3 dG = tensor({0.01, 0, 0.02, 0, 0, 0, 0.02, 0, -0.01});
    Tensor3x3 s, sIncrement;
    law.SecondPK(0, 0, 0, 0, gRef, g, s);
    law.SecondPK(0, 0, 0, 0, gRef, g, dG, sIncrement);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(sIncrement[i], s[i] + (2.0 + 1.5 * g[i] * g[i]) * dG[i]) << i;

    // The strain increment form goes through the compliance.
    CubicLaw linear(4.0, 0.0);
    VoigtVector strain;
    // The compliance is 1/4 in each component, shears included: (4 + 2) / 4 = 1.5, 8 / 4 = 2 and 4
    // / 4 = 1.
    linear.E(0, 0, 0, 0, VoigtVector(), voigt({4, 8, 0, 0, 0, 0}), voigt({2, 0, 0, 0, 0, 4}), strain);
    EXPECT_TRUE(strain.isApprox(voigt({1.5, 2, 0, 0, 0, 1})));
}

TEST(DiscretizedElasticMaterialTest, StateFormsPassAZeroReference)
{
    CubicLaw law(1.0, 0.0, 10.0);  // remembers the reference strongly
    const Tensor3x3 g = tensor({0.1, 0.2, 0, 0.2, 0.3, 0, 0, 0, 0});
    Tensor3x3 state, withZero;
    // The law adds 10 times the reference to its stress. Were the state itself passed as the
    // reference, the result would be 11 g instead of g.
    law.SecondPK(0, 0, 0, 0, g, state);
    law.SecondPK(0, 0, 0, 0, Tensor3x3(), g, withZero);
    EXPECT_EQ(state, withZero);
    EXPECT_TRUE(state.isApprox(g));

    // Of the deformation: through E(F) = (F^T F - I) / 2.
    const Tensor3x3 F = tensor({1.1, 0.2, 0, 0, 0.9, 0, 0, 0, 1});
    Tensor3x3 fromF, fromFWithReference;
    law.SecondPKOfDeformation(0, 0, 0, 0, F, fromF);
    EXPECT_TRUE(fromF.isApprox(DiscretizedElasticMaterial::greenLagrangeStrain(F)));
    // Here F is its own reference, so the memory counts: 1 + 10 = 11 times the strain. This also
    // shows that the state form above really left the reference out.
    law.SecondPKOfDeformation(0, 0, 0, 0, F, F, fromFWithReference);
    EXPECT_TRUE(fromFWithReference.isApprox(11.0 * DiscretizedElasticMaterial::greenLagrangeStrain(F)));
}

TEST(DiscretizedElasticMaterialTest, GreenLagrangeStrainAndPhaseStrainIgnoreThePhase)
{
    CubicLaw law(1.0, 0.0);
    // Simple shear F = I + g e1 (x) e2: E_xy = g / 2, E_yy = g^2 / 2.
    const Tensor3x3 F = tensor({1, 0.4, 0, 0, 1, 0, 0, 0, 1});
    Tensor3x3 e;
    // The phase 7 is arbitrary and must not matter. With g = 0.4 the expected entries are 0.4 / 2
    // = 0.2 and 0.4² / 2 = 0.08.
    law.greenLagrangeStrain(7, 0, 0, 0, 0, F, e);
    EXPECT_TRUE(e.isApprox(tensor({0, 0.2, 0, 0.2, 0.08, 0, 0, 0, 0})));
    EXPECT_EQ(e, DiscretizedElasticMaterial::greenLagrangeStrain(F));

    const VoigtVector strain = voigt({1, 2, 3, 4, 5, 6});
    VoigtVector out;
    // For this law neither the phase, the two scalars nor the zero vector enters the result: the
    // strain comes back bit for bit.
    law.phaseStrain(9, 0, 0, 0, 0, 1.0, 2.0, VoigtVector(), strain, out);
    EXPECT_EQ(out, strain);
}

// Every thermal form of a law without expansion is its mechanical form, and
// the thermal strain is never asked for (the test law fails if it is).
TEST(DiscretizedElasticMaterialTest, ThermalFormsOfALawWithoutExpansionAreTheMechanicalOnes)
{
    // The memory of 0.2 and the nonzero references make a thermal form that loses its reference,
    // or swaps it with the state, differ from its partner.
    CubicLaw law(3.0, 0.7, 0.2);
    const Isotropic reference(1.0, 1.0);
    const VoigtVector eRef = voigt({0.1, 0, 0, 0, 0.2, 0});
    const VoigtVector e = voigt({0.2, -0.1, 0.05, 0.3, 0, 0.1});
    const VoigtVector d = voigt({0.01, 0, 0.02, 0, 0, -0.01});
    const Tensor3x3 fRef = tensor({1, 0.1, 0, 0, 1, 0, 0, 0, 1});
    const Tensor3x3 F = tensor({1.1, 0.1, 0, 0.05, 0.95, 0, 0, 0.02, 1.02});
    const Tensor3x3 dF = tensor({0.01, 0, 0, 0, 0.02, 0, 0.01, 0, 0});
    const double T0 = 20.0, T = 75.0;

    // One thermal call and the mechanical call it has to equal. The label is printed on failure,
    // since every row runs through the same check.
    struct Pair
    {
        const char* form;
        std::function<VoigtVector()> thermal, mechanical;
    };
    // Turns a callable that writes into an output argument into one that returns a fresh vector,
    // so that a row can hold both calls as values. The callable is copied in, while its captures
    // still refer to the locals of this test.
    auto v = [](auto f) {
        return [f] {
            VoigtVector out;
            f(out);
            return out;
        };
    };
    // The phase forms take 3 as an arbitrary phase and are paired with forms that have no phase at
    // all. The phaseE forms take a single temperature even when they have a reference, whereas the
    // S forms then take both T0 and T.
    const std::vector<Pair> voigtPairs = {
        {"S state", v([&](VoigtVector& o) { law.S(0, 0, 0, 0, T, e, o); }),
         v([&](VoigtVector& o) { law.S(0, 0, 0, 0, e, o); })},
        {"S reference", v([&](VoigtVector& o) { law.S(0, 0, 0, 0, T0, T, eRef, e, o); }),
         v([&](VoigtVector& o) { law.S(0, 0, 0, 0, eRef, e, o); })},
        {"S increment", v([&](VoigtVector& o) { law.S(0, 0, 0, 0, T0, T, eRef, e, d, o); }),
         v([&](VoigtVector& o) { law.S(0, 0, 0, 0, eRef, e, d, o); })},
        {"phaseS state", v([&](VoigtVector& o) { law.phaseS(3, 0, 0, 0, 0, T, e, o); }),
         v([&](VoigtVector& o) { law.S(0, 0, 0, 0, e, o); })},
        {"phaseS reference", v([&](VoigtVector& o) { law.phaseS(3, 0, 0, 0, 0, T0, T, eRef, e, o); }),
         v([&](VoigtVector& o) { law.S(0, 0, 0, 0, eRef, e, o); })},
        {"phaseS increment", v([&](VoigtVector& o) { law.phaseS(3, 0, 0, 0, 0, T0, T, eRef, e, d, o); }),
         v([&](VoigtVector& o) { law.S(0, 0, 0, 0, eRef, e, d, o); })},
        {"phaseE state", v([&](VoigtVector& o) { law.phaseE(3, 0, 0, 0, 0, T, e, o); }),
         v([&](VoigtVector& o) { law.E(0, 0, 0, 0, e, o); })},
        {"phaseE reference", v([&](VoigtVector& o) { law.phaseE(3, 0, 0, 0, 0, T, eRef, e, o); }),
         v([&](VoigtVector& o) { law.E(0, 0, 0, 0, eRef, e, o); })},
        {"phaseE increment", v([&](VoigtVector& o) { law.phaseE(3, 0, 0, 0, 0, T, eRef, e, d, o); }),
         v([&](VoigtVector& o) { law.E(0, 0, 0, 0, eRef, e, d, o); })},
        {"SEigenstrain state", v([&](VoigtVector& o) { law.SEigenstrain(reference, 0, 0, 0, 0, T, e, o); }),
         v([&](VoigtVector& o) { law.SEigenstrain(reference, 0, 0, 0, 0, e, o); })},
        {"EPolarization state", v([&](VoigtVector& o) { law.EPolarization(reference, 0, 0, 0, 0, T, e, o); }),
         v([&](VoigtVector& o) { law.EPolarization(reference, 0, 0, 0, 0, e, o); })},
    };
    // Exact comparison: without expansion the thermal forms must add no arithmetic, not even a
    // rounded zero strain.
    for (const Pair& p : voigtPairs)
        EXPECT_EQ(p.thermal(), p.mechanical()) << p.form;

    struct TensorPair
    {
        const char* form;
        std::function<Tensor3x3()> thermal, mechanical;
    };
    // The same adapter as v, for calls that write a 3 x 3 tensor.
    auto t = [](auto f) {
        return [f] {
            Tensor3x3 out;
            f(out);
            return out;
        };
    };
    // The thermal state form of SecondPKOfDeformation passes F as its own reference, unlike the
    // mechanical state form, which passes a zero strain. Its partner is therefore the call with F
    // given twice; with the memory of 0.2 the mechanical state form would give another stress.
    const std::vector<TensorPair> tensorPairs = {
        {"SecondPKOfDeformation state", t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, T, F, o); }),
         t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, F, F, o); })},
        {"SecondPKOfDeformation reference",
         t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, T0, T, fRef, F, o); }),
         t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, fRef, F, o); })},
        {"SecondPKOfDeformation increment",
         t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, T0, T, fRef, F, dF, o); }),
         t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, fRef, F, dF, o); })},
        {"phaseSecondPK reference", t([&](Tensor3x3& o) { law.phaseSecondPK(2, 0, 0, 0, 0, T0, T, fRef, F, o); }),
         t([&](Tensor3x3& o) { law.SecondPKOfDeformation(0, 0, 0, 0, fRef, F, o); })},
        {"FirstPK reference", t([&](Tensor3x3& o) { law.FirstPK(0, 0, 0, 0, T0, T, fRef, F, o); }),
         t([&](Tensor3x3& o) { law.FirstPK(0, 0, 0, 0, fRef, F, o); })},
        {"FirstPK increment", t([&](Tensor3x3& o) { law.FirstPK(0, 0, 0, 0, T0, T, fRef, F, dF, o); }),
         t([&](Tensor3x3& o) { law.FirstPK(0, 0, 0, 0, fRef, F, dF, o); })},
        {"cauchyStress", t([&](Tensor3x3& o) { law.cauchyStress(0, 0, 0, 0, T0, T, fRef, F, o); }),
         t([&](Tensor3x3& o) { law.cauchyStress(0, 0, 0, 0, fRef, F, o); })},
    };
    for (const TensorPair& p : tensorPairs)
        EXPECT_EQ(p.thermal(), p.mechanical()) << p.form;

    // The tangents are compared apart from the tables, since they are 9 x 9 matrices;
    // dSdEOfDeformation returns its result and dPdF writes into its last argument.
    EXPECT_EQ(law.dSdEOfDeformation(0, 0, 0, 0, T0, T, fRef, F), law.dSdEOfDeformation(0, 0, 0, 0, fRef, F));
    Matrix9x9 thermal, mechanical;
    law.dPdF(0, 0, 0, 0, T0, T, fRef, F, thermal);
    law.dPdF(0, 0, 0, 0, fRef, F, mechanical);
    EXPECT_EQ(thermal, mechanical);
    // Read after all the thermal calls above, so one request for the thermal strain from any of
    // them would show.
    EXPECT_EQ(law.thermalCalls, 0);
}

TEST(DiscretizedElasticMaterialTest, ThermalFormsRemoveTheThermalStrain)
{
    const double alpha = 1e-3, T = 50.0;
    CubicLaw law(3.0, 0.7, 0.0, alpha);
    // The free expansion at T is 1e-3 * 50 = 0.05 in the three normal components and leaves the
    // shears at zero.
    const VoigtVector thermal = voigt({alpha * T, alpha * T, alpha * T, 0, 0, 0});

    // Free expansion is stress free; a strain beyond it is stressed as the
    // mechanical strain.
    VoigtVector s;
    law.S(0, 0, 0, 0, T, thermal, s);
    EXPECT_LT(s.norm(), 1e-15);
    const VoigtVector e = voigt({0.01, 0.02, 0, 0.1, 0, 0});
    VoigtVector thermalStress, mechanicalStress;
    // The total strain 0.01 + 0.05 = 0.06 leaves the mechanical part 0.01 once the expansion is
    // taken off. Adding and subtracting 0.05 rounds, hence a tolerance instead of exact equality.
    law.S(0, 0, 0, 0, 0.0, T, VoigtVector(), VoigtVector(e + thermal), thermalStress);
    law.S(0, 0, 0, 0, e, mechanicalStress);
    EXPECT_TRUE(thermalStress.isApprox(mechanicalStress, 1e-14));

    // Strain forms add it.
    VoigtVector strain;
    // The test law's strain form divides by k = 3 alone, and the cubic coefficient does not enter:
    // 3 / 3 = 1, plus the expansion of 0.05, gives 1.05 in the first component.
    law.phaseE(1, 0, 0, 0, 0, T, voigt({3, 0, 0, 0, 0, 0}), strain);
    EXPECT_TRUE(strain.isApprox(VoigtVector(voigt({1, 0, 0, 0, 0, 0}) + thermal)));

    // Large deformations: an isotropic stretch whose Green-Lagrange strain is
    // the thermal strain leaves no second Piola-Kirchhoff stress.
    const double stretch = std::sqrt(1.0 + 2.0 * alpha * T);
    // stretch² is 1 + 2 * 0.05 = 1.1, so the Green-Lagrange strain is (1.1 - 1) / 2 = 0.05 on the
    // diagonal, exactly the thermal strain. A stretch of 1.05 would leave a small stress, as its
    // strain is 0.05125.
    const Tensor3x3 F = tensor({stretch, 0, 0, 0, stretch, 0, 0, 0, stretch});
    Tensor3x3 pk2;
    law.SecondPKOfDeformation(0, 0, 0, 0, T, F, pk2);
    EXPECT_LT(pk2.norm(), 1e-14);

    // The coefficients are the strain of a unit temperature.
    VoigtVector coefficients;
    // Per unit temperature, so the expected value is alpha itself, without the factor T.
    law.thermalExpansionCoefficients(0, 0, 0, 0, coefficients);
    EXPECT_TRUE(coefficients.isApprox(voigt({alpha, alpha, alpha, 0, 0, 0})));
}

TEST(DiscretizedElasticMaterialTest, FirstPiolaTangentIsTheDerivativeOfTheFirstPiolaStress)
{
    // A strong cubic term makes the stiffness depend on the strain, and F has neither symmetry nor
    // a zero stress. Both parts of dP = dF S + F dS therefore contribute, and an error in either
    // one shows.
    CubicLaw law(2.0, 5.0);
    const Tensor3x3 F = tensor({1.1, 0.2, -0.1, 0.05, 0.9, 0.15, 0.0, -0.2, 1.05});
    Matrix9x9 tangent;
    law.dPdF(0, 0, 0, 0, F, F, tangent);
    // The law has no memory of the reference, so P(F, F + h) is P at F + h.
    const double h = 1e-6;
    // Each pass moves one component of F both ways and so checks one column: the column is the
    // component of F, the row that of P, both counted row by row. The error of a central
    // difference falls with h², and at h = 1e-6 rounding stays well below the tolerance of 1e-7.
    for (int c = 0; c < 9; ++c) {
        Tensor3x3 plus = F, minus = F;
        plus[c] += h;
        minus[c] -= h;
        Tensor3x3 pPlus, pMinus;
        law.FirstPK(0, 0, 0, 0, plus, pPlus);
        law.FirstPK(0, 0, 0, 0, minus, pMinus);
        for (int r = 0; r < 9; ++r)
            EXPECT_NEAR(tangent(r, c), (pPlus[r] - pMinus[r]) / (2 * h), 1e-7) << r << "," << c;
    }
    // The first Piola-Kirchhoff stress is F S.
    Tensor3x3 P, S;
    law.FirstPK(0, 0, 0, 0, F, P);
    law.SecondPKOfDeformation(0, 0, 0, 0, F, S);
    // F stands on the left of S. As F is not symmetric, the product in the other order would not
    // pass.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(P(i, j), F(i, 0) * S(0, j) + F(i, 1) * S(1, j) + F(i, 2) * S(2, j), 1e-15);
}

TEST(DiscretizedElasticMaterialTest, FirstPiolaTangentAtTheIdentityIsTheStiffness)
{
    Isotropic law(1.5, 0.7);
    Matrix9x9 a;
    law.dPdF(0, 0, 0, 0, Tensor3x3::identity(), Tensor3x3::identity(), a);
    const Matrix9x9 c = law.dSdEOfDeformation(0, 0, 0, 0, Tensor3x3::identity(), Tensor3x3::identity());
    // At the identity the stress is zero, so the part dF S vanishes, and F drops out of the rest.
    // The comparison is exact because multiplying by the ones and zeros of the identity does not
    // round.
    EXPECT_EQ(a, c);
    // C_xxxx = lambda + 2 mu, C_xxyy = lambda, C_xyxy = C_xyyx = mu.
    EXPECT_DOUBLE_EQ(a(0, 0), 2.9);
    // Components count row by row, so 0 is xx, 1 is xy, 3 is yx and 4 is yy.
    EXPECT_DOUBLE_EQ(a(0, 4), 1.5);
    EXPECT_DOUBLE_EQ(a(1, 1), 0.7);
    EXPECT_DOUBLE_EQ(a(1, 3), 0.7);
}

TEST(DiscretizedElasticMaterialTest, CauchyStressOfAStretchAndOfARotation)
{
    const double lambda = 1.5, mu = 0.7, l = 1.2;
    Isotropic law(lambda, mu);
    // Uniaxial stretch: E_xx = (l^2 - 1) / 2, S_xx = (lambda + 2 mu) E_xx,
    // sigma_xx = l^2 S_xx / l, sigma_yy = lambda E_xx / l.
    const Tensor3x3 F = tensor({l, 0, 0, 0, 1, 0, 0, 0, 1});
    Tensor3x3 sigma;
    law.cauchyStress(0, 0, 0, 0, F, sigma);
    // With l = 1.2 the strain is 0.22, which gives sigma_xx = 1.2 * 2.9 * 0.22 = 0.7656 and
    // sigma_yy = 1.5 * 0.22 / 1.2 = 0.275.
    const double exx = (l * l - 1) / 2;
    EXPECT_NEAR(sigma(0, 0), l * (lambda + 2 * mu) * exx, 1e-14);
    EXPECT_NEAR(sigma(1, 1), lambda * exx / l, 1e-14);
    EXPECT_NEAR(sigma(0, 1), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(DiscretizedElasticMaterial::determinant(F), l);

    // A rigid rotation strains nothing and stresses nothing.
    const double a = 0.6;
    const Tensor3x3 R = tensor({std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1});
    // The strain (R^T R - I) / 2 vanishes up to rounding. A linearised strain would not: its xx
    // entry would be cos(0.6) - 1, about -0.17.
    law.cauchyStress(0, 0, 0, 0, R, R, sigma);
    EXPECT_LT(sigma.norm(), 1e-14);
    EXPECT_NEAR(DiscretizedElasticMaterial::determinant(R), 1.0, 1e-15);
}

// The exact texts the defaults end the run with.
TEST(DiscretizedElasticMaterialTest, MissingOperationsStopWithTheirMessage)
{
    CubicLaw law(1.0, 0.0);
    const Isotropic reference(1.0, 1.0);
    // The arguments are empty placeholders. The defaults have to stop before they use them, the
    // field view without data included.
    const VoigtVector v;
    const Tensor3x3 t;
    const FieldView none;
    double lo = 0, hi = 0;
    VoigtVector vOut;
    // Builds the text shared by the defaults. The flag picks the form with "(...)" or the one with
    // "()", which differs from operation to operation and is part of what is tested.
    auto function = [](const std::string& name, bool arguments) {
        return "\nThe function " + name + (arguments ? "(...)" : "()") +
               " has not be implemented for all used materials!";
    };
    struct Case
    {
        std::string message;
        std::function<void()> call;
    };
    // The sample takes operations of several kinds and formulations. The last two rows have a text
    // of their own, with no leading line break and no common wording.
    const std::vector<Case> cases = {
        {function("hasInternalVariablesStrain", false), [&] { law.hasInternalVariablesStrain(); }},
        {function("hasInternalVariablesDeformationGradient", false),
         [&] { law.hasInternalVariablesDeformationGradient(); }},
        {function("totalNumberOfInternalVariablesPerVoxelStress", false),
         [&] { law.totalNumberOfInternalVariablesPerVoxelStress(0); }},
        {function("initInternalVariablesPolarization", false), [&] { law.initInternalVariablesPolarization({}); }},
        {function("initializeInternalVariablesEigenstrain", true),
         [&] { law.initializeInternalVariablesEigenstrain(0, 0, 0, 0); }},
        {function("updateInternalSolutionPolarization", true),
         [&] { law.updateInternalSolutionPolarization(reference, reference, 0, 0, 0, 0, v, v); }},
        {function("updateInternalVariablesDeformationGradient", true),
         [&] { law.updateInternalVariablesDeformationGradient(0, 0, 0, 0, t, t); }},
        {function("initLinearizationStrain", false), [&] { law.initLinearizationStrain(); }},
        {function("updateLinearizationStress", true), [&] { law.updateLinearizationStress(0, 0, 0, 0, v, v); }},
        {function("getCVoigtMinusC0Inverse", true),
         [&] { law.getCVoigtMinusC0Inverse(reference, reference, 0, 0, 0, 0, v, v); }},
        {function("getDVoigtMinusD0Inverse", true),
         [&] { law.getDVoigtMinusD0Inverse(reference, reference, 0, 0, 0, 0, v, v); }},
        {function("getMinMaxEigenvaluePolarisation", true),
         [&] { law.getMinMaxEigenvaluePolarisation(none, none, lo, hi); }},
        {function("getMinMaxEigenvalueEigenstrain", true),
         [&] { law.getMinMaxEigenvalueEigenstrain(none, none, lo, hi); }},
        {"getCVoigt() not implemented for this material", [&] { law.getCVoigt(); }},
        {"getCVoigtInverse() not implemented for this material", [&] { law.getCVoigtInverse(); }},
    };
    // The whole text is compared, leading line break included.
    for (const Case& c : cases)
        EXPECT_EQ(stopMessage(c.call), c.message);

    // A law that does not supply them: the large-deformation and thermal stops.
    Isotropic linear(1.0, 1.0);
    // Takes away the large-deformation operations that CubicLaw supplies by sending both overrides
    // back to the defaults of the base class.
    class WithoutLargeDeformations : public CubicLaw
    {
    public:
        WithoutLargeDeformations()
            : CubicLaw(1.0, 0.0)
        {
        }
        void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& a, const Tensor3x3& b,
                      Tensor3x3& out) override
        {
            DiscretizedElasticMaterial::SecondPK(q, x, y, z, a, b, out);
        }
        Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& a, const Tensor3x3& b) override
        {
            return DiscretizedElasticMaterial::dSdE(q, x, y, z, a, b);
        }
    } plain;
    Tensor3x3 tOut;
    // The stop is reached through FirstPK, which needs SecondPK. Even at the identity, where the
    // stress would be zero, the missing operation has to be reported.
    EXPECT_EQ(stopMessage([&] { plain.FirstPK(0, 0, 0, 0, Tensor3x3::identity(), tOut); }),
              "\nThe second Piola-Kirchhoff tensor has not be implemented for all used materials!");
    EXPECT_EQ(stopMessage([&] { plain.dSdEOfDeformation(0, 0, 0, 0, t, t); }),
              "\nThe derivative dS/dE of the second Piola-Kirchhoff tensor S has not be implemented for all used "
              "materials!");
    EXPECT_EQ(stopMessage([&] { linear.thermalStrain(0, 0, 0, 0, 1.0, vOut); }),
              "\nThe thermal expansion has not be implemented for all used thermoelastic materials!");
    // thermalStrain has two overloads, one for the Voigt vector and one for the tensor, and each
    // has to stop with the same text.
    EXPECT_EQ(stopMessage([&] { linear.thermalStrain(0, 0, 0, 0, 1.0, tOut); }),
              "\nThe thermal expansion has not be implemented for all used thermoelastic materials!");
}

TEST(DiscretizedElasticMaterialDeathTest, AMissingOperationEndsTheRunWithExitCodeOne)
{
    // stopMessage above compares only the text; here the run really has to end. The expected texts
    // are regular expressions, which is why the parentheses and dots are escaped, and a part of
    // the message is enough.
    CubicLaw law(1.0, 0.0);
    EXPECT_FATAL_EXIT(law.hasInternalVariablesStress(),
                      "The function hasInternalVariablesStress\\(\\) has not be implemented for all used materials!");
    EXPECT_FATAL_EXIT(law.initializeInternalVariablesStrain(0, 0, 0, 0),
                      "The function initializeInternalVariablesStrain\\(\\.\\.\\.\\) has not be implemented");
    EXPECT_FATAL_EXIT(law.getCVoigt(), "getCVoigt\\(\\) not implemented for this material");
}

TEST(DiscretizedElasticMaterialDeathTest, AMissingOperationInsideAParallelRegionEndsTheRunAfterIt)
{
    // All 16 voxels have the law's colour 1, so the walk asks for the point compliance wherever it
    // starts.
    auto g = testing::makeGeometry(4, 2, 2, std::vector<int>(16, 1));
    // The point stiffness exists, the compliance does not: the stress mean
    // asks for it inside the voxel walk.
    class WithoutCompliance : public CubicLaw
    {
    public:
        using CubicLaw::CubicLaw;
        VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& a,
                                            const VoigtVector& b) override
        {
            // Calls the base class by name to get its default, which stops, back in place of the
            // compliance that CubicLaw supplies.
            return DiscretizedElasticMaterial::getCVoigtInverseOfVoxel(q, x, y, z, a, b);
        }
    } without(1.0, 0.0, 0.0, 0.0, 1, g.get());
    std::vector<double> data(4 * 2 * 2 * 2 * 6);
    const FieldView f = fftFieldLayout(data.data(), 6, 4, 2, 2);
    // The stop is raised by the call for a single voxel, deep inside the walk, and still has to
    // end the run with its own message.
    EXPECT_FATAL_EXIT(without.getCVoigtInverseAverageStress(f, f),
                      "The function getCVoigtInverseOfVoxel\\(\\.\\.\\.\\) has not be implemented");
}

TEST(DiscretizedElasticMaterialTest, DispatchFollowsTheProblemFormulation)
{
    // Neighbouring rows expect opposite answers, so a dispatch that slips by one formulation gives
    // the wrong result.
    CubicLaw law(1.0, 0.0);
    // The test law answers isLinear true, false, true, false, true and
    // isAffineLinear the opposite, formulation by formulation.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Strain", true}, {"Stress", false}, {"Polarization", true}, {"Eigenstrain", false},
        {"DeformationGradient", true}};
    for (const auto& [formulation, linear] : cases) {
        const testing::FormulationKeywords keywords(formulation);
        // Makes sure first that the keywords carry the requested formulation; otherwise the two
        // checks below would test the dispatch on the wrong input.
        ASSERT_EQ(keywords.getProblemFormulation(), formulation);
        EXPECT_EQ(law.isLinear(keywords), linear) << formulation;
        EXPECT_EQ(law.isAffineLinear(keywords), !linear) << formulation;
    }
    // The internal-variable questions reach the formulation's own operation.
    EXPECT_EQ(stopMessage([&] { law.hasInternalVariables(testing::FormulationKeywords("Eigenstrain")); }),
              "\nThe function hasInternalVariablesEigenstrain() has not be implemented for all used materials!");
    // The message names the operation that was reached, so it shows where the dispatch went
    // without a law that implements it.
    EXPECT_EQ(stopMessage([&] { law.initInternalVariables(testing::FormulationKeywords("Stress"), {}); }),
              "\nThe function initInternalVariablesStress() has not be implemented for all used materials!");
}

// A 3 x 2 x 2 grid, colour 1 in 5 voxels, with a two-point rule of weights
// 0.25 and 0.75 and a strain field that differs per point.
class VoxelMeansTest : public ::testing::Test
{
protected:
    // The last list of the rule holds the weights; they sum to 1, so the mean of a constant equals
    // that constant. The three lists before it have one entry per point as well.
    VoxelMeansTest()
        : geometry(testing::makeGeometry(3, 2, 2, {1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0}))
        , rule(std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                                std::vector<double>{0.5, 0.5}, std::vector<double>{0.25, 0.75}))
    {
        const FieldView layout = fftFieldLayout(nullptr, 6, 3, 2, 2, 2, rule->weights.data());
        // Has to come before the view below is made: the view points into this storage, and a
        // later change of size could move it.
        data.assign(layout.size, 0.0);
        field = fftFieldLayout(data.data(), 6, 3, 2, 2, 2, rule->weights.data());
        // At voxel (0, 0, 0) the first component is 0 at the first point and 0.05 at the second.
        // The colours are ignored here: voxels of other laws hold values too, so a mean that
        // wrongly counts them shows.
        for (std::uint64_t x = 0; x < 3; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t q = 0; q < 2; ++q)
                        for (int m = 0; m < 6; ++m)
                            field.point(x, y, z, q)[m] = 0.1 * double(x + 2 * y + 3 * z) + 0.05 * double(q) -
                                                         0.01 * m;
    }

    std::unique_ptr<StaticGeometry> geometry;
    std::shared_ptr<QuadratureRule> rule;
    std::vector<double> data;
    // A view into data with the weights of rule, not storage of its own; both have to stay in
    // place while it is used.
    FieldView field;
};

TEST_F(VoxelMeansTest, MeansWeighThePointsAndDivideByTheVoxelCount)
{
    CubicLaw law(2.0, 3.0, 0.0, 0.0, 1, geometry.get(), rule);
    // Adds 0.5 q to the point stiffness, so the result depends on the point index itself and not
    // just on the strain there.
    law.pointOffset = 0.5;
    // The expected means, summed here point by point.
    Eigen::Matrix<double, 6, 6> stiffness = Eigen::Matrix<double, 6, 6>::Zero(), compliance = stiffness;
    int voxels = 0;
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z) {
                if (geometry->realVoxelImage().at(x, y, z) != 1)
                    continue;
                ++voxels;
                for (std::uint64_t q = 0; q < 2; ++q)
                    for (int m = 0; m < 6; ++m) {
                        const double e = field.point(x, y, z, q)[m];
                        // The tangent k + 3 c e² with k = 2 and c = 3, plus the offset. At the
                        // second point of voxel (0, 0, 0) the first component has e = 0.05, so c =
                        // 2 + 0.0225 + 0.5 = 2.5225, which enters the stiffness with weight 0.75.
                        const double c = 2.0 + 9.0 * e * e + 0.5 * double(q);
                        stiffness(m, m) += rule->weights[q] * c;
                        // The compliance mean is the mean of the inverses, which differs from the
                        // inverse of the mean as soon as the points differ.
                        compliance(m, m) += rule->weights[q] / c;
                    }
            }
    // Fixes the divisor used below; a changed colour list would otherwise surface only as a
    // puzzling mismatch of the means.
    ASSERT_EQ(voxels, 5);
    stiffness /= 5.0;
    compliance /= 5.0;
    // The test law evaluates its tangent from whatever components it is given, so the strain and
    // stress forms expect the same matrices from the same field.
    EXPECT_TRUE(law.getCVoigtAverageStrain(field, field).entries().isApprox(stiffness, 1e-14));
    EXPECT_TRUE(law.getCVoigtInverseAverageStrain(field, field).entries().isApprox(compliance, 1e-14));
    EXPECT_TRUE(law.getCVoigtInverseAverageStress(field, field).entries().isApprox(compliance, 1e-14));
    EXPECT_TRUE(law.getCVoigtAverageStress(field, field).entries().isApprox(stiffness, 1e-14));
    // The Polarization and Eigenstrain means are zero.
    EXPECT_TRUE(law.getCVoigtAveragePolarization(field, field).entries().isZero(0));
    EXPECT_TRUE(law.getCVoigtInverseAverageEigenstrain(field, field).entries().isZero(0));
}

TEST_F(VoxelMeansTest, MeansDivideByTheVoxelCountNotByTheWeights)
{
    // Two points of weight 1 per voxel: a constant point stiffness 2 I has
    // the mean 4 I, its compliance the mean I.
    const auto heavy = std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                                        std::vector<double>{0.5, 0.5}, std::vector<double>{1.0, 1.0});
    // The law gets the rule with weights of 1 while field still carries 0.25 and 0.75. The
    // expected 4 I, from (1 + 1) * 2, therefore needs the weights of the law's own rule; those of
    // the field, or a division by the sum of the weights, would give 2 I.
    CubicLaw law(2.0, 0.0, 0.0, 0.0, 1, geometry.get(), heavy);
    const Eigen::Matrix<double, 6, 6> identity = Eigen::Matrix<double, 6, 6>::Identity();
    EXPECT_TRUE(law.getCVoigtAverageStrain(field, field).entries().isApprox(4.0 * identity, 1e-14));
    EXPECT_TRUE(law.getCVoigtInverseAverageStress(field, field).entries().isApprox(identity, 1e-14));
}

TEST_F(VoxelMeansTest, OneAndSeveralThreadsGiveTheSameBits)
{
    CubicLaw law(2.0, 3.0, 0.0, 0.0, 1, geometry.get(), rule);
    law.pointOffset = 0.25;
    // The thread count is a setting of the whole process, so it is kept here and put back before
    // the checks; later tests then run with the usual number.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const VoigtMatrix one = law.getCVoigtAverageStrain(field, field);
    double lo1 = 0, hi1 = 0;
    law.getMinMaxEigenvalueStress(field, field, lo1, hi1);
    omp_set_num_threads(3);
    const VoigtMatrix three = law.getCVoigtAverageStrain(field, field);
    double lo3 = 0, hi3 = 0;
    law.getMinMaxEigenvalueStress(field, field, lo3, hi3);
    omp_set_num_threads(threads);
    // Floating-point sums depend on the order of their terms. Exact equality thus requires that
    // the order of the additions does not depend on the number of threads.
    EXPECT_EQ(one.entries(), three.entries());
    EXPECT_EQ(lo1, lo3);
    EXPECT_EQ(hi1, hi3);
}

TEST_F(VoxelMeansTest, RigidAndSoftLawsAndLawsWithoutVoxelsHaveZeroMeans)
{
    CubicLaw rigid(2.0, 3.0, 0.0, 0.0, 1, geometry.get(), rule);
    // The zero has to come from the rigid flag alone, before the voxels are walked. The tolerance
    // of 0 in isZero accepts nothing but exact zeros.
    rigid.rigid = true;  // the test law fails when its stiffness is asked for
    EXPECT_TRUE(rigid.getCVoigtAverageStrain(field, field).entries().isZero(0));
    EXPECT_TRUE(rigid.getCVoigtAverageStress(field, field).entries().isZero(0));
    EXPECT_TRUE(rigid.getCVoigtAverageDeformationGradient(field, field).entries().isZero(0));
    CubicLaw soft(2.0, 3.0, 0.0, 0.0, 1, geometry.get(), rule);
    // The counterpart of the rigid law: here it is the compliance that has no finite value, so its
    // means are the ones set to zero.
    soft.soft = true;
    EXPECT_TRUE(soft.getCVoigtInverseAverageStrain(field, field).entries().isZero(0));
    EXPECT_TRUE(soft.getCVoigtInverseAverageStress(field, field).entries().isZero(0));
    // No voxel has the colour 7. A plain division by the voxel count would be 0 / 0, and isZero
    // would reject the resulting NaN.
    CubicLaw absent(2.0, 3.0, 0.0, 0.0, 7, geometry.get(), rule);
    EXPECT_TRUE(absent.getCVoigtAverageStrain(field, field).entries().isZero(0));
    EXPECT_TRUE(absent.getCVoigtInverseAverageStress(field, field).entries().isZero(0));
}

TEST_F(VoxelMeansTest, DeformationGradientMeanTakesTheSmallerOfTwoMinorSymmetricEntries)
{
    // Nine components per point: F = I everywhere, so E = 0; the shear
    // modulus k / 2 sits at (0,1),(0,1) (plus skew) and at (1,0),(1,0).
    const FieldView layout = fftFieldLayout(nullptr, 9, 3, 2, 2, 2, rule->weights.data());
    std::vector<double> fData(layout.size, 0.0);
    const FieldView F = fftFieldLayout(fData.data(), 9, 3, 2, 2, 2, rule->weights.data());
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t q = 0; q < 2; ++q)
                    for (int m : {0, 4, 8})
                        F.point(x, y, z, q)[m] = 1.0;
    CubicLaw law(2.0, 3.0, 0.0, 0.0, 1, geometry.get(), rule);
    // Raises the entry at (0, 1), (0, 1) from 1 to 1.5 and leaves its mirror at (1, 0), (1, 0) at
    // 1, so the choice between the two becomes visible.
    law.skew = 0.5;
    const VoigtMatrix mean = law.getCVoigtAverageDeformationGradient(F, F);
    // Weights sum to 1 per voxel: the voxel mean is the point matrix.
    EXPECT_DOUBLE_EQ(mean(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(mean(5, 5), 1.0);  // 1 rather than 1.5
    EXPECT_DOUBLE_EQ(mean(3, 3), 1.0);
    // With the sign turned, the skewed entry is the smaller one, 1 - 0.5 = 0.5. Both signs
    // together show that the result is the minimum and not a fixed choice of one position.
    law.skew = -0.5;
    EXPECT_DOUBLE_EQ(law.getCVoigtAverageDeformationGradient(F, F)(5, 5), 0.5);

    // At F = I the tangent of an isotropic law is its stiffness tensor:
    // eigenvalues 3 lambda + 2 mu, 2 mu (deviatoric) and 0 (rotations).
    IsotropicLinearElasticMaterial iso("iso",
                                       XmlNode::parse("<P><E><value>2.5</value></E><nu><value>0.25</value></nu></P>",
                                                      "test"),
                                       1, geometry.get(), nullptr, rule, rule);
    // The start values differ from the expected results, so a call that leaves them alone fails. E
    // = 2.5 and nu = 0.25 give lambda = mu = 1, hence a largest eigenvalue of 3 + 2 = 5.
    double tangentLo = 1, tangentHi = 0;
    iso.getMinMaxEigenvalueDeformationGradient(F, F, tangentLo, tangentHi);
    EXPECT_NEAR(tangentLo, 0.0, 1e-13);
    EXPECT_NEAR(tangentHi, 3 * iso.getLambda() + 2 * iso.getMu(), 1e-13);

    // Stretches of F = I are 1; of diag(2, 1, 0.5) they run from 1/2 to 2.
    double lo = 0, hi = 0;
    law.getMinMaxStretchDeformationGradient(F, F, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(hi, 1.0);
    // Changes a single quadrature point, the second one of a voxel of colour 1. The extremes have
    // to come from single points: averaged over the voxel, the stretches would stay inside the
    // range from 0.5 to 2.
    F.point(0, 0, 0, 1)[0] = 2.0;
    F.point(0, 0, 0, 1)[8] = 0.5;
    law.getMinMaxStretchDeformationGradient(F, F, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.5);
    EXPECT_DOUBLE_EQ(hi, 2.0);
}

TEST_F(VoxelMeansTest, EigenvalueExtremesStartAtTheLargestAndLowestDouble)
{
    double lo = 0, hi = 0;
    CubicLaw law(2.0, 3.0, 0.0, 0.0, 1, geometry.get(), rule);
    law.getMinMaxEigenvalueStrain(field, field, lo, hi);
    // Mandel scaling of a diagonal stiffness doubles the shear diagonal.
    double expectedLo = std::numeric_limits<double>::infinity(), expectedHi = -expectedLo;
    // The colour test sits in the condition of the q loop, so voxels of other colours contribute
    // nothing.
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t q = 0; q < 2 && geometry->realVoxelImage().at(x, y, z) == 1; ++q)
                    for (int m = 0; m < 6; ++m) {
                        const double e = field.point(x, y, z, q)[m];
                        const double c = (2.0 + 9.0 * e * e) * (m >= 3 ? 2.0 : 1.0);
                        // The first point of voxel (0, 0, 0) has e = 0 in its first component,
                        // which gives the smallest possible value, 2; the shear entries start at
                        // 4.
                        expectedLo = std::min(expectedLo, c);
                        expectedHi = std::max(expectedHi, c);
                    }
    EXPECT_DOUBLE_EQ(lo, expectedLo);
    EXPECT_DOUBLE_EQ(hi, expectedHi);
    law.getMinMaxEigenvalueStress(field, field, lo, hi);
    // The eigenvalues of the compliance are the reciprocals, so the extremes change places: the
    // largest stiffness gives the smallest compliance, and the lower bound of 2 becomes an upper
    // bound of 0.5.
    EXPECT_DOUBLE_EQ(lo, 1.0 / expectedHi);
    EXPECT_DOUBLE_EQ(hi, 1.0 / expectedLo);

    CubicLaw absent(2.0, 3.0, 0.0, 0.0, 7, geometry.get(), rule);
    absent.getMinMaxEigenvalueStrain(field, field, lo, hi);
    // Without voxels the extremes stay at their start values, the minimum above the maximum. Taken
    // into a minimum and maximum over several laws, they change nothing.
    EXPECT_EQ(lo, 1.7976931348623157e308);
    EXPECT_EQ(hi, -1.7976931348623157e308);

    // Only negative eigenvalues: the maximum is the largest of them.
    CubicLaw negative(-2.0, 0.0, 0.0, 0.0, 1, geometry.get(), rule);
    // The normal entries are -2 and the scaled shear entries -4. A maximum that started at zero or
    // at the smallest positive double would stay there instead of reaching -2.
    negative.getMinMaxEigenvalueStrain(field, field, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -4.0);
    EXPECT_DOUBLE_EQ(hi, -2.0);
}

// A law with one internal-variable set "S" of three values per point.
class LawWithState : public CubicLaw
{
public:
    // Linear, without memory or expansion, since only the state matters here. Constructing the law
    // names the set but does not size it: initInternalVariablesStrain has to run before a value is
    // read or written.
    LawWithState(unsigned char colour, Geometry* geometry)
        : CubicLaw(1.0, 0.0, 0.0, 0.0, colour, geometry)
        , state("S")
    {
    }
    bool hasInternalVariablesStrain() const override { return true; }
    void initInternalVariablesStrain(const Colours& colours) override { sizeInternalVariables(state, 3, colours); }
    // The first value encodes the voxel, 110 for (1, 1, 0), so data put back in the wrong place
    // shows. The constants -1 and 0.5 mark the second and third variable and reveal a mixed-up
    // order.
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override
    {
        *state.at(q, x, y, z, 0) = double(100 * x + 10 * y + z);
        *state.at(q, x, y, z, 1) = -1.0;
        *state.at(q, x, y, z, 2) = 0.5;
    }
    // Sets and names belong together by position. The pointers refer to the member of this law, so
    // they hold as long as the law lives.
    void getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names) override
    {
        sets = {&state};
        names = {"S"};
    }
    // As for the restart, with a third list that gives the unit of each set.
    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override
    {
        sets = {&state};
        names = {"S"};
        units = {"MPa"};
    }
    InternalVariables state;
};

TEST(InternalVariableFilesTest, RestartFilesRoundTripUnderTheSetAndColourName)
{
    auto g = testing::makeGeometry(2, 2, 1, {3, 0, 3, 3});
    LawWithState law(3, g.get());
    // Sizes the storage through the formulation's dispatch; the start values follow in a second
    // step. Three of the four voxels have the colour 3, hence the count of 3.
    law.initInternalVariables(testing::FormulationKeywords("Strain"), {});
    EXPECT_EQ(law.state.getVoxelCount(), 3u);
    law.initializeInternalVariables(testing::FormulationKeywords("Strain"));
    EXPECT_EQ(*law.state.at(0, 1, 1, 0, 0), 110.0);

    std::filesystem::create_directory("run");
    // Set name and colour go in front of the extension, so "run/out.zuz" becomes "run/out_S_3.zuz"
    // and laws of different colours do not overwrite each other.
    law.writeRestartVariables("run/out.zuz");
    EXPECT_TRUE(std::filesystem::exists("run/out_S_3.zuz"));

    // Sized but not given its start values, so the state is zero and the 110 found later can come
    // only from the file.
    LawWithState other(3, g.get());
    other.initInternalVariables(testing::FormulationKeywords("Strain"), {});
    other.readRestartVariables("run/out.txt");  // neither "zuz" nor "vti": nothing read
    EXPECT_EQ(*other.state.at(0, 1, 1, 0, 0), 0.0);
    other.readRestartVariables("run/out.zuz");
    // Visits just the voxels of colour 3, because the state has no storage for the remaining one.
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            if (g->realVoxelImage().at(x, y, 0) == 3) {
                EXPECT_EQ(*other.state.at(0, x, y, 0, 0), double(100 * x + 10 * y));
                EXPECT_EQ(*other.state.at(0, x, y, 0, 1), -1.0);
            }

    // A law whose colour is not in the grid writes and reads nothing and
    // finds its output in any file.
    LawWithState absent(9, g.get());
    absent.writeRestartVariables("run/absent.zuz");
    EXPECT_FALSE(std::filesystem::exists("run/absent_S_9.zuz"));
    // The file was never written. The answer is still true, so a law without voxels does not make
    // a check over several laws fail.
    EXPECT_TRUE(absent.fileHasOutputVariables("run/nothing.vti"));
}

TEST(InternalVariableFilesTest, OutputFieldsAreNamedBySetAndColourAndReadBack)
{
    auto g = testing::makeGeometry(2, 2, 1, {3, 0, 3, 3});
    LawWithState law(3, g.get());
    law.initInternalVariables(testing::FormulationKeywords("Strain"), {});
    law.initializeInternalVariables(testing::FormulationKeywords("Strain"));
    // The writer gets the same 2 x 2 x 1 grid as the geometry.
    VtiWriter writer("out.vti", false, false, 2, 2, 1);
    law.addOutputVariables(writer, 0, 0);
    // Stops the test here if the list is empty, as the next line reads its first entry. The three
    // variables of the set form one field, not three.
    ASSERT_EQ(writer.fields().size(), 1u);
    EXPECT_EQ(writer.fields()[0].name, "S_3");
    ::testing::internal::CaptureStdout();
    // The file is read back only after this call. What it prints is captured and dropped to keep
    // the test log short.
    writer.announceExport();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(law.fileHasOutputVariables("out.vti"));

    // A restart from the image-data file reads the same field.
    LawWithState other(3, g.get());
    other.initInternalVariables(testing::FormulationKeywords("Strain"), {});
    // The extension "vti" selects the reader for image data, where the field is found under its
    // output name S_3.
    other.readRestartVariables("out.vti");
    EXPECT_EQ(*other.state.at(0, 1, 1, 0, 0), 110.0);
    // The third variable of the same voxel, which shows that the whole set is read and not just
    // its first component.
    EXPECT_EQ(*other.state.at(0, 1, 1, 0, 2), 0.5);

    // A second set that the file lacks.
    class TwoSets : public LawWithState
    {
    public:
        using LawWithState::LawWithState;
        // Both entries point to the same storage, since the question asked below depends on the
        // names alone: S_3 is in the file, Q_3 is not, and one absent field makes the answer
        // false.
        void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                                std::vector<std::string>& units) override
        {
            sets = {&state, &state};
            names = {"S", "Q"};
            units = {"MPa", "1"};
        }
    } twoSets(3, g.get());
    EXPECT_FALSE(twoSets.fileHasOutputVariables("out.vti"));
}

TEST(InternalVariableFilesTest, SizingCoversTheGivenColoursAndTheLawsOwn)
{
    auto g = testing::makeGeometry(2, 2, 1, {3, 5, 3, 6});
    LawWithState law(3, g.get());
    // The law's own colour 3 is not in the list and is still covered: two voxels of colour 3, one
    // of 5 and one of 6 make 4. The owner remains the law's colour, whatever other colours are
    // sized along with it.
    law.initInternalVariablesStrain({5, 6});
    EXPECT_EQ(law.state.getVoxelCount(), 4u);
    EXPECT_EQ(law.state.getOwnerColor(), 3);
    EXPECT_EQ(law.state.getVariableCount(), 3u);
}

}  // namespace
}  // namespace tessaro::fft
