#pragma once

#include <QGroupBox>

#include <array>

class QComboBox;
class QPushButton;

namespace tessaro {

class ComputationBox;

// The pleat module panel: pick the inner and the outer support (netting,
// weave or none), then edit the settings of that pair's command or generate
// or record it. The panel keeps only the pair, stored at every change in the
// start-up settings under "Rugavo:GUI:PleatModeInner" and
// "Rugavo:GUI:PleatModeOuter"; the dialog writes the parameters the command reads.
class RugavoGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit RugavoGUI(QWidget* parent = nullptr);
    ~RugavoGUI() override;

    int innerMode = 0;
    int outerMode = 0;

    QComboBox* innerChoice() const { return m_inner; }
    QComboBox* outerChoice() const { return m_outer; }
    // The box of a pair and its buttons, for tests and scripted clicks.
    QGroupBox* pairBox(int inner, int outer) const { return m_boxes[index(inner, outer)]; }
    QPushButton* editButton(int inner, int outer) const { return m_editButtons[index(inner, outer)]; }
    ComputationBox* computationBox(int inner, int outer) const { return m_runBoxes[index(inner, outer)]; }

public slots:
    void changePleatModeInner(int mode);
    void changePleatModeOuter(int mode);
    void edit();
    void compute(bool computeNow);

private:
    static std::size_t index(int inner, int outer) { return static_cast<std::size_t>(inner * 3 + outer); }
    void showCurrentPair();

    QComboBox* m_inner = nullptr;
    QComboBox* m_outer = nullptr;
    std::array<QGroupBox*, 9> m_boxes{};
    std::array<QPushButton*, 9> m_editButtons{};
    std::array<ComputationBox*, 9> m_runBoxes{};
};

}  // namespace tessaro
