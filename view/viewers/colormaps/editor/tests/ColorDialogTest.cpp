/*
 * Drives ColorDialog the way a user and its callers do, through its methods, synthetic mouse
 * events and its painting, and checks what reaches TVFColorSettings. Most tests follow one path:
 * points are put into the current map of SettingsStore under the settings' key, a dialog built on
 * those settings picks them up, it is edited, and clickedApply or the OK button gives the map its
 * points and table. The points must therefore be stored before the dialog is constructed. The
 * settings store, the colour field variable, the volume fields and the dialog factory are shared
 * by the whole process, so tests that change the last three put them back. Places on the bar run
 * from 0 to 480, heights from 0 (clear) to -64 (opaque).
 */
#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/colormaps/editor/InstallColorDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "view/overlays/pages/ContourViewControl.h"
#include "view/vars/TVFColorSettings.h"
#include "view/viewers/colormaps/widgets/HistogramEditor.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Fixture for the tests that build a dialog; colorBarSteps is a plain function and is tested
// without it.
class ColorDialogTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // The field name and the volume fields live in process-wide objects. Left in place, the
        // field "P" of the range test would still supply a range and a unit to the labels of a
        // dialog in a later test.
        rcInterfaceVars().colorField.set(QString());
        TS::instance().clearVolumeFields();
    }
};

// Records what a paint draws: texts at their baselines, polylines with their
// pens; everything else is dropped.
class DrawingRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        // Where the painter places the start of the text's baseline, not the corner of its box.
        QPointF at;
    };
    struct Polyline
    {
        QPolygonF points;
        // The pen in force when the line was drawn, copied so that later pen changes do not alter
        // the record.
        QPen pen;
    };

    // The engine receives the drawing calls but the lists belong to the recorder, so it needs the
    // way back before the first paint.
    DrawingRecorder() { m_engine.owner = this; }
    ~DrawingRecorder() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

    std::vector<Text> texts;
    std::vector<Polyline> polylines;

protected:
    // Stands in for a real screen: the size equals that of the images painted in the tests, and
    // the fixed 96 dpi with a pixel ratio of 1 keeps the recorded coordinates from depending on
    // the display.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 570;
        case PdmHeight:
            return 174;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio as a scaled integer, so the ratio of 1 is reported as Qt's
            // scale factor itself; a plain 1 would be read as a tiny fraction.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Paint engine that forwards texts and polylines to the recorder and draws nothing.
    class Engine : public QPaintEngine
    {
    public:
        // With every feature claimed, QPainter has nothing to emulate and passes polylines on as
        // such instead of turning them into paths, which drawPath drops.
        Engine() : QPaintEngine(AllFeatures) {}
        DrawingRecorder* owner = nullptr;
        QPen pen;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        // QPainter reports state changes here before the drawing call they apply to. Remembering
        // the pen is what lets drawPolygon store it, as that call does not carry one.
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyPen)
                pen = state.pen();
        }
        // Pure virtual in QPaintEngine, so it needs a body even though pixmaps are of no interest
        // here.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override { owner->texts.push_back({item.text(), at}); }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            // Filled polygons come through the same call with another mode and are dropped. The
            // points are copied because the painter's array is valid just for the duration of the
            // call.
            if (mode == PolylineMode)
                owner->polylines.push_back({QPolygonF(QList<QPointF>(points, points + count)), pen});
        }
        void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
        {
            // Integer polylines are widened and sent through the floating-point overload, so both
            // kinds end up in one list with one point type.
            QList<QPointF> converted;
            for (int i = 0; i < count; ++i)
                converted.push_back(QPointF(points[i]));
            drawPolygon(converted.data(), count, mode);
        }
    };
    // Mutable because paintEngine() is const by Qt's signature but has to return a pointer through
    // which the painter changes the engine.
    mutable Engine m_engine;
};

// Collects logged texts while alive.
class LoggedText : public ILogCall
{
public:
    LoggedText()
    {
        // Registered before the switch is turned on, so the object is already in place for the
        // first text that gets through.
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LoggedText()
    {
        // Undone in the reverse order. The logger was given this object's address, so it has to be
        // unregistered before the object is gone.
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
    }
    // Texts are joined without a separator; line ends in the result are those the log messages
    // bring along.
    void call(const char* text) override { texts += QString::fromUtf8(text); }
    QString texts;

private:
    int m_id = 0;
};

// Compares a table entry, whose channels run from 0 to 1, on the 0 to 255 scale. The tolerance of
// 0.01 is far below one 8-bit step, so a colour that is off by a single step fails.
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
    // The prefix stays set on the shared map until resetPrefix() at the end; without that call,
    // later puts with full keys would land below this map's key.
    current.setPrefix(key);
    current.put(QStringLiteral("NumberOfNibbles"), 2);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i);
        // Equal channels give greys: 0.0 for point 0 is black, 1.0 for point 1 is white.
        for (const char* c : {"NibbleColorR", "NibbleColorG", "NibbleColorB"})
            current.put(QLatin1String(c) + n, double(i));
        current.put(QStringLiteral("NibblePositionX") + n, i * 480);
        // Heights count upwards from the bar's bottom as negative pixels, and opacity is -y / 64:
        // -64 is 1, -32 is 0.5, 0 is clear.
        current.put(QStringLiteral("NibblePositionY") + n, -64);
    }
    current.put(QStringLiteral("LowerThreshold"), 2.0);
    current.put(QStringLiteral("UpperThreshold"), 5.0);
    current.resetPrefix();
}

// The 480 wide bar is cut into 32 steps of 15, and step i takes the blend at 15 * i + 8, the
// middle of the step. That gives 8 for step 0 and 473 for step 31.
TEST(ColorBarStepsTest, StepsBlendInRgbAtTheirSamplePoints)
{
    // Red at 0, green at 240, blue at 480. Step 1 samples 23 on the first
    // segment; step 15 samples 233, still on the first, since 240 exceeds
    // 228; step 16 onwards are on the second.
    const auto rgb = colorBarSteps({{0, QColor(255, 0, 0)}, {240, QColor(0, 255, 0)}, {480, QColor(0, 0, 255)}});
    // Red is 255 * (1 - 23/240) = 230.6 and green 255 * 23/240 = 24.4, so the channels are rounded
    // to the nearest integer, not cut off.
    EXPECT_EQ(rgb[1], QColor(231, 24, 0));    // weight 23/240
    EXPECT_EQ(rgb[15], QColor(7, 248, 0));    // 233/240
    // The weight counts from the segment's own left point: 68/240 leaves 182.75 of green and gives
    // 72.25 of blue.
    EXPECT_EQ(rgb[20], QColor(0, 183, 72));   // (308 - 240)/240
    EXPECT_EQ(rgb[31], QColor(0, 7, 248));    // (473 - 240)/240

    // Black to white: never quite either end, and in RGB (L*a*b* would give
    // 118 half way).
    const auto grey = colorBarSteps({{0, QColor(0, 0, 0)}, {480, QColor(255, 255, 255)}});
    // The sample at 8 gives 255 * 8/480 = 4.25; the last one at 473 gives 251.3, so neither end
    // colour is reached.
    EXPECT_EQ(grey[0], QColor(4, 4, 4));
    EXPECT_EQ(grey[15], QColor(124, 124, 124));  // 233/480
    EXPECT_EQ(grey[31], QColor(251, 251, 251));

    // A pair makes the change sharp: steps up to 90 - 8 end on the pair's
    // left colour, the next starts just after its right one.
    const auto sharp = colorBarSteps(
        {{0, QColor(200, 0, 0)}, {90, QColor(200, 0, 0)}, {90, QColor(0, 0, 200)}, {480, QColor(0, 0, 200)}});
    // Step 5 samples 83, inside the red segment, and step 6 samples 98, inside the blue one. The
    // pair itself has zero width, and blending across it would divide by zero.
    EXPECT_EQ(sharp[5], QColor(200, 0, 0));
    EXPECT_EQ(sharp[6], QColor(0, 0, 200));

    // No segment to blend over: one point, a first point after the sample,
    // a pair at the end; none reads outside the list.
    const auto one = colorBarSteps({{240, QColor(10, 20, 30)}});
    // A single point gives its colour to the steps on both sides of it.
    EXPECT_EQ(one[0], QColor(10, 20, 30));
    EXPECT_EQ(one[31], QColor(10, 20, 30));
    const auto late = colorBarSteps({{120, QColor(10, 20, 30)}, {480, QColor(10, 20, 30)}});
    // Step 0 samples 8, well left of the first point at 120.
    EXPECT_EQ(late[0], QColor(10, 20, 30));
    const auto endPair = colorBarSteps({{0, QColor(0, 0, 0)}, {465, QColor(0, 0, 0)}, {465, QColor(9, 9, 9)}});
    // Step 30 samples 458, still before the pair; step 31 samples 473, beyond the last point, and
    // takes that point's colour.
    EXPECT_EQ(endPair[30], QColor(0, 0, 0));
    EXPECT_EQ(endPair[31], QColor(9, 9, 9));
    // An empty list gives a valid black. A default-constructed QColor is invalid and would compare
    // unequal here.
    EXPECT_EQ(colorBarSteps({})[0], QColor(0, 0, 0));
}

TEST_F(ColorDialogTest, NewMapShowsItsTableAndTakesItsColoursBack)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    // Five colours without positions are spread evenly, so they sit at 0, 120, 240, 360 and 480 on
    // the bar.
    settings.setColors({{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.4f, 1.0f}, {0.2f, 0.0f, 0.6f}});
    // A copy, since applying the dialog replaces the table in the settings.
    const auto before = settings.colors();
    ColorDialog dialog(settings);
    // The constructor that takes just the settings gives mode 2; the one that also takes an owner,
    // at the end of this test, gives mode 1.
    EXPECT_EQ(dialog.mode(), 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Color Map"));
    ASSERT_EQ(dialog.nibbles().size(), before.size());
    EXPECT_EQ(dialog.nibbles().front()->x, 0);
    EXPECT_EQ(dialog.nibbles().back()->x, 480);
    for (const ColorDialogNibble* n : dialog.nibbles())
        EXPECT_EQ(n->y, -64) << "opaque";
    // Listening starts after the dialog is built, so the count covers the apply alone. One
    // announcement is expected although colours, opacities and range are all handed over.
    QSignalSpy announced(&settings, &TVFColorSettings::vfColorsChanged);
    dialog.clickedApply();
    EXPECT_EQ(announced.count(), 1);
    // The map builds its table from the points at 0, 1/4, 1/2, 3/4 and 1:
    // entries 0, 8, 16 and 24 fall on the first four.
    ASSERT_EQ(settings.colors().size(), std::size_t(TVFColorSettings::tableSize));
    // The last colour is left out: it lies at position 1, which would be entry 32 of a table that
    // ends at 31. The tolerance is half an 8-bit step, the most that rounding a point's colour can
    // cost.
    for (std::size_t i = 0; i + 1 < before.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(settings.colors()[8 * i][std::size_t(c)], before[i][std::size_t(c)], 0.5f / 255.0f) << i;
    ASSERT_EQ(settings.alphas().size(), settings.colors().size());
    EXPECT_EQ(settings.alphas().front(), 1.0f);

    // A map with opacities shows them as the points' heights, and OK keeps
    // them: opacity 1 down to 0.5 at 1 gives entry 31 at 33/64. Its table
    // is one blend, so its two ends are all the points it needs.
    TVFColorSettings fading(QStringLiteral("Tessaro:FadingColors"));
    // A free-standing map holding bare keys, so no prefix is involved, unlike the points in the
    // settings store.
    SettingsMap points;
    points.put(QStringLiteral("NumberOfNibbles"), 2);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i);
        for (const char* c : {"NibbleColorR", "NibbleColorG", "NibbleColorB"})
            points.put(QLatin1String(c) + n, 1.0);
        points.put(QStringLiteral("NibblePositionX") + n, i * 480);
        // Opaque at the left end, half transparent at the right one.
        points.put(QStringLiteral("NibblePositionY") + n, i == 0 ? -64 : -32);
    }
    fading.readColorMap(points, 4);
    ASSERT_EQ(fading.alphas().size(), 32u);
    ColorDialog faded(fading);
    ASSERT_EQ(faded.nibbles().size(), 2u);
    EXPECT_EQ(faded.nibbles().front()->y, -64);
    // The dialog takes its points from the table here, and the last entry lies at 31/32, not at 1:
    // 1 - 0.5 * 31/32 = 33/64, hence height -33 rather than the -32 put in.
    EXPECT_EQ(faded.nibbles().back()->y, -33);
    faded.clickedApply();
    ASSERT_EQ(fading.opacityPoints().size(), 2u);
    EXPECT_FLOAT_EQ(fading.opacityPoints().back().value, 33.0f / 64.0f);
    EXPECT_FLOAT_EQ(fading.alphas().front(), 1.0f);

    // Declared before the dialog so that it is destroyed after it.
    QObject owner;
    ColorDialog owned(&owner, settings);
    EXPECT_EQ(owned.mode(), 1);
    EXPECT_EQ(owned.owner(), &owner);
}

// The starting map of every renderer is a blend through five colours: a new
// dialog shows it by those five points, so that the values written above the
// bar stand apart, and OK gives the map its colours back.
TEST_F(ColorDialogTest, NewRainbowMapKeepsItsPointValuesApart)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    // Gives the values above the bar their text: the right end reads 1.5000e+01, the string
    // measured below.
    settings.setThresholds(0.0, 15.0);
    ColorDialog dialog(settings);
    const auto& points = dialog.nibbles();
    ASSERT_EQ(points.size(), 5u);
    // Measured in the dialog's own font, so the comparison holds for whatever font the platform
    // supplies.
    const QFontMetrics metrics(dialog.font());
    // Neighbouring points must lie further apart than one value is wide, or the texts above the
    // bar would run into each other.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        EXPECT_GT(points[i + 1]->x - points[i]->x, metrics.horizontalAdvance(QStringLiteral("1.5000e+01"))) << i;
    dialog.clickedApply();
    ASSERT_EQ(settings.colors().size(), std::size_t(TVFColorSettings::tableSize));
    // Entry e lies at e / 32 of the blue, cyan, green, yellow, red blend.
    const float stops[5][3] = {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (std::size_t e = 0; e < settings.colors().size(); ++e) {
        // Scales the entry to the four segments between the five stops. Entry 12 gives 1.5, so k
        // is 1 and f is 0.5: half way from cyan to green.
        const float t = 4.0f * float(e) / float(TVFColorSettings::tableSize);
        // The cap keeps k + 1 inside the five stops even if t were to reach 4.
        const std::size_t k = std::min<std::size_t>(3, std::size_t(t));
        const float f = t - float(k);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(settings.colors()[e][c], stops[k][c] + (stops[k + 1][c] - stops[k][c]) * f, 5.0f / 255.0f)
                << e;
    }

    // A table of 32 hue steps from blue round to red bends between entries:
    // its points still keep a value's width apart.
    TVFColorSettings hues(QStringLiteral("Tessaro:HueColors"));
    std::vector<std::array<float, 3>> table;
    for (int e = 0; e < 32; ++e) {
        // The hue falls from 240 (blue) and is clamped at 0 (red). From entry 25 on the formula is
        // negative, for example 240 - 300 * 25/31 = -1.9, so the table ends in a flat stretch of
        // red.
        const QColor c = QColor::fromHsvF(std::max(0.0f, 240.0f - 300.0f * float(e) / 31.0f) / 360.0f, 1.0f, 1.0f);
        table.push_back({float(c.redF()), float(c.greenF()), float(c.blueF())});
    }
    hues.setColors(table);
    ColorDialog hueDialog(hues);
    const auto& huePoints = hueDialog.nibbles();
    ASSERT_GE(huePoints.size(), 5u);
    // Thinning out the points must not lose the right end of the bar.
    EXPECT_EQ(huePoints.back()->x, 480);
    // Measured with a leading minus sign, so the gap also has room for negative values.
    for (std::size_t i = 0; i + 1 < huePoints.size(); ++i)
        EXPECT_GT(huePoints[i + 1]->x - huePoints[i]->x, metrics.horizontalAdvance(QStringLiteral("-0.0000e+00")))
            << i;
}

// Covers where an inserted pair lands, which colours it takes, how many points fit, and which
// points can be removed.
TEST_F(ColorDialogTest, InsertedPairsSnapToStepsAndEndsStay)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    struct Case
    {
        int x;
        int snapped;
    };
    // Places go to the nearest multiple of 15. The border between 60 and 75 is 67.5, which is why
    // 67 goes down and 68 goes up.
    for (const Case& c : {Case{97, 90}, Case{67, 60}, Case{68, 75}}) {
        // A new dialog for every case starts from the stored two points again, because nothing is
        // written back without an apply.
        ColorDialog dialog(settings);
        ASSERT_EQ(dialog.nibbles().size(), 2u);
        ASSERT_TRUE(dialog.insertNibblePair(c.x));
        ASSERT_EQ(dialog.nibbles().size(), 4u);
        EXPECT_EQ(dialog.nibbles()[1]->x, c.snapped) << c.x;
        EXPECT_EQ(dialog.nibbles()[2]->x, c.snapped) << c.x;
        // The left one of the pair repeats the segment's left colour and the right one its right
        // colour. The former blend becomes two flat stretches with a sharp edge between them.
        EXPECT_EQ(dialog.nibbles()[1]->color, QColor(0, 0, 0));
        EXPECT_EQ(dialog.nibbles()[2]->color, QColor(255, 255, 255));
    }

    ColorDialog dialog(settings);
    EXPECT_FALSE(dialog.insertNibblePair(0)) << "no segment strictly around the end";
    // Starts at 2 points and adds 15 pairs, from 465 down to 255, to reach 32. Another pair would
    // make 34, more than the limit of 33.
    for (int k = 0; dialog.nibbles().size() + 2 <= 33; ++k)
        ASSERT_TRUE(dialog.insertNibblePair(465 - 15 * k)) << k;
    EXPECT_FALSE(dialog.insertNibblePair(7));
    EXPECT_EQ(dialog.nibbles().size(), 32u);

    const std::size_t count = dialog.nibbles().size();
    // Removing an end is silently ignored, so the bar keeps its points at 0 and 480.
    dialog.removeNibble(dialog.nibbles().front());
    dialog.removeNibble(dialog.nibbles().back());
    EXPECT_EQ(dialog.nibbles().size(), count);
    // An inner point goes alone, without its partner from the pair, which leaves an odd number of
    // points.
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
        EXPECT_EQ(dialog.rangeBox->lowerBox()->value(), 2.0);
        // Splits the bar into a black stretch up to 240 and a white one after it.
        ASSERT_TRUE(dialog.insertNibblePair(240));
        // The place just picks the segment: 300 lies between 240 and 480, so points 2 and 3 both
        // turn blue.
        dialog.setSegmentColor(300, QColor(0, 0, 255));
        // setText() does not emit editingFinished, so the signal is sent by hand, as it would be
        // when the user presses Enter or leaves the box.
        dialog.rangeBox->upperBox()->edit()->setText(QStringLiteral("7.5"));
        emit dialog.rangeBox->upperBox()->edit()->editingFinished();
        dialog.clickedApply();
    }
    // The bound that was not edited comes back unchanged next to the edited one.
    EXPECT_DOUBLE_EQ(settings.lowerThreshold(), 2.0);
    EXPECT_DOUBLE_EQ(settings.upperThreshold(), 7.5);
    const auto& table = settings.colors();
    ASSERT_EQ(table.size(), std::size_t(TVFColorSettings::tableSize)) << "built from the points";
    expectColor(table.front(), 0, 0, 0, "left end");
    expectColor(table.back(), 0, 0, 255, "right end recoloured");

    // The points were kept under the map's key: a new editor shows them.
    ColorDialog again(settings);
    ASSERT_EQ(again.nibbles().size(), 4u);
    // Point 2 is the right half of the inserted pair and carries the new colour; point 1 at the
    // same place stays black.
    EXPECT_EQ(again.nibbles()[2]->x, 240);
    EXPECT_EQ(again.nibbles()[2]->color, QColor(0, 0, 255));
    EXPECT_EQ(again.rangeBox->upperBox()->value(), 7.5);
}

// Stored colours between the 8-bit steps are written back as read, also
// by the pair inserted beside them; a chosen colour is its channels / 255.
TEST_F(ColorDialogTest, PointColoursAreWrittenBackAsStored)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    // None of these is a whole multiple of 1/255; 0.31, for example, is 79.05 steps.
    const double stored[2][3] = {{0.31, 0.123, 0.7071}, {0.55, 0.001, 0.999}};
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(settings.key());
    current.put(QStringLiteral("NumberOfNibbles"), 2);
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i);
        current.put(QStringLiteral("NibbleColorR") + n, stored[i][0]);
        current.put(QStringLiteral("NibbleColorG") + n, stored[i][1]);
        current.put(QStringLiteral("NibbleColorB") + n, stored[i][2]);
        current.put(QStringLiteral("NibblePositionX") + n, i * 480);
        current.put(QStringLiteral("NibblePositionY") + n, -64);
    }
    current.resetPrefix();

    ColorDialog dialog(settings);
    ASSERT_TRUE(dialog.insertNibblePair(240));
    // Written without a prefix, so the keys are the bare names.
    SettingsMap written;
    dialog.writeToMap(written);
    ASSERT_EQ(written.getInt(QStringLiteral("NumberOfNibbles")), 4);
    const char* keys[3] = {"NibbleColorR", "NibbleColorG", "NibbleColorB"};
    // Points 0 and 1 carry the first stored colour, 2 and 3 the second.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(written.getDouble(QLatin1String(keys[c]) + QString::number(i)), stored[i / 2][c], 1e-6)
                << keys[c] << i;
    // The channels are 79.05, 31.4 and 180.3 before rounding.
    EXPECT_EQ(dialog.nibbles()[0]->color, QColor(79, 31, 180)) << "shown rounded to 8 bits";

    // A chosen colour replaces the stored fractions: 51/255 is 0.2.
    dialog.setSegmentColor(300, QColor(51, 0, 255));
    dialog.writeToMap(written);
    // 0.2 has no exact binary form and needs a tolerance, while 1.0 is exact and can be compared
    // as such.
    EXPECT_NEAR(written.getDouble(QStringLiteral("NibbleColorR2")), 0.2, 1e-7);
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("NibbleColorB3")), 1.0);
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
        // Markers are widgets of their own with their own mouse handling, so a drag sends its
        // events to the marker and not to the dialog.
        ColorDialogNibble* n = dialog.nibbles()[index];
        // The marker's centre, in its own coordinates.
        QTest::mousePress(n, Qt::LeftButton, {}, QPoint(3, 3));
        // Converted anew for the move and for the release, because the marker may have shifted in
        // between and its local coordinates with it.
        QTest::mouseMove(n, n->mapFrom(&dialog, onBar(x, y)));
        QTest::mouseRelease(n, Qt::LeftButton, {}, n->mapFrom(&dialog, onBar(x, y)));
    }
    // Heights in the order of the points, so one comparison also shows that the other points
    // stayed where they were.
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
    // A middle click inserts a pair and snaps it just as insertNibblePair does.
    mouse.click(Qt::MiddleButton, 97, 30);
    ASSERT_EQ(mouse.places(), (std::vector<int>{0, 90, 90, 480}));

    // Between the pair and the right end: the segment of points 2 and 3,
    // lifted from the bar top (opaque) to one pixel above its bottom.
    mouse.press(Qt::LeftButton, 300, 0);
    // A grabbed segment is known by the index of its right end, so the segment of points 2 and 3
    // reports 3.
    EXPECT_EQ(dialog.selectedIndex(), 3);
    EXPECT_FALSE(dialog.isPointGrabbed());
    // Both ends shift by the distance the mouse went: -64 + 63 = -1.
    mouse.move(300, 63);
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -1, -1}));
    // The release snaps down to a step of 4.
    mouse.release(300, 63);
    // Down is meant numerically: -1 becomes -4, so the smallest opacity left above clear is 4/64 =
    // 0.0625.
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -4, -4}));
    EXPECT_EQ(dialog.selectedIndex(), -1);
    EXPECT_EQ(dialog.nibbles()[2]->opacity, 0.0625f);
    // The first sum is the bar's left edge plus the place, the second the bar's bottom plus the
    // height; 3 and 2 lead from the point to the marker's corner.
    EXPECT_EQ(dialog.nibbles()[3]->pos(), QPoint(45 + 480 - 3, 163 - 4 - 2)) << "the marker's centre is the point";

    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    const auto& colors = settings.colorPoints();
    const auto& opacities = settings.opacityPoints();
    ASSERT_EQ(colors.size(), 4u);
    ASSERT_EQ(opacities.size(), 4u);
    // Positions leave the editor as fractions of the bar's width, here 0.1875.
    const float pair = 90.0f / 480.0f;
    EXPECT_FLOAT_EQ(colors[1].position, pair);
    EXPECT_FLOAT_EQ(colors[2].position, pair);
    EXPECT_EQ(colors[2].red, 255);
    // The two points of the pair share a position but differ in opacity, which gives the map a
    // sharp edge in opacity as well.
    const float want[] = {1.0f, 1.0f, 0.0625f, 0.0625f};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(opacities[i].value, want[i]) << i;
    EXPECT_FLOAT_EQ(opacities[2].position, pair);
    ASSERT_EQ(settings.alphas().size(), std::size_t(TVFColorSettings::tableSize));
    // The last entry lies at 31/32, inside the flat stretch from 90 to 480, so it has the
    // segment's opacity exactly.
    EXPECT_FLOAT_EQ(settings.alphas().back(), 0.0625f);
    EXPECT_FLOAT_EQ(settings.alphas().front(), 1.0f);
    EXPECT_DOUBLE_EQ(settings.upperThreshold(), 5.0);
}

// A right press inside a segment opens the chooser ("color dialog", white);
// what it answers colours both ends of that segment, a cancel nothing, and
// a press on a point opens no chooser.
TEST_F(ColorDialogTest, RightPressAsksTheChooserForTheSegmentsColour)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    ColorDialog dialog(settings);
    Mouse mouse{dialog};
    mouse.click(Qt::MiddleButton, 97, 30);
    ASSERT_EQ(mouse.places(), (std::vector<int>{0, 90, 90, 480}));
    // Copied by value, to compare with after each press.
    const std::vector<QColor> before = {dialog.nibbles()[0]->color, dialog.nibbles()[1]->color,
                                        dialog.nibbles()[2]->color, dialog.nibbles()[3]->color};

    struct Press
    {
        int x;
        bool accept;
        bool opens;
    };
    // The accepted press comes last because the two before it must leave the colours as they were
    // at the start.
    for (const Press p : {Press{300, false, true}, Press{90, true, false}, Press{300, true, true}}) {
        int asked = 0;
        // The chooser is modal, so the click does not return until it is closed. The timer is
        // queued beforehand and fires inside the chooser's event loop, where it can answer it.
        QTimer::singleShot(0, [&] {
            // Null if no chooser is open, which is the expected outcome for the press on the point
            // at 90.
            auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            ++asked;
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("color dialog"));
            EXPECT_EQ(chooser->currentColor(), QColor(Qt::white));
            chooser->setCurrentColor(QColor(0, 0, 255));
            if (p.accept)
                chooser->accept();
            else
                chooser->reject();
        });
        mouse.click(Qt::RightButton, p.x, 30);
        // When no chooser opened, nothing has run the timer yet. It must fire before this pass
        // ends, because it refers to the local variables asked and p.
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, p.opens ? 1 : 0) << p.x;
        // A cancelled chooser and a press that opened none both have to leave the four colours
        // alone.
        if (!p.accept || !p.opens) {
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_EQ(dialog.nibbles()[i]->color, before[i]) << p.x << " point " << i;
        }
    }
    EXPECT_EQ(dialog.nibbles()[0]->color, before[0]);
    EXPECT_EQ(dialog.nibbles()[1]->color, before[1]);
    // Just the segment around 300 is coloured. Point 1 keeps its colour although it shares place
    // 90 with point 2.
    EXPECT_EQ(dialog.nibbles()[2]->color, QColor(0, 0, 255));
    EXPECT_EQ(dialog.nibbles()[3]->color, QColor(0, 0, 255));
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
        // For a segment this is the index of its right end, for a point its own index.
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
        // Pressing and releasing at one place moves nothing, so the cases do not influence each
        // other; the full list of heights further down confirms it.
        mouse.press(Qt::LeftButton, c.x, 20);
        EXPECT_EQ(dialog.selectedIndex(), c.selected) << c.x;
        EXPECT_EQ(dialog.isPointGrabbed(), c.point) << c.x;
        mouse.release(c.x, 20);
        EXPECT_EQ(dialog.selectedIndex(), -1) << c.x;
    }

    // A segment's two ends follow the mouse up and down, held to the bar.
    mouse.press(Qt::LeftButton, 150, 10);
    mouse.move(150, 40);
    // Heights follow the mouse's travel, not its position: from 10 to 40 is 30 down, and -64 + 30
    // = -34.
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -34, -34, -64, -64}));
    mouse.move(150, 200);
    // The travel of 160 would lead below the bar, so the ends stop at 0.
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, 0, 0, -64, -64}));
    mouse.move(150, 190);
    mouse.release(150, 190);
    // The travel counts from the last move, not from the press: 10 up from the clamped 0 gives
    // -10, which the release snaps to -12.
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-64, -64, -12, -12, -64, -64}));
    EXPECT_EQ(dialog.nibbles()[3]->opacity, 0.1875f);

    // A grabbed point steps 15 pixels a move towards the mouse, never past
    // its neighbours, and keeps its height.
    mouse.press(Qt::LeftButton, 301, 10);
    // 301 is within reach of the point at 300, so this press takes the point and not a segment; of
    // the pair, the left one is grabbed.
    ASSERT_TRUE(dialog.isPointGrabbed());
    ASSERT_EQ(dialog.selectedIndex(), 3);
    // A move counts as one step however far away the mouse is, so the number of moves decides how
    // far the point gets. From 285 down to 90 takes (285 - 90) / 15 = 13 of them.
    for (int x : {250, 250, 305, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60})
        mouse.move(x, 10);
    mouse.release(60, 10);
    // 300 -> 285 -> 270 -> 285, then thirteen steps down onto the pair, none past it.
    EXPECT_EQ(mouse.places(), (std::vector<int>{0, 90, 90, 90, 300, 480}));
    // The height set by the segment drag before; dragging on the bar moves a point sideways only.
    EXPECT_EQ(dialog.nibbles()[3]->y, -12);

    // Presets are not edited.
    dialog.schemeBox->addItem(QStringLiteral("Other"));
    // The entry at index 0 is the user's own scheme; choosing another one switches editing off, so
    // the press below grabs nothing.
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
    // One move event is one step of 15 towards the mouse, so the point goes from 90 to 105 and
    // past the mouse at 100.
    EXPECT_EQ(mouse.places(), (std::vector<int>{0, 90, 105, 480}));
    // Unlike a dragged segment, a marker takes the height of the mouse itself: 63 is -1, snapped
    // to -4.
    EXPECT_EQ(dialog.nibbles()[2]->y, -4);
    EXPECT_EQ(dialog.nibbles()[2]->opacity, 0.0625f);
    EXPECT_EQ(dialog.nibbles()[2]->pos(), QPoint(45 + 105 - 3, 163 - 4 - 2));
    // Far right and above the bar: one step, held to the bar top.
    mouse.dragMarker(2, 900, -50);
    // Distance does not matter sideways: the mouse at 900 still moves the point by one step, from
    // 105 to 120.
    EXPECT_EQ(dialog.nibbles()[2]->x, 120);
    EXPECT_EQ(dialog.nibbles()[2]->y, -64);
    EXPECT_EQ(dialog.nibbles()[2]->opacity, 1.0f);
    // The ends keep their places but take the height; below the bar is 0.
    mouse.dragMarker(0, 200, 40);
    // The bottom of the bar is at 64, so 90 is held to height 0, whereas 40 on the line above
    // gives 40 - 64 = -24.
    mouse.dragMarker(3, 200, 90);
    EXPECT_EQ(mouse.places(), (std::vector<int>{0, 90, 120, 480}));
    EXPECT_EQ(mouse.heights(), (std::vector<int>{-24, -64, -64, 0}));
    EXPECT_EQ(dialog.nibbles()[0]->opacity, 0.375f);

    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    const auto& opacities = settings.opacityPoints();
    ASSERT_EQ(opacities.size(), 4u);
    EXPECT_FLOAT_EQ(opacities[0].value, 0.375f);
    EXPECT_FLOAT_EQ(opacities[3].value, 0.0f);
    // 120 of 480.
    EXPECT_FLOAT_EQ(settings.colorPoints()[2].position, 0.25f);
}

TEST_F(ColorDialogTest, PresetsAreReadFromTheirFilesAndShownReadOnly)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    SettingsMap& current = SettingsStore::instance().current;
    // A comma-separated list under the full key, possible because putBlackToWhite has reset the
    // prefix. It is in place before the dialog is built, which fills its scheme box from it.
    current.put(QStringLiteral("Tessaro:TestColors:Presets"), QStringLiteral("Gray,Missing"));
    // A preset of three points in the installation's "Configurations".
    const QString folder = getInstallationFolder() + QStringLiteral("/Configurations");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Gray.tps");
    // One key and value a line, with the same names as in the settings store but without the map's
    // key in front.
    put(file, "NumberOfNibbles 3\n"
              "NibbleColorR0 0\nNibbleColorG0 0\nNibbleColorB0 0\nNibblePositionX0 0\nNibblePositionY0 -64\n"
              "NibbleColorR1 0.5\nNibbleColorG1 0.5\nNibbleColorB1 0.5\nNibblePositionX1 240\nNibblePositionY1 -64\n"
              "NibbleColorR2 1\nNibbleColorG2 1\nNibbleColorB2 1\nNibblePositionX2 480\nNibblePositionY2 -64\n");
    ColorDialog dialog(settings);
    // The user's own scheme plus the two listed presets; "Missing" is offered although it has no
    // file.
    ASSERT_EQ(dialog.schemeBox->count(), 3);
    EXPECT_TRUE(dialog.isEditable());
    ASSERT_EQ(dialog.nibbles().size(), 2u);

    dialog.schemeBox->setCurrentText(QStringLiteral("Gray"));
    EXPECT_FALSE(dialog.isEditable());
    ASSERT_EQ(dialog.nibbles().size(), 3u);
    EXPECT_EQ(dialog.nibbles()[1]->x, 240);
    EXPECT_FALSE(dialog.insertNibblePair(100)) << "presets are not edited";
    // The points are already in the dialog, so the file can go. rmdir() removes the folder just
    // when it is empty and leaves other contents alone.
    QFile::remove(file);
    QDir().rmdir(folder);

    // A listed preset without its file keeps the points, read-only as well.
    dialog.schemeBox->setCurrentText(QStringLiteral("Missing"));
    EXPECT_FALSE(dialog.isEditable());
    EXPECT_EQ(dialog.nibbles().size(), 3u);
    // Back to the user's scheme: the points shown can be edited.
    dialog.schemeBox->setCurrentIndex(0);
    EXPECT_TRUE(dialog.isEditable());
    // Going back does not restore the two points from before the preset; its three points become
    // the starting point for edits.
    EXPECT_EQ(dialog.nibbles().size(), 3u);
    EXPECT_TRUE(dialog.insertNibblePair(100));
}

// Only a listed preset, matched by its exact text, is read from its file and
// shown read-only; the range stays the one given with the scheme.
TEST_F(ColorDialogTest, OnlyAListedPresetByItsExactNameIsReadOnly)
{
    // A preset file of its own: the other preset test runs beside this one.
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:TestColors:Presets"), QStringLiteral("Ramp,Missing"));
    const QString folder = getInstallationFolder() + QStringLiteral("/Configurations");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Ramp.tps");
    // The thresholds 7 and 9 in the file are there to be ignored: the range checked below is 1 to
    // 3.
    put(file, "NumberOfNibbles 3\nLowerThreshold 7\nUpperThreshold 9\n"
              "NibbleColorR0 0\nNibbleColorG0 0\nNibbleColorB0 0\nNibblePositionX0 0\nNibblePositionY0 -64\n"
              "NibbleColorR1 0.5\nNibbleColorG1 0.5\nNibbleColorB1 0.5\nNibblePositionX1 240\nNibblePositionY1 -64\n"
              "NibbleColorR2 1\nNibbleColorG2 1\nNibbleColorB2 1\nNibblePositionX2 480\nNibblePositionY2 -64\n");
    const struct
    {
        // A name that is not listed, or differs in case as "ramp" does, leaves the dialog editable
        // with the map's two points. "Missing" is listed, so it is read-only, but without a file
        // it keeps the two points as well.
        const char* scheme;
        bool editable;
        std::size_t points;
    } cases[] = {
        {"Foo", true, 2}, {"ramp", true, 2}, {"User-Defined", true, 2}, {"Missing", false, 2}, {"Ramp", false, 3},
    };
    for (const auto& c : cases) {
        // Names the scheme in a failure message, as the checks are the same lines for all cases.
        SCOPED_TRACE(c.scheme);
        ColorDialog dialog(settings);
        SettingsMap map;
        // Starts from a complete map of the dialog's own points, so that the scheme and the range
        // are the sole differences read back.
        dialog.writeToMap(map);
        map.put(QStringLiteral("Scheme"), QString::fromLatin1(c.scheme));
        map.put(QStringLiteral("LowerThreshold"), 1.0);
        map.put(QStringLiteral("UpperThreshold"), 3.0);
        dialog.readFromMap(map);
        EXPECT_EQ(dialog.isEditable(), c.editable);
        EXPECT_EQ(dialog.nibbles().size(), c.points);
        EXPECT_EQ(dialog.rangeBox->lowerBox()->value(), 1.0);
        EXPECT_EQ(dialog.rangeBox->upperBox()->value(), 3.0);
    }
    QFile::remove(file);
    QDir().rmdir(folder);
}

// Points red at 0 (opaque), green at 240 (half), blue at 480 (clear) under
// the map's key, over the range 2 to 5.
void putRedGreenBlue(const QString& key)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(key);
    current.put(QStringLiteral("NumberOfNibbles"), 3);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i);
        // Each point has one full channel, chosen by its index, which makes a mix of two
        // neighbours easy to compute by hand.
        current.put(QStringLiteral("NibbleColorR") + n, i == 0 ? 1.0 : 0.0);
        current.put(QStringLiteral("NibbleColorG") + n, i == 1 ? 1.0 : 0.0);
        current.put(QStringLiteral("NibbleColorB") + n, i == 2 ? 1.0 : 0.0);
        current.put(QStringLiteral("NibblePositionX") + n, i * 240);
        // Gives -64, -32 and 0, so the opacity curve falls in a straight line across the bar.
        current.put(QStringLiteral("NibblePositionY") + n, -64 + 32 * i);
    }
    current.put(QStringLiteral("LowerThreshold"), 2.0);
    current.put(QStringLiteral("UpperThreshold"), 5.0);
    current.resetPrefix();
}

TEST_F(ColorDialogTest, BarShowsItsStepsTheOpacityCurveAndAValueOnEveryTick)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putRedGreenBlue(settings.key());
    settings.setThresholds(2.0, 5.0);
    ColorDialog dialog(settings);
    ASSERT_EQ(dialog.nibbles().size(), 3u);

    // First pass: the drawing calls are recorded, which gives exact texts and points independent
    // of how fonts and lines are rasterised.
    DrawingRecorder recorder;
    {
        // The inner block ends the painter before the record is read.
        QPainter painter(&recorder);
        dialog.drawcolorBar(painter);
    }
    struct Text
    {
        const char* text;
        int x, y;
    };
    // The opacity scale left of the bar, then each point's value over 2..5
    // ending 4 pixels a character left of its tick, 10 above the bar.
    const Text want[] = {{"1.00", 9, 106},        {"0.75", 9, 122},        {"0.50", 9, 138},
                         {"0.25", 9, 154},        {"0.00", 9, 170},        {"2.0000e+00", 5, 90},
                         {"3.5000e+00", 245, 90}, {"5.0000e+00", 485, 90}};
    // The middle value is 2 + 3 * 240/480 = 3.5. Its ten characters put it at 45 + 240 - 4 * 10 =
    // 245. The scale texts are 16 apart, a quarter of the bar's height of 64.
    ASSERT_EQ(recorder.texts.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(recorder.texts[i].text, QLatin1String(want[i].text)) << i;
        EXPECT_EQ(recorder.texts[i].at, QPointF(want[i].x, want[i].y)) << want[i].text;
    }
    std::vector<DrawingRecorder::Polyline> curves;
    // Qt's default handling turns plain lines into two-point polylines as well, so the curve is
    // picked out by its colour.
    for (const auto& line : recorder.polylines)
        if (line.pen.color() == QColor(0, 0, 140))
            curves.push_back(line);
    ASSERT_EQ(curves.size(), 1u);
    // A point is drawn at 46 plus its place and 164 plus its height: the middle one at 46 + 240 =
    // 286 and 164 - 32 = 132.
    EXPECT_EQ(curves[0].points, QPolygonF({QPointF(46, 100), QPointF(286, 132), QPointF(526, 164)}));
    EXPECT_EQ(curves[0].pen.width(), 2);
    EXPECT_EQ(curves[0].pen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(curves[0].pen.joinStyle(), Qt::BevelJoin);

    // The pixels: RGB steps (away from the curve), the curve, the ticks and
    // the frame's right and bottom edges, which the steps leave.
    QImage image(570, 174, QImage::Format_RGB32);
    // A background that differs from the steps, the curve and the black lines, so an untouched
    // pixel can be told apart.
    image.fill(QColor(240, 240, 240));
    {
        QPainter painter(&image);
        dialog.drawcolorBar(painter);
    }
    // 67 - 45 = 22 lies in step 1, which covers 15 to 30. The curve passes near y 103 there, well
    // above the pixel tested at 150.
    EXPECT_EQ(image.pixelColor(67, 150), QColor(231, 24, 0)) << "step 1";
    // 352 - 45 = 307 lies in step 20. Here the curve is near y 141, so the pixel is taken high up
    // at 110.
    EXPECT_EQ(image.pixelColor(352, 110), QColor(0, 183, 72)) << "step 20";
    EXPECT_EQ(image.pixelColor(286, 132), QColor(0, 0, 140)) << "curve through the middle point";
    for (int x : {0, 240, 480}) {
        EXPECT_EQ(image.pixelColor(45 + x, 97), QColor(Qt::black)) << "tick " << x;
        // Two pixels to the side the background shows again, so the tick is a thin line.
        EXPECT_EQ(image.pixelColor(45 + x + 2, 97), QColor(240, 240, 240)) << "beside tick " << x;
    }
    // The right edge is at 45 + 480 and the bottom edge at 100 + 64.
    EXPECT_EQ(image.pixelColor(525, 120), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(300, 164), QColor(Qt::black));

    // The dialog shows the same bar.
    dialog.resize(dialog.sizeHint());
    const QImage shown = dialog.grab().toImage();
    EXPECT_EQ(shown.pixelColor(67, 150), QColor(231, 24, 0));
    EXPECT_EQ(shown.pixelColor(352, 110), QColor(0, 183, 72));
}

TEST_F(ColorDialogTest, WithoutPointsTheBarIsLoggedAndNotDrawn)
{
    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    putBlackToWhite(settings.key());
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:TestColors:Presets"), QStringLiteral("Empty"));
    // A file that exists but declares no points empties the dialog, unlike a missing file, which
    // leaves the former points in place.
    put(getInstallationFolder() + QStringLiteral("/Configurations/Empty.tps"), "NumberOfNibbles 0\n");
    ColorDialog dialog(settings);
    dialog.schemeBox->setCurrentText(QStringLiteral("Empty"));
    QFile::remove(getInstallationFolder() + QStringLiteral("/Configurations/Empty.tps"));
    QDir().rmdir(getInstallationFolder() + QStringLiteral("/Configurations"));
    ASSERT_TRUE(dialog.nibbles().empty());

    QImage image(570, 174, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    // Created just before the drawing, so that messages from building the dialog or choosing the
    // scheme cannot get into the exact comparison.
    LoggedText log;
    {
        QPainter painter(&image);
        dialog.drawcolorBar(painter);
    }
    EXPECT_EQ(log.texts, QStringLiteral("ColorDialog::drawcolorBar : 0 nibbles. (name: Tessaro:TestColors)\n"));
    QImage blank(570, 174, QImage::Format_RGB32);
    blank.fill(QColor(240, 240, 240));
    // Without points not even the frame, the ticks or the opacity scale are painted.
    EXPECT_EQ(image, blank);
}

TEST_F(ColorDialogTest, RangeBoxFollowsTheMapQuietlyAndShowsTheFieldsRange)
{
    auto field = std::make_unique<VolumeField>(3, 1, 1, VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    field->setUnit(QStringLiteral("Pa"));
    const float values[] = {1.0f, 2.0f, 4.0f};
    std::copy(std::begin(values), std::end(values), field->values.get());
    // Has to follow the copying of the values, since the range 1 to 4 is what the dialog's labels
    // show.
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 0);
    // The field is looked up by name, so this must match the name given above.
    rcInterfaceVars().colorField.set(QStringLiteral("P"));

    TVFColorSettings settings(QStringLiteral("Tessaro:TestColors"));
    settings.setThresholds(1.5, 3.0);
    ColorDialog dialog(settings);
    // The labels show the field's own range, not the map's thresholds of 1.5 and 3.
    EXPECT_EQ(dialog.minimumLabel->text(), QStringLiteral("1.00000e+00"));
    EXPECT_EQ(dialog.maximumLabel->text(), QStringLiteral("4.00000e+00"));
    EXPECT_EQ(dialog.lowerUnitLabel->text(), QStringLiteral(" [Pa]"));
    EXPECT_EQ(dialog.upperUnitLabel->text(), QStringLiteral(" [Pa]"));
    EXPECT_EQ(dialog.rangeBox->lowerBox()->label()->text(), QStringLiteral("Lower Value"));
    EXPECT_EQ(dialog.rangeBox->upperBox()->label()->text(), QStringLiteral("Upper Value"));

    // Attached after the dialog is built, so setting the initial range is not counted.
    QSignalSpy emitted(dialog.rangeBox, &LinkedLineDoubleSliderBox::signalValueChanged);
    settings.setThresholds(0.5, 2.5);
    // Sent by the test itself to make the dialog take the new thresholds.
    emit settings.vfColorsChanged();
    EXPECT_EQ(emitted.count(), 0) << "the box takes the map's range with its signals blocked";
    EXPECT_EQ(dialog.rangeBox->lowerBox()->value(), 0.5);
    EXPECT_EQ(dialog.rangeBox->upperBox()->value(), 2.5);
    SettingsMap& current = SettingsStore::instance().current;
    // Clears any prefix left on the shared map, so that the full keys below are looked up as they
    // stand.
    current.resetPrefix();
    EXPECT_EQ(current.getDouble(QStringLiteral("Tessaro:TestColors:LowerThreshold")), 0.5);
    EXPECT_EQ(current.getDouble(QStringLiteral("Tessaro:TestColors:UpperThreshold")), 2.5);

    // The user's range goes out with the points.
    dialog.rangeBox->upperBox()->setValue(4.0);
    EXPECT_EQ(emitted.count(), 1);
    SettingsMap written;
    dialog.writeToMap(written);
    // The lower bound came from the map and the upper one from the box; both leave together.
    EXPECT_EQ(written.getDouble(QStringLiteral("LowerThreshold")), 0.5);
    EXPECT_EQ(written.getDouble(QStringLiteral("UpperThreshold")), 4.0);

    // With no colour field chosen there is no range and no unit to show, and the next announcement
    // empties all four labels.
    rcInterfaceVars().colorField.set(QString());
    emit settings.vfColorsChanged();
    for (const QLabel* label :
         {dialog.minimumLabel, dialog.maximumLabel, dialog.lowerUnitLabel, dialog.upperUnitLabel})
        EXPECT_TRUE(label->text().isEmpty());
}

TEST_F(ColorDialogTest, FieldPagesOpenTheEditorOnceInstalled)
{
    // The factory is static and may be set already, so it is emptied first; otherwise the check
    // could pass without installColorDialog doing anything.
    ContourViewControl::setColorDialogFactory({});
    installColorDialog();
    EXPECT_TRUE(ContourViewControl::hasColorDialogFactory());
    // Emptied again so that no other test finds a factory installed.
    ContourViewControl::setColorDialogFactory({});
}

}  // namespace
}  // namespace tessaro
