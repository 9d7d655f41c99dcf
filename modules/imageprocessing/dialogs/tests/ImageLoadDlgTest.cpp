/*
 * Checks that an ImageLoadDlg shows a histogram with threshold markers and writes settings when
 * Load is clicked, but not when it is cancelled or closed. Tests first store thresholds under the
 * shared settings block, then open the dialog on a synthetic histogram, because the dialog takes
 * its thresholds from there when it is built. After that they move sliders or click buttons and
 * compare the graph's curves and the settings text. The small helpers set and reset the map's key
 * prefix around each access, since the prefix is state of the shared map.
 */
#include "modules/imageprocessing/dialogs/ImageLoadDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/plots/GraphWidget.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "structure/files/Histogram.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/state/ColorOptions.h"

#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// The settings block the helpers below put in front of their keys.
const QString block = QStringLiteral("Ingrevo:Threshold");

class ImageLoadDlgTest : public testing::DefaultsProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }

    // The prefix has to be reset before returning; a prefix left on the shared map would shift the
    // key of the next access, the dialog's own included.
    static QString value(const QString& key)
    {
        current().setPrefix(block);
        const QString text = current().getString(key);
        current().resetPrefix();
        return text;
    }

    // Call this before open8Bit, so that the thresholds are there when the dialog is constructed.
    static void store(const QString& key, const QString& text)
    {
        current().setPrefix(block);
        current().put(key, text);
        current().resetPrefix();
    }

    // Builds keys of the form Material01, with one digit after the zero, so i has to stay within
    // 0..9.
    static ConstituentMaterial material(int i)
    {
        current().setPrefix(block);
        ConstituentMaterial m;
        m.read(current(), PresentRelease, QStringLiteral("Material0%1").arg(i));
        current().resetPrefix();
        return m;
    }

    static bool holds(const QString& key)
    {
        current().setPrefix(block);
        const bool found = current().contains(key);
        current().resetPrefix();
        return found;
    }

    // Counts 1 + (g mod 7) for the grey values g of an 8-bit image.
    static std::unique_ptr<ImageLoadDlg> open8Bit()
    {
        Histogram histogram;
        // The inner loop runs g % 7 + 1 times. Grey value 9 is added three times, which is the
        // point (9, 3) checked below, and the counts span 1 to 7.
        for (std::uint32_t g = 0; g < 256; ++g)
            for (std::uint32_t k = 0; k <= g % 7; ++k)
                histogram.add(g);
        return std::make_unique<ImageLoadDlg>(QStringLiteral("fibres.raw"), histogram);
    }
};

TEST_F(ImageLoadDlgTest, TakesEveryBinAndItsRanges)
{
    store(QStringLiteral("ThresholdValue"), QStringLiteral("50,100"));
    auto dlg = open8Bit();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("3D Image Load - fibres.raw"));
    ASSERT_EQ(dlg->histogramPoints().size(), 256u);
    EXPECT_EQ(dlg->histogramPoints()[9], (ImageLoadDlg::Point{9.0, 3.0}));
    EXPECT_EQ(dlg->grayRange(), (std::pair<double, double>{0.0, 255.0}));
    EXPECT_EQ(dlg->countRange(), (std::pair<double, double>{1.0, 7.0}));
    EXPECT_EQ(dlg->thresholdPanel()->thresholdBox(0)->maximum(), 255);
    EXPECT_FALSE(dlg->thresholdPanel()->methodBox()->isEnabled());
    ASSERT_EQ(dlg->tabs()->count(), 1);
    EXPECT_EQ(dlg->tabs()->tabText(0), QStringLiteral("Histogram"));
    EXPECT_FALSE(dlg->isAccepted());

    Histogram wide;
    // The histogram has to be widened before values are added, since 40000 lies beyond the 256
    // bins of an 8-bit one. The two added values fall into different bins, so the counts run from
    // 0 to 1.
    ASSERT_TRUE(wide.setHistogramSize(16));
    wide.add(40000);
    wide.add(3);
    ImageLoadDlg dlg16(QStringLiteral("wide.raw"), wide);
    EXPECT_EQ(dlg16.histogramPoints().size(), 65536u);
    EXPECT_EQ(dlg16.grayRange(), (std::pair<double, double>{0.0, 65535.0}));
    EXPECT_EQ(dlg16.countRange(), (std::pair<double, double>{0.0, 1.0}));
    EXPECT_EQ(dlg16.thresholdPanel()->thresholdSlider(0)->maximum(), 65535);
}

TEST_F(ImageLoadDlgTest, LoadImageWritesThresholdsAndOneMaterialPerRange)
{
    // Three thresholds make four ranges, so materials 0 to 3 are expected after Load and
    // Material04 must stay absent.
    store(QStringLiteral("ThresholdValue"), QStringLiteral("50,100,200"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    current().setPrefix(block);
    glass.write(current(), QStringLiteral("Material01"));
    current().resetPrefix();
    // Ensures that the Material03 found after the click was written by the dialog and was not
    // there before.
    ASSERT_FALSE(holds(QStringLiteral("Material03")));

    // The lines keep the user's material colours whatever the views' scheme.
    TSColors& colors = ColorOptions::instance().colors;
    // ColorOptions is a singleton, so scheme and colours are saved here and put back as soon as
    // the dialog is built. The curves checked later still carry the test colours, which shows that
    // the dialog took them during construction.
    const QString keptScheme = colors.schemeWord();
    const auto keptColors = colors.userColors;
    colors.setScheme(QString::fromLatin1(TSColors::schemeWords()[TSColors::BlackAndWhite]));
    for (int i = 0; i < 16; ++i)
        colors.userColors[std::size_t(i)] = {10 * i, 20 + i, 200 - i};
    auto dlg = open8Bit();
    colors.setScheme(keptScheme);
    colors.userColors = keptColors;
    GraphWidget* graph = dlg->graph();
    ASSERT_EQ(graph->curveCount(), 4);
    EXPECT_EQ(graph->legendName(0), QStringLiteral("Histogram"));
    EXPECT_EQ(graph->curve(0).size(), 256u);
    // A marker stands half a grey value above its threshold, between the last value of the lower
    // range and the first of the upper: threshold 50 is drawn at 50.5. It reaches from 0 to the
    // highest count, 7.
    const double lines[] = {50.5, 100.5, 200.5};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(graph->legendName(k), QStringLiteral("Threshold%1").arg(k));
        const GraphWidget::Curve& line = graph->curve(k);
        ASSERT_EQ(line.size(), 2u);
        EXPECT_EQ(line[0][0], lines[k - 1]);
        EXPECT_EQ(line[1][0], lines[k - 1]);
        EXPECT_EQ(line[0][1], 0.0);
        EXPECT_EQ(line[1][1], 7.0);
        EXPECT_TRUE(graph->curveStyle(k).useColorTable);
        ASSERT_EQ(graph->curveStyle(k).colorTable.size(), 16u);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(graph->curveStyle(k).colorTable[std::size_t(i)],
                      (std::array<unsigned char, 3>{static_cast<unsigned char>(10 * i),
                                                    static_cast<unsigned char>(20 + i),
                                                    static_cast<unsigned char>(200 - i)}))
                << i;
    }

    dlg->loadButton()->click();
    EXPECT_TRUE(dlg->isAccepted());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(value(QStringLiteral("ThresholdMethod")), QStringLiteral("MultipleThresholds"));
    EXPECT_EQ(value(QStringLiteral("ThresholdValue")), QStringLiteral("50,100,200"));
    EXPECT_EQ(value(QStringLiteral("NumberOfThresholds")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("ThresholdMode")), QStringLiteral("FixedThreshold"));
    EXPECT_EQ(material(1), glass);
    ASSERT_TRUE(holds(QStringLiteral("Material03")));
    const ConstituentMaterial undefined = material(3);
    EXPECT_EQ(undefined.materialType, 3);
    EXPECT_EQ(undefined.solidName, QStringLiteral("Undefined"));
    EXPECT_EQ(undefined.fluidName, QStringLiteral("Undefined"));
    EXPECT_FALSE(holds(QStringLiteral("Material04")));
}

TEST_F(ImageLoadDlgTest, MovingAThresholdRedrawsButWritesNothing)
{
    store(QStringLiteral("ThresholdValue"), QStringLiteral("50,100"));
    auto dlg = open8Bit();
    // Taken after the dialog was opened, so the comparison at the end covers just the slider and
    // count changes.
    const QString before = current().toText(true, true);

    MultiThresholdSubwidget* panel = dlg->thresholdPanel();
    panel->thresholdSlider(1)->setValue(30);
    // The moved threshold pushes the first one down with it.
    EXPECT_EQ(panel->thresholdValues(), (std::vector<double>{30.0, 30.0}));
    ASSERT_EQ(dlg->graph()->curveCount(), 3);
    EXPECT_EQ(dlg->graph()->curve(1)[0][0], 30.5);
    EXPECT_EQ(dlg->graph()->curve(2)[0][0], 30.5);
    panel->countBox()->setValue(3);
    EXPECT_EQ(dlg->graph()->curveCount(), 4);
    EXPECT_EQ(current().toText(true, true), before);
}

TEST_F(ImageLoadDlgTest, CancelAndClosingWriteNothing)
{
    store(QStringLiteral("ThresholdValue"), QStringLiteral("50,100"));
    // Taken before the dialogs exist, so opening one must leave the settings text unchanged as
    // well.
    const QString before = current().toText(true, true);
    {
        auto dlg = open8Bit();
        dlg->show();
        dlg->thresholdPanel()->thresholdSlider(0)->setValue(20);
        dlg->cancelButton()->click();
        EXPECT_FALSE(dlg->isAccepted());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
    }
    {
        auto dlg = open8Bit();
        dlg->show();
        dlg->close();
        EXPECT_FALSE(dlg->isAccepted());
    }
    EXPECT_EQ(current().toText(true, true), before);
}

}  // namespace
}  // namespace tessaro
