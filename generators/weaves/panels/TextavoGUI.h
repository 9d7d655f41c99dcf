#pragma once

#include <QGroupBox>

#include <map>

class QPushButton;

namespace tessaro {

class ComputationBox;
class GuiComboBox;

namespace Textavo {

// The woven-structure panel: pick a weave mode, edit its settings, generate
// the weave or record its command. The panel keeps only the chosen mode
// (stored in the start-up settings under "Textavo:GUI:WeaveMode"); the
// dialogs write the parameters that the commands read.
class TextavoGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit TextavoGUI(QWidget* parent = nullptr);
    ~TextavoGUI() override;

    int weaveMode = 0;
    GuiComboBox* modeBox = nullptr;

    // The page widgets of modes 1 to 5, for tests and scripted clicks.
    QPushButton* editButton(int mode) const;
    ComputationBox* computationBox(int mode) const;

public slots:
    void changeWeaveMode(int mode);
    void edit();
    void compute(bool computeNow);

private:
    std::map<int, QPushButton*> m_editButtons;
    std::map<int, ComputationBox*> m_runBoxes;
};

}  // namespace Textavo
}  // namespace tessaro
