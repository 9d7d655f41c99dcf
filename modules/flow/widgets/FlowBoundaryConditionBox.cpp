/*
 * Lets the user choose the boundary condition in flow direction and, unless it is symmetric, extra
 * inflow and outflow lengths. Two dependencies are kept by signals: the region check box enables
 * both length boxes, and the symmetric button clears and locks the check box. Since toggled()
 * reports changes only, read() applies both dependencies again after loading the values.
 */
#include "modules/flow/widgets/FlowBoundaryConditionBox.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/flow/widgets/RadioChoice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace tessaro {

// The velocity inlet button is created and shown whatever the flag says. No button is checked at
// first, so until a choice is made or read, write() stores no condition word.
FlowBoundaryConditionBox::FlowBoundaryConditionBox(QWidget* parent, bool velocityInletAllowed)
    : QGroupBox(QStringLiteral("Boundary Conditions in Flow Direction"), parent)
    , m_velocityInletAllowed(velocityInletAllowed)
{
    m_periodic = new QRadioButton(QStringLiteral("Periodic"));
    m_periodic->setToolTip(QStringLiteral("The use of periodic boundary conditions is recommended for periodic\n"
                                          "structures and non-periodic structures with high porosity."));
    m_symmetric = new QRadioButton(QStringLiteral("Symmetric"));
    m_symmetric->setToolTip(QStringLiteral("Constant pressure is applied at the inflow and outflow regions.\n"
                                           "Appoximates symmetric boundary conditions."));
    m_velocityInlet = new QRadioButton(QStringLiteral("Velocity inlet, Pressure outlet"));
    m_velocityInlet->setToolTip(
        QStringLiteral("Velocity inlet and pressure outlet are specified in the normal direction\n"
                       "Enter the mean velocity value in the Physics Parameters\n"
                       "Allocate enough space for inflow and outflow regions"));
    m_regions = new QCheckBox(QStringLiteral("Add implicit in-flow region [Voxels]:"));
    m_regions->setToolTip(
        QStringLiteral("The inflow region (user defined length in voxel) is taken by solver but not added\n"
                       "to the structure. The flow field (.vap) file stores the information\n"
                       "of only the structure region. The inflow region is scaled out when \n"
                       "determining permeability, flow resistivity and average velocity."));
    m_inflow = new QSpinBox;
    m_outflow = new QSpinBox;
    // Matches the unchecked region box; its toggled() signal has not fired yet and would not set
    // this initial state.
    m_inflow->setEnabled(false);
    m_outflow->setEnabled(false);

    // Installing the grid on this group box makes it the parent of the three radio buttons, which
    // is what makes them exclude each other.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_periodic, 0, 0);
    grid->addWidget(m_symmetric, 1, 0);
    grid->addWidget(m_velocityInlet, 2, 0);
    grid->addWidget(m_regions, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("inflow")), 3, 1);
    grid->addWidget(m_inflow, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("outflow")), 3, 3);
    grid->addWidget(m_outflow, 3, 4);

    connect(m_regions, &QCheckBox::toggled, m_inflow, &QSpinBox::setEnabled);
    connect(m_regions, &QCheckBox::toggled, m_outflow, &QSpinBox::setEnabled);
    connect(m_symmetric, &QRadioButton::toggled, this, &FlowBoundaryConditionBox::symmetricToggled);
}

FlowBoundaryConditionBox::~FlowBoundaryConditionBox() = default;

void FlowBoundaryConditionBox::symmetricToggled(bool on)
{
    // Unchecking comes first and disables both length boxes through toggled(). Their values stay,
    // so write() still stores the lengths beside a cleared flag. Leaving symmetric unlocks the
    // check box but does not check it again.
    if (on)
        m_regions->setChecked(false);
    m_regions->setEnabled(!on);
}

void FlowBoundaryConditionBox::write(SettingsMap& map)
{
    const QString word =
        radiochoice::checkedWord({{m_periodic, "Periodic"}, {m_symmetric, "Symmetric"}, {m_velocityInlet, "VinPout"}});
    // An empty word means that no button is checked; the key is then left as it is in the map.
    if (!word.isEmpty())
        map.put(keys::NormalBcType, word);
    map.put(keys::AddInletOutlet, m_regions->isChecked());
    map.put(keys::InletLength, m_inflow->value());
    map.put(keys::OutletLength, m_outflow->value());
}

void FlowBoundaryConditionBox::read(SettingsMap& map)
{
    // A word that matches no button, including an empty one, leaves all three unchecked.
    radiochoice::select({{m_periodic, "Periodic"}, {m_symmetric, "Symmetric"}, {m_velocityInlet, "VinPout"}},
                        map.getString(keys::NormalBcType));
    m_regions->setChecked(map.getBool(keys::AddInletOutlet));
    m_inflow->setValue(map.getInt(keys::InletLength));
    m_outflow->setValue(map.getInt(keys::OutletLength));
    // Set directly because setChecked() emits nothing when the check box already had the stored
    // state.
    m_inflow->setEnabled(m_regions->isChecked());
    m_outflow->setEnabled(m_regions->isChecked());
    // Has to come last: selecting the button above may already have cleared the regions, but the
    // stored flag is applied after that. A map with "Symmetric" and the region flag set thus ends
    // with the check box unchecked and locked and both lengths disabled.
    symmetricToggled(m_symmetric->isChecked());
}

void FlowBoundaryConditionBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
}

}  // namespace tessaro
