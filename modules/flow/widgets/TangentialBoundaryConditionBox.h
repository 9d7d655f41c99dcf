#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>

class QRadioButton;

namespace tessaro {

// One boundary condition across the flow for every direction: the six
// tangential keys all get "Periodic", "Symmetric" or "NoSlip".
class TangentialBoundaryConditionBox : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    explicit TangentialBoundaryConditionBox(QWidget* parent);
    ~TangentialBoundaryConditionBox() override;

    // No checked button writes the empty text into all six keys.
    void write(SettingsMap& map) override;
    // Only "TangentialBcYInX" is looked at.
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QRadioButton* periodicButton() const { return m_periodic; }
    QRadioButton* symmetricButton() const { return m_symmetric; }
    QRadioButton* noSlipButton() const { return m_noSlip; }

private:
    QRadioButton* m_periodic = nullptr;
    QRadioButton* m_symmetric = nullptr;
    QRadioButton* m_noSlip = nullptr;
};

}  // namespace tessaro
