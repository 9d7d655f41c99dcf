#include "solverrun/inputs/RemoveOverlapOptions.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

TEST(RemoveOverlapOptionsTest, WritesItsBlockInOrderAndReadsItBack)
{
    RemoveOverlapOptions options;
    options.Iterations = 50;
    options.OverlapSVP = 0.5;
    options.AllowRotation = false;
    options.ShiftDistance = 3;
    options.MaximalAngle = 30.0;
    options.UseIsolationDistance = true;
    options.IsolationDistance = 2e-6;
    SettingsMap map;
    options.write(map);
    EXPECT_EQ(map.keys(false),
              QStringList({"RemoveOverlap:Iterations", "RemoveOverlap:OverlapSVP", "RemoveOverlap:SVPUnchanged",
                           "RemoveOverlap:AllowShift", "RemoveOverlap:AllowRotation",
                           "RemoveOverlap:AllowDeformation", "RemoveOverlap:NumberOfShifts",
                           "RemoveOverlap:ShiftDistance", "RemoveOverlap:NumberOfRotations",
                           "RemoveOverlap:MaximalAngle", "RemoveOverlap:UseIsolationDistance",
                           "RemoveOverlap:IsolationDistance"}));
    EXPECT_EQ(map.getString("RemoveOverlap:AllowRotation"), "false");

    RemoveOverlapOptions back;
    back.Iterations = 1;
    back.read(map, 5);
    EXPECT_EQ(back.Iterations, 50);
    EXPECT_DOUBLE_EQ(back.OverlapSVP, 0.5);
    EXPECT_EQ(back.SVPUnchanged, 20);
    EXPECT_TRUE(back.AllowShift);
    EXPECT_FALSE(back.AllowRotation);
    EXPECT_TRUE(back.AllowDeformation);
    EXPECT_EQ(back.NumberOfShifts, 10);
    EXPECT_EQ(back.ShiftDistance, 3);
    EXPECT_EQ(back.NumberOfRotations, 20);
    EXPECT_DOUBLE_EQ(back.MaximalAngle, 30.0);
    EXPECT_TRUE(back.UseIsolationDistance);
    EXPECT_DOUBLE_EQ(back.IsolationDistance, 2e-6);

    // Before "2017" the isolation distance did not exist.
    RemoveOverlapOptions older;
    older.read(map, 4);
    EXPECT_FALSE(older.UseIsolationDistance);
    EXPECT_DOUBLE_EQ(older.IsolationDistance, 0.0);
    EXPECT_EQ(older.Iterations, 50);
}

TEST(RemoveOverlapOptionsTest, ChecksGiveTheFirstFailingRule)
{
    struct Case
    {
        std::function<void(RemoveOverlapOptions&)> change;
        const char* message;  // empty: passes
    };
    const Case cases[] = {
        {[](RemoveOverlapOptions&) {}, ""},
        {[](RemoveOverlapOptions& o) { o.MaximalAngle = 95.0; }, "The 'MaximalAngle' must be in the range from 0.0 to 90.0."},
        {[](RemoveOverlapOptions& o) { o.MaximalAngle = -1.0; }, "The 'MaximalAngle' must be in the range from 0.0 to 90.0."},
        {[](RemoveOverlapOptions& o) { o.MaximalAngle = 95.0; o.AllowDeformation = false; }, ""},
        {[](RemoveOverlapOptions& o) { o.NumberOfShifts = -1; }, "'NumberOfShifts' is not allowed to be negative."},
        {[](RemoveOverlapOptions& o) { o.ShiftDistance = 0; }, "'ShiftDistance' must be positive."},
        {[](RemoveOverlapOptions& o) { o.ShiftDistance = 0; o.AllowShift = false; }, ""},
        {[](RemoveOverlapOptions& o) { o.NumberOfRotations = -2; }, "'NumberOfRotations' is not allowed to be negative."},
        {[](RemoveOverlapOptions& o) { o.NumberOfRotations = -2; o.AllowRotation = false; }, ""},
        {[](RemoveOverlapOptions& o) { o.IsolationDistance = -1e-6; }, ""},
        {[](RemoveOverlapOptions& o) { o.IsolationDistance = -1e-6; o.UseIsolationDistance = true; }, "The 'IsolationDistance' must be positive."},
        {[](RemoveOverlapOptions& o) { o.MaximalAngle = 91.0; o.ShiftDistance = 0; }, "The 'MaximalAngle' must be in the range from 0.0 to 90.0."},
    };
    for (const Case& c : cases) {
        RemoveOverlapOptions options;
        c.change(options);
        QString message = "untouched";
        const bool ok = options.check(message);
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, "untouched");
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, c.message);
        }
    }
}

}  // namespace
}  // namespace tessaro
