/*
 * Runs the page against a real display state, without a mock, and checks both directions of their
 * connection. The tests change widgets by code, call the state's setters or emit its signals by
 * hand, then read the other side. Animation is stepped by calling the timer slot directly, so no
 * test waits for real time. Each test declares tab widget, state and page in this order: locals
 * are destroyed in reverse, so the page goes before the state it refers to and before the tab
 * widget that holds it.
 */
#include "view/viewers/particles/pages/ParticlesControl.h"

#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/widgets/CustomParticlesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <utility>

namespace tessaro {
namespace {

using ParticleVis::ParticlesState;

TEST(ParticlesControlTest, CustomModeSwapsThePeriodicBoxForTheEditButton)
{
    QTabWidget tabs;
    ParticlesState state;
    ParticlesControl page(state, QStringLiteral("Particles"), &tabs);
    EXPECT_EQ(tabs.tabText(page.tabIndex()), QStringLiteral("Particles"));
    EXPECT_EQ(page.particleModeBox()->currentIndex(), state.pMode);
    EXPECT_EQ(page.particleModeBox()->count(), 6);
    EXPECT_EQ(page.trajectoryModeBox()->count(), 5);
    // isHidden() reads the widget's own flag. isVisible() would be false for both widgets here,
    // since the tab widget is never shown.
    EXPECT_TRUE(page.editCustomButton()->isHidden());
    EXPECT_FALSE(page.periodicBox()->isHidden());

    // Goes through the selector, so both of its slots are tested: the state's mode changes and the
    // two widgets swap.
    page.particleModeBox()->setCurrentIndex(5);
    EXPECT_EQ(state.pMode, 5);
    EXPECT_FALSE(page.editCustomButton()->isHidden());
    EXPECT_TRUE(page.periodicBox()->isHidden());
    page.particleModeBox()->setCurrentIndex(1);
    EXPECT_EQ(state.pMode, 1);
    EXPECT_TRUE(page.editCustomButton()->isHidden());
    EXPECT_FALSE(page.periodicBox()->isHidden());

    // The state moving to custom mode moves the selector, which shows the
    // button through its own signal.
    state.setPMode(5);
    EXPECT_EQ(page.particleModeBox()->currentText(), QStringLiteral("custom"));
    EXPECT_FALSE(page.editCustomButton()->isHidden());
}

TEST(ParticlesControlTest, TheEditButtonShowsThePagesOneSelectionDialogWithoutBlocking)
{
    QTabWidget tabs;
    ParticlesState state;
    ParticlesControl page(state, QStringLiteral("Particles"), &tabs);
    CustomParticlesDialog* dialog = page.customDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    // click() does nothing on a disabled button, and the page is usable just while the display is
    // enabled.
    state.setEnabled(true);
    state.setPMode(5);
    ASSERT_TRUE(page.editCustomButton()->isEnabled());
    page.editCustomButton()->click();
    // Can be true although the page is not on screen, because a dialog is a window of its own.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    page.editCustomButton()->click();
    EXPECT_EQ(page.customDialog(), dialog);
    dialog->hide();
}

TEST(ParticlesControlTest, BoxesFollowTheStateAndWriteIntoIt)
{
    QTabWidget tabs;
    ParticlesState state;
    // Written straight into the fields before the page exists, so no signal carries them: the page
    // has to read them in its constructor.
    state.periodic = false;
    state.tMode = 3;
    ParticlesControl page(state, QStringLiteral("Particles"), &tabs);
    EXPECT_EQ(page.trajectoryModeBox()->currentIndex(), 3);
    EXPECT_FALSE(page.periodicBox()->isChecked());
    EXPECT_FALSE(page.loopBox()->isChecked());
    EXPECT_EQ(page.speedBox()->edit()->toolTip(), QStringLiteral("Simulated time [msec] per Real time [s]"));

    // Announcements of the state reach the boxes without any user action.
    emit state.signalTimeChanged(2.5);
    EXPECT_DOUBLE_EQ(page.timeBox()->value(), 2.5);
    emit state.signalSpeedChanged(4.0);
    EXPECT_DOUBLE_EQ(page.speedBox()->value(), 4.0);
    // Reads the upper limit from the edit field's validator. The cast gives null for any validator
    // but a QDoubleValidator, so the helper relies on that type.
    const auto top = [](LineDoubleSliderBox* box) {
        return qobject_cast<const QDoubleValidator*>(box->edit()->validator())->top();
    };
    emit state.signalTimeRangeChanged(0.0, 10.0);
    emit state.signalSpeedRangeChanged(0.0, 50.0);
    EXPECT_DOUBLE_EQ(top(page.timeBox()), 10.0);
    EXPECT_DOUBLE_EQ(top(page.speedBox()), 50.0);
    // Slider moves are the user's: they reach the state.
    page.timeBox()->slider()->setValue(50);
    // The slider counts in shares of the range, not in seconds: 50 on a range of 0 to 10 gives
    // 5.0. Below, 10 on a range of 0 to 50 gives 5.0 as well, which fits a slider of 100 steps.
    EXPECT_DOUBLE_EQ(state.time, 5.0);
    page.speedBox()->slider()->setValue(10);
    EXPECT_DOUBLE_EQ(state.speed, 5.0);
    // The range goes first because a spin box clamps its value: 6 has to lie inside 1 to 7 to be
    // kept.
    emit state.signalVisBatchIdxRangeChanged(1, 7);
    emit state.signalVisBatchIdxChanged(6);
    EXPECT_EQ(page.batchBox()->spinBox()->maximum(), 7);
    EXPECT_EQ(page.batchBox()->getValue(), 6);

    page.trajectoryModeBox()->setCurrentIndex(4);
    EXPECT_EQ(state.tMode, 4);
    page.loopBox()->setChecked(true);
    EXPECT_TRUE(state.loop);
    page.shortTimeBox()->setChecked(true);
    EXPECT_TRUE(state.shortTime);
    page.periodicBox()->setChecked(true);
    EXPECT_TRUE(state.periodic);
    // The way back: a change made in the state has to clear the box that set it a moment ago.
    state.setLoop(false);
    EXPECT_FALSE(page.loopBox()->isChecked());
    page.playButton()->setChecked(true);
    EXPECT_TRUE(state.animation);
    state.setAnimation(false);
    EXPECT_FALSE(page.playButton()->isChecked());
}

// "Play" on the page runs the time through every batch to the end of the
// last one and stops there; with "loop" it goes on from the first batch.
TEST(ParticlesControlTest, PlayRunsToTheEndOfTheLastBatchAndStopsUnlessLoop)
{
    QTabWidget tabs;
    ParticlesState state;
    // Two batches with a gap from 2.0 to 10.0, so playback has to jump to the second batch's own
    // time span. The init-captures copy the bindings, which a C++17 lambda cannot capture
    // directly.
    for (const auto& [start, end] : {std::pair{0.0, 2.0}, std::pair{10.0, 13.0}})
        state.appendBatch([start = start, end = end](ParticleVis::ParticleBatch& b) {
            b.startTime = start;
            b.endTime = end;
        });
    ParticlesControl page(state, QStringLiteral("Particles"), &tabs);
    // The page is usable while the display is on.
    state.setEnabled(true);
    state.setSpeed(10.0);
    state.setBatchIdx(0);
    state.setTime(0.0);
    page.playButton()->click();
    ASSERT_TRUE(state.animation);
    int ticks = 0;
    bool reachedSecond = false;
    // The limit of 1000 ticks turns an animation that never stops into a failed check instead of
    // an endless loop.
    for (; state.animation && ticks < 1000; ++ticks) {
        state.slotTimer();
        reachedSecond = reachedSecond || state.batchIdx == 1;
    }
    EXPECT_TRUE(reachedSecond);
    EXPECT_FALSE(state.animation) << "still running after " << ticks << " ticks";
    EXPECT_EQ(state.batchIdx, 1);
    EXPECT_DOUBLE_EQ(state.time, 13.0);
    EXPECT_FALSE(page.playButton()->isChecked());
    // 13.0 is the end of the second batch: the last time has to reach the box as well as the
    // state.
    EXPECT_DOUBLE_EQ(page.timeBox()->value(), 13.0);

    page.loopBox()->setChecked(true);
    page.playButton()->click();
    ASSERT_TRUE(state.animation);
    bool wrapped = false;
    for (ticks = 0; ticks < 1000 && !wrapped; ++ticks) {
        // The wrap is one tick that takes the index from 1 to 0. Index 0 alone would prove
        // nothing, since playback could simply have started there.
        const int before = state.batchIdx;
        state.slotTimer();
        wrapped = before == 1 && state.batchIdx == 0;
    }
    EXPECT_TRUE(wrapped) << "never went on from the first batch";
    EXPECT_TRUE(state.animation);
    EXPECT_TRUE(page.playButton()->isChecked());
    page.playButton()->click();
    EXPECT_FALSE(state.animation);
}

TEST(ParticlesControlTest, TabFollowsTheDisplaySwitch)
{
    QTabWidget tabs;
    ParticlesState state;
    ParticlesControl page(state, QStringLiteral("Particles"), &tabs);
    // The tab is off before the state has announced anything, so the start value counts too, not
    // just later switches.
    EXPECT_FALSE(tabs.isTabEnabled(page.tabIndex()));
    state.setEnabled(true);
    EXPECT_TRUE(tabs.isTabEnabled(page.tabIndex()));
    state.setEnabled(false);
    EXPECT_FALSE(tabs.isTabEnabled(page.tabIndex()));
}

}  // namespace
}  // namespace tessaro
