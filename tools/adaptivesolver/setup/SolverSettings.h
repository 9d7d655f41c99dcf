#pragma once

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <string>

namespace tessaro::Ramix {

class SettingsNode;

// What the input stage derives from several deck keys at once, kept while
// it composes the solver settings tree.
struct InputValues {
    std::uint64_t threads = 1;
    bool navier = false;
    bool brinkman = false;
    std::uint32_t axis = 2;
    std::int16_t inlet = 0;
    std::int16_t outlet = 0;
    Box structure;
    Box domain;
    Box inletBox;
    Box outletBox;
    bool meanVelocity = false;
    bool restart = false;
    bool inflowOutflow = false;
    bool estimateOnly = false;
    bool optimise = true;
    bool writeStructure = false;
    bool discard = false;
    bool debug = false;
    bool equalization = false;
    double pressure = 1.0;
    std::string projectPrefix;  // ProjectDirectory + "/"
    std::string fieldFile;
    std::string resultsFile;
    std::string inletFile;
    std::string outletFile;
    std::string boundaryText;
    std::string materialsText;
    double growth = 0.0;
    double threshold = 0.15;
    std::uint64_t refinements = 0;
    Vector3 relaxationVelocity{1.0, 1.0, 1.0};
    double relaxationPressure = 1.0;
};

// "stokes" with "navier" in front, "brinkman" and "new" appended.
std::string equationName(bool navier, bool brinkman, bool equalization);

// Appends the nine sections "terms" to "output" to the unnamed root.
void composeSettings(const SettingsNode& deck, const InputValues& values, SettingsNode& root);

}  // namespace tessaro::Ramix
