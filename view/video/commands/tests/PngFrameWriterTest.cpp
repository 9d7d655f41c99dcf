/*
 * Writes generated images with PngFrameWriter, reads them back through Qt's own PNG reader and
 * compares them pixel by pixel. The pictures come from a fixed seed, so a failure can be repeated.
 * A second test covers the calls that must return false: a null image and paths where no file can
 * be created.
 */
#include "view/video/commands/PngFrameWriter.h"

#include "app/commands/tests/CmdTestSupport.h"

#include <QColor>
#include <QImageReader>

#include <random>

namespace tessaro {
namespace {

using testing::ProjectTest;

class PngFrameWriterTest : public ProjectTest
{
protected:
    // Random pixels below a flat band, as a rendered frame has both; alpha
    // random too where the format has it, all 16 bits random in RGBA64.
    static QImage picture(int w, int h, QImage::Format format)
    {
        const bool deep = format == QImage::Format_RGBA64;
        QImage source(w, h, deep ? format : QImage::Format_ARGB32);
        // The seed depends on the size alone: both 20 by 10 cases use 20 * 131 + 10 = 2630 and so
        // start from the same source pixels.
        std::mt19937_64 random(unsigned(w * 131 + h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // One 64-bit draw fills all four 16-bit channels of a deep pixel; the other
                // formats keep its low 32 bits.
                const auto bits = random();
                // Integer division sets the band height: 256 white rows for 768, one for 5, and
                // none for a height of 1, whose single pixel is random.
                if (y < h / 3)
                    source.setPixelColor(x, y, Qt::white);
                else if (deep)
                    source.setPixelColor(x, y, QColor::fromRgba64(QRgba64::fromRgba64(bits)));
                else
                    source.setPixel(x, y, QRgb(bits));
            }
        // Conversions that lose colours, such as to Indexed8, happen here, before the test takes
        // its reference, so they don't count as differences.
        return source.convertToFormat(format);
    }
};

// In the 1024 by 768 case, 17 strips of 43 rows cover 731 rows and the eighteenth holds the last
// 37.
TEST_F(PngFrameWriterTest, FramesReadBackPixelEqual)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        QImage::Format format;
    };
    // Strips hold at least 128 KiB of rows: 1024 wide gives 43 rows a strip,
    // 50000 wide one row a strip.
    const Case cases[] = {
        {"one pixel", 1, 1, QImage::Format_RGB32},
        {"odd width, alpha", 7, 5, QImage::Format_ARGB32},
        {"premultiplied", 9, 4, QImage::Format_ARGB32_Premultiplied},
        {"rendered frame size, 18 strips", 1024, 768, QImage::Format_RGB32},
        {"strips and a short last one", 1024, 300, QImage::Format_ARGB32},
        {"one row a strip", 50000, 3, QImage::Format_RGB32},
        {"packed RGB", 33, 17, QImage::Format_RGB888},
        {"grey", 20, 10, QImage::Format_Grayscale8},
        {"colour table", 20, 10, QImage::Format_Indexed8},
        {"16 bits a channel", 12, 6, QImage::Format_RGBA64},
    };
    // One writer and one path serve all cases, so a later, smaller frame also checks that nothing
    // remains from the one before.
    PngFrameWriter writer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = picture(c.width, c.height, c.format);
        // Makes sure the case really tests the format it names.
        ASSERT_EQ(image.format(), c.format);
        const QString path = project + QStringLiteral("/frame.png");
        ASSERT_TRUE(writer.write(image, path));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png");
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        ASSERT_EQ(back.size(), image.size());
        // The pixel comparison can't see an added alpha channel that is fully opaque, so this is
        // checked separately.
        EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel());
        // A PNG holds unpremultiplied pixels; Qt's writer stores this conversion.
        const QImage expected = c.format == QImage::Format_ARGB32_Premultiplied
                                    ? image.convertToFormat(QImage::Format_ARGB32)
                                    : image;
        // Counting gives one failure per case instead of up to 786,432 for the 1024 by 768 frame;
        // rgba64() keeps all 16 bits of each channel in the comparison.
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += back.pixelColor(x, y).rgba64() != expected.pixelColor(x, y).rgba64();
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(PngFrameWriterTest, RefusesANullImageAndAnUnwritablePath)
{
    PngFrameWriter writer;
    EXPECT_FALSE(writer.write(QImage(), project + QStringLiteral("/null.png")));
    // Refusing the image must not leave an empty file behind.
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/null.png")));
    EXPECT_FALSE(writer.write(picture(4, 4, QImage::Format_RGB32), project + QStringLiteral("/missing/f.png")));
    // A folder already has this name, so it can't be opened as a file for writing, although its
    // parent exists, unlike in the check before.
    QDir().mkpath(project + QStringLiteral("/taken.png"));
    EXPECT_FALSE(writer.write(picture(4, 4, QImage::Format_RGB32), project + QStringLiteral("/taken.png")));
}

}  // namespace
}  // namespace tessaro
