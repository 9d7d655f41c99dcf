#pragma once

#include <QString>

namespace tessaro {

class ConductivityList;
class DensityProperty;
class DiffusivityProperty;
class FluidProperties;
class MechanicalProperties;
class PermeabilityProperty;
class SettingsMap;

// Readers of the property blocks of one data-base entry (the entry's keys at
// the map's current prefix). Each resets its record first and returns true
// when the block was there and read; the map's prefix is left as it was.
//
// Scalar blocks: "Parameter" = "None" gives one FixedTemp value, anything
// else a TempRange table from "Temperature" and value lists of equal length
// (lists of another length reject the block).
bool readFlowFromDataBase(SettingsMap* entry, FluidProperties& fluid);
bool readSolidDensityFromDataBase(SettingsMap* entry, DensityProperty& density);
bool readPermeabilityFromDataBase(SettingsMap* entry, PermeabilityProperty& permeability);
bool readDiffusionFromDataBase(SettingsMap* entry, DiffusivityProperty& diffusivity);

// Block "Thermal" or "Electrical": for a "Porous" material one conductivity
// per pore fluid, otherwise one. Without an entry the list is untouched.
bool readConductivityFromDataBase(const QString& blockName, SettingsMap* entry, ConductivityList& list,
                                  int release, const QString& materialType);

// The laws of the "Elasticity" block, read as release 5.
bool readMechanicsFromDataBase(SettingsMap* entry, MechanicalProperties& mechanics);

}  // namespace tessaro
