#include "generators/distributions/DirectionTensor.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(DirectionMatrix, EntriesMatricesAndRotation)
{
    const std::vector<double> t{0.5, 0.3, 0.2, 0.1, 0.05, 0.02};
    EXPECT_EQ(orientationTensorEntries(t), (std::vector<double>{0.5, 0.1, 0.05, 0.1, 0.3, 0.02, 0.05, 0.02, 0.2}));
    const DirectionMatrix m = directionTensorToMatrix(t);
    EXPECT_EQ(m[1][0], 0.1);
    EXPECT_EQ(m[2][1], 0.02);
    EXPECT_EQ(matrixToDirectionTensor(m), t);
    // Short lists are padded with zeros.
    EXPECT_EQ(orientationTensorEntries({1.0}), (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A quarter turn about z (phi 90) carries all of x onto y.
    DirectionMatrix x = directionTensorToMatrix({1, 0, 0, 0, 0, 0});
    rotateDirectionMatrix(90, 0, 0, x);
    const std::vector<double> y = matrixToDirectionTensor(x);
    const double expected[6] = {0, 1, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(y[k], expected[k], 1e-15) << k;
    // The trace stays under any rotation.
    DirectionMatrix r = m;
    rotateDirectionMatrix(30, 50, 70, r);
    EXPECT_NEAR(r[0][0] + r[1][1] + r[2][2], 1.0, 1e-15);
    EXPECT_NEAR(r[0][1], r[1][0], 1e-15);
}

}  // namespace
}  // namespace tessaro
