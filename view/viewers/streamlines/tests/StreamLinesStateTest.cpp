#include "view/viewers/streamlines/StreamLinesState.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// Saved view states and the video export's streamlet movie address these
// keys by text, so each name and default is checked as written.
TEST(StreamLinesStateTest, WritesItsKeysWithTheirDefaultsInOrder)
{
    StreamLinesState state;
    EXPECT_TRUE(state.isShown());
    SettingsMap map;
    state.write(map);
    const QStringList keys = map.keys(false);
    // The own variables follow the inherited ones, in this order.
    const QStringList own = {"Periodicity",   "ColorField",        "Velocity",        "Color",
                             "UseStreamlets", "CurrentFrame",      "StreamletsPerLine", "StreamletLength",
                             "StreamletFrames", "StreamletScaleToVelocity", "MinimalVelocity"};
    ASSERT_GE(keys.size(), own.size());
    EXPECT_EQ(keys.mid(keys.size() - own.size()).join(QLatin1Char(' ')).toStdString(),
              ("Streamline:" + own.join(QStringLiteral(" Streamline:"))).toStdString());
    EXPECT_TRUE(keys.contains(QStringLiteral("StreamlineShown")));
    EXPECT_TRUE(keys.contains(QStringLiteral("Streamline:Spacing")));

    const struct
    {
        const char* key;
        const char* value;
    } defaults[] = {
        {"Streamline:Spacing", "3,3,3"},         {"Streamline:Periodicity", "true"},
        {"Streamline:Color", "0,0,0"},           {"Streamline:UseStreamlets", "false"},
        {"Streamline:CurrentFrame", "0"},        {"Streamline:StreamletsPerLine", "2"},
        {"Streamline:StreamletLength", "0.25"},  {"Streamline:StreamletFrames", "100"},
        {"Streamline:StreamletScaleToVelocity", "false"}, {"Streamline:MinimalVelocity", "0"},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(map.getString(QString::fromLatin1(d.key)).toStdString(), d.value) << d.key;

    // Read back by key into a second state.
    map.put(QStringLiteral("Streamline:StreamletFrames"), 40);
    map.put(QStringLiteral("Streamline:StreamletScaleToVelocity"), true);
    map.put(QStringLiteral("Streamline:MinimalVelocity"), 0.5);
    StreamLinesState other;
    other.read(map, 5);
    EXPECT_EQ(other.streamletFrames.value(), 40);
    EXPECT_TRUE(other.streamletScaleToVelocity.value());
    EXPECT_DOUBLE_EQ(other.minimalVelocity.value(), 0.5);
}

// The seed spacing follows every new structure: a tenth of each voxel
// count, at least 1.
TEST(StreamLinesStateTest, SpacingFollowsTheStructure)
{
    StreamLinesState state;
    auto vg = std::make_unique<VG>();
    vg->resize(25, 5, 100);
    TS::instance().setVG(std::move(vg), 1e-6);
    EXPECT_EQ(state.spacing.value(), (std::vector<int>{2, 1, 10}));
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
