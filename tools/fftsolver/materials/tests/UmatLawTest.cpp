/*
 * Runs user material routines end to end through the UMAT law: C++ sources held as strings are
 * written to the working directory, named in a small XML deck and evaluated by the law on a
 * one-voxel geometry. The expected stresses and tangents come from closed forms or an isotropic
 * reference material, so component order, shear convention and frame rotation are checked against
 * results worked out separately. The sequence is to write the source, construct the law, size the
 * stores of a formulation, initialise the voxel, evaluate, and commit where history matters.
 * Console output during construction is captured and dropped.
 */
#include "tools/fftsolver/materials/umat/UMAT.h"

#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"
#include "tools/fftsolver/materials/umat/tests/UserRoutineSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace tessaro::fft {
namespace {

// An isotropic linear routine in C++: PROPS (E, nu); STRESS += DDSDDE
// DSTRAN; the one state variable counts calls; SSE accumulates 1 per call.
const char* kLinearLaw = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION* ddsdde, PRECISION* sse, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dstran,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*,
                      std::int32_t*, std::int32_t*, std::int32_t* ntens, std::int32_t*, PRECISION* props,
                      std::int32_t*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    const PRECISION e = props[0], nu = props[1];
    const PRECISION lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const int n = *ntens;
    for (int i = 0; i < n * n; ++i)
        ddsdde[i] = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            ddsdde[i + n * j] = lambda;
        ddsdde[i + n * i] = lambda + 2 * mu;
        ddsdde[(i + 3) + n * (i + 3)] = mu;
    }
    // An extra coupling of the 12 shear to the 11 stress shows the order.
    ddsdde[0 + n * 3] = 0.5;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            stress[i] += ddsdde[i + n * j] * dstran[j];
    statev[0] += 1;
    *sse += 1;
}
)";

// Entries follow the law's order 11, 22, 33, 23, 13, 12, with engineering shear when the vector is
// a strain. The loop does not check the length, so a list must not hold more than six values.
VoigtVector voigt(std::initializer_list<double> v)
{
    VoigtVector out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

// Newton limits that let a material-level iteration converge.
class NewtonKeywords : public KeywordsElasticity
{
public:
    // The limits matter where a strain is sought for a given stress: those tests accept an error
    // of 1e-12, so a looser criterion here could fail them without any change in the law.
    NewtonKeywords()
    {
        m_maxIterNRMaterialLaw.value = 20;
        m_convergenceCriterionNRMaterialLaw.value = 1e-12;
    }
};

// Opens the Lame setter through a constructor, so a reference stiffness can be built in one
// expression and compared with the routine's answer.
struct Isotropic : IsotropicLinearElasticMaterial
{
    Isotropic(double lambda, double mu) { setLameParameters(lambda, mu); }
};

// Builds the linear law and leaves it ready for strain evaluations in the one voxel. The flag
// picks between the direct path and the one through the material frame; both use the same routine
// source and constants.
std::unique_ptr<UMAT> makeLaw(Geometry* g, bool isotropic)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the law is constructed from it.
    std::ofstream("law.cpp") << kLinearLaw;
    const XmlNode parameters = XmlNode::parse(
        std::string("<P><UMat>law.cpp</UMat><Parameters>E,10;nu,0.25</Parameters><InternalVariables>calls,0") +
            "</InternalVariables><InternalEnergy>1</InternalEnergy><IsotropicMaterialLaw>" +
            (isotropic ? "1" : "0") + "</IsotropicMaterialLaw></P>",
        "t");
    // An existing directory is no error here, so tests may run in the same working directory one
    // after another.
    std::filesystem::create_directories("deck");
    ::testing::internal::CaptureStdout();
    // The law is given the address of the keywords and is returned to the caller, so they need
    // static lifetime; a local object would leave the address dangling.
    static const NewtonKeywords keywords;
    auto law = std::make_unique<UMAT>("user", parameters, 1, g, &keywords, nullptr, nullptr, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    // Sizing the stores comes first, since the next call fills the voxel's entries in them.
    law->initInternalVariablesStrain({});
    law->initializeInternalVariablesStrain(0, 0, 0, 0);
    return law;
}

TEST(UmatLawTest, TheRoutineAnswersInTheLawsOrderWithItsState)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    auto law = makeLaw(g.get(), true);
    // Lame constants from the deck: lambda = 10 * 0.25 / (1.25 * 0.5) = 4 and mu = 10 / (2 * 1.25)
    // = 4.
    const Isotropic reference(4.0, 4.0);  // E 10, nu 0.25
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0.001, 0.002});
    EXPECT_FALSE(law->hasStressAtZeroStrain());  // a linear routine from rest
    VoigtVector s;
    law->S(0, 0, 0, 0, VoigtVector(), eps, s);
    // The 11 stress takes 0.5 times the routine's 12 shear, the law's entry 6.
    VoigtVector expected = VoigtVector(reference.getCVoigt().entries() * eps);
    // The routine orders shears 12, 13, 23 while the law uses 23, 13, 12, so the routine's fourth
    // strain is eps[5]. The extra 11 stress is 0.5 * 0.002 = 0.001.
    expected[0] += 0.5 * eps[5];
    EXPECT_LT((s - expected).norm(), 1e-14);
    const VoigtMatrix t = law->getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), eps);
    // DDSDDE is column-major, so the routine's index 0 + 6 * 3 is row 0, column 3. In the law's
    // order that column becomes 5; a tangent passed on without reordering would show the 0.5 at
    // (0, 3) instead.
    EXPECT_DOUBLE_EQ(t.entries()(0, 5), 0.5);
    EXPECT_DOUBLE_EQ(t.entries()(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(t.entries()(3, 3), 4.0);

    // Evaluations start from the committed state; a commit keeps the end.
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names, units;
    // The state variables of the deck come first and the three energies after them, so sets[0] is
    // the call counter. The pointers are read again further down and show the values current at
    // that moment.
    law->getOutputVariables(sets, names, units);
    EXPECT_EQ(names, (std::vector<std::string>{"calls", "SSE", "SPD", "SCD"}));
    EXPECT_EQ(*sets[0]->at(0, 0, 0, 0, 0), 1.0);  // the last evaluation from 0 calls
    // Keeps the end of a step from zero to eps: one call, and the stress that belongs to eps.
    law->updateInternalVariablesStrain(0, 0, 0, 0, VoigtVector(), eps);
    // Old and new strain are equal, so DSTRAN is zero and the routine returns the stress it was
    // handed. The counter then reads 2, one committed call plus this one.
    law->S(0, 0, 0, 0, eps, eps, s);
    EXPECT_LT((s - expected).norm(), 1e-14);  // committed stress, no increment
    EXPECT_EQ(*sets[0]->at(0, 0, 0, 0, 0), 2.0);
    // Two copies of the one state variable, six stress components and the three energies make 11
    // values.
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(0), 2u + 6u + 3u);

    // The stress formulation through the base inverts the routine.
    law->initInternalVariablesStress({});
    law->initializeInternalVariablesStress(0, 0, 0, 0);
    VoigtVector back;
    // Solves for the strain that gives the expected stress. That stress contains the one-sided 0.5
    // coupling, so an inversion that used the isotropic part alone would miss eps[0].
    law->E(0, 0, 0, 0, VoigtVector(), expected, back);
    EXPECT_LT((back - eps).norm(), 1e-12);
}

// A stress-formulation run sizes only that formulation's stores: the law
// keeps the routine's stores and its linearization memory with them, so the
// strain solve and a linearisation work without the strain formulation's.
TEST(UmatLawTest, StressFormulationAloneKeepsTheRoutinesStores)
{
    // The strain initialisers are deliberately not called in this test; calling them would size
    // the very stores whose absence is being exercised.
    auto g = testing::makeGeometry(1, 1, 1, {1});
    std::ofstream("law.cpp") << kLinearLaw;
    // The deck requests neither energies nor a frame setting, which leaves a single state variable
    // to be kept.
    const XmlNode parameters = XmlNode::parse(
        "<P><UMat>law.cpp</UMat><Parameters>E,10;nu,0.25</Parameters><InternalVariables>calls,0"
        "</InternalVariables></P>",
        "t");
    std::filesystem::create_directories("deck");
    ::testing::internal::CaptureStdout();
    static const NewtonKeywords keywords;
    UMAT law("user", parameters, 1, g.get(), &keywords, nullptr, nullptr, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    law.initInternalVariablesStress({});
    law.initializeInternalVariablesStress(0, 0, 0, 0);
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0.001, 0.002});
    // Same closed form as for the strain formulation: isotropic part with lambda = mu = 4 plus 0.5
    // times the 12 shear on the 11 stress.
    VoigtVector stress = VoigtVector(Isotropic(4.0, 4.0).getCVoigt().entries() * eps);
    stress[0] += 0.5 * eps[5];
    VoigtVector back;
    law.E(0, 0, 0, 0, VoigtVector(), stress, back);
    EXPECT_LT((back - eps).norm(), 1e-12);
    // The linearisation is updated before the commit, both from the same zero old stress and the
    // same new stress.
    law.updateLinearizationStress(0, 0, 0, 0, VoigtVector(), stress);
    law.updateInternalVariablesStress(0, 0, 0, 0, VoigtVector(), stress);
    std::vector<InternalVariables*> committed;
    std::vector<std::string> names;
    law.getRestartVariables(committed, names);
    // A fatal check, because the next statement dereferences the first entry. One set is expected:
    // the call counter.
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_GT(*committed[0]->at(0, 0, 0, 0, 0), 0.0);  // the routine's calls reached the committed state
}

// Stiff along the routine's 1-axis: DDSDDE the identity with 10 at (1, 1).
const char* kStiffAxisLaw = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION*, PRECISION* ddsdde, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dstran, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*, std::int32_t*,
                      std::int32_t*, std::int32_t*, std::int32_t*, PRECISION*, std::int32_t*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, std::int32_t*, std::int32_t*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    for (int i = 0; i < 36; ++i)
        ddsdde[i] = i % 7 == 0 ? 1 : 0;
    ddsdde[0] = 10;
    for (int i = 0; i < 6; ++i)
        stress[i] += ddsdde[i + 6 * i] * dstran[i];
}
)";

// The routine works in the frame R = Rz(-theta2) Rx(-theta1) of the voxel's
// angles: its 1-axis is global x unturned, y after theta2 = pi/2, z after
// theta1 = theta2 = pi/2.
TEST(UmatLawTest, TurnedFrameCarriesTheRoutinesAxis)
{
    // acos(0) is pi/2, the quarter turn used by the cases.
    const double h = std::acos(0.0);
    struct Case
    {
        double theta1, theta2;
        int stiffAxis;
    };
    // The first row of R is the routine's 1-axis in global coordinates. For (0, h) it is (0, 1,
    // 0), hence y; for (h, h) the turn about x carries it on to (0, 0, 1), hence z. Swapping the
    // two factors of R would give y in the last case as well.
    const Case cases[] = {{0.0, 0.0, 0}, {0.0, h, 1}, {h, h, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stiffAxis);
        auto g = testing::makeGeometry(1, 1, 1, {1});
        EulerAnglesImage& angles = g->eulerAnglesImage();
        angles.resize(2, 1, 1, 1);
        angles.setSlab(0, 1);
        // Component 0 of the image is the angle about x and component 1 the angle about z, both in
        // radians.
        angles.at(0, 0, 0, 0) = c.theta1;
        angles.at(1, 0, 0, 0) = c.theta2;
        std::ofstream("axis.cpp") << kStiffAxisLaw;
        const XmlNode parameters =
            XmlNode::parse("<P><UMat>axis.cpp</UMat><IsotropicMaterialLaw>0</IsotropicMaterialLaw></P>", "t");
        std::filesystem::create_directories("deck");
        ::testing::internal::CaptureStdout();
        static const NewtonKeywords keywords;
        UMAT law("user", parameters, 1, g.get(), &keywords, nullptr, nullptr, "", "", "deck/");
        ::testing::internal::GetCapturedStdout();
        law.initInternalVariablesStrain({});
        law.initializeInternalVariablesStrain(0, 0, 0, 0);
        // The routine's tangent does not depend on strain, so evaluating it at rest is enough to
        // see where the stiff direction went.
        const VoigtMatrix t = law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), VoigtVector());
        for (int k = 0; k < 3; ++k) {
            // Quarter turns only permute the normal directions, so the three normal diagonal
            // entries are a single 10 and two ones.
            EXPECT_NEAR(t.entries()(k, k), k == c.stiffAxis ? 10.0 : 1.0, 1e-12) << k;
            VoigtVector e = VoigtVector::Zero(), s;
            // One normal strain at a time keeps the answer readable: 0.01 gives 0.1 along the
            // stiff axis and 0.01 along the others.
            e[k] = 0.01;
            law.S(0, 0, 0, 0, VoigtVector(), e, s);
            EXPECT_NEAR(s[k], k == c.stiffAxis ? 0.1 : 0.01, 1e-14) << k;
        }
    }
}

// At general angles the law answers R^T (C_local (R eps R^T)) R with
// R = Rz(-theta2) Rx(-theta1), built here from the 3 x 3 rotation alone, and
// the tangent is the matching symmetric map; a wrong sense, order or shear
// convention of any frame map shows in the shear coupling.
TEST(UmatLawTest, TurnedFrameAtGeneralAnglesMatchesTheTensorRotation)
{
    // Quarter turns send shears to shears and cannot reveal a wrong factor between normal and
    // shear parts. Neither pair of angles here is a multiple of a quarter turn, and the signs are
    // mixed so that a reversed sense shows.
    const struct
    {
        double theta1, theta2;
    } cases[] = {{0.7, -0.4}, {-1.1, 0.3}};
    std::ofstream("axis.cpp") << kStiffAxisLaw;
    std::filesystem::create_directories("deck");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theta1);
        auto g = testing::makeGeometry(1, 1, 1, {1});
        EulerAnglesImage& angles = g->eulerAnglesImage();
        angles.resize(2, 1, 1, 1);
        angles.setSlab(0, 1);
        angles.at(0, 0, 0, 0) = c.theta1;
        angles.at(1, 0, 0, 0) = c.theta2;
        const XmlNode parameters =
            XmlNode::parse("<P><UMat>axis.cpp</UMat><IsotropicMaterialLaw>0</IsotropicMaterialLaw></P>", "t");
        ::testing::internal::CaptureStdout();
        static const NewtonKeywords keywords;
        UMAT law("user", parameters, 1, g.get(), &keywords, nullptr, nullptr, "", "", "deck/");
        ::testing::internal::GetCapturedStdout();
        law.initInternalVariablesStrain({});
        law.initializeInternalVariablesStrain(0, 0, 0, 0);

        // The minus signs are taken into the angles, so rx and rz below can keep the usual
        // right-handed form.
        const double c1 = std::cos(-c.theta1), s1 = std::sin(-c.theta1);
        const double c2 = std::cos(-c.theta2), s2 = std::sin(-c.theta2);
        Eigen::Matrix3d rx, rz;
        rx << 1, 0, 0, 0, c1, -s1, 0, s1, c1;
        rz << c2, -s2, 0, s2, c2, 0, 0, 0, 1;
        const Eigen::Matrix3d r = rz * rx;

        const VoigtVector eps = voigt({0.01, -0.004, 0.003, 0.006, -0.002, 0.005});
        Eigen::Matrix3d e;  // engineering shear halved
        // The tensor needs half of each engineering shear: eps[5] = 0.005 is the 12 shear and
        // enters as 0.0025 at (0, 1) and (1, 0).
        e << eps[0], eps[5] / 2, eps[4] / 2, eps[5] / 2, eps[1], eps[3] / 2, eps[4] / 2, eps[3] / 2, eps[2];
        const Eigen::Matrix3d em = r * e * r.transpose();
        // The routine: stress = DDSDDE * strain with engineering shear.
        Eigen::Matrix3d sm;
        // The shear moduli are 1 against engineering shear, which is twice the tensor entry, hence
        // the factor 2 off the diagonal. Only the 11 entry carries the stiffness 10.
        sm << 10 * em(0, 0), 2 * em(0, 1), 2 * em(0, 2), 2 * em(0, 1), em(1, 1), 2 * em(1, 2), 2 * em(0, 2),
            2 * em(1, 2), em(2, 2);
        const Eigen::Matrix3d sigma = r.transpose() * sm * r;
        // Stress shears go into the vector as they are, without the doubling that strain shears
        // need.
        const VoigtVector expected
            = voigt({sigma(0, 0), sigma(1, 1), sigma(2, 2), sigma(1, 2), sigma(0, 2), sigma(0, 1)});

        VoigtVector got;
        law.S(0, 0, 0, 0, VoigtVector(), eps, got);
        EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-14);
        const VoigtMatrix t = law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), eps);
        // The law is linear from rest, so the tangent times the whole strain must reproduce the
        // stress. This ties the rotation of the tangent to that of the stress.
        EXPECT_LT((VoigtVector(t.entries() * eps) - expected).cwiseAbs().maxCoeff(), 1e-14);
        // The local stiffness is diagonal, and a rotation R C R^T keeps it symmetric; mixing the
        // stress and strain forms of the rotation would break this.
        EXPECT_LT((t.entries() - t.entries().transpose()).cwiseAbs().maxCoeff(), 1e-13);
    }
}

// With no turn set in the geometry, the path through the material frame must give what the direct
// path gives. The 0.5 shear coupling is part of the comparison, so both paths have to reorder
// components in the same way.
TEST(UmatLawTest, UnturnedMaterialFrameEqualsTheIsotropicLaw)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    auto isotropic = makeLaw(g.get(), true);
    auto framed = makeLaw(g.get(), false);
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0.001, 0.002});
    VoigtVector a, b;
    isotropic->S(0, 0, 0, 0, VoigtVector(), eps, a);
    framed->S(0, 0, 0, 0, VoigtVector(), eps, b);
    EXPECT_LT((a - b).norm(), 1e-14);
    // The frame setting alone decides this answer here, since both laws are built from the same
    // routine and constants.
    EXPECT_FALSE(framed->isIsotropic());
}


// Nine state variables, named row by row and starting at zero, in which the Kirchhoff routine
// leaves the F it received. stateF reads them back by position, so the order must stay row-major.
const char* kStateNames = "F00,0;F01,0;F02,0;F10,0;F11,0;F12,0;F20,0;F21,0;F22,0";

// Counterpart of makeLaw for deformation gradients, with lambda 2 and mu 3. The extra text is
// placed inside the root element, which lets a caller add tags such as alpha; the last flag
// selects the class with thermal expansion, returned through the base pointer.
std::unique_ptr<UMAT> makeFiniteLaw(Geometry* g, bool isotropic, const std::string& extra = "",
                                    bool withExpansion = false)
{
    std::ofstream("svk.cpp") << testing::kKirchhoffRoutine;
    const XmlNode parameters = XmlNode::parse(
        std::string("<P><UMat>svk.cpp</UMat><Parameters>lambda,2;mu,3</Parameters><InternalVariables>") +
            kStateNames + "</InternalVariables><IsotropicMaterialLaw>" + (isotropic ? "1" : "0") +
            "</IsotropicMaterialLaw>" + extra + "</P>",
        "t");
    std::filesystem::create_directories("deck");
    ::testing::internal::CaptureStdout();
    static const NewtonKeywords keywords;
    std::unique_ptr<UMAT> law;
    if (withExpansion)
        law = std::make_unique<UMATWithThermalExpansion>("user", parameters, 1, g, &keywords, nullptr, nullptr, "",
                                                         "", "deck/");
    else
        law = std::make_unique<UMAT>("user", parameters, 1, g, &keywords, nullptr, nullptr, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    // Only the deformation-gradient stores are set up, so the returned law is ready for that
    // formulation.
    law->initInternalVariablesDeformationGradient({});
    law->initializeInternalVariablesDeformationGradient(0, 0, 0, 0);
    return law;
}

// A moderate deformation in row-major order. Each off-diagonal entry differs from its mirror, for
// example 0.05 at (0, 1) against 0.03 at (1, 0), so a transposed F cannot pass unnoticed.
Tensor3x3 someF()
{
    Tensor3x3 F;
    const double v[9] = {1.1, 0.05, 0.02, 0.03, 0.95, 0.04, 0.01, 0.02, 1.05};
    for (int k = 0; k < 9; ++k)
        F[k] = v[k];
    return F;
}

// S = lambda tr(E) I + 2 mu E and its constant tangent, lambda 2, mu 3.
Tensor3x3 kirchhoffStress(const Tensor3x3& F)
{
    const Tensor3x3 E = DiscretizedElasticMaterial::greenLagrangeStrain(F);
    Tensor3x3 S = 6.0 * E;
    // Positions 0, 4 and 8 are the diagonal of the row-major tensor. For F = diag(1.1, 1, 1), E11
    // is 0.105, which gives S11 = 0.63 + 0.21 = 0.84 and S22 = 0.21.
    for (int k : {0, 4, 8})
        S[k] += 2.0 * (E[0] + E[4] + E[8]);
    return S;
}

// Row 3 * i + j and column 3 * k + l address the full tangent with both minor symmetries. Sample
// values are C1111 = 2 + 3 * 2 = 8, C1122 = 2, and 3 for both C1212 and C1221.
Matrix9x9 kirchhoffTangent()
{
    Matrix9x9 C;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    C(3 * i + j, 3 * k + l) =
                        2.0 * (i == j) * (k == l) + 3.0 * ((i == k) * (j == l) + (i == l) * (j == k));
    return C;
}

// Reads the current copy of the state, so the result is the F seen by the latest evaluation and
// not the committed one. It relies on the nine F entries being the first output sets.
Tensor3x3 stateF(UMAT& law)
{
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names, units;
    law.getOutputVariables(sets, names, units);
    Tensor3x3 F;
    for (int k = 0; k < 9; ++k)
        F[k] = *sets[static_cast<std::size_t>(k)]->at(0, 0, 0, 0, 0);
    return F;
}

// The Kirchhoff routine with an extra stiffness 7 on E_11 along its own
// 1-axis: in a turned frame S = R^T S_m(R E R^T) R and the tangent
// C_IJKL = R_aI R_bJ R_cK R_dL C_m,abcd, worked out here on 3 x 3 matrices.
TEST(UmatLawTest, DeformationGradientTurnedFrameMatchesTheTensorRotation)
{
    std::string source = testing::kKirchhoffRoutine;
    const auto patch = [&source](const std::string& from, const std::string& to) {
        // The fatal check returns from the lambda alone; the test then goes on with the source
        // unpatched but is already marked as failed.
        const std::size_t at = source.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        source.replace(at, from.size(), to);
    };
    // Stress and tangent must be patched together: the term 7 * E11 in S11 has the derivative 7 in
    // C1111. Changing one alone would leave the routine's two answers inconsistent.
    patch("S[a][b] = lambda * trace * d(a, b) + 2 * mu * E[a][b];",
          "S[a][b] = lambda * trace * d(a, b) + 2 * mu * E[a][b] + 7 * d(a, 0) * d(b, 0) * E[0][0];");
    patch("(lambda * d(A, B) * d(C, D) +", "(7 * d(A, 0) * d(B, 0) * d(C, 0) * d(D, 0) + lambda * d(A, B) * d(C, D) +");
    std::ofstream("fibre.cpp") << source;
    std::filesystem::create_directories("deck");

    const double theta1 = 0.7, theta2 = -0.4;
    auto g = testing::makeGeometry(1, 1, 1, {1});
    EulerAnglesImage& angles = g->eulerAnglesImage();
    angles.resize(2, 1, 1, 1);
    angles.setSlab(0, 1);
    angles.at(0, 0, 0, 0) = theta1;
    angles.at(1, 0, 0, 0) = theta2;
    const XmlNode parameters = XmlNode::parse(
        std::string("<P><UMat>fibre.cpp</UMat><Parameters>lambda,2;mu,3</Parameters><InternalVariables>") +
            kStateNames + "</InternalVariables><IsotropicMaterialLaw>0</IsotropicMaterialLaw></P>",
        "t");
    ::testing::internal::CaptureStdout();
    static const NewtonKeywords keywords;
    UMAT law("user", parameters, 1, g.get(), &keywords, nullptr, nullptr, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    law.initInternalVariablesDeformationGradient({});
    law.initializeInternalVariablesDeformationGradient(0, 0, 0, 0);

    Eigen::Matrix3d rx, rz;
    // The negative turns are written out by flipping the signs of the sines, so here the cosines
    // and sines take the angles as given.
    rx << 1, 0, 0, 0, std::cos(theta1), std::sin(theta1), 0, -std::sin(theta1), std::cos(theta1);
    rz << std::cos(theta2), std::sin(theta2), 0, -std::sin(theta2), std::cos(theta2), 0, 0, 0, 1;
    const Eigen::Matrix3d r = rz * rx;  // Rz(-theta2) Rx(-theta1)

    const Tensor3x3 F = someF();
    Eigen::Matrix3d f;
    // Row-major index to row and column: i = 5 goes to (1, 2).
    for (int i = 0; i < 9; ++i)
        f(i / 3, i % 3) = F[i];
    // The Green-Lagrange strain is formed in global axes first and then turned into the material
    // frame, where the extra stiffness acts on entry (0, 0).
    const Eigen::Matrix3d em = r * (0.5 * (f.transpose() * f - Eigen::Matrix3d::Identity())) * r.transpose();
    Eigen::Matrix3d sm = 2.0 * em.trace() * Eigen::Matrix3d::Identity() + 6.0 * em;
    sm(0, 0) += 7.0 * em(0, 0);
    const Eigen::Matrix3d expected = r.transpose() * sm * r;

    Tensor3x3 S;
    law.SecondPKOfDeformation(0, 0, 0, 0, F, S);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(S[i], expected(i / 3, i % 3), 1e-13) << i;

    // The identity is the old deformation gradient and F the new one.
    const Matrix9x9 C = law.dSdEOfDeformation(0, 0, 0, 0, Tensor3x3::identity(), F);
    const Matrix9x9 Cm = kirchhoffTangent();
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J)
            for (int K = 0; K < 3; ++K)
                for (int L = 0; L < 3; ++L) {
                    // The extra term acts along the material 1-axis, whose global components are
                    // the first row of r, so its tensor rotation collapses to one product.
                    double c = 7.0 * r(0, I) * r(0, J) * r(0, K) * r(0, L);
                    // Sums the full tensor rotation of the isotropic part. A rotation leaves that
                    // part unchanged in exact arithmetic, but the sum spells out the same formula
                    // as for the extra term.
                    for (int a = 0; a < 3; ++a)
                        for (int b = 0; b < 3; ++b)
                            for (int e = 0; e < 3; ++e)
                                for (int h = 0; h < 3; ++h)
                                    c += r(a, I) * r(b, J) * r(e, K) * r(h, L) * Cm(3 * a + b, 3 * e + h);
                    EXPECT_NEAR(C(3 * I + J, 3 * K + L), c, 1e-12) << I << J << K << L;
                }
}

// The routine gets F column-major and answers the Cauchy stress and spatial
// tangent: the law gives the second Piola-Kirchhoff stress and dS/dE of the
// closed form, also in a turned material frame (the routine is isotropic),
// and commits S and the state.
TEST(UmatLawTest, DeformationGradientEvaluationPullsTheRoutinesAnswersBack)
{
    auto plain = testing::makeGeometry(1, 1, 1, {1});
    auto turned = testing::makeGeometry(1, 1, 1, {1});
    EulerAnglesImage& angles = turned->eulerAnglesImage();
    angles.resize(2, 1, 1, 1);
    angles.setSlab(0, 1);
    angles.at(0, 0, 0, 0) = 0.7;
    angles.at(1, 0, 0, 0) = -0.4;
    const Tensor3x3 F = someF();
    const Tensor3x3 expected = kirchhoffStress(F);
    // Both passes expect the same S and tangent: the material is isotropic, so turning the frame
    // must cancel out between the way in and the way back.
    for (const bool isotropic : {true, false}) {
        SCOPED_TRACE(isotropic ? "isotropic" : "turned frame");
        auto law = makeFiniteLaw(isotropic ? plain.get() : turned.get(), isotropic);
        EXPECT_TRUE(law->allowsLargeDeformations());
        if (isotropic) {
            EXPECT_FALSE(law->hasStressAtZeroDeformation());
        }
        Tensor3x3 S;
        law->SecondPKOfDeformation(0, 0, 0, 0, F, S);
        EXPECT_LT((S - expected).norm(), 1e-13 * expected.norm());
        const Matrix9x9 C = law->dSdEOfDeformation(0, 0, 0, 0, Tensor3x3::identity(), F);
        EXPECT_LT((C - kirchhoffTangent()).norm(), 1e-12 * kirchhoffTangent().norm());
        // The recorded F is compared only without a frame, where it is expected in global axes.
        if (isotropic) {
            EXPECT_LT((stateF(*law) - F).norm(), 1e-15);  // F reached the routine as it is
        }
        // A commit keeps the state the routine left; later evaluations
        // change only the current copy.
        law->updateInternalVariablesDeformationGradient(0, 0, 0, 0, Tensor3x3::identity(), F);
        // An evaluation at the identity after the commit overwrites the current state but must
        // leave the committed F alone; the two checks below tell the copies apart.
        law->SecondPKOfDeformation(0, 0, 0, 0, Tensor3x3::identity(), S);
        std::vector<InternalVariables*> committed;
        std::vector<std::string> names;
        law->getRestartVariables(committed, names);
        ASSERT_EQ(committed.size(), 9u);
        EXPECT_EQ(names[4], "F11");
        if (isotropic) {
            // Entry 1 is F01, 0.05 in someF and 0 at the identity, so a commit overwritten by the
            // later evaluation would be caught.
            EXPECT_EQ(*committed[1]->at(0, 0, 0, 0, 0), F[1]);
            EXPECT_EQ(stateF(*law), Tensor3x3::identity());
        }
    }
    auto law = makeFiniteLaw(plain.get(), true);
    // Two copies of nine states plus nine entries of S give 27. Argument 1 adds 45 values, the
    // count of distinct entries in a symmetric 9 x 9 tangent; the strain count adds 21, that of a
    // symmetric 6 x 6 one.
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelDeformationGradient(0), 2u * 9u + 9u);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelDeformationGradient(1), 2u * 9u + 9u + 45u);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(1), 2u * 9u + 6u + 21u);
}

// A routine without state variables that hands STRESS back with F11 - 1 added
// to its 11 entry and F12 to its 12 entry (nothing at F = I), and that
// poisons the stress when STATEV or PROPS is not a valid address.
const char* kPassThroughRoutine = R"(#include <cmath>
#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*, std::int32_t*,
                      std::int32_t*, std::int32_t*, std::int32_t*, PRECISION* props, std::int32_t*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dfgrd1, std::int32_t*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    if (statev == nullptr || props == nullptr) {
        stress[0] = NAN;
        return;
    }
    stress[0] += dfgrd1[0] - 1;
    stress[3] += dfgrd1[3];
}
)";

// The deformation-gradient evaluation hands the routine the Cauchy stress of
// the committed S: at F = Fold = I a routine that returns STRESS unchanged
// gives back the S committed at F1, off-diagonal entries included.
TEST(UmatLawTest, CommittedSecondPiolaKirchhoffStressReachesTheRoutine)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    std::ofstream("pass.cpp") << kPassThroughRoutine;
    // One property and no state variables: the law has nothing to store for STATEV yet must still
    // pass an address. A null one makes the stress NaN, and the norm checks below then fail, as no
    // comparison with NaN is true.
    const XmlNode parameters =
        XmlNode::parse("<P><UMat>pass.cpp</UMat><Parameters>unused,1</Parameters></P>", "t");
    std::filesystem::create_directories("deck");
    ::testing::internal::CaptureStdout();
    static const NewtonKeywords keywords;
    UMAT law("user", parameters, 1, g.get(), &keywords, nullptr, nullptr, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    // Without state variables only the six stresses remain, and 21 more with the tangent.
    EXPECT_EQ(law.totalNumberOfInternalVariablesPerVoxelStrain(0), 6u);
    EXPECT_EQ(law.totalNumberOfInternalVariablesPerVoxelStrain(1), 27u);
    law.initInternalVariablesDeformationGradient({});
    law.initializeInternalVariablesDeformationGradient(0, 0, 0, 0);

    Tensor3x3 F1 = Tensor3x3::identity();
    F1(0, 0) = 1.2;
    // The shear sits at (0, 1) only. The routine reads it as dfgrd1[3], which is F12 in
    // column-major order; a row-major hand-over would deliver F21 = 0.
    F1(0, 1) = 0.1;
    Tensor3x3 S1;
    law.SecondPKOfDeformation(0, 0, 0, 0, Tensor3x3::identity(), F1, S1);
    // sigma = ((0.2, 0.1, 0), (0.1, 0, 0), 0) pulled back, S = J F^-1 sigma F^-T:
    // ((0.15, 0.1, 0), (0.1, 0, 0), 0).
    Tensor3x3 expected;
    // Here J = 1.2 and the 11 entry is (0.2 - 2 * 0.1 * 0.1 + 0) / 1.2 = 0.15. Entries not
    // assigned must be zero, so the comparison relies on a default Tensor3x3 starting at zero.
    expected(0, 0) = 0.15;
    expected(0, 1) = expected(1, 0) = 0.1;
    EXPECT_LT((S1 - expected).norm(), 1e-14);
    // Without this commit the next evaluation would start from the initial stress and could not
    // return S1.
    law.updateInternalVariablesDeformationGradient(0, 0, 0, 0, Tensor3x3::identity(), F1);
    Tensor3x3 S;
    // With both gradients at the identity, J is 1 and the conversions between S and Cauchy stress
    // change nothing, so the routine's input comes back directly.
    law.SecondPKOfDeformation(0, 0, 0, 0, Tensor3x3::identity(), Tensor3x3::identity(), S);
    EXPECT_LT((S - S1).norm(), 1e-14);
}

// "UMATTE": the routine sees F - (sqrt(1 + 2 alpha T) - 1) I; without a
// coefficient it is the plain law.
TEST(UmatLawTest, ThermalExpansionStretchesTheDeformationGradient)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    const Tensor3x3 F = someF();
    auto hot = makeFiniteLaw(g.get(), true, "<alpha>1e-5</alpha>", true);
    ASSERT_TRUE(hot->hasThermalExpansion());
    Tensor3x3 S;
    hot->SecondPKOfDeformation(0, 0, 0, 0, 100.0, F, S);
    // 2 * alpha * T = 2 * 1e-5 * 100 = 0.002, so about 0.0009995 is taken off each diagonal entry
    // of F.
    const Tensor3x3 mechanical = Tensor3x3(F - (std::sqrt(1.002) - 1.0) * Tensor3x3::identity());
    EXPECT_LT((stateF(*hot) - mechanical).norm(), 1e-15);
    // The stress is the closed form at the reduced gradient, with no further scaling for the
    // thermal stretch.
    EXPECT_LT((S - kirchhoffStress(mechanical)).norm(), 1e-13);
    VoigtVector th;
    hot->thermalStrain(0, 0, 0, 0, 100.0, th);
    // The thermal strain is alpha * T = 1e-3, the Green-Lagrange strain of the stretch
    // sqrt(1.002): (1.002 - 1) / 2.
    EXPECT_EQ(th, voigt({1e-3, 1e-3, 1e-3, 0, 0, 0}));

    // A missing coefficient and an explicit zero must behave alike: at T = 100 the routine still
    // receives F itself.
    for (const char* extra : {"", "<alpha>0</alpha>"}) {
        auto cold = makeFiniteLaw(g.get(), true, extra, true);
        EXPECT_FALSE(cold->hasThermalExpansion()) << extra;
        cold->SecondPKOfDeformation(0, 0, 0, 0, 100.0, F, S);
        EXPECT_LT((stateF(*cold) - F).norm(), 1e-15) << extra;
    }
}

}  // namespace
}  // namespace tessaro::fft
