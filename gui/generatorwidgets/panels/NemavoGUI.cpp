/*
 * Hands the fibre operations to the base panel as a table and passes each later selection to
 * storeMode(), from where edit() and compute() take it.
 */
#include "gui/generatorwidgets/panels/NemavoGUI.h"

#include "gui/mainwindow/widgets/GuiComboBox.h"

namespace tessaro {

// The keys are what the start-up settings store, so renumbering them would make a saved selection
// open another entry.
NemavoGUI::NemavoGUI(QWidget* parent)
    : GeneratorModePanel(QStringLiteral("Nemavo"), QStringLiteral("Nemavo:GUI:Mode"),
                         {{1, "Create", "Nemavo:CreateTAD", 1, "Nemavo Create", true},
                          {2, "Pile", "Nemavo:PileTAD", 2, "Nemavo Pile", true},
                          {3, "Distribute", "Nemavo:DistributeTAD", 0, "Nemavo Distribute", false},
                          {4, "Add Binder", "Nemavo:AddBinder", 0, "Nemavo AddBinder", false}},
                         parent)
{
    // Connected only now, so that building the panel stores nothing.
    connect(chooser(), &GuiComboBox::currentChanged, this, &NemavoGUI::fiberModeChanged);
}

void NemavoGUI::fiberModeChanged(int key)
{
    storeMode(key);
}

}  // namespace tessaro
