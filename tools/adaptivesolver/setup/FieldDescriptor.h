#pragma once

#include <cstdint>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// The block that describes a velocity/pressure field file in the settings
// tree: header length (when not 0), direction, the velocity and pressure
// images and the experiment.
std::string fieldFileDescriptor(const std::uint32_t& flowAxis, const bool& meanVelocity, bool velocityEnabled,
                                std::uint64_t headerLength);

// The double of the node's child "value"; 0 when missing or unreadable.
double valueAsDouble(const SettingsNode& node);

// "enumerate" gives image<10-digit counter>.<extension> from a process-wide
// counter; another name keeps its extension when its last three
// characters equal it, else gets "." + extension.
std::string outputFileName(const std::string& name, const std::string& extension);

// The velocity components by axis 0, 1, 2: "VelocityX", "VelocityY",
// "VelocityZ", the child keys of the prescribed velocities.
struct Velocity {
    static std::string name(int component);
};

std::string pressureName();
std::string pressureUnit();
std::string resistivityName();
std::string resistivityUnit();
std::string componentPrefix();

}  // namespace tessaro::Ramix
