/*
 * Tests the fixed-size matrix types on small inputs whose results can be worked out by hand:
 * storage order, point and list transforms, printing, Voigt conversion and tensor rotations. Each
 * test builds its own matrices and shares no state with the others. Results are compared exactly
 * where the arithmetic is exact, and with a small tolerance once sines and cosines enter.
 */
#include "tools/fftsolver/tensors/FixedMatrix.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"
#include "tools/fftsolver/tensors/Tensor3x3.h"
#include "tools/fftsolver/tensors/VoigtVector.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

namespace tessaro::fft {
namespace {

TEST(FixedMatrixTest, FillsWithOneValueOrZeroInColumnOrder)
{
    const FixedMatrix<double, 6, 6> filled(2.5);
    // A default-constructed matrix is zero; later tests rely on this when they set only a few
    // entries.
    const FixedMatrix<double, 6, 6> zero;
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(filled.data()[i], 2.5);
        EXPECT_EQ(zero.data()[i], 0.0);
    }
    FixedMatrix<double, 3, 6> m;
    m(2, 4) = 7.0;
    // Row 2 of column 4 lies behind four full columns of three, at offset 14.
    EXPECT_EQ(m.data()[4 * 3 + 2], 7.0);  // first extent fastest
    const ComplexVoigtVector c(std::complex<double>(1.0, -2.0));
    // std::complex guarantees the layout of two doubles, real then imaginary, which makes this
    // cast valid.
    EXPECT_EQ(reinterpret_cast<const double*>(c.data())[1], -2.0);  // real part first
}

TEST(FixedMatrixTest, TransformsPointsByTheLeading3x3Block)
{
    Matrix3x3 identity;
    identity.data()[0] = identity.data()[4] = identity.data()[8] = 1.0;
    const std::vector<Point3> points{Point3(Eigen::Vector3d(1, 5, 7)), Point3(Eigen::Vector3d(-2, 0, 3))};
    EXPECT_EQ(identity.transformPoints(points), points);

    Matrix3x3 a;
    // Offset 3 is entry (0, 1) in column order, so the new x is 2 * 5 = 10 and the rest is zero.
    // Row order would put the 2 at (1, 0) and fail.
    a.data()[3] = 2.0;
    const auto moved = a.transformPoints({Point3(Eigen::Vector3d(1, 5, 7))});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], Point3(Eigen::Vector3d(10, 0, 0)));

    // A wider matrix uses only its 3 x 3 corner.
    FixedMatrix<double, 9, 3> wide(1.0);
    // With all entries 1, each coordinate becomes 1 + 2 + 3 = 6.
    EXPECT_EQ(wide.transformPoints({Point3(Eigen::Vector3d(1, 2, 3))})[0], Point3(Eigen::Vector3d(6, 6, 6)));
    EXPECT_TRUE(a.transformPoints({}).empty());
}

TEST(FixedMatrixTest, VoigtVectorsOfATensorCarryEngineeringOrTensorShear)
{
    Tensor3x3 t;
    // The comma form fills row by row whatever the storage order, so XY = 2 and YX = 4. The tensor
    // is not symmetric on purpose: XY shear is 6 as a strain and 3 as a stress.
    t << 1, 2, 3, 4, 5, 6, 7, 8, 9;  // XX XY XZ YX YY YZ ZX ZY ZZ
    Eigen::Matrix<double, 6, 1> strain, stress;
    strain << 1, 5, 9, 6 + 8, 3 + 7, 2 + 4;
    stress << 1, 5, 9, 7, 5, 3;
    EXPECT_EQ(VoigtVector::strainFrom(t), strain);
    EXPECT_EQ(VoigtVector::stressFrom(t), stress);
    const Tensor3x3 id = Tensor3x3::identity();
    EXPECT_EQ(id(0, 0) + id(1, 1) + id(2, 2), 3.0);
    // Trace and total sum are both 3, so the off-diagonal entries add up to nothing.
    EXPECT_EQ(id.sum(), 3.0);
}

TEST(FixedMatrixTest, ListsTakeTheLeadingBlockAndPrintingUsesTheDefaultLayout)
{
    FixedMatrix<double, 21, 21> m(0.0);
    // The huge filler outside the 3 x 3 corner would swamp the results if it were ever used.
    for (int k = 0; k < 21; ++k)
        for (int j = 0; j < 21; ++j)
            m(k, j) = (k < 3 && j < 3) ? double(1 + 3 * k + j) : 1e9;
    const std::vector<std::vector<double>> list{{1, 0, 0, 7, 8}, {0, 1, 1, -1, -2}};
    const auto out = m.applyToList(list);
    // The list (1, 0, 0) picks the first column 1, 4, 7; the values 7 and 8 behind it pass through
    // unchanged.
    EXPECT_EQ(out[0], (std::vector<double>{1, 4, 7, 7, 8}));
    // Sums of the second and third columns: 2 + 3, 5 + 6, 8 + 9.
    EXPECT_EQ(out[1], (std::vector<double>{5, 11, 17, -1, -2}));
    EXPECT_TRUE(m.applyToList({}).empty());

    FixedMatrix<std::complex<double>, 3, 3> id;
    id(0, 0) = id(1, 1) = id(2, 2) = 1.0;
    const std::vector<std::vector<std::complex<double>>> c{{{2, -3}, {0, 1}, {4, 0}}};
    EXPECT_EQ(id.applyToList(c), c);

    FixedMatrix<double, 3, 6> wide(1.5);
    EXPECT_EQ(wide.rows(), 3);
    EXPECT_EQ(wide.cols(), 6);
    ::testing::internal::CaptureStdout();
    wide.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "1.5 1.5 1.5 1.5 1.5 1.5\n1.5 1.5 1.5 1.5 1.5 1.5\n1.5 1.5 1.5 1.5 1.5 1.5\n");
    FixedMatrix<std::complex<double>, 1, 2> z(std::complex<double>(2, -3));
    ::testing::internal::CaptureStdout();
    z.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(2,-3) (2,-3)\n");
}

TEST(FixedMatrixTest, TensorRotationsByOrientationAngles)
{
    const double pi = std::acos(-1.0);
    Matrix3x3 k;
    // Three distinct values show which axes a quarter turn exchanges: y and z about x, x and y
    // about z.
    k.diagonal() << 1.0, 2.0, 3.0;
    Matrix3x3 x = k;
    x.rotateAboutX(pi / 2);
    Matrix3x3 z = k;
    z.rotateAboutZ(pi / 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(x(i, j), i == j ? (Eigen::Vector3d(1, 3, 2))(i) : 0.0, 1e-15);
            EXPECT_NEAR(z(i, j), i == j ? (Eigen::Vector3d(2, 1, 3))(i) : 0.0, 1e-15);
        }
    // A general symmetric tensor: symmetry and trace stay; x-z-x with no z
    // turn is one turn about x; zero angles change nothing.
    Matrix3x3 t;
    t << 4, 1, -2, 1, 3, 0.5, -2, 0.5, 5;
    Matrix3x3 a = t;
    // With no z turn between them, the x turns add up: 0.3 + 0.4 = 0.7.
    a.rotateXZX(0.3, 0.0, 0.4);
    Matrix3x3 b = t;
    b.rotateAboutX(0.7);
    EXPECT_LT((a - b).norm(), 1e-14);
    Matrix3x3 g = t;
    g.rotateXZX(0.3, 1.1, -0.8);
    EXPECT_LT((g - g.transpose()).norm(), 1e-14);
    EXPECT_NEAR(g.trace(), t.trace(), 1e-14);
    // The compound form is Rx(a) Rz(b) Rx(c) T (...)^T.
    auto rx = [](double w) { return Eigen::Matrix3d(Eigen::AngleAxisd(w, Eigen::Vector3d::UnitX())); };
    auto rz = [](double w) { return Eigen::Matrix3d(Eigen::AngleAxisd(w, Eigen::Vector3d::UnitZ())); };
    // The rightmost factor acts first, so the last angle argument is applied to the tensor first.
    const Eigen::Matrix3d r = rx(0.3) * rz(1.1) * rx(-0.8);
    EXPECT_LT((Eigen::Matrix3d(g) - r * Eigen::Matrix3d(t) * r.transpose()).norm(), 1e-14);
    Matrix3x3 zx = t;
    // The same form without the inner x turn: Rx(0.3) Rz(1.1).
    zx.rotateZX(0.3, 1.1);
    const Eigen::Matrix3d q = rx(0.3) * rz(1.1);
    EXPECT_LT((Eigen::Matrix3d(zx) - q * Eigen::Matrix3d(t) * q.transpose()).norm(), 1e-14);
    Matrix3x3 same = t;
    same.rotateXZX(0, 0, 0);
    // Exact equality holds because cos 0 is 1 and sin 0 is 0, leaving nothing to round.
    EXPECT_EQ(same, t);
}

}  // namespace
}  // namespace tessaro::fft
