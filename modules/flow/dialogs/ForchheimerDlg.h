#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tessaro {

class DoubleWithUnitInput;

// The settings of the Forchheimer analysis ("Hydrelo:SolveForchheimer"): the
// prediction's given quantity and the operating points, either typed
// velocity/pressure-drop pairs or flow result files. Pairs stay in their rows
// with empty cells kept, since the command pairs them by row.
class ForchheimerDlg : public TDialog
{
    Q_OBJECT

public:
    ForchheimerDlg();
    ~ForchheimerDlg() override;

    QString commandName() override { return QStringLiteral("Hydrelo:SolveForchheimer"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;

    // The step of browseTsr after a file was chosen for a row.
    void chooseTsrFile(int row, const QString& fileName);

    QLineEdit* fileNameEdit = nullptr;
    QRadioButton* pressureDrop = nullptr;
    QRadioButton* meanVelocity = nullptr;
    QRadioButton* flowRate = nullptr;
    DoubleWithUnitInput* pressureInput = nullptr;
    DoubleWithUnitInput* velocityInput = nullptr;
    DoubleWithUnitInput* flowRateInput = nullptr;
    DoubleWithUnitInput* flowAreaInput = nullptr;
    QButtonGroup* inputType = nullptr;
    QRadioButton* pairsButton = nullptr;
    QRadioButton* filesButton = nullptr;
    QLabel* pairCountLabel = nullptr;
    QSpinBox* pairCount = nullptr;
    QTableWidget* pairTable = nullptr;
    QLabel* fileCountLabel = nullptr;
    QSpinBox* fileCount = nullptr;
    QTableWidget* fileTable = nullptr;

public slots:
    void tablePairSizeChanged(int rows);
    void tableTsrSizeChanged(int rows);
    void browseTsr();
    void setShown(int type);

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_inputs = nullptr;
};

}  // namespace tessaro
