/*
 * Checks that the edits of a thread's points survive a round trip through a settings map and that
 * the shift lists can be resized. The lists live in the map's current section, so writing and
 * reading must happen at the same level.
 */
#include "generators/weaves/ThreadPointEdits.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ThreadPointEdits, WritesNoneForEmptyListsAndReadsThemBack)
{
    ThreadPointEdits e;
    e.reset();
    SettingsMap map;
    map.push(QStringLiteral("WarpThread3"));
    e.writeToMap(map);
    // After a reset the shift list still holds a single zero, while the lists of deleted and added
    // points are empty and need the word NONE.
    EXPECT_EQ(map.getString(QStringLiteral("PointShiftZ")), QStringLiteral("0"));
    for (const char* key : {"DeletePoint", "PointAddX", "PointAddY", "PointAddZ"})
        EXPECT_EQ(map.getString(QLatin1String(key)), QStringLiteral("NONE")) << key;
    ThreadPointEdits back;
    // A leftover value, to show that reading NONE clears the list.
    back.addedPointsX = {1.0};
    back.readFromMap(map);
    EXPECT_EQ(back, e);

    e.pointShiftY = {0.5, -2.5e-6};
    e.deletedPoints = {4, 1};
    e.addedPointsX = {1e-3};
    e.addedPointsY = {2e-3};
    e.addedPointsZ = {3e-3};
    e.writeToMap(map);
    back.readFromMap(map);
    EXPECT_EQ(back, e);
    // Leaves the thread's section, so the keys are no longer found.
    map.pop(1);
    // A missing key empties its list.
    back.readFromMap(map);
    EXPECT_TRUE(back.pointShiftX.empty());
    EXPECT_TRUE(back.deletedPoints.empty());
}

TEST(ThreadPointEdits, ResizeShiftsKeepsValues)
{
    ThreadPointEdits e;
    e.pointShiftX = {1.0, 2.0};
    e.pointShiftY = {3.0};
    e.resizeShifts(3);
    // Values in front are kept and new places are filled with zeros.
    EXPECT_EQ(e.pointShiftX, (std::vector<double>{1.0, 2.0, 0.0}));
    EXPECT_EQ(e.pointShiftY, (std::vector<double>{3.0, 0.0, 0.0}));
    EXPECT_EQ(e.pointShiftZ, (std::vector<double>{0.0, 0.0, 0.0}));
    e.resizeShifts(0);
    EXPECT_TRUE(e.pointShiftX.empty() && e.pointShiftY.empty() && e.pointShiftZ.empty());
}

}  // namespace
}  // namespace tessaro
