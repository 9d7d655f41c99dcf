#include "generators/distributions/DirectionTensor.h"

#include <gtest/gtest.h>

#include <array>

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

std::vector<double> closedForm(double a, double b)
{
    const double c = 1.0 + a + a * b;
    return {a / c, a * b / c, 1.0 / c, 0, 0, 0};
}

// The tabled correction applies only inside [1e-4, 1e4) for both
// parameters, interpolated over the grid interval that holds each one.
TEST(DirectionMatrix, AnisotropyTensorCorrectionRangeAndInterval)
{
    struct Case
    {
        double a, b;
    };
    for (const Case c : {Case{1e4, 0.5}, Case{2e4, 3.0}, Case{0.5, 1e4}, Case{9.9e-5, 2.0}, Case{3.0, 5e-5}}) {
        const std::vector<double> t = directionTensorFromAnisotropy(c.a, c.b, 0, 0, 0);
        const std::vector<double> expected = closedForm(c.a, c.b);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(t[k], expected[k], 1e-15) << c.a << " " << c.b << " " << k;
    }

    // 2500 lies halfway in [2000, 3000]; b = 0.5 is a grid point, so the
    // correction there is the mean of the corrections at both ends.
    auto correction = [](double a) {
        const std::vector<double> t = directionTensorFromAnisotropy(a, 0.5, 0, 0, 0);
        const std::vector<double> f = closedForm(a, 0.5);
        return std::array<double, 2>{t[1] - f[1], t[2] - f[2]};
    };
    const auto lo = correction(2000.0);
    const auto mid = correction(2500.0);
    const auto hi = correction(3000.0);
    EXPECT_NE(lo[1], hi[1]);
    // At the grid points themselves the quadrature of the distribution.
    EXPECT_NEAR(directionTensorFromAnisotropy(2000.0, 0.5, 0, 0, 0)[2], 3.44429553e-06, 1e-6);
    EXPECT_NEAR(directionTensorFromAnisotropy(3000.0, 0.5, 0, 0, 0)[2], 1.6209006e-06, 1e-6);
    EXPECT_NEAR(directionTensorFromAnisotropy(2000.0, 0.5, 0, 0, 0)[1], 0.333331653, 1e-6);
    EXPECT_NEAR(mid[0], (lo[0] + hi[0]) / 2, 1e-12);
    EXPECT_NEAR(mid[1], (lo[1] + hi[1]) / 2, 1e-12);

    // a = 1 exactly: xx and zz are equal whatever b is.
    const std::vector<double> even = directionTensorFromAnisotropy(1.0, 0.3, 0, 0, 0);
    EXPECT_EQ(even[0], even[2]);
    EXPECT_NE(even[0], even[1]);
}

}  // namespace
}  // namespace tessaro
