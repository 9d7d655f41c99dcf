#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tessaro {

class UintInput;

// The options of the fibre-file export "Emitrex:QandO": the coarsening
// thresholds (each switched on by its box), the unit the length threshold is
// shown in, and the periodic copies per axis. The length is stored in metres.
class EmitrexQandODlg : public TDialog
{
    Q_OBJECT

public:
    EmitrexQandODlg();
    ~EmitrexQandODlg() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    QComboBox* unitBox() const { return m_unit; }
    QCheckBox* useAngle() const { return m_useAngle; }
    QCheckBox* useTorsion() const { return m_useTorsion; }
    QCheckBox* useLength() const { return m_useLength; }
    QLineEdit* angleEdit() const { return m_angle; }
    QLineEdit* torsionEdit() const { return m_torsion; }
    QLineEdit* lengthEdit() const { return m_length; }
    QLabel* lengthUnitLabel() const { return m_lengthUnit; }
    UintInput* copies(int axis) const { return m_copies[axis]; }

public slots:
    void unitsChanged();
    void useThTorsionChanged(bool on);
    void useThAngleChanged(bool on);
    void useThLengthChanged(bool on);

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName = QStringLiteral("Emitrex:QandO");
    QStringList m_unitNames;
    int m_unitIndex = 0;
    double m_factor = 1.0;
    double m_lengthMetres = 0.0;
    QComboBox* m_unit = nullptr;
    QCheckBox* m_useAngle = nullptr;
    QCheckBox* m_useTorsion = nullptr;
    QCheckBox* m_useLength = nullptr;
    QLineEdit* m_angle = nullptr;
    QLineEdit* m_torsion = nullptr;
    QLineEdit* m_length = nullptr;
    QLabel* m_angleUnit = nullptr;
    QLabel* m_torsionUnit = nullptr;
    QLabel* m_lengthUnit = nullptr;
    InputGroup m_copiesGroup{this};
    UintInput* m_copies[3] = {};
};

}  // namespace tessaro
