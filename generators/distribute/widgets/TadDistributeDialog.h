#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;

namespace tessaro {

class TadWidget;

// Settings of the redistribution command of one module: objects from a file
// (with its domain) or from memory, the number of shaking passes, the largest
// shift in voxels and the random seed. The command always works periodically,
// so the file's periodicity is shown fixed to x, y and z.
class TadDistributeDialog : public TDialog
{
    Q_OBJECT

public:
    explicit TadDistributeDialog(const QString& modulePrefix);
    ~TadDistributeDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The framework's check on OK and Apply is this dialog's extraCheck.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    // Index 0 objects from a file, 1 objects in memory.
    QComboBox* modeCombo = nullptr;
    QGroupBox* tadImportBox = nullptr;
    TadWidget* tadWidget = nullptr;
    QSpinBox* iterationsSpin = nullptr;
    QSpinBox* shiftSpin = nullptr;
    QLineEdit* seedEdit = nullptr;

public slots:
    void tadModeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
};

}  // namespace tessaro
