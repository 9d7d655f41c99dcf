/*
 * Checks that the page and its StreamLinesState follow each other in both directions: a change
 * made in a box must arrive in the state variable, and a change made in the state must show in the
 * box. Each test declares the tab widget, then the state, then the page, so the page goes first at
 * the end of the test, while the state it refers to still exists. No test runs an event loop, so
 * the timer never fires by itself and frames advance only through direct calls of slotTimer().
 */
#include "view/viewers/streamlines/pages/StreamLinesViewControl.h"

#include "gui/widgets/LineDoubleSliderBox.h"
#include "view/viewers/streamlines/StreamLinesState.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessaro {
namespace {

// The streamlet controls exist only where the view's context has GLSL.
#define REQUIRE_STREAMLETS(page)                                                         \
    if (!(page).playButton()) {                                                          \
        if (std::getenv("TESSARO_REQUIRE_GL"))                                           \
            FAIL() << "no GLSL under the virtual display";                               \
        GTEST_SKIP() << "no GLSL on this platform";                                      \
    }

TEST(StreamLinesViewControlTest, ScaleToVelocityEnablesTheMinimalVelocity)
{
    QTabWidget tabs;
    StreamLinesState state;
    state.streamletScaleToVelocity.set(false);
    StreamLinesViewControl page(state, QStringLiteral("Streamlines"), &tabs);
    EXPECT_EQ(tabs.tabText(page.tabIndex()), QStringLiteral("Streamlines"));
    EXPECT_FALSE(tabs.isTabEnabled(page.tabIndex()));
    // The tab is disabled here, which disables everything on the page. isEnabledTo(&page) looks
    // only at the widgets below the page, so it still tells whether the edit itself is usable.
    EXPECT_FALSE(page.minimalVelocityBox()->edit()->isEnabledTo(&page));
    page.scaleToVelocityBox()->setChecked(true);
    EXPECT_TRUE(state.streamletScaleToVelocity.value());
    EXPECT_TRUE(page.minimalVelocityBox()->edit()->isEnabledTo(&page));
    state.streamletScaleToVelocity.set(false);
    EXPECT_FALSE(page.scaleToVelocityBox()->isChecked());
    EXPECT_FALSE(page.minimalVelocityBox()->edit()->isEnabledTo(&page));

    // Negating the present value makes this a real change whatever the default is; setChecked()
    // with the same value would emit no signal.
    page.periodicBox()->setChecked(!state.periodicity.value());
    EXPECT_EQ(state.periodicity.value(), page.periodicBox()->isChecked());
    // Streamlines switched on enable the tab ("Streamlines" stays usable).
    state.shown().set(false);
    // A new state is already shown, so it is switched off first to make this a change the page can
    // react to.
    state.shown().set(true);
    EXPECT_TRUE(tabs.isTabEnabled(page.tabIndex()));
}

TEST(StreamLinesViewControlTest, TimerStepsTheFrameModuloTheFrameCount)
{
    QTabWidget tabs;
    StreamLinesState state;
    StreamLinesViewControl page(state, QStringLiteral("Streamlines"), &tabs);
    state.streamletFrames.set(100);
    state.currentFrame.set(98);
    // (98 + 1) mod 100 = 99, and the next step gives (99 + 1) mod 100 = 0.
    page.slotTimer();
    EXPECT_EQ(state.currentFrame.value(), 99);
    page.slotTimer();
    EXPECT_EQ(state.currentFrame.value(), 0);
    // Fewer frames than the current one: frame 80 of 50 goes on at 31.
    state.currentFrame.set(80);
    state.streamletFrames.set(50);
    page.slotTimer();
    EXPECT_EQ(state.currentFrame.value(), 31);

    // Called directly because "Play" may not exist here, while the timer does with or without
    // GLSL.
    page.animateChanged(true);
    EXPECT_TRUE(page.timer()->isActive());
    EXPECT_EQ(page.timer()->interval(), 10);
    page.animateChanged(false);
    EXPECT_FALSE(page.timer()->isActive());
}

TEST(StreamLinesViewControlTest, StreamletSwitchDrivesPlayAndTheInputs)
{
    QTabWidget tabs;
    StreamLinesState state;
    state.useStreamlets.set(true);
    state.streamletFrames.set(100);
    StreamLinesViewControl page(state, QStringLiteral("Streamlines"), &tabs);
    // This must stand in the test body: both FAIL and GTEST_SKIP return from the enclosing
    // function, before the null controls below are used.
    REQUIRE_STREAMLETS(page);
    // Already on at creation: inputs usable, "Play" only after a toggle.
    EXPECT_TRUE(page.framesBox()->isEnabledTo(&page));
    EXPECT_FALSE(page.playButton()->isEnabledTo(&page));
    EXPECT_EQ(page.framesBox()->value(), 100);
    EXPECT_EQ(page.streamletLengthBox()->decimals(), 3);

    // The box is already checked, so only going off and on again produces the signal that enables
    // "Play".
    page.useStreamletsBox()->setChecked(false);
    page.useStreamletsBox()->setChecked(true);
    EXPECT_TRUE(page.playButton()->isEnabledTo(&page));
    state.currentFrame.set(7);
    page.playButton()->setChecked(true);
    EXPECT_TRUE(page.timer()->isActive());
    // Switching streamlets off while playing stops and disables "Play".
    page.useStreamletsBox()->setChecked(false);
    EXPECT_FALSE(state.useStreamlets.value());
    EXPECT_FALSE(page.playButton()->isChecked());
    EXPECT_FALSE(page.playButton()->isEnabledTo(&page));
    EXPECT_FALSE(page.timer()->isActive());
    EXPECT_FALSE(page.framesBox()->isEnabledTo(&page));
    // Neither starting nor stopping the animation may rewind the frame.
    EXPECT_EQ(state.currentFrame.value(), 7);

    // A loaded view state switching streamlets on is followed by the box.
    state.useStreamlets.set(true);
    EXPECT_TRUE(page.useStreamletsBox()->isChecked());
    EXPECT_TRUE(page.playButton()->isEnabledTo(&page));
    page.framesBox()->setValue(30);
    EXPECT_EQ(state.streamletFrames.value(), 30);
    state.streamletsPerLine.set(4);
    EXPECT_EQ(page.streamletsPerLineBox()->value(), 4);
}

}  // namespace
}  // namespace tessaro
