#pragma once

#include "view/overlays/pages/RendererControl.h"

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tessaro {

class ClipVarsRangeBox;
class LineDoubleSliderBox;
class StreamLinesState;
class VolumeFieldComboBox;

// The "Streamlines" page of the 3D view controls: velocity and colour
// fields, periodic continuation, velocity-scaled streamlets, the clip box
// with the seed spacing, and the streamlet animation, which steps
// "CurrentFrame" every 10 ms while "Play" is checked. Every control is bound
// to the state; the page keeps no settings. Without GLSL the streamlet
// controls and "Play" are not made.
class StreamLinesViewControl : public RendererControl
{
    Q_OBJECT

public:
    // GLSL support is asked of the 3D view's context.
    StreamLinesViewControl(StreamLinesState& state, const QString& title, QTabWidget* tabs);
    ~StreamLinesViewControl() override;

    QCheckBox* useStreamletsBox() const { return m_useStreamlets; }
    QCheckBox* scaleToVelocityBox() const { return m_scaleToVelocity; }
    QCheckBox* periodicBox() const { return m_periodic; }
    QPushButton* playButton() const { return m_play; }
    QSpinBox* streamletsPerLineBox() const { return m_perLine; }
    QDoubleSpinBox* streamletLengthBox() const { return m_length; }
    QSpinBox* framesBox() const { return m_frames; }
    LineDoubleSliderBox* minimalVelocityBox() const { return m_minimalVelocity; }
    VolumeFieldComboBox* velocityBox() const { return m_velocity; }
    VolumeFieldComboBox* colorFieldBox() const { return m_colorField; }
    ClipVarsRangeBox* clipBox() const { return m_clip; }
    QTimer* timer() const { return m_timer; }

public slots:
    void slotTimer();
    void animateChanged(bool on);
    void useStreamletsChanged(bool on);

private:
    StreamLinesState& m_state;
    QCheckBox* m_useStreamlets = nullptr;
    QCheckBox* m_scaleToVelocity = nullptr;
    QPushButton* m_play = nullptr;
    QTimer* m_timer = nullptr;
    QCheckBox* m_periodic = nullptr;
    QSpinBox* m_perLine = nullptr;
    QDoubleSpinBox* m_length = nullptr;
    QSpinBox* m_frames = nullptr;
    LineDoubleSliderBox* m_minimalVelocity = nullptr;
    VolumeFieldComboBox* m_velocity = nullptr;
    VolumeFieldComboBox* m_colorField = nullptr;
    ClipVarsRangeBox* m_clip = nullptr;
};

}  // namespace tessaro
