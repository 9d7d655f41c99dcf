/*
 * Checks linear elastic stiffness laws at three levels: material constants against worked numbers,
 * matrices of single voxels against an independent four-index rotation, and grid averages against
 * plain sums over voxels. A test typically turns constants into XML, builds a law on a small grid,
 * hands it the angle field and calls initialize, which caches one turned matrix per distinct
 * orientation; voxel queries and means then look that cache up. The order matters, because a field
 * handed over after initialize is not in the cache and the lookup stops. The laws work on raw
 * pointers to geometry and field, so the object owning these is declared before the law and
 * outlives it.
 */
#include "tools/fftsolver/materials/OrientedLinearElasticMaterial.h"

#include "tools/fftsolver/materials/AnisotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/OrthotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/TransversalIsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <numbers>

namespace tessaro::fft {
namespace {

using testing::stopMessage;
using Matrix6 = Eigen::Matrix<double, 6, 6>;
using Matrix3 = Eigen::Matrix3d;
constexpr double pi = std::numbers::pi;

// Wraps the fragment in one enclosing element, since an XML document has a single root; the laws
// are constructed from that root.
XmlNode parameters(const std::string& xml)
{
    return XmlNode::parse("<MaterParams>" + xml + "</MaterParams>", "test");
}

// Turns {"E1", "100"} into <E1><value>100</value></E1> and joins the results in the order given.
// Nothing is escaped, so a value holding < or & would break the XML.
std::string values(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string xml;
    for (const auto& [key, value] : pairs)
        xml += "<" + key + "><value>" + value + "</value></" + key + ">";
    return xml;
}

// With the default null geometry the law can only be asked about its constants and reference
// matrices; voxel queries and means need a geometry, then initialize. The nine constants all
// differ, so mixing up two of them changes the results.
std::unique_ptr<OrthotropicLinearElasticMaterial> orthotropic(Geometry* g = nullptr, int colour = 1)
{
    return std::make_unique<OrthotropicLinearElasticMaterial>(
        "ortho",
        parameters(values({{"E1", "100"}, {"E2", "50"}, {"E3", "30"}, {"nu12", "0.3"}, {"nu13", "0.25"},
                           {"nu23", "0.35"}, {"G12", "20"}, {"G13", "15"}, {"G23", "10"}})),
        colour, g, nullptr, nullptr, nullptr);
}

// Axis 1 is the fibre and axes 2 and 3 span the plane of equal stiffness. E2 is a string parameter
// so that a test can pass "0" and get a soft law.
std::unique_ptr<TransversalIsotropicLinearElasticMaterial> transversal(Geometry* g = nullptr, int colour = 1,
                                                                       const std::string& e2 = "40")
{
    return std::make_unique<TransversalIsotropicLinearElasticMaterial>(
        "fibre",
        parameters(values({{"E1", "120"}, {"E2", e2}, {"nu12", "0.28"}, {"nu23", "0.4"}, {"G12", "25"}})), colour, g,
        nullptr, nullptr, nullptr);
}

// The stiffness turned as a fourth-order tensor: C'_ijkl = Q_ip Q_jq Q_kr Q_ls C_pqrs.
Matrix6 turnedAsTensor(const Matrix6& voigt, const Matrix3& Q)
{
    // Index pair to Voigt row: (0,0), (1,1), (2,2) give 0, 1, 2, and 6 - i - j sends (1,2) to 3,
    // (0,2) to 4 and (0,1) to 5. It is symmetric in i and j, so both orders of a shear pair read
    // the same entry.
    auto v = [](int i, int j) { return i == j ? i : 6 - i - j; };
    double c[3][3][3][3];
    // The entries are copied without factors of 2, which is right for a stiffness acting on
    // engineering shear strains. A compliance would need factors on its shear rows and columns, so
    // a turned compliance is obtained by inverting a turned stiffness, not by passing a compliance
    // in here.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    c[i][j][k][l] = voigt(v(i, j), v(k, l));
    Matrix6 out = Matrix6::Zero();
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (int I = 0; I < 6; ++I)
        for (int J = 0; J < 6; ++J) {
            const int i = pairs[I][0], j = pairs[I][1], k = pairs[J][0], l = pairs[J][1];
            double s = 0.0;
            // Sums 81 products for each of the 36 entries and uses no 6x6 rotation matrix, so a
            // misplaced shear factor in such a matrix would show up as a difference. The major
            // symmetry of the stiffness is not assumed, which lets the non-symmetric matrices
            // below be turned too.
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    for (int r = 0; r < 3; ++r)
                        for (int t = 0; t < 3; ++t)
                            s += Q(i, p) * Q(j, q) * Q(k, r) * Q(l, t) * c[p][q][r][t];
            out(I, J) = s;
        }
    return out;
}

// Right-handed turn about x by t radians; rx(pi/2) takes y to z. The entries are filled row by
// row.
Matrix3 rx(double t)
{
    Matrix3 r;
    r << 1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t);
    return r;
}

// Right-handed turn about z by t radians; rz(pi/2) takes x to y, which is why Phi = pi/2 lays
// material axis 1 along y.
Matrix3 rz(double t)
{
    Matrix3 r;
    r << std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1;
    return r;
}

// A grid of n x 1 x 1 voxels with an angle field of `components` angles.
struct OrientedGrid
{
    // The angles always come as triples, but only the first `components` of each are stored; the
    // rest are dropped. There must be at least one triple per colour.
    OrientedGrid(const std::vector<int>& colours, const std::vector<std::array<double, 3>>& angles, int components)
        : geometry(testing::makeGeometry(colours.size(), 1, 1, colours))
    {
        const std::uint64_t n = colours.size();
        // The first call gets no data and serves only to learn the size. The second call, after
        // the allocation, yields the view that points into the buffer.
        const FieldView layout = fftFieldLayout(nullptr, components, n, 1, 1);
        data.assign(layout.size + 1, 0.0);
        field = fftFieldLayout(data.data(), components, n, 1, 1);
        for (std::uint64_t x = 0; x < n; ++x)
            for (int c = 0; c < components; ++c)
                field.point(x, 0, 0)[c] = angles[x][c];
    }
    // Laws are given geometry.get() and the address of field, so this struct keeps ownership and
    // has to live as long as the laws built on it.
    std::unique_ptr<StaticGeometry> geometry;
    std::vector<double> data;
    // Points into data, so data must not be resized once the constructor has finished.
    FieldView field;
};

TEST(OrthotropicLinearElasticMaterialTest, ClosedFormStiffnessInvertsTheCompliance)
{
    const auto law = orthotropic();
    // The denominator is E1 E2 (1 - nu12 nu21 - nu13 nu31 - nu23 nu32 - 2 nu21 nu32 nu13). With
    // nu21 = 0.15, nu31 = 0.075 and nu32 = 0.21 the bracket is 0.847, and 5000 * 0.847 = 4235.
    EXPECT_NEAR(law->stiffnessDenominator(), 4235.0, 1e-9);
    const Matrix6 C = law->getCVoigt().entries(), S = law->getCVoigtInverse().entries();
    EXPECT_TRUE((C * S).isIdentity(1e-13));
    EXPECT_TRUE(C.isApprox(C.transpose(), 1e-15));

    // Unturned voxel: the columns of C and of S.
    OrientedGrid grid({1}, {{0, 0, 0}}, 3);
    const auto placed = orthotropic(grid.geometry.get());
    placed->setOrientations(&grid.field);
    placed->initialize();
    VoigtVector e1;
    e1[0] = 1;
    VoigtVector out;
    // A unit strain along axis 1 picks out column 0 of the stiffness. Its shear entries are zero
    // because an unturned orthotropic law does not couple normal strain with shear.
    placed->S(0, 0, 0, 0, e1, out);
    EXPECT_TRUE(out.isApprox(VoigtVector(C.col(0)), 1e-15));
    EXPECT_DOUBLE_EQ(out[3], 0.0);
    // The same unit vector now plays the stress, giving column 0 of the compliance: 1/E1,
    // -nu12/E1, -nu13/E1.
    placed->E(0, 0, 0, 0, e1, out);
    EXPECT_DOUBLE_EQ(out[0], 1.0 / 100);
    EXPECT_DOUBLE_EQ(out[1], -0.3 / 100);
    EXPECT_DOUBLE_EQ(out[2], -0.25 / 100);
    EXPECT_FALSE(law->isIsotropic());
    EXPECT_TRUE(law->isAnisotropic());
    EXPECT_FALSE(law->isTransversalIsotropic());
}

TEST(OrthotropicLinearElasticMaterialTest, ExtremesPairModulusAndRatioOfTheSameSense)
{
    // E (100, 50, 30), nu (0.3, 0.25, 0.35): the largest modulus goes with
    // nu23, the smallest with nu13, though neither belongs to its direction.
    const auto law = orthotropic();
    EXPECT_EQ(law->getEMax(), 100.0);
    EXPECT_EQ(law->getEMin(), 30.0);
    EXPECT_EQ(law->getNuMax(), 0.35);
    EXPECT_EQ(law->getNuMin(), 0.25);
    // mu = E / (2 (1 + nu)) and lambda = E nu / ((1 + nu)(1 - 2 nu)), each from a pair of the same
    // sense. The largest pair (100, 0.35) gives 100/2.7; the smallest (30, 0.25) gives 30/2.5 = 12
    // and 7.5/0.625 = 12. Pairing 100 with 0.25 instead would give mu = 40.
    EXPECT_DOUBLE_EQ(law->getMuMax(), 100.0 / 2.7);
    EXPECT_DOUBLE_EQ(law->getMuMin(), 12.0);
    EXPECT_DOUBLE_EQ(law->getLambdaMax(), 35.0 / (1.35 * 0.3));
    EXPECT_DOUBLE_EQ(law->getLambdaMin(), 12.0);
}

TEST(OrthotropicLinearElasticMaterialTest, EqualConstantsGiveTheIsotropicStiffness)
{
    const double e = 10.0, nu = 0.25, g = e / (2 * (1 + nu));
    const std::string E = "10", N = "0.25", G = "4";
    // Guards the literal "4" above: the laws are isotropic only if the shear modulus equals E / (2
    // (1 + nu)) = 10/2.5. All numbers in that quotient are exact in binary, so equality can be
    // asked for.
    ASSERT_EQ(g, 4.0);
    OrthotropicLinearElasticMaterial ortho(
        "iso",
        parameters(values({{"E1", E}, {"E2", E}, {"E3", E}, {"nu12", N}, {"nu13", N}, {"nu23", N}, {"G12", G},
                           {"G13", G}, {"G23", G}})),
        1, nullptr, nullptr, nullptr, nullptr);
    TransversalIsotropicLinearElasticMaterial ti(
        "iso", parameters(values({{"E1", E}, {"E2", E}, {"nu12", N}, {"nu23", N}, {"G12", G}})), 1, nullptr, nullptr,
        nullptr, nullptr);
    // Here c11 = 7.5/0.625 = 12 and c12 = 2.5/0.625 = 4, so (c11 - c12)/2 = 4 is the shear modulus
    // again, as isotropy demands.
    const double c11 = e * (1 - nu) / ((1 + nu) * (1 - 2 * nu)), c12 = e * nu / ((1 + nu) * (1 - 2 * nu));
    // The casts to the common base let one initializer list hold both laws.
    for (const LinearElasticMaterial* law : {static_cast<const LinearElasticMaterial*>(&ortho),
                                             static_cast<const LinearElasticMaterial*>(&ti)}) {
        const VoigtMatrix c = law->getCVoigt();
        EXPECT_NEAR(c(0, 0), c11, 1e-13);
        EXPECT_NEAR(c(2, 2), c11, 1e-13);
        EXPECT_NEAR(c(1, 2), c12, 1e-13);
        EXPECT_NEAR(c(0, 1), c12, 1e-13);
        for (int k = 3; k < 6; ++k)
            EXPECT_NEAR(c(k, k), g, 1e-13);
        EXPECT_TRUE(law->isIsotropic());
        // Isotropy is a special case of transversal isotropy, so both predicates hold at once.
        EXPECT_TRUE(law->isTransversalIsotropic());
    }
}

TEST(TransversalIsotropicLinearElasticMaterialTest, StiffnessOfTheFibreConstants)
{
    const auto law = transversal();
    const VoigtMatrix c = law->getCVoigt();
    // With nu21 = nu12 E2/E1 = 0.09333 the denominator is D = 1 - nu23 - 2 nu12 nu21 = 0.547733.
    // Then c11 = 120 * 0.6/D = 131.451 and c12 = 40 * 0.28/D = 20.4479.
    EXPECT_NEAR(c(0, 0), 131.451, 5e-4);
    EXPECT_NEAR(c(0, 1), 20.4479, 5e-5);
    EXPECT_EQ(c(0, 1), c(0, 2));
    // c22 + c23 = E2/D = 73.028 and c22 - c23 = E2/(1 + nu23) = 28.571; half the sum and half the
    // difference of these give 50.7998 and 22.2284.
    EXPECT_NEAR(c(1, 1), 50.7998, 5e-5);
    EXPECT_EQ(c(1, 1), c(2, 2));
    EXPECT_NEAR(c(1, 2), 22.2284, 5e-5);
    // The shear modulus of the 2-3 plane is not a parameter: it follows as E2/(2 (1 + nu23)) =
    // 40/2.8, while entries 4 and 5 are G12 as read.
    EXPECT_NEAR(c(3, 3), 14.2857, 5e-5);
    EXPECT_EQ(c(4, 4), 25.0);
    EXPECT_EQ(c(5, 5), 25.0);
    EXPECT_TRUE((c.entries() * law->getCVoigtInverse().entries()).isIdentity(1e-13));
    EXPECT_TRUE(law->isTransversalIsotropic());
    EXPECT_FALSE(law->isIsotropic());
}

// A constant left out is reported, reads 0 and construction goes on: a
// zero shear modulus makes the law soft, so its compliance means are zero.
TEST(TransversalIsotropicLinearElasticMaterialTest, MissingConstantIsReportedAndReadsZero)
{
    OrientedGrid grid({1}, {{0, 0, 0}}, 2);
    ::testing::internal::CaptureStderr();
    TransversalIsotropicLinearElasticMaterial law(
        "fibre", parameters(values({{"E1", "120"}, {"E2", "40"}, {"nu12", "0.28"}, {"nu23", "0.4"}})), 1,
        grid.geometry.get(), nullptr, nullptr, nullptr);
    // The report is written during construction, so the capture has to start before the
    // constructor and end before the next output.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter G12\n");
    EXPECT_EQ(law.getCVoigt()(4, 4), 0.0);
    EXPECT_TRUE(law.isSoft());
    law.setOrientations(&grid.field);
    law.initialize();
    const FieldView none;
    // The view arguments are empty: these means are formed from the voxel matrices alone. The
    // tolerance 0 asks for exact zeros, not small numbers.
    EXPECT_TRUE(law.getCVoigtInverseAverageEigenstrain(none, none).entries().isZero(0));
    // C11 does not depend on G12, so the mean over the single unturned voxel still has the value
    // of the complete law.
    EXPECT_NEAR(law.getCVoigtAverageStress(none, none)(0, 0), 131.451, 5e-4);
}

// Each voxel's matrices are the reference turned as a fourth-order tensor
// by Q = Rx(phi1) Rz(Phi) Rx(phi2), and compliance times stiffness is the
// identity for every cached orientation.
TEST(OrientedLinearElasticMaterialTest, VoxelMatricesAreTheReferenceTurnedByTheVoxelAngles)
{
    const std::vector<std::array<double, 3>> angles = {
        {0.3, 1.1, -0.7}, {0.0, pi / 2, 0.0}, {-1.2, 0.4, 2.5}, {0.3, 1.1, -0.7}, {2.0, -0.8, 0.1}};
    // Both laws share this three-component field; the fibre law takes only the first two
    // components of it.
    OrientedGrid grid({1, 1, 1, 1, 1}, angles, 3);
    const auto ortho = orthotropic(grid.geometry.get());
    const auto fibre = transversal(grid.geometry.get());
    for (OrientedLinearElasticMaterial* law : {static_cast<OrientedLinearElasticMaterial*>(ortho.get()),
                                               static_cast<OrientedLinearElasticMaterial*>(fibre.get())}) {
        law->setOrientations(&grid.field);
        law->initialize();
    }
    EXPECT_EQ(ortho->cachedOrientationCount(), 4u);  // voxels 0 and 3 share one
    EXPECT_EQ(fibre->cachedOrientationCount(), 4u);
    for (std::uint64_t x = 0; x < angles.size(); ++x) {
        const auto& [phi1, Phi, phi2] = angles[x];
        // The rightmost factor acts first: a material direction is turned about x by phi2, then
        // about z by Phi, then about x by phi1.
        const Matrix6 turned = turnedAsTensor(ortho->getCVoigt().entries(), rx(phi1) * rz(Phi) * rx(phi2));
        EXPECT_TRUE(ortho->getCVoigtOfVoxel(0, x, 0, 0).entries().isApprox(turned, 1e-12)) << x;
        // Two angles: phi2 is not read.
        const Matrix6 turnedFibre = turnedAsTensor(fibre->getCVoigt().entries(), rx(phi1) * rz(Phi));
        EXPECT_TRUE(fibre->getCVoigtOfVoxel(0, x, 0, 0).entries().isApprox(turnedFibre, 1e-12)) << x;
        // Turning about axis 1 leaves the fibre unchanged, so the third angle
        // could not matter anyway.
        const Matrix6 allThree = turnedAsTensor(fibre->getCVoigt().entries(), rx(phi1) * rz(Phi) * rx(phi2));
        EXPECT_TRUE(turnedFibre.isApprox(allThree, 1e-12)) << x;
        for (OrientedLinearElasticMaterial* law : {static_cast<OrientedLinearElasticMaterial*>(ortho.get()),
                                                   static_cast<OrientedLinearElasticMaterial*>(fibre.get())}) {
            EXPECT_TRUE((law->getCVoigtInverseOfVoxel(0, x, 0, 0).entries() *
                         law->getCVoigtOfVoxel(0, x, 0, 0).entries())
                            .isIdentity(1e-12))
                << x;
            // Round trip through the vector forms: S maps strain to stress and E maps it back, so
            // both have to use the same orientation of the voxel. All six entries are nonzero, so
            // every column takes part.
            VoigtVector strain, stress, back;
            strain << 0.01, -0.02, 0.005, 0.03, -0.01, 0.02;
            law->S(0, x, 0, 0, strain, stress);
            law->E(0, x, 0, 0, stress, back);
            EXPECT_TRUE(back.isApprox(strain, 1e-12)) << x;
        }
    }
    // Phi = pi/2 puts material axis 1 along y.
    EXPECT_NEAR(ortho->getCVoigtOfVoxel(0, 1, 0, 0)(1, 1), ortho->getCVoigt()(0, 0), 1e-12);
    // The 9x9 forms follow the orientation.
    Matrix9x9 t;
    // Voxel 2 has three nonzero angles, so its tensor differs from the reference's. Equality is
    // exact: the direct query and the conversion of the 6x6 matrix have to give the same numbers.
    ortho->getCVoigtOfVoxel(0, 2, 0, 0).toTensor9x9(t);
    EXPECT_EQ(ortho->getCTensorOfVoxel(0, 2, 0, 0), t);
}

TEST(OrientedLinearElasticMaterialTest, FibreAxisFollowsTheTwoAngles)
{
    // In voxel 0 Rz(pi/2) takes the fibre from x to y. In voxel 1 Rx(pi/2) then takes it on from y
    // to z. The checks allow 1e-12 because the cosine of the rounded pi/2 is tiny but not zero.
    OrientedGrid grid({1, 1}, {{0, pi / 2, 0}, {pi / 2, pi / 2, 0}}, 2);
    const auto fibre = transversal(grid.geometry.get());
    fibre->setOrientations(&grid.field);
    fibre->initialize();
    const double c11 = fibre->getCVoigt()(0, 0);
    EXPECT_NEAR(fibre->getCVoigtOfVoxel(0, 0, 0, 0)(1, 1), c11, 1e-12);  // along y
    EXPECT_NEAR(fibre->getCVoigtOfVoxel(0, 1, 0, 0)(2, 2), c11, 1e-12);  // along z
}

TEST(OrientedLinearElasticMaterialTest, KeysOfMissingComponentsAndSignedZerosAndOtherColours)
{
    // One component: Phi and phi2 read 0.
    OrientedGrid one({1, 1, 2}, {{0.5, 9, 9}, {-0.0, 9, 9}, {7, 7, 7}}, 1);
    const auto law = orthotropic(one.geometry.get());
    law->setOrientations(&one.field);
    law->initialize();
    // The 9s in the triples never reach the field, which stores one angle per voxel; the key fills
    // the places without a component with 0.
    EXPECT_EQ(law->orientationKey(0, 0, 0), (OrientedLinearElasticMaterial::Key{0.5, 0, 0}));
    // The voxel of colour 2 is not cached; -0 and 0 would be one key.
    EXPECT_EQ(law->cachedOrientationCount(), 2u);
    // Tolerance 0 makes this an exact comparison: turning by zero angles must give back the
    // reference without rounding.
    EXPECT_TRUE(law->getCVoigtOfVoxel(0, 1, 0, 0).entries().isApprox(law->getCVoigt().entries(), 0));
    // Voxel 2 belongs to colour 2, so initialize skipped its angle 7. The lookup therefore finds
    // no entry and stops, naming the completed key (7, 0, 0) and the voxel.
    EXPECT_EQ(stopMessage([&] { law->getCVoigtOfVoxel(0, 2, 0, 0); }),
              "The material ortho has no stiffness for the orientation (7, 0, 0) of voxel (2, 0, 0)");

    OrientedGrid zeros({1, 1}, {{0, 0, 0}, {0, 0, -0.0}}, 3);
    const auto same = orthotropic(zeros.geometry.get());
    same.get()->setOrientations(&zeros.field);
    same->initialize();
    // -0.0 and 0.0 compare equal but differ in their bits, so a key compared or hashed by its raw
    // bytes would give two entries here.
    EXPECT_EQ(same->cachedOrientationCount(), 1u);
    EXPECT_EQ(same->getCVoigtOfVoxel(0, 1, 0, 0).entries(), same->getCVoigt().entries());

    // Without an angle field every key is (0, 0, 0).
    const auto plain = orthotropic(zeros.geometry.get());
    // setOrientations was not called on this law, so initialize gives both voxels the zero key.
    plain->initialize();
    EXPECT_EQ(plain->cachedOrientationCount(), 1u);

    // Angles that are not numbers end the set-up naming law and voxel.
    OrientedGrid bad({1, 1}, {{0, 0, 0}, {std::nan(""), 0, 0}}, 3);
    const auto broken = orthotropic(bad.geometry.get());
    broken->setOrientations(&bad.field);
    // The stop comes from initialize, not from setOrientations. A NaN could not serve as a key,
    // since it is not equal even to itself.
    EXPECT_EQ(stopMessage([&] { broken->initialize(); }),
              "The orientation of voxel (1, 0, 0) of the material ortho is not finite");
}

TEST(TransversalIsotropicLinearElasticMaterialTest, MeansAreTheVoxelMeansOfTheTurnedMatrices)
{
    // Three voxels of the fibre along x, one along y, one voxel of colour 2.
    OrientedGrid grid({1, 1, 2, 1, 1}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, pi / 2, 0}, {0, 0, 0}}, 2);
    const auto fibre = transversal(grid.geometry.get());
    fibre->setOrientations(&grid.field);
    fibre->initialize();
    const Matrix6 along = fibre->getCVoigtOfVoxel(0, 0, 0, 0).entries();
    const Matrix6 across = fibre->getCVoigtOfVoxel(0, 3, 0, 0).entries();
    // The voxel of colour 2 at x = 2 counts neither in the sum nor in the divisor, which leaves
    // three voxels along x and one along y.
    const Matrix6 stiffness = (3 * along + across) / 4;
    // Averages the voxels' compliances. This is not the inverse of the averaged stiffness, so a
    // law that inverted the mean would fail.
    const Matrix6 compliance = (3 * fibre->getCVoigtInverseOfVoxel(0, 0, 0, 0).entries() +
                                fibre->getCVoigtInverseOfVoxel(0, 3, 0, 0).entries()) /
                               4;
    // E2 = 0: the compliance means are zero, the stiffness means are formed.
    const auto soft = transversal(grid.geometry.get(), 1, "0");
    EXPECT_TRUE(soft->isSoft());
    soft->setOrientations(&grid.field);
    soft->initialize();

    using Mean = VoigtMatrix (TransversalIsotropicLinearElasticMaterial::*)(const FieldView&, const FieldView&);
    // One row per averaging method. The method is held as a member pointer, so both laws can be
    // run through the same table.
    struct Case
    {
        const char* name;
        Mean mean;
        // Chooses the expected matrix: the stiffness mean if true, otherwise the compliance mean,
        // which has to vanish for the soft law.
        bool ofStiffness;
    };
    const Case cases[] = {
        {"AverageStrain", &TransversalIsotropicLinearElasticMaterial::getCVoigtAverageStrain, true},
        {"InverseAverageStrain", &TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAverageStrain, false},
        {"InverseAverageStress", &TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAverageStress, false},
        {"AverageStress", &TransversalIsotropicLinearElasticMaterial::getCVoigtAverageStress, true},
        {"AveragePolarization", &TransversalIsotropicLinearElasticMaterial::getCVoigtAveragePolarization, true},
        {"InverseAveragePolarization", &TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAveragePolarization,
         false},
        {"InverseAverageEigenstrain", &TransversalIsotropicLinearElasticMaterial::getCVoigtInverseAverageEigenstrain,
         false},
        {"AverageEigenstrain", &TransversalIsotropicLinearElasticMaterial::getCVoigtAverageEigenstrain, true},
    };
    const FieldView none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parentheses around the member access are needed, because a call binds tighter than
        // .* does.
        const Matrix6 mean = ((*fibre).*c.mean)(none, none).entries();
        EXPECT_TRUE(mean.isApprox(c.ofStiffness ? stiffness : compliance, 1e-14)) << mean;
        const Matrix6 softMean = ((*soft).*c.mean)(none, none).entries();
        // With E2 = 0 the moduli E1 and G12 still give nonzero entries. Testing for finite values
        // catches a division by the zero modulus that leaks into the stiffness.
        if (c.ofStiffness)
            EXPECT_TRUE(softMean.allFinite() && !softMean.isZero(0)) << softMean;
        else
            EXPECT_TRUE(softMean.isZero(0)) << softMean;
    }
}

TEST(AnisotropicLinearElasticMaterialTest, ReadsTheMatrixAsWrittenAndTurnsItOnlyWhenAsked)
{
    // An isotropic matrix (lambda = 1, mu = 2), doubled and trailing separators.
    const std::string iso = "5,1,1,0,0,0;1,5,1,0,0,0;;1,1,5,0,0,0;0,0,0,2,0,0;0,0,0,0,2,0;0,0,0,0,0,2;";
    AnisotropicLinearElasticMaterial law("aniso", parameters(values({{"C", iso}})), 1, nullptr, nullptr, nullptr,
                                         nullptr);
    // E = mu (3 lambda + 2 mu)/(lambda + mu) = 14/3 and nu = lambda/(2 (lambda + mu)) = 1/6. The
    // shear compliance 2 (1 + nu)/E then comes to 1/2, which is 1/mu.
    const double e = 2 * (3 * 1 + 2 * 2) / (1.0 + 2), nu = 1 / (2 * (1.0 + 2));
    const VoigtMatrix d = law.getCVoigtInverse();
    EXPECT_NEAR(d(0, 0), 1 / e, 1e-15);
    EXPECT_NEAR(d(0, 1), -nu / e, 1e-15);
    EXPECT_NEAR(d(3, 3), 2 * (1 + nu) / e, 1e-15);
    EXPECT_TRUE(law.isIsotropic());

    // A matrix that is not symmetric maps as written: sigma_j = C(j, k) eps_k.
    const std::string skew = "4,1,0,0,0,0;0,3,0,0,0,0;0,0,2,0,0,0;0,0,0,1,0,0;0,0,0,0,1,0;0,0,0,0,0,1";
    OrientedGrid grid({1, 1}, {{0.4, 0.9, -0.3}, {0, 0, 0}}, 3);
    AnisotropicLinearElasticMaterial fixed("aniso", parameters(values({{"C", skew}})), 1, grid.geometry.get(),
                                           nullptr, nullptr, nullptr);
    fixed.setOrientations(&grid.field);
    fixed.initialize();
    EXPECT_EQ(fixed.cachedOrientationCount(), 0u);  // the flag defaults to "1": no angle is read
    VoigtVector strain, stress, back;
    strain << 1, 2, 0, 0, 0, 0;
    fixed.S(0, 0, 0, 0, strain, stress);
    // Row 0 gives 4*1 + 1*2 = 6 and row 1 gives 0*1 + 3*2 = 6. A transposed matrix would give 4
    // and 7, a symmetrised one 5 and 6.5.
    EXPECT_EQ(stress[0], 6.0);
    EXPECT_EQ(stress[1], 6.0);
    fixed.E(0, 0, 0, 0, stress, back);
    EXPECT_TRUE(back.isApprox(strain, 1e-15));
    // Voxel 0 has nonzero angles, yet its tensor starts with the 4 as written: the orientation has
    // no influence on this law.
    EXPECT_EQ(fixed.getCTensorOfVoxel(0, 0, 0, 0)(0, 0), 4.0);

    // The same matrix and the same angles as before; only the flag "0" makes the law turn its
    // matrix, so both voxels now get a cache entry.
    AnisotropicLinearElasticMaterial turned("aniso", parameters(values({{"C", skew}, {"IsotropicMaterialLaw", "0"}})),
                                            1, grid.geometry.get(), nullptr, nullptr, nullptr);
    EXPECT_FALSE(turned.isIsotropic());
    turned.setOrientations(&grid.field);
    turned.initialize();
    EXPECT_EQ(turned.cachedOrientationCount(), 2u);
    const Matrix6 expected = turnedAsTensor(turned.getCVoigt().entries(), rx(0.4) * rz(0.9) * rx(-0.3));
    EXPECT_TRUE(turned.getCVoigtOfVoxel(0, 0, 0, 0).entries().isApprox(expected, 1e-12));
    // Voxel 1 has zero angles, so the matrix must come back exactly, the missing symmetry
    // included.
    EXPECT_EQ(turned.getCVoigtOfVoxel(0, 1, 0, 0).entries(), turned.getCVoigt().entries());

    // A row of commas only is a row without numbers: the rows after it keep their places.
    AnisotropicLinearElasticMaterial gap("aniso", parameters(values({{"C", "1,2;,,;3,4"}})), 1, nullptr, nullptr,
                                         nullptr, nullptr);
    // The text "1,2;,,;3,4" fills rows 0 and 2 and leaves row 1 at zero. The doubled semicolon in
    // the isotropic matrix above adds no row, so the commas are what make this one count. Places
    // that a short row does not name are zero as well.
    EXPECT_EQ(gap.getCVoigt()(0, 1), 2.0);
    EXPECT_EQ(gap.getCVoigt()(1, 0), 0.0);
    EXPECT_EQ(gap.getCVoigt()(2, 0), 3.0);
    EXPECT_EQ(gap.getCVoigt()(2, 1), 4.0);

    // Seven numbers in one row are enough to stop the constructor; the one message covers both
    // limits, rows and numbers per row.
    EXPECT_EQ(stopMessage([] {
                  AnisotropicLinearElasticMaterial big("wide", parameters(values({{"C", "1,2,3,4,5,6,7"}})), 1,
                                                       nullptr, nullptr, nullptr, nullptr);
              }),
              "The stiffness matrix \"C\" of the material wide has more than six rows or more than six numbers in a "
              "row");
}

// Many orientations in one plane, each met several times (500 of them in a
// 30 x 30 plane): every mean is the voxel mean of the voxels' own matrices.
TEST(TransversalIsotropicLinearElasticMaterialTest, MeansOfAOneAngleFieldTurnAboutXOnly)
{
    // One row of four voxels in z, one angle each; the last voxel is not the
    // fibre's. A one-angle voxel is the pair (a, 0): Q = Rx(a).
    const std::uint64_t n = 4;
    const auto geometry = testing::makeGeometry(1, 1, n, {1, 1, 1, 2});
    const FieldView layout = fftFieldLayout(nullptr, 1, 1, 1, n);
    std::vector<double> data(layout.size + 1, 0.0);
    const FieldView field = fftFieldLayout(data.data(), 1, 1, 1, n);
    const double angle[n] = {0.4, 0.4, -0.9, 0.4};
    for (std::uint64_t z = 0; z < n; ++z)
        field.point(0, 0, z)[0] = angle[z];
    const auto fibre = transversal(geometry.get());
    fibre->setOrientations(&field);
    fibre->initialize();
    const Matrix6 reference = fibre->getCVoigt().entries();
    // Rx turns about the fibre itself, so a and b both agree with the reference up to rounding.
    // Had the single angle been taken as Phi, the fibre would tilt towards y and the means below
    // would differ.
    const Matrix6 a = turnedAsTensor(reference, rx(0.4));
    const Matrix6 b = turnedAsTensor(reference, rx(-0.9));
    const Matrix6 stiffness = (2 * a + b) / 3;
    const Matrix6 compliance = (2 * a.inverse() + b.inverse()) / 3;
    const FieldView none;
    EXPECT_TRUE(fibre->getCVoigtAverageStrain(none, none).entries().isApprox(stiffness, 1e-12));
    EXPECT_TRUE(fibre->getCVoigtInverseAverageStress(none, none).entries().isApprox(compliance, 1e-12));
}

TEST(OrientedLinearElasticMaterialTest, MeansOverManyRecurringOrientations)
{
    const std::uint64_t n = 30;
    const auto geometry = testing::makeGeometry(1, n, n, std::vector<int>(n * n, 1));
    const FieldView layout = fftFieldLayout(nullptr, 3, 1, n, n);
    std::vector<double> data(layout.size, 0.0);
    const FieldView field = fftFieldLayout(data.data(), 3, 1, n, n);
    for (std::uint64_t y = 0; y < n; ++y)
        for (std::uint64_t z = 0; z < n; ++z) {
            double* a = field.point(0, y, z);
            // y % 20 and z % 25 give 20 * 25 = 500 distinct pairs. A pair occurs one, two or four
            // times, since y % 20 repeats only for values below 10 and z % 25 only for values
            // below 5. An average over the cache entries without these counts would therefore miss
            // the voxel mean.
            a[0] = 0.05 * double(y % 20);
            a[1] = 0.03 * double(z % 25);
            a[2] = 0.1;
        }
    const auto law = orthotropic(geometry.get());
    law->setOrientations(&field);
    law->initialize();
    ASSERT_EQ(law->cachedOrientationCount(), 500u);
    Matrix6 stiffness = Matrix6::Zero(), compliance = Matrix6::Zero();
    for (std::uint64_t y = 0; y < n; ++y)
        for (std::uint64_t z = 0; z < n; ++z) {
            // The expected sums use the law's own voxel matrices, so this test checks the
            // averaging and not the turning.
            stiffness += law->getCVoigtOfVoxel(0, 0, y, z).entries();
            compliance += law->getCVoigtInverseOfVoxel(0, 0, y, z).entries();
        }
    stiffness /= double(n * n);
    compliance /= double(n * n);
    const FieldView none;
    EXPECT_TRUE(law->getCVoigtAverageStrain(none, none).entries().isApprox(stiffness, 1e-12));
    EXPECT_TRUE(law->getCVoigtAverageStress(none, none).entries().isApprox(stiffness, 1e-12));
    EXPECT_TRUE(law->getCVoigtInverseAverageStrain(none, none).entries().isApprox(compliance, 1e-12));
    EXPECT_TRUE(law->getCVoigtInverseAverageStress(none, none).entries().isApprox(compliance, 1e-12));
}

// A 4 x 2 x 2 grid, colour 1 in 13 voxels, whose voxels take one of three
// orientations in an order that changes back and forth (also across a voxel
// of another colour), with a two-point rule whose weights sum to 1.5.
class OrientedMeansTest : public ::testing::Test
{
protected:
    static constexpr int colours[16] = {1, 1, 2, 1, 1, 1, 1, 0, 1, 1, 1, 1, 2, 1, 1, 1};
    // Indexed like colours. Among the voxels of colour 1 the orientations 0, 1 and 2 occur 5, 4
    // and 4 times. Voxels 11, 13 and 14 share orientation 2, with voxel 12 of colour 2 lying
    // between them.
    static constexpr int orientation[16] = {0, 0, 1, 1, 0, 2, 0, 0, 1, 1, 0, 2, 2, 2, 2, 1};
    static constexpr double angles[3][3] = {{0.3, 1.1, -0.7}, {0.0, pi / 2, 0.0}, {-1.2, 0.4, 2.5}};

    // The last vector of the rule holds the weights, 0.5 + 1.0 = 1.5. Because the sum is not 1,
    // means that leave out the weights or divide by them would be seen.
    OrientedMeansTest()
        : geometry(testing::makeGeometry(4, 2, 2, std::vector<int>(colours, colours + 16)))
        , rule(std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                                std::vector<double>{0.5, 0.5}, std::vector<double>{0.5, 1.0}))
    {
        const FieldView layout = fftFieldLayout(nullptr, 3, 4, 2, 2);
        data.assign(layout.size, 0.0);
        field = fftFieldLayout(data.data(), 3, 4, 2, 2);
        // Voxel number n = 4x + 2y + z, with z running fastest; n = 13 is the voxel (3, 0, 1). The
        // colours have to follow the same numbering, since expectedMean reads both tables with one
        // n.
        for (int n = 0; n < 16; ++n)
            for (int c = 0; c < 3; ++c)
                field.point(n / 4, (n / 2) % 2, n % 2)[c] = angles[orientation[n]][c];
    }

    // Returns a law with its orientations already cached. Colour 3 gives a law without voxels and
    // e1 = "0" a soft one.
    std::unique_ptr<OrthotropicLinearElasticMaterial> law(int colour = 1, const std::string& e1 = "100")
    {
        auto l = std::make_unique<OrthotropicLinearElasticMaterial>(
            "ortho",
            parameters(values({{"E1", e1}, {"E2", "50"}, {"E3", "30"}, {"nu12", "0.3"}, {"nu13", "0.25"},
                               {"nu23", "0.35"}, {"G12", "20"}, {"G13", "15"}, {"G23", "10"}})),
            colour, geometry.get(), nullptr, rule, rule);
        l->setOrientations(&field);
        l->initialize();
        return l;
    }

    // Sum over the voxels of colour 1 of f(turned stiffness), times the
    // rule's weight sum 1.5, over the voxel count 13.
    template <class F>
    Matrix6 expectedMean(const Matrix6& reference, F f) const
    {
        Matrix6 sum = Matrix6::Zero();
        for (int n = 0; n < 16; ++n)
            if (colours[n] == 1) {
                const double* a = angles[orientation[n]];
                // f is applied to each voxel's matrix before summing, because the mean of the
                // inverses is not the inverse of the mean.
                sum += f(turnedAsTensor(reference, rx(a[0]) * rz(a[1]) * rx(a[2])));
            }
        return 1.5 * sum / 13.0;
    }

    std::unique_ptr<StaticGeometry> geometry;
    std::shared_ptr<QuadratureRule> rule;
    std::vector<double> data;
    FieldView field;
};

// The four means of an oriented law are the voxel means of its turned
// stiffness, of its inverse, of its compliance and of that one's inverse:
// the stiffness and the compliance forms agree, whatever order the voxels'
// orientations come in.
TEST_F(OrientedMeansTest, MeansAreTheVoxelMeansOfTheTurnedMatricesAndTheirInverses)
{
    const auto ortho = law();
    const FieldView none;
    const Matrix6 c0 = ortho->getCVoigt().entries();
    const Matrix6 stiffness = expectedMean(c0, [](const Matrix6& c) { return c; });
    // Matrix6(...) evaluates the inverse inside the lambda; without it an Eigen expression that
    // still refers to the argument would be returned.
    const Matrix6 compliance = expectedMean(c0, [](const Matrix6& c) { return Matrix6(c.inverse()); });
    EXPECT_TRUE(ortho->getCVoigtAverageStrain(none, none).entries().isApprox(stiffness, 1e-12));
    EXPECT_TRUE(ortho->getCVoigtAverageStress(none, none).entries().isApprox(stiffness, 1e-12));
    EXPECT_TRUE(ortho->getCVoigtInverseAverageStrain(none, none).entries().isApprox(compliance, 1e-12));
    EXPECT_TRUE(ortho->getCVoigtInverseAverageStress(none, none).entries().isApprox(compliance, 1e-12));

    // 1 and 3 threads: the same bits.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    // Floating-point addition is not associative, so partial sums split according to the number of
    // threads would change the last bits. The exact comparison below demands a summation order
    // that does not depend on it.
    const Matrix6 one = ortho->getCVoigtInverseAverageStrain(none, none).entries();
    omp_set_num_threads(3);
    const Matrix6 three = ortho->getCVoigtInverseAverageStrain(none, none).entries();
    // The thread count is a global setting, so it is put back before the remaining checks.
    omp_set_num_threads(threads);
    EXPECT_EQ(one, three);

    // The law of a colour without voxels has zero means; a soft law zero
    // compliance means.
    EXPECT_TRUE(law(3)->getCVoigtAverageStrain(none, none).entries().isZero(0));
    // E1 = 0 is enough to make the law soft: it has no finite compliance, and its means are given
    // as zero instead of infinite or undefined.
    const auto soft = law(1, "0");
    ASSERT_TRUE(soft->isSoft());
    EXPECT_TRUE(soft->getCVoigtInverseAverageStrain(none, none).entries().isZero(0));
    EXPECT_TRUE(soft->getCVoigtInverseAverageStress(none, none).entries().isZero(0));

    // Without an angle field every voxel has the reference matrix; a law
    // whose orientations were never cached stops naming a voxel of the law
    // (on one thread the first).
    omp_set_num_threads(1);
    // Built by hand because law() would already have called setOrientations and initialize.
    auto plain = std::make_unique<OrthotropicLinearElasticMaterial>(
        "ortho", parameters(values({{"E1", "100"}, {"E2", "50"}, {"E3", "30"}, {"nu12", "0.3"}, {"nu13", "0.25"},
                                    {"nu23", "0.35"}, {"G12", "20"}, {"G13", "15"}, {"G23", "10"}})),
        1, geometry.get(), nullptr, rule, rule);
    EXPECT_EQ(stopMessage([&] { plain->getCVoigtAverageStrain(none, none); }),
              "The material ortho has no stiffness for the orientation (0, 0, 0) of voxel (0, 0, 0)");
    plain->initialize();
    // All 13 voxels contribute the reference matrix, so the sum over the count is c0 and only the
    // weight sum 1.5 remains.
    EXPECT_TRUE(plain->getCVoigtAverageStrain(none, none).entries().isApprox(1.5 * c0, 1e-14));
    // Changing the field after initialize does not refresh the cache, which still holds only the
    // zero key. The first voxel's new angles are not found, so initialize has to follow every
    // change of the field.
    plain->setOrientations(&field);
    EXPECT_EQ(stopMessage([&] { plain->getCVoigtInverseAverageStress(none, none); }),
              "The material ortho has no stiffness for the orientation (0.3, 1.1, -0.7) of voxel (0, 0, 0)");
    omp_set_num_threads(threads);

    // A matrix used unturned: its means are the matrix and its inverse,
    // times the weight sum (the voxel count divides, not the weights).
    const std::string skew = "4,1,0,0,0,0;0,3,0,0,0,0;0,0,2,0,0,0;0,0,0,1,0,0;0,0,0,0,1,0;0,0,0,0,0,1";
    AnisotropicLinearElasticMaterial fixed("aniso", parameters(values({{"C", skew}})), 1, geometry.get(), nullptr,
                                           rule, rule);
    fixed.setOrientations(&field);
    // The angle field is set but not used, since the matrix stays unturned by default; every voxel
    // contributes the same matrix.
    fixed.initialize();
    const Matrix6 c = fixed.getCVoigt().entries();
    EXPECT_TRUE(fixed.getCVoigtAverageStrain(none, none).entries().isApprox(1.5 * c, 1e-14));
    // The factor 1.5 multiplies the inverse. Inverting the weighted stiffness mean would divide by
    // 1.5 instead.
    EXPECT_TRUE(fixed.getCVoigtInverseAverageStrain(none, none).entries().isApprox(1.5 * c.inverse(), 1e-14));
}

}  // namespace
}  // namespace tessaro::fft
