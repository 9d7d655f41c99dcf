/*
 * Drives the colour map dialog without a user and checks what reaches the stored settings, the
 * editors and the histogram. The settings travel both ways: text read into the global store
 * appears in the colour strip and transparency graph on showing, and OK writes the edited map back
 * and makes the map object rebuild itself. The store, the loaded volume fields and the two shared
 * views are process-wide, so the tests prepare what they need before constructing a dialog. The
 * static histogram and profile functions are checked on bare arrays, and a final test drags a
 * handle with real mouse events.
 */
#include "view/viewers/colormaps/editor/ColorMapDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "structure/fields/VolumeField.h"
#include "view/vars/TVFColorSettings.h"
#include "view/view2d/ContourViewState.h"
#include "view/view2d/Renderer2D.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/colormaps/widgets/ColorGradientPicker.h"
#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"
#include "view/viewers/colormaps/widgets/GraphEdit.h"
#include "view/viewers/colormaps/widgets/HistogramEditor.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tessaro {
namespace {

// Removes loaded fields after each test, because TS is a singleton and a field left behind would
// outlive the test that loaded it. The test that expects empty labels and the random profile
// relies on no field being shown.
class ColorMapDialogTest : public testing::ProjectTest
{
protected:
    void TearDown() override { TS::instance().clearVolumeFields(); }

    // Returns the stored entries below name as text. The prefix is reset first so that push starts
    // from the root, and the keys come out relative to the block, as in "Color0Pos 0". The pop
    // must match the push, since the map is the global one.
    static QString block(const QString& name)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.resetPrefix();
        current.push(name);
        const QString text = current.toText(false, false);
        current.pop(name);
        return text;
    }

    // A one-component field "P" of the given values, loaded.
    static void loadField(const std::vector<float>& values)
    {
        // The values form a single row of cells, so the x size is the value count and the copy
        // below fills the array exactly. Ranges are computed after the copy, because they depend
        // on the values, and ownership then passes to TS.
        auto field = std::make_unique<VolumeField>(int(values.size()), 1, 1, VolumeField::CENTERED);
        field->setName(QStringLiteral("P"));
        field->setUnit(QStringLiteral("Pa"));
        std::copy(values.begin(), values.end(), field->values.get());
        field->updateRange();
        field->computeDisplayRange();
        TS::instance().setVolumeField(std::move(field), 0);
    }
};

TEST_F(ColorMapDialogTest, OkAfterBlackToWhiteStoresTheBlockAndTheMapReloadsAGreyRamp)
{
    ContourViewState state;
    // Nothing is stored here, so the new view's map read a range of 0 to 0.
    state.colorSettings().setThresholds(0.0, 1.0);
    ColorMapDialog dialog(state, false);
    dialog.presetBox()->setCurrentText(QStringLiteral("Black-to-white"));
    dialog.loadPreset();
    EXPECT_EQ(dialog.colorEditor()->colorSpaceBox()->currentText(), QStringLiteral("RGB"));
    // The spy is attached after the preset is loaded, so the single signal expected below comes
    // from clickedOk() alone.
    QSignalSpy reloaded(&state.colorSettings(), &TVFColorSettings::vfColorsChanged);
    dialog.clickedOk();

    EXPECT_EQ(block(QStringLiteral("Tessaro:ContourColors")),
              QStringLiteral("NumberOfColors 2\nColor0RGB 0,0,0\nColor0Pos 0\nColor1RGB 255,255,255\nColor1Pos 1\n"
                             "NumberOfOpacities 2\nOpacity0Pos 0\nOpacity0Value 0.8\nOpacity1Pos 1\n"
                             "Opacity1Value 0.8\nDataRangeMode MANUAL\nUpperThreshold 1\nLowerThreshold 0\n"
                             "InterpolationMode RGB\n"));
    EXPECT_EQ(reloaded.count(), 1);
    const TVFColorSettings& map = state.colorSettings();
    ASSERT_EQ(map.colors().size(), 32u);
    for (int j = 0; j < 32; ++j) {
        // The integer division comes first, so the greys are whole 0..255 steps: entry 16 is 255 *
        // 16 / 32 = 127, and the last, entry 31, is 247. The table thus stops short of white
        // although the stored end colour is 255,255,255.
        const float grey = float(255 * j / 32) / 255.0f;
        EXPECT_FLOAT_EQ(map.colors()[std::size_t(j)][0], grey) << j;
        EXPECT_FLOAT_EQ(map.colors()[std::size_t(j)][2], grey) << j;
        EXPECT_FLOAT_EQ(map.alphas()[std::size_t(j)], 0.8f) << j;
    }
}

TEST_F(ColorMapDialogTest, ShowingReadsTheStoredBlockIntoTheEditors)
{
    SettingsMap& current = SettingsStore::instance().current;
    ASSERT_TRUE(current.readString(QStringLiteral("Tessaro:IsosurfaceColors:NumberOfColors 3\n"
                                                  "Tessaro:IsosurfaceColors:Color0RGB 10,20,30\n"
                                                  "Tessaro:IsosurfaceColors:Color0Pos 0\n"
                                                  "Tessaro:IsosurfaceColors:Color1RGB 1,2\n"
                                                  "Tessaro:IsosurfaceColors:Color1Pos 0.515625\n"
                                                  "Tessaro:IsosurfaceColors:Color2RGB 200,100,0\n"
                                                  "Tessaro:IsosurfaceColors:Color2Pos 1\n"
                                                  "Tessaro:IsosurfaceColors:NumberOfOpacities 1\n"
                                                  "Tessaro:IsosurfaceColors:InterpolationMode LAB\n")));
    TVFColorSettings settings(QStringLiteral("Tessaro:IsosurfaceColors"));
    ColorMapDialog dialog(settings, true);
    dialog.show();
    // Strip and graph are references to the dialog's live widgets, so the checks after
    // loadPreset() see the new points without fetching them again.
    const ColorInterpolationPicker& strip = *dialog.colorEditor()->strip();
    EXPECT_EQ(dialog.colorEditor()->colorSpaceBox()->currentText(), QStringLiteral("LAB"));
    ASSERT_EQ(strip.pointCount(), 3u);
    EXPECT_EQ(strip.point(0).color, QColor(10, 20, 30));
    // 16.5 rounds away from zero; a short RGB value leaves the point black.
    EXPECT_EQ(strip.point(1).position, 17);
    EXPECT_EQ(strip.point(1).color, QColor(0, 0, 0));
    EXPECT_EQ(strip.point(2).interpolationMode, LabInterpolation);
    // One stored transparency point cannot make a curve: the reset one.
    const GraphEdit_I& graph = *dialog.transparencyEditor()->graph();
    ASSERT_EQ(graph.pointCount(), 2u);
    EXPECT_EQ(graph.point(1).position, 32);
    EXPECT_DOUBLE_EQ(graph.point(1).value, 0.8);

    // The preset replaces the stored map in both editors, including the colour space, which goes
    // from LAB back to RGB.
    dialog.presetBox()->setCurrentText(QStringLiteral("Soot"));
    dialog.loadPreset();
    EXPECT_EQ(dialog.colorEditor()->colorSpaceBox()->currentText(), QStringLiteral("RGB"));
    ASSERT_EQ(strip.pointCount(), 3u);
    EXPECT_EQ(strip.point(1).position, 10);
    EXPECT_EQ(strip.point(1).color, QColor(80, 80, 80));
    ASSERT_EQ(graph.pointCount(), 3u);
    EXPECT_EQ(graph.point(1).position, 10);
}

// The pages' "Color Map ..." buttons show the dialog through a QDialog
// pointer, and the window's entry runs it: each way it shows the stored map,
// not the editor's own start colours.
TEST_F(ColorMapDialogTest, DialogShownThroughAnyPointerShowsTheStoredMap)
{
    SettingsMap& current = SettingsStore::instance().current;
    ASSERT_TRUE(current.readString(QStringLiteral("Tessaro:IsosurfaceColors:NumberOfColors 2\n"
                                                  "Tessaro:IsosurfaceColors:Color0RGB 0,0,255\n"
                                                  "Tessaro:IsosurfaceColors:Color0Pos 0\n"
                                                  "Tessaro:IsosurfaceColors:Color1RGB 255,0,0\n"
                                                  "Tessaro:IsosurfaceColors:Color1Pos 1\n"
                                                  "Tessaro:IsosurfaceColors:InterpolationMode HSV\n")));
    TVFColorSettings settings(QStringLiteral("Tessaro:IsosurfaceColors"));
    std::unique_ptr<QDialog> dialog(newColorDialog(settings, nullptr));
    ASSERT_NE(dialog, nullptr);
    // QWidget::show() is not virtual, so through this QDialog pointer a show() declared in
    // ColorMapDialog would be bypassed. The stored map has to appear without relying on one.
    dialog->show();
    const ColorInterpolationPicker& strip = *static_cast<ColorMapDialog*>(dialog.get())->colorEditor()->strip();
    ASSERT_EQ(strip.pointCount(), 2u);
    EXPECT_EQ(strip.point(0).color, QColor(0, 0, 255));
    EXPECT_EQ(strip.point(1).color, QColor(255, 0, 0));
    dialog->hide();
}

TEST_F(ColorMapDialogTest, ContourDialogHasNoTransparencySectionRayCastDialogHas)
{
    QWidget parent;
    const struct
    {
        TVFColorSettings* settings;
        ColorMapDialog::Source source;
        bool transparency;
    } cases[] = {{&Renderer2D::instance().contourView().colorSettings(), ColorMapDialog::ContourView, false},
                 {&rcInterfaceVars().colorSettings(), ColorMapDialog::RayCast, true}};
    for (const auto& c : cases) {
        // The dialog is destroyed at the end of each pass, before parent. A deleted child leaves
        // its parent's child list, so the two owners do not delete it twice.
        std::unique_ptr<QDialog> made(newColorDialog(*c.settings, &parent));
        auto* dialog = qobject_cast<ColorMapDialog*>(made.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parent(), &parent);
        EXPECT_EQ(dialog->colorSettings(), c.settings);
        EXPECT_EQ(dialog->source(), c.source);
        EXPECT_EQ(dialog->commandName(), c.settings->getName());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Color Map"));
        // isHidden() is asked because the dialog is not shown here: isVisible() would be false
        // with or without a transparency section.
        EXPECT_EQ(dialog->transparencyEditor()->isHidden(), !c.transparency);
        // Without a shown field: empty labels and the random profile.
        EXPECT_TRUE(dialog->lowerLabel()->text().isEmpty());
        EXPECT_TRUE(dialog->upperUnitLabel()->text().isEmpty());
        EXPECT_EQ(dialog->histogram()->bins(), 1000);
    }
    // With no settings attached, the dialog takes another title, keeps the transparency section,
    // and applySettings() still reports success.
    ColorMapDialog standAlone;
    EXPECT_EQ(standAlone.windowTitle(), QStringLiteral("Color Dialog"));
    EXPECT_FALSE(standAlone.transparencyEditor()->isHidden());
    EXPECT_TRUE(standAlone.applySettings());
}

TEST_F(ColorMapDialogTest, FieldHistogramCountsOnlyTheThresholdRange)
{
    const struct
    {
        std::vector<float> values;
        double lo, hi;
        std::vector<std::pair<int, float>> bars;  // every other bar 0
    } cases[] = {
        // 0 in bar 0, exactly 1 in bar 511, just below 1 in bar 510; values
        // outside 0..1 nowhere; divided by the second tallest (1).
        {{0.0f, 0.0f, 0.0f, 1.0f, 0.99999f, 0.5f, -0.001f, 1.001f}, 0.0, 1.0, {{0, 3.0f}, {255, 1.0f}, {510, 1.0f}, {511, 1.0f}}},
        // All counted bars equal: divided by the tallest.
        {{2.0f, 2.0f, 4.0f, 4.0f}, 2.0, 4.0, {{0, 1.0f}, {511, 1.0f}}},
        // Equal thresholds count nothing.
        {{1.0f, 1.0f}, 1.0, 1.0, {}},
    };
    for (const auto& c : cases) {
        VolumeField field(int(c.values.size()), 1, 1, VolumeField::CENTERED);
        std::copy(c.values.begin(), c.values.end(), field.values.get());
        std::vector<float> expected(512, 0.0f);
        for (const auto& [bar, height] : c.bars)
            expected[std::size_t(bar)] = height;
        EXPECT_EQ(ColorMapDialog::fieldHistogram(field, c.lo, c.hi), expected) << c.lo << ".." << c.hi;
    }
}

// The start profile: tables of 25, 50 and 100 draws, in that order,
// sampled linearly and weighted 1/2, 1/4 and 1/8.
TEST_F(ColorMapDialogTest, InitialProfileBlendsThreeTablesOfDraws)
{
    // Seeding twice with the same number replays the same draws, first into the tables here and
    // then inside initialProfile(). One extra draw or another table order would shift the values
    // that follow.
    std::srand(7);
    std::vector<double> t25(25), t50(50), t100(100);
    for (std::vector<double>* table : {&t25, &t50, &t100})
        for (double& v : *table)
            v = std::abs(std::rand() % 1000) / 1000.0;
    std::srand(7);
    const std::vector<float> bars = ColorMapDialog::initialProfile();
    ASSERT_EQ(bars.size(), 1000u);
    EXPECT_FLOAT_EQ(bars[0], float(0.5 * t25[0] + 0.25 * t50[0] + 0.125 * t100[0]));
    // u = 0.5: 12 on the first table, halfway between 24 and 25, 49 and 50.
    EXPECT_FLOAT_EQ(bars[500], float(0.5 * t25[12] + 0.25 * 0.5 * (t50[24] + t50[25])
                                     + 0.125 * 0.5 * (t100[49] + t100[50])));
    // u = 0.999: near the tables' last entries, never past them.
    const double a = 0.999 * 24, b = 0.999 * 49, c = 0.999 * 99;
    // Linear interpolation between entry i and the next. It reads t[i + 1], so x must stay below
    // the last index: 0.999 * 24 = 23.976 mixes 0.024 of entry 23 with 0.976 of entry 24, the last
    // one.
    const auto at = [](const std::vector<double>& t, double x) {
        const auto i = std::size_t(x);
        return t[i] * (1.0 - (x - double(i))) + t[i + 1] * (x - double(i));
    };
    EXPECT_FLOAT_EQ(bars[999], float(0.5 * at(t25, a) + 0.25 * at(t50, b) + 0.125 * at(t100, c)));
}

TEST_F(ColorMapDialogTest, DraggingTheLowerHandleNarrowsEveryEditor)
{
    // Field, selection and thresholds are in place before the dialog is built, since its labels
    // and 512 bars are checked before it is shown.
    loadField({0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    ContourViewState state;
    state.colorField.set(QStringLiteral("P"));
    state.colorSettings().setThresholds(0.0, 1.0);
    ColorMapDialog dialog(state, true);
    EXPECT_EQ(dialog.lowerLabel()->text(), QString::number(0.0, 'e', 5));
    EXPECT_EQ(dialog.upperLabel()->text(), QString::number(1.0, 'e', 5));
    EXPECT_EQ(dialog.lowerUnitLabel()->text(), QStringLiteral(" [Pa]"));
    HistogramEditor* histogram = dialog.histogram();
    ASSERT_EQ(histogram->bins(), 512);

    dialog.show();
    // The widget needs its real size before width() is turned into mouse positions, and repaint()
    // draws at once instead of waiting for the event loop.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    histogram->repaint();
    QSignalSpy selection(histogram, &HistogramEditor::SelectionChanged);
    const int margin = ColorInterpolationPicker::margin();
    const int width = histogram->width();
    QTest::mousePress(histogram, Qt::LeftButton, {}, QPoint(2, margin + 10));
    QTest::mouseMove(histogram, QPoint(width / 4 + 1, margin + 10));
    QTest::mouseRelease(histogram, Qt::LeftButton, {}, QPoint(width / 4 + 1, margin + 10));

    // A drag may announce several selections, so only the last one is examined.
    ASSERT_GE(selection.count(), 1);
    const QList<QVariant> last = selection.takeLast();
    // Dropping bars 0 to 127 leaves 384 of 512, and 128 / 512 of the range 0..1 puts the lower
    // threshold at 0.25.
    EXPECT_EQ(last.at(0).value<std::vector<float>>().size(), 384u);
    EXPECT_EQ(last.at(1).toInt(), 384);
    EXPECT_DOUBLE_EQ(last.at(2).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(last.at(3).toDouble(), 1.0);
    // The same selection must also have reached the number box, the colour strip and the
    // transparency graph.
    EXPECT_DOUBLE_EQ(dialog.valueRange()->lowerBox()->value(), 0.25);
    EXPECT_FLOAT_EQ(dialog.colorEditor()->strip()->from, 0.25f);
    EXPECT_EQ(dialog.transparencyEditor()->graph()->histogram().size(), 384u);
}

}  // namespace
}  // namespace tessaro
