#pragma once

#include <QGroupBox>

#include <map>

class QPushButton;

namespace tessaro {

class ComputationBox;
class GuiComboBox;

// The grid-structure panel: pick a grid (0 spheres, 1 parallel cylinders,
// 2 user-defined unit cell, 3 perforated foil), edit its settings and
// generate or record it. The choice is kept in the start-up settings under
// "Cancelo:GUI:GridMode"; the commands are created by name.
class CanceloGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit CanceloGUI(QWidget* parent = nullptr);
    ~CanceloGUI() override;

    int mode = 0;

    GuiComboBox* chooser() const { return m_chooser; }
    QPushButton* editButton(int key) const { return m_editButtons.at(key); }
    ComputationBox* computationBox(int key) const { return m_runBoxes.at(key); }

public slots:
    void gridModeChanged(int newMode);
    void edit();
    void compute(bool computeNow);

private:
    GuiComboBox* m_chooser = nullptr;
    std::map<int, QPushButton*> m_editButtons;
    std::map<int, ComputationBox*> m_runBoxes;
};

}  // namespace tessaro
