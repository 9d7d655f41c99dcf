#pragma once

#include <QGroupBox>

#include <array>

class QPushButton;

namespace tessaro {

class ComputationBox;
class GuiComboBox;

namespace Chartane {

// The paper module panel: pick one of six paper modes (two masks, random
// fibres, lay-down, binder, fillers), edit that mode's settings or generate
// or record its command. The panel keeps only the mode, stored at every
// change in the start-up settings under "Chartane:GUI:PaperMode".
class ChartaneGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit ChartaneGUI(QWidget* parent = nullptr);
    ~ChartaneGUI() override;

    int mode = 0;

    GuiComboBox* chooser() const { return m_chooser; }
    QPushButton* editButton(int key) const { return m_editButtons[static_cast<std::size_t>(key)]; }
    ComputationBox* computationBox(int key) const { return m_runBoxes[static_cast<std::size_t>(key)]; }

public slots:
    void paperModeChanged(int newMode);
    void makePaperDialog();
    void compute(bool computeNow);

private:
    GuiComboBox* m_chooser = nullptr;
    std::array<QPushButton*, 6> m_editButtons{};
    std::array<ComputationBox*, 6> m_runBoxes{};
};

}  // namespace Chartane
}  // namespace tessaro
