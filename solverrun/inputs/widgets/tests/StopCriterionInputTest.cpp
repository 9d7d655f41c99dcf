/*
 * Drives the input that selects when a solver run stops: radio buttons pick the criterion, edits
 * hold the values. Each test builds a Page that offers some of the criteria, sets radios and
 * edits, and then looks at visibility, the criterion's name, the settings map or the check's
 * message. Values go from the edits into a SettingsMap and back, either through the group the
 * input was built with or on the input itself.
 */
#include "solverrun/inputs/widgets/StopCriterionInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using C = StopCriterionInput;

// An input laid out on its own shown page, as the creation dialog does it.
struct Page
{
    Page(bool number, bool svp, bool grammage, bool density, bool rim, bool time)
        : group(nullptr)
        , input(new StopCriterionInput(&group, &group, number, svp, grammage, density, rim, time, "gsm"))
    {
        input->addToLayout(new QGridLayout(&widget), 0, 0);
        // isVisible() is true only when the parents are shown too, so without this call the
        // visibility tests below would tell nothing.
        widget.show();
    }

    QWidget widget;
    // Declared before the input, whose construction takes this group's address.
    InputGroup group;
    StopCriterionInput* input;
};

TEST(StopCriterionInputTest, StartsWithTheObjectNumberAndFollowsTheChosenRadio)
{
    Page page(true, true, true, true, true, true);
    C& in = *page.input;
    EXPECT_TRUE(in.radio(C::Number)->isChecked());
    EXPECT_TRUE(in.edit(C::Number)->isVisible());
    EXPECT_FALSE(in.edit(C::SolidVolumePercentage)->isVisible());
    EXPECT_EQ(in.radio(C::Grammage)->text(), QString("Grammage [g/m") + QChar(0x00B2) + "]");
    EXPECT_EQ(in.radio(C::Grammage)->toolTip(), "gsm");

    // The spy starts after construction, so only the changes made below are counted.
    QSignalSpy density(&in, &StopCriterionInput::needMaterialDensity);
    in.radio(C::Grammage)->setChecked(true);
    EXPECT_TRUE(in.edit(C::Grammage)->isVisible());
    EXPECT_FALSE(in.edit(C::Number)->isVisible());
    ASSERT_EQ(density.count(), 1);
    EXPECT_TRUE(density.at(0).at(0).toBool());
    EXPECT_EQ(in.getCriterion(), "Grammage");
    in.radio(C::FillToRim)->setChecked(true);
    EXPECT_EQ(in.getCriterion(), "FillToRim");
    EXPECT_FALSE(in.edit(C::Grammage)->isVisible());
    // Leaving Grammage for FillToRim sends the signal a second time, now with false: the density
    // is no longer needed.
    ASSERT_EQ(density.count(), 2);
    EXPECT_FALSE(density.at(1).at(0).toBool());
}

TEST(StopCriterionInputTest, WritesEveryOfferedValueAndReadsThemBack)
{
    Page page(true, true, true, false, true, true);
    C& in = *page.input;
    in.radio(C::SolidVolumePercentage)->setChecked(true);
    in.edit(C::Number)->setText("250");
    in.edit(C::SolidVolumePercentage)->setText("12.5");
    in.edit(C::Grammage)->setText("80");
    in.timeEdit()->setText("0.5");
    SettingsMap map;
    page.group.write(map);
    // The list also fixes the order of the keys. Density is missing because this page does not
    // offer it; the rim is offered but has no value to write.
    EXPECT_EQ(map.keys(false), QStringList({"StoppingCriterion", "NumberOfObjects", "SolidVolumePercentage",
                                            "Grammage", "MaximalTime"}));
    EXPECT_EQ(map.getString("StoppingCriterion"), "SolidVolumePercentage");
    EXPECT_EQ(map.getString("NumberOfObjects"), "250");
    EXPECT_DOUBLE_EQ(map.getDouble("SolidVolumePercentage"), 12.5);
    EXPECT_DOUBLE_EQ(map.getDouble("Grammage"), 80.0);
    EXPECT_DOUBLE_EQ(map.getDouble("MaximalTime"), 0.5);

    // A new page starts on the object number, so the radio must really move when the map is read.
    Page other(true, true, true, false, true, true);
    other.group.read(map);
    EXPECT_EQ(other.input->getCriterion(), "SolidVolumePercentage");
    EXPECT_EQ(other.input->edit(C::Number)->text(), "250");
    EXPECT_EQ(other.input->edit(C::SolidVolumePercentage)->text(), "12.5");
    EXPECT_EQ(other.input->timeEdit()->text(), "0.5");

    // An empty number edit writes 0.
    in.edit(C::Number)->clear();
    page.group.write(map);
    EXPECT_EQ(map.getString("NumberOfObjects"), "0");
}

TEST(StopCriterionInputTest, UnofferedCriterionFallsBackToTheFirstOffered)
{
    Page page(true, true, false, false, false, true);
    EXPECT_FALSE(page.input->radio(C::Grammage)->isVisible());
    EXPECT_FALSE(page.input->radio(C::FillToRim)->isVisible());
    // Moves away from the first radio, so that finding Number checked after the read proves the
    // fallback and not just the starting state.
    page.input->radio(C::SolidVolumePercentage)->setChecked(true);
    SettingsMap map;
    map.put("StoppingCriterion", "Grammage");
    page.input->read(map);
    EXPECT_TRUE(page.input->radio(C::Number)->isChecked());
    EXPECT_EQ(page.input->getCriterion(), "NumberOfObjects");

    // With nothing offered the criterion is an empty string, and write still puts its key.
    Page none(false, false, false, false, false, false);
    none.input->read(map);
    EXPECT_EQ(none.input->getCriterion(), "");
    EXPECT_FALSE(none.input->timeLabel()->isVisible());
    SettingsMap written;
    none.input->write(written);
    EXPECT_EQ(written.keys(false), QStringList({"StoppingCriterion"}));
    EXPECT_EQ(written.getString("StoppingCriterion"), "");
}

TEST(StopCriterionInputTest, ChecksGiveTheirMessages)
{
    struct Case
    {
        C::Criterion chosen;
        C::Criterion negative;  // the edit that gets -1
        const char* time;
        const char* message;  // empty: passes
    };
    // Rows one to four put -1 into the chosen edit, the next two into an edit that is not chosen
    // and so is not checked. The last row has both a negative grammage and an empty time, and
    // expects the message about the time, which is therefore reported first.
    const Case cases[] = {
        {C::Number, C::Number, "1", "A negative number of objects is not allowed."},
        {C::SolidVolumePercentage, C::SolidVolumePercentage, "1", "A negative SVF is not allowed."},
        {C::Grammage, C::Grammage, "1", "A negative grammage is not allowed."},
        {C::Density, C::Density, "1", "A negative density is not allowed."},
        {C::Number, C::Grammage, "1", ""},
        {C::FillToRim, C::Density, "1", ""},
        {C::FillToRim, C::Density, "0", "The maximal run-time must be larger than 0."},
        {C::Grammage, C::Grammage, "", "The maximal run-time must be larger than 0."},
    };
    for (const Case& c : cases) {
        Page page(true, true, true, true, true, true);
        C& in = *page.input;
        // All four edits start out valid, so only the -1 and the time of the case can make it
        // fail.
        for (C::Criterion e : {C::Number, C::SolidVolumePercentage, C::Grammage, C::Density})
            in.edit(e)->setText("5");
        in.edit(c.negative)->setText("-1");
        in.radio(c.chosen)->setChecked(true);
        in.timeEdit()->setText(c.time);
        QString message = "untouched";
        const bool ok = page.group.check(message);
        // Every string starts with an empty one, so passing rows need a branch of their own.
        if (QString(c.message).isEmpty()) {
            EXPECT_TRUE(ok) << message.toStdString();
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        }
    }
}

TEST(StopCriterionInputTest, KeepingCurrentObjectsHidesGrammageAndDensity)
{
    Page page(true, true, true, true, true, true);
    C& in = *page.input;
    in.radio(C::Density)->setChecked(true);
    // Here true hides the criterion and false brings it back, which is the reverse of how the call
    // reads.
    in.grammageUseable(true);
    in.densityUseable(true);
    EXPECT_FALSE(in.radio(C::Grammage)->isVisible());
    EXPECT_FALSE(in.radio(C::Density)->isVisible());
    EXPECT_FALSE(in.edit(C::Density)->isVisible());
    in.grammageUseable(false);
    in.densityUseable(false);
    EXPECT_TRUE(in.radio(C::Grammage)->isVisible());
    // Both radios return, but only the checked criterion shows its edit, and Density has stayed
    // checked while it was hidden.
    EXPECT_FALSE(in.edit(C::Grammage)->isVisible());
    EXPECT_TRUE(in.edit(C::Density)->isVisible());
    in.changeSVPLabel(true);
    EXPECT_EQ(in.radio(C::SolidVolumePercentage)->text(), "Add Object Solid Volume Percentage");
    in.changeSVPLabel(false);
    EXPECT_EQ(in.radio(C::SolidVolumePercentage)->text(), "Object Solid Volume Percentage");
}

}  // namespace
}  // namespace tessaro
