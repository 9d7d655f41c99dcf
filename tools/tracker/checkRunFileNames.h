#pragma once

#include <string>

namespace tessaro {
class ParticleSimulationInput;
}

namespace tessaro::tracker {

// Refuses, before any file of the run is opened, a result name (the particle
// file, and the collision-count and trajectory files when the deck stores
// them) that lies outside the run folder (the current folder, which the run
// has made the deck's project folder), that names the deck, one of the
// run's inputs (structure, flow field, electrostatic and volume-fraction
// fields, initial particles, motion library) or another result of the run.
// The Error names the key, the file and what is expected. deckPath is
// absolute: the run has changed folders since the deck was read.
void checkRunFileNames(const ParticleSimulationInput& input, const std::string& deckPath);

}  // namespace tessaro::tracker
