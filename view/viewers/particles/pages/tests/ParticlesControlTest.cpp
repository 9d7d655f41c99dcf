#include "view/viewers/particles/pages/ParticlesControl.h"

#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/widgets/CustomParticlesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(page.editCustomButton()->isHidden());
    EXPECT_FALSE(page.periodicBox()->isHidden());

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
    state.setEnabled(true);
    state.setPMode(5);
    ASSERT_TRUE(page.editCustomButton()->isEnabled());
    page.editCustomButton()->click();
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
    state.setLoop(false);
    EXPECT_FALSE(page.loopBox()->isChecked());
    page.playButton()->setChecked(true);
    EXPECT_TRUE(state.animation);
    state.setAnimation(false);
    EXPECT_FALSE(page.playButton()->isChecked());
}

TEST(ParticlesControlTest, TabFollowsTheDisplaySwitch)
{
    QTabWidget tabs;
    ParticlesState state;
    ParticlesControl page(state, QStringLiteral("Particles"), &tabs);
    EXPECT_FALSE(tabs.isTabEnabled(page.tabIndex()));
    state.setEnabled(true);
    EXPECT_TRUE(tabs.isTabEnabled(page.tabIndex()));
    state.setEnabled(false);
    EXPECT_FALSE(tabs.isTabEnabled(page.tabIndex()));
}

}  // namespace
}  // namespace tessaro
