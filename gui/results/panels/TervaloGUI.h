#pragma once

#include <QGroupBox>

class QPushButton;

namespace tessaro {

class ComputationBox;
class GuiComboBox;

// The panel of the Tervalo module: norms, minima and maxima of the volume
// fields in memory through "Substrel:ComputeResultNorm". It keeps no command:
// each press creates, runs and deletes one.
class TervaloGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit TervaloGUI(QWidget* parent = nullptr);
    ~TervaloGUI() override;

    GuiComboBox* operations() const { return m_operations; }
    QPushButton* editButton() const { return m_edit; }
    ComputationBox* computationBox() const { return m_box; }

public slots:
    void compute(bool run);
    void modeChanged(int key);
    void makeDialog();

private:
    GuiComboBox* m_operations = nullptr;
    QPushButton* m_edit = nullptr;
    ComputationBox* m_box = nullptr;
};

}  // namespace tessaro
