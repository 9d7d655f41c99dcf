#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

// The file-dialog filter of dialog settings files (".tps").
QString dialogSettingsFilter();

// Decides which dialog a settings file belongs to. Files before release 2015
// (and files without header, release -1) are recognised by the name of their
// parameter block; later files by the name in their "Dialog" block, except
// for dialogs without a command of that name, which are read directly. The
// names start empty and restoreMaterials false.
bool findDialogName(SettingsMap map, int release, QString& commandName, QString& blockName, bool& restoreMaterials);

}  // namespace tessaro
