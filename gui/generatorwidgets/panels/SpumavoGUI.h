#pragma once

#include <QGroupBox>

namespace tessaro {

class ComputationBox;
class GuiComboBox;

// The foam module's panel: Kelvin structure (mode 0) or random foam (mode
// 1), each with "Edit ..." for its dialog and a run box. The panel keeps no
// parameters; the chosen mode lives in the start-up settings.
class SpumavoGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit SpumavoGUI(QWidget* parent = nullptr);

    GuiComboBox* chooser() const { return m_chooser; }
    ComputationBox* computationBox(int key) const { return key == 0 ? m_runBoxes[0] : m_runBoxes[1]; }

    int mode = 0;

public slots:
    void foamModeChanged(int key);
    void edit();
    // Runs (true) or only records (false) the chosen operation's command.
    void compute(bool computeNow);

private:
    GuiComboBox* m_chooser = nullptr;
    ComputationBox* m_runBoxes[2] = {nullptr, nullptr};
};

}  // namespace tessaro
