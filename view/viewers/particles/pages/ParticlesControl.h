#pragma once

#include "view/overlays/pages/RendererControl.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tessaro {

class CustomParticlesDialog;
class EditSliderBox;
class LineDoubleSliderBox;

namespace ParticleVis {
class ParticlesState;
}

// The "Particles" page of the 3D view controls: display time, animation
// speed, shown batch, particle and trajectory modes, animation and its loop,
// short time and periodic display. Every control follows the display state
// and writes into it, so loading files or the animation timer show here.
// In particle mode 5 the custom selections take the place of "periodic".
class ParticlesControl : public RendererControl
{
    Q_OBJECT

public:
    ParticlesControl(ParticleVis::ParticlesState& state, const QString& title, QTabWidget* tabs);

    LineDoubleSliderBox* timeBox() const { return m_time; }
    LineDoubleSliderBox* speedBox() const { return m_speed; }
    EditSliderBox* batchBox() const { return m_batch; }
    QComboBox* particleModeBox() const { return m_pMode; }
    QComboBox* trajectoryModeBox() const { return m_tMode; }
    QPushButton* editCustomButton() const { return m_editCustom; }
    QPushButton* playButton() const { return m_play; }
    QCheckBox* loopBox() const { return m_loop; }
    QCheckBox* shortTimeBox() const { return m_shortTime; }
    QCheckBox* periodicBox() const { return m_periodic; }
    CustomParticlesDialog* customDialog() const { return m_customDialog; }

public slots:
    void setPMode(int mode);
    void editCustomParticles();

private:
    ParticleVis::ParticlesState& m_state;
    QPushButton* m_editCustom;
    QCheckBox* m_periodic;
    CustomParticlesDialog* m_customDialog = nullptr;
    LineDoubleSliderBox* m_time;
    LineDoubleSliderBox* m_speed;
    EditSliderBox* m_batch;
    QComboBox* m_pMode;
    QComboBox* m_tMode;
    QPushButton* m_play;
    QCheckBox* m_loop;
    QCheckBox* m_shortTime;
};

}  // namespace tessaro
