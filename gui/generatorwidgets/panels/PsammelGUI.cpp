/*
 * Hands the grain operations to the base panel as a table and passes later selections to
 * storeMode(); all dialogs and runs are handled by the base class.
 */
#include "gui/generatorwidgets/panels/PsammelGUI.h"

#include "gui/mainwindow/widgets/GuiComboBox.h"

namespace tessaro {

// Operations 1 to 5 raise their random seed after each Generate, 6 to 9 leave it alone. Keys 1 and
// 2 open the create and pile dialogs directly, the others go through the registry.
PsammelGUI::PsammelGUI(QWidget* parent)
    : GeneratorModePanel(
          QStringLiteral("Psammel"), QStringLiteral("Psammel:GUI:Mode"),
          {{1, "Create Grains", "Psammel:CreateTAD", 1, "Psammel Create", true},
           {2, "Pile Grains", "Psammel:PileTAD", 2, "Psammel Pile", true},
           {3, "Pack Analytic Spheres", "Psammel:RozoDezovaz", 0, "Psammel Pack Spheres", true},
           {4, "Pile Analytic Spheres", "Psammel:PileSpheres", 0, "Psammel Pile Spheres", true},
           {5, "Distribute", "Psammel:DistributeTAD", 0, "Psammel Distribute", true},
           {6, "Sinter", "Psammel:SinterTAD", 0, "Psammel Sinter", false},
           {7, "Grow Sediment", "Psammel:SedimentationGrowth", 0, "Psammel SedimentationGrowth", false},
           {8, "Roughen Surface", "Psammel:RoughenSurface", 0, "Psammel RoughenSurface", false},
           {9, "Add Binder", "Psammel:AddBinder", 0, "Psammel AddBinder", false}},
          parent)
{
    // The predefined entry has no dialog of its own: it edits the binder.
    editFallbackKey = 9;
    // The base constructor has already restored the saved entry, so restoring it does not write
    // the setting again.
    connect(chooser(), &GuiComboBox::currentChanged, this, &PsammelGUI::grainModeChanged);
}

void PsammelGUI::grainModeChanged(int key)
{
    storeMode(key);
}

}  // namespace tessaro
