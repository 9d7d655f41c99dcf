/*
 * Builds the settings page of the streamline display and runs its streamlet animation. The
 * constructor lays the controls out in one grid and ties them to variables of the shared
 * StreamLinesState, so that edits reach the drawing through the state and not by a call from here.
 * The streamlet inputs and the Play button are made only where GLSL runs. Play starts a timer,
 * each tick of which moves the current frame on by one, and switching streamlets off releases Play
 * and so stops the timer.
 */
#include "view/viewers/streamlines/pages/StreamLinesViewControl.h"

#include "gui/widgets/ClipVarsRangeBox.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "view/gl/GLCapabilities.h"
#include "view/overlays/pages/RendererCheckBox.h"
#include "view/view3d/GLWidget.h"
#include "view/viewers/streamlines/StreamLinesState.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <climits>
#include <stdexcept>

namespace tessaro {

namespace {

// Shaders need a current context; without any (no display) there are none.
bool glslAvailable()
{
    // The context must be current before shadersSupported() is asked. A standard exception on the
    // way there counts as no GLSL, so the page still opens, without its streamlet controls.
    try {
        GLWidget::instance()->makeCurrent();
    } catch (const std::exception&) {
        return false;
    }
    return shadersSupported();
}

}  // namespace

StreamLinesViewControl::StreamLinesViewControl(StreamLinesState& state, const QString& title, QTabWidget* tabs)
    : RendererControl(state, title, tabs),
      m_state(state)
{
    m_timer = new QTimer(this);
    auto* grid = new QGridLayout(this);

    m_clip = new ClipVarsRangeBox(&state, grid, 0, 6, 3, true, this);
    m_clip->setParent(this);

    // RendererCheckBox starts from its variable and is bound both ways.
    m_periodic = new RendererCheckBox(state.periodicity, QStringLiteral("Periodic"), this);
    grid->addWidget(m_periodic, 2, 0, 1, 2);
    m_scaleToVelocity = new RendererCheckBox(state.streamletScaleToVelocity, QStringLiteral("Scale To Velocity"), this);
    grid->addWidget(m_scaleToVelocity, 1, 2, 1, 2);

    m_minimalVelocity = new LineDoubleSliderBox(QStringLiteral("Minimal Velocity"), grid, 2, 2, true, false, this, 1,
                                                &state.minimalVelocity);
    m_minimalVelocity->setParent(this);
    // The toggled signal reports later changes only, so the starting state is set by hand.
    m_minimalVelocity->setEnabled(state.streamletScaleToVelocity.value());
    connect(m_scaleToVelocity, &QCheckBox::toggled, m_minimalVelocity, &LineDoubleSliderBox::setEnabled);

    // Without GLSL this block is skipped, which is why the slots below test m_play before they use
    // it.
    if (glslAvailable()) {
        m_useStreamlets = new RendererCheckBox(state.useStreamlets, QStringLiteral("Use Streamlets"), this);
        grid->addWidget(m_useStreamlets, 0, 2, 1, 2);
        connect(m_useStreamlets, &QCheckBox::toggled, this, &StreamLinesViewControl::useStreamletsChanged);

        const bool on = state.useStreamlets.value();
        grid->addWidget(new QLabel(QStringLiteral("Streamlets per Streamline"), this), 0, 4);
        m_perLine = new QSpinBox(this);
        m_perLine->setRange(1, INT_MAX);
        m_perLine->setValue(state.streamletsPerLine.value());
        grid->addWidget(m_perLine, 0, 5);
        // Connected after setValue(), so filling the box does not write to the state. The two
        // connections do not chase each other endlessly, because a spin box emits valueChanged
        // only when its value really changes.
        connect(m_perLine, qOverload<int>(&QSpinBox::valueChanged), &state.streamletsPerLine,
                qOverload<int>(&VarBase::set));
        connect(&state.streamletsPerLine, qOverload<int>(&VarBase::changed), m_perLine, &QSpinBox::setValue);

        grid->addWidget(new QLabel(QStringLiteral("Streamlet Length"), this), 1, 4);
        m_length = new QDoubleSpinBox(this);
        m_length->setRange(0.001, 1.0);
        m_length->setSingleStep(0.01);
        // Has to precede setValue(): with the default of two decimals a length of 0.256 would be
        // rounded to 0.26.
        m_length->setDecimals(3);
        m_length->setValue(state.streamletLength.value());
        grid->addWidget(m_length, 1, 5);
        connect(m_length, qOverload<double>(&QDoubleSpinBox::valueChanged), &state.streamletLength,
                qOverload<double>(&VarBase::set));
        connect(&state.streamletLength, qOverload<double>(&VarBase::changed), m_length, &QDoubleSpinBox::setValue);

        grid->addWidget(new QLabel(QStringLiteral("Number Frames"), this), 2, 4);
        m_frames = new QSpinBox(this);
        m_frames->setRange(1, INT_MAX);
        m_frames->setValue(state.streamletFrames.value());
        grid->addWidget(m_frames, 2, 5);
        connect(m_frames, qOverload<int>(&QSpinBox::valueChanged), &state.streamletFrames,
                qOverload<int>(&VarBase::set));
        connect(&state.streamletFrames, qOverload<int>(&VarBase::changed), m_frames, &QSpinBox::setValue);

        // The casts give the list one element type. The inputs follow the state variable and not
        // the check box, so a change made elsewhere reaches them too.
        for (QWidget* input : {static_cast<QWidget*>(m_perLine), static_cast<QWidget*>(m_length),
                               static_cast<QWidget*>(m_frames)}) {
            input->setEnabled(on);
            connect(&state.useStreamlets, qOverload<bool>(&VarBase::changed), input, &QWidget::setEnabled);
        }

        m_play = new QPushButton(QStringLiteral("Play"), this);
        m_play->setCheckable(true);
        m_play->setEnabled(false);
        grid->addWidget(m_play, 2, 6, 1, 5);
        connect(m_play, &QPushButton::toggled, this, &StreamLinesViewControl::animateChanged);
    }

    grid->addWidget(new QLabel(QStringLiteral("Flow"), this), 0, 0);
    // Made without a parent; addWidget() hands the box to this page, which then owns it.
    m_velocity = new VolumeFieldComboBox(false, 3, &state.velocity, true, false);
    grid->addWidget(m_velocity, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color"), this), 1, 0);
    m_colorField = new VolumeFieldComboBox(false, 1, &state.colorField, false, false);
    grid->addWidget(m_colorField, 1, 1);

    connect(m_timer, &QTimer::timeout, this, &StreamLinesViewControl::slotTimer);
}

StreamLinesViewControl::~StreamLinesViewControl() = default;

// Wraps to 0 after the last frame: with 100 frames, 99 is followed by 0. If the count drops to 50
// while frame 80 is shown, the next is 81 % 50 = 31. The test keeps a count of 0 from dividing by
// zero.
void StreamLinesViewControl::slotTimer()
{
    const int frames = m_state.streamletFrames.value();
    if (frames > 0)
        m_state.currentFrame.set((m_state.currentFrame.value() + 1) % frames);
}

void StreamLinesViewControl::animateChanged(bool on)
{
    // The interval is 10 ms, so a cycle of 100 frames takes about a second at best.
    if (on)
        m_timer->start(10);
    else
        m_timer->stop();
    // Keeps the button in step when the slot is called directly. When the button itself sent the
    // signal, it already has this value and emits nothing more.
    if (m_play)
        m_play->setChecked(on);
}

void StreamLinesViewControl::useStreamletsChanged(bool on)
{
    if (!m_play)
        return;
    // Releasing the button emits toggled(false), which stops the timer through animateChanged().
    // Disabling alone would leave the animation running with no way to stop it from the button.
    if (!on)
        m_play->setChecked(false);
    m_play->setEnabled(on);
}

}  // namespace tessaro
