/*
 * Edits a shift vector as three length fields that share one unit box. The fields carry no
 * settings keys, so readFromMap and writeToMap move them by hand as the single entry
 * "ShiftVector". A change of unit reaches the fields through the signal connected in buildWidgets.
 */
#include "gui/objecteditors/dialogs/TadShiftDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"

#include <QGridLayout>

namespace tessaro {

TadShiftDialog::TadShiftDialog() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("TAD Shift"));
    createButtons();
    loadCurrentSettings();
}

TadShiftDialog::~TadShiftDialog() = default;

QLayout* TadShiftDialog::buildWidgets()
{
    unitBox = new LengthUnitBox(true, false);
    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 2, Qt::AlignRight);
    const char* labels[3] = {"Shift X", "Shift Y", "Shift Z"};
    for (int i = 0; i < 3; ++i) {
        // Not bound to keys: the three make up "ShiftVector".
        shift[i] = new DoubleInput(QString::fromLatin1(labels[i]), QString(), QStringLiteral("m"), QString(), QString());
        shift[i]->addToLayout(grid, 1 + i, 0);
        connect(unitBox, &LengthUnitBox::unitChanged, shift[i], &DoubleInput::setUnit);
    }
    return grid;
}

// Uses the unit box and the three fields without a null check, so buildWidgets must have run
// before. A missing "Unit" leaves the box at its current index.
bool TadShiftDialog::readFromMap(SettingsMap& map)
{
    const int unit = map.getInt(QStringLiteral("Unit"), unitBox->currentIndex());
    const Vec3<double> v = map.contains(QStringLiteral("ShiftVector")) ? map.getVec3(QStringLiteral("ShiftVector"))
                                                                        : Vec3<double>();
    // The vector goes in first and the unit is chosen after it: a stored Z of 2.5e-5 with unit
    // index 2 ends up shown as 25.
    shift[0]->setValue(v.x);
    shift[1]->setValue(v.y);
    shift[2]->setValue(v.z);
    unitBox->setCurrentIndex(unit);
    return true;
}

bool TadShiftDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    map.put(QStringLiteral("ShiftVector"),
            Vec3<double>(shift[0]->getValue(), shift[1]->getValue(), shift[2]->getValue()));
    return true;
}

}  // namespace tessaro
