#pragma once

#include <QGroupBox>

#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// The diffusion module's panel: the bulk (Laplace) diffusion, the Knudsen
// random walk, the Bosanquet approximation and the diffusion experiment,
// each with its settings dialog, the run box and, for the two solver runs,
// a memory estimate.
class OsmivarGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit OsmivarGUI(QWidget* parent = nullptr);
    ~OsmivarGUI() override;

    // The command of an entry key, or none.
    static std::unique_ptr<Cmd> createCommand(int key);

    GuiComboBox* choice = nullptr;
    QPushButton* estimateButton = nullptr;
    ComputationBox* runBox = nullptr;

public slots:
    void compute(bool run);
    void estimateMemory();
    void enableEstimate(int key);
    void editSolverParam();
    void runSelected(bool run, bool estimate);
};

}  // namespace tessaro
