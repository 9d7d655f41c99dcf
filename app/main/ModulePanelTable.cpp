#include "app/main/ModulePanelTable.h"

#include "app/macros/panels/SpontaGUI.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/panels/CaseStudyGUI.h"
#include "gui/results/panels/TervaloGUI.h"
#include "modules/elasticity/panels/TensivarGUI.h"
#include "modules/flow/panels/HydreloGUI.h"

namespace tessaro {

void registerModulePanels()
{
    registerModulePanel(QStringLiteral("Execute Parameter Macro/Script"), [] { return new SpontaGUI; });
    registerModulePanel(QStringLiteral("Case Studies"), [] { return new CaseStudyGUI; });
    registerModulePanel(QStringLiteral("Hydrelo"), [] { return new HydreloGUI; });
    registerModulePanel(QStringLiteral("Tervalo"), [] { return new TervaloGUI; });
    registerModulePanel(QStringLiteral("Tensivar"), [] { return new TensivarGUI; });
}

}  // namespace tessaro
