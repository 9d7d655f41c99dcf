#pragma once

#include <QGroupBox>

#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// The two-phase module's panel: capillary pressure, dynamic saturation and
// the four relative properties, each with its options row, and the run box.
// Keeps no state: every run creates a fresh command from the settings.
class ImbuvarGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit ImbuvarGUI(QWidget* parent = nullptr);
    ~ImbuvarGUI() override;

    // The command of an entry key (4 to 9), or none.
    static std::unique_ptr<Cmd> createCommand(int key);

    GuiComboBox* choice = nullptr;
    ComputationBox* runBox = nullptr;
    QPushButton* pcEdit = nullptr;
    QPushButton* dynSatEdit = nullptr;

public slots:
    void startPcDialog();
    void startDynSatDialog();
    void compute(bool run);
};

}  // namespace tessaro
