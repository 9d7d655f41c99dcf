/*
 * Extends the shared pore size dialog with the choice of faces through which the non-wetting phase
 * enters. One index runs through the six labels, the check boxes and the key list of
 * OpenAndClosedPorosityCmd, so all three must keep the same order.
 */
#include "modules/poreanalysis/dialogs/PorosimetryDlg.h"

#include "core/settings/SettingsMap.h"
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

PorosimetryDlg::PorosimetryDlg()
{
    setWindowTitle(QStringLiteral("Pore Size Distribution (Porosimetry)"));
    createButtons();
    // Loading comes last because reading dereferences the check boxes, which are null until
    // buildWidgets has run.
    loadCurrentSettings();
}

QLayout* PorosimetryDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    addCommonRows(grid, 4, QStringLiteral("Write .tst for Visualization"));
    auto* box = new QGroupBox(QStringLiteral("Non-wetting Phase Intrusion Sides"));
    box->setToolTip(QStringLiteral("Usually only one face (from where the mercury intrudes) should be checked."));
    auto* bl = new QGridLayout(box);
    const char* const labels[6] = {"X-", "X+", "Y-", "Y+", "Z-", "Z+"};
    for (int s = 0; s < 6; ++s) {
        sides[s] = new QCheckBox(QLatin1String(labels[s]));
        // Minus stands above plus with one column per axis: s = 3 (Y+) gives row 1, column 1.
        bl->addWidget(sides[s], s % 2, s / 2);
    }
    grid->addWidget(box, 2, 0, 1, 3);
    return grid;
}

void PorosimetryDlg::readExtra(SettingsMap& map)
{
    // A side without a stored key is unchecked.
    for (std::size_t s = 0; s < 6; ++s)
        sides[s]->setChecked(map.getBool(QLatin1String(OpenAndClosedPorosityCmd::inflowKeys()[s]), false));
}

void PorosimetryDlg::writeExtra(SettingsMap& map)
{
    for (std::size_t s = 0; s < 6; ++s)
        map.put(QLatin1String(OpenAndClosedPorosityCmd::inflowKeys()[s]), sides[s]->isChecked());
}

}  // namespace tessaro
