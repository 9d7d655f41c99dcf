#pragma once

#include <QGroupBox>

#include <memory>

class QPushButton;

namespace tessaro {

class Cmd;
class ComputationBox;
class GuiComboBox;

// The conductivity module's panel: the thermal and electrical conduction
// solvers, the FFT thermal solver and the external CFD heat solver, each with
// its options dialog and the run box, and for the two conduction solvers a
// memory estimate. The options live in the current settings map under the
// command's name; the panel keeps none of its own.
class CaldovarGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit CaldovarGUI(QWidget* parent = nullptr);
    ~CaldovarGUI() override;

    // The command Run creates for an entry key; unknown keys give the CFD one.
    static std::unique_ptr<Cmd> createCommand(int key);

    GuiComboBox* choice = nullptr;
    QPushButton* estimateButton = nullptr;
    ComputationBox* runBox = nullptr;

public slots:
    void compute(bool run);
    void estimateMemory();
    void editSolverParam();
    void enableEstimate(int key);
};

}  // namespace tessaro
