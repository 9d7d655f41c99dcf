/*
 * Exercises the overlay state groups without a window: what they write to a SettingsMap, how they
 * read one back for a given release, how their checks report a bad value and how clip ranges
 * follow the structure held by TS. Later tests take a single VarCondRange apart and draw Logo2D
 * into images to compare pixels. Many expectations are whole key=value lists, so a renamed key,
 * another default or another writing order fails here. The fixture's tests share the structure and
 * writeAllViewKeys, which it resets after each of them.
 */
#include "view/overlays/ArrowRendererState.h"
#include "view/overlays/ClipVars.h"
#include "view/overlays/DimBox3DState.h"
#include "view/overlays/DrawableBoundingBoxState.h"
#include "view/overlays/LogoState.h"
#include "view/overlays/MaterialColorsVar.h"
#include "view/overlays/VGRangeCheck.h"
#include "view/overlays/VarCondRange.h"
#include "view/state/ColorOptions.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

// "key=value" in writing order.
QStringList flat(SettingsMap& map)
{
    QStringList lines;
    for (const QString& key : map.keys(false))
        lines << key + QLatin1Char('=') + map.getString(key);
    return lines;
}

// Uses a fresh map per call, so the list holds just what this state wrote and two states can be
// compared by their lists.
QStringList written(VarBase& state)
{
    SettingsMap map;
    state.write(map);
    return flat(map);
}

class OverlayStatesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The structure and the flag below are global. A structure left behind would change the
        // clip defaults that the next test expects, and a flag left on would make hidden groups
        // write their members.
        TS::instance().deleteVG();
        writeAllViewKeys = false;
    }
    // Replaces the current structure. Groups that already exist adapt to the new size without
    // being told by the test, which is why several tests call this after building them.
    static void makeStructure(int nx, int ny, int nz)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
};

TEST_F(OverlayStatesTest, GroupsWriteTheirKeysAndDefaultsInOrder)
{
    struct Case
    {
        // A factory rather than an object, because the states differ in type and are built one at
        // a time inside the loop.
        std::function<RenderVars*()> make;
        QStringList keys;
    };
    // These defaults hold with no structure loaded, which is why the clip pairs are 0,0.
    const QStringList arrowMembers = {
        "Spacing=3,3,3", "UseClippingX=true", "ClippingX=0,0", "UseClippingY=true", "ClippingY=0,0",
        "UseClippingZ=true", "ClippingZ=0,0", "UseDistance=false", "MinDist=0", "MaxDist=5", "Color=0,0,0",
        "MaxLength=3", "ColorField=", "LengthField=", "Direction=", "MaterialIDs=0"};
    // The shown flag joins its suffix straight to the group name, while members follow a colon:
    // ArrowRendererShown, but ArrowRenderer:Spacing.
    QStringList arrow = {"ArrowRendererShown=true"};
    for (const QString& member : arrowMembers)
        arrow << QStringLiteral("ArrowRenderer:") + member;
    const std::vector<Case> cases = {
        {[] { return new ArrowRendererState(QStringLiteral("ArrowRenderer"), 2, 3); }, arrow},
        {[] { return new DrawableBoundingBoxState; },
         {"BoundingBoxShown=true", "BoundingBox:Thickness=0", "BoundingBox:Color=0,0,0"}},
        {[] { return new DimBox2DState; }, {"DimBox2DShown=true", "DimBox2D:Simple=false", "DimBox2D:Align=0"}},
        {[] { return new DimBox3DState; },
         {"DimBox3DShown=true", "DimBox3D:Simple=false", "DimBox3D:Align=0", "DimBox3D:Resolution=0",
          "DimBox3D:Orientation=0", "DimBox3D:Axes=0"}},
        {[] { return new LogoState; }, {"LogoShown=true", "Logo:Align=0"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RenderVars> state(c.make());
        // Has to be read before the flag is forced on in the next step, as it is compared at the
        // end of the loop body.
        const bool startsShown = state->isShown();
        state->shown().set(true);
        EXPECT_EQ(written(*state), c.keys);
        // Hidden, only the flag is written unless all keys are asked for.
        state->shown().set(false);
        EXPECT_EQ(written(*state).size(), 1) << c.keys.front().toStdString();
        writeAllViewKeys = true;
        EXPECT_EQ(written(*state).size(), c.keys.size());
        writeAllViewKeys = false;
        // Arrows start hidden and the other groups start shown; the first key tells them apart.
        EXPECT_EQ(startsShown, !c.keys.front().startsWith(QLatin1String("Arrow")));
    }
}

TEST_F(OverlayStatesTest, RangeChecksNameTheKeyAndTheBounds)
{
    DimBox2DState dimBox2D;
    DimBox3DState dimBox3D;
    LogoState logo;
    ArrowRendererState arrows(QStringLiteral("ArrowRenderer"), 3, 3);
    // Arrows start hidden, and a hidden group passes its checks, so the clip case would never fail
    // without this.
    arrows.shown().set(true);
    struct Case
    {
        VarBase* group;
        std::function<void()> spoil;
        // Chooses which check has to fail: true for checkPreconditions, which compares with the
        // structure, false for checkParameters, whose bounds here are fixed numbers.
        bool condition;
        QString message;
    };
    makeStructure(100, 10, 10);
    const std::vector<Case> cases = {
        {&dimBox2D, [&] { dimBox2D.align.set(4); }, false, "Align = 4 but must be between 0 and 3!"},
        {&dimBox3D, [&] { dimBox3D.align.set(-1); }, false, "Align = -1 but must be between 0 and 3!"},
        {&logo, [&] { logo.align.set(5); }, false, "Align = 5 but must be between 0 and 3!"},
        {&arrows, [&] { arrows.clipping[0].set(0, 120); }, true,
         "ClippingX:right = 120 but must be between 0 and 100!"},
    };
    for (const Case& c : cases) {
        QString message;
        // Both checks pass before the value is spoiled, so the failure that follows comes from
        // that one change.
        EXPECT_TRUE(c.group->checkParameters(message) && c.group->checkPreconditions(message)) << message.toStdString();
        c.spoil();
        EXPECT_FALSE(c.condition ? c.group->checkPreconditions(message) : c.group->checkParameters(message));
        EXPECT_EQ(message, c.message);
    }
    // A switched-off range and a hidden group pass whatever they hold.
    QString message;
    arrows.clipping[0].set(false);
    EXPECT_TRUE(arrows.checkPreconditions(message));
    // Puts the range of 0 to 120 back in force, so that the next pass is owed to the hidden flag
    // alone.
    arrows.clipping[0].set(true);
    arrows.shown().set(false);
    EXPECT_TRUE(arrows.checkPreconditions(message));
}

// The structure check holds its minimum and axis; bound to a reference it
// follows the axis it refers to.
TEST_F(OverlayStatesTest, StructureRangeCheckHoldsItsMinimumAndAxis)
{
    makeStructure(100, 20, 7);
    // Minimum 2 on axis 1, whose size is 20, allows 2 to 20. The upper bound is included: 20
    // passes and 1 fails.
    const VGRangeCheck<int> onY(2, 1);
    EXPECT_EQ(onY.min, 2);
    EXPECT_EQ(onY.axis, 1);
    QString message;
    EXPECT_TRUE(onY(QStringLiteral("A"), 20, message));
    EXPECT_FALSE(onY(QStringLiteral("A"), 1, message));
    EXPECT_EQ(message, "A = 1 but must be between 2 and 20!");
    int direction = 0;
    // With a reference as template argument the check reads the variable at each call, so
    // direction must outlive it. Moving from axis 0 to axis 2 lowers the bound from 100 to 7, and
    // 50 no longer passes.
    const VGRangeCheck<const int&> following(1, direction);
    EXPECT_TRUE(following(QStringLiteral("Slice"), 50, message));
    direction = 2;
    EXPECT_FALSE(following(QStringLiteral("Slice"), 50, message));
    EXPECT_EQ(message, "Slice = 50 but must be between 1 and 7!");
}

// Only the user scheme shows the user colours, so only it checks them.
TEST_F(OverlayStatesTest, UserColoursAreRangeCheckedUnderTheUserSchemeOnly)
{
    MaterialColorsVar colours;
    QString message;
    EXPECT_TRUE(colours.checkParameters(message));
    // The message names the entry with two digits and the component from zero, so 300 is reported
    // as Material03RGB[1].
    colours.colors().userColors[3] = {10, 300, 0};
    EXPECT_FALSE(colours.checkParameters(message));
    EXPECT_EQ(message, "Material03RGB[1] = 300 but must be between 0 and 255!");
    colours.colors().setScheme(QStringLiteral("BLACK_AND_WHITE"));
    ASSERT_NE(colours.colors().schemeIndex(), TSColors::UserDefined);
    // The text of the failed check is still in here; clearing it shows that a passing check writes
    // nothing.
    message.clear();
    EXPECT_TRUE(colours.checkParameters(message));
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(OverlayStatesTest, ClipRangesFollowTheStructureAndReadPercentages)
{
    makeStructure(40, 20, 10);
    ArrowRendererState arrows(QStringLiteral("ArrowRenderer"), 2, 3);
    // The second structure arrives after the group was built, so the limits below come from
    // following it, not from the constructor.
    makeStructure(50, 30, 8);
    EXPECT_EQ(arrows.clipping[0].max(), 50);
    EXPECT_EQ(arrows.clipping[2].hi(), 8);
    // Spacing stays: arrows do not follow the structure with it.
    EXPECT_EQ(arrows.spacing.value(), (std::vector<int>{3, 3, 3}));

    SettingsMap map;
    map.put(QStringLiteral("ArrowRendererShown"), true);
    map.put(QStringLiteral("ArrowRenderer:UseClippingX"), true);
    // The unit makes these percentages of the axis size: 10 and 50 percent of 50 voxels give 5 and
    // 25.
    map.put(QStringLiteral("ArrowRenderer:ClippingX"), QStringLiteral("10,50"), QStringLiteral("%"));
    map.put(QStringLiteral("ArrowRenderer:UseClippingY"), false);
    map.put(QStringLiteral("ArrowRenderer:ClippingY"), QStringLiteral("1,2"));
    map.put(QStringLiteral("ArrowRenderer:UseClippingZ"), true);
    // Three numbers do not form a pair, so Z keeps the 0 to 8 it took from the structure.
    map.put(QStringLiteral("ArrowRenderer:ClippingZ"), QStringLiteral("1,2,3"));
    arrows.read(map, Release2017);
    EXPECT_EQ(arrows.lower(0), 5);
    EXPECT_EQ(arrows.upper(0), 25);
    // Switched off, the limits are in force and no pair is written.
    EXPECT_EQ(arrows.lower(1), 0);
    EXPECT_EQ(arrows.upper(1), 30);
    const QStringList keys = written(arrows);
    EXPECT_TRUE(keys.contains(QStringLiteral("ArrowRenderer:UseClippingY=false")));
    // The leading space ties the match to the start of an entry in the joined text. The shown flag
    // is written first, so a clip entry would have a space before it.
    EXPECT_FALSE(keys.join(QLatin1Char(' ')).contains(QLatin1String(" ArrowRenderer:ClippingY=")));
    // A list of another length changes nothing.
    EXPECT_EQ(arrows.upper(2), 8);
}

// A group whose spacing follows the structure samples a tenth of each axis,
// but never less than every voxel.
TEST_F(OverlayStatesTest, FollowingSpacingIsATenthOfEachAxisAndAtLeastOne)
{
    // The second argument makes the spacing follow the structure, unlike the arrows above, which
    // keep 3,3,3.
    ClipVars group(QStringLiteral("Streamline"), true);
    struct Case
    {
        int n[3];
        std::vector<int> spacing;
    };
    // One group goes through both structures, so the second case also shows that old values are
    // replaced. The division truncates: 19 gives 1, and 5 would give 0 but is raised to 1.
    for (const Case& c : {Case{{100, 80, 60}, {10, 8, 6}}, Case{{100, 5, 19}, {10, 1, 1}}}) {
        makeStructure(c.n[0], c.n[1], c.n[2]);
        EXPECT_EQ(group.spacing.value(), c.spacing) << c.n[1];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(group.clipping[axis].min(), 0);
            EXPECT_EQ(group.clipping[axis].max(), c.n[axis]);
            EXPECT_EQ(group.clipping[axis].lo(), 0);
            EXPECT_EQ(group.clipping[axis].hi(), c.n[axis]);
        }
    }
}

TEST_F(OverlayStatesTest, OlderReleasesReadAsTheyWereWritten)
{
    SettingsMap map;
    map.put(QStringLiteral("ArrowRendererShown"), true);
    // In the older layout the group name stands twice before the member, and reading as
    // Release2014 has to find it there.
    map.put(QStringLiteral("ArrowRenderer:ArrowRenderer:MaxLength"), 7.5);
    map.put(QStringLiteral("DimBox2DShown"), false);
    map.put(QStringLiteral("LogoShown"), true);
    map.put(QStringLiteral("Logo:Align"), 3);

    ArrowRendererState arrows(QStringLiteral("ArrowRenderer"), 2, 3);
    arrows.read(map, Release2014);
    EXPECT_TRUE(arrows.isShown());
    EXPECT_DOUBLE_EQ(arrows.maxLength.value(), 7.5);
    // Without "Use" keys old ranges count as switched on.
    EXPECT_TRUE(arrows.clipping[1].isUsed());

    DimBox2DState dimBox;
    dimBox.read(map, Release2014);
    // The map says false, yet a Release2014 read leaves the box shown; the same key counts when
    // read as Release2015.
    EXPECT_TRUE(dimBox.isShown());
    dimBox.read(map, Release2015);
    EXPECT_FALSE(dimBox.isShown());

    Logo2D logo2D;
    // Both values are moved off what the old read yields, so the test can tell a reset from a read
    // that does nothing.
    logo2D.align.set(2);
    logo2D.shown().set(false);
    logo2D.read(map, Release2014);
    EXPECT_TRUE(logo2D.isShown());
    // The map holds Align 3, but the 2D logo ignores it for Release2014 and goes to 0. The 3D logo
    // further down takes the 3 from the same map and release.
    EXPECT_EQ(logo2D.align.value(), 0);
    logo2D.read(map, Release2015);
    EXPECT_EQ(logo2D.align.value(), 3);
    LogoState logo3D;
    logo3D.read(map, Release2014);
    EXPECT_EQ(logo3D.align.value(), 3);
}

TEST_F(OverlayStatesTest, ClonesKeepClassAndValues)
{
    DimBox3DState dimBox;
    dimBox.resolution.set(0.25);
    dimBox.axes.set(4);
    dimBox.shown().set(false);
    std::unique_ptr<VarBase> copy(dimBox.clone());
    // clone returns a base pointer that the caller owns; the cast shows that the copy has the full
    // class and not just the base part.
    auto* same = dynamic_cast<DimBox3DState*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->name(), QStringLiteral("DimBox3D"));
    EXPECT_DOUBLE_EQ(same->resolution.value(), 0.25);
    EXPECT_EQ(same->axes.value(), 4);
    EXPECT_FALSE(same->isShown());

    // An unusual name and component count show that the constructor arguments travel with the
    // clone and are not replaced by common ones.
    ArrowRendererState arrows(QStringLiteral("TensorLike"), 2, 6);
    arrows.materialIDs.set(std::vector<int>{1, 3});
    arrows.clipping[2].set(false);
    std::unique_ptr<VarBase> arrowCopy(arrows.clone());
    auto* state = dynamic_cast<ArrowRendererState*>(arrowCopy.get());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->clipAxes(), 2);
    EXPECT_EQ(state->directionComponents(), 6);
    EXPECT_EQ(written(*state), written(arrows));

    // Another group's values are not taken over.
    DimBox2DState dimBox2D;
    dimBox2D.assign(dimBox);
    // dimBox was hidden above, so a flag taken over from it would show up here as false.
    EXPECT_TRUE(dimBox2D.isShown());
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A range on its own, outside a clip group: the interval it announces, what
// it writes, and what its clone and copy take over.
TEST(VarCondRangeTest, SwitchedOffRangeAnnouncesItsLimitsAndKeepsItsPair)
{
    // The numbers are the pair 2 to 7 and the limits 0 to 10, with the range switched on.
    VarCondRange<int> range(QStringLiteral("ClippingY"), 2, 7, 0, 10, true);
    std::vector<std::pair<int, int>> announced;
    QObject::connect(&range, qOverload<int, int>(&VarCondRange<int>::changed),
                     [&](int lo, int hi) { announced.emplace_back(lo, hi); });

    range.set(false);
    // While the range is off this call has no effect: the pair stays 2 to 7 and nothing is
    // announced.
    range.set(3, 4);
    EXPECT_EQ(range.lo(), 2);
    EXPECT_EQ(range.hi(), 7);
    EXPECT_EQ(written(range), QStringList{QStringLiteral("UseClippingY=false")});
    range.set(true);
    range.set(3, 4);
    range.set(3, 4);
    // Switching off announces the limits 0 and 10, switching on announces the kept pair 2 and 7,
    // and the first set(3, 4) announces itself. Its repeat changes nothing and stays silent.
    EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{0, 10}, {2, 7}, {3, 4}}));

    std::unique_ptr<VarBase> copy(range.clone());
    auto* same = dynamic_cast<VarCondRange<int>*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(written(*same), written(range));
    EXPECT_EQ(same->max(), 10);

    // Another name takes the flag and limits only; a flag that is off
    // leaves the pair alone.
    VarCondRange<int> other(QStringLiteral("ClippingZ"), 1, 5, 0, 20, false);
    other.assign(range);
    EXPECT_TRUE(other.isUsed());
    EXPECT_EQ(other.lo(), 1);
    // The limit drops from 20 to the 10 of the source, while the pair 1 to 5 stays because the
    // names differ.
    EXPECT_EQ(other.max(), 10);
}

// Built in two steps: nameless and empty, then named, valued, checked and
// made a member of its group by init.
TEST(VarCondRangeTest, InitNamesAndJoinsARangeBuiltWithoutName)
{
    VarCondRange<int> range;
    EXPECT_TRUE(range.name().isEmpty());
    // The key is the word Use followed by the name, so an empty name leaves the bare prefix.
    EXPECT_EQ(range.useKey(), QStringLiteral("Use"));
    EXPECT_FALSE(range.isUsed());
    EXPECT_EQ(std::vector<int>({range.lo(), range.hi(), range.min(), range.max()}), std::vector<int>(4, 0));

    Vars group(QStringLiteral("Group"));
    int groupChanged = 0;
    QObject::connect(&group, qOverload<>(&VarBase::changed), [&groupChanged] { ++groupChanged; });
    // Writes its message before it decides, so the text is also set when the value passes. The
    // lower end 2 passes first, then the upper end 7 fails and its text is the one left.
    const VarCheck<int> belowSix = [](const QString& name, const int& value, QString& message) {
        message = name + QStringLiteral(" = ") + QString::number(value);
        return value < 6;
    };
    // belowSix goes in as the parameter check and the empty braces as the precondition, which
    // therefore passes below. The last argument makes the range a child of the group.
    range.init(QStringLiteral("ClippingX"), 2, 7, 0, 10, true, belowSix, {}, &group);
    EXPECT_EQ(range.name(), QStringLiteral("ClippingX"));
    EXPECT_EQ(range.useKey(), QStringLiteral("UseClippingX"));
    ASSERT_EQ(group.children().size(), 1u);
    EXPECT_EQ(group.children()[0], &range);
    QString message;
    EXPECT_TRUE(range.checkPreconditions(message));
    EXPECT_FALSE(range.checkParameters(message));
    EXPECT_EQ(message, QStringLiteral("ClippingX:right = 7"));
    range.set(3, 4);
    // The counter was connected before init, so a total of 1 means that joining the group raised
    // no change and that setting both ends counts once.
    EXPECT_EQ(groupChanged, 1);
    SettingsMap map;
    group.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("Group:UseClippingX")), QStringLiteral("true"));
    EXPECT_EQ(map.getIntVector(QStringLiteral("Group:ClippingX")), (std::vector<std::int32_t>{3, 4}));
}

TEST(Logo2DTest, CornerAndSizeKeepTheStripFree)
{
    QImage picture(60, 30, QImage::Format_RGB32);  // 2:1
    picture.fill(qRgb(255, 0, 0));
    const struct
    {
        int align;
        // A third of 600 is a width of 200, and the 2:1 picture makes it 100 high. At the bottom
        // corners the logo covers rows 230 to 329, which leaves the 70 rows from 330 on free.
        QRect logo;
    } cases[] = {{3, QRect(400, 0, 200, 100)}, {0, QRect(0, 230, 200, 100)}, {1, QRect(400, 230, 200, 100)}};
    for (const auto& c : cases) {
        Logo2D logo;
        logo.align.set(c.align);
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(0u);
        logo.draw(image, picture, true, 1.0 / 3.0, 1.0 / 3.0, false);
        // The corners of the logo are red, the pixels beyond them black.
        EXPECT_EQ(image.pixel(c.logo.topLeft()), qRgb(255, 0, 0)) << c.align;
        EXPECT_EQ(image.pixel(c.logo.bottomRight()), qRgb(255, 0, 0)) << c.align;
        // bottomLeft of a QRect is the last row inside it, so one more is the first row outside,
        // for example 330 after 329.
        const QPoint below = c.logo.bottomLeft() + QPoint(0, 1);
        // The image was filled with 0, but RGB32 pixels read back as opaque, hence the ff in
        // front.
        EXPECT_EQ(image.pixel(below), 0xff000000u) << c.align;
    }
}

// One logo drawn again and again scales its picture once; another picture,
// another size or a changed picture is drawn as it is now.
TEST(Logo2DTest, RepeatedDrawsFollowThePictureAndTheSize)
{
    // One object serves every draw on purpose, because a picture scaled for an earlier draw could
    // only be reused wrongly within the same logo.
    Logo2D logo;
    logo.align.set(3);
    QImage red(60, 30, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QImage blue(60, 30, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    const auto drawn = [&logo](const QImage& picture, int width) {
        QImage image(width, 400, QImage::Format_RGB32);
        image.fill(0u);
        logo.draw(image, picture, true, 1.0 / 3.0, 1.0 / 3.0, false);
        return image;
    };
    // At width 600 the logo covers x 400 to 599 and y 0 to 99, so this pixel lies in its middle.
    EXPECT_EQ(drawn(red, 600).pixel(500, 50), qRgb(255, 0, 0));
    EXPECT_EQ(drawn(red, 600), drawn(red, 600));
    EXPECT_EQ(drawn(blue, 600).pixel(500, 50), qRgb(0, 0, 255));
    // 300 wide: a 100 x 50 logo from x 200.
    const QImage smaller = drawn(blue, 300);
    EXPECT_EQ(smaller.pixel(200, 49), qRgb(0, 0, 255));
    EXPECT_EQ(smaller.pixel(200, 50), 0xff000000u);
    // The same QImage object with the same size gets new pixels, so recognising the picture by its
    // address or size would still draw blue.
    blue.fill(qRgb(0, 255, 0));
    EXPECT_EQ(drawn(blue, 300).pixel(250, 25), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace tessaro
