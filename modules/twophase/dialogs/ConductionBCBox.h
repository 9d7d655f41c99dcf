#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>

class QRadioButton;

namespace tessaro {

// Periodic or Dirichlet (mirrored volume) boundaries in the flux direction
// of the relative conductivity and diffusivity runs (key MirrorVolume).
class ConductionBCBox : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    ConductionBCBox(const QString& fluxName, QWidget* parent);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // One row, two columns.
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QRadioButton* periodicButton() const { return m_periodic; }
    QRadioButton* dirichletButton() const { return m_dirichlet; }

private:
    QRadioButton* m_periodic = nullptr;
    QRadioButton* m_dirichlet = nullptr;
};

}  // namespace tessaro
