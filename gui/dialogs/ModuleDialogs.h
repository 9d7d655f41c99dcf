#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDialog;

namespace tessaro {

// The settings dialogs that module panels open by command name, so that a
// panel links no dialog of another subsystem: the application registers
// them at start-up, beside the module panels.
using ModuleDialogFactory = std::function<std::unique_ptr<QDialog>()>;
void registerModuleDialog(const QString& commandName, ModuleDialogFactory factory);
bool hasModuleDialog(const QString& commandName);
// None for a name without a registered dialog.
std::unique_ptr<QDialog> createModuleDialog(const QString& commandName);
void clearModuleDialogs();

}  // namespace tessaro
