#pragma once

#include <QGroupBox>

#include <map>
#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// The panel of the pore-space analysis module: pick an analysis, edit its
// options in its dialog, run it or record it. The panel keeps no
// parameters; the dialogs write them under the command's name.
class LacuvarGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit LacuvarGUI(QWidget* parent = nullptr);
    ~LacuvarGUI() override;

    // The command of an entry key, or none.
    static std::unique_ptr<Cmd> createCommand(int key);

    GuiComboBox* analysisChoice() const { return m_choice; }
    ComputationBox* computationBox() const { return m_runBox; }
    QPushButton* editButton(int key) const;

public slots:
    void compute(bool run);
    void executePSDDialog();
    void executeMIPDialog();
    void executePathDialog();
    void executeSAreaDialog();
    void executeLineDialog();
    void executePorosityDialog();
    void executeChordLengthDistributionDialog();
    void executeBubblePointDlg();
    void executeEDTDialog();
    void executeWaterShedDlg();

private:
    GuiComboBox* m_choice = nullptr;
    ComputationBox* m_runBox = nullptr;
    std::map<int, QPushButton*> m_editButtons;
};

}  // namespace tessaro
