#pragma once

#include "gui/inputs/DialogInput.h"

#include <QObject>

class QRadioButton;

namespace tessaro {

class InputGroup;

// The boundary condition of an FFT solver run: "Mixed", "Periodic" or
// "Dirichlet" under "BoundaryConditionType". Buttons not allowed are
// disabled; the first allowed of Mixed and Periodic starts checked, else
// Dirichlet.
class BoundaryInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    BoundaryInput(InputGroup* group, QWidget* parent, bool allowMixed, bool allowPeriodic, bool allowDirichlet);
    ~BoundaryInput() override;

    void write(SettingsMap& map) override;
    // A value that names no button keeps the current choice.
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QRadioButton* button(int index) const { return m_buttons[index]; }
    QString checkedText() const;

private:
    QRadioButton* m_buttons[3] = {};
};

}  // namespace tessaro
