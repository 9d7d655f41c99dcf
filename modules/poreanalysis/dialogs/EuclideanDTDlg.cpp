/*
 * Builds the distance transform form on one InputGroup, which also does the reading, writing and
 * checking. Two signals keep dependent rows in step: the background mode shows or hides the ID
 * list, and the signed switch takes control of the high resolution box.
 */
#include "modules/poreanalysis/dialogs/EuclideanDTDlg.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/inputs/TextInput.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

EuclideanDTDlg::EuclideanDTDlg() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Euclidean Distance Transform"));
    createButtons();
    loadCurrentSettings();
}

EuclideanDTDlg::~EuclideanDTDlg() = default;

QLayout* EuclideanDTDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    inputs = new InputGroup(this);
    (new TextInput(inputs, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Periodicity"));
    auto* bl = new QGridLayout(box);
    const char* const axes[3] = {"X", "Y", "Z"};
    // The label goes through tr() but the key does not, so stored names such as "PeriodicX" do not
    // depend on the language. The inputs start at columns 0, 3 and 6 of the box.
    for (int a = 0; a < 3; ++a)
        (new BoolInput(inputs, tr(axes[a]), QStringLiteral("Periodic") + QLatin1String(axes[a]), QString()))
            ->addToLayout(bl, 0, 3 * a);
    grid->addWidget(box, 1, 0, 1, 3);
    backgroundMode = new ComboInput(inputs, QStringLiteral("Background Mode"), QStringLiteral("BackgroundMode"),
                                    QStringLiteral("Pore;GivenID"), QStringLiteral("Pore;GivenID"),
                                    QStringLiteral("Pore: uses all 'Pore' materials as background.\nGivenID: one can "
                                                   "specify certain 'MaterialIDs' as background."));
    backgroundMode->addToLayout(grid, 2, 0);
    backgroundIDs = new MultiMaterialIDInput(inputs, QStringLiteral("Background MaterialIDs"),
                                             QStringLiteral("BackgroundID"), QString());
    backgroundIDs->addToLayout(grid, 3, 0);
    // Matches index 0, "Pore". The combo box signals only a change of index, so the state for the
    // starting index is set by hand.
    backgroundIDs->setGUIMode(Hidden);
    signedDistance = new BoolInput(inputs, QStringLiteral("Signed Distance"), QStringLiteral("Signed"), QString());
    signedDistance->addToLayout(grid, 4, 0);
    highRes = new BoolInput(inputs, QStringLiteral("High Resolution"), QStringLiteral("HighRes"), QString());
    highRes->addToLayout(grid, 5, 0);
    (new BoolInput(inputs, QStringLiteral("Save Intermediate Data"), QStringLiteral("SaveIntermediateData"), QString()))
        ->addToLayout(grid, 6, 0);
    grid->addWidget(new PoreMaterialInfo, 7, 0, 1, 3);
    connect(backgroundMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &EuclideanDTDlg::bgModeChanged);
    connect(signedDistance, &QCheckBox::toggled, this, &EuclideanDTDlg::edtSignToggled);
    return grid;
}

// Index 0 is "Pore", which needs no list; index 1, "GivenID", brings the ID row up for input.
void EuclideanDTDlg::bgModeChanged(int index)
{
    backgroundIDs->setGUIMode(index == 0 ? Hidden : Active);
}

// Switching on forces the box to checked and locks it. Switching off only unlocks it and does not
// bring back the earlier choice: an unchecked box is still checked after the signed switch goes on
// and off again.
void EuclideanDTDlg::edtSignToggled(bool on)
{
    highRes->setEnabled(!on);
    if (on)
        highRes->setChecked(true);
}

bool EuclideanDTDlg::readFromMap(SettingsMap& map)
{
    inputs->read(map);
    return true;
}

bool EuclideanDTDlg::writeToMap(SettingsMap& map)
{
    inputs->write(map);
    return true;
}

bool EuclideanDTDlg::checkInputs()
{
    return inputs->check(message);
}

}  // namespace tessaro
