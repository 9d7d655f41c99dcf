/*
 * Offers the boundary choice as two radio buttons and keeps it as a single boolean, true for
 * Dirichlet and false for Periodic.
 */
#include "modules/twophase/dialogs/ConductionBCBox.h"

#include "core/settings/SettingsMap.h"

#include <QGridLayout>
#include <QRadioButton>

namespace tessaro {

ConductionBCBox::ConductionBCBox(const QString& fluxName, QWidget* parent)
    : QGroupBox(QStringLiteral("Boundary Conditions in ") + fluxName + QStringLiteral(" Flux Direction"), parent)
{
    auto* grid = new QGridLayout(this);
    m_periodic = new QRadioButton(QStringLiteral("Periodic"), this);
    m_dirichlet = new QRadioButton(QStringLiteral("Dirichlet"), this);
    grid->addWidget(m_periodic, 0, 0, Qt::AlignCenter);
    grid->addWidget(m_dirichlet, 0, 1, Qt::AlignCenter);
    m_periodic->setChecked(true);
}

void ConductionBCBox::write(SettingsMap& map)
{
    map.put(QStringLiteral("MirrorVolume"), m_dirichlet->isChecked());
}

void ConductionBCBox::read(SettingsMap& map)
{
    // A map without the key reads as false, which selects Periodic.
    const bool mirror = map.getBool(QStringLiteral("MirrorVolume"), false);
    // Both calls are needed: a checked auto-exclusive radio button ignores setChecked(false), so
    // only checking the other one moves the selection.
    m_dirichlet->setChecked(mirror);
    m_periodic->setChecked(!mirror);
}

void ConductionBCBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 2);
}

}  // namespace tessaro
