#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro {

// The material data base: a folder with one text file per material, read
// into one map with the entries "Material1", "Material2", ... (each with
// "Name", "Release", the keys of the file's "Material" block and
// "Description"), kept in a process-wide cache until the loaded flag is
// cleared. Main thread only.

// "MaterialDataBase:Path" of the start-up settings, else the configuration's
// data-base folder; looked up on every call.
QString materialDataBasePath();

// A copy of the cached map; reads the folder first unless the cache is
// loaded. showMessages false shows no message box (the log lines stay).
SettingsMap readMaterialDataBase(bool showMessages);

// Clearing makes the next read go to the folder again.
void setMaterialDataBaseLoaded(bool loaded);

// The cached map as it stands; empty until the data base was first read.
const SettingsMap& materialDataBaseMap();

}  // namespace tessaro
