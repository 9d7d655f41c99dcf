#include "view/viewers/tensors/TensorFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

TEST(TensorFrameTest, DiagonalTensorsGiveSortedMagnitudesAndTheirAxes)
{
    struct Case
    {
        std::array<double, 6> components;  // XX, YY, ZZ, YZ, XZ, XY
        std::array<double, 3> sigma;
        int firstAxis;
    };
    const Case cases[] = {
        {{4, 1, 2, 0, 0, 0}, {4, 2, 1}, 0},
        {{1, 5, 2, 0, 0, 0}, {5, 2, 1}, 1},
        // Singular values carry no sign: xx < 0 gives the glyph of xx > 0.
        {{-2, 0, 0, 0, 0, 0}, {2, 0, 0}, 0},
        {{0, 0, -7, 0, 0, 0}, {7, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        const TensorFrame f = computeTensorFrame(symmetricTensor(c.components));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(f.sigma[i], c.sigma[i], 1e-12) << c.components[0];
        EXPECT_NEAR(std::abs(f.u[c.firstAxis][0]), 1.0, 1e-12) << c.components[0];
    }
}

TEST(TensorFrameTest, TurnedTensorGivesItsTurnedPrincipalAxis)
{
    // diag(3, 1, 0.5) turned by 30 degrees about z.
    const double a = M_PI / 6.0, c = std::cos(a), s = std::sin(a);
    const double l0 = 3.0, l1 = 1.0, l2 = 0.5;
    const double xx = l0 * c * c + l1 * s * s, yy = l0 * s * s + l1 * c * c, xy = (l0 - l1) * c * s;
    const Matrix t = symmetricTensor({xx, yy, l2, 0.0, 0.0, xy});
    EXPECT_EQ(t[0][1], xy);
    EXPECT_EQ(t[1][0], xy);
    EXPECT_EQ(t[2][2], l2);

    const TensorFrame f = computeTensorFrame(t);
    EXPECT_NEAR(f.sigma[0], 3.0, 1e-12);
    EXPECT_NEAR(f.sigma[1], 1.0, 1e-12);
    EXPECT_NEAR(f.sigma[2], 0.5, 1e-12);
    // The principal direction up to its sign, and U diag(sigma) U^T = t.
    EXPECT_NEAR(std::abs(f.u[0][0] * c + f.u[1][0] * s), 1.0, 1e-12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += f.u[i][k] * f.sigma[k] * f.u[j][k];
            EXPECT_NEAR(sum, t[i][j], 1e-12) << i << j;
        }
}

// A uniaxial tensor n n^T along n = (1, 1, 0)/sqrt 2: one magnitude 1, two
// equal 0, and the first axis turned to n whatever the degenerate pair does.
TEST(TensorFrameTest, UniaxialTensorTurnsTheFrameToItsAxis)
{
    const double h = 0.5;
    const TensorFrame f = computeTensorFrame(symmetricTensor({h, h, 0.0, 0.0, 0.0, h}));
    EXPECT_NEAR(f.sigma[0], 1.0, 1e-12);
    EXPECT_NEAR(f.sigma[1], 0.0, 1e-12);
    EXPECT_NEAR(f.sigma[2], 0.0, 1e-12);
    const double n[3] = {std::sqrt(0.5), std::sqrt(0.5), 0.0};
    EXPECT_NEAR(std::abs(f.u[0][0] * n[0] + f.u[1][0] * n[1] + f.u[2][0] * n[2]), 1.0, 1e-6);
    // The three axes stay an orthonormal frame.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double dot = 0.0;
            for (int i = 0; i < 3; ++i)
                dot += f.u[i][a] * f.u[i][b];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12) << a << b;
        }
}

}  // namespace
}  // namespace tessaro
