/*
 * Checks the two timelines of the video dialog: the metric one, which holds the plot, its rulers
 * and the time marker, and the nominal one, which keeps a row with a text ruler for each property
 * that is not drawn as a curve. They share key frames and a time range but do not know each other;
 * a zoom travels between them through viewChanged signals connected from outside. In a nominal row
 * a value holds from its key frame until the next. Key frames must be taken out of the rows before
 * their dot and line are deleted.
 */
#include "view/video/widgets/Timeline_Metric.h"
#include "view/video/widgets/Timeline_Nominal.h"

#include "view/video/Keyframe.h"
#include "view/video/widgets/StringView.h"

#include "core/settings/SettingsMap.h"
#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

// The entries of the popup menu that open() shows, closed at once.
template <typename Open>
QStringList menuEntries(Open open)
{
    QStringList entries;
    // The timer dies with the call when open() shows no menu.
    QObject scope;
    // Tying the timer to scope matters because the lambda holds a reference to the local list and
    // must not run after the function has returned.
    QTimer::singleShot(0, &scope, [&entries] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                entries << action->text();
            menu->close();
        }
    });
    open();
    return entries;
}

TEST(TimelineMetricTest, TimeRulerMapsFramesToPixelsAndMarksDecades)
{
    Timeline_Metric timeline(nullptr, nullptr, nullptr);
    timeline.timeRuler->resize(400, 25);
    timeline.viewChanged_slot(BoundingBox2d{10, -1, 80, 3});
    // A ruler's view is a start and a length, not a start and an end: the x0 and width of the box,
    // here 10 and 80.
    EXPECT_EQ(timeline.timeRuler->view().x, 10.0);
    EXPECT_EQ(timeline.timeRuler->view().y, 80.0);
    // 5 pixels per frame from frame 10 on.
    EXPECT_DOUBLE_EQ(timeline.timeRuler->toPixel(30).x(), 100.0);
    EXPECT_DOUBLE_EQ(timeline.timeRuler->toValue(QPointF(200, 12)), 50.0);
    struct Tick
    {
        double span;
        double step;
    };
    // The step is the largest power of ten that does not exceed the span: 80 gives 10, while 100
    // itself already gives 100.
    for (const Tick t : {Tick{80, 10}, Tick{100, 100}, Tick{9.5, 1}, Tick{2500, 1000}})
        EXPECT_DOUBLE_EQ(View1D::majorStep(t.span), t.step) << t.span;
}

TEST(TimelineMetricTest, MarkerMovesToWholeFramesAndItsLineSpansThePlot)
{
    Timeline_Metric timeline(nullptr, nullptr, nullptr);
    timeline.plot->setView(BoundingBox2d{0, -1, 100, 3});
    QSignalSpy spy(&timeline, &Timeline_Metric::markerPositionChanged);
    timeline.markerPositionChanged_slot(30);
    EXPECT_EQ(timeline.marker->position, 30.0);
    EXPECT_EQ(timeline.markerLine->p1.x, 30.0);
    // The marker's line covers exactly the view box, from y0 = -1 to -1 + 3 = 2, without the
    // overshoot that key-frame lines have.
    EXPECT_EQ(timeline.markerLine->p1.y, -1.0);
    EXPECT_EQ(timeline.markerLine->p2.y, 2.0);
    timeline.markerPositionChanged_slot(12.7);
    EXPECT_EQ(timeline.marker->position, 12.0);
    // Truncation toward zero, then the half-up rounding of the marker.
    timeline.markerPositionChanged_slot(-2.7);
    EXPECT_EQ(timeline.marker->position, -1.0);
    // A position from the plot counts by its x alone; 44.9 is cut to frame 44.
    timeline.markerChanged_(Vector2d{44.9, 0.5});
    // One announcement for each of the four moves, carrying the whole frame number.
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 12);
    EXPECT_EQ(spy.at(2).at(0).toInt(), -2);
    EXPECT_EQ(spy.at(3).at(0).toInt(), 44);
    timeline.clear();
    EXPECT_EQ(timeline.marker->position, 0.0);
    // Clearing sends the marker dot to 0 and leaves its line at the last frame, 44.
    EXPECT_EQ(timeline.markerLine->p1.x, 44.0);
}

TEST(TimelineMetricTest, ContextMenusOfferKeyFramesThenTheAddPropertyMenu)
{
    // The menu is lent to the timelines and the row below, so it is declared before them and
    // outlives them.
    QMenu add(QStringLiteral("Add Property"));
    add.addAction(QStringLiteral("Camera"));
    Timeline_Metric timeline(nullptr, &add, nullptr);
    QSignalSpy pulled(&timeline, &Timeline_Metric::PullKeyframe);
    EXPECT_EQ(menuEntries([&] { timeline.OpenContextMenu_General(Vector2d{17.5, 3}, QPoint(10, 10)); }),
              (QStringList{"Pull Keyframe", "Interpolate Keyframe", "Add Property"}));
    // The time under the click is stored when the menu opens, as the chosen entry's slot takes no
    // argument and has to find it there.
    EXPECT_EQ(timeline.contextPosition, 17.5);
    // This ruler offers no key-frame actions and opens the shared menu directly, so its entries
    // appear without a level in between.
    EXPECT_EQ(menuEntries([&] { timeline.OpenContextMenu_Left(2.0, QPoint(10, 10)); }), QStringList{"Camera"});
    timeline.PullKeyframe_slot();
    EXPECT_EQ(pulled.count(), 1);

    // A right click into the empty part of the nominal list.
    Timeline_Nominal nominal(BoundingBox2d{0, 0, 100, 100}, &add, nullptr);
    EXPECT_EQ(nominal.rowList->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(menuEntries([&] { emit nominal.rowList->customContextMenuRequested(QPoint(5, 5)); }),
              QStringList{"Camera"});

    TL_Nominal_ListItem row(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("Label")), &add, nullptr);
    QSignalSpy removed(&row, &TL_Nominal_ListItem::removeProperty);
    // The slots are called by name through the meta object. A renamed slot or changed parameter
    // type still compiles here and fails only when the test runs.
    EXPECT_EQ(menuEntries([&] { QMetaObject::invokeMethod(&row, "openContextMenu_General", Q_ARG(double, 4.0),
                                                          Q_ARG(QPoint, QPoint(10, 10))); }),
              (QStringList{"Add Property", "Pull Keyframe", "Interpolate Keyframe", "Remove Property"}));
    EXPECT_EQ(row.contextPosition, 4.0);
    QMetaObject::invokeMethod(&row, "removeProperty_contextMenu");
    ASSERT_EQ(removed.count(), 1);
    // The row does not remove itself; it sends its key and leaves the removal to the timeline.
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("Label"));
}

TEST(TimelineMetricTest, RulerViewsSetOneAxisOfThePlotAndAViewChangeIsAnnouncedOnce)
{
    Timeline_Metric timeline(nullptr, nullptr, nullptr);
    timeline.plot->setView(BoundingBox2d{0, -1, 100, 3});
    // The horizontal ruler replaces x0 and width and leaves y0 and height alone; the vertical one
    // does the opposite.
    timeline.viewChanged_H(Vector2d{10, 50});
    BoundingBox2d box = timeline.view();
    EXPECT_EQ((std::vector<double>{box.x0, box.y0, box.width, box.height}), (std::vector<double>{10, -1, 50, 3}));
    timeline.viewChanged_V(Vector2d{0, 10});
    box = timeline.view();
    EXPECT_EQ((std::vector<double>{box.x0, box.y0, box.width, box.height}), (std::vector<double>{10, 0, 50, 10}));

    QSignalSpy spy(&timeline, &Timeline_Metric::viewChanged);
    timeline.viewChanged_slot(BoundingBox2d{5, 1, 20, 2});
    // Setting a view from outside also moves both rulers, and rulers report their own changes. The
    // count of 1 shows that these do not come back as further announcements.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<BoundingBox2d>().x0, 5.0);
    EXPECT_EQ(timeline.valueRuler->view().x, 1.0);
    EXPECT_EQ(timeline.valueRuler->view().y, 2.0);
}

// Key frames as the dialog makes them: a ruler dot and a plot line of the
// metric timeline.
class NominalTest : public testing::Test
{
protected:
    // Each key frame is announced as removed while its dot and line still exist, so that the
    // timelines let go of them. Only then are the two deleted; the key frame itself goes last,
    // with the vector.
    ~NominalTest() override
    {
        for (auto& frame : frames) {
            emit frame->removeMe();
            delete frame->dot;
            delete frame->line;
        }
    }

    Keyframe* addKeyframe(int time, SettingsMap* content)
    {
        View1D_Dot* dot = nullptr;
        View2D_Line* line = nullptr;
        // Dot and line come from the metric timeline, which fills in the pointers passed by
        // reference, and the fixture deletes them later.
        metric.getNewDot1D(dot);
        metric.getNewLine(line);
        frames.push_back(std::make_unique<Keyframe>(dot, line, time, metric.view()));
        Keyframe* frame = frames.back().get();
        // The content is only lent. It is reset after the call, so a row has to copy its text
        // during addKeyframe() and the map may be a local of the test.
        frame->content = content;
        nominal.addKeyframe(frame);
        frame->content = nullptr;
        return frame;
    }
    static SettingsMap state(const QString& key, const QString& value)
    {
        SettingsMap map;
        // Settings lie below RendererData, while properties are named without that level.
        map.put(QStringLiteral("RendererData:") + key, value);
        return map;
    }

    Timeline_Metric metric{nullptr, nullptr, nullptr};
    Timeline_Nominal nominal{BoundingBox2d{0, 0, 100, 100}, nullptr, nullptr};
    // Declared last and so destroyed first: the key frames go before the two timelines they are
    // connected to.
    std::vector<std::unique_ptr<Keyframe>> frames;
};

TEST_F(NominalTest, OnlyPropertiesThePlotDoesNotDrawGetARow)
{
    struct Case
    {
        const char* descriptor;
        bool row;
    };
    // Only plain DOUBLE and INT are left to the plot. NotInterpolate turns a number into a row,
    // and the other types get one in any case.
    const Case cases[] = {{"DOUBLE", false},      {"INT", false},  {"DOUBLE;NotInterpolate", true},
                          {"INT;NotInterpolate", true}, {"STRING", true}, {"ENUM", true},
                          {"BOOL", true},        {"MAP", true},   {"FILE", true}};
    int rows = 0;
    for (const Case c : cases) {
        nominal.addProperty(InterpolationDescription(QString::fromLatin1(c.descriptor), QStringLiteral("P")));
        // The rows add up over the cases. All of them use the name P, so an equal name does not
        // stop a further row.
        rows += c.row;
        EXPECT_EQ(nominal.rowCount(), rows) << c.descriptor;
    }
}

TEST_F(NominalTest, ValueHoldsFromItsKeyFrameUpToTheNext)
{
    nominal.addProperty(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("Label")));
    SettingsMap a = state(QStringLiteral("Label"), QStringLiteral("A"));
    SettingsMap b = state(QStringLiteral("Label"), QStringLiteral("B"));
    SettingsMap c = state(QStringLiteral("Label"), QStringLiteral("C"));
    // Added out of time order: the row sorts before it answers.
    addKeyframe(100, &c);
    addKeyframe(0, &a);
    addKeyframe(50, &b);
    TL_Nominal_ListItem* row = nominal.row(0);
    ASSERT_TRUE(row);
    struct Case
    {
        double t;
        const char* text;
    };
    // There is no blending: 49.9 still gives A and 50 already gives B. Before the first key frame
    // the first value applies, after the last one the last.
    for (const Case k : {Case{-5, "A"}, Case{0, "A"}, Case{49.9, "A"}, Case{50, "B"}, Case{99, "B"},
                         Case{100, "C"}, Case{150, "C"}})
        EXPECT_EQ(row->valueAt(k.t), QString::fromLatin1(k.text)) << k.t;
    // Index 1 is the key frame at 50, although it was the last one added.
    EXPECT_EQ(nominal.keyframeValue(QStringLiteral("Label"), 1), QStringLiteral("B"));
    nominal.setKeyframeValue(QStringLiteral("Label"), 1, QStringLiteral("b"));
    SettingsMap values;
    // Time 60 lies between 50 and 100, so the edited text of the middle key frame is written,
    // under the key without the RendererData level.
    nominal.writeValues(&values, 60);
    EXPECT_EQ(values.getString(QStringLiteral("Label")), QStringLiteral("b"));
    EXPECT_EQ(nominal.keyframeValue(QStringLiteral("Missing"), 0), QString());
}

TEST_F(NominalTest, KeyFrameWithoutStateShowsUndefAndNewRowsTakeTheCurrentState)
{
    nominal.addProperty(InterpolationDescription(QStringLiteral("BOOL"), QStringLiteral("StructureShown")));
    addKeyframe(0, nullptr);
    addKeyframe(40, nullptr);
    // A key frame without any state gives the text undef. A state that merely lacks the key gives
    // an empty text instead, as the second row shows below.
    EXPECT_EQ(nominal.keyframeValue(QStringLiteral("StructureShown"), 1), QStringLiteral("undef"));
    SettingsMap live = state(QStringLiteral("Raycast:Spacing"), QStringLiteral("1,2,3"));
    nominal.setCurrentState(&live);
    nominal.addProperty(InterpolationDescription(QStringLiteral("INT;NotInterpolate;3"), QStringLiteral("Raycast:Spacing")));
    ASSERT_EQ(nominal.rowCount(), 2);
    // Three components give a single row here, and its key carries the suffix of the first one.
    EXPECT_EQ(nominal.row(1)->key(), QStringLiteral("Raycast:Spacing::0"));
    // The live state has no value under the row's component key.
    EXPECT_EQ(nominal.keyframeValue(QStringLiteral("Raycast:Spacing::0"), 0), QString());
    // The state is read when a row is added; the older row keeps what it had.
    EXPECT_EQ(nominal.keyframeValue(QStringLiteral("StructureShown"), 0), QStringLiteral("undef"));
}

TEST_F(NominalTest, KeyFrameMovesAndRemovalsReachEveryRow)
{
    nominal.addProperty(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("Label")));
    SettingsMap a = state(QStringLiteral("Label"), QStringLiteral("A"));
    SettingsMap b = state(QStringLiteral("Label"), QStringLiteral("B"));
    addKeyframe(0, &a);
    Keyframe* second = addKeyframe(50, &b);
    TL_Nominal_ListItem* row = nominal.row(0);
    // Moving the key frame must move the row's own dot as well: at time 25 the row now answers B,
    // where it answered A while the key frame stood at 50.
    second->setTime(20);
    EXPECT_EQ(row->valueAt(25), QStringLiteral("B"));
    EXPECT_EQ(row->entries.at(1)->dot->position, 20.0);
    nominal.selectedKeyframe = 1;
    emit second->removeMe();
    EXPECT_EQ(row->entries.size(), 1);
    EXPECT_EQ(nominal.keyframes.size(), 1);
    // The index of the removed key frame may not stay selected, so it falls back to -1, the value
    // for no selection.
    EXPECT_EQ(nominal.selectedKeyframe, -1);
    EXPECT_EQ(row->valueAt(25), QStringLiteral("A"));
    // The ruler lost the dot of the removed key frame: cursor and one dot.
    EXPECT_EQ(row->stringView->dots.size(), 2);
    delete second->dot;
    delete second->line;
    // The entry is dropped here because the fixture's destructor would otherwise announce the
    // removal again and delete the dot and line a second time.
    frames.pop_back();
}

TEST_F(NominalTest, SelectionGreysOneDotAndMinusOneOnlyForgetsIt)
{
    nominal.addProperty(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("Label")));
    addKeyframe(0, nullptr);
    addKeyframe(10, nullptr);
    TL_Nominal_ListItem* row = nominal.row(0);
    row->selectKeyframe(1);
    row->selectKeyframe(0);
    // Selecting another key frame gives the previous one its black back, so at most one dot is
    // grey.
    EXPECT_EQ(row->entries[1]->dot->color, QColor(0, 0, 0, 255));
    EXPECT_EQ(row->entries[0]->dot->color, QColor(128, 128, 128, 255));
    row->selectKeyframe(-1);
    // With -1 the row forgets its selection without repainting: the pointer is null but the dot
    // stays grey.
    EXPECT_EQ(row->entries[0]->dot->color, QColor(128, 128, 128, 255));
    EXPECT_EQ(row->selected, nullptr);
}

TEST_F(NominalTest, RowZoomMovesTheSharedTimeRangeAndOtherRowsFollowThroughTheMetricTimeline)
{
    nominal.addProperty(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("A")));
    nominal.addProperty(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("B")));
    // The two connections form a ring: a row's zoom goes from the nominal to the metric timeline
    // and from there back to all rows.
    QObject::connect(&metric, &Timeline_Metric::viewChanged, &nominal, &Timeline_Nominal::viewChanged_slot);
    QObject::connect(&nominal, &Timeline_Nominal::viewChanged, &metric, &Timeline_Metric::viewChanged_slot);
    QSignalSpy spy(&nominal, &Timeline_Nominal::viewChanged);
    nominal.row(0)->stringView->setView(Vector2d{20, 40});
    // A count of 1 shows that the range coming back is applied without being announced again;
    // otherwise the ring would not come to rest.
    ASSERT_EQ(spy.count(), 1);
    const BoundingBox2d box = spy.at(0).at(0).value<BoundingBox2d>();
    // A row knows about time only, so x0 and width are replaced while y0 and height keep the
    // values the timeline was built with, 0 and 100.
    EXPECT_EQ((std::vector<double>{box.x0, box.y0, box.width, box.height}), (std::vector<double>{20, 0, 40, 100}));
    EXPECT_EQ(metric.view().x0, 20.0);
    EXPECT_EQ(nominal.row(1)->stringView->view().x, 20.0);
    EXPECT_EQ(nominal.row(1)->stringView->view().y, 40.0);
}

TEST_F(NominalTest, RemovingAPropertyDropsItsRowAndClearForgetsTheKeyFrames)
{
    nominal.addProperty(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("A")));
    nominal.addProperty(InterpolationDescription(QStringLiteral("ENUM"), QStringLiteral("B")));
    addKeyframe(0, nullptr);
    nominal.removeProperty_slot(QStringLiteral("A"));
    ASSERT_EQ(nominal.rowCount(), 1);
    EXPECT_EQ(nominal.row(0)->key(), QStringLiteral("B"));
    // An unknown name is ignored and costs no other row.
    nominal.removeProperty_slot(QStringLiteral("Missing"));
    EXPECT_EQ(nominal.rowCount(), 1);
    nominal.markerPositionChanged_slot(17);
    EXPECT_EQ(nominal.row(0)->mainDot->position, 17.0);
    // Clearing forgets the rows, the key frames and the marker time, but does not delete the key
    // frames: the fixture still owns them and announces their removal afterwards.
    nominal.clear();
    EXPECT_EQ(nominal.rowCount(), 0);
    EXPECT_TRUE(nominal.keyframes.isEmpty());
    EXPECT_EQ(nominal.markerPosition, 0);
}

TEST(NominalRowTest, PaintsTheRedSquareOutlineBesideTheNameColumn)
{
    TL_Nominal_ListItem row(InterpolationDescription(QStringLiteral("STRING"), QStringLiteral("P")), nullptr, nullptr);
    row.resize(500, 40);
    row.setNameWidth(100);
    // The row's own painting, without the name box and ruler over it.
    QImage image(row.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The empty flags also leave out the window background, so pixels the row does not paint stay
    // transparent. An empty region means the whole widget.
    row.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The bounds start inside out, so the first red pixel sets all four. Without any red pixel
    // they stay at 500, 40, -1, -1 and the comparison fails.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 0, 0, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The bounds include their last pixels: 140 to 149 and 10 to 19 make a square of 10 by 10,
    // starting 40 pixels to the right of the name column of 100.
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{140, 10, 149, 19}));
    // An outline: the inside stays transparent.
    EXPECT_EQ(image.pixelColor(145, 15).alpha(), 0);
}

}  // namespace
}  // namespace tessaro
