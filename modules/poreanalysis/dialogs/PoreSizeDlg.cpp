/*
 * Completes the shared pore size form with a periodicity box, whose switches join the base class's
 * group and so need no read or write code here.
 */
#include "modules/poreanalysis/dialogs/PoreSizeDlg.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

PoreSizeDlg::PoreSizeDlg()
{
    setWindowTitle(QStringLiteral("Pore Size Distribution (Granulometry)"));
    createButtons();
    loadCurrentSettings();
}

QLayout* PoreSizeDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    // Comes first because it creates inputs, which the switches below need. Starting the files
    // rows at 3 leaves row 2 free for the periodicity box.
    addCommonRows(grid, 3, QStringLiteral("Write .tst Files"));
    auto* box = new QGroupBox(QStringLiteral("Periodicity"));
    box->setToolTip(QStringLiteral("Give the periodicity of the geometry."));
    auto* bl = new QGridLayout(box);
    const char* const labels[3] = {"X-Direction", "Y-Direction", "Z-Direction"};
    const char* const keys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a) {
        periodic[a] = new BoolInput(inputs, QLatin1String(labels[a]), QLatin1String(keys[a]), QString());
        periodic[a]->addToLayout(bl, 0, 2 * a);
    }
    grid->addWidget(box, 2, 0, 1, 3);
    return grid;
}

}  // namespace tessaro
