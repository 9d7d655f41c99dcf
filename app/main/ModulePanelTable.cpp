/*
 * Hands the GUI layer its table of panels, dialogs and view pages: each entry pairs a word with a
 * lambda that constructs the widget when it is called, so passing the entry builds nothing by
 * itself. createMainWindow runs both functions, panels and dialogs first and view controls second,
 * before it creates the window. That path is taken only in window mode, where a QApplication
 * exists, which Qt needs before a widget may be constructed. Panel factories return raw pointers,
 * dialog factories hand over ownership in a unique_ptr, and view page factories receive the tab
 * widget as an argument.
 */
#include "app/main/ModulePanelTable.h"

#include "app/macros/panels/SpontaGUI.h"
#include "generators/layers/panels/LamivoGUI.h"
#include "generators/distribute/widgets/TadDistributeDialog.h"
#include "generators/external/dialogs/StipavoPackingOptionsDLG.h"
#include "generators/objectediting/dialogs/AnalyzeObjectsDialogs.h"
#include "generators/objectediting/dialogs/TadSedimentationGrowthDialog.h"
#include "generators/objectediting/dialogs/TadSinterDialog.h"
#include "generators/paper/panels/ChartaneGUI.h"
#include "generators/pleat/panels/RugavoGUI.h"
#include "generators/processing/dialogs/BinderDialog.h"
#include "generators/processing/dialogs/RoughenSurfaceDialog.h"
#include "generators/processing/panels/MorvaneGUI.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/generatorwidgets/panels/NemavoGUI.h"
#include "gui/generatorwidgets/panels/PsammelGUI.h"
#include "gui/generatorwidgets/panels/SolidraGUI.h"
#include "gui/generatorwidgets/panels/SpumavoGUI.h"
#include "generators/weaves/layered/dialogs/NewWeaveDlg.h"
#include "generators/weaves/panels/TextavoGUI.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/gridstructures/panels/CanceloGUI.h"
#include "gui/mainwindow/panels/CaseStudyGUI.h"
#include "gui/results/panels/TervaloGUI.h"
#include "modules/acoustics/panels/SonivarGUI.h"
#include "modules/conductivity/panels/CaldovarGUI.h"
#include "modules/diffusion/panels/OsmivarGUI.h"
#include "modules/elasticity/panels/TensivarGUI.h"
#include "modules/filtration/panels/ColamerGUI.h"
#include "modules/particles/panels/StratavoGUI.h"
#include "modules/export/gui/panels/EmitrexPanels.h"
#include "modules/flow/panels/HydreloGUI.h"
#include "modules/import/panels/IngrevoBaseGUI.h"
#include "modules/import/panels/IngrevoCadGUI.h"
#include "modules/import/panels/IngrevoVolGUI.h"
#include "modules/poreanalysis/panels/LacuvarGUI.h"
#include "modules/statistics/panels/FilomantGUI.h"
#include "modules/statistics/panels/SubstrelGUI.h"
#include "modules/twophase/panels/ImbuvarGUI.h"
#include "view/controls/TabWidget2D.h"
#include "view/controls/ViewControl3D.h"
#include "view/overlays/pages/ArrowViewControl.h"
#include "view/overlays/pages/TensorViewControl.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/lic/pages/LICViewControl.h"
#include "view/viewers/mesh/pages/STLViewControl.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/pages/ParticlesControl.h"
#include "view/viewers/streamlines/pages/StreamLinesViewControl.h"
#include "view/viewers/raycast/drawable/RcInterface.h"
#include "view/viewers/raycast/pages/RcViewControl.h"

#include <QDialog>
#include <QTabWidget>

#include <memory>

namespace tessaro {

// The panel lambdas capture nothing, so they can run at a later time without depending on this
// function's locals. The dialog keys have the form module word, colon, command name, as in
// "Psammel:SinterTAD", so one command name can serve several modules without the keys colliding.
void registerModulePanels()
{
    registerModulePanel(QStringLiteral("Execute Parameter Macro/Script"), [] { return new SpontaGUI; });
    registerModulePanel(QStringLiteral("Case Studies"), [] { return new CaseStudyGUI; });
    registerModulePanel(QStringLiteral("Hydrelo"), [] { return new HydreloGUI; });
    registerModulePanel(QStringLiteral("Morvane"), [] { return new MorvaneGUI; });
    registerModulePanel(QStringLiteral("Tervalo"), [] { return new TervaloGUI; });
    registerModulePanel(QStringLiteral("Tensivar"), [] { return new TensivarGUI; });
    registerModulePanel(QStringLiteral("Stratavo"), [] { return new StratavoGUI; });
    // Two module words share the class ColamerGUI and differ only in the constructor argument, 0
    // here and 1 in the next entry. Swapping the arguments would open each module with the other
    // one's variant.
    registerModulePanel(QStringLiteral("Colamer-Media"), [] { return new ColamerGUI(0); });
    registerModulePanel(QStringLiteral("Colamer-Element"), [] { return new ColamerGUI(1); });
    registerModulePanel(QStringLiteral("Sonivar"), [] { return new Sonivar::SonivarGUI; });
    registerModulePanel(QStringLiteral("Osmivar"), [] { return new OsmivarGUI; });
    registerModulePanel(QStringLiteral("Caldovar"), [] { return new CaldovarGUI; });
    registerModulePanel(QStringLiteral("Lacuvar"), [] { return new LacuvarGUI; });
    registerModulePanel(QStringLiteral("Imbuvar"), [] { return new ImbuvarGUI; });
    registerModulePanel(QStringLiteral("Substrel"), [] { return new SubstrelGUI; });
    registerModulePanel(QStringLiteral("Filomant"), [] { return new FilomantGUI; });
    registerModulePanel(QStringLiteral("Textavo"), [] { return new Textavo::TextavoGUI; });
    registerModulePanel(QStringLiteral("Rugavo"), [] { return new RugavoGUI; });
    registerModulePanel(QStringLiteral("Chartane"), [] { return new Chartane::ChartaneGUI; });
    registerModulePanel(QStringLiteral("Cancelo"), [] { return new CanceloGUI; });
    registerModulePanel(QStringLiteral("Lamivo"), [] { return new LamivoGUI; });
    registerModulePanel(QStringLiteral("Nemavo"), [] { return new NemavoGUI; });
    registerModulePanel(QStringLiteral("Psammel"), [] { return new PsammelGUI; });
    registerModulePanel(QStringLiteral("Solidra"), [] { return new SolidraGUI; });
    registerModulePanel(QStringLiteral("Spumavo"), [] { return new SpumavoGUI; });
    registerModulePanel(QStringLiteral("Emitrex-Base"), [] { return new EmitrexBaseGUI; });
    registerModulePanel(QStringLiteral("Ingrevo-Base"), [] { return new IngrevoBaseGUI; });
    registerModulePanel(QStringLiteral("Ingrevo-Vol"), [] { return new IngrevoVolGUI; });
    registerModulePanel(QStringLiteral("Ingrevo-CAD"), [] { return new IngrevoCadGUI; });
    registerModulePanel(QStringLiteral("Emitrex-CAD"), [] { return new EmitrexCadGUI; });
    registerModulePanel(QStringLiteral("Emitrex-Abaqus"), [] { return new EmitrexAbaqusGUI; });
    registerModulePanel(QStringLiteral("Emitrex-Fluent"), [] { return new EmitrexFluentGUI; });
    // The word and the class name differ here, so a search for the word does not lead to the
    // class. The word is the key, and renaming the class leaves it untouched.
    registerModulePanel(QStringLiteral("Emitrex-QandO"), [] { return new EmitrexQuenzelGUI; });
    // The dialogs the generator panels open by command name.
    for (const char* module : {"Nemavo", "Psammel"}) {
        // Each pass makes its own string. The first gives the key "Nemavo:DistributeTAD" and a
        // dialog constructed with "Nemavo", the second does the same with "Psammel".
        const QString word = QString::fromLatin1(module);
        // The word is captured by value because it dies at the end of the pass, while the factory
        // can be called long after; a reference would dangle. The unique_ptr is spelled out
        // because its constructor from a raw pointer is explicit, so a bare new expression would
        // not convert on return.
        registerModuleDialog(word + QStringLiteral(":DistributeTAD"),
                             [word] { return std::unique_ptr<QDialog>(new TadDistributeDialog(word)); });
    }
    // The two sphere entries share one dialog; its mode picks packing or piling.
    registerModuleDialog(QStringLiteral("Psammel:RozoDezovaz"),
                         [] { return std::unique_ptr<QDialog>(new StipavoPackingOptionsDLG(0)); });
    registerModuleDialog(QStringLiteral("Psammel:PileSpheres"),
                         [] { return std::unique_ptr<QDialog>(new StipavoPackingOptionsDLG(1)); });
    // This dialog also takes a module word, but it is a literal since there is one entry. For a
    // second module, the word in the key and the word in the constructor must change together.
    registerModuleDialog(QStringLiteral("Psammel:SinterTAD"),
                         [] { return std::unique_ptr<QDialog>(new TadSinterDialog(QStringLiteral("Psammel"))); });
    registerModuleDialog(QStringLiteral("Psammel:SedimentationGrowth"), [] {
        return std::unique_ptr<QDialog>(new TadSedimentationGrowthDialog(QStringLiteral("Psammel")));
    });
    registerModuleDialog(QStringLiteral("Substrel:AnalyzeObjects"),
                         [] { return std::unique_ptr<QDialog>(new AnalyzeObjectsDialogs); });
    registerModuleDialog(QStringLiteral("Textavo:NewWeave"),
                         [] { return std::unique_ptr<QDialog>(new Textavo::NewWeave::NewWeaveDlg); });
    // The module list differs from one dialog to the next: Chartane is in this one but not in the
    // DistributeTAD loop. Merging the loops would therefore register extra keys.
    for (const char* module : {"Nemavo", "Psammel", "Chartane"}) {
        const QString word = QString::fromLatin1(module);
        registerModuleDialog(word + QStringLiteral(":AddBinder"),
                             [word] { return std::unique_ptr<QDialog>(new BinderDialog(word)); });
    }
    for (const char* module : {"Psammel", "Fritane"}) {
        const QString word = QString::fromLatin1(module);
        registerModuleDialog(word + QStringLiteral(":RoughenSurface"),
                             [word] { return std::unique_ptr<QDialog>(new RoughenSurfaceDialog(word)); });
    }
}

// State such as Renderer3D::instance() is looked up inside the lambdas, so it is fetched when a
// page is built and not at registration. The written return type gives every factory the plain
// QWidget pointer instead of its own page class.
void registerViewControls()
{
    // The renderer pages add themselves to the tabs they are handed.
    registerViewControlPage(QStringLiteral("Structure"),
                            [](QTabWidget* tabs) -> QWidget* { return new ViewControl3D(tabs); });
    // The word appears twice, as the key and as a constructor argument, so a rename has to touch
    // both. The pages below follow the same pattern.
    registerViewControlPage(QStringLiteral("Raycast"), [](QTabWidget* tabs) -> QWidget* {
        // The three raycast pages each get their own variables: this one rcInterfaceVGVars, Smooth
        // rcInterfaceSmoothVars and Results rcInterfaceVars.
        return new RcVGViewControl(rcInterfaceVGVars(), QStringLiteral("Raycast"), tabs);
    });
    registerViewControlPage(QStringLiteral("Smooth"), [](QTabWidget* tabs) -> QWidget* {
        return new RcSmoothViewControl(rcInterfaceSmoothVars(), QStringLiteral("Smooth"), tabs);
    });
    registerViewControlPage(QStringLiteral("Results"), [](QTabWidget* tabs) -> QWidget* {
        return new RcScalarViewControl(rcInterfaceVars(), QStringLiteral("Results"), tabs);
    });
    registerViewControlPage(QStringLiteral("STL"), [](QTabWidget* tabs) -> QWidget* {
        // The page is given the same Renderer3D member that ViewDrawables3D passes to STLDrawable.
        // The Schlieren, Tensors and Streamlines pages are paired with their drawables in the same
        // way.
        return new STLViewControl(Renderer3D::instance().stl, QStringLiteral("STL"), tabs);
    });
    registerViewControlPage(QStringLiteral("Particles"), [](QTabWidget* tabs) -> QWidget* {
        // Particle state has its own singleton outside Renderer3D. The particle drawable, the load
        // host and the core's particles clearer use that same instance.
        return new ParticlesControl(ParticleVis::ParticlesState::instance(), QStringLiteral("Particles"), tabs);
    });
    registerViewControlPage(QStringLiteral("Arrows"), [](QTabWidget* tabs) -> QWidget* {
        return new ArrowViewControl(Renderer3D::instance().arrow, QStringLiteral("Arrows"), tabs);
    });
    registerViewControlPage(QStringLiteral("Schlieren"), [](QTabWidget* tabs) -> QWidget* {
        return new LICViewControl(Renderer3D::instance().lic, QStringLiteral("Schlieren"), tabs);
    });
    registerViewControlPage(QStringLiteral("Tensors"), [](QTabWidget* tabs) -> QWidget* {
        return new TensorViewControl(Renderer3D::instance().tensor, QStringLiteral("Tensors"), tabs);
    });
    registerViewControlPage(QStringLiteral("Streamlines"), [](QTabWidget* tabs) -> QWidget* {
        return new StreamLinesViewControl(Renderer3D::instance().streamline, QStringLiteral("Streamlines"), tabs);
    });
    // The 2D side registers one factory for the whole tab widget, so it receives a parent and not
    // existing tabs. It controls the ImageScrollArea instance that createMainWindow also hands to
    // the window as a view widget.
    registerViewControlTabs2D(
        [](QWidget* parent) -> QTabWidget* { return new TabWidget2D(ImageScrollArea::instance(), parent); });
}

}  // namespace tessaro
