/*
 * Checks how numeric properties are sampled at key frames, interpolated between them and written
 * back into a settings map. Adding a key frame gives each property a point whose value comes from
 * the key frame's content, and adding a property gives it a point at each key frame already there.
 * Points are kept in time order, so an index means the n-th key frame in time and not the n-th one
 * added. The plot elements behind the points are requested through signals, which the fixture has
 * to answer before the first key frame arrives.
 */
#include "view/video/PropertyManager.h"

#include "view/video/Keyframe.h"

#include "core/settings/SettingsMap.h"
#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// Stands in for the metric timeline: hands out hidden dots and lines and
// keeps the key-frame markers with their ruler dots.
class PropertyManagerTest : public testing::Test
{
protected:
    PropertyManagerTest()
    {
        // The signal passes a reference to a pointer and the slot answers by filling it in. That
        // needs a direct call, as the manager goes on with the pointer as soon as the emission
        // returns.
        QObject::connect(&manager, &PropertyManager::getNewDot, [this](View2D_Dot*& dot) {
            dot = new View2D_Dot(Vector2d{});
            dot->shown = false;
            ++dots;
        });
        QObject::connect(&manager, &PropertyManager::getNewLine, [](View2D_Line*& line) {
            line = new View2D_Line(Vector2d{}, Vector2d{});
            line->shown = false;
        });
    }

    ~PropertyManagerTest() override
    {
        // The manager lets go of the key frames first, while they, their ruler dots and their
        // lines still exist. The lines are raw pointers made in addKeyframe(), so they are deleted
        // here; the dots and key frames go with their vectors.
        manager.clear();
        for (auto& keyframe : keyframes)
            delete keyframe->line;
    }

    Keyframe* addKeyframe(int time, SettingsMap* content = nullptr)
    {
        rulerDots.push_back(std::make_unique<View1D_Dot>(0.0));
        auto* line = new View2D_Line(Vector2d{}, Vector2d{});
        keyframes.push_back(std::make_unique<Keyframe>(rulerDots.back().get(), line, time, BoundingBox2d{0, 0, 100, 100}));
        Keyframe* keyframe = keyframes.back().get();
        // The content is lent for this one call. Resetting it right after shows that the values
        // are taken over inside addKeyframe(), so a caller may drop its map once the call is back.
        keyframe->content = content;
        manager.addKeyframe(keyframe);
        keyframe->content = nullptr;
        return keyframe;
    }

    void add(const char* descriptor, const char* name)
    {
        manager.addProperty(InterpolationDescription(QString::fromLatin1(descriptor), QString::fromLatin1(name)));
    }

    static std::unique_ptr<SettingsMap> state(double hdg)
    {
        auto map = std::make_unique<SettingsMap>();
        // The path holds two levels, which is why pop(2) is needed to return to the top.
        // Properties are named without the first level: this entry is read as Camera:HDG.
        map->push("RendererData:Camera");
        map->put("HDG", hdg);
        map->put("Position", std::vector<double>{1.5, 2.5});
        map->pop(2);
        return map;
    }

    PropertyManager manager;
    std::vector<std::unique_ptr<View1D_Dot>> rulerDots;
    std::vector<std::unique_ptr<Keyframe>> keyframes;
    int dots = 0;
};

TEST_F(PropertyManagerTest, ValueIsFlatOutsideAndLinearBetweenKeyFrames)
{
    add("DOUBLE", "Camera:HDG");
    ASSERT_EQ(manager.properties.size(), 1);
    Property* hdg = manager.properties.value("Camera:HDG");
    EXPECT_EQ(hdg->valueAt(3.0), 0.0);  // no points yet

    const auto a = state(1.0);
    const auto b = state(5.0);
    const auto c = state(-3.0);
    // The key frames arrive as 20, 10, 40, so the checks below hold only if the points are sorted
    // by time.
    addKeyframe(20, b.get());
    addKeyframe(10, a.get());
    addKeyframe(40, c.get());
    // The values are 1 at 10, 5 at 20 and -3 at 40. At 15 that gives 1 + 4 * 5/10 = 3, at 35 it
    // gives 5 - 8 * 15/20 = -1, and 5 and 99 take the value of the nearest end.
    const std::pair<double, double> cases[] = {{5, 1}, {10, 1}, {15, 3}, {20, 5}, {30, 1}, {35, -1}, {40, -3}, {99, -3}};
    for (const auto& [t, v] : cases)
        EXPECT_DOUBLE_EQ(hdg->valueAt(t), v) << t;
    EXPECT_EQ(hdg->points.size(), 3);
    EXPECT_DOUBLE_EQ(manager.keyframeValue("Camera:HDG", 0), 1.0);  // time order
    EXPECT_DOUBLE_EQ(manager.keyframeValue("Camera:HDG", 2), -3.0);
    EXPECT_EQ(manager.keyframeValue("Camera:ATT", 0), 0.0);

    // Index 1 is the key frame at 20, so the middle of 10 and 20 becomes (1 + 9) / 2 = 5.
    manager.setKeyframeValue("Camera:HDG", 1, "9");
    EXPECT_DOUBLE_EQ(hdg->valueAt(15), 5.0);
    manager.setKeyframeValue("Camera:ATT", 1, "9");  // no such property: ignored

    // Dots are dragged vertically only, 7 pixels wide.
    const View2D_Dot* dot = hdg->points[1]->dot;
    EXPECT_TRUE(dot->clampX);
    EXPECT_FALSE(dot->clampY);
    EXPECT_EQ(dot->bounds.x0, 20.0);
    EXPECT_EQ(dot->sizeMode, 0);
    EXPECT_EQ(dot->size, 7.0);
}

TEST_F(PropertyManagerTest, ComponentsWriteOneVectorKey)
{
    add("DOUBLE;3", "Camera:Transpose");
    add("INT;2", "Raycast:ClippingX");
    add("INT", "Isosurface:Isovalue");
    // A component count splits a property into one entry per component, named with ::0, ::1 and so
    // on: 3 + 2 + 1 = 6.
    ASSERT_EQ(manager.properties.size(), 6);
    addKeyframe(0);
    manager.setKeyframeValue("Camera:Transpose::0", 0, "0.25");
    manager.setKeyframeValue("Camera:Transpose::1", 0, "-1");
    manager.setKeyframeValue("Camera:Transpose::2", 0, "4");
    manager.setKeyframeValue("Raycast:ClippingX::1", 0, "2.7");
    manager.setKeyframeValue("Isosurface:Isovalue", 0, "-2.7");

    SettingsMap map;
    // Time 10 lies after the only key frame at 0, so its values hold. Components meet again under
    // the name without the suffix. INT values are cut toward zero, 2.7 to 2 and -2.7 to -2, and
    // ClippingX::0, which was never set, writes 0.
    manager.writeValues(&map, 10.0);
    EXPECT_EQ(map.getDoubleVector("Camera:Transpose"), (std::vector<double>{0.25, -1, 4}));
    EXPECT_EQ(map.getDoubleVector("Raycast:ClippingX"), (std::vector<double>{0, 2}));
    EXPECT_EQ(map.getInt("Isosurface:Isovalue"), -2);

    // One component alone is padded in front.
    SettingsMap single;
    // Writing component 2 into an empty map has to make the vector three long first, so the two
    // elements before it become 0. Components can therefore be written without the earlier ones
    // being there.
    manager.properties.value("Camera:Transpose::2")->writeValue(single, 0.0);
    EXPECT_EQ(single.getDoubleVector("Camera:Transpose"), (std::vector<double>{0, 0, 4}));
}

TEST_F(PropertyManagerTest, OnlyInterpolatedNumbersBecomeProperties)
{
    add("DOUBLE;NotInterpolate", "STL:Transparency");
    add("BOOL", "StructureShown");
    add("STRING", "LIC:Velocity");
    EXPECT_TRUE(manager.properties.isEmpty());

    for (const char* axis : {"Camera:LocalRotationX", "Camera:LocalRotationY", "Camera:LocalRotationZ"})
        add("DOUBLE;", axis);
    add("DOUBLE", "Camera:HDG");
    addKeyframe(0);
    // No property has exactly this name; the one call takes away all three axes and leaves
    // Camera:HDG alone.
    manager.removeProperty_slot("Camera:LocalRotation");
    EXPECT_EQ(manager.properties.keys(), (QStringList{"Camera:HDG"}));
}

TEST_F(PropertyManagerTest, LatePropertyTakesTheCurrentStateAtExistingKeyFrames)
{
    for (int t : {0, 30, 90})
        addKeyframe(t);
    // Intervals are the gaps between neighbours: 0, 30, 90 give 30 and 60, one fewer than there
    // are key frames.
    EXPECT_EQ(manager.keyframeIntervals(), (QList<int>{30, 60}));

    add("DOUBLE", "Camera:HDG");
    Property* hdg = manager.properties.value("Camera:HDG");
    ASSERT_EQ(hdg->points.size(), 3);
    // Without a current state the points of a late property start at 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hdg->keyframeValue(i), 0.0);

    // release() ends the unique_ptr's hold on the map. Passing get() of this temporary would leave
    // the manager with a map that is destroyed at the end of the statement.
    manager.setCurrentState(state(45.0).release());
    add("DOUBLE;2", "Camera:Position");
    EXPECT_EQ(manager.properties.value("Camera:Position::0")->keyframeValue(2), 1.5);
    EXPECT_EQ(manager.properties.value("Camera:Position::1")->keyframeValue(0), 2.5);
    manager.setCurrentState(nullptr);
}

TEST_F(PropertyManagerTest, KeyFrameMovesRelinkLinesAndRemovalDropsPoints)
{
    add("DOUBLE", "Camera:HDG");
    Property* hdg = manager.properties.value("Camera:HDG");
    Keyframe* first = addKeyframe(0);
    Keyframe* second = addKeyframe(20);
    Keyframe* third = addKeyframe(40);
    for (int i = 0; i < 3; ++i)
        hdg->setKeyframeValue(i, QString::number(i + 1));
    manager.selected("Camera:HDG", Qt::red);
    EXPECT_TRUE(hdg->isVisible());

    // The values 1, 2, 3 stood at 0, 20, 40. After the move the order is 2 at 20, 1 at 30, 3 at
    // 40: a point takes its value along and changes its index.
    first->setTime(30);  // now between the others
    ASSERT_EQ(hdg->points[0]->keyframe, second);
    EXPECT_EQ(hdg->points[1]->keyframe, first);
    EXPECT_DOUBLE_EQ(hdg->valueAt(25), 1.5);  // 2 at 20, 1 at 30
    // A point's line comes from the point before it, so the first in time has nothing to draw. The
    // move to 30 therefore hides the line of the key frame at 20 and shows the one of the moved
    // key frame, starting at 20.
    EXPECT_FALSE(hdg->points[0]->line->shown);
    EXPECT_TRUE(hdg->points[1]->line->shown);
    EXPECT_EQ(hdg->points[1]->line->p1.x, 20.0);
    EXPECT_EQ(hdg->points[2]->line->p1.x, 30.0);
    EXPECT_EQ(hdg->points[2]->dot->color, QColor(Qt::red));
    manager.deselected("Camera:HDG");
    // Selecting again must not simply show every line; the first point's line stays hidden.
    manager.selected("Camera:HDG", Qt::blue);
    EXPECT_FALSE(hdg->points[0]->line->shown);
    EXPECT_TRUE(hdg->points[2]->line->shown);

    QSignalSpy disposed(hdg->points[2]->dot, &View2D_Dot::disposeMe);
    // Removing the key frame at 40 leaves 20 and 30, one interval of 10, and the value 1 from 30
    // onwards.
    emit third->removeMe();
    EXPECT_EQ(disposed.count(), 1);
    EXPECT_EQ(hdg->points.size(), 2);
    EXPECT_EQ(manager.keyframes.size(), 2);
    EXPECT_EQ(manager.keyframeIntervals(), (QList<int>{10}));
    EXPECT_DOUBLE_EQ(hdg->valueAt(99), 1.0);
}

TEST_F(PropertyManagerTest, RightClickNamesThePropertyAndMissingValuesAreZero)
{
    add("DOUBLE;3", "Camera:Position");  // the state holds only two elements
    add("DOUBLE", "Camera:ATT");         // not in the state at all
    Property* empty = manager.properties.value("Camera:ATT");
    SettingsMap none;
    // A property without points still writes its key, with the value 0.
    empty->writeValue(none, 5.0);
    EXPECT_EQ(none.getDouble("Camera:ATT"), 0.0);

    const auto full = state(10.0);
    addKeyframe(0, full.get());
    // The state's Position is {1.5, 2.5}: component 1 finds 2.5, component 2 lies past the end and
    // falls back to 0, as does a key that is missing altogether.
    EXPECT_EQ(manager.keyframeValue("Camera:Position::1", 0), 2.5);
    EXPECT_EQ(manager.keyframeValue("Camera:Position::2", 0), 0.0);
    EXPECT_EQ(manager.keyframeValue("Camera:ATT", 0), 0.0);

    QSignalSpy menu(&manager, &PropertyManager::OpenContextMenu);
    Property* second = manager.properties.value("Camera:Position::1");
    // The dot knows only where it was clicked; the manager adds the property the dot belongs to,
    // here the component ::1.
    emit second->points[0]->dot->rightClick(QPoint(3, 4));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu[0][0].toPoint(), QPoint(3, 4));
    EXPECT_EQ(menu[0][1].value<Property*>(), second);
}

TEST_F(PropertyManagerTest, ConstraintAndIntegerSnapReachTheDots)
{
    // The constraint turns on vertical clamping, with the lower limit in y0 and the range in
    // height, 100 - 0. INT is what makes the dot snap.
    add("INT;Constraint(0,100)", "Raycast:Isovalue");
    addKeyframe(5);
    const View2D_Dot* dot = manager.properties.value("Raycast:Isovalue")->points[0]->dot;
    EXPECT_TRUE(dot->snap);
    EXPECT_TRUE(dot->clampY);
    EXPECT_EQ(dot->bounds.y0, 0.0);
    EXPECT_EQ(dot->bounds.height, 100.0);
}

}  // namespace
}  // namespace tessaro
