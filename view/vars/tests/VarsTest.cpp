/*
 * Checks the variable classes by acting on one side of them, through set, read, write, assign or
 * clone, and looking at the values and signals on the other. Variables made with a parent pass
 * their changes up to the enclosing groups, while a group's read, write, assign and checks go down
 * to its members. Signal counts run from the point where a spy is made or cleared, so the order of
 * statements within a test matters. The field test works on the shared TS instance and clears its
 * volume fields before and after. The colour settings at the end differ from the variables: their
 * range slots announce even when nothing changed.
 */
#include "view/vars/Vars.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "view/vars/VarField.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(VarsTest, IntVariableTruncatesAndReportsOnlyRealChanges)
{
    Var<int> slice(QStringLiteral("Slice"), 1);
    // The signal changed is overloaded, so qOverload picks the form to watch: the int form carries
    // the new value, the form without arguments only tells of a change.
    QSignalSpy typed(&slice, qOverload<int>(&VarBase::changed));
    QSignalSpy plain(&slice, qOverload<>(&VarBase::changed));
    slice.set(1);
    EXPECT_EQ(plain.count(), 0);
    // 2.7 is cut to 2, which differs from the stored 1, so each signal fires once.
    slice.set(2.7);
    EXPECT_EQ(slice.value(), 2);
    // ASSERT ends the test here if nothing was recorded, since at(0) needs an entry.
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(plain.count(), 1);
}

TEST(VarsTest, FloatingVariablesCompareInTheWiderType)
{
    // An int on a fractional value is a change, for float and double alike.
    Var<float> opacity(QStringLiteral("Opacity"), 2.5f);
    QSignalSpy floatTyped(&opacity, qOverload<float>(&VarBase::changed));
    // Cut to int for the comparison, the stored 2.5 would equal 2 and the change would be lost.
    opacity.set(2);
    EXPECT_EQ(opacity.value(), 2.0f);
    ASSERT_EQ(floatTyped.count(), 1);
    // The stored value is now 2.0, so neither the int 2 nor the double 2.0 counts as a change.
    opacity.set(2);
    EXPECT_EQ(floatTyped.count(), 1);
    opacity.set(2.0);
    EXPECT_EQ(floatTyped.count(), 1);

    Var<double> length(QStringLiteral("Length"), 0.75);
    QSignalSpy doubleTyped(&length, qOverload<double>(&VarBase::changed));
    QSignalSpy plain(&length, qOverload<>(&VarBase::changed));
    length.set(0);
    EXPECT_EQ(length.value(), 0.0);
    EXPECT_EQ(doubleTyped.count(), 1);
    EXPECT_EQ(plain.count(), 1);
    // A double that a float cannot hold differs from its float rounding.
    length.set(0.1);
    // 0.1f widened to double is about 0.1000000015, not 0.1, so this is the third change after 0
    // and 0.1.
    length.set(0.1f);
    EXPECT_EQ(length.value(), double(0.1f));
    EXPECT_EQ(doubleTyped.count(), 3);
}

TEST(VarsTest, ReadingAStoredFloatAgainIsNoChange)
{
    // The stored text is the double nearest 0.1; a float variable holding
    // 0.1f takes it through its float slot and so sees its own value.
    Var<float> opacity(QStringLiteral("Opacity"), 0.1f);
    QSignalSpy plain(&opacity, qOverload<>(&VarBase::changed));
    SettingsMap map;
    map.put(QStringLiteral("Opacity"), 0.1);
    opacity.read(map, 0);
    EXPECT_EQ(opacity.value(), 0.1f);
    EXPECT_EQ(plain.count(), 0);
    // 0.25 differs from 0.1f, so this read must signal; it shows that the silence before came from
    // equal values and not from a read that does nothing.
    map.put(QStringLiteral("Opacity"), 0.25);
    opacity.read(map, 0);
    EXPECT_EQ(opacity.value(), 0.25f);
    EXPECT_EQ(plain.count(), 1);
}

TEST(VarsTest, TextVariableMadeWithoutAValueStartsEmptyInItsGroup)
{
    Vars group(QStringLiteral("Labels"));
    // Locals are destroyed in reverse order, so with the group declared first the member goes
    // before the group that lists its address.
    VarString title(QStringLiteral("Title"), &group);
    EXPECT_TRUE(title.value().isEmpty());
    ASSERT_EQ(group.children().size(), 1u);
    EXPECT_EQ(group.children().front(), &title);
    QSignalSpy groupChanged(&group, qOverload<>(&VarBase::changed));
    title.set(QStringLiteral("Flow"));
    EXPECT_EQ(groupChanged.count(), 1);
}

TEST(VarsTest, ChecksNameTheVariableAndTheFailingElement)
{
    // The check does not limit the value: 4 is kept, and checkParameters reports it by returning
    // false and filling the message.
    Var<int> align(QStringLiteral("Align"), 4, rangeCheck(0, 3));
    QString message;
    EXPECT_FALSE(align.checkParameters(message));
    EXPECT_EQ(message, QStringLiteral("Align = 4 but must be between 0 and 3!"));

    VarVector<int> colour(QStringLiteral("Color"), {0, 300, 0});
    // The check is applied to single elements: 0 passes, 300 at index 1 fails, and the message
    // names that index, counted from 0.
    colour.setCheck(rangeCheck(0, 255));
    EXPECT_FALSE(colour.checkParameters(message));
    EXPECT_EQ(message, QStringLiteral("Color[1] = 300 but must be between 0 and 255!"));

    // The precondition check walks the elements the same way.
    QString condition;
    // With no condition check set this passes, although the parameter check fails on the same 300;
    // the two checks are kept apart.
    EXPECT_TRUE(colour.checkPreconditions(condition));
    colour.setConditionCheck(rangeCheck(0, 100));
    EXPECT_FALSE(colour.checkPreconditions(condition));
    EXPECT_EQ(condition, QStringLiteral("Color[1] = 300 but must be between 0 and 100!"));
}

// Lists of ints and of doubles compare element by element in double and
// report the stored list for their own type, else the argument as given.
TEST(VarsTest, ListVariablesOfIntAndDoubleCompareAndSignalAsReceived)
{
    VarVector<double> widths(QStringLiteral("Widths"), {0.5, 2.0});
    std::vector<std::vector<int>> ints;
    std::vector<std::vector<double>> doubles;
    int plain = 0;
    // The two typed signals are gathered apart to show which one a set fires, while plain counts
    // the changes whatever their type.
    QObject::connect(&widths, qOverload<std::vector<int>>(&VarBase::changed),
                     [&ints](std::vector<int> v) { ints.push_back(v); });
    QObject::connect(&widths, qOverload<std::vector<double>>(&VarBase::changed),
                     [&doubles](std::vector<double> v) { doubles.push_back(v); });
    QObject::connect(&widths, qOverload<>(&VarBase::changed), [&plain] { ++plain; });
    widths.set(std::vector<double>{0.5, 2.0});
    EXPECT_EQ(plain, 0);
    // 0 differs from the stored 0.5, so the list changes. The int signal carries the list as it
    // was passed, although doubles are stored.
    widths.set(std::vector<int>{0, 2});
    EXPECT_EQ(widths.value(), (std::vector<double>{0.0, 2.0}));
    ASSERT_EQ(ints.size(), 1u);
    EXPECT_EQ(ints[0], (std::vector<int>{0, 2}));
    // The stored list is {0.0, 2.0}, which equals both arguments element by element, so plain
    // stays at 1.
    widths.set(std::vector<double>{0.0, 2.0});
    widths.set(std::vector<int>{0, 2});
    EXPECT_EQ(plain, 1);
    widths.set(std::vector<double>{1.5});
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0], (std::vector<double>{1.5}));
    // One element is set on int lists only.
    widths.set(0, 7);
    EXPECT_EQ(widths.value(), (std::vector<double>{1.5}));
    EXPECT_EQ(plain, 2);

    SettingsMap map;
    widths.write(map);
    EXPECT_EQ(map.getDoubleVector(QStringLiteral("Widths")), (std::vector<double>{1.5}));
    map.put(QStringLiteral("Widths"), QStringLiteral("0.25,4"));
    widths.read(map, 0);
    EXPECT_EQ(widths.value(), (std::vector<double>{0.25, 4.0}));
    // NONE is the text for a list without elements, so reading it gives an empty list.
    map.put(QStringLiteral("Widths"), QStringLiteral("NONE"));
    widths.read(map, 0);
    EXPECT_TRUE(widths.value().empty());

    // An int list truncates doubles and reports them unconverted.
    VarVector<int> ids(QStringLiteral("Widths"), {1});
    std::vector<std::vector<double>> received;
    QObject::connect(&ids, qOverload<std::vector<double>>(&VarBase::changed),
                     [&received](std::vector<double> v) { received.push_back(v); });
    // Truncation goes towards zero, so -3.5 becomes -3 and not -4. The signal still carries 2.7
    // and -3.5.
    ids.set(std::vector<double>{2.7, -3.5});
    EXPECT_EQ(ids.value(), (std::vector<int>{2, -3}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<double>{2.7, -3.5}));

    // Clones keep their kind; a twin of the other kind is not taken over.
    const std::unique_ptr<VarBase> copy(widths.clone());
    ASSERT_NE(dynamic_cast<VarVector<double>*>(copy.get()), nullptr);
    widths.set(std::vector<double>{9.5});
    // ids is also named Widths, so only its kind differs, and that alone is enough to leave 9.5 in
    // place.
    widths.assign(ids);
    EXPECT_EQ(widths.value(), (std::vector<double>{9.5}));
    // The copy was made while widths was empty and did not follow the later 9.5, so assigning it
    // empties the list.
    widths.assign(*copy);
    EXPECT_TRUE(widths.value().empty());

    // Both kinds write the map's list form, an empty list as "NONE".
    SettingsMap lists;
    ids.write(lists);
    EXPECT_EQ(lists.getString(QStringLiteral("Widths")), QStringLiteral("2,-3"));
    ids.set(std::vector<int>{});
    ids.write(lists);
    EXPECT_EQ(lists.getString(QStringLiteral("Widths")), QStringLiteral("NONE"));
    ids.set(std::vector<int>{4});
    // The key still holds NONE from the write above, so the read replaces {4} by an empty list.
    ids.read(lists, 0);
    EXPECT_TRUE(ids.value().empty());
    widths.write(lists);
    EXPECT_EQ(lists.getString(QStringLiteral("Widths")), QStringLiteral("NONE"));
}

TEST(VarsTest, CopyFromNeedsTheSameClassAndName)
{
    Var<int> a(QStringLiteral("A"), 1);
    Var<int> otherName(QStringLiteral("B"), 5);
    Var<double> otherClass(QStringLiteral("A"), 7.0);
    // otherName matches in class only and otherClass in name only; either mismatch leaves the
    // value at 1.
    a.assign(otherName);
    a.assign(otherClass);
    EXPECT_EQ(a.value(), 1);
    a.assign(Var<int>(QStringLiteral("A"), 9));
    EXPECT_EQ(a.value(), 9);
}

TEST(VarsTest, FieldVariableFindsItsComponentsAndClearsWhenOneChanges)
{
    TS& core = TS::instance();
    // The instance outlives a single test, so fields left in it would otherwise take part in the
    // lookups below.
    core.clearVolumeFields();
    const struct
    {
        const char* name;
        int component;
        float min, max;
    } loaded[] = {{"Pressure", 0, 1.5f, 4.0f}, {"VelocityX", 1, 0, 1}, {"VelocityY", 2, 0, 1}, {"VelocityZ", 3, 0, 1}};
    int slot = 0;
    for (const auto& f : loaded) {
        auto field = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
        field->name = f.name;
        field->setComponent(f.component);
        field->min = f.min;
        field->max = f.max;
        // Ownership of the field moves to the core. Slots count up from 0 in list order, which
        // puts Pressure into slot 0, where the end of the test expects it.
        core.setVolumeField(std::move(field), slot++);
    }

    // The second argument is the number of components, 1 for a scalar and 3 for a vector.
    VarField scalar(QStringLiteral("Colour"), 1);
    VarField vector(QStringLiteral("Arrow"), 3);
    QSignalSpy scalarRange(&scalar, &VarField::range);
    QSignalSpy vectorRange(&vector, &VarField::range);
    QSignalSpy cleared(&scalar, qOverload<QString>(&VarBase::changed));

    scalar.set(QStringLiteral("Pressure"));
    ASSERT_EQ(scalarRange.count(), 1);
    EXPECT_EQ(scalarRange.at(0).at(0).toDouble(), 1.5);
    EXPECT_EQ(scalarRange.at(0).at(1).toDouble(), 4.0);
    EXPECT_TRUE(scalar.isValid());

    // A scalar field is no vector: range 0 to 0, not valid.
    vector.set(QStringLiteral("Pressure"));
    ASSERT_EQ(vectorRange.count(), 1);
    EXPECT_EQ(vectorRange.at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(vectorRange.at(0).at(1).toDouble(), 0.0);
    EXPECT_FALSE(vector.isValid());
    // No loaded field is called just Velocity; the variable finds VelocityX, VelocityY and
    // VelocityZ, loaded as components 1 to 3.
    vector.set(QStringLiteral("Velocity"));
    EXPECT_EQ(vector.componentCount(), 3);
    EXPECT_TRUE(vector.isValid());
    EXPECT_EQ(vectorRange.count(), 1) << "only a scalar field tells its range";

    // A change of the selected field clears the selection.
    cleared.clear();
    // Firing the field's own signal stands in for a change of its data. Slot 0 is Pressure, which
    // only scalar has selected, so vector keeps Velocity.
    emit TS::getVolumeField(0)->signalChanged(TS::getVolumeField(0));
    EXPECT_TRUE(scalar.value().isEmpty());
    ASSERT_EQ(cleared.count(), 1);
    EXPECT_FALSE(scalar.isValid());
    EXPECT_EQ(vector.value(), QStringLiteral("Velocity"));
    // Leaves the shared instance empty for tests that run later in the same process.
    core.clearVolumeFields();
}

// Nested groups join their names into the keys, a nameless group adds no
// level and takes none away; a change reaches every enclosing group once;
// a changed clone assigned back changes only what differs; a key missing
// from the map reads as the type's default.
TEST(VarsTest, NestedGroupsJoinKeysAndAClonePassesBackOnlyItsChanges)
{
    Vars root(QStringLiteral("RendererData"));
    Vars maps(QStringLiteral("ColorMaps"), &root);
    Vars plain(QString(), &maps);
    VarBool smooth(QStringLiteral("Smooth"), true, &plain);
    Vars iso(QStringLiteral("Isosurface_ColorMap"), &maps);
    Var<double> lower(QStringLiteral("LowerThreshold"), 0.25, &iso);
    VarString title(QStringLiteral("Title"), QStringLiteral("a"), &root);

    SettingsMap map;
    root.write(map);
    // A key joins the names from the root down with colons: lower lies in iso, iso in maps, maps
    // in root.
    EXPECT_EQ(map.getDouble(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold")), 0.25);
    EXPECT_EQ(map.getString(QStringLiteral("RendererData:ColorMaps:Smooth")), QStringLiteral("true"));
    EXPECT_EQ(map.getString(QStringLiteral("RendererData:Title")), QStringLiteral("a"));

    QSignalSpy rootChanged(&root, qOverload<>(&VarBase::changed));
    QSignalSpy mapsChanged(&maps, qOverload<>(&VarBase::changed));
    lower.set(0.5);
    EXPECT_EQ(mapsChanged.count(), 1);
    EXPECT_EQ(rootChanged.count(), 1);

    const std::unique_ptr<VarBase> copy(root.clone());
    auto* copyRoot = dynamic_cast<Vars*>(copy.get());
    ASSERT_NE(copyRoot, nullptr);
    ASSERT_EQ(copyRoot->children().size(), 2u);
    // Index 1 is title because root lists only its direct members in the order they were made:
    // maps first, then title.
    auto* copyTitle = dynamic_cast<VarString*>(copyRoot->children()[1]);
    ASSERT_NE(copyTitle, nullptr);
    copyTitle->set(QStringLiteral("b"));
    // The copy alone holds "b" so far, so these spies on the originals record just what assign
    // does.
    QSignalSpy smoothChanged(&smooth, qOverload<>(&VarBase::changed));
    QSignalSpy lowerChanged(&lower, qOverload<>(&VarBase::changed));
    QSignalSpy titleChanged(&title, qOverload<>(&VarBase::changed));
    rootChanged.clear();
    root.assign(*copy);
    EXPECT_EQ(title.value(), QStringLiteral("b"));
    EXPECT_EQ(titleChanged.count(), 1);
    EXPECT_EQ(lowerChanged.count(), 0);
    EXPECT_EQ(smoothChanged.count(), 0);
    EXPECT_EQ(rootChanged.count(), 1);

    SettingsMap without;
    without.put(QStringLiteral("RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold"), 0.5);
    // A missing key does not leave the old value alone: Smooth falls from true to false and Title
    // from "b" to empty. The threshold is in the map with the 0.5 already stored, so it stays.
    root.read(without, 0);
    EXPECT_FALSE(smooth.value());
    EXPECT_TRUE(title.value().isEmpty());
    EXPECT_EQ(lower.value(), 0.5);
}

TEST(VarsTest, HiddenRendererGroupWritesAndReadsOnlyItsFlag)
{
    // The braces matter: with parentheses, root(QString()) would declare a function instead of a
    // variable.
    Vars root{QString()};
    RenderVars group(QStringLiteral("Contour"), &root);
    Var<int> lines(QStringLiteral("Lines"), 5, &group);
    QSignalSpy rootChanged(&root, qOverload<>(&VarBase::changed));

    SettingsMap map;
    root.write(map);
    // The flag's key is ContourShown, beside the group and not below "Contour:", so it can be
    // written while the members are left out.
    EXPECT_EQ(map.getString(QStringLiteral("ContourShown")), QStringLiteral("true"));
    EXPECT_EQ(map.getInt(QStringLiteral("Contour:Lines")), 5);

    group.shown().set(false);
    EXPECT_EQ(rootChanged.count(), 1);
    // A fresh map is needed, because the first one still holds Contour:Lines and is used again for
    // the read below.
    SettingsMap hidden;
    root.write(hidden);
    EXPECT_TRUE(hidden.contains(QStringLiteral("ContourShown")));
    EXPECT_FALSE(hidden.contains(QStringLiteral("Contour:Lines")));

    map.put(QStringLiteral("Contour:Lines"), 8);
    // The map was written while the group was shown. The flag goes back to true and Lines from 5
    // to 8, two changes on top of the one from hiding, which makes three.
    root.read(map, 5);
    EXPECT_TRUE(group.isShown());
    EXPECT_EQ(lines.value(), 8);
    EXPECT_EQ(rootChanged.count(), 3);

    // The flag is a renderer flag; copied on its own it is a plain flag.
    EXPECT_NE(dynamic_cast<RendererEnabled*>(&group.shown()), nullptr);
    std::unique_ptr<VarBase> flag(group.shown().clone());
    EXPECT_EQ(dynamic_cast<RendererEnabled*>(flag.get()), nullptr);
    ASSERT_NE(dynamic_cast<VarBool*>(flag.get()), nullptr);
    // The ASSERT has proved the type, so static_cast is enough. The value is true because the read
    // has shown the group again.
    EXPECT_TRUE(static_cast<VarBool&>(*flag).value());
}

// A hidden renderer is not asked; its clone is a plain shown group with
// copies of the members, and assign takes the flag only from its namesake.
TEST(VarsTest, RendererGroupChecksCloneAssignAndValidation)
{
    RenderVars group(QStringLiteral("Arrows"));
    Var<int> align(QStringLiteral("Align"), 4, rangeCheck(0, 3), &group);
    align.setConditionCheck(rangeCheck(0, 2));
    QString message;
    EXPECT_FALSE(group.checkParameters(message));
    EXPECT_EQ(message, QStringLiteral("Align = 4 but must be between 0 and 3!"));
    EXPECT_FALSE(group.checkPreconditions(message));
    group.shown().set(false);
    // The failed checks left text in message; emptying it lets the last expectation prove that a
    // hidden group adds none.
    message.clear();
    EXPECT_TRUE(group.checkParameters(message));
    EXPECT_TRUE(group.checkPreconditions(message));
    EXPECT_TRUE(message.isEmpty());

    // The group is hidden at this point, so a shown clone proves that the flag is not copied.
    const std::unique_ptr<VarBase> copy(group.clone());
    auto* cloned = dynamic_cast<RenderVars*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->name(), QStringLiteral("Arrows"));
    EXPECT_TRUE(cloned->isShown());
    ASSERT_EQ(cloned->children().size(), 1u);
    auto* clonedAlign = dynamic_cast<Var<int>*>(cloned->children()[0]);
    ASSERT_NE(clonedAlign, nullptr);
    EXPECT_NE(clonedAlign, &align);
    EXPECT_EQ(clonedAlign->value(), 4);
    QSignalSpy cloneChanged(cloned, qOverload<>(&VarBase::changed));
    // The cloned member reports to the cloned group, and its value is separate from the original,
    // which keeps 4.
    clonedAlign->set(1);
    EXPECT_EQ(cloneChanged.count(), 1);
    EXPECT_EQ(align.value(), 4);

    RenderVars stranger(QStringLiteral("Other"));
    stranger.shown().set(false);
    // The stranger is hidden too, so only its different name keeps the clone shown.
    cloned->assign(stranger);
    EXPECT_TRUE(cloned->isShown());
    // Here the names match: the hidden flag is taken over, and Align goes from 1 back to 4.
    cloned->assign(group);
    EXPECT_FALSE(cloned->isShown());
    EXPECT_EQ(clonedAlign->value(), 4);

    QSignalSpy validated(&group, &RenderVars::validated);
    EXPECT_FALSE(group.isValid());
    group.setValid(false);
    // The group starts as not valid, so of the three calls only this one changes the state and
    // signals.
    group.setValid(true);
    group.setValid(true);
    ASSERT_EQ(validated.count(), 1);
    EXPECT_TRUE(validated.at(0).at(0).toBool());
    EXPECT_TRUE(group.isValid());
}

}  // namespace
}  // namespace tessaro

#include "view/vars/TVFColorSettings.h"

#include <QSignalSpy>

namespace tessaro {
namespace {

// The range slots store and announce the colours, then the range, every
// time: also a range equal to the stored one, and without a new table.
TEST(TVFColorSettingsTest, ClipSlotsAnnounceColoursThenRangeEveryTime)
{
    TVFColorSettings settings(QStringLiteral("Test"));
    EXPECT_EQ(settings.lowerClip(), 0.0);
    EXPECT_EQ(settings.upperClip(), 1.0);
    // This is a copy, not a reference, so the comparison at the end is against the table as it was
    // at the start.
    const std::vector<std::array<float, 3>> table = settings.colors();
    QStringList order;
    // Both handlers append to one list, which shows the order across the two signals; separate
    // spies would only give counts.
    QObject::connect(&settings, &TVFColorSettings::vfColorsChanged, [&] { order << QStringLiteral("colours"); });
    QObject::connect(&settings, &TVFColorSettings::vfClipChanged, [&] { order << QStringLiteral("clip"); });
    settings.setLowerClip(0.0);
    EXPECT_EQ(order, QStringList({QStringLiteral("colours"), QStringLiteral("clip")}));
    // Setting both bounds at once still announces a single pair, so the list grows from 2 to 4
    // entries.
    settings.setClip(0.0, 1.0);
    EXPECT_EQ(order.size(), 4);
    order.clear();
    settings.setLowerClip(0.25);
    settings.setUpperClip(0.75);
    EXPECT_EQ(order, QStringList({QStringLiteral("colours"), QStringLiteral("clip"), QStringLiteral("colours"),
                                  QStringLiteral("clip")}));
    EXPECT_EQ(settings.lowerClip(), 0.25);
    EXPECT_EQ(settings.upperClip(), 0.75);
    // Bounds outside 0 to 1 are stored as given, without clamping.
    settings.setClip(-1.0, 2.0);
    EXPECT_EQ(settings.lowerClip(), -1.0);
    EXPECT_EQ(settings.upperClip(), 2.0);
    EXPECT_EQ(order.size(), 6);
    EXPECT_EQ(settings.colors(), table);
}

}  // namespace
}  // namespace tessaro
