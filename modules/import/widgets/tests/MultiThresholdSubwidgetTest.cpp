#include "modules/import/widgets/MultiThresholdSubwidget.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG8.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QComboBox>
#include <QGridLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

const QString block = QStringLiteral("Ingrevo:Threshold");

class MultiThresholdSubwidgetTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override { GrayValueImage::clear(); }

    static QString value(const QString& key)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.setPrefix(block);
        const QString text = map.getString(key);
        map.resetPrefix();
        return text;
    }

    static void store(const QString& key, const QString& text)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.setPrefix(block);
        map.put(key, text);
        map.resetPrefix();
    }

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

TEST_F(MultiThresholdSubwidgetTest, MovedThresholdPushesItsNeighboursAlong)
{
    auto panel = make(255, true, 5);
    host->show();
    for (int i = 0; i < 5; ++i)
        panel->thresholdSlider(i)->setValue(40 * (i + 1));
    ASSERT_EQ(panel->thresholds(), (std::vector<double>{40, 80, 120, 160, 200}));

    panel->thresholdSlider(2)->setValue(50);
    EXPECT_EQ(panel->thresholds(), (std::vector<double>{40, 50, 50, 160, 200}));
    panel->thresholdSlider(2)->setValue(30);
    EXPECT_EQ(panel->thresholds(), (std::vector<double>{30, 30, 30, 160, 200}));
    panel->thresholdSlider(2)->setValue(230);
    EXPECT_EQ(panel->thresholds(), (std::vector<double>{30, 30, 230, 230, 230}));
    // Hidden thresholds take part in both directions.
    panel->thresholdSlider(14)->setValue(10);
    EXPECT_EQ(panel->thresholds(), (std::vector<double>{10, 10, 10, 10, 10}));
    panel->thresholdSlider(0)->setValue(100);
    EXPECT_EQ(panel->thresholdBox(14)->value(), 100);
    EXPECT_EQ(panel->thresholdSlider(14)->value(), 100);
    EXPECT_EQ(panel->thresholdBox(0)->suffix(), QStringLiteral(".5"));
}

TEST_F(MultiThresholdSubwidgetTest, SpinBoxForwardsStepsAtOnceAndTypingOnFinish)
{
    auto panel = make(255, true, 2);
    panel->thresholdSlider(1)->setValue(100);
    QSignalSpy changes(panel.get(), &MultiThresholdSubwidget::changeThreshold);
    panel->thresholdBox(1)->setValue(101);
    EXPECT_EQ(panel->thresholds()[1], 101.0);
    EXPECT_EQ(panel->thresholdSlider(1)->value(), 101);
    EXPECT_GE(changes.count(), 1);

    changes.clear();
    panel->thresholdBox(1)->setValue(20);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(panel->thresholdSlider(1)->value(), 101);
    emit panel->thresholdBox(1)->editingFinished();
    EXPECT_EQ(panel->thresholdSlider(1)->value(), 20);
    EXPECT_EQ(panel->thresholds(), (std::vector<double>{20, 20}));
    EXPECT_GE(changes.count(), 1);
}

TEST_F(MultiThresholdSubwidgetTest, StoresAtOnceUnlessDeferred)
{
    auto panel = make(255, false, 2);
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("255,255"));
    EXPECT_EQ(value(QStringLiteral("ThresholdMode")), QStringLiteral("FixedThreshold"));
    panel->thresholdSlider(1)->setValue(90);
    panel->countBox()->setValue(4);
    // New thresholds start at the old last one.
    EXPECT_EQ(panel->thresholds(), (std::vector<double>{90, 90, 90, 90}));
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("90,90,90,90"));
    EXPECT_FALSE(panel->materialRow(4)->isHidden());
    EXPECT_TRUE(panel->materialRow(5)->isHidden());

    panel->setDeferredSave(true);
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
        panel->loadThresholds();
        EXPECT_EQ(panel->thresholds(), c.expected);
        EXPECT_EQ(panel->countBox()->value(), static_cast<int>(c.expected.size()));
    }
}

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
    panel->setMethod(1);
    EXPECT_EQ(value(QStringLiteral("ThresholdMode")), QStringLiteral("OTSU"));
    const std::vector<double> found = panel->thresholds();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_GE(found[0], 20.0);
    EXPECT_LT(found[0], 120.0);
    EXPECT_GE(found[1], 120.0);
    EXPECT_LT(found[1], 220.0);
    EXPECT_FALSE(panel->thresholdBox(0)->isEnabled());

    panel->countBox()->setValue(4);
    panel->countBox()->setValue(5);
    EXPECT_EQ(panel->countBox()->value(), 4);
    EXPECT_EQ(panel->count(), 4);

    panel->setMethod(0);
    EXPECT_TRUE(panel->thresholdBox(0)->isEnabled());
}

}  // namespace
}  // namespace tessaro
