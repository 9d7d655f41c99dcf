/*
 * Builds the porosity form from plain Qt widgets and moves each value to and from the settings map
 * by hand, without an InputGroup. A setting therefore has its key in both writeToMap() and
 * readFromMap(), and the two must agree. The inflow plane keys come from OpenAndClosedPorosityCmd
 * instead of being spelled out here, which ties the order of the checkbox array to the order of
 * that list.
 */
#include "modules/poreanalysis/dialogs/OpenAndClosedPorosityDialog.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaro {

OpenAndClosedPorosityDialog::OpenAndClosedPorosityDialog()
    : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Open and Closed Porosity"));
    // The widgets must exist before settings are loaded, as readFromMap() dereferences them
    // without a test.
    createButtons();
    loadCurrentSettings();
}

OpenAndClosedPorosityDialog::~OpenAndClosedPorosityDialog() = default;

// Creates the widgets without a parent; Qt gives them one when the returned grid, or the layout of
// their group box, is installed on a widget.
QLayout* OpenAndClosedPorosityDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    fileNameEdit = new QLineEdit;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 1);
    grid->addWidget(fileNameEdit, 0, 2, 1, 2);

    const char* const axes[3] = {"X", "Y", "Z"};
    auto* periodicity = new QGroupBox(QStringLiteral("Periodicity"));
    auto* pl = new QVBoxLayout(periodicity);
    for (int a = 0; a < 3; ++a) {
        const QString axis = tr(axes[a]);
        periodic[a] = new QCheckBox(axis);
        periodic[a]->setToolTip(QStringLiteral("Pores continue over the boundary of the geometry in ") + axis +
                                QStringLiteral("-direction"));
        pl->addWidget(periodic[a]);
    }
    grid->addWidget(periodicity, 1, 1);

    auto* mode = new QGroupBox(QStringLiteral("Neighborhood Mode"));
    auto* ml = new QVBoxLayout(mode);
    const char* const modes[3] = {"Face", "Face or Edge", "Face, Edge or Vertex"};
    const char* const modeTips[3] = {"Pores consist of voxels sharing faces",
                                     "Pores consist of voxels sharing faces or edges",
                                     "Pores consist of voxels sharing faces, edges or verteces"};
    for (int m = 0; m < 3; ++m) {
        neighbourhood[m] = new QRadioButton(QLatin1String(modes[m]));
        neighbourhood[m]->setToolTip(QLatin1String(modeTips[m]));
        ml->addWidget(neighbourhood[m]);
    }
    // Radio buttons with the same parent exclude each other, so checking one here means that
    // exactly one mode is selected from the start.
    neighbourhood[0]->setChecked(true);
    grid->addWidget(mode, 1, 2);

    auto* planes = new QGroupBox(QStringLiteral("Inflow Planes"));
    auto* il = new QGridLayout(planes);
    const char* const lower[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        const QString axis = tr(axes[a]);
        for (int side = 0; side < 2; ++side) {
            // A reference to the array slot, so the assignment below fills the member itself. The
            // slot is 2 * a + side: the last z plane has a = 2 and side = 1, which gives slot 5
            // and the label "z=NZ".
            QCheckBox*& box = inflow[2 * a + side];
            box = new QCheckBox(QLatin1String(lower[a]) + (side == 0 ? QStringLiteral("=1") : QStringLiteral("=N") + QLatin1String(axes[a])));
            box->setToolTip((side == 0 ? QStringLiteral("Pores touching the first plane in")
                                       : QStringLiteral("Pores touching the last plane in")) +
                            axis + QStringLiteral("-direction will be considered as open pores"));
            il->addWidget(box, a, side);
        }
    }
    grid->addWidget(planes, 1, 3);

    writeFile = new QCheckBox(QStringLiteral("Write Pores to tst-File"));
    writeFile->setToolTip(QStringLiteral("Creates a structure in which open and closed pores have different material ID's."));
    grid->addWidget(writeFile, 2, 1, 1, 2);
    writeVG32 = new QCheckBox(QStringLiteral("Write Pores to t32-File"));
    writeVG32->setToolTip(
        QStringLiteral("Each pore has its own index value. t32-files can be loaded e.g. with Ingrevo-Vol."));
    grid->addWidget(writeVG32, 3, 1, 1, 2);
    grid->addWidget(new PoreMaterialInfo, 4, 1, 1, 2);
    return grid;
}

bool OpenAndClosedPorosityDialog::writeToMap(SettingsMap& map)
{
    const char* const keys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a)
        map.put(QLatin1String(keys[a]), periodic[a]->isChecked() ? 1 : 0);
    // Stores the index of the checked button: 2 for vertex, 1 for edge, and 0 for face or if
    // neither of the others is checked.
    map.put(QStringLiteral("NeighborhoodMode"), neighbourhood[2]->isChecked() ? 2 : (neighbourhood[1]->isChecked() ? 1 : 0));
    // Slot f is stored under entry f of the command's list, so that list needs at least six
    // entries in the order x, y, z with the first plane before the last. The same pairing is used
    // for reading.
    for (std::size_t f = 0; f < 6; ++f)
        map.put(QLatin1String(OpenAndClosedPorosityCmd::inflowKeys()[f]), inflow[f]->isChecked());
    map.put(QStringLiteral("WriteFile"), writeFile->isChecked());
    map.put(QStringLiteral("WriteVG32"), writeVG32->isChecked());
    map.put(QStringLiteral("ResultFileName"), fileNameEdit->text());
    return true;
}

bool OpenAndClosedPorosityDialog::readFromMap(SettingsMap& map)
{
    const char* const keys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a)
        periodic[a]->setChecked(map.getBool(QLatin1String(keys[a]), false));
    const int mode = map.getInt(QStringLiteral("NeighborhoodMode"), 0);
    // The test keeps the array index in range: 1 and 2 are used as they are, while a stored 7 or
    // -1 selects button 0. Checking that button unchecks the other two.
    neighbourhood[mode == 1 || mode == 2 ? mode : 0]->setChecked(true);
    for (std::size_t f = 0; f < 6; ++f)
        inflow[f]->setChecked(map.getBool(QLatin1String(OpenAndClosedPorosityCmd::inflowKeys()[f]), false));
    writeFile->setChecked(map.getBool(QStringLiteral("WriteFile"), false));
    writeVG32->setChecked(map.getBool(QStringLiteral("WriteVG32"), false));
    fileNameEdit->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    return true;
}

}  // namespace tessaro
