/*
 * Checks how a shot sequence is derived from the layers of a warp or weft model, then edited,
 * ordered and carried through a key map. Every test but the last builds a BindingModel, sets
 * layers first, since these determine the shots, and then works on the sequence the model hands
 * out. A shot keeps its index in the list; ordering changes only its sequenceIndex. Manual edits
 * act on one repeat and are mirrored into the others, while automatic ordering computes the places
 * by sorting on two directions.
 */
#include "generators/weaves/layered/ShotSequence.h"

#include "core/settings/SettingsMap.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"

#include "generators/weaves/layered/tests/WeaveExamples.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaro::Textavo::NewWeave {
namespace {

using Ord = ShotSequenceOrdering;

// Results follow the shot list, not the order of insertion, so the expected stacks ascend whatever
// the ordering.
std::vector<std::uint64_t> stacksOf(const ShotSequence& s)
{
    std::vector<std::uint64_t> v;
    for (const Shot& shot : s.getShots())
        v.push_back(shot.stackIndex);
    return v;
}

// Entry i is the place of shot i, not the shot found at place i: {2, 0, 1} means shot 0 goes in
// third and shot 1 first.
std::vector<std::uint64_t> placesOf(const ShotSequence& s)
{
    std::vector<std::uint64_t> v;
    for (const Shot& shot : s.getShots())
        v.push_back(shot.sequenceIndex);
    return v;
}

// Each layer is given as density, yarn count and threads per metre, so 1000.0 means a spacing of 1
// mm.
const std::vector<Layer> twoLayers{{1, 4, 1000.0}, {1, 4, 1000.0}};

TEST(ShotSequenceTest, SpreadsLayersOverTheSlotsOfEachGroup)
{
    BindingModel model;
    model.getWeftModel()->setLayers(twoLayers);
    model.getWarpModel()->setLayers(twoLayers);
    const ShotSequence& warp = *model.getWarpModel()->getSequence();
    EXPECT_EQ(warp.getPositionCount(), 8u);
    EXPECT_EQ(warp.getSlotCount(), 2u);
    // With two slots per group and density 1, both layers take slot 0 only. Group g starts at
    // position 2g, which leaves the odd positions empty.
    EXPECT_EQ(stacksOf(warp), (std::vector<std::uint64_t>{0, 0, 2, 2, 4, 4, 6, 6}));
    EXPECT_EQ(warp.getRepeatUnit(), 2u);
    EXPECT_EQ(warp.getRepeatCount(), 2u);
    // The valid counts are the multiples of the repeat unit 2 that divide the 8 shots; 6 fails
    // because 8 is not a multiple of it.
    EXPECT_EQ(warp.validRepeatCounts(), (std::vector<std::uint64_t>{2, 4, 8}));

    const ShotSequence& weft = *model.getWeftModel()->getSequence();
    // The same layers as wefts are not spread over slots: both layers share one position per
    // group, giving 4 positions instead of 8.
    EXPECT_EQ(weft.getPositionCount(), 4u);
    EXPECT_EQ(stacksOf(weft), (std::vector<std::uint64_t>{0, 0, 1, 1, 2, 2, 3, 3}));
}

TEST(ShotSequenceTest, DensityWeightsTheLayersShare)
{
    // Densities 1 and 2 over three slots: the dense layer takes slots 0 and
    // 2 (i d mod 3 < d), the other slot 0 only.
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 3, 1000.0}, {2, 6, 1000.0}});
    std::vector<std::uint64_t> layers;
    for (const Shot& s : model.getWarpModel()->getSequence()->getShots())
        layers.push_back(s.layerIndex);
    // Four count units per group of three slots do not arise here: 3 / 1 and 6 / 2 both give three
    // groups, so the pattern 0, 0, 2 recurs with 3 and 6 added.
    EXPECT_EQ(stacksOf(*model.getWarpModel()->getSequence()), (std::vector<std::uint64_t>{0, 0, 2, 3, 3, 5, 6, 6, 8}));
    EXPECT_EQ(layers, (std::vector<std::uint64_t>{0, 1, 1, 0, 1, 1, 0, 1, 1}));
}

TEST(ShotSequenceTest, NoSlotsGiveAnEmptySequence)
{
    BindingModel model;
    // A density of 0 leaves no slot to fill, so the yarn count of 4 yields no shots, and queries
    // by shot index return empty lists rather than throwing.
    model.getWarpModel()->setLayers({{0, 4, 1000.0}});
    const ShotSequence& s = *model.getWarpModel()->getSequence();
    EXPECT_TRUE(s.getShots().empty());
    EXPECT_TRUE(s.validRepeatCounts().empty());
    EXPECT_TRUE(s.equivalentShots(3).empty());
}

TEST(ShotSequenceTest, EmptyLayerListChangesNothing)
{
    BindingModel model;
    model.getWarpModel()->setLayers(twoLayers);
    ShotSequence& s = *model.getWarpModel()->getSequence();
    // The spy is attached after the first setLayers, so it counts only signals caused by the empty
    // list.
    QSignalSpy spy(&s, &ShotSequence::sequenceChanged);
    s.setLayers({});
    EXPECT_EQ(s.getShots().size(), 8u);
    EXPECT_EQ(spy.count(), 0);
}

TEST(ShotSequenceTest, ManualMoveShiftsTheShotsBetweenInEveryRepeat)
{
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 9, 1000.0}});
    ShotSequence& s = *model.getWarpModel()->getSequence();
    ASSERT_EQ(s.getShots().size(), 9u);
    // The repeat count is the length of one repeat in shots, not the number of repeats; the test
    // of edits below shows this with 2 out of 6 shots.
    s.setRepeatCount(3);
    // Shot 0 goes to place 2 and shots 1 and 2 each move up one place. The other repeats do the
    // same, offset by 3 and 6.
    s.setShotSeqIndex(0, 2);
    EXPECT_EQ(placesOf(s), (std::vector<std::uint64_t>{2, 0, 1, 5, 3, 4, 8, 6, 7}));

    QSignalSpy spy(&s, &ShotSequence::sequenceChanged);
    // Shot 0 already has place 2, so the repeated call must not emit a signal.
    s.setShotSeqIndex(0, 2);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_THROW(s.setShotSeqIndex(9, 0), std::out_of_range);
}

TEST(ShotSequenceTest, EditsOfTheFirstRepeatReachItsCopies)
{
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 6, 1000.0}});
    ShotSequence& s = *model.getWarpModel()->getSequence();
    s.setRepeatCount(2);
    s.setShotMaterial(1, 2);
    s.setShotIndividualShift(1, 1e-4);
    const auto shots = s.getShots();
    for (std::size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].materialIndex, i % 2 == 1 ? 2u : 0u) << i;
        EXPECT_EQ(shots[i].individualShift, i % 2 == 1 ? 1e-4 : 0.0) << i;
    }
    // Any member of a repeat class may be asked for: shot 3 corresponds to shot 1 of the first
    // repeat (3 mod 2), and its copies lie 2 apart.
    EXPECT_EQ(s.equivalentShots(3), (std::vector<std::size_t>{1, 3, 5}));
}

TEST(ShotSequenceTest, AutomaticOrderSortsByTwoDirections)
{
    // The weft table shows positions as rows: RIGHT acts as DOWN (layer
    // descending), UP as RIGHT (position ascending).
    BindingModel model;
    model.getWeftModel()->setLayers(twoLayers);
    ShotSequence& s = *model.getWeftModel()->getSequence();
    QSignalSpy orderSpy(&s, &ShotSequence::orderingChanged);
    // The secondary direction is the major key. Positions ascend first, and within stack 0 layer 1
    // takes place 0 and layer 0 place 1.
    s.setOrdering({Ord::RIGHT, Ord::UP, false});
    EXPECT_EQ(orderSpy.count(), 1);
    // Shots (stack, layer): (0,0) (0,1) (1,0) (1,1) ...
    EXPECT_EQ(placesOf(s), (std::vector<std::uint64_t>{1, 0, 3, 2, 5, 4, 7, 6}));
    // With layers vertical: RIGHT is position ascending, UP layer ascending
    // as the major key.
    s.setOrdering({Ord::RIGHT, Ord::UP, true});
    EXPECT_EQ(placesOf(s), (std::vector<std::uint64_t>{0, 4, 1, 5, 2, 6, 3, 7}));
    // Automatic order refuses a manual move.
    s.setShotSeqIndex(0, 3);
    EXPECT_EQ(placesOf(s), (std::vector<std::uint64_t>{0, 4, 1, 5, 2, 6, 3, 7}));
    // Back to manual: the last automatic order stays, every shot editable.
    s.setOrdering({Ord::MANUAL, Ord::MANUAL, true});
    EXPECT_EQ(s.getRepeatCount(), 8u);
    EXPECT_EQ(placesOf(s), (std::vector<std::uint64_t>{0, 4, 1, 5, 2, 6, 3, 7}));
}

TEST(ShotSequenceTest, WeftOrderFollowsTheShiftedColumns)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 4, 1000.0}});
    model.getWarpModel()->setLayers({{1, 2, 1000.0}});
    ShotSequence& s = *model.getWeftModel()->getSequence();
    // A shift of 2.5 thread spacings moves stacks 0..3 to columns 2, 3, 0, 1.
    model.getWeftModel()->setShifts({0.0025});
    // With a single layer only the position key matters. The shifted positions 2.5, 3.5, 4.5 and
    // 5.5 wrap at 4 into columns 2, 3, 0 and 1, which are also the places.
    s.setOrdering({Ord::UP, Ord::RIGHT, true});
    EXPECT_EQ(placesOf(s), (std::vector<std::uint64_t>{2, 3, 0, 1}));
    const auto offsets = s.shotOffsets(3);
    ASSERT_FALSE(offsets.empty());
    // Stack 3 lands at 3 + 2.5 = 5.5, which wraps to 1.5: column 1 and an offset of half a
    // spacing, expressed in spacings rather than metres.
    EXPECT_EQ(offsets[0].first, 1u);
    EXPECT_DOUBLE_EQ(offsets[0].second, 0.5);
}

TEST(ShotSequenceTest, KeyMapRoundTripAndItsErrors)
{
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 6, 1000.0}});
    ShotSequence& s = *model.getWarpModel()->getSequence();
    s.setRepeatCount(3);
    s.setShotMaterial(2, 3);
    s.setShotIndividualShift(0, 2.5e-5);
    s.setShotSeqIndex(0, 1);
    SettingsMap map;
    s.writeKeys(map);
    EXPECT_EQ(map.getString(QStringLiteral("SequenceOrder")), QStringLiteral("MANUAL,MANUAL"));
    // Shot sections are numbered from 1, so Shot1 holds shot 0, which the manual move put at place
    // 1.
    map.push(QStringLiteral("Shot1"));
    EXPECT_EQ(map.getString(QStringLiteral("SequenceIndex")), QStringLiteral("1"));
    // Returns to the top level, where readKeys expects SequenceOrder and the shot sections.
    map.pop(1);

    BindingModel other;
    other.getWarpModel()->setLayers({{1, 6, 1000.0}});
    ShotSequence& t = *other.getWarpModel()->getSequence();
    t.readKeys(map);
    ASSERT_EQ(t.getShots().size(), s.getShots().size());
    for (std::size_t i = 0; i < s.getShots().size(); ++i) {
        EXPECT_EQ(t.getShots()[i].sequenceIndex, s.getShots()[i].sequenceIndex);
        EXPECT_EQ(t.getShots()[i].materialIndex, s.getShots()[i].materialIndex);
        // Exact comparison: the key map has to carry the shifts without rounding.
        EXPECT_EQ(t.getShots()[i].individualShift, s.getShots()[i].individualShift);
    }
    EXPECT_EQ(t.getRepeatCount(), 3u);

    // Direction names are read without regard to case.
    map.put(QStringLiteral("SequenceOrder"), QStringLiteral("up,right"));
    t.readKeys(map);
    EXPECT_EQ(t.getOrdering().primary, Ord::UP);
    EXPECT_EQ(t.getOrdering().secondary, Ord::RIGHT);

    map.put(QStringLiteral("SequenceOrder"), QStringLiteral("DOWN,SIDEWAYS"));
    EXPECT_EQ(examples::errorText([&] { t.readKeys(map); }), "Invalid shot sequence order!");
    // The primary direction is applied before the secondary one is parsed, so it has changed even
    // though the read threw.
    EXPECT_EQ(t.getOrdering().primary, Ord::DOWN);
    map.put(QStringLiteral("SequenceOrder"), QStringLiteral("UP"));
    EXPECT_EQ(examples::errorText([&] { t.readKeys(map); }), "SequenceOrder: Key does not have 2 items.");

    // The map still holds the one-item order, which would throw before the counts are tested, so a
    // valid order is put back first.
    map.put(QStringLiteral("SequenceOrder"), QStringLiteral("MANUAL,MANUAL"));
    map.put(QStringLiteral("RepeatCount"), 0);
    map.put(QStringLiteral("NumberOfShots"), 0);
    t.readKeys(map);
    EXPECT_TRUE(t.getShots().empty());
    map.put(QStringLiteral("NumberOfShots"), -1);
    EXPECT_EQ(examples::errorText([&] { t.readKeys(map); }), "NumberOfShots invalid!");
    // Zero shots are accepted from a key map, but the model's own length setter refuses them.
    EXPECT_THROW(other.getWarpModel()->setShotSequenceLength(0), std::logic_error);
}

TEST(ShotSequenceTest, AutomaticKeyMapListsItsKeysInOrderAndLeavesTheOrientation)
{
    BindingModel model;
    model.getWarpModel()->setLayers(twoLayers);
    ShotSequence& s = *model.getWarpModel()->getSequence();
    s.setOrdering({Ord::LEFT, Ord::DOWN, true});
    // 0.125 is exact in binary, so its text and the value read back can be compared without a
    // tolerance.
    s.setShotIndividualShift(1, 0.125);
    SettingsMap map;
    s.writeKeys(map);
    const QStringList expected{"SequenceOrder LEFT,DOWN", "RepeatCount 2", "NumberOfShots 8", "<Shot1>",
                               "SequenceIndex 7", "StackIndex 0", "LayerIndex 0", "MaterialIndex 0",
                               "IndividualShift 0", "</Shot1>", "<Shot2>", "SequenceIndex 3", "StackIndex 0",
                               "LayerIndex 1", "MaterialIndex 0", "IndividualShift 0.125", "</Shot2>"};
    QStringList lines;
    // simplified() drops indentation and padding, so the comparison covers keys, values and their
    // order but not the layout.
    for (const QString& line : map.toText(true, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.simplified();
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(lines.mid(0, expected.size()), expected);

    // Read into a sequence of the transposed table: the same shots and
    // directions, but the orientation is the reader's own, so the places
    // are those of the quarter-turned sort.
    BindingModel other;
    other.getWarpModel()->setLayers(twoLayers);
    ShotSequence& t = *other.getWarpModel()->getSequence();
    t.readKeys(map);
    EXPECT_EQ(t.getOrdering().primary, Ord::LEFT);
    EXPECT_EQ(t.getOrdering().secondary, Ord::DOWN);
    // Position descending is the major key here, so stack 6 takes places 0 and 1 and stack 0
    // places 6 and 7. The stored indices 7 and 3 of the first two shots are therefore replaced by
    // the reader's sort.
    EXPECT_FALSE(t.getOrdering().layersVertical);
    EXPECT_EQ(stacksOf(t), stacksOf(s));
    EXPECT_EQ(t.getShots()[1].individualShift, 0.125);
    // LEFT acts as UP (layer ascending), DOWN as LEFT (position descending).
    EXPECT_EQ(placesOf(t), (std::vector<std::uint64_t>{6, 7, 4, 5, 2, 3, 0, 1}));
}

TEST(ShotSequenceTest, DirectionTexts)
{
    EXPECT_EQ(Ord::dirToString(Ord::LEFT), QStringLiteral("LEFT"));
    EXPECT_EQ(Ord::stringToDir(QStringLiteral("Down")), Ord::DOWN);
    EXPECT_EQ(examples::errorText([] { Ord::dirToString(Ord::Direction(7)); }), "Invalid shot sequence order!");
    // Case is ignored but blanks are not trimmed, so a leading space makes the name invalid.
    EXPECT_EQ(examples::errorText([] { Ord::stringToDir(QStringLiteral(" UP")); }), "Invalid shot sequence order!");
    // MANUAL has no sort direction, so asking for its comparison function is an error with its own
    // text.
    EXPECT_EQ(examples::errorText([] { Ord().getSortFunc(Ord::MANUAL); }), "ShotSequenceOrdering::getSortFunc(): dir == MANUAL");
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
