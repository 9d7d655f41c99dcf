#include "app/main/ModulePanelTable.h"

#include "app/macros/panels/SpontaGUI.h"
#include "gui/mainwindow/ModulePanels.h"

namespace tessaro {

void registerModulePanels()
{
    registerModulePanel(QStringLiteral("Execute Parameter Macro/Script"), [] { return new SpontaGUI; });
}

}  // namespace tessaro
