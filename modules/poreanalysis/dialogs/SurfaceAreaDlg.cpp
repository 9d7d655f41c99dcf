/*
 * Collects the settings for a surface area estimate, whose material rows depend on the chosen
 * surface mode. buildWidgets registers the inputs in one group, and reading, writing and checking
 * are passed on to that group. A change of the mode combo box, by the user or by loading settings,
 * reaches areaModeChanged, which decides which rows are shown.
 */
#include "modules/poreanalysis/dialogs/SurfaceAreaDlg.h"

#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/MaterialInput.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/inputs/TextInput.h"

#include <QGridLayout>

namespace tessaro {

SurfaceAreaDlg::SurfaceAreaDlg() : TDialog(nullptr, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Estimate Surface Area"));
    createButtons();
    // The widgets must exist by now, because readFromMap goes through inputs, which is null until
    // buildWidgets has run.
    loadCurrentSettings();
}

SurfaceAreaDlg::~SurfaceAreaDlg() = default;

QLayout* SurfaceAreaDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    inputs = new InputGroup(this);
    (new TextInput(inputs, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 0, 0);
    // The shown texts and the stored words pair up by position, and areaModeChanged tests the same
    // positions as numbers. Inserting or moving a mode means changing both lists and the index
    // tests together.
    mode = new ComboInput(
        inputs, QStringLiteral("Surface Mode"), QStringLiteral("SurfaceMode"),
        QStringLiteral("Pore Space;All Solid Materials;Chosen Material;Chosen Material ID;Between Materials;Between "
                       "Material IDs"),
        QStringLiteral("Pore;Solid;ChosenMaterial;ChosenMaterialID;BetweenMaterials;BetweenMaterialIDs"),
        QStringLiteral("Pore Space: computes surface area between 'Pore' materials and all other materials.\n"
                       "All Solid Materials: computes surface area between 'Solid' / 'Porous' materials and 'Pore' "
                       "materials.\nChosen Material: computes surface area of the chosen material.\nChosen Material "
                       "ID: computes surface area of the chosen material ID.\nBetween Materials: computes surface "
                       "area between the two chosen materials.\nBetween Material IDs: computes surface area between "
                       "the two chosen material ID's."));
    mode->addToLayout(grid, 1, 0);
    material1 = new MaterialInput(inputs, QStringLiteral("Material 1"), QStringLiteral("Material1"), QString());
    material1->addToLayout(grid, 2, 0);
    // Shares its grid cell with material1, as materialID2 does with material2. This works because
    // no mode shows a material and an ID in the same row.
    materialID1 = new MaterialIDInput(inputs, QStringLiteral("Material ID 1"), QStringLiteral("MaterialID1"), QString());
    materialID1->addToLayout(grid, 2, 0);
    material2 = new MaterialInput(inputs, QStringLiteral("Material 2"), QStringLiteral("Material2"), QString());
    material2->addToLayout(grid, 3, 0);
    materialID2 = new MaterialIDInput(inputs, QStringLiteral("Material ID 2"), QStringLiteral("MaterialID2"), QString());
    materialID2->addToLayout(grid, 3, 0);
    (new BoolInput(inputs, QStringLiteral("Periodic"), QStringLiteral("IsPeriodic"), QString()))->addToLayout(grid, 4, 0);
    grid->addWidget(new PoreMaterialInfo, 5, 0, 1, 3);
    // A stored mode of "Pore" leaves the combo box at index 0 and sends no change signal, so the
    // rows have to be hidden here as well.
    for (DialogInput* input : std::initializer_list<DialogInput*>{material1, materialID1, material2, materialID2})
        input->setGUIMode(Hidden);
    connect(mode, qOverload<int>(&QComboBox::currentIndexChanged), this, &SurfaceAreaDlg::areaModeChanged);
    return grid;
}

// Hides all four rows first, so that nothing of the previous mode stays, then shows those the new
// one needs. Index 4 (BetweenMaterials) shows both materials, index 3 (ChosenMaterialID) just the
// first ID, and index 0 or 1 none.
void SurfaceAreaDlg::areaModeChanged(int index)
{
    for (DialogInput* input : std::initializer_list<DialogInput*>{material1, materialID1, material2, materialID2})
        input->setGUIMode(Hidden);
    if (index == 2 || index == 4)
        material1->setGUIMode(Active);
    if (index == 4)
        material2->setGUIMode(Active);
    if (index == 3 || index == 5)
        materialID1->setGUIMode(Active);
    if (index == 5)
        materialID2->setGUIMode(Active);
}

bool SurfaceAreaDlg::readFromMap(SettingsMap& map)
{
    inputs->read(map);
    return true;
}

bool SurfaceAreaDlg::writeToMap(SettingsMap& map)
{
    inputs->write(map);
    return true;
}

bool SurfaceAreaDlg::checkInputs()
{
    return inputs->check(message);
}

}  // namespace tessaro
