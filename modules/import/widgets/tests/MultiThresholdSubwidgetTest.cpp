/*
 * Tests the multi-threshold panel through its own sliders, boxes and method list, and checks both
 * what it shows and what reaches the shared settings. A test builds a panel with make(), moves a
 * control or loads a block, then compares thresholdValues() with the text under the threshold
 * prefix. Automatic methods need an image loaded into GrayValueImage and its histogram computed
 * before the method is chosen. The settings map and the image are shared by all panels, so the
 * tests put the map's prefix back after use and clear the image at the end.
 */
#include "modules/import/widgets/MultiThresholdSubwidget.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "modules/imageprocessing/AutomaticThresholds.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/state/ColorOptions.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QGridLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

// Prefix of the settings block the panel writes. Keys such as ThresholdValue are relative to it,
// so they are found only while this prefix is set.
const QString block = QStringLiteral("Ingrevo:Threshold");

// Keeps the host widget of the current panel and gives the tests access to the block in the
// current settings. A test that needs other stored values writes them with store() before it loads
// them.
class MultiThresholdSubwidgetTest : public testing::DefaultsProjectTest
{
protected:
    // The loaded image is reached through static functions and not through the fixture, so it
    // would otherwise still be there for the next test.
    void TearDown() override { GrayValueImage::clear(); }

    // Reads one key of the block as stored text. The prefix is state of the shared map, so it is
    // reset before returning; otherwise later accesses by the panel or a test would start from the
    // wrong prefix.
    static QString value(const QString& key)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.setPrefix(block);
        const QString text = map.getString(key);
        map.resetPrefix();
        return text;
    }

    // Writes straight into the map, past the panel. Tests use it to prepare a block for loading,
    // or to plant a marker that shows whether the panel wrote anything afterwards.
    static void store(const QString& key, const QString& text)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.setPrefix(block);
        map.put(key, text);
        map.resetPrefix();
    }

    // Builds a panel for the grey range 0 to grayMax with count thresholds; noAutoStore true
    // defers the storing of threshold changes. Each call replaces the host and thereby deletes the
    // previous one with its controls. In the loops below the panel of one round is gone before the
    // next call does this.
    std::unique_ptr<MultiThresholdSubwidget> make(int grayMax, bool noAutoStore, int count)
    {
        host = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(host.get());
        return std::make_unique<MultiThresholdSubwidget>(grid, 0u, static_cast<std::uint32_t>(grayMax),
                                                         noAutoStore, count);
    }

    // The panel's controls belong to the host, so the host outlives the panel.
    std::unique_ptr<QWidget> host;
};

// The thresholds stay in ascending order: a moved one drags along those it would pass and leaves
// the others alone.
TEST_F(MultiThresholdSubwidgetTest, MovedThresholdPushesItsNeighboursAlong)
{
    auto panel = make(255, true, 5);
    host->show();
    for (int i = 0; i < 5; ++i)
        panel->thresholdSlider(i)->setValue(40 * (i + 1));
    ASSERT_EQ(panel->thresholdValues(), (std::vector<double>{40, 80, 120, 160, 200}));

    // From 40, 80, 120, 160, 200 the third goes to 50: the second, at 80, is pulled down to 50,
    // while the first, at 40, is already low enough.
    panel->thresholdSlider(2)->setValue(50);
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{40, 50, 50, 160, 200}));
    panel->thresholdSlider(2)->setValue(30);
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{30, 30, 30, 160, 200}));
    // Upwards it works the same way: 230 lifts the fourth and fifth from 160 and 200, and the
    // lower two stay at 30.
    panel->thresholdSlider(2)->setValue(230);
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{30, 30, 230, 230, 230}));
    // Hidden thresholds take part in both directions.
    panel->thresholdSlider(14)->setValue(10);
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{10, 10, 10, 10, 10}));
    panel->thresholdSlider(0)->setValue(100);
    EXPECT_EQ(panel->thresholdBox(14)->value(), 100);
    EXPECT_EQ(panel->thresholdSlider(14)->value(), 100);
    // The box holds a whole number and only displays the half, so value() gives 100 while the text
    // reads 100.5.
    EXPECT_EQ(panel->thresholdBox(0)->suffix(), QStringLiteral(".5"));
}

// A box value that differs by one from the current threshold is taken as a step and passed on
// immediately. A larger jump is taken as typing and waits for editingFinished, so that half-typed
// numbers do not push the neighbours.
TEST_F(MultiThresholdSubwidgetTest, SpinBoxForwardsStepsAtOnceAndTypingOnFinish)
{
    auto panel = make(255, true, 2);
    panel->thresholdSlider(1)->setValue(100);
    QSignalSpy changes(panel.get(), &MultiThresholdSubwidget::changeThreshold);
    // 100 to 101 is a step of one: slider and threshold follow without editingFinished.
    panel->thresholdBox(1)->setValue(101);
    EXPECT_EQ(panel->thresholdValues()[1], 101.0);
    EXPECT_EQ(panel->thresholdSlider(1)->value(), 101);
    EXPECT_GE(changes.count(), 1);

    changes.clear();
    // 101 to 20 is more than one step, so the slider keeps 101 and no signal is sent until the
    // editing is finished.
    panel->thresholdBox(1)->setValue(20);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(panel->thresholdSlider(1)->value(), 101);
    emit panel->thresholdBox(1)->editingFinished();
    EXPECT_EQ(panel->thresholdSlider(1)->value(), 20);
    // The first threshold had stayed at 100, so it is pulled down to 20 as well.
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{20, 20}));
    EXPECT_GE(changes.count(), 1);
}

TEST_F(MultiThresholdSubwidgetTest, StoresAtOnceUnlessDeferred)
{
    auto panel = make(255, false, 2);
    // With storing on, creating the panel already writes the block; both thresholds start at the
    // top of the range.
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("255,255"));
    EXPECT_EQ(value(QStringLiteral("ThresholdMode")), QStringLiteral("FixedThreshold"));
    panel->thresholdSlider(1)->setValue(90);
    panel->countBox()->setValue(4);
    // New thresholds start at the old last one.
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{90, 90, 90, 90}));
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("90,90,90,90"));
    // There is one material more than thresholds, so four thresholds show rows 0 to 4. The host
    // was never shown, hence the test asks isHidden(), which tells a row's own state, and not
    // isVisible().
    EXPECT_FALSE(panel->materialRow(4)->isHidden());
    EXPECT_TRUE(panel->materialRow(5)->isHidden());

    panel->setNoAutoStore(true);
    panel->thresholdSlider(0)->setValue(10);
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("90,90,90,90"));
    // A material choice is written whatever the deferral says.
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    panel->materialRow(2)->setMaterial(glass);
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(block);
    ConstituentMaterial stored;
    stored.read(map, 5, QStringLiteral("Material02"));
    map.resetPrefix();
    EXPECT_EQ(stored, glass);
}

TEST_F(MultiThresholdSubwidgetTest, LoadsStoredThresholds)
{
    struct Case
    {
        QString stored;
        std::vector<double> expected;
    };
    // In turn: a plain list, a fraction cut to its whole part, a text without a number that gives
    // one threshold at the top of the range, and 17 entries of which the first 15 are kept.
    const Case cases[] = {
        {QStringLiteral("5000,15000"), {5000, 15000}},
        {QStringLiteral("7.9"), {7}},
        {QStringLiteral("NONE"), {65535}},
        {QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        store(QStringLiteral("ThresholdValue"), c.stored);
        auto panel = make(65535, true, 3);
        panel->readThresholdsFromSettings();
        EXPECT_EQ(panel->thresholdValues(), c.expected);
        // The length of the stored list replaces the count of 3 the panel was made with.
        EXPECT_EQ(panel->countBox()->value(), static_cast<int>(c.expected.size()));
    }
}

// Loading sets the thresholds with the relays silent, also after the count
// change that it runs: only that change is signalled, and a loaded value one
// step from the old one moves no neighbour.
TEST_F(MultiThresholdSubwidgetTest, LoadingWithACountChangeSignalsOnlyTheCountChange)
{
    auto panel = make(255, true, 1);
    // 199 is one below the stored 200. With the relays live the box would treat the loaded value
    // as a step and send a further signal.
    panel->thresholdSlider(0)->setValue(199);
    store(QStringLiteral("ThresholdValue"), QStringLiteral("200,250"));
    QSignalSpy changes(panel.get(), &MultiThresholdSubwidget::changeThreshold);
    panel->readThresholdsFromSettings();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{200, 250}));
    EXPECT_EQ(panel->thresholdSlider(0)->value(), 200);
}

// Nothing is stored beforehand, so this pins the block the fixture starts with: a fluid named
// Undefined below the first threshold and two manual solids above it.
TEST_F(MultiThresholdSubwidgetTest, BuiltInBlockHoldsTwoThresholdsOverThreeMaterials)
{
    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    readThresholdSettings(thresholds, materials);
    EXPECT_EQ(thresholds, (std::vector<double>{5000, 15000}));
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[0].materialType, 0);
    EXPECT_EQ(materials[0].fluidName, QStringLiteral("Undefined"));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(materials[i].materialType, 1) << i;
        EXPECT_EQ(materials[i].solidName, QStringLiteral("Manual")) << i;
    }
    auto panel = make(65535, true, 3);
    panel->readThresholdsFromSettings();
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{5000, 15000}));
}

// The image has three grey levels, 20, 120 and 220, so two thresholds have exactly one right place
// each. The count may reach the limit of 4 but not pass it.
TEST_F(MultiThresholdSubwidgetTest, OtsuKeepsToItsLimit)
{
    auto grid = std::make_unique<VG8>(8, 4, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                grid->set(x, y, z, static_cast<std::uint32_t>(x < 3 ? 20 : x < 6 ? 120 : 220));
    GrayValueImage::loadFromVG8(std::move(grid), 1.0, QStringLiteral("three"));
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));

    auto panel = make(255, false, 6);
    EXPECT_EQ(panel->otsuLimit(), 4);
    EXPECT_EQ(panel->methodBox()->itemText(1), QStringLiteral("OTSU (up to 4 thresholds)"));
    panel->countBox()->setValue(2);
    panel->setMethodIndex(1);
    EXPECT_EQ(value(QStringLiteral("ThresholdMode")), QStringLiteral("OTSU"));
    const std::vector<double> found = panel->thresholdValues();
    ASSERT_EQ(found.size(), 2u);
    // The lower level itself is allowed: a threshold shown as 20.5 still parts 20 from 120. A
    // value of 120 would put both levels on the same side.
    EXPECT_GE(found[0], 20.0);
    EXPECT_LT(found[0], 120.0);
    EXPECT_GE(found[1], 120.0);
    EXPECT_LT(found[1], 220.0);
    EXPECT_FALSE(panel->thresholdBox(0)->isEnabled());

    panel->countBox()->setValue(4);
    panel->countBox()->setValue(5);
    // 4 was accepted just before, so the refused 5 falls back to it.
    EXPECT_EQ(panel->countBox()->value(), 4);
    EXPECT_EQ(panel->count(), 4);

    panel->setMethodIndex(0);
    EXPECT_TRUE(panel->thresholdBox(0)->isEnabled());
}

// Choosing OTSU above its limit caps the count: the block holds that many
// thresholds, and a later larger count springs back to the cap, not to the
// count the panel started with.
TEST_F(MultiThresholdSubwidgetTest, OtsuCapsALargerCountToItsLimit)
{
    auto grid = std::make_unique<VG8>(8, 4, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                grid->set(x, y, z, static_cast<std::uint32_t>(20 + 30 * x));
    GrayValueImage::loadFromVG8(std::move(grid), 1.0, QStringLiteral("ramp"));
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));

    auto panel = make(255, false, 6);
    // Eight grey levels from 20 to 230 leave room for five classes, so the count of 6 is cut to 4
    // by the limit and not by a lack of levels.
    panel->setMethodIndex(1);
    EXPECT_EQ(panel->countBox()->value(), 4);
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")).split(QLatin1Char(',')).size(), 4);
    EXPECT_EQ(panel->thresholdValues().size(), 4u);

    // Refused: nothing stored, the box stays at the limit.
    store(QStringLiteral("ThresholdValue"), QStringLiteral("1"));
    // The stored "1" is a marker no panel state here would produce; if it is still there after the
    // refused change, nothing was written.
    panel->countBox()->setValue(5);
    EXPECT_EQ(panel->countBox()->value(), 4);
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("1"));
    EXPECT_TRUE(panel->materialRow(5)->isHidden());

    // Back to manual: the thresholds stay and nothing is stored.
    const std::vector<double> found = panel->thresholdValues();
    panel->setMethodIndex(0);
    EXPECT_EQ(panel->thresholdValues(), found);
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("1"));
    EXPECT_TRUE(panel->thresholdBox(3)->isEnabled());
}

// Four bands of three grey values each, of different sizes: every automatic
// threshold must fall between two neighbouring bands, and the panel must
// show and store what the kernel found, truncated to whole grey values.
TEST_F(MultiThresholdSubwidgetTest, AutomaticMethodsFillTheKernelsThresholds)
{
    // Middle values of the bands; y % 3 - 1 adds -1, 0 or 1. At x = 4, y = 2 the voxel gets 160 +
    // 1 = 161. The bands take 1, 3, 2 and 4 of the ten columns.
    const int levels[4] = {20, 90, 160, 230};
    auto grid = std::make_unique<VG8>(10, 6, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                grid->set(x, y, z,
                          static_cast<std::uint32_t>(levels[x < 1 ? 0 : x < 4 ? 1 : x < 6 ? 2 : 3] + y % 3 - 1));
    GrayValueImage::loadFromVG8(std::move(grid), 1.0, QStringLiteral("four"));
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));

    struct Case
    {
        int method;
        int count;
        const char* mode;
    };
    // Three thresholds give four classes, one for each band. With fewer, bands must share a class,
    // and only the agreement with the kernel is checked.
    for (const Case c : {Case{1, 3, "OTSU"}, Case{1, 1, "OTSU"}, Case{2, 3, "KMeans"}, Case{2, 2, "KMeans"}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.count));
        auto panel = make(255, false, c.count);
        panel->setMethodIndex(c.method);
        // The kernels take the number of classes, one more than the thresholds. They run on the
        // same histogram the panel used, so the results can be compared exactly.
        const std::vector<double> kernel =
            c.method == 1 ? multiOtsuThresholds(c.count + 1) : kMeansThresholds(c.count + 1).thresholds;
        ASSERT_EQ(kernel.size(), static_cast<std::size_t>(c.count));
        std::vector<double> whole;
        QStringList stored;
        for (const double t : kernel) {
            whole.push_back(std::trunc(t));
            stored << QString::number(std::trunc(t));
        }
        EXPECT_EQ(panel->thresholdValues(), whole);
        // With as many classes as levels each cut separates two levels.
        if (c.count == 3)
            for (int i = 0; i < 3; ++i) {
                // For i = 0 the bands are 19 to 21 and 89 to 91, so the whole value must lie from
                // 21 to 88.
                EXPECT_GE(whole[std::size_t(i)], levels[i] + 1);
                EXPECT_LT(whole[std::size_t(i)], levels[i + 1] - 1);
            }
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(panel->thresholdBox(i)->text(), QString::number(whole[std::size_t(i)]) + QStringLiteral(".5"));
            EXPECT_FALSE(panel->thresholdSlider(i)->isEnabled());
        }
        EXPECT_EQ(value(QStringLiteral("ThresholdValue")), stored.join(QLatin1Char(',')));
        EXPECT_EQ(value(QStringLiteral("ThresholdMode")), QString::fromLatin1(c.mode));
    }
}

// What the panel stores is what the import panels and a second panel read.
TEST_F(MultiThresholdSubwidgetTest, StoredBlockReadsBackWithItsMaterials)
{
    auto panel = make(65535, false, 3);
    const int values[3] = {5000, 15000, 40000};
    // Going from the last to the first, a move only pulls down thresholds that are set next: 40000
    // three times, then 15000, 15000, 40000, then 5000, 15000, 40000.
    for (int i = 2; i >= 0; --i)
        panel->thresholdSlider(i)->setValue(values[i]);
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    panel->materialRow(2)->setMaterial(glass);

    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    readThresholdSettings(thresholds, materials);
    EXPECT_EQ(thresholds, (std::vector<double>{5000, 15000, 40000}));
    ASSERT_EQ(materials.size(), 4u);
    ConstituentMaterial pore;
    pore.setPore();
    ConstituentMaterial manual;
    manual.setManualSolid();
    // Only row 2 was chosen by hand. The others show the defaults of a new panel: pore below the
    // first threshold, manual solid above.
    EXPECT_EQ(materials[0], pore);
    EXPECT_EQ(materials[1], manual);
    EXPECT_EQ(materials[2], glass);
    EXPECT_EQ(materials[3], manual);

    // writeToMap gives another map the same block.
    SettingsMap copy;
    panel->writeToMap(copy);
    copy.setPrefix(block);
    EXPECT_EQ(copy.getString(QStringLiteral("ThresholdValue")), QStringLiteral("5000,15000,40000"));
    ConstituentMaterial copied;
    copied.read(copy, 5, QStringLiteral("Material02"));
    copy.resetPrefix();
    EXPECT_EQ(copied, glass);

    const std::unique_ptr<QWidget> firstHost = std::move(host);
    // Made with one threshold and storing deferred, so the three values can only come from the
    // stored block.
    auto second = make(65535, true, 1);
    second->readThresholdsFromSettings();
    EXPECT_EQ(second->thresholdValues(), (std::vector<double>{5000, 15000, 40000}));
    EXPECT_EQ(second->thresholdBox(1)->text(), QStringLiteral("15000.5"));
    EXPECT_FALSE(second->materialRow(3)->isHidden());
    EXPECT_TRUE(second->materialRow(4)->isHidden());
}

// Sampling the image to 8 bits gives the panel the new range and OTSU its
// larger limit; nothing is stored.
TEST_F(MultiThresholdSubwidgetTest, SwitchTo8BitRenewsRangeAndOtsuLimit)
{
    GrayValueImage::loadFromVG16(std::make_unique<VG16>(4, 4, 4), 16, 1.0, QStringLiteral("wide"));
    auto panel = make(65535, false, 2);
    EXPECT_EQ(panel->methodBox()->itemText(1), QStringLiteral("OTSU (up to 2 thresholds)"));
    // Storing is on, so this writes 1000 with the second threshold still at 65535; the text is
    // kept to compare after the switch.
    panel->thresholdSlider(0)->setValue(1000);
    const QString stored = value(QStringLiteral("ThresholdValue"));

    GrayValueImage::loadFromVG8(std::make_unique<VG8>(4, 4, 4), 1.0, QStringLiteral("narrow"));
    panel->switchTo8Bit(0, 255);
    EXPECT_EQ(panel->otsuLimit(), 4);
    EXPECT_EQ(panel->methodBox()->itemText(1), QStringLiteral("OTSU (up to 4 thresholds)"));
    // Two visible thresholds and the last hidden one: 1000 and 65535 both lie above the new range
    // and end at its top, 255.
    for (const int i : {0, 1, 14}) {
        EXPECT_EQ(panel->thresholdBox(i)->maximum(), 255);
        EXPECT_EQ(panel->thresholdSlider(i)->maximum(), 255);
        EXPECT_EQ(panel->thresholdBox(i)->value(), 255);
    }
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), stored);
}

// The swatches must take userColors even when a black-and-white scheme is active. Row 7, for
// example, must show (70, 27, 193).
TEST_F(MultiThresholdSubwidgetTest, MaterialSwatchesShowTheUserColoursWhateverTheScheme)
{
    TSColors& colors = ColorOptions::instance().colors;
    // The colour options are shared by the whole program, so scheme and colours are copied here
    // and put back later.
    const QString keptScheme = colors.schemeWord();
    const auto keptColors = colors.userColors;
    colors.setScheme(QString::fromLatin1(TSColors::schemeWords()[TSColors::BlackAndWhite]));
    for (int i = 0; i < 16; ++i)
        colors.userColors[std::size_t(i)] = {10 * i, 20 + i, 200 - i};
    const auto panel = make(255, true, 2);
    // Restored before the first assertion, so a failing one cannot leave the changed colours
    // behind. It also shows that the swatches were coloured when the panel was made.
    colors.setScheme(keptScheme);
    colors.userColors = keptColors;
    for (int i : {0, 1, 7, 15}) {
        const QImage swatch = panel->materialRow(i)->icon().pixmap(QSize(40, 20)).toImage();
        ASSERT_FALSE(swatch.isNull()) << i;
        EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(10 * i, 20 + i, 200 - i)) << i;
    }
}

}  // namespace
}  // namespace tessaro
