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
#include <QSignalSpy>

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

// Two points black at 0 and white at 480 under the map's key.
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
        current.put(QStringLiteral("NibblePositionY") + n, 63);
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

TEST_F(ColorDialogTest, NewMapShowsItsTableAndTakesItBackUnchanged)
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
    QSignalSpy announced(&settings, &TVFColorSettings::vfColorsChanged);
    dialog.clickedApply();
    EXPECT_EQ(announced.count(), 1);
    ASSERT_EQ(settings.colors().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(settings.colors()[i][std::size_t(c)], before[i][std::size_t(c)], 0.5f / 255.0f) << i;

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
    ASSERT_EQ(table.size(), 256u) << "the map keeps its table size";
    expectColor(table.front(), 0, 0, 0, "left end");
    expectColor(table.back(), 0, 0, 255, "right end recoloured");

    // The points were kept under the map's key: a new editor shows them.
    ColorDialog again(settings);
    ASSERT_EQ(again.nibbles().size(), 4u);
    EXPECT_EQ(again.nibbles()[2]->x, 240);
    EXPECT_EQ(again.nibbles()[2]->color, QColor(0, 0, 255));
    EXPECT_EQ(again.upperEdit->text(), QStringLiteral("7.5"));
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
              "NibbleColorR0 0\nNibbleColorG0 0\nNibbleColorB0 0\nNibblePositionX0 0\nNibblePositionY0 63\n"
              "NibbleColorR1 0.5\nNibbleColorG1 0.5\nNibbleColorB1 0.5\nNibblePositionX1 240\nNibblePositionY1 63\n"
              "NibbleColorR2 1\nNibbleColorG2 1\nNibbleColorB2 1\nNibblePositionX2 480\nNibblePositionY2 63\n");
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
