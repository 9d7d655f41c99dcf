#pragma once

#include "structure/objects/BaseTAD.h"

#include <QString>

#include <memory>

namespace tessaro {

class SettingsMap;

// Builds the object named by "Type" at the map's current prefix and lets it
// read its keys; the parts of composites are made the same way. Null, with
// the reason in errorText, for a type outside the table or a block that does
// not read; the type names are compared exactly. Solids and fibres alike,
// which is why the factory sits above both libraries.
std::unique_ptr<BaseTAD> createTAD(SettingsMap& map, QString& errorText);

// The factory of an object plug-in: a new object for a type name it knows,
// null otherwise. Asked only for names outside the factory's own table.
using ObjectPluginFactory = BaseTAD* (*)(QString typeName);
// Installed by the plug-in loader; null removes the hook.
void setObjectPluginFactory(ObjectPluginFactory factory);

}  // namespace tessaro
