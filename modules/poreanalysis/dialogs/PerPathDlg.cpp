/*
 * Builds the percolation path form, mostly on one InputGroup, with a length unit box handled
 * beside it. The direction decides which periodicity switch is hidden, and the diameter mode
 * decides whether the diameter can be edited. Both rules live in slots that run on a user's change
 * and are also called by readFromMap(), so the form matches the settings after loading.
 */
#include "modules/poreanalysis/dialogs/PerPathDlg.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/CreateAnalyzeMaterialInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

PerPathDlg::PerPathDlg() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Percolation Path"));
    createButtons();
    loadCurrentSettings();
}

PerPathDlg::~PerPathDlg() = default;

QLayout* PerPathDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    inputs = new InputGroup(this);
    (new TextInput(inputs, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    // Not built on the group, so readFromMap() and writeToMap() carry its index themselves under
    // "Unit".
    unitBox = new LengthUnitBox(true, true);
    // The voxel length is passed on only if getVG() returns something.
    if (TS::instance().getVG())
        unitBox->setVoxelLength(TS::instance().getVoxelLength());
    grid->addWidget(unitBox, 1, 2);
    direction = new ComboInput(inputs, QStringLiteral("Computation Direction"), QStringLiteral("Direction"),
                               QStringLiteral("X-Direction;Y-Direction;Z-Direction"), QString());
    direction->addToLayout(grid, 2, 0);
    createAnalyzeMaterialInput(inputs, QStringLiteral("Analyze"), true)->addToLayout(grid, 3, 0);
    (new UintInput(inputs, QStringLiteral("Number of Paths"), QStringLiteral("NumberOfPaths"), QString(), QString(),
                   QStringLiteral("min1;max10000")))
        ->addToLayout(grid, 6, 0);

    auto* box = new QGroupBox(QStringLiteral("Periodicity"));
    box->setToolTip(QStringLiteral("Give the periodicity of the geometry perpendicular to the path direction."));
    auto* boxLayout = new QGridLayout(box);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        periodic[a] = new BoolInput(inputs, QLatin1String(axes[a]) + QStringLiteral("-Direction"),
                                    QStringLiteral("Periodic") + QLatin1String(axes[a]), QString());
        periodic[a]->addToLayout(boxLayout, 0, 2 * a);
    }
    grid->addWidget(box, 8, 0, 1, 3);

    diameterMode = new ComboInput(inputs, QStringLiteral("Diameter Mode"), QStringLiteral("DiameterMode"),
                                  QStringLiteral("Maximal Diameter;Specify Maximal Diameter"), QString());
    diameterMode->addToLayout(grid, 9, 0);
    maxDiameter = new DoubleInput(inputs, QStringLiteral("Maximal Diameter"), QStringLiteral("Diameter"),
                                  QStringLiteral("m"), QString(), QString());
    maxDiameter->addToLayout(grid, 10, 0);
    (new BoolInput(inputs, QStringLiteral("High Resolution"), QStringLiteral("HighRes"),
                   QStringLiteral("Percolation path computations have an error of up to one voxel-length for the path "
                                  "diameter.\nThis might be a problem for small pore diameters (e.g. smaller than 5 "
                                  "voxels).\nUsing the 'High Resolution' mode prevents this problem, but needs eight "
                                  "times of RAM.")))
        ->addToLayout(grid, 11, 0);
    (new BoolInput(inputs, QStringLiteral("Save Intermediate Data"), QStringLiteral("SaveIntermediateData"), QString()))
        ->addToLayout(grid, 12, 0);
    grid->addWidget(new PoreMaterialInfo, 13, 0, 1, 3);

    // Direction index 0 and diameter mode 0 until settings are read.
    periodic[0]->hide();
    // Set by hand because the connections below come later and fire only when an index changes.
    maxDiameter->setEnabled(false);

    // A new unit goes straight to the diameter field, so the field follows the unit box without a
    // slot in this class.
    connect(unitBox, &LengthUnitBox::unitChanged, maxDiameter, &DoubleInput::setUnit);
    connect(diameterMode, &QComboBox::currentIndexChanged, this, &PerPathDlg::diaModeChanged);
    connect(direction, &QComboBox::currentIndexChanged, this, &PerPathDlg::directionChanged);
    return grid;
}

void PerPathDlg::diaModeChanged(int mode)
{
    logDebug("Diameter Mode: %d.\n", mode);
    maxDiameter->setEnabled(mode != 0);
}

// Shows all three switches before hiding one, so the axis hidden earlier comes back without being
// remembered. Going from X to Y shows periodic[0] again and hides periodic[1]. An index other than
// 0 or 1 falls to 2, which keeps the array access in range even for the -1 that a combo box
// reports when nothing is selected.
void PerPathDlg::directionChanged(int axis)
{
    logDebug("Direction: %d.\n", axis);
    for (BoolInput* box : periodic)
        box->show();
    periodic[axis == 0 ? 0 : axis == 1 ? 1 : 2]->hide();
}

bool PerPathDlg::readFromMap(SettingsMap& map)
{
    // The unit first, so that the diameter is shown in it.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 2));
    inputs->read(map);
    // Called directly because a combo box sends no signal when the value read equals its current
    // index. Without these calls the dependent rows could keep a state that does not fit the
    // settings.
    diaModeChanged(diameterMode->currentIndex());
    directionChanged(direction->currentIndex());
    return true;
}

bool PerPathDlg::writeToMap(SettingsMap& map)
{
    inputs->write(map);
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

// Tests the diameter before the group, so its message is the one reported if both would fail. In
// mode 0 the field is disabled and its value is not looked at here.
bool PerPathDlg::checkInputs()
{
    message.clear();
    // Written as "not greater than zero" so that NaN is refused along with 0 and negative values;
    // a plain <= 0.0 test would let NaN pass.
    if (diameterMode->currentIndex() == 1 && !(maxDiameter->getValue() > 0.0)) {
        message = QStringLiteral("The maximal diameter must be positive.");
        return false;
    }
    return inputs->check(message);
}

}  // namespace tessaro
