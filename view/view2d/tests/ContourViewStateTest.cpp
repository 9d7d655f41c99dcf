/*
 * Checks how a contour view state takes its isovalue window and colour map thresholds from a
 * volume field, and how it reads settings stored under older keys. One test loads a field into the
 * shared TS instance, hands its name to the slot and compares window, emitted range and thresholds
 * with the field. The other reads a single settings map under two releases. Fields outlive a test
 * inside TS, so the fixture clears them afterwards.
 */
#include "view/view2d/ContourViewState.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "structure/fields/VolumeField.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class ContourViewStateTest : public ::testing::Test
{
protected:
    void TearDown() override { TS::instance().clearVolumeFields(); }

    // A one-component field whose colour range starts at half its smallest
    // non-zero value, and whose rounded display range differs from both.
    static void loadField()
    {
        auto field = std::make_unique<VolumeField>(4, 1, 1, VolumeField::CENTERED);
        field->setName(QStringLiteral("P"));
        const float values[] = {0.0f, 2.0f, 4.0f, 10.3f};
        for (int i = 0; i < 4; ++i)
            field->values[static_cast<std::size_t>(i)] = values[i];
        // Must be set before updateRange(), which works out the ranges. With 2 as the smallest
        // non-zero value the window starts at 2 / 2 = 1, although the field also holds a 0.
        field->lowerBoundFromSmallestNonZero = true;
        field->updateRange();
        TS::instance().setVolumeField(std::move(field), 0);
    }
};

TEST_F(ContourViewStateTest, ChoosingAColourFieldSetsTheWindowAndTheMapRange)
{
    loadField();
    const VolumeField& field = *TS::findVolumeFields(QStringLiteral("P"), 1).at(0);
    // Were the rounded minimum 1 as well, the checks below could not tell which of the two ranges
    // feeds the thresholds.
    ASSERT_NE(field.displayMin, 1.0f);
    ContourViewState state;
    QSignalSpy range(&state, &ContourViewState::signalIsovalueRangeChanged);
    QSignalSpy announced(&state.colorSettings(), &TVFColorSettings::changed);

    state.slotColorFieldChanged(QStringLiteral("P"));
    EXPECT_DOUBLE_EQ(state.lowerIsovalue.value(), 1.0);
    // 10.3 has no exact float, so the expected value is widened from the float just as the voxel
    // is.
    EXPECT_DOUBLE_EQ(state.upperIsovalue.value(), double(10.3f));
    ASSERT_EQ(range.count(), 1);
    EXPECT_DOUBLE_EQ(range.at(0).at(0).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(range.at(0).at(1).toDouble(), double(10.3f));
    EXPECT_EQ(state.colorSettings().lowerThreshold(), double(field.displayMin));
    EXPECT_EQ(state.colorSettings().upperThreshold(), double(field.displayMax));
    EXPECT_GE(announced.count(), 1);

    // A name that finds no field changes nothing.
    state.slotColorFieldChanged(QStringLiteral("missing"));
    EXPECT_EQ(range.count(), 1);
    EXPECT_DOUBLE_EQ(state.lowerIsovalue.value(), 1.0);
}

TEST_F(ContourViewStateTest, OldSettingsReadTheMembersUnderTheirOldPrefixAndSwitchClippingOn)
{
    SettingsMap map;
    map.put(QStringLiteral("ContourShown"), true);
    map.put(QStringLiteral("ColorMaps:ContourView_ColorMap:LowerThreshold"), 0.25);
    map.put(QStringLiteral("Contour:ContourView:NumberOfLines"), 9);
    map.put(QStringLiteral("Contour:ContourView:UpperIsovalue"), 3.5);
    map.put(QStringLiteral("Contour:ContourView:UseClipping"), false);
    ContourViewState state;
    // Both the state and the map say false here, so the true found below can only come from read()
    // itself.
    state.useClipping.set(false);
    state.read(map, Release2014);
    EXPECT_TRUE(state.isShown());
    EXPECT_EQ(state.numberOfLines.value(), 9);
    EXPECT_DOUBLE_EQ(state.upperIsovalue.value(), 3.5);
    EXPECT_DOUBLE_EQ(state.colorSettings().lowerThreshold(), 0.25);
    EXPECT_TRUE(state.useClipping.value());

    // From the next release on, the same keys are not the state's.
    ContourViewState present;
    present.read(map, Release2015);
    EXPECT_EQ(present.numberOfLines.value(), 5);
}

}  // namespace
}  // namespace tessaro
