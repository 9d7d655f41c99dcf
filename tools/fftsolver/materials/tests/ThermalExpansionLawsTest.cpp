/*
 * Checks the laws that add thermal expansion to an elastic, hyperelastic or fluid material. The
 * tests build a law from a short XML parameter block, sometimes hand it an angle field, and
 * compare the thermal strain with values worked out by hand. A second theme is classification: a
 * nonzero or NaN coefficient makes a law affine instead of linear, which the isLinear queries must
 * report and the linearisation must carry into the stress. Small derived structs open up protected
 * coefficients and key names where the public interface does not reach them.
 */
#include "tools/fftsolver/materials/FluidMaterials.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"

#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace tessaro::fft {
namespace {

// Wraps the parameters in one root element, as XML needs, so a test can pass several sibling
// elements.
XmlNode node(const std::string& body)
{
    return XmlNode::parse("<P>" + body + "</P>", "t");
}

// A one-voxel angle field of three components, or of the first count of them.
struct Angles
{
    // The view points into this object's own values, so a copy would still refer to the array of
    // the original. The object also has to stay alive while a law reads its angles.
    explicit Angles(double a0, double a1, double a2, std::uint64_t count = 3)
        : values{a0, a1, a2}
    {
        view.data = values;
        // The count decides how many angles the field claims to have; values always holds three.
        // With count 1 the other two are in memory but outside the view.
        view.size = count;
        view.components = count;
        view.componentsPerPoint = count;
        // One voxel with one point, so the extents are 1 and both strides equal the number of
        // components.
        view.rows = view.columns = view.storedColumns = view.slices = 1;
        view.sliceStride = view.rowStride = count;
        view.sliceEnd = 1;
    }
    double values[3];
    FieldView view;
};

// No expansion coefficient is given here; the tests append the alpha keys they need to these
// elastic constants.
const char* kTransversal = "<E1>10</E1><E2>2</E2><nu12>0.3</nu12><nu23>0.4</nu23><G12>1</G12>";
const char* kOrthotropic =
    "<E1>10</E1><E2>5</E2><E3>3</E3><nu12>0.2</nu12><nu13>0.2</nu13><nu23>0.3</nu23><G12>1</G12><G13>1</G13>"
    "<G23>1</G23>";

TEST(ThermalExpansionLawsTest, OrientedExpansionTurnsWithTheMaterialAxes)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    const double pi = std::acos(-1.0);
    {
        // Symmetry axis turned by pi/4 about z.
        TransversalIsotropicLinearElasticMaterialWithThermalExpansion law(
            "t", node(std::string(kTransversal) + "<alpha1>3</alpha1><alpha2>1</alpha2>"), 1, g.get(), nullptr,
            nullptr, nullptr);
        Angles angles(0.0, pi / 4, 1.0);  // the third angle is not the law's
        law.setOrientations(&angles.view);
        VoigtVector e;
        law.thermalStrain(0, 0, 0, 0, 1.0, e);
        // In the material axes the strain is diag(3, 1, 1). A quarter of pi about z gives xx = yy
        // = (3 + 1)/2 = 2 and xy = (3 - 1)/2 = 1; the last Voigt entry holds the engineering
        // shear, twice that.
        const double expected[6] = {2, 2, 1, 0, 0, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(e[i], expected[i], 1e-14) << i;
        // The tensor form holds the plain shear on both sides of the diagonal, so 1 stands here
        // where the Voigt form has 2.
        Tensor3x3 t;
        law.thermalStrain(0, 0, 0, 0, 1.0, t);
        EXPECT_NEAR(t(0, 1), 1.0, 1e-14);
        EXPECT_NEAR(t(1, 0), 1.0, 1e-14);
        EXPECT_NEAR(t(2, 2), 1.0, 1e-14);
        EXPECT_TRUE(law.hasThermalExpansion());
        EXPECT_FALSE(law.isLinearStrain());
    }
    {
        OrthotropicLinearElasticMaterialWithThermalExpansion law(
            "o", node(std::string(kOrthotropic) + "<alpha1>3</alpha1><alpha2>1</alpha2><alpha3>2</alpha3>"), 1,
            g.get(), nullptr, nullptr, nullptr);
        Angles angles(pi / 4, 0.0, 0.0);
        law.setOrientations(&angles.view);
        VoigtVector e;
        law.thermalStrain(0, 0, 0, 0, 1.0, e);
        // The turn about x leaves alpha1 = 3 alone and mixes 1 and 2: yy = zz = 1.5 and yz = (1 -
        // 2)/2 = -0.5, which is -1 as engineering shear in entry 3.
        const double expected[6] = {3, 1.5, 1.5, -1, 0, 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(e[i], expected[i], 1e-14) << i;
        // Without orientations the axes are the grid's.
        law.setOrientations(nullptr);
        // Heated by 2, the unturned coefficients 1 and 2 give 2 and 4. The angles set before must
        // have no effect any more.
        law.thermalStrain(0, 0, 0, 0, 2.0, e);
        EXPECT_NEAR(e[1], 2.0, 1e-15);
        EXPECT_NEAR(e[2], 4.0, 1e-15);
    }
}

// A field without angles leaves the axes the grid's; one angle turns about x
// alone, as three angles whose last two are 0 do.
TEST(ThermalExpansionLawsTest, FewerAngleComponentsTurnLess)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    const double pi = std::acos(-1.0);
    OrthotropicLinearElasticMaterialWithThermalExpansion law(
        "o", node(std::string(kOrthotropic) + "<alpha1>3</alpha1><alpha2>1</alpha2><alpha3>2</alpha3>"), 1, g.get(),
        nullptr, nullptr, nullptr);
    // Sets the angle field again on each call, so the same law answers for each field in turn.
    const auto strain = [&](const Angles& angles) {
        law.setOrientations(&angles.view);
        VoigtVector e;
        law.thermalStrain(0, 0, 0, 0, 1.0, e);
        return e;
    };
    // With no angles there is no rotation and no rounding, so the coefficients have to come back
    // exactly.
    EXPECT_EQ(strain(Angles(pi / 4, pi / 3, pi / 5, 0)), (VoigtVector() << 3, 1, 2, 0, 0, 0).finished());
    // The angles pi/3 and pi/5 are stored but not part of the view. Reading them would turn the
    // axes further and break the match with the field whose last two angles are 0.
    const VoigtVector one = strain(Angles(pi / 4, pi / 3, pi / 5, 1));
    const VoigtVector full = strain(Angles(pi / 4, 0.0, 0.0));
    EXPECT_LT((one - full).cwiseAbs().maxCoeff(), 1e-15) << one.transpose();
    EXPECT_NEAR(one[1], 1.5, 1e-14);
    EXPECT_NEAR(std::abs(one[3]), 1.0, 1e-14);
}

// A coefficient that is not a number counts as expansion: such a law is not
// linear in any small-strain formulation.
TEST(ThermalExpansionLawsTest, NotANumberCoefficientIsAnExpansion)
{
    // These structs write the protected coefficient directly, so the NaN does not have to pass
    // through the parameter block.
    struct Iso : IsotropicLinearElasticMaterialWithThermalExpansion
    {
        using IsotropicLinearElasticMaterialWithThermalExpansion::IsotropicLinearElasticMaterialWithThermalExpansion;
        void set(double a) { m_alpha = a; }
    };
    struct Ortho : OrthotropicLinearElasticMaterialWithThermalExpansion
    {
        using OrthotropicLinearElasticMaterialWithThermalExpansion::OrientedThermalExpansion;
        // Only the third coefficient is changed: one NaN among three has to be enough.
        void set(double a) { m_alpha[2] = a; }
    };
    struct Fluid : CompressibleFluidWithThermalExpansion
    {
        using CompressibleFluidWithThermalExpansion::CompressibleFluidWithThermalExpansion;
        void set(double a) { m_alpha = a; }
    };
    // No expansion key is given, so the three laws start without expansion. The geometry can be
    // null because only the classification queries are called.
    Iso iso("i", node("<E>1</E><nu>0.3</nu>"), 1, nullptr, nullptr, nullptr, nullptr);
    Ortho ortho("o", node(kOrthotropic), 1, nullptr, nullptr, nullptr, nullptr);
    Fluid fluid("f", node("<E>1</E><nu>0.3</nu><K>2</K>"), 1, nullptr, nullptr, nullptr, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<const char*, std::function<void(double)>> sets[] = {
        {"isotropic", [&](double a) { iso.set(a); }},
        {"orthotropic", [&](double a) { ortho.set(a); }},
        {"fluid", [&](double a) { fluid.set(a); }},
    };
    const DiscretizedElasticMaterial* laws[] = {&iso, &ortho, &fluid};
    // The index pairs a setter with its law, so both arrays must keep the same order.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(sets[i].first);
        const DiscretizedElasticMaterial& law = *laws[i];
        EXPECT_FALSE(law.hasThermalExpansion());
        EXPECT_TRUE(law.isLinearStrain() && law.isLinearStress() && law.isLinearPolarization() &&
                    law.isLinearEigenstrain());
        // NaN is unequal to 0 but not greater than 0 either. A test of the kind a > 0 would call
        // the law linear and miss it.
        sets[i].second(nan);
        EXPECT_TRUE(law.hasThermalExpansion());
        EXPECT_FALSE(law.isLinearStrain() || law.isLinearStress() || law.isLinearPolarization() ||
                     law.isLinearEigenstrain());
    }
}

TEST(ThermalExpansionLawsTest, CoefficientsDecideTheExpansion)
{
    IsotropicLinearElasticMaterialWithThermalExpansion none("n", node("<E>1</E><nu>0.3</nu>"), 1, nullptr, nullptr,
                                                            nullptr, nullptr);
    EXPECT_FALSE(none.hasThermalExpansion());
    EXPECT_TRUE(none.isLinearStrain());
    VoigtVector e;
    // Eigen leaves e uninitialised, so exact zeros show that all six entries are written even when
    // there is nothing to expand.
    none.thermalStrain(0, 0, 0, 0, 5.0, e);
    EXPECT_EQ(e, VoigtVector::Zero().eval());

    IsotropicLinearElasticMaterialWithThermalExpansion hot("h", node("<E>1</E><nu>0.3</nu><alpha>1e-5</alpha>"), 1,
                                                           nullptr, nullptr, nullptr, nullptr);
    VoigtVector unit;
    // The strain per unit of temperature: alpha on the normal entries and 0 on the shears. Heating
    // by 100 then gives 1e-5 * 100 = 1e-3.
    hot.thermalExpansionCoefficients(0, 0, 0, 0, unit);
    EXPECT_DOUBLE_EQ(unit[0], 1e-5);
    EXPECT_EQ(unit[3], 0.0);
    hot.thermalStrain(0, 0, 0, 0, 100.0, e);
    EXPECT_DOUBLE_EQ(e[2], 1e-3);

    // The Mooney-Rivlin variant has the tensor form only.
    MooneyRivlinMaterialWithThermalExpansion mr("m", node("<E>1</E><nu>0.3</nu><alpha>2</alpha>"), 1, nullptr,
                                                nullptr, nullptr, nullptr);
    Tensor3x3 t;
    mr.thermalStrain(0, 0, 0, 0, 0.5, t);
    EXPECT_EQ(t(1, 1), 1.0);
    EXPECT_EQ(t(0, 1), 0.0);
    EXPECT_FATAL_EXIT(mr.thermalStrain(0, 0, 0, 0, 0.5, e),
                      "The thermal expansion has not be implemented for all used thermoelastic materials!");
}

// An expanding linear law is affine: a Newton step finds nothing to store
// when it linearises the law, the tangent at any state is the stiffness, and
// the linearised stress about a state E carries the thermal strain of the
// temperature change, C (E + dE - alpha dT). E 1, nu 0: C = diag(1, 1, 1,
// 1/2, 1/2, 1/2) on engineering shears; alpha 0.01 heated by 2.
TEST(ThermalExpansionLawsTest, ExpandingLinearLawIsLinearisedByItsStiffness)
{
    IsotropicLinearElasticMaterialWithThermalExpansion law("h", node("<E>1</E><nu>0</nu><alpha>0.01</alpha>"), 1,
                                                           nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(law.isLinearStrain());
    VoigtVector eRef, e, dE;
    // The reference strain is far from e, so a result that wrongly depended on it would miss the
    // expected stress.
    eRef << 0.5, -0.2, 0.1, 0.3, 0.0, -0.1;
    e << 0.03, -0.01, 0.0, 0.004, 0.0, 0.002;
    dE << 0.01, 0.0, 0.02, 0.0, 0.006, 0.0;
    const IsotropicLinearElasticMaterial& reference = law;
    // The four init calls come before the four updates, as in use. The polarization and
    // eigenstrain updates also take two reference materials; the law serves as both.
    const std::function<void()> lifeCycle[] = {
        [&] { law.initLinearizationStrain(); },
        [&] { law.initLinearizationStress(); },
        [&] { law.initLinearizationPolarization(); },
        [&] { law.initLinearizationEigenstrain(); },
        [&] { law.updateLinearizationStrain(0, 0, 0, 0, eRef, e); },
        [&] { law.updateLinearizationStress(0, 0, 0, 0, eRef, e); },
        [&] { law.updateLinearizationPolarization(reference, reference, 0, 0, 0, 0, eRef, e); },
        [&] { law.updateLinearizationEigenstrain(reference, reference, 0, 0, 0, 0, eRef, e); },
    };
    for (const auto& call : lifeCycle)
        EXPECT_EQ(testing::stopMessage(call), "");

    Eigen::Matrix<double, 6, 6> c = Eigen::Matrix<double, 6, 6>::Zero();
    c.diagonal() << 1, 1, 1, 0.5, 0.5, 0.5;
    EXPECT_LT((law.getCVoigtOfVoxel(0, 0, 0, 0, eRef, e).entries() - c).cwiseAbs().maxCoeff(), 1e-15);
    VoigtVector s, expected;
    // First entry: 0.03 + 0.01 - 0.01 * 2 = 0.02. Second: -0.01 + 0 - 0.02 = -0.03. The shears get
    // no thermal part and are halved by the stiffness, so 0.006 becomes 0.003.
    expected << 0.02, -0.03, 0.0, 0.002, 0.003, 0.001;
    law.S(0, 0, 0, 0, 0.0, 2.0, eRef, e, dE, s);
    EXPECT_LT((s - expected).cwiseAbs().maxCoeff(), 1e-15) << s.transpose();
}

// The keys the variants read, seen from inside.
struct IsotropicKeys : IsotropicLinearElasticMaterialWithThermalExpansion
{
    using IsotropicLinearElasticMaterialWithThermalExpansion::IsotropicLinearElasticMaterialWithThermalExpansion;
    std::string names() const { return m_alphaName; }
};
struct OrthotropicKeys : OrthotropicLinearElasticMaterialWithThermalExpansion
{
    using OrthotropicLinearElasticMaterialWithThermalExpansion::OrientedThermalExpansion;
    std::string names() const { return m_alpha1Name + " " + m_alpha2Name + " " + m_alpha3Name; }
};

TEST(ThermalExpansionLawsTest, ParameterNamesAreTheKeysReadAndSettingThemAgainKeepsTheCoefficients)
{
    IsotropicKeys iso("i", node("<E>1</E><nu>0.3</nu><alpha>2e-5</alpha>"), 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(iso.names(), "alpha");
    // Naming the keys a second time must neither change the name nor reset the coefficient already
    // read.
    iso.setParameterNames();
    EXPECT_EQ(iso.names(), "alpha");
    VoigtVector unit;
    iso.thermalExpansionCoefficients(0, 0, 0, 0, unit);
    EXPECT_EQ(unit[1], 2e-5);
    EXPECT_FALSE(iso.isLinearStrain());
    EXPECT_FALSE(iso.isLinearEigenstrain());
    // Expansion adds a constant to the stress, so the law stops being linear but remains affine.
    EXPECT_TRUE(iso.isAffineLinearStrain());

    OrthotropicKeys ortho("o", node(std::string(kOrthotropic) + "<alpha1>3</alpha1><alpha2>1</alpha2><alpha3>2</alpha3>"),
                          1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ortho.names(), "alpha1 alpha2 alpha3");
    ortho.setParameterNames();
    EXPECT_EQ(ortho.names(), "alpha1 alpha2 alpha3");
    EXPECT_EQ(ortho.coefficients(), (std::array<double, 3>{3.0, 1.0, 2.0}));
    VoigtVector e;
    ortho.thermalStrain(0, 0, 0, 0, 1.0, e);
    // With no angle field and a temperature change of 1, the strain is the three coefficients in
    // order, with no shear.
    EXPECT_EQ(e, (VoigtVector() << 3, 1, 2, 0, 0, 0).finished());

    // Made without a parameter block: no key name and no expansion.
    const IsotropicKeys blank;
    EXPECT_EQ(blank.names(), "");
    EXPECT_FALSE(blank.hasThermalExpansion());
    EXPECT_FALSE(MooneyRivlinMaterialWithThermalExpansion().hasThermalExpansion());
    EXPECT_FALSE(NeoHookeMaterialWithThermalExpansion().hasThermalExpansion());
    const OrthotropicKeys blankOrtho;
    // Three empty names joined by two spaces.
    EXPECT_EQ(blankOrtho.names(), "  ");
    EXPECT_EQ(blankOrtho.coefficients(), (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_FALSE(TransversalIsotropicLinearElasticMaterialWithThermalExpansion().hasThermalExpansion());
    EXPECT_FALSE(AnisotropicLinearElasticMaterialWithThermalExpansion().hasThermalExpansion());
}

}  // namespace
}  // namespace tessaro::fft
