#pragma once

#include "modules/materialdb/PhysicsSelection.h"

#include <QString>

namespace tessaro {

class ConstituentMaterial;
class SettingsMap;

// Whether the property blocks stored for one material ID in a constituent-
// materials section (the map with the section prefix pushed) agree with the
// data base entries of its solid and its fluid (none when the name is
// "Manual", the flag is clear or the data base does not hold it). Runs every
// selected check; each failing one appends its reason.
bool checkMaterialConsistency(SettingsMap& section, int id, const ConstituentMaterial& material,
                              SettingsMap* solidEntry, SettingsMap* fluidEntry, const PhysicsSelection& physics,
                              QString& reason);

}  // namespace tessaro
