/*
 * Checks the entries of a Qt resource archive. Two lists name the pictures and the diagrams, and
 * the tests walk them: one asks that each path exists, the next decodes each picture, the third
 * parses each diagram as XML. The last test looks at how the built-in defaults map is stored. The
 * tests share nothing but the lists and resourcePath, so they can run in any order.
 */
#include <QFile>
#include <QImage>
#include <QResource>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The pictures the dialogs, toolbars and windows open by these paths.
const char* const pictureEntries[] = {
    "/Box", "/Sphere", "/HollowSphere", "/Ellipsoid", "/Pyramid", "/ConvexPolyhedron", "/PlanPolyhedron",
    "/CombinedObject", "/DefaultObject", "/Empty", "/CircularBundle", "/EllipticalBundle", "/RosettaBundle",
    "/ShortCircular", "/ShortElliptical", "/ShortRectangular", "/ShortRosetta", "/ShortHollow", "/ShortCellulose",
    "/ShortAngular", "/ShortArbitrary", "/CircularCrossSection", "/EllipticalCrossSection",
    "/RectangularCrossSection", "/RosettaCrossSection", "/HollowCrossSection", "/CelluloseCrossSection",
    "/AngularCrossSection", "/ArbitraryCrossSection", "/TessaroIcon", "/TSLogo", "/TADopenIcon", "/TSRopenIcon",
    "/TSTopenIcon", "/TPSopenIcon", "/TPSsaveIcon", "/SaveStartUpIcon", "/LoadStartUpIcon", "/LoadBuiltInIcon",
    "/SaveStructureIcon", "/SaveImageIcon", "/SaveFilmIcon", "/UndoIcon", "/RedoIcon", "/ZoomIcon", "/PanIcon",
    "/RotateIcon", "/NaviIcon", "/MousePaintIcon", "/SelectTADIcon", "/EditSelectedTADIcon", "/SelectVoxIcon",
    "/EditSelectedVoxelsIcon", "/ConstituentMaterialsIcon", "/ColorOptionsIcon", "/ViewOptions",
    "/ViewSettingsIcon", "/View2DIcon", "/View3DIcon", "/LightPosIcon", "/ProjectFolderIcon", "/PorousOverlayIcon",
    "/FluidOverlayIcon", "/Expand", "/Retract", "/icons/order_X.png", "/icons/order_UL.png", "/icons/order_UR.png",
    "/icons/order_RU.png", "/icons/order_RD.png", "/icons/order_DR.png", "/icons/order_DL.png",
    "/icons/order_LU.png", "/icons/order_LD.png", "/images/Logo_Tessaro.png",
};

const char* const diagramEntries[] = {"/images/singlepass.svg", "/images/singlepass_constp.svg",
                                      "/images/multipass.svg"};

// The leading colon makes Qt look in the resources instead of on disk: "/Box" becomes ":/Box".
QString resourcePath(const char* entry)
{
    return QLatin1Char(':') + QString::fromLatin1(entry);
}

TEST(ResourceArchiveTest, HoldsEveryEntryOnce)
{
    // 75 pictures, 3 diagrams and the defaults map make 79, so adding or dropping a list row fails
    // here until the number follows.
    EXPECT_EQ(std::size(pictureEntries) + std::size(diagramEntries) + 1, 79u);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/BuiltinDefaults.map")));
    for (const char* entry : pictureEntries)
        EXPECT_TRUE(QFile::exists(resourcePath(entry))) << entry;
    for (const char* entry : diagramEntries)
        EXPECT_TRUE(QFile::exists(resourcePath(entry))) << entry;
}

TEST(ResourceArchiveTest, PicturesDecodeAsImagesWithVisiblePixels)
{
    for (const char* entry : pictureEntries) {
        SCOPED_TRACE(entry);
        // Names such as "/Box" have no extension, so the loader must tell the format from the
        // data.
        const QImage image(resourcePath(entry));
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 16);
        bool visible = false;
        // Both loops stop at the first pixel that is not fully transparent. A picture without an
        // alpha channel passes at its first pixel, since its alpha reads as 255.
        for (int y = 0; y < image.height() && !visible; ++y)
            for (int x = 0; x < image.width() && !visible; ++x)
                visible = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(visible);
    }
}

TEST(ResourceArchiveTest, DiagramsAreWellFormedSvg)
{
    for (const char* entry : diagramEntries) {
        SCOPED_TRACE(entry);
        QFile file(resourcePath(entry));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        ASSERT_TRUE(xml.readNextStartElement());
        EXPECT_EQ(xml.name(), QLatin1String("svg"));
        // The reader finds an error only when it gets there, so the whole document is read. atEnd
        // also turns true on an error, which ends the loop.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
}

TEST(ResourceArchiveTest, DefaultsAreStoredZlibCompressed)
{
    const QResource defaults(QStringLiteral(":/BuiltinDefaults.map"));
    ASSERT_TRUE(defaults.isValid());
    EXPECT_EQ(defaults.compressionAlgorithm(), QResource::ZlibCompression);
    // Here size() is the number of stored, compressed bytes.
    EXPECT_GT(defaults.uncompressedSize(), defaults.size());
}

}  // namespace
}  // namespace tessaro
