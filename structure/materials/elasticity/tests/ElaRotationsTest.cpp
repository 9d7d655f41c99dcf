#include "structure/materials/elasticity/ElaRotations.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/materials/elasticity/ElaSymmetryEstimates.h"
#include "structure/materials/elasticity/tests/ElaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tessaro {
namespace {

using namespace tessaro::testing;

struct LogRecorder : ILogCall
{
    LogRecorder()
    {
        id = addLogCallback(this);
        setLogCallbacksEnabled(true);
        setNoDebugPrefix(true);
    }
    ~LogRecorder()
    {
        removeLogCallback(id);
        setLogCallbacksEnabled(false);
        setNoDebugPrefix(false);
    }
    void call(const char* t) override { text += t; }
    std::string text;
    int id = 0;
};

// Each column of found is, up to sign, one column of expected, and no column
// of expected is used twice; returns the largest deviation 1 - |cos|.
double axesDeviation(const Matrix3& found, const Matrix3& expected)
{
    double worst = 0.0;
    bool used[3] = {false, false, false};
    for (int c = 0; c < 3; ++c) {
        int best = -1;
        double bestCos = -1.0;
        for (int e = 0; e < 3; ++e) {
            double dot = 0.0;
            for (int r = 0; r < 3; ++r)
                dot += found[std::size_t(3 * r + c)] * expected[std::size_t(3 * r + e)];
            if (std::fabs(dot) > bestCos) {
                bestCos = std::fabs(dot);
                best = e;
            }
        }
        EXPECT_FALSE(used[best]) << "two axes found along expected column " << best;
        used[best] = true;
        worst = std::max(worst, 1.0 - bestCos);
    }
    return worst;
}

TEST(ElaRotationsTest, RotationKeepsIdentityAndIsotropyAndFollowsTheBasisColumns)
{
    const ElaTensor example = ElaTensor::exampleTensor();
    double full[81];
    ElaTensor::toFullTensor(example, full);
    EXPECT_EQ(maxDifference(rotateFullTensor(full, identityMatrix3()), example), 0.0);

    const ElaTensor iso = isotropic(0.7, 1.3);
    ElaTensor::toFullTensor(iso, full);
    const Matrix3 r = rotation({1.0, -2.0, 0.5}, 0.9);
    EXPECT_LT(maxDifference(rotateFullTensor(full, r), iso), 1e-12);

    // Transversely isotropic about z, turned by the exact quarter turn about
    // x whose second column is z: transversely isotropic about y, bit for bit.
    const double a = 5.0, c12 = 1.5, c13 = 2.0, c33 = 9.0, c44 = 1.1;
    ElaTensor aboutZ;
    aboutZ[0][0] = aboutZ[1][1] = a;
    aboutZ[2][2] = c33;
    aboutZ[0][1] = aboutZ[1][0] = c12;
    aboutZ[0][2] = aboutZ[2][0] = aboutZ[1][2] = aboutZ[2][1] = c13;
    aboutZ[3][3] = aboutZ[4][4] = c44;
    aboutZ[5][5] = 0.5 * (a - c12);
    ElaTensor aboutY;
    aboutY[0][0] = aboutY[2][2] = a;
    aboutY[1][1] = c33;
    aboutY[0][2] = aboutY[2][0] = c12;
    aboutY[0][1] = aboutY[1][0] = aboutY[1][2] = aboutY[2][1] = c13;
    aboutY[3][3] = aboutY[5][5] = c44;
    aboutY[4][4] = 0.5 * (a - c12);
    ElaTensor::toFullTensor(aboutZ, full);
    const ElaTensor turned = rotateFullTensor(full, {1, 0, 0, 0, 0, -1, 0, 1, 0});
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(turned[i][j], aboutY[i][j]) << i << "," << j;
}

TEST(ElaRotationsTest, ContractionsAndDirectionalStiffnessOfIsotropicStiffness)
{
    const double lambda = 0.8, mu = 0.35;
    const ElaTensor iso = isotropic(lambda, mu);
    const Matrix3 d = dilatationalTensor(iso), v = voigtTensor(iso);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(d[std::size_t(3 * r + c)], r == c ? 3 * lambda + 2 * mu : 0.0, 1e-15);
            EXPECT_NEAR(v[std::size_t(3 * r + c)], r == c ? lambda + 4 * mu : 0.0, 1e-15);
        }
    const double s = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(directionalStiffness(iso, {s, s, s}), lambda + 2 * mu, 1e-14);
    EXPECT_NEAR(directionalStiffness(iso, {0.6, 0.0, 0.8}), lambda + 2 * mu, 1e-14);

    // Cubic: f = C11 - 2 (C11 - C12 - 2 C44) (n1^2 n2^2 + n2^2 n3^2 + n3^2 n1^2).
    const ElaTensor cub = cubic(2.0, 1.0, 0.3);
    const double w = 1.0 / 3.0;  // n1^2 n2^2 + n2^2 n3^2 + n3^2 n1^2 along (1, 1, 1) / sqrt 3
    EXPECT_NEAR(directionalStiffness(cub, {s, s, s}), 2.0 - 2.0 * (2.0 - 1.0 - 0.6) * w, 1e-14);
    EXPECT_NEAR(det3({2, 0, 0, 0, 3, 0, 1, 0, 4}), 24.0, 0.0);
    EXPECT_NEAR(det3(rotation({1, 2, 3}, 0.4)), 1.0, 1e-15);
}

TEST(ElaRotationsTest, PrincipalAxesOfRotatedOrthotropicTensorAreTheRotationColumns)
{
    const ElaTensor material = orthotropic(10.0, 5.0, 2.0, 0.3, 0.2, 0.25, 3.0, 2.0, 1.0);
    const Matrix3 q = rotation({0.3, -1.0, 0.7}, 1.1);
    const ElaTensor structure = placed(material, q);

    const EigenvectorPairing pairing = pairEigenvectors(dilatationalTensor(structure), voigtTensor(structure));
    EXPECT_GE(det3(pairing.dilatationalVectors), 0.0);
    EXPECT_LT(pairing.dilatationalValues[0], pairing.dilatationalValues[1]);
    EXPECT_LT(pairing.dilatationalValues[1], pairing.dilatationalValues[2]);

    const Matrix3 pma = estimatePMA(dilatationalTensor(structure), voigtTensor(structure));
    EXPECT_LT(axesDeviation(pma, q), 1e-10);

    // In its own axes the same tensor gives the coordinate axes.
    const Matrix3 own = estimatePMA(dilatationalTensor(material), voigtTensor(material));
    EXPECT_LT(axesDeviation(own, identityMatrix3()), 1e-12);
}

TEST(ElaRotationsTest, AmbiguousPairingFallsBackToUnitColumnsAndLogsBothLines)
{
    // v's eigenvectors (1,1,1)/sqrt 3, (1,-1,0)/sqrt 2, (1,1,-2)/sqrt 6: the x and
    // the y axis of d both lie closest to the second one.
    const double a = 1.0 / std::sqrt(3.0), b = 1.0 / std::sqrt(2.0), c = 1.0 / std::sqrt(6.0);
    const double q[3][3] = {{a, b, c}, {a, -b, c}, {a, 0.0, -2.0 * c}};
    Matrix3 v{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                v[std::size_t(3 * i + j)] += q[i][k] * (k + 1.0) * q[j][k];
    const Matrix3 d{1, 0, 0, 0, 2, 0, 0, 0, 3};

    LogRecorder log;
    const Matrix3 pma = estimatePMA(d, v);
    for (int col = 0; col < 3; ++col) {
        double length = 0.0;
        for (int r = 0; r < 3; ++r)
            length += pma[std::size_t(3 * r + col)] * pma[std::size_t(3 * r + col)];
        EXPECT_NEAR(length, 1.0, 1e-12);
    }
    EXPECT_NE(log.text.find("Unexpected repetition of indices!\n"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Unable to compute symmetry estimates for elasticity\n"), std::string::npos);

    // Fallback order (1, 2, 3): v's columns stay in the order of its eigenvalues.
    const EigenvectorPairing pairing = pairEigenvectors(d, v);
    EXPECT_DOUBLE_EQ(pairing.voigtValues[0], 1.0);
    EXPECT_DOUBLE_EQ(pairing.voigtValues[2], 3.0);
}

TEST(ElaRotationsTest, GridSearchWithEmptyRangeOrNonFiniteStiffnessGivesTheStartAngles)
{
    const ElaTensor cub = cubic(2.0, 1.0, 1.0);
    const Vector3 empty = searchAxesGrid(cub, 1.0, 5.0, 5.0, 7.0, 8.0, 9.0, 10.0);
    EXPECT_EQ(empty, (Vector3{5.0, 7.0, 9.0}));
    ElaTensor broken = cub;
    broken[0][0] = std::nan("");
    EXPECT_EQ(searchAxesGrid(broken, 10.0, 0.0, 360.0, 0.0, 180.0, 0.0, 360.0), (Vector3{0.0, 0.0, 0.0}));
}

// A cubic tensor turned into the frame (17, 33, 48) degrees: the Norris search
// finds its cube axes within a degree and the cubic fit in them within 1 %,
// whether C44 lies above or below (C11 - C12) / 2, and also below
// (C11 - C12) / 4, where the smallest frame sum with doubled shear columns
// lies near (30, 50, 30) degrees off the cube axes.
TEST(ElaRotationsTest, NorrisSearchFindsTurnedCubeAxes)
{
    const std::array<Vector3, 3> e = frameAxes(17.0, 33.0, 48.0);
    Matrix3 q{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            q[std::size_t(3 * r + c)] = e[std::size_t(c)][std::size_t(r)];
    for (double c44 : {1.0, 0.3, 0.2}) {
        SCOPED_TRACE(c44);
        const ElaTensor structure = placed(cubic(2.0, 1.0, c44), q);
        const CubicAxes axes = searchCubicAxes(structure);
        EXPECT_LT(axesDeviation(axes.basis, q), 1.0 - std::cos(pi / 180.0));

        double full[81];
        ElaTensor::toFullTensor(structure, full);
        const ElaTensor inAxes = rotateFullTensor(full, axes.basis);
        const double error = 100.0 * ElaTensor::frobeniusNorm(inAxes - cubicAverage(inAxes)) /
                             ElaTensor::frobeniusNorm(inAxes);
        EXPECT_LT(error, 1.0);
    }
}

}  // namespace
}  // namespace tessaro
