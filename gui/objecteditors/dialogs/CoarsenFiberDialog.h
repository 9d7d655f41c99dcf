#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tessaro {

// The thresholds of "Solidra:CoarsenFibers": neighbouring segments of curved
// fibres are merged below a bending angle, a torsion or a length. Only the
// length has a unit, chosen in the dialog's own unit box.
class CoarsenFiberDialog : public TDialog
{
    Q_OBJECT

public:
    CoarsenFiberDialog();
    ~CoarsenFiberDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:CoarsenFibers"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return true; }

    QComboBox* unitBox = nullptr;
    QCheckBox* useAngle = nullptr;
    QCheckBox* useTorsion = nullptr;
    QCheckBox* useLength = nullptr;
    QLineEdit* angle = nullptr;
    QLineEdit* torsion = nullptr;
    QLineEdit* length = nullptr;
    QLabel* angleUnit = nullptr;
    QLabel* torsionUnit = nullptr;
    QLabel* lengthUnit = nullptr;
    int unitIndex = 0;
    double unitFactor = 1.0;
    // Metres.
    double thresholdLength = 0.0;

public slots:
    void unitsChanged();
    void useThAngleChanged(bool on);
    void useThTorsionChanged(bool on);
    void useThLengthChanged(bool on);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
