#include "app/main/ModulePanelTable.h"

#include "app/macros/panels/SpontaGUI.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/panels/CaseStudyGUI.h"

namespace tessaro {

void registerModulePanels()
{
    registerModulePanel(QStringLiteral("Execute Parameter Macro/Script"), [] { return new SpontaGUI; });
    registerModulePanel(QStringLiteral("Case Studies"), [] { return new CaseStudyGUI; });
}

}  // namespace tessaro
