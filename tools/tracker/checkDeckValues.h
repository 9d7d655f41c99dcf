#pragma once

#include <string>

namespace tessaro {
class ParticleSimulationInput;
class SettingsMap;
}

namespace tessaro::tracker {

// Refuses a deck value that the run would use and that is not a finite
// number in its physical range (a NaN viscosity or radius ends every
// particle with NaN positions; a negative density changes what is caught):
// lengths, viscosity, densities and time scales above 0, temperature and
// radii at least 0, charges and diffusivities finite. Values the run does
// not use (the fluid of point particles, the Cunningham length without the
// correction, ...) are not looked at, nor are keys the deck leaves out: the
// reader gives them its empty values. The Error names the key, the deck,
// the value and what is expected. deck is the map input was read from.
void checkDeckValues(const ParticleSimulationInput& input, const SettingsMap& deck, const std::string& deckPath);

}  // namespace tessaro::tracker
