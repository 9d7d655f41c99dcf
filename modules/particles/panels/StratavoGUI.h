#pragma once

#include <QGroupBox>

namespace tessaro {

class ComputationBox;

// The particle-tracking module's panel: the settings dialog and the run box
// of "Stratavo:TrackParticles". Each run leaves the next seed stored, so
// repeated runs draw new particles.
class StratavoGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit StratavoGUI(QWidget* parent = nullptr);
    ~StratavoGUI() override;

    ComputationBox* runBox() const { return m_runBox; }

public slots:
    void optionsButtonClicked();
    void run(bool now);

private:
    ComputationBox* m_runBox = nullptr;
};

}  // namespace tessaro
