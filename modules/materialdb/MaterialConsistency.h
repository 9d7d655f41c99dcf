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

// Whether the data base holds the fluid (entries named exactly so) and its
// "Flow" block agrees at the temperature (kelvin) with the given density
// (kg/m^3) and dynamic viscosity (kg/(m s)) within the relative tolerance of
// valuesAgree. On failure error is replaced by the reason; of several
// entries with the name, the last failing one gives it.
bool checkFlowPropertiesInDataBase(const QString& fluidName, double temperature, double density, double viscosity,
                                   SettingsMap& dataBase, QString& error);

}  // namespace tessaro
