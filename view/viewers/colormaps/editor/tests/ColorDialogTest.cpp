#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/colormaps/editor/InstallColorDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "view/overlays/pages/ContourViewControl.h"
#include "view/vars/TVFColorSettings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using ColorDialogTest = testing::ProjectTest;

void expectColor(const std::array<float, 3>& entry, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(entry[0] * 255.0f, r, 0.01) << what;
    EXPECT_NEAR(entry[1] * 255.0f, g, 0.01) << what;
    EXPECT_NEAR(entry[2] * 255.0f, b, 0.01) << what;
}

// Two opaque points, black at 0 and white at 480, under the map's key.
void putBlackToWhite(const QString& key)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(key);
    current.put(QStringLiteral("NumberOfNibbles"), 2);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i);
        for (const char* c : {"NibbleColorR", "NibbleColorG", "NibbleColorB"})
            current.put(QLatin1String(c) + n, double(i));
        current.put(QStringLiteral("NibblePositionX") + n, i * 480);
        current.put(QStringLiteral("NibblePositionY") + n, -64);
    }
    current.put(QStringLiteral("LowerThreshold"), 2.0);
    current.put(QStringLiteral("UpperThreshold"), 5.0);
    current.resetPrefix();
}

TEST(ColorTableTest, BlendsBetweenPointsInLab)
{
    // Half way from black to white is L* = 50: (118, 118, 118).
    const auto grey =
        colorTableFromControlPoints({{0, QColor(0, 0, 0)}, {480, QColor(255, 255, 255)}}, 3);
    ASSERT_EQ(grey.size(), 3u);
    expectColor(grey[0], 0, 0, 0, "first point");
    expectColor(grey[1], 118, 118, 118, "middle");
    expectColor(grey[2], 255, 255, 255, "last point unchanged");

    // A pair at one place makes a sharp change: the sample there takes the
    // left colour, samples beside it their side's.
    const auto sharp = colorTableFromControlPoints(
        {{0, QColor(200, 0, 0)}, {240, QColor(200, 0, 0)}, {240, QColor(0, 0, 200)}, {480, QColor(0, 0, 200)}}, 5);
    ASSERT_EQ(sharp.size(), 5u);
    for (int k : {0, 1, 2})
        EXPECT_NEAR(sharp[std::size_t(k)][0] * 255.0f, 200.0f, 1.01f) << k;
    for (int k : {3, 4})
        EXPECT_NEAR(sharp[std::size_t(k)][2] * 255.0f, 200.0f, 1.01f) << k;
    EXPECT_LT(sharp[3][0], 0.01f);

    EXPECT_TRUE(colorTableFromControlPoints({}, 32).empty());
}

TEST_F(ColorDialogTest, NewMapShowsItsTableAndTakesItsColoursBack)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    settings.setColors({{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.4f, 1.0f}, {0.2f, 0.0f, 0.6f}});
    const auto before = settings.colors();
    ColorDialog dialog(settings);
    EXPECT_EQ(dialog.mode(), 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Color Map"));
    ASSERT_EQ(dialog.nibbles().size(), before.size());
    EXPECT_EQ(dialog.nibbles().front()->x, 0);
    EXPECT_EQ(dialog.nibbles().back()->x, 480);
    for (const ColorDialogNibble* n : dialog.nibbles())
        EXPECT_EQ(n->y, -64) << "opaque";
    QSignalSpy announced(&settings, &TVFColorSettings::vfColorsChanged);
    dialog.clickedApply();
    EXPECT_EQ(announced.count(), 1);
    // The map builds its table from the points at 0, 1/4, 1/2, 3/4 and 1:
    // entries 0, 8, 16 and 24 fall on the first four.
    ASSERT_EQ(settings.colors().size(), std::size_t(TVFColorSettings::tableSize));
    for (std::size_t i = 0; i + 1 < before.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(settings.colors()[8 * i][std::size_t(c)], before[i][std::size_t(c)], 0.5f / 255.0f) << i;
    ASSERT_EQ(settings.alphas().size(), settings.colors().size());
    EXPECT_EQ(settings.alphas().front(), 1.0f);

    // A map with opacities shows them as the points' heights, and OK keeps
    // them: opacity 1 down to 0.5 at 1 gives entry 31 at 33/64.
    TVFColorSettings fading(QStringLiteral("Tessaro:FadingColors"));
    SettingsMap points;
    points.put(QStringLiteral("NumberOfNibbles"), 2);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i);
        for (const char* c : {"NibbleColorR", "NibbleColorG", "NibbleColorB"})
            points.put(QLatin1String(c) + n, 1.0);
        points.put(QStringLiteral("NibblePositionX") + n, i * 480);
        points.put(QStringLiteral("NibblePositionY") + n, i == 0 ? -64 : -32);
    }
    fading.readColorMap(points, 4);
    ASSERT_EQ(fading.alphas().size(), 32u);
    ColorDialog faded(fading);
    ASSERT_EQ(faded.nibbles().size(), 32u);
    EXPECT_EQ(faded.nibbles().front()->y, -64);
    EXPECT_EQ(faded.nibbles().back()->y, -33);
    faded.clickedApply();
    ASSERT_EQ(fading.opacityPoints().size(), 32u);
    EXPECT_FLOAT_EQ(fading.opacityPoints().back().value, 33.0f / 64.0f);
    EXPECT_FLOAT_EQ(fading.alphas().front(), 1.0f);

    QObject owner;
    ColorDialog owned(&owner, settings);
    EXPECT_EQ(owned.mode(), 1);
    EXPECT_EQ(owned.owner(), &owner);
}

TEST_F(ColorDialogTest, InsertedPairsSnapToStepsAndEndsStay)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    struct Case
    {
        int x;
        int snapped;
    };
    for (const Case& c : {Case{97, 90}, Case{67, 60}, Case{68, 75}}) {
        ColorDialog dialog(settings);
        ASSERT_EQ(dialog.nibbles().size(), 2u);
        ASSERT_TRUE(dialog.insertNibblePair(c.x));
        ASSERT_EQ(dialog.nibbles().size(), 4u);
        EXPECT_EQ(dialog.nibbles()[1]->x, c.snapped) << c.x;
        EXPECT_EQ(dialog.nibbles()[2]->x, c.snapped) << c.x;
        EXPECT_EQ(dialog.nibbles()[1]->color, QColor(0, 0, 0));
        EXPECT_EQ(dialog.nibbles()[2]->color, QColor(255, 255, 255));
    }

    ColorDialog dialog(settings);
    EXPECT_FALSE(dialog.insertNibblePair(0)) << "no segment strictly around the end";
    for (int k = 0; dialog.nibbles().size() + 2 <= 33; ++k)
        ASSERT_TRUE(dialog.insertNibblePair(465 - 15 * k)) << k;
    EXPECT_FALSE(dialog.insertNibblePair(7));
    EXPECT_EQ(dialog.nibbles().size(), 32u);

    const std::size_t count = dialog.nibbles().size();
    dialog.removeNibble(dialog.nibbles().front());
    dialog.removeNibble(dialog.nibbles().back());
    EXPECT_EQ(dialog.nibbles().size(), count);
    dialog.removeNibble(dialog.nibbles()[1]);
    EXPECT_EQ(dialog.nibbles().size(), count - 1);
}

TEST_F(ColorDialogTest, ApplyStoresThePointsAndGivesTheMapItsTable)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    // The editor shows the map's range.
    settings.setThresholds(2.0, 5.0);
    {
        ColorDialog dialog(settings);
        EXPECT_EQ(dialog.lowerEdit->text(), QStringLiteral("2"));
        ASSERT_TRUE(dialog.insertNibblePair(240));
        dialog.setSegmentColor(300, QColor(0, 0, 255));
        dialog.upperEdit->setText(QStringLiteral("7.5"));
        dialog.clickedApply();
    }
    EXPECT_DOUBLE_EQ(settings.lowerThreshold(), 2.0);
    EXPECT_DOUBLE_EQ(settings.upperThreshold(), 7.5);
    const auto& table = settings.colors();
    ASSERT_EQ(table.size(), std::size_t(TVFColorSettings::tableSize)) << "built from the points";
    expectColor(table.front(), 0, 0, 0, "left end");
    expectColor(table.back(), 0, 0, 255, "right end recoloured");

    // The points were kept under the map's key: a new editor shows them.
    ColorDialog again(settings);
    ASSERT_EQ(again.nibbles().size(), 4u);
    EXPECT_EQ(again.nibbles()[2]->x, 240);
    EXPECT_EQ(again.nibbles()[2]->color, QColor(0, 0, 255));
    EXPECT_EQ(again.upperEdit->text(), QStringLiteral("7.5"));
}

// The editor driven as a user drives it, in dialog coordinates.
struct Mouse
{
    ColorDialog& dialog;
    static QPoint onBar(int x, int y) { return QPoint(ColorDialog::barLeft + x, ColorDialog::barTop + y); }
    void press(Qt::MouseButton button, int x, int y) { QTest::mousePress(&dialog, button, {}, onBar(x, y)); }
    void click(Qt::MouseButton button, int x, int y) { QTest::mouseClick(&dialog, button, {}, onBar(x, y)); }
    void move(int x, int y) { QTest::mouseMove(&dialog, onBar(x, y)); }
    void release(int x, int y) { QTest::mouseRelease(&dialog, Qt::LeftButton, {}, onBar(x, y)); }
    // A point's marker pressed and dragged to a place on the bar.
    void dragMarker(std::size_t index, int x, int y)
    {
        ColorDialogNibble* n = dialog.nibbles()[index];
        QTest::mousePress(n, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseMove(n, n->mapFrom(&dialog, onBar(x, y)));
        QTest::mouseRelease(n, Qt::LeftButton, {}, n->mapFrom(&dialog, onBar(x, y)));
    }
    std::vector<int> heights() const
    {
        std::vector<int> y;
        for (const ColorDialogNibble* n : dialog.nibbles())
            y.push_back(n->y);
        return y;
    }
    std::vector<int> places() const
    {
        std::vector<int> x;
        for (const ColorDialogNibble* n : dialog.nibbles())
            x.push_back(n->x);
        return x;
    }
};

TEST_F(ColorDialogTest, SegmentDraggedToNearlyTransparentGivesTheMapOpacityOneSixteenth)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    settings.setThresholds(2.0, 5.0);
    ColorDialog dialog(settings);
    Mouse mouse{dialog};
    mouse.click(Qt::MiddleButton, 97, 30);
    ASSERT_EQ(mouse.places(), (std::vector<int>{0, 90, 90, 480}));

    // Between the pair and the right end: the segment of points 2 and 3,
    // lifted from the bar top (opaque) to one pixel above its bottom.
    mouse.press(Qt::LeftButton, 300, 0);
    EXPECT_EQ(dialog.selectedIndex(), 3);
    EXPECT_FALSE(dialog.isPointGrabbed());
    mouse.move(300, 63);
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -1, -1}));
    // The release snaps down to a step of 4.
    mouse.release(300, 63);
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -4, -4}));
    EXPECT_EQ(dialog.selectedIndex(), -1);
    EXPECT_EQ(dialog.nibbles()[2]->opacity, 0.0625f);
    EXPECT_EQ(dialog.nibbles()[3]->pos(), QPoint(45 + 480 - 3, 163 - 4 - 2)) << "the marker's centre is the point";

    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    const auto& colors = settings.colorPoints();
    const auto& opacities = settings.opacityPoints();
    ASSERT_EQ(colors.size(), 4u);
    ASSERT_EQ(opacities.size(), 4u);
    const float pair = 90.0f / 480.0f;
    EXPECT_FLOAT_EQ(colors[1].position, pair);
    EXPECT_FLOAT_EQ(colors[2].position, pair);
    EXPECT_EQ(colors[2].red, 255);
    const float want[] = {1.0f, 1.0f, 0.0625f, 0.0625f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(opacities[i].value, want[i]) << i;
    EXPECT_FLOAT_EQ(opacities[2].position, pair);
    ASSERT_EQ(settings.alphas().size(), std::size_t(TVFColorSettings::tableSize));
    EXPECT_FLOAT_EQ(settings.alphas().back(), 0.0625f);
    EXPECT_FLOAT_EQ(settings.alphas().front(), 1.0f);
    EXPECT_DOUBLE_EQ(settings.upperThreshold(), 5.0);
}

TEST_F(ColorDialogTest, LeftPressGrabsAnInnerPointOrElseTheSegment)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    ColorDialog dialog(settings);
    Mouse mouse{dialog};
    ASSERT_TRUE(dialog.insertNibblePair(97));
    ASSERT_TRUE(dialog.insertNibblePair(300));
    ASSERT_EQ(mouse.places(), (std::vector<int>{0, 90, 90, 300, 300, 480}));
    struct Case
    {
        int x;
        int selected;  // -1: nothing grabbed
        bool point;
    };
    const Case cases[] = {
        {93, 1, true},    // within 3 pixels: the first of the pair
        {87, 1, true},
        {86, 1, false},   // the segment from 0 to 90
        {2, 1, false},    // beside the first point, which never moves sideways
        {150, 3, false},
        {297, 3, true},
        {476, 5, false},
        {478, -1, false}, // the last segment ends 3 pixels before its point
    };
    for (const Case& c : cases) {
        mouse.press(Qt::LeftButton, c.x, 20);
        EXPECT_EQ(dialog.selectedIndex(), c.selected) << c.x;
        EXPECT_EQ(dialog.isPointGrabbed(), c.point) << c.x;
        mouse.release(c.x, 20);
        EXPECT_EQ(dialog.selectedIndex(), -1) << c.x;
    }

    // A segment's two ends follow the mouse up and down, held to the bar.
    mouse.press(Qt::LeftButton, 150, 10);
    mouse.move(150, 40);
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -34, -34, -64, -64}));
    mouse.move(150, 200);
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, 0, 0, -64, -64}));
    mouse.move(150, 190);
    mouse.release(150, 190);
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -12, -12, -64, -64}));
    EXPECT_EQ(dialog.nibbles()[3]->opacity, 0.1875f);

    // A grabbed point steps 15 pixels a move towards the mouse, never past
    // its neighbours, and keeps its height.
    mouse.press(Qt::LeftButton, 301, 10);
    ASSERT_TRUE(dialog.isPointGrabbed());
    ASSERT_EQ(dialog.selectedIndex(), 3);
    for (int x : {250, 250, 305, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60})
        mouse.move(x, 10);
    mouse.release(60, 10);
    // 300 -> 285 -> 270 -> 285, then thirteen steps down onto the pair, none past it.
    EXPECT_EQ(mouse.places(), (std::vector<int>{0, 90, 90, 90, 300, 480}));
    EXPECT_EQ(dialog.nibbles()[3]->y, -12);

    // Presets are not edited.
    dialog.schemeBox->addItem(QStringLiteral("Other"));
    dialog.schemeBox->setCurrentIndex(1);
    ASSERT_FALSE(dialog.isEditable());
    mouse.press(Qt::LeftButton, 150, 10);
    EXPECT_EQ(dialog.selectedIndex(), -1);
    mouse.release(150, 10);
}

TEST_F(ColorDialogTest, DraggedMarkerStepsSidewaysAndTakesTheMouseHeight)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    ColorDialog dialog(settings);
    Mouse mouse{dialog};
    ASSERT_TRUE(dialog.insertNibblePair(97));

    // One pixel above the bar's bottom: height -1, snapped down to -4.
    mouse.dragMarker(2, 100, 63);
    EXPECT_EQ(mouse.places(), (std::vector<int>{0, 90, 105, 480}));
    EXPECT_EQ(dialog.nibbles()[2]->y, -4);
    EXPECT_EQ(dialog.nibbles()[2]->opacity, 0.0625f);
    EXPECT_EQ(dialog.nibbles()[2]->pos(), QPoint(45 + 105 - 3, 163 - 4 - 2));
    // Far right and above the bar: one step, held to the bar top.
    mouse.dragMarker(2, 900, -50);
    EXPECT_EQ(dialog.nibbles()[2]->x, 120);
    EXPECT_EQ(dialog.nibbles()[2]->y, -64);
    EXPECT_EQ(dialog.nibbles()[2]->opacity, 1.0f);
    // The ends keep their places but take the height; below the bar is 0.
    mouse.dragMarker(0, 200, 40);
    mouse.dragMarker(3, 200, 90);
    EXPECT_EQ(mouse.places(), (std::vector<int>{0, 90, 120, 480}));
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-24, -64, -64, 0}));
    EXPECT_EQ(dialog.nibbles()[0]->opacity, 0.375f);

    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    const auto& opacities = settings.opacityPoints();
    ASSERT_EQ(opacities.size(), 4u);
    EXPECT_FLOAT_EQ(opacities[0].value, 0.375f);
    EXPECT_FLOAT_EQ(opacities[3].value, 0.0f);
    EXPECT_FLOAT_EQ(settings.colorPoints()[2].position, 0.25f);
}

TEST_F(ColorDialogTest, PresetsAreReadFromTheirFilesAndShownReadOnly)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    SettingsMap& current = SettingsStore::instance().current;
    current.put(QStringLiteral("Tessaro:TestColors:Presets"), QStringLiteral("Gray,Missing"));
    // A preset of three points in the installation's "Configurations".
    const QString folder = getInstallationFolder() + QStringLiteral("/Configurations");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Gray.tps");
    put(file, "NumberOfNibbles 3\n"
              "NibbleColorR0 0\nNibbleColorG0 0\nNibbleColorB0 0\nNibblePositionX0 0\nNibblePositionY0 -64\n"
              "NibbleColorR1 0.5\nNibbleColorG1 0.5\nNibbleColorB1 0.5\nNibblePositionX1 240\nNibblePositionY1 -64\n"
              "NibbleColorR2 1\nNibbleColorG2 1\nNibbleColorB2 1\nNibblePositionX2 480\nNibblePositionY2 -64\n");
    ColorDialog dialog(settings);
    ASSERT_EQ(dialog.schemeBox->count(), 3);
    EXPECT_TRUE(dialog.isEditable());
    ASSERT_EQ(dialog.nibbles().size(), 2u);

    dialog.schemeBox->setCurrentText(QStringLiteral("Gray"));
    EXPECT_FALSE(dialog.isEditable());
    ASSERT_EQ(dialog.nibbles().size(), 3u);
    EXPECT_EQ(dialog.nibbles()[1]->x, 240);
    EXPECT_FALSE(dialog.insertNibblePair(100)) << "presets are not edited";
    QFile::remove(file);
    QDir().rmdir(folder);

    // A listed preset without its file keeps the points, read-only as well.
    dialog.schemeBox->setCurrentText(QStringLiteral("Missing"));
    EXPECT_FALSE(dialog.isEditable());
    EXPECT_EQ(dialog.nibbles().size(), 3u);
    // Back to the user's scheme: the points shown can be edited.
    dialog.schemeBox->setCurrentIndex(0);
    EXPECT_TRUE(dialog.isEditable());
    EXPECT_EQ(dialog.nibbles().size(), 3u);
    EXPECT_TRUE(dialog.insertNibblePair(100));
}

TEST_F(ColorDialogTest, FieldPagesOpenTheEditorOnceInstalled)
{
    ContourViewControl::setColorDialogFactory({});
    installColorDialog();
    EXPECT_TRUE(ContourViewControl::hasColorDialogFactory());
    ContourViewControl::setColorDialogFactory({});
}

}  // namespace
}  // namespace tessaro
