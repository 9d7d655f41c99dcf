/*
 * Checks the interpolators that turn a position t within a segment, 0 at its start and 1 at its
 * end, into the text of one setting. Numbers are blended linearly, a constant ignores t, and a
 * file stack turns t into a frame and the frame into one of its files. Results are compared as
 * text because that is what interpolate() returns, so number formatting is tested along with the
 * arithmetic.
 */
#include "view/video/Interpolators.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(InterpolatorsTest, DoubleIsLinearAndWrittenWithSixDigits)
{
    // Six significant digits, not six decimals: halfway to 2469134 is 1234567, which is written as
    // 1.23457e+06.
    const struct
    {
        double start, end, t;
        const char* text;
    } cases[] = {
        {1.5, 7.0, 0.0, "1.5"},        // the start exactly at t = 0
        {0.0, 1.0, 1.0 / 3.0, "0.333333"},
        {0.0, 1.0, 0.5, "0.5"},
        {-2.0, 2.0, 0.75, "1"},
        {0.0, 2469134.0, 0.5, "1.23457e+06"},
        {0.0, 360.0, 0.25, "90"},
    };
    for (const auto& c : cases) {
        DOUBLEInterpolater interpolator(QStringLiteral("Camera:HDG"), c.start, c.end);
        EXPECT_EQ(interpolator.interpolate(c.t).toStdString(), c.text) << c.start << " " << c.end << " " << c.t;
        EXPECT_EQ(interpolator.name(), QStringLiteral("Camera:HDG"));
    }
}

TEST(InterpolatorsTest, IntegerTruncatesTowardZero)
{
    // The negative cases tell truncation from rounding down: -2.5 has to give -2, where rounding
    // down would give -3.
    const struct
    {
        int start, end;
        double t;
        const char* text;
    } cases[] = {
        {0, 10, 0.25, "2"},    // 2.5
        {10, 0, 0.25, "7"},    // 7.5
        {0, -10, 0.25, "-2"},  // -2.5
        {0, 10, 0.79, "7"},    // 7.9
        {0, -10, 0.79, "-7"},  // -7.9
        {4, 9, 0.0, "4"},
    };
    for (const auto& c : cases) {
        INTInterpolater interpolator(QStringLiteral("Raycast:ClippingX_1"), c.start, c.end);
        EXPECT_EQ(interpolator.interpolate(c.t).toStdString(), c.text) << c.start << " " << c.end << " " << c.t;
    }
}

TEST(InterpolatorsTest, ConstantKeepsItsTextThroughoutTheSegment)
{
    // Held through the base class, so the calls below go through the common interface.
    std::unique_ptr<Interpolator> interpolator =
        std::make_unique<NOInterpolator>(QStringLiteral("File:TstFile"), QStringLiteral("a b.tst"));
    EXPECT_EQ(interpolator->interpolate(0.0), QStringLiteral("a b.tst"));
    EXPECT_EQ(interpolator->interpolate(0.99), QStringLiteral("a b.tst"));
    EXPECT_EQ(interpolator->name(), QStringLiteral("File:TstFile"));
}

TEST(InterpolatorsTest, StackShowsItsFilesInListedOrderOverTheSegment)
{
    FileStack stack;
    stack.Start = 0;
    stack.End = 10;
    for (int i = 0; i < 10; ++i)
        stack.files << QStringLiteral("f%1.png").arg(i);
    // The segment covers the same frames 0 to 10 as the stack, so t = 0.3 is frame 3 and file
    // f3.png.
    StackInterpolator interpolator(QStringLiteral("File:Stack"), &stack, 0, 10);
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(interpolator.interpolate(frame / 10.0), QStringLiteral("f%1.png").arg(frame));
    // Frame 5.5 still shows file 5; the next file starts at its own frame.
    EXPECT_EQ(interpolator.interpolate(0.55), QStringLiteral("f5.png"));

    // The second half of the stack over a segment of frames 5..10.
    StackInterpolator half(QStringLiteral("File:Stack"), &stack, 5, 10);
    EXPECT_EQ(half.interpolate(0.0), QStringLiteral("f5.png"));
    // Frame 5 + 0.5 * 5 = 7.5, which gives file 7.
    EXPECT_EQ(half.interpolate(0.5), QStringLiteral("f7.png"));
}

TEST(InterpolatorsTest, StackWithoutFilesGivesEmptyText)
{
    // Start equals End, so the stack has a file but no length to spread it over.
    FileStack flat;
    flat.Start = 3;
    flat.End = 3;
    flat.files << QStringLiteral("a.png");
    FileStack empty;
    empty.End = 10;
    // No stack, a stack without length and a stack without files all have to give empty text, at
    // the start of the segment and near its end.
    const FileStack* stacks[] = {nullptr, &flat, &empty};
    for (const FileStack* stack : stacks) {
        StackInterpolator interpolator(QStringLiteral("s"), stack, 0, 10);
        EXPECT_TRUE(interpolator.interpolate(0.0).isEmpty());
        EXPECT_TRUE(interpolator.interpolate(0.9).isEmpty());
    }
}

}  // namespace
}  // namespace tessaro
