#pragma once

#include <QString>

#include <functional>
#include <vector>

class QTabWidget;
class QWidget;

namespace tessaro {

// One module entry of the window: the word on its menu entry, which also
// titles its panel, and the class of the panel that fills it.
struct ModuleEntry
{
    QString word;
    QString panelClass;
};

// The module panels in the window's creation order, 33 entries.
const std::vector<ModuleEntry>& modulePanelOrder();

// Panels live in the module libraries above the window's own; the program's
// start-up registers a factory per module word before the window is built.
// A module without one gets an empty panel titled with its word.
using ModulePanelFactory = std::function<QWidget*()>;
void registerModulePanel(const QString& word, ModulePanelFactory factory);
void clearModulePanels();
bool hasModulePanel(const QString& word);
// A new parentless panel for the word.
QWidget* createModulePanel(const QString& word);

// The 3D view-control pages by tab title ("Structure", "Raycast", ...): the
// view controls register theirs the same way; a page enables its own tab
// while its renderer is shown. A title without a page gets an empty,
// disabled tab ("Structure" stays enabled). A factory that is handed the tab
// widget may add its page there itself (the renderer pages do); the window
// adds any other page under the title.
using ViewControlFactory = std::function<QWidget*()>;
using ViewControlPageFactory = std::function<QWidget*(QTabWidget* tabs)>;
void registerViewControlPage(const QString& title, ViewControlFactory factory);
void registerViewControlPage(const QString& title, ViewControlPageFactory factory);
// Forgets the 3D pages and the 2D tab widget.
void clearViewControlPages();
// The page for the title, or null without a registered one.
QWidget* createViewControlPage(const QString& title);
QWidget* createViewControlPage(const QString& title, QTabWidget* tabs);

// The 2D view's control tabs, made for the window's right pane; without a
// factory the window shows one empty "Structure" page.
using ViewControlTabsFactory = std::function<QTabWidget*(QWidget* parent)>;
void registerViewControlTabs2D(ViewControlTabsFactory factory);
QTabWidget* createViewControlTabs2D(QWidget* parent);

}  // namespace tessaro
