#include "tools/fftsolver/fields/EstimateWeights.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::fft {
namespace {

TEST(EstimateWeights, ColoursShareTheirTargetVolumeByEllipsoidVolume)
{
    // Colour 2: a sphere of diameter 2 with one entry and a 2 x 4 x 1
    // ellipsoid with three entries (volumes pi 4/3 and 3 pi 4/3: 1 : 3).
    // Colour 5: one object without entries, the colour sums to 0. The last
    // colour has no extents and is left out.
    std::vector<double> targets(16, 0.0);
    targets[2] = 0.6;
    targets[5] = 0.3;
    const std::vector<double> w = objectVolumeWeights(targets, {2, 2, 5, 7}, {{2, 2, 2}, {2, 4, 1}, {1, 1, 1}},
                                                      {{9}, {1, 2, 3}, {}});
    ASSERT_EQ(w.size(), 3u);
    EXPECT_DOUBLE_EQ(w[0], 0.15);
    EXPECT_DOUBLE_EQ(w[1], 0.45);
    EXPECT_EQ(w[2], 0.0);
    EXPECT_FALSE(std::isnan(w[2]));

    try {
        objectVolumeWeights(targets, {16}, {{1, 1, 1}}, {{1}});
        FAIL() << "no error";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "The object 0 has the colour 16; object colours lie in 0 to 15");
    }
}

TEST(EstimateWeights, PoissonRatioOfIsotropicAndOrthotropicStiffnesses)
{
    for (const double nu : {0.0, 0.25, 0.49}) {
        const double e = 3.0, lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
        Eigen::Matrix<double, 6, 6> c = Eigen::Matrix<double, 6, 6>::Zero();
        c.topLeftCorner<3, 3>().setConstant(lambda);
        for (int k = 0; k < 3; ++k) {
            c(k, k) += 2 * mu;
            c(k + 3, k + 3) = mu;
        }
        EXPECT_NEAR(poissonRatioOfStiffness(c), nu, 1e-14) << nu;
    }
    // From a compliance with S11 = 1/E1, S21 = -nu12/E1.
    Eigen::Matrix<double, 6, 6> s = Eigen::Matrix<double, 6, 6>::Identity();
    s(0, 0) = 0.5;
    s(1, 0) = s(0, 1) = -0.15;
    s(1, 1) = 1.0;
    EXPECT_NEAR(poissonRatioOfStiffness(s.inverse()), 0.3, 1e-14);
}

}  // namespace
}  // namespace tessaro::fft
