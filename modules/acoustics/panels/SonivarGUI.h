#pragma once

#include <QGroupBox>

namespace tessaro {

class ComputationBox;
class GuiComboBox;

namespace Sonivar {

// The acoustics module's panel: the Delany-Bazley and Allard-Johnson
// parameter commands with their solver options and run box, and the
// database entry with the editor of the absorption database, the matching,
// the stacked-layer prediction and the configuration.
class SonivarGUI : public QGroupBox
{
    Q_OBJECT

public:
    explicit SonivarGUI(QWidget* parent = nullptr);
    ~SonivarGUI() override;

    GuiComboBox* methodBox = nullptr;
    ComputationBox* runBox = nullptr;

public slots:
    void methodChanged(int key);
    void run(bool computeNow);
    void showSolverDialog();
    void showInputDialog();
    void showOptimizeDialog();
    void showMultiLayerDialog();
    void showConfigDialog();
};

}  // namespace Sonivar
}  // namespace tessaro
