#pragma once

#include <QString>

#include <functional>
#include <vector>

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

}  // namespace tessaro
