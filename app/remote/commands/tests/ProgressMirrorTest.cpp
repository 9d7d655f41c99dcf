#include "app/remote/commands/ProgressMirror.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

QString status(const QString& descriptions, const QString& totals, const QString& currents)
{
    SettingsMap map;
    map.put(QStringLiteral("Progress:Description"), descriptions, QStringLiteral("String"));
    map.put(QStringLiteral("Progress:totalValue"), totals);
    map.put(QStringLiteral("Progress:currentValue"), currents);
    return map.toText(true, false);
}

struct Level
{
    QString title;
    std::int64_t total;
    std::int64_t current;
    bool marked;  // carries the chart point the test put there: never reopened
    bool operator==(const Level&) const = default;
};

std::vector<Level> levels()
{
    std::vector<Level> result;
    const ProgressData& progress = ProgressData::instance();
    for (int i = 0; i < progress.levelCount(); ++i) {
        const ProgressLevel l = progress.level(i);
        result.push_back({l.title, l.total, l.current, !l.chartPoints.empty()});
    }
    return result;
}

// Marks the innermost level; a level closed and opened again loses it.
void markInnermost()
{
    ProgressData& progress = ProgressData::instance();
    progress.setValue(progress.level(progress.levelCount() - 1).current, "x", 1.0, "y", 1.0);
}

TEST(ProgressMirrorTest, FollowsThePeerLevelsAndTouchesOnlyWhatChanged)
{
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Local"), 2);
    {
        ProgressMirror mirror;
        EXPECT_EQ(mirror.base(), 1);
        mirror.update(status("Remote Macro...", "3", "1"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false}, {"Remote Macro...", 3, 1, false}}));
        markInnermost();

        // Unchanged: nothing is closed or reopened.
        mirror.update(status("Remote Macro...", "3", "1"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false}, {"Remote Macro...", 3, 1, true}}));

        // An inner level opens: exactly one is added.
        mirror.update(status("Remote Macro...,Meshing", "3,10", "1,4"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false},
                                                {"Remote Macro...", 3, 1, true},
                                                {"Meshing", 10, 4, false}}));
        markInnermost();

        // The inner value moves on: only the inner level is renewed.
        mirror.update(status("Remote Macro...,Meshing", "3,10", "1,6"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false},
                                                {"Remote Macro...", 3, 1, true},
                                                {"Meshing", 10, 6, false}}));

        // The inner level closes on the peer: it closes here too.
        mirror.update(status("Remote Macro...", "3", "1"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false}, {"Remote Macro...", 3, 1, true}}));

        // The outer level changes its description: everything is rebuilt.
        mirror.update(status("Other macro,Solving", "5,2", "2,1"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false},
                                                {"Other macro", 5, 2, false},
                                                {"Solving", 2, 1, false}}));

        // Numbers missing from the lists count as 0 (the record keeps 1 as
        // the least total).
        mirror.update(status("Other macro,Solving,Third", "5,2", "2,1"));
        ASSERT_EQ(levels().size(), 4u);
        EXPECT_EQ(levels()[3], (Level{"Third", 1, 0, false}));

        // No description: all mirrored levels go.
        mirror.update(status("", "NONE", "NONE"));
        EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false}}));

        mirror.update(status("Remote Macro...", "3", "1"));
        EXPECT_EQ(levels().size(), 2u);
    }
    // The mirror's end closes what it opened, and only that.
    EXPECT_EQ(levels(), (std::vector<Level>{{"Local", 2, 0, false}}));
    EXPECT_FALSE(ProgressData::signalsSuppressed());
    progress.pop();
}

}  // namespace
}  // namespace tessaro
