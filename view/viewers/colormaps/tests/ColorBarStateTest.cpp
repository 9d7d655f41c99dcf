#include "view/viewers/colormaps/ColorBarState.h"
#include "view/viewers/colormaps/MaterialLegendState.h"

#include "core/results/Release.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

QStringList written(VarBase& state)
{
    SettingsMap map;
    state.write(map);
    QStringList lines;
    for (const QString& key : map.keys(false))
        lines << key + QLatin1Char('=') + map.getString(key);
    return lines;
}

TEST(ColorBarStateTest, KindsWriteTheirKeysAndDefaults)
{
    const QStringList common = {"ColorBarShown=true", "ColorBar:Color=0,0,0", "ColorBar:Align=3",
                                "ColorBar:TextSize=12"};
    ColorBarState bar2D(2);
    ColorBarState bar3D(3);
    const QStringList keys2D = written(bar2D);
    const QStringList keys3D = written(bar3D);
    ASSERT_EQ(keys2D.size(), 6);
    ASSERT_EQ(keys3D.size(), 5);
    EXPECT_EQ(keys2D.mid(0, 4), common);
    EXPECT_EQ(keys3D.mid(0, 4), common);
    EXPECT_TRUE(keys2D[4].startsWith(QLatin1String("ColorBar:Stretch=0.4")));
    EXPECT_EQ(keys2D[5], QStringLiteral("ColorBar:Background=128,128,128"));
    EXPECT_FLOAT_EQ(bar3D.stretch.value(), 0.4f);

    MaterialLegendState legend(2);
    legend.shown().set(false);
    EXPECT_EQ(written(legend), QStringList{"MaterialLegendShown=false"});
    writeAllViewKeys = true;
    legend.shown().set(true);
    EXPECT_EQ(written(legend), QStringList{"MaterialLegendShown=true"});
    writeAllViewKeys = false;
}

TEST(ColorBarStateTest, RangeChecksNameTheKeyAndTheBounds)
{
    ColorBarState bar(2);
    struct Case
    {
        std::function<void()> spoil;
        QString message;
    };
    const std::vector<Case> cases = {
        {[&] { bar.stretch.set(1.5f); }, "Stretch = 1.5 but must be between 0 and 1!"},
        {[&] { bar.align.set(4); }, "Align = 4 but must be between 0 and 3!"},
        {[&] { bar.textSize.set(2); }, "TextSize = 2 but must be between 3 and 20!"},
        {[&] { bar.textSize.set(21); }, "TextSize = 21 but must be between 3 and 20!"},
    };
    for (const Case& c : cases) {
        ColorBarState fresh(2);
        bar.assign(fresh);
        QString message;
        EXPECT_TRUE(bar.checkParameters(message)) << message.toStdString();
        c.spoil();
        EXPECT_FALSE(bar.checkParameters(message));
        EXPECT_EQ(message, c.message);
    }
    // The colours carry no check: the bar clamps them where it draws.
    QString message;
    bar.assign(ColorBarState(2));
    bar.color.set(std::vector<int>{0, 256, 0});
    bar.background.set(std::vector<int>{-1, 0, 0});
    EXPECT_TRUE(bar.checkParameters(message)) << message.toStdString();
    // A hidden bar passes.
    bar.align.set(4);
    bar.shown().set(false);
    EXPECT_TRUE(bar.checkParameters(message));
}

TEST(ColorBarStateTest, ReadFollowsTheRelease)
{
    SettingsMap map;
    map.put(QStringLiteral("ColorBarShown"), true);
    map.put(QStringLiteral("ColorBar:Align"), 0);
    map.put(QStringLiteral("ColorBar:TextSize"), 15);
    map.put(QStringLiteral("ColorBar:Stretch"), 0.75);
    map.put(QStringLiteral("ColorBar:Background"), QStringLiteral("1,2,3"));
    map.put(QStringLiteral("MaterialLegendShown"), false);

    ColorBarState bar(2);
    bar.read(map, Release2017);
    EXPECT_EQ(bar.align.value(), 0);
    EXPECT_EQ(bar.textSize.value(), 15);
    EXPECT_FLOAT_EQ(bar.stretch.value(), 0.75f);
    EXPECT_EQ(bar.background.value(), (std::vector<int>{1, 2, 3}));
    // Old maps keep only the flag; the rest takes the settings of that time.
    bar.read(map, Release2014);
    EXPECT_EQ(bar.align.value(), 1);
    EXPECT_EQ(bar.textSize.value(), 10);
    EXPECT_EQ(bar.background.value(), (std::vector<int>{128, 128, 128}));

    // The 3D bar has no background key and ignores one in the map.
    ColorBarState bar3D(3);
    bar3D.read(map, Release2017);
    EXPECT_EQ(bar3D.background.value(), (std::vector<int>{128, 128, 128}));

    MaterialLegendState legend(3);
    legend.read(map, Release2014);
    EXPECT_TRUE(legend.isShown());
    legend.read(map, Release2015);
    EXPECT_FALSE(legend.isShown());
}

TEST(ColorBarStateTest, ClonesKeepKindAndValues)
{
    ColorBarState bar(2);
    bar.background.set(std::vector<int>{9, 8, 7});
    bar.stretch.set(0.9f);
    std::unique_ptr<VarBase> copy(bar.clone());
    auto* same = dynamic_cast<ColorBarState*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->kind(), 2);
    EXPECT_EQ(written(*same), written(bar));

    MaterialLegendState legend(3);
    legend.shown().set(false);
    std::unique_ptr<VarBase> legendCopy(legend.clone());
    auto* legendSame = dynamic_cast<MaterialLegendState*>(legendCopy.get());
    ASSERT_NE(legendSame, nullptr);
    EXPECT_EQ(legendSame->dimension(), 3);
    EXPECT_FALSE(legendSame->isShown());
}

}  // namespace
}  // namespace tessaro
