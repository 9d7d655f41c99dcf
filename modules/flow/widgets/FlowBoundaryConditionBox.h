#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace tessaro {

// The boundary condition in flow direction ("NormalBcType": "Periodic",
// "Symmetric" or "VinPout") and the implicit in- and outflow regions that the
// solver adds ("AddInletOutlet", "InletLength", "OutletLength" in voxels).
class FlowBoundaryConditionBox : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    // The flag is only kept: the dialog that builds the box wires the
    // experiment rules by it.
    FlowBoundaryConditionBox(QWidget* parent, bool velocityInletAllowed);
    ~FlowBoundaryConditionBox() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    bool velocityInletAllowed() const { return m_velocityInletAllowed; }
    QRadioButton* periodicButton() const { return m_periodic; }
    QRadioButton* symmetricButton() const { return m_symmetric; }
    QRadioButton* velocityInletButton() const { return m_velocityInlet; }
    QCheckBox* regionsBox() const { return m_regions; }
    QSpinBox* inflowBox() const { return m_inflow; }
    QSpinBox* outflowBox() const { return m_outflow; }

public slots:
    // Symmetric conditions take no implicit in- or outflow regions.
    void symmetricToggled(bool on);

private:
    bool m_velocityInletAllowed;
    QRadioButton* m_periodic = nullptr;
    QRadioButton* m_symmetric = nullptr;
    QRadioButton* m_velocityInlet = nullptr;
    QCheckBox* m_regions = nullptr;
    QSpinBox* m_inflow = nullptr;
    QSpinBox* m_outflow = nullptr;
};

}  // namespace tessaro
