#include "view/viewers/colormaps/ColorBar2D.h"

#include "core/settings/SettingsMap.h"
#include "view/vars/TVFColorSettings.h"
#include "view/vars/VarField.h"

#include <QFont>
#include <QFontMetrics>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tessaro {
namespace {

// A two-colour map from first to second over lower..upper, read as a
// stored block.
void readColourMap(TVFColorSettings& settings, const char* first, const char* second, const char* lower,
                   const char* upper)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("NumberOfColors 2\nColor0RGB %1\nColor0Pos 0\nColor1RGB %2\n"
                                              "Color1Pos 1\nNumberOfOpacities 1\nOpacity0Pos 0\nOpacity0Value 1\n"
                                              "InterpolationMode RGB\nLowerThreshold %3\nUpperThreshold %4\n")
                                   .arg(QLatin1String(first), QLatin1String(second), QLatin1String(lower),
                                        QLatin1String(upper))));
    settings.readColorMap(map, TVFColorSettings::colorListVersion);
}

void readTwoColours(TVFColorSettings& settings, const char* first, const char* second)
{
    readColourMap(settings, first, second, "0", "1");
}

// A black-to-white map spread over lower..upper.
void readRange(TVFColorSettings& settings, const char* lower, const char* upper)
{
    readColourMap(settings, "0,0,0", "255,255,255", lower, upper);
}

QRgb lowEndOfStrip(ColorBar2D& bar)
{
    const QImage& image = bar.image();
    const QRect strip = bar.stripRect();
    // Align 3 draws the strip left to right: its first block is the low end.
    return image.pixel(strip.left() + 1, strip.center().y());
}

// A host repaints the 2D view when the bar announces changed(); a new map or
// a new field must reach it, and the bar's picture must follow.
TEST(ColorBar2DTest, NewMapOrFieldTellsTheHostAndTheBarShowsTheNewColours)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    readTwoColours(settings, "0,0,0", "255,255,255");
    VarField field(QStringLiteral("Field"), 1);
    ColorBar2D bar(&settings, &field, 32);
    bar.updateColorBarSize(320, 200, 0);
    EXPECT_EQ(lowEndOfStrip(bar), qRgb(0, 0, 0));

    QSignalSpy host(&bar, qOverload<>(&VarBase::changed));
    readTwoColours(settings, "255,0,0", "0,0,255");
    EXPECT_GE(host.count(), 1) << "a rebuilt map must reach the host";
    EXPECT_EQ(lowEndOfStrip(bar), qRgb(255, 0, 0)) << "the bar still shows the old map";

    host.clear();
    field.set(QStringLiteral("Other"));
    EXPECT_GE(host.count(), 1) << "a new field selection must reach the host";

    // The bar's own variables announce once through the group; the slot
    // they reach only marks the bar and does not echo.
    host.clear();
    bar.textSize.set(bar.textSize.value() + 2);
    EXPECT_EQ(host.count(), 1);
}

// The length is the attached side (width above or below the slice, height
// plus extra height beside it) times Stretch, rounded down to a multiple of
// 32 and at least 32; only a new length announces and redraws the strip.
TEST(ColorBar2DTest, LengthFollowsTheAttachedSideInWholeBlocks)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    readTwoColours(settings, "0,0,0", "255,255,255");
    ColorBar2D bar(&settings, nullptr, 32);
    struct Case
    {
        int width, height, extra, align;
        float stretch;
        int length;
    };
    const Case cases[] = {
        {700, 300, 0, 2, 0.4f, 256},
        {70, 300, 0, 2, 0.4f, 32},
        {100, 500, 100, 0, 0.4f, 224},
        {100, 500, 100, 3, 1.0f, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        bar.align.set(c.align);
        bar.stretch.set(c.stretch);
        bar.updateColorBarSize(c.width, c.height, c.extra);
        EXPECT_EQ(bar.length(), c.length);
        bar.image();
        const QRect strip = bar.stripRect();
        EXPECT_EQ(c.align >= 2 ? strip.width() : strip.height(), c.length);
    }
    QSignalSpy host(&bar, qOverload<>(&VarBase::changed));
    bar.updateColorBarSize(100, 40, 0);
    EXPECT_EQ(host.count(), 0) << "the length stayed 96";
    bar.updateColorBarSize(128, 40, 0);
    EXPECT_EQ(host.count(), 1);
    EXPECT_EQ(bar.length(), 128);
}

// The tick labels (and the title) are drawn at the 3D bar's TextSize, the
// range texts at the bar's own; without a handed-over size both are the own.
TEST(ColorBar2DTest, ScaleTakesTheHandedOverTextSizeAndTheRangeItsOwn)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    readTwoColours(settings, "0,0,0", "255,255,255");
    ColorBar2D bar(&settings, nullptr, 32);
    bar.textSize.set(8);
    bar.align.set(0);
    bar.updateColorBarSize(320, 640, 0);
    const QFontMetrics own(QFont(QStringLiteral("Verdana"), 8));
    const QFontMetrics large(QFont(QStringLiteral("Verdana"), 20));
    ASSERT_NE(own.height(), large.height());

    const auto check = [&bar](const QFontMetrics& labels, const QFontMetrics& range, const char* what) {
        bar.image();
        ASSERT_FALSE(bar.labels().empty()) << what;
        for (const ColorBar2D::Label& l : bar.labels()) {
            EXPECT_EQ(l.rect.height(), labels.height()) << what;
            EXPECT_EQ(l.rect.width(), labels.horizontalAdvance(l.text)) << what;
        }
        EXPECT_EQ(bar.rangeRect().height(), 2 * range.lineSpacing()) << what;
    };
    check(own, own, "own size");

    QSignalSpy host(&bar, qOverload<>(&VarBase::changed));
    bar.setLabelTextSize(20);
    EXPECT_EQ(host.count(), 1);
    EXPECT_EQ(bar.labelTextSize(), 20);
    check(large, own, "handed-over size");
    bar.setLabelTextSize(20);
    EXPECT_EQ(host.count(), 1) << "an unchanged size must not announce";

    bar.setLabelTextSize(0);
    check(own, own, "back to the own size");
}

// A tick sits at E (v - lower) / (upper - lower) + l, truncated as a whole:
// the nice candidates beyond the range (0 and 1 of 0.12..0.87) lie beyond
// the strip's ends, the one below the range left of the strip's start.
TEST(ColorBar2DTest, TicksOutsideTheRangeSitBeyondTheStripEnds)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    readRange(settings, "0.12", "0.87");
    ColorBar2D bar(&settings, nullptr, 32);
    bar.textSize.set(9);
    bar.align.set(2);
    bar.stretch.set(0.4f);
    bar.updateColorBarSize(400, 300, 0);
    ASSERT_EQ(bar.length(), 160);
    bar.image();
    const QFontMetrics metrics(QFont(QStringLiteral("Verdana"), 9));
    const auto width = [&metrics](double v) {
        return metrics.horizontalAdvance(QLatin1Char(' ') + QString::number(v, 'e', 2));
    };
    const int l = std::max(width(0.12), width(0.87)) / 2 + 1;
    std::vector<double> values;
    for (const ColorBar2D::Label& label : bar.labels()) {
        values.push_back(label.value);
        const int at = static_cast<int>(160 * (label.value - 0.12) / 0.75 + l);
        EXPECT_EQ(label.rect.left(), at - width(label.value) / 2) << label.value;
    }
    ASSERT_EQ(values, (std::vector<double>{0.0, 0.5, 1.0}));
    // Both lie beyond the strip's ends.
    EXPECT_LT(static_cast<int>(160 * (0.0 - 0.12) / 0.75 + l), bar.stripRect().left());
    EXPECT_GT(static_cast<int>(160 * (1.0 - 0.12) / 0.75 + l), bar.stripRect().right());
}

// Without a title the pictures stack as the alignment says: the strip is
// centred along the scale, Align 1 mirrors Align 0 to the right edge, the
// vertical scale counts from the bottom, and Align 3 puts the scale above
// the strip.
TEST(ColorBar2DTest, PicturesAreComposedByAlignment)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    readTwoColours(settings, "0,0,0", "255,255,255");
    ColorBar2D bar(&settings, nullptr, 32);
    bar.textSize.set(10);
    bar.stretch.set(0.4f);
    const QFontMetrics metrics(QFont(QStringLiteral("Verdana"), 10));
    const int rangeHeight = 2 * metrics.lineSpacing();
    const int endWidth = std::max(metrics.horizontalAdvance(QStringLiteral(" 0.00e+00")),
                                  metrics.horizontalAdvance(QStringLiteral(" 1.00e+00")));
    const auto at = [](double v, int margin) { return static_cast<int>(128 * v + margin); };

    // Vertical: E = 128, l = TextSize + 1, the scale E + 2.2 l = 152 high.
    for (int align : {0, 1}) {
        SCOPED_TRACE(align);
        bar.align.set(align);
        bar.updateColorBarSize(320, 320, 0);
        ASSERT_EQ(bar.length(), 128);
        const QImage& image = bar.image();
        const int w = image.width();
        EXPECT_EQ(image.height(), 152 + rangeHeight);
        EXPECT_EQ(bar.stripRect(), QRect(align == 0 ? 0 : w - 20, 12, 20, 128));
        EXPECT_EQ(bar.rangeRect().top(), 152);
        EXPECT_EQ(align == 0 ? bar.rangeRect().left() : bar.rangeRect().right(), align == 0 ? 0 : w - 1);
        ASSERT_EQ(bar.labels().size(), 2u);
        for (const ColorBar2D::Label& l : bar.labels()) {
            EXPECT_EQ(l.rect.top(), 152 - at(l.value, 11) + 5 - metrics.ascent()) << l.value;
            if (align == 0)
                EXPECT_EQ(l.rect.left(), 26) << l.value;
            else
                EXPECT_LT(l.rect.right(), w - 20) << l.value;
        }
    }

    // Horizontal: l = half the wider end label + 1, the scale TextSize + 6 high.
    const int margin = endWidth / 2 + 1;
    const int o = (static_cast<int>(128 + 2.2 * margin) - 128) / 2;
    for (int align : {2, 3}) {
        SCOPED_TRACE(align);
        bar.align.set(align);
        const QImage& image = bar.image();
        EXPECT_EQ(image.height(), 16 + 20);
        EXPECT_EQ(bar.stripRect(), QRect(o, align == 2 ? 0 : 16, 128, 20));
        ASSERT_EQ(bar.labels().size(), 2u);
        for (const ColorBar2D::Label& l : bar.labels()) {
            EXPECT_EQ(l.rect.top(), (align == 2 ? 20 + 16 : 11) - metrics.ascent()) << l.value;
            EXPECT_EQ(l.rect.left(), at(l.value, margin) - metrics.horizontalAdvance(l.text) / 2) << l.value;
        }
    }
}

// On the slice the panel is the picture's width by the slice height beside
// it, or the slice width by the picture's height above or below it, filled
// with Background; the picture is centred across it. Without three
// Background values nothing is drawn.
TEST(ColorBar2DTest, SlicePanelCentresThePicture)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    readTwoColours(settings, "0,0,0", "255,255,255");
    ColorBar2D bar(&settings, nullptr, 32);
    bar.textSize.set(10);
    bar.stretch.set(0.4f);
    bar.background.set(std::vector<int>{10, 20, 30});
    bar.position = QPoint(5, 7);
    const QRgb fill = qRgb(10, 20, 30), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    QImage slice(700, 400, QImage::Format_RGB32);

    bar.align.set(0);
    bar.updateColorBarSize(320, 320, 0);
    QSize picture = bar.image().size();
    QRect strip = bar.stripRect();
    slice.fill(Qt::white);
    bar.drawOnSlice(slice);
    int dy = (320 - picture.height()) / 2;
    ASSERT_GT(dy, 1);
    EXPECT_EQ(slice.pixel(5, 7), fill);
    EXPECT_EQ(slice.pixel(5 + picture.width() - 1, 7 + 319), fill);
    EXPECT_EQ(slice.pixel(5 + picture.width(), 7), white);
    EXPECT_EQ(slice.pixel(5, 7 + 320), white);
    // The lowest block, at the strip's bottom end.
    EXPECT_EQ(slice.pixel(5 + strip.left() + 1, 7 + dy + strip.bottom()), black);

    // The same length across a wider slice leaves room on both sides.
    bar.align.set(2);
    bar.stretch.set(0.2f);
    bar.updateColorBarSize(640, 320, 0);
    ASSERT_EQ(bar.length(), 128);
    picture = bar.image().size();
    strip = bar.stripRect();
    slice.fill(Qt::white);
    bar.drawOnSlice(slice);
    const int dx = (640 - picture.width()) / 2;
    ASSERT_GT(dx, 4);
    EXPECT_EQ(slice.pixel(5, 7), fill);
    EXPECT_EQ(slice.pixel(5 + 639, 7 + picture.height() - 1), fill);
    EXPECT_EQ(slice.pixel(5 + 640, 7), white);
    EXPECT_EQ(slice.pixel(5, 7 + picture.height()), white);
    EXPECT_EQ(slice.pixel(5 + dx + strip.left() + 1, 7 + strip.center().y()), black);

    bar.background.set(std::vector<int>{10, 20});
    slice.fill(Qt::white);
    bar.drawOnSlice(slice);
    EXPECT_EQ(slice.pixel(5, 7), white);
    EXPECT_EQ(slice.pixel(5 + dx + strip.left() + 1, 7 + strip.center().y()), white);
}

}  // namespace
}  // namespace tessaro
