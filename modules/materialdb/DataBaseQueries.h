#pragma once

#include "structure/materials/ConstituentMaterialsHost.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class MaterialDataBaseMap;
class SettingsMap;

// Look-ups on the data base map, whose entries "Material1", "Material2", ...
// are walked in number order up to the first missing number. Names compare
// exactly. The map's prefix is left as it was.
bool dataBaseContainsMaterial(const QString& name, SettingsMap& dataBase);
// A copy of the first entry of that name with its keys at the top level;
// none when no entry has the name.
std::unique_ptr<SettingsMap> getDataBaseMaterial(const QString& name, SettingsMap& dataBase);
// The same on the cache's shared map: a look-up by name, and a copy of the
// entry only.
bool dataBaseContainsMaterial(const QString& name, const MaterialDataBaseMap& dataBase);
std::unique_ptr<SettingsMap> getDataBaseMaterial(const QString& name, const MaterialDataBaseMap& dataBase);
// "Color:RGB" of an entry, padded with zeros to three values; false (and an
// empty list) without entry or without "Color" block.
bool readMaterialColor(SettingsMap* entry, std::vector<std::int32_t>& rgb);
// "Type" of an entry ("Fluid", "Porous", "Solid"); false without it.
bool readMaterialType(SettingsMap* entry, QString& type);

// The map has the section prefix pushed. Writes record i under "Material" + i
// (two digits) wherever the stored record differs; the IDs written.
MaterialIdSet updateMaterialsInMap(SettingsMap& map, const MaterialTable& materials);

// "Material00" ... "Material15".
QString constituentMaterialKey(int id);

}  // namespace tessaro
