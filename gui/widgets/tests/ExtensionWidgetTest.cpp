/*
 * Checks that the two switches of a section stay independent: the button shows or hides the
 * content and reports through visibleToggled, while the title check box enables or disables it and
 * reports through stateToggled. Signals are counted as well as widget states, so a doubled or
 * missing signal fails too. The last test covers the checkable flag, which decides whether the
 * title is a check box or a plain label.
 */
#include "gui/widgets/ExtensionWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ExtensionWidgetTest, TheButtonExpandsAndCollapsesWithOneSignalEach)
{
    ExtensionWidget section(QStringLiteral("Radius Selection"), true);
    QSignalSpy visible(&section, &ExtensionWidget::visibleToggled);
    QSignalSpy state(&section, &ExtensionWidget::stateToggled);
    EXPECT_EQ(section.expandButton()->text(), "+");
    // isHidden reads the explicit hide flag, so it works on a section that was never shown;
    // isVisible would be false here in either state.
    EXPECT_TRUE(section.content()->isHidden());

    section.expandButton()->click();
    EXPECT_EQ(section.expandButton()->text(), "-");
    EXPECT_FALSE(section.content()->isHidden());
    // ASSERT stops the test on a wrong count, because at(0) on an empty spy would be out of range.
    ASSERT_EQ(visible.count(), 1);
    EXPECT_TRUE(visible.at(0).at(0).toBool());

    section.expandButton()->click();
    EXPECT_EQ(section.expandButton()->text(), "+");
    EXPECT_TRUE(section.content()->isHidden());
    ASSERT_EQ(visible.count(), 2);
    EXPECT_FALSE(visible.at(1).at(0).toBool());
    // Expanding is not switching on.
    EXPECT_EQ(state.count(), 0);
}

TEST(ExtensionWidgetTest, TheTitleBoxSwitchesTheContentWithoutExpandingIt)
{
    ExtensionWidget section(QStringLiteral("ID Selection"), true);
    section.setContentLayout(new QVBoxLayout);
    QSignalSpy visible(&section, &ExtensionWidget::visibleToggled);
    QSignalSpy state(&section, &ExtensionWidget::stateToggled);
    EXPECT_FALSE(section.content()->isEnabled());

    section.titleCheckBox()->click();
    EXPECT_TRUE(section.isChecked());
    EXPECT_TRUE(section.content()->isEnabled());
    EXPECT_TRUE(section.content()->isHidden());
    ASSERT_EQ(state.count(), 1);
    EXPECT_TRUE(state.at(0).at(0).toBool());
    EXPECT_EQ(visible.count(), 0);

    // Setting the same state again says nothing; a change says it once.
    section.setChecked(true);
    EXPECT_EQ(state.count(), 1);
    section.setChecked(false);
    ASSERT_EQ(state.count(), 2);
    EXPECT_FALSE(state.at(1).at(0).toBool());
    EXPECT_FALSE(section.content()->isEnabled());
}

TEST(ExtensionWidgetTest, TitleAndContentFollowTheCheckableFlag)
{
    struct Case
    {
        bool checkable;
        bool checkedBeforeLayout;
        bool contentEnabled;
    };
    // Checkable and off disables the content, checkable and on enables it, and without a check box
    // the content stays enabled although the state is off.
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        ExtensionWidget section(QStringLiteral("Visualization"), c.checkable);
        // Set while there is no layout yet, so setContentLayout has to respect a state chosen
        // earlier.
        section.setChecked(c.checkedBeforeLayout);
        auto* layout = new QVBoxLayout;
        section.setContentLayout(layout);
        EXPECT_EQ(section.content()->layout(), layout);
        EXPECT_EQ(layout->contentsMargins(), QMargins(11, 0, 0, 0));
        EXPECT_EQ(section.content()->isEnabled(), c.contentEnabled) << c.checkable << c.checkedBeforeLayout;
        EXPECT_EQ(section.titleCheckBox()->isHidden(), !c.checkable);
        EXPECT_EQ(section.titleLabel()->isHidden(), c.checkable);
        EXPECT_EQ(section.titleLabel()->text(), "Visualization");
    }

    ExtensionWidget section(QStringLiteral("Final State"), true);
    section.setContentLayout(new QVBoxLayout);
    // The unticked box had disabled the content; once the box is hidden, the user could no longer
    // enable it, so dropping the flag must do that.
    section.setCheckable(false);
    EXPECT_TRUE(section.content()->isEnabled());
    EXPECT_FALSE(section.titleLabel()->isHidden());
    EXPECT_TRUE(section.titleCheckBox()->isHidden());

    // Switching back shows the box and leaves the content as it was; the box
    // takes over from its next toggle.
    section.setCheckable(true);
    EXPECT_TRUE(section.isCheckable());
    EXPECT_FALSE(section.titleCheckBox()->isHidden());
    EXPECT_TRUE(section.titleLabel()->isHidden());
    EXPECT_TRUE(section.content()->isEnabled());
    // Going through true first makes the second call a real change, whatever state the box came
    // back with.
    section.setChecked(true);
    section.setChecked(false);
    EXPECT_FALSE(section.content()->isEnabled());
}

}  // namespace
}  // namespace tessaro
