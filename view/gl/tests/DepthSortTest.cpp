/*
 * Checks the matrix and sorting helpers behind transparent drawing: the 4x4 inverse, the eye
 * position taken from a model-view matrix, and the back-to-front order. The sort results are pairs
 * of distance and triangle index, with the farthest first.
 */
#include "view/gl/DepthSort.h"

#include <QMatrix4x4>

#include <gtest/gtest.h>
#include <omp.h>

#include <random>

namespace tessaro {
namespace {

TEST(DepthSortTest, InverseOfAKnownMatrix)
{
    // Column-major: scale (2, 4, 5) then translation (1, -2, 3).
    const double m[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, -2, 3, 1};
    double inverse[16];
    ASSERT_TRUE(invertMatrix4(m, inverse));
    // The translation of the inverse is the negated one divided by the scale: -1/2 = -0.5, 2/4 =
    // 0.5 and -3/5 = -0.6.
    const double expected[16] = {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.2, 0, -0.5, 0.5, -0.6, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inverse[i], expected[i], 1e-15) << i;

    // The second column is twice the first, so the determinant is 0 and there is no inverse.
    const double singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FALSE(invertMatrix4(singular, inverse));
}

TEST(DepthSortTest, EyeIsWhereTheCameraLooksFrom)
{
    // A camera at (3, 4, 10) looking at the origin, with a turn of the scene.
    QMatrix4x4 modelView;
    modelView.lookAt(QVector3D(3, 4, 10), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    const std::array<double, 3> eye = eyePosition(modelView.constData());
    // QMatrix4x4 holds floats, hence a far wider tolerance than in the inverse test.
    EXPECT_NEAR(eye[0], 3.0, 1e-5);
    EXPECT_NEAR(eye[1], 4.0, 1e-5);
    EXPECT_NEAR(eye[2], 10.0, 1e-5);
}

TEST(DepthSortTest, FarthestTriangleComesFirstAndTiesKeepTheirOrder)
{
    const float centres[] = {0, 0, 1, 0, 0, -5, 0, 0, 3, 0, 3, 0, 0, 0, 9};
    std::vector<std::pair<float, std::uint32_t>> order;
    sortTrianglesBackToFront(centres, 5, {0.0, 0.0, 10.0}, order);
    ASSERT_EQ(order.size(), 5u);
    const std::uint32_t expected[] = {1, 3, 0, 2, 4};  // 15, sqrt(109), 9, 7, 1
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(order[i].second, expected[i]) << i;
    EXPECT_FLOAT_EQ(order[0].first, 15.0f);

    // All three centres are at distance 1 from the eye, so the input order must survive.
    const float ties[] = {1, 0, 0, 0, 1, 0, -1, 0, 0};
    sortTrianglesBackToFront(ties, 3, {0.0, 0.0, 0.0}, order);
    EXPECT_EQ(order[0].second, 0u);
    EXPECT_EQ(order[1].second, 1u);
    EXPECT_EQ(order[2].second, 2u);
}

TEST(DepthSortTest, OneThreadAndManyAgree)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::vector<float> centres(3 * 20000);
    // Whole coordinates give whole squared distances, which repeat often among 20000 triangles.
    for (float& c : centres)
        c = std::round(coordinate(random));  // many equal distances
    std::vector<std::pair<float, std::uint32_t>> serial, parallel;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    sortTrianglesBackToFront(centres.data(), 20000, {1.0, 2.0, 3.0}, serial);
    // Asks for at least four threads, even where the default is fewer.
    omp_set_num_threads(std::max(threads, 4));
    sortTrianglesBackToFront(centres.data(), 20000, {1.0, 2.0, 3.0}, parallel);
    // The thread count outlives this test, so the former value is put back.
    omp_set_num_threads(threads);
    // Compares indices as well as distances, so ties must fall the same way for both thread
    // counts.
    EXPECT_EQ(serial, parallel);
    for (size_t i = 1; i < serial.size(); ++i)
        ASSERT_GE(serial[i - 1].first, serial[i].first);
}

}  // namespace
}  // namespace tessaro
