/*
 * Tests a law base that linearizes a material at a chosen state: an update call evaluates response
 * and tangent there and stores both, and later evaluations return stored response + stored matrix
 * x B without asking the law again. CountingCubic supplies formulas with known derivatives and
 * counts its strain and deformation calls, which lets the tests tell a stored answer from a fresh
 * one. The calls go in the order init, which sizes the stores, then update at one quadrature
 * point, then evaluation. Evaluating before the update gives zeros, and updating a voxel outside
 * the sized colours throws.
 */
#include "tools/fftsolver/materials/NonlinearElasticMaterialWithMemoryForLinearization.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tessaro::fft {
namespace {

using Matrix6 = Eigen::Matrix<double, 6, 6>;

// s_i = a e_i + b e_i^3 with a tangent that has one entry above the
// diagonal (1, 4) = skew and 0 below it; counts its evaluations.
class CountingCubic : public NonlinearElasticMaterialWithMemoryForLinearization
{
public:
    using NonlinearElasticMaterialWithMemoryForLinearization::E;
    using NonlinearElasticMaterialWithMemoryForLinearization::EPolarization;
    using NonlinearElasticMaterialWithMemoryForLinearization::S;
    using NonlinearElasticMaterialWithMemoryForLinearization::SecondPK;
    using NonlinearElasticMaterialWithMemoryForLinearization::SEigenstrain;

    // Colour 1 ties the law to the first voxel of the fixture's grid, whose colours are 1 and 2.
    // The overrides below would hide the base overloads of the same names that also take a B, so
    // calls such as law.S(q, x, y, z, A, A, B, out) compile only through the using-declarations
    // above.
    CountingCubic(Geometry* geometry, RulePtr rule)
        : NonlinearElasticMaterialWithMemoryForLinearization("cubic", 1, geometry, nullptr, rule, rule)
    {
    }
    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return true; }
    bool isSoft() const override { return false; }
    bool isIncompressible() const override { return false; }
    bool isIsotropic() const override { return false; }
    bool hasInternalVariablesStrain() const override { return false; }
    // The strain is the second vector and the first is ignored, so tests may pass a default vector
    // there. A component 0.1 gives 2 x 0.1 + 50 x 0.001 = 0.25.
    void S(Index, Index, Index, Index, const VoigtVector&, const VoigtVector& e, VoigtVector& out) override
    {
        ++stressCalls;
        for (int i = 0; i < 6; ++i)
            out[i] = a * e[i] + b * e[i] * e[i] * e[i];
    }
    // Derivative of the cubic on the diagonal: 0.1 gives 2 + 150 x 0.01 = 3.5. The lone entry at
    // (1, 4) makes the matrix unsymmetric, so a product with a mirrored store differs from a
    // product with this matrix.
    VoigtMatrix getCVoigtOfVoxel(Index, Index, Index, Index, const VoigtVector&, const VoigtVector& e) override
    {
        ++tangentCalls;
        VoigtMatrix t;
        for (int i = 0; i < 6; ++i)
            t(i, i) = a + 3.0 * b * e[i] * e[i];
        t(1, 4) = skew;
        return t;
    }
    // Shares stressCalls with the six-component form, so a count is meaningful only while a test
    // drives one of the two.
    void SecondPK(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& e, Tensor3x3& out) override
    {
        ++stressCalls;
        for (int i = 0; i < 9; ++i)
            out[i] = a * e[i] + b * e[i] * e[i] * e[i];
    }
    // Purely diagonal, so this form cannot show whether an upper entry gets mirrored.
    Matrix9x9 dSdE(Index, Index, Index, Index, const Tensor3x3&, const Tensor3x3& e) override
    {
        ++tangentCalls;
        Matrix9x9 m;
        for (int i = 0; i < 9; ++i)
            m(i, i) = a + 3.0 * b * e[i] * e[i];
        return m;
    }
    // The other small-strain formulations: response = factor x input, matrix
    // diag(factor + 10) with the same entry above the diagonal, a factor per
    // formulation so that a mixed-up store shows.
    void E(Index, Index, Index, Index, const VoigtVector&, const VoigtVector& s, VoigtVector& out) override
    {
        out = 3.0 * s;
    }
    void EPolarization(const Reference&, const Reference&, Index, Index, Index, Index, const VoigtVector&,
                       const VoigtVector& tau, VoigtVector& out) override
    {
        out = 5.0 * tau;
    }
    void SEigenstrain(const Reference&, const Reference&, Index, Index, Index, Index, const VoigtVector&,
                      const VoigtVector& eta, VoigtVector& out) override
    {
        out = 7.0 * eta;
    }
    VoigtMatrix getCVoigtInverseOfVoxel(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&) override
    {
        return upperOnly(13.0);
    }
    VoigtMatrix getCVoigtMinusC0Inverse(const Reference&, const Reference&, Index, Index, Index, Index,
                                        const VoigtVector&, const VoigtVector&) override
    {
        return upperOnly(15.0);
    }
    VoigtMatrix getDVoigtMinusD0Inverse(const Reference&, const Reference&, Index, Index, Index, Index,
                                        const VoigtVector&, const VoigtVector&) override
    {
        return upperOnly(17.0);
    }
    // Used by the three forms that leave the counters alone; for them the tests rely on the
    // numbers, not on call counts.
    VoigtMatrix upperOnly(double diagonal) const
    {
        VoigtMatrix t;
        for (int i = 0; i < 6; ++i)
            t(i, i) = diagonal;
        t(1, 4) = skew;
        return t;
    }
    double a = 2.0, b = 50.0, skew = 0.7;
    int stressCalls = 0, tangentCalls = 0;
};

struct Memory : ::testing::Test
{
    // B is not small on purpose of the check: the expected answer is the linear formula itself,
    // not an approximation of the cubic, so round-off tolerances hold for a B of any size.
    // Component 4 of e0 is zero, so there the answer comes from the matrix alone.
    Memory()
        : geometry(testing::makeGeometry(2, 1, 1, {1, 2}))
        , law(geometry.get(), std::make_shared<QuadratureRule>(2))
    {
        e0 << 0.1, -0.05, 0.02, 0.03, 0.0, -0.1;
        B << 1, 2, -1, 0.5, 0.25, 0;
    }
    // Must stay declared before law, whose constructor takes the raw pointer; members are built in
    // this order and destroyed in reverse.
    std::unique_ptr<StaticGeometry> geometry;
    CountingCubic law;
    VoigtVector e0, B;
};

TEST_F(Memory, StrainFormAnswersFromTheLastUpdate)
{
    law.initLinearizationStrain();
    VoigtVector out;
    law.S(3, 0, 0, 0, e0, e0, B, out);
    EXPECT_EQ(out, VoigtVector::Zero().eval());  // before any update
    EXPECT_EQ(law.stressCalls + law.tangentCalls, 0);

    // One update costs exactly one stress and one tangent evaluation; the evaluations with B
    // further down add none.
    law.updateLinearizationStrain(3, 0, 0, 0, VoigtVector(), e0);
    EXPECT_EQ(law.stressCalls, 1);
    EXPECT_EQ(law.tangentCalls, 1);
    VoigtVector s0;
    // The seven-argument call is the law itself, evaluated at another quadrature point. That is
    // allowed because the cubic ignores the point, and it raises stressCalls to 2 before the total
    // is saved.
    law.S(0, 0, 0, 0, VoigtVector(), e0, s0);
    const int calls = law.stressCalls + law.tangentCalls;

    // B = 0 gives the stored response whatever A and the reference.
    law.S(3, 0, 0, 0, B, B, VoigtVector(), out);
    EXPECT_EQ(out, s0);
    // Linear in B, from the tangent at the update; the entry below the
    // diagonal mirrors the one above.
    VoigtMatrix C = law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), e0);
    // The copy makes the expected matrix symmetric like the stored one. In component 4 the
    // response is 0, so the result is 2 x 0.25 + 0.7 x 2 = 1.9; without the mirrored entry it
    // would be 0.5.
    C(4, 1) = C(1, 4);
    law.S(3, 0, 0, 0, VoigtVector(), VoigtVector(), B, out);
    EXPECT_LT((out - (s0 + C.entries() * B)).norm(), 1e-15);
    VoigtVector again;
    // Passes a strain twice that of the update. The exact equality shows that the strain arguments
    // do not enter the answer.
    law.S(3, 0, 0, 0, e0, VoigtVector(2 * e0), B, again);
    EXPECT_EQ(again, out);
    EXPECT_EQ(law.stressCalls + law.tangentCalls, calls + 1);  // only the direct tangent above

    // Other points of the voxel keep their zeros; a voxel not sized fails.
    law.S(2, 0, 0, 0, VoigtVector(), VoigtVector(), B, out);
    EXPECT_EQ(out, VoigtVector::Zero().eval());
    // Voxel (1, 0, 0) has colour 2, while the init without arguments sized the store for the law's
    // colour 1.
    EXPECT_THROW(law.updateLinearizationStrain(0, 1, 0, 0, VoigtVector(), e0), std::out_of_range);
}

// Started through the law interface with the composite colours, the stores
// also hold the voxels of those colours, where a composite voxel hands the
// law its points; started without them, such a voxel has no store.
TEST_F(Memory, CompositeColoursSizeTheStoresForTheirVoxels)
{
    DiscretizedElasticMaterial& asLaw = law;
    asLaw.initLinearizationStrain(DiscretizedElasticMaterial::Colours{2});
    EXPECT_NO_THROW(law.updateLinearizationStrain(0, 1, 0, 0, VoigtVector(), e0));
    // A second init lays the store out anew, so the voxel of colour 2 that was accepted a moment
    // ago is dropped again.
    law.initLinearizationStrain();
    EXPECT_THROW(law.updateLinearizationStrain(0, 1, 0, 0, VoigtVector(), e0), std::out_of_range);
}

// Stress, Polarization and Eigenstrain each answer from their own value and
// matrix store: response at the update + mirrored matrix x B.
TEST_F(Memory, OtherSmallStrainFormsAnswerFromTheirOwnStores)
{
    using Ref = DiscretizedElasticMaterial::Reference;
    // The overrides ignore both references, so a default one will do; the lambdas capture it by
    // reference and must not outlive this scope.
    const Ref ref;
    struct Form
    {
        const char* name;
        double factor, diagonal;
        std::function<void(CountingCubic&)> init;
        std::function<void(CountingCubic&, const VoigtVector&)> update;
        std::function<void(CountingCubic&, const VoigtVector&, const VoigtVector&, VoigtVector&)> evaluate;
    };
    const std::vector<Form> forms = {
        {"Stress", 3.0, 13.0, [](CountingCubic& l) { l.initLinearizationStress(); },
         [](CountingCubic& l, const VoigtVector& v) { l.updateLinearizationStress(1, 0, 0, 0, VoigtVector(), v); },
         [](CountingCubic& l, const VoigtVector& A, const VoigtVector& B, VoigtVector& out) {
             l.E(1, 0, 0, 0, A, A, B, out);
         }},
        {"Polarization", 5.0, 15.0, [](CountingCubic& l) { l.initLinearizationPolarization(); },
         [&](CountingCubic& l, const VoigtVector& v) {
             l.updateLinearizationPolarization(ref, ref, 1, 0, 0, 0, VoigtVector(), v);
         },
         [&](CountingCubic& l, const VoigtVector& A, const VoigtVector& B, VoigtVector& out) {
             l.EPolarization(ref, ref, 1, 0, 0, 0, A, A, B, out);
         }},
        {"Eigenstrain", 7.0, 17.0, [](CountingCubic& l) { l.initLinearizationEigenstrain(); },
         [&](CountingCubic& l, const VoigtVector& v) {
             l.updateLinearizationEigenstrain(ref, ref, 1, 0, 0, 0, VoigtVector(), v);
         },
         [&](CountingCubic& l, const VoigtVector& A, const VoigtVector& B, VoigtVector& out) {
             l.SEigenstrain(ref, ref, 1, 0, 0, 0, A, A, B, out);
         }},
    };
    for (const Form& form : forms) {
        // A new law for each form has run no other form's init or update, so nothing left by an
        // earlier row can supply the answer.
        CountingCubic fresh(geometry.get(), std::make_shared<QuadratureRule>(2));
        form.init(fresh);
        VoigtVector out;
        form.evaluate(fresh, e0, B, out);
        EXPECT_EQ(out, VoigtVector::Zero().eval()) << form.name;
        form.update(fresh, e0);
        // For Stress, component 4 becomes 3 x 0 + 13 x 0.25 + 0.7 x 2 = 4.65. With the matrix of
        // Polarization it would be 5.15, far outside the tolerance.
        Matrix6 m = Matrix6::Identity() * form.diagonal;
        m(1, 4) = m(4, 1) = fresh.skew;
        form.evaluate(fresh, VoigtVector(2 * e0), B, out);
        EXPECT_LT((out - (form.factor * e0 + m * B)).norm(), 1e-14) << form.name;
        // With a zero B the matrix drops out and the stored response must come back bit for bit,
        // although the state passed in is now B instead of e0.
        form.evaluate(fresh, B, VoigtVector(), out);
        EXPECT_EQ(out, VoigtVector((form.factor * e0).eval())) << form.name;
    }
}

TEST_F(Memory, DeformationGradientFormAnswersFromTheLastUpdate)
{
    law.initLinearizationDeformationGradient();
    Tensor3x3 F, dE, out, S0;
    F << 1.1, 0.05, 0, 0.02, 0.95, 0.01, 0, 0, 1.03;
    dE << 0.01, 0, 0.02, 0, -0.01, 0, 0.02, 0, 0.005;
    law.updateLinearizationDeformationGradient(1, 0, 0, 0, F, F);
    EXPECT_EQ(law.stressCalls, 1);
    EXPECT_EQ(law.tangentCalls, 1);
    // SecondPKOfDeformation and dSdEOfDeformation come from the base and take the deformation
    // gradient. The first ends in the counted SecondPK, so S0 is a fresh reference value and
    // accounts for the second stress call checked at the end.
    law.SecondPKOfDeformation(0, 0, 0, 0, F, F, S0);
    const Matrix9x9 C = law.dSdEOfDeformation(0, 0, 0, 0, F, F);
    law.SecondPK(1, 0, 0, 0, dE, dE, Tensor3x3(), out);
    EXPECT_EQ(out, S0);
    law.SecondPK(1, 0, 0, 0, Tensor3x3(), Tensor3x3(), dE, out);
    EXPECT_LT((out - (S0 + C * dE)).norm(), 1e-15);
    // One call from the update and one from the direct evaluation of S0; the two evaluations with
    // dE added none.
    EXPECT_EQ(law.stressCalls, 2);
}

}  // namespace
}  // namespace tessaro::fft
