#include "gui/dialogs/ModuleDialogs.h"

#include <QDialog>
#include <QHash>

namespace tessaro {

namespace {

QHash<QString, ModuleDialogFactory>& moduleDialogTable()
{
    static QHash<QString, ModuleDialogFactory> table;
    return table;
}

}  // namespace

void registerModuleDialog(const QString& commandName, ModuleDialogFactory factory)
{
    moduleDialogTable().insert(commandName, std::move(factory));
}

bool hasModuleDialog(const QString& commandName)
{
    return moduleDialogTable().contains(commandName);
}

std::unique_ptr<QDialog> createModuleDialog(const QString& commandName)
{
    const auto it = moduleDialogTable().constFind(commandName);
    if (it == moduleDialogTable().constEnd() || !*it)
        return nullptr;
    return (*it)();
}

void clearModuleDialogs()
{
    moduleDialogTable().clear();
}

}  // namespace tessaro
