#pragma once

#include "gui/dialogs/TDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tessaro {

class TadWidget;

// An analytic-object file to add to the structure in memory
// ("Solidra:AddTadFile"), with a shift and a rotation; the file's domain is
// shown read-only. Only the shift has a unit, chosen in the dialog's own box.
class AddTadFileDialog : public TDialog
{
    Q_OBJECT

public:
    AddTadFileDialog();
    ~AddTadFileDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:AddTadFile"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return true; }

    QComboBox* unitBox = nullptr;
    double unitFactor = 1.0;
    TadWidget* file = nullptr;
    QLineEdit* shift[3] = {};
    // Psi, Theta, Phi.
    QLineEdit* rotation[3] = {};
    QLabel* shiftLabel = nullptr;

public slots:
    void unitsChanged();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
