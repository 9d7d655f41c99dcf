/*
 * Checks how transformImage rearranges the voxels of the image held in GrayValueImage's static
 * slots. The tests load a small image, run one or more transforms and read the result from the
 * current slot; the previous slot holds the input after a success and is empty after a cancel.
 * Expected voxels are literal lists made with numpy, so the axis exchanges are compared with an
 * independent reference. Progress is observed through the signal of the shared ProgressData
 * instance.
 */
#include "modules/imageprocessing/AxisTransforms.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace tessaro {
namespace {

using namespace imagetest;

// numpy 1.24 on the 2 x 3 x 4 image a[z, y, x] = x + 10 y + 60 z: np.flip(a, 2),
// np.flip(a, 1), np.flip(a, 0), np.transpose(a, (0, 2, 1)), (2, 1, 0), (1, 0, 2)
// for the exchanges, (1, 2, 0) and (2, 0, 1) for Rotate Left and Right; x fastest.
const std::vector<int> kFlipX = {
    1, 0, 11, 10, 21, 20, 61, 60, 71, 70, 81, 80, 121, 120, 131, 130, 141, 140, 181, 180, 191, 190, 201, 200,
};
const std::vector<int> kFlipY = {
    20, 21, 10, 11, 0, 1, 80, 81, 70, 71, 60, 61, 140, 141, 130, 131, 120, 121, 200, 201, 190, 191, 180, 181,
};
const std::vector<int> kFlipZ = {
    180, 181, 190, 191, 200, 201, 120, 121, 130, 131, 140, 141, 60, 61, 70, 71, 80, 81, 0, 1, 10, 11, 20, 21,
};
// The x and y extents trade places, so rows are now 3 long: the first one, 0, 10, 20, is the old
// column x = 0 of slice 0.
const std::vector<int> kFlipXY = {
    0, 10, 20, 1, 11, 21, 60, 70, 80, 61, 71, 81, 120, 130, 140, 121, 131, 141, 180, 190, 200, 181, 191, 201,
};
const std::vector<int> kFlipXZ = {
    0, 60, 120, 180, 10, 70, 130, 190, 20, 80, 140, 200, 1, 61, 121, 181, 11, 71, 131, 191, 21, 81, 141, 201,
};
const std::vector<int> kFlipYZ = {
    0, 1, 60, 61, 120, 121, 180, 181, 10, 11, 70, 71, 130, 131, 190, 191, 20, 21, 80, 81, 140, 141, 200, 201,
};
// With numpy's axis order z, y, x, the exchange (1, 2, 0) sends old (x, y, z) to new (z, x, y).
// Old (0, 0, 1), value 60, therefore becomes (1, 0, 0), the second entry.
const std::vector<int> kRotateLeft = {
    0, 60, 120, 180, 1, 61, 121, 181, 10, 70, 130, 190, 11, 71, 131, 191, 20, 80, 140, 200, 21, 81, 141, 201,
};
// The inverse exchange sends old (x, y, z) to new (y, z, x). Old (0, 0, 1), value 60, becomes (0,
// 1, 0), the fourth entry, as rows are 3 long.
const std::vector<int> kRotateRight = {
    0, 10, 20, 60, 70, 80, 120, 130, 140, 180, 190, 200, 1, 11, 21, 61, 71, 81, 121, 131, 141, 181, 191, 201,
};

// The image slots are static and outlive a test, so they are emptied after each one, even when an
// ASSERT has ended it early.
class AxisTransformsTest : public ::testing::Test
{
protected:
    void TearDown() override { GrayValueImage::clear(); }
};

// Gives each voxel of a 2 x 3 x 4 image its own value, so any misplaced voxel shows in the
// comparison. The largest, 1 + 20 + 180 = 201, still fits 8 bits.
int small(int x, int y, int z)
{
    return x + 10 * y + 60 * z;
}

TEST_F(AxisTransformsTest, TransformsEqualNumpyFlipAndTranspose)
{
    struct Case
    {
        AxisTransform transform;
        // Extents after the transform: they move along with their axes, so 2 x 3 x 4 becomes 4 x 3
        // x 2 for FlipXZ.
        std::array<int, 3> extents;
        const std::vector<int>& expected;
    };
    const Case cases[] = {
        {AxisTransform::FlipX, {2, 3, 4}, kFlipX},           {AxisTransform::FlipY, {2, 3, 4}, kFlipY},
        {AxisTransform::FlipZ, {2, 3, 4}, kFlipZ},           {AxisTransform::FlipXY, {3, 2, 4}, kFlipXY},
        {AxisTransform::FlipXZ, {4, 3, 2}, kFlipXZ},         {AxisTransform::FlipYZ, {2, 4, 3}, kFlipYZ},
        {AxisTransform::RotateLeft, {4, 2, 3}, kRotateLeft}, {AxisTransform::RotateRight, {3, 4, 2}, kRotateRight},
    };
    for (const bool wide : {false, true}) {
        for (const Case& c : cases) {
            // 16 bit: the values above 255 must survive whole.
            loadImage(2, 3, 4, wide, [&](int x, int y, int z) { return small(x, y, z) + (wide ? 40000 : 0); }, 4e-6);
            const std::vector<int> input = currentValues();
            QString error;
            ASSERT_TRUE(transformImage(c.transform, error));
            EXPECT_EQ((std::array<int, 3>{GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()}),
                      c.extents);
            // A copy, because the same constant list serves both depths and only the 16 bit pass
            // adds the offset of 40000.
            std::vector<int> expected = c.expected;
            for (int& v : expected)
                v += wide ? 40000 : 0;
            EXPECT_EQ(currentValues(), expected) << int(c.transform) << " " << wide;
            EXPECT_EQ(GrayValueImage::is16Bit(), wide);
            EXPECT_DOUBLE_EQ(GrayValueImage::voxelLength(), 4e-6);
            // A finished transform leaves its input in the previous slot, with the old voxel
            // order.
            EXPECT_EQ(previousValues(), input);
        }
    }
    // The old voxel (1, 2, 3) after each rotation.
    loadImage(2, 3, 4, false, small);
    QString error;
    ASSERT_TRUE(transformImage(AxisTransform::RotateLeft, error));
    // Left sends (x, y, z) to (z, x, y), so (1, 2, 3) is found at (3, 1, 2) with its value 201.
    EXPECT_EQ(GrayValueImage::value(3, 1, 2), small(1, 2, 3));
    loadImage(2, 3, 4, false, small);
    ASSERT_TRUE(transformImage(AxisTransform::RotateRight, error));
    EXPECT_EQ(GrayValueImage::value(2, 3, 1), small(1, 2, 3));
}

TEST_F(AxisTransformsTest, RepeatedTransformsGiveTheImageBack)
{
    using T = AxisTransform;
    // An exchange of two axes undoes itself, while a rotation cycles all three and needs three
    // turns: 3 x 4 x 5 becomes 5 x 3 x 4, then 4 x 5 x 3, then 3 x 4 x 5 again. The three
    // different extents make a sequence that stops early visible in the size.
    const std::vector<std::vector<T>> sequences = {
        {T::FlipX, T::FlipX}, {T::FlipXY, T::FlipXY}, {T::RotateLeft, T::RotateLeft, T::RotateLeft},
        {T::RotateLeft, T::RotateRight}, {T::FlipYZ, T::FlipYZ}, {T::FlipXZ, T::FlipXZ}};
    for (const auto& sequence : sequences) {
        loadImage(3, 4, 5, false, pattern8);
        const std::vector<int> input = currentValues();
        QString error;
        for (const T t : sequence)
            ASSERT_TRUE(transformImage(t, error));
        EXPECT_EQ(GrayValueImage::nx(), 3);
        EXPECT_EQ(GrayValueImage::nz(), 5);
        EXPECT_EQ(currentValues(), input) << sequence.size();
    }
}

// One progress step per processed slice: the new z slices for the flips,
// the old ones for the rotations (2 x 3 x 4 voxels).
TEST_F(AxisTransformsTest, ProgressCountsTheProcessedSlicesUnderTheTitle)
{
    struct Case
    {
        AxisTransform transform;
        const char* title;
        std::int64_t slices;
    };
    // FlipXZ and FlipYZ end with 2 and 3 slices, the old x and y extents. The rotations also
    // change the slice count, to 3 and 2, yet report the 4 slices of the source.
    const Case cases[] = {
        {AxisTransform::FlipX, "Flip X", 4},          {AxisTransform::FlipY, "Flip Y", 4},
        {AxisTransform::FlipZ, "Flip Z", 4},          {AxisTransform::FlipXY, "Flip XY", 4},
        {AxisTransform::FlipXZ, "Flip XZ", 2},        {AxisTransform::FlipYZ, "Flip YZ", 3},
        {AxisTransform::RotateLeft, "Rotate Left", 4}, {AxisTransform::RotateRight, "Rotate Right", 4},
    };
    ProgressData& progress = ProgressData::instance();
    for (const Case& c : cases) {
        loadImage(2, 3, 4, false, small);
        std::vector<std::pair<QString, std::int64_t>> seen;
        // The lambda has no receiver object, so it runs directly inside the emitting call and
        // records the state at that moment.
        const QMetaObject::Connection connection = QObject::connect(&progress, &ProgressData::changed, [&] {
            // With no level open there is no top one, and the index below would be -1.
            if (progress.levelCount() > 0) {
                const ProgressLevel top = progress.level(progress.levelCount() - 1);
                seen.emplace_back(top.title, top.total);
            }
        });
        QString error;
        const bool ok = transformImage(c.transform, error);
        // Must come before the first ASSERT: a failing one returns from the test, and the lambda
        // would stay connected with a reference to the destroyed list.
        QObject::disconnect(connection);
        ASSERT_TRUE(ok);
        ASSERT_FALSE(seen.empty()) << c.title;
        EXPECT_EQ(seen.front(), (std::pair<QString, std::int64_t>{QString::fromLatin1(c.title), c.slices}));
        // The transform has to close the level it opened, or the next case would run beneath a
        // leftover one.
        EXPECT_EQ(progress.levelCount(), 0);
    }
}

TEST_F(AxisTransformsTest, CancelRestoresTheImageWithItsMessage)
{
    struct Case
    {
        AxisTransform transform;
        const char* message;
    };
    // The messages are not built from the progress titles alone: the title is "Rotate Left", the
    // message says "Rotate left".
    for (const Case c : {Case{AxisTransform::FlipX, "Flip X was cancelled."},
                         Case{AxisTransform::FlipXZ, "Flip XZ was cancelled."},
                         Case{AxisTransform::RotateLeft, "Rotate left was cancelled."},
                         Case{AxisTransform::RotateRight, "Rotate right was cancelled."}}) {
        loadImage(2, 3, 4, false, small);
        const std::vector<int> input = currentValues();
        QString error;
        {
            // The block limits the cancel to this one transform, so it is gone before the next
            // case loads its image.
            PressedCancel cancel;
            EXPECT_FALSE(transformImage(c.transform, error));
        }
        EXPECT_EQ(error, QString::fromLatin1(c.message));
        EXPECT_EQ(currentValues(), input);
        // Tells the restored image from a half-made result where x changes its extent: FlipXZ and
        // RotateLeft would leave 4 here, RotateRight 3.
        EXPECT_EQ(GrayValueImage::nx(), 2);
        // The input has moved back to the current slot instead of being kept in both.
        EXPECT_FALSE(GrayValueImage::hasPrevious());
    }
}

}  // namespace
}  // namespace tessaro
