/*
 * Loads a volume field file after letting the user pick its components. The file name comes from
 * the current settings, and the selection is put into the same settings, where it stays while the
 * load command runs and is removed afterwards. Both early returns reset the settings prefix first.
 */
#include "structure/fields/widgets/LoadVolumeFieldInteractively.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "structure/fields/commands/LoadVolumeFieldCmd.h"
#include "structure/fields/widgets/VolumeFieldComponentChoserDialog.h"
#include "structure/fields/VolumeFieldComponents.h"

#include <QFileInfo>
#include <QStringList>

#include <exception>

namespace tessaro {

namespace {

const QString commandName = QStringLiteral("Tessaro:LoadVolumeField");
const QString componentsKey = QStringLiteral("ComponentsToLoad");

}  // namespace

void loadVolumeFieldInteractively()
{
    SettingsMap& current = SettingsStore::instance().current;
    TS& core = TS::instance();
    current.setPrefix(commandName);
    const QString fileName = current.getString(QStringLiteral("FileName"));

    QStringList names;
    SettingsMap header;
    try {
        // If the file is missing or of another type, names stays empty, so no dialog opens and the
        // command runs with ALL.
        if (QFileInfo::exists(fileName) && isVolumeFieldFile(fileName))
            listVolumeFieldComponents(fileName, names, header, core);
    } catch (const std::exception& error) {
        // A malformed entry count in the header; the loader would fail alike.
        current.resetPrefix();
        messageBoxCritical(nullptr, QStringLiteral("Error"),
                           QStringLiteral("Cannot list the components of '%1': %2")
                               .arg(fileName, QString::fromUtf8(error.what())),
                           MsgOk, MsgOk);
        return;
    }

    QStringList components;
    if (names.isEmpty()) {
        components = {QStringLiteral("ALL")};
    } else {
        VolumeFieldComponentChoserDialog dialog(fileName, names, header);
        // 0 means the dialog was dismissed; no selection has been stored at this point.
        if (dialog.exec() == 0) {
            current.resetPrefix();
            return;
        }
        components = dialog.getSelectedComponents();
        // A full selection, say 3 of 3, is stored as ALL.
        if (components.size() == names.size())
            components = {QStringLiteral("ALL")};
    }
    current.put(componentsKey, components);
    current.resetPrefix();

    {
        LoadVolumeFieldCmd cmd(&core);
        Cmd::runInGui(cmd, true);
    }

    // The prefix was reset before the command ran, so it is set again to remove the same key.
    // Otherwise this file's selection would linger in the settings.
    current.setPrefix(commandName);
    current.remove(componentsKey);
    current.resetPrefix();
}

}  // namespace tessaro
