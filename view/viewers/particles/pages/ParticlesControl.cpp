/*
 * Builds a tab page of controls on one grid and ties each control to the shared display state in
 * both directions: the state's change signals set the control, and the control's change signals
 * call the state's setters. An echo dies out at the combo boxes, check boxes and Play button
 * because Qt's setters emit nothing for a value already shown. Signals report just later changes,
 * so the constructor also copies start values from the state. The particle mode additionally
 * decides which of two widgets on the page is visible.
 */
#include "view/viewers/particles/pages/ParticlesControl.h"

#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/widgets/CustomParticlesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace tessaro {

using ParticleVis::ParticlesState;

// The page keeps a reference to the state, so the state has to outlive it. The title and tab
// widget go to the base class, which handles the tab itself.
ParticlesControl::ParticlesControl(ParticlesState& state, const QString& title, QTabWidget* tabs)
    : RendererControl(title, tabs),
      m_state(state)
{
    auto* grid = new QGridLayout(this);
    connect(&state, &ParticlesState::signalEnabled, this, &RendererControl::slotSetEnabled);

    m_time = new LineDoubleSliderBox(QStringLiteral("Time [sec]"), grid, 0, 0, true, true, this);
    m_time->setParent(this);
    connect(&state, &ParticlesState::signalTimeChanged, m_time, &LineDoubleSliderBox::setValue);
    connect(&state, &ParticlesState::signalTimeRangeChanged, m_time, &LineDoubleSliderBox::setRange);
    connect(m_time, &LineDoubleSliderBox::signalValueChanged, &state, &ParticlesState::setTime);
    grid->addWidget(new QLabel(QStringLiteral("Particles"), this), 0, 3);
    m_pMode = new QComboBox(this);
    m_pMode->addItems({QStringLiteral("none"), QStringLiteral("filtered"), QStringLiteral("not filtered"),
                       QStringLiteral("time out"), QStringLiteral("all"), QStringLiteral("custom")});
    // Set before the selector is connected below, so this start value triggers neither the state's
    // setter nor the page's own setPMode.
    m_pMode->setCurrentIndex(state.pMode);
    grid->addWidget(m_pMode, 0, 4);

    m_speed = new LineDoubleSliderBox(QStringLiteral("Speed ratio"), grid, 1, 0, true, true, this);
    m_speed->setParent(this);
    // A ratio of 10 means that 10 ms of simulated time pass in one real second. A tooltip belongs
    // to a single widget, so label, edit field and slider each get it.
    const QString speedTip = QStringLiteral("Simulated time [msec] per Real time [s]");
    m_speed->label()->setToolTip(speedTip);
    m_speed->edit()->setToolTip(speedTip);
    m_speed->slider()->setToolTip(speedTip);
    connect(&state, &ParticlesState::signalSpeedChanged, m_speed, &LineDoubleSliderBox::setValue);
    connect(&state, &ParticlesState::signalSpeedRangeChanged, m_speed, &LineDoubleSliderBox::setRange);
    connect(m_speed, &LineDoubleSliderBox::signalValueChanged, &state, &ParticlesState::setSpeed);
    auto* trajectoryLabel = new QLabel(QStringLiteral("Trajectories"), this);
    grid->addWidget(trajectoryLabel, 1, 3);
    m_tMode = new QComboBox(this);
    m_tMode->addItems({QStringLiteral("none"), QStringLiteral("filtered"), QStringLiteral("not filtered"),
                       QStringLiteral("time out"), QStringLiteral("all")});
    grid->addWidget(m_tMode, 1, 4);
    m_editCustom = new QPushButton(QStringLiteral("Edit Custom..."), this);
    grid->addWidget(m_editCustom, 1, 3, 1, 2);

    m_batch = new EditSliderBox(QStringLiteral("Batch"), grid, 2, 0, false, this);
    m_batch->setParent(this);
    connect(&state, &ParticlesState::signalVisBatchIdxChanged, m_batch, &EditSliderBox::setValue);
    connect(&state, &ParticlesState::signalVisBatchIdxRangeChanged, m_batch, &EditSliderBox::setRange);
    connect(m_batch, &EditSliderBox::signalValueChanged, &state, &ParticlesState::setVisBatchIdx);

    auto* playRow = new QHBoxLayout;
    m_play = new QPushButton(QStringLiteral("Play"), this);
    // Checkable, so the button stays down while the animation runs and the state can release it
    // when the animation ends by itself.
    m_play->setCheckable(true);
    m_loop = new QCheckBox(QStringLiteral("loop"), this);
    playRow->addWidget(m_play, 1);
    playRow->addWidget(m_loop, 0);
    grid->addLayout(playRow, 2, 2);
    m_shortTime = new QCheckBox(QStringLiteral("short time"), this);
    grid->addWidget(m_shortTime, 2, 3);
    m_periodic = new QCheckBox(QStringLiteral("periodic"), this);
    grid->addWidget(m_periodic, 2, 4);
    grid->setColumnStretch(2, 1);

    connect(&state, &ParticlesState::signalPModeChanged, m_pMode, &QComboBox::setCurrentIndex);
    // One index change feeds two slots, in the order of connection: the state stores the mode
    // first, then the page adapts its widgets. A mode set in the state takes the same route,
    // because it moves the selector, whose signal then reaches the page.
    connect(m_pMode, qOverload<int>(&QComboBox::currentIndexChanged), &state, &ParticlesState::setPMode);
    connect(m_pMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &ParticlesControl::setPMode);
    connect(&state, &ParticlesState::signalTModeChanged, m_tMode, &QComboBox::setCurrentIndex);
    connect(m_tMode, qOverload<int>(&QComboBox::currentIndexChanged), &state, &ParticlesState::setTMode);
    connect(m_editCustom, &QPushButton::clicked, this, &ParticlesControl::editCustomParticles);
    connect(&state, &ParticlesState::signalAnimationChanged, m_play, &QPushButton::setChecked);
    // Connected to toggled and not to clicked, so a change made by code reaches the state just as
    // a mouse click does.
    connect(m_play, &QPushButton::toggled, &state, &ParticlesState::setAnimation);
    connect(&state, &ParticlesState::signalLoopChanged, m_loop, &QCheckBox::setChecked);
    connect(m_loop, &QCheckBox::toggled, &state, &ParticlesState::setLoop);
    connect(&state, &ParticlesState::signalShortTimeChanged, m_shortTime, &QCheckBox::setChecked);
    connect(m_shortTime, &QCheckBox::toggled, &state, &ParticlesState::setShortTime);
    connect(&state, &ParticlesState::signalPeriodicChanged, m_periodic, &QCheckBox::setChecked);
    connect(m_periodic, &QCheckBox::toggled, &state, &ParticlesState::setPeriodic);

    // Already connected here: a start mode other than 0 also calls the state's setTMode, with the
    // value the state holds anyway.
    m_tMode->setCurrentIndex(state.tMode);
    m_loop->setChecked(false);
    m_shortTime->setChecked(false);
    m_periodic->setChecked(state.periodic);
    // One dialog for the page's life, shown on demand and not blocking.
    m_customDialog = new CustomParticlesDialog(state, this);
    m_editCustom->hide();
}

// Mode 5 is "custom", the sixth entry counted from zero. Hiding the periodic box leaves its check
// mark and the state's value alone, so both are still there when another mode brings it back.
void ParticlesControl::setPMode(int mode)
{
    m_editCustom->setVisible(mode == 5);
    m_periodic->setVisible(mode != 5);
}

// Calling show() returns at once and has no effect on a dialog that is already open, so repeated
// clicks are harmless to the selections being edited.
void ParticlesControl::editCustomParticles()
{
    if (m_customDialog)
        m_customDialog->show();
}

}  // namespace tessaro
