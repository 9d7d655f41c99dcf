#pragma once

#include "core/settings/SettingsMap.h"
#include "modules/materialdb/MaterialDataBaseMap.h"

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

// The cached map, shared and never changed, so that a cached call copies
// nothing; it converts to an own SettingsMap for a caller that changes it.
// Reads the folder first unless the cache is loaded; after the flag was
// cleared the next call reads the folder into a new map, and handles taken
// before keep the old one. showMessages false shows no message box (the log
// lines stay).
MaterialDataBaseMap readMaterialDataBase(bool showMessages);

// Clearing makes the next read go to the folder again.
void setMaterialDataBaseLoaded(bool loaded);

// The cached map as it stands; empty until the data base was first read.
// Valid until the folder is read again.
const SettingsMap& materialDataBaseMap();

// A material name becomes a file name unchanged, so it must be one path
// component: not empty, not "." or "..", without "/" or NUL. Anything else
// would write or delete outside the data-base folder.
bool isMaterialFileName(const QString& name);

// Writes the material's file (header, description, the remaining keys as
// the "Material" block), replacing any file there only once the new one is
// complete; entry holds the entry's keys without "Name". A name that is not
// one path component, or a file that cannot be written, is reported in a
// critical box and nothing changes on disk. Clears the loaded flag.
void writeMaterialFile(const QString& folder, const QString& name, SettingsMap entry);

// Every plain "*.txt" file of the folder, also those that were never read
// as materials.
void deleteAllMaterialFiles(const QString& folder);
// A missing file is no error; a name that is not one path component
// deletes nothing.
// Both the writer and this act on the file the material was read from when
// the folder is the one last read (a "c.TXT" stays "c.TXT"), else on
// "<folder>/<name>.txt".
void deleteMaterialFile(const QString& folder, const QString& name);

}  // namespace tessaro
