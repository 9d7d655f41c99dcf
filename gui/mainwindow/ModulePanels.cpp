/*
 * Keeps the tables through which code above the window supplies its widgets: module panels by
 * word, 3D control pages by title, and one factory for the 2D tabs. Registration only stores a
 * factory; a widget comes into being when a create function calls it, and each call makes another
 * attempt. The tables are shared by the whole process and have no locking, so registering has to
 * come before the create call that should find the entry. A missing module panel is replaced by a
 * placeholder, while a missing page or tab widget is reported as null.
 */
#include "gui/mainwindow/ModulePanels.h"

#include <QGroupBox>
#include <QMap>

#include <utility>

namespace tessaro {

namespace {

// The function-local static is built on first use, so a registration made during static
// initialisation in another source file still finds a constructed table. The two accessors below
// work the same way.
QMap<QString, ModulePanelFactory>& factories()
{
    static QMap<QString, ModulePanelFactory> table;
    return table;
}

QMap<QString, ViewControlPageFactory>& pageFactories()
{
    static QMap<QString, ViewControlPageFactory> table;
    return table;
}

ViewControlTabsFactory& tabsFactory2D()
{
    static ViewControlTabsFactory factory;
    return factory;
}

}  // namespace

void registerViewControlPage(const QString& title, ViewControlFactory factory)
{
    // An empty factory withdraws the title. It must be caught before the wrapping below, because
    // the lambda would make a non-empty function that throws std::bad_function_call when run.
    if (!factory) {
        pageFactories().remove(title);
        return;
    }
    // Wraps the factory to fit the table's signature and ignores the tab widget, so both overloads
    // share one table and the latest registration for a title wins.
    pageFactories().insert(title, [factory = std::move(factory)](QTabWidget*) { return factory(); });
}

void registerViewControlPage(const QString& title, ViewControlPageFactory factory)
{
    if (!factory) {
        pageFactories().remove(title);
        return;
    }
    pageFactories().insert(title, std::move(factory));
}

void clearViewControlPages()
{
    pageFactories().clear();
    tabsFactory2D() = nullptr;
}

QWidget* createViewControlPage(const QString& title)
{
    // The factory receives a null tab widget on this path, so one that adds its page to the tabs
    // itself has to allow for that.
    return createViewControlPage(title, nullptr);
}

QWidget* createViewControlPage(const QString& title, QTabWidget* tabs)
{
    const auto found = pageFactories().constFind(title);
    return found != pageFactories().constEnd() && *found ? (*found)(tabs) : nullptr;
}

void registerViewControlTabs2D(ViewControlTabsFactory factory)
{
    tabsFactory2D() = std::move(factory);
}

QTabWidget* createViewControlTabs2D(QWidget* parent)
{
    return tabsFactory2D() ? tabsFactory2D()(parent) : nullptr;
}

// The word identifies an entry, not the panel class: Colamer-Media and Colamer-Element both name
// ColamerGUI. Words must match those passed to registerModulePanel exactly, since the lookup
// compares whole strings.
const std::vector<ModuleEntry>& modulePanelOrder()
{
    static const std::vector<ModuleEntry> order = {
        {QStringLiteral("Nemavo"), QStringLiteral("NemavoGUI")},
        {QStringLiteral("Chartane"), QStringLiteral("ChartaneGUI")},
        {QStringLiteral("Textavo"), QStringLiteral("TextavoGUI")},
        {QStringLiteral("Rugavo"), QStringLiteral("RugavoGUI")},
        {QStringLiteral("Solidra"), QStringLiteral("SolidraGUI")},
        {QStringLiteral("Cancelo"), QStringLiteral("CanceloGUI")},
        {QStringLiteral("Spumavo"), QStringLiteral("SpumavoGUI")},
        {QStringLiteral("Morvane"), QStringLiteral("MorvaneGUI")},
        {QStringLiteral("Ingrevo-Base"), QStringLiteral("IngrevoBaseGUI")},
        {QStringLiteral("Ingrevo-Vol"), QStringLiteral("IngrevoVolGUI")},
        {QStringLiteral("Ingrevo-CAD"), QStringLiteral("IngrevoCadGUI")},
        {QStringLiteral("Imbuvar"), QStringLiteral("ImbuvarGUI")},
        {QStringLiteral("Lacuvar"), QStringLiteral("LacuvarGUI")},
        {QStringLiteral("Substrel"), QStringLiteral("SubstrelGUI")},
        {QStringLiteral("Tervalo"), QStringLiteral("TervaloGUI")},
        {QStringLiteral("Filomant"), QStringLiteral("FilomantGUI")},
        {QStringLiteral("Osmivar"), QStringLiteral("OsmivarGUI")},
        {QStringLiteral("Caldovar"), QStringLiteral("CaldovarGUI")},
        {QStringLiteral("Hydrelo"), QStringLiteral("HydreloGUI")},
        {QStringLiteral("Execute Parameter Macro/Script"), QStringLiteral("SpontaGUI")},
        {QStringLiteral("Case Studies"), QStringLiteral("CaseStudyGUI")},
        {QStringLiteral("Psammel"), QStringLiteral("PsammelGUI")},
        {QStringLiteral("Colamer-Media"), QStringLiteral("ColamerGUI")},
        {QStringLiteral("Colamer-Element"), QStringLiteral("ColamerGUI")},
        {QStringLiteral("Stratavo"), QStringLiteral("StratavoGUI")},
        {QStringLiteral("Lamivo"), QStringLiteral("LamivoGUI")},
        {QStringLiteral("Emitrex-Base"), QStringLiteral("EmitrexBaseGUI")},
        {QStringLiteral("Emitrex-CAD"), QStringLiteral("EmitrexCadGUI")},
        {QStringLiteral("Emitrex-Fluent"), QStringLiteral("EmitrexFluentGUI")},
        {QStringLiteral("Emitrex-Abaqus"), QStringLiteral("EmitrexAbaqusGUI")},
        {QStringLiteral("Emitrex-QandO"), QStringLiteral("EmitrexQuenzelGUI")},
        {QStringLiteral("Tensivar"), QStringLiteral("TensivarGUI")},
        {QStringLiteral("Sonivar"), QStringLiteral("SonivarGUI")},
    };
    return order;
}

void registerModulePanel(const QString& word, ModulePanelFactory factory)
{
    factories().insert(word, std::move(factory));
}

void clearModulePanels()
{
    factories().clear();
}

bool hasModulePanel(const QString& word)
{
    // Tells only whether the word was registered; an empty factory counts here, yet
    // createModulePanel then falls back to the placeholder.
    return factories().contains(word);
}

QWidget* createModulePanel(const QString& word)
{
    const auto found = factories().constFind(word);
    // An unknown word, an empty factory and a factory that returns null all end in the
    // placeholder, so the caller always gets a widget.
    if (found != factories().constEnd() && *found)
        if (QWidget* panel = (*found)())
            return panel;
    auto* empty = new QGroupBox(word);
    empty->setObjectName(QStringLiteral("EmptyModulePanel"));
    return empty;
}

}  // namespace tessaro
