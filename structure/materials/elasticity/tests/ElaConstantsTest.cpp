/*
 * Checks that engineering constants and stiffness matrices convert into each other without loss.
 * Most tests build a compliance or stiffness from chosen constants, run it through the readers and
 * compare with the same constants, so a wrong Voigt index or reciprocal ratio shows up as a
 * changed number. Others cover zero denominators, settings blocks with short or absent entries,
 * and the fourth-order form, which is written to a text file and examined by a numpy script.
 */
#include "structure/materials/elasticity/ElaConstants.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/elasticity/tests/ElaTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tessaro {
namespace {

using namespace tessaro::testing;

void expectValues(const std::vector<double>& found, const std::vector<double>& expected, double tolerance)
{
    // A fatal assertion leaves only this helper: it keeps the loop from indexing past the shorter
    // vector, while the calling test goes on.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], expected[i], tolerance) << "element " << i;
}

// E 1, nu 0.25: lambda = mu = 0.4, C11 1.2, K 2/3.
TEST(ElaConstantsTest, IsotropicConstantsOfKnownTensorBothWays)
{
    // From the constants through the inverse of the compliance.
    const ElaTensor c = orthotropic(1.0, 1.0, 1.0, 0.25, 0.25, 0.25, 0.4, 0.4, 0.4);
    EXPECT_NEAR(c[0][0], 1.2, 1e-12);
    EXPECT_NEAR(c[0][1], 0.4, 1e-12);
    EXPECT_NEAR(c[3][3], 0.4, 1e-12);
    EXPECT_LT(maxDifference(c, isotropic(0.4, 0.4)), 1e-12);
    const std::vector<double> expected{1.0, 0.25, 0.4, 0.4, 2.0 / 3.0};
    expectValues(isotropicConstants(c), expected, 1e-12);
    expectValues(cubicConstants(c), {1.0, 0.25, 0.4}, 1e-12);
    expectValues(constantsFromModuli(1.2, 0.4, QStringLiteral("Stiffness")), expected, 1e-12);
    // The compliance pair for the same material is S11 = 1 / E = 1 and S12 = -nu / E = -0.25.
    expectValues(constantsFromModuli(1.0, -0.25, QStringLiteral("Compliance")), expected, 1e-12);
    // The mode word is case-sensitive: in lower case the pair is still read as a compliance. Taken
    // as C11 and C12 it would give E = (1.25 * 0.5) / 0.75 = 0.833 instead of 1.
    expectValues(constantsFromModuli(1.0, -0.25, QStringLiteral("stiffness")), expected, 1e-12);

    const ElaTensor s = ElaTensor::inverse(c);
    for (int i = 3; i < 6; ++i)
        EXPECT_NEAR(s[i][i], 2.5, 1e-12);
    EXPECT_NEAR(s[0][0], 1.0, 1e-12);
    EXPECT_NEAR(s[0][1], -0.25, 1e-12);
}

TEST(ElaConstantsTest, ZeroDenominatorsGiveZeroConstants)
{
    // Relies on a default-constructed tensor being all zeros. The zero tolerance below also
    // rejects NaN, which an unguarded 0 / 0 would produce.
    const ElaTensor zero;
    expectValues(isotropicConstants(zero), {0, 0, 0, 0, 0}, 0.0);
    expectValues(cubicConstants(zero), {0, 0, 0}, 0.0);
    expectValues(transverselyIsotropicConstants(zero), {0, 0, 0, 0, 0, 0}, 0.0);
    expectValues(orthotropicConstants(zero), std::vector<double>(12, 0.0), 0.0);
    // C11 + C12 = 0 is the denominator of both E and nu, so only these first two entries are
    // checked for the zero fallback.
    const std::vector<double> none = constantsFromModuli(1.0, -1.0, QStringLiteral("Stiffness"));
    EXPECT_EQ(none[0], 0.0);
    EXPECT_EQ(none[1], 0.0);
}

TEST(ElaConstantsTest, OrthotropicConstantsComeBackFromTheirStiffness)
{
    const double e1 = 10.0, e2 = 5.0, e3 = 2.0, nu12 = 0.3, nu13 = 0.2, nu23 = 0.25;
    const double g12 = 3.0, g13 = 2.0, g23 = 1.0;
    const std::vector<double> c = orthotropicConstants(orthotropic(e1, e2, e3, nu12, nu13, nu23, g12, g13, g23));
    // Twelve constants come back from nine: the reciprocal ratios follow from the symmetry of the
    // compliance, for example nu21 = 0.3 * 5 / 10 = 0.15.
    expectValues(c,
                 {e1, e2, e3, nu12, nu13, nu23, nu12 * e2 / e1, nu13 * e3 / e1, nu23 * e3 / e2, g12, g13, g23},
                 1e-12);
    EXPECT_NEAR(c[3] / c[0], c[6] / c[1], 1e-15);  // nu12 / E1 = nu21 / E2
    EXPECT_NEAR(c[4] / c[0], c[7] / c[2], 1e-15);
    EXPECT_NEAR(c[5] / c[1], c[8] / c[2], 1e-15);
}

TEST(ElaConstantsTest, TransverselyIsotropicConstantsComeBackFromTheirStiffness)
{
    const double eL = 9.0, eT = 3.0, nuTT = 0.35, nuLT = 0.2, gLT = 1.4;
    // The compliance is filled by hand with axis 3 as the symmetry axis, the orientation the
    // reader expects.
    ElaTensor s;
    s[0][0] = s[1][1] = 1.0 / eT;
    s[2][2] = 1.0 / eL;
    s[0][1] = s[1][0] = -nuTT / eT;
    s[0][2] = s[2][0] = s[1][2] = s[2][1] = -nuLT / eL;
    s[3][3] = s[4][4] = 1.0 / gLT;
    // Shear in the transverse plane is not a free constant: 1 / G = 2 * 1.35 / 3 = 0.9, which is
    // why the last expected value is derived from eT and nuTT.
    s[5][5] = 2.0 * (1.0 + nuTT) / eT;
    const ElaTensor c = ElaTensor::inverse(s);
    expectValues(transverselyIsotropicConstants(c), {eL, eT, nuTT, nuLT, gLT, eT / (2.0 * (1.0 + nuTT))}, 1e-12);
}

TEST(ElaConstantsTest, BlockReadersPadShortMatricesAndReadMissingConstantsAsZero)
{
    SettingsMap map;
    // Thirty values fill five rows of six and leave the sixth row without data. The Poisson ratio
    // is left out of the cubic block on purpose, to be read as 0.
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty << QString::number(i);
    map.put(QStringLiteral("Cubic:Stiffness"), thirty.join(','), QStringLiteral("GPa"));
    map.put(QStringLiteral("Cubic:YoungModulus"), 7.5, QStringLiteral("GPa"));
    map.put(QStringLiteral("Cubic:ShearModulus"), 2.0, QStringLiteral("GPa"));
    map.put(QStringLiteral("Anisotropic:Stiffness"), thirty.join(','), QStringLiteral("GPa"));

    // The stale 99 shows that the reader replaces the vector's contents instead of appending to
    // them.
    std::vector<double> constants{99.0};
    ElaTensor tensor;
    readCubicBlock(map, constants, tensor);
    expectValues(constants, {7.5, 0.0, 2.0}, 0.0);
    EXPECT_EQ(tensor[0][0], 1.0);
    EXPECT_EQ(tensor[4][5], 30.0);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(tensor[5][j], 0.0);

    ElaTensor anisotropic;
    readAnisotropicBlock(map, anisotropic);
    // Seven is the first value of the second row, so the list is read as full rows of six, not as
    // an upper triangle.
    EXPECT_EQ(anisotropic[1][0], 7.0);

    // Both outputs still hold the cubic results here, so the zeros below prove that an absent
    // block overwrites them.
    readOrthotropicBlock(map, constants, tensor);  // no such block
    expectValues(constants, std::vector<double>(12, 0.0), 0.0);
    EXPECT_TRUE(ElaTensor::isZero(tensor));
    // After the reads the map must be back at the prefix of a fresh map, or later lookups would
    // resolve inside a block.
    EXPECT_EQ(map.currentPrefix(), SettingsMap().currentPrefix());
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// numpy sees the fourth-order form of E 1, nu 0.25 with its minor and major
// symmetries and, in Mandel form, the eigenvalues 3K = 2 once and 2G = 0.8
// five times.
TEST(ElaConstantsTest, FullFormHasTheSymmetriesAndMandelEigenvaluesOfIsotropy)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    double full[81];
    ElaTensor::toFullTensor(isotropic(0.4, 0.4), full);
    // Seventeen significant digits let each double survive the trip through text unchanged.
    std::string text;
    for (double v : full)
        text += QString::number(v, 'g', 17).toStdString() + "\n";
    writeFile(testDir() / "full.txt", text);
    // The factor sqrt 2 on each shear pair turns a shear entry 0.4 into 2 * 0.4 = 0.8; the normal
    // block gives 1.2 - 0.4 = 0.8 twice and 1.2 + 2 * 0.4 = 2 once.
    const QString problem = runPython(QStringLiteral(R"(
import numpy as np
c = np.loadtxt('full.txt').reshape(3, 3, 3, 3)
assert np.allclose(c, c.transpose(1, 0, 2, 3), atol=1e-15)
assert np.allclose(c, c.transpose(0, 1, 3, 2), atol=1e-15)
assert np.allclose(c, c.transpose(2, 3, 0, 1), atol=1e-15)
pairs = [(0, 0), (1, 1), (2, 2), (1, 2), (0, 2), (0, 1)]
w = [1, 1, 1, 2 ** 0.5, 2 ** 0.5, 2 ** 0.5]
m = np.array([[w[a] * w[b] * c[pairs[a] + pairs[b]] for b in range(6)] for a in range(6)])
e = np.sort(np.linalg.eigvalsh(m))
assert np.allclose(e, [0.8] * 5 + [2.0], atol=1e-12), e
)"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

}  // namespace
}  // namespace tessaro
