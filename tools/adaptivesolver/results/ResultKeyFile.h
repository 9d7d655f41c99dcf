#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::Ramix {

// What the result key file reports of a finished run: the physics of the
// "termination" node, the domain's extents in voxels (inlet and outlet
// included) and the measured mean velocity (x, y, z) and pressure
// difference.
struct FlowResultRecord {
    double viscosity = 1.0;
    double voxelLength = 1.0;
    std::uint64_t flowDirection = 0;
    std::uint64_t inletLength = 0;
    std::uint64_t outletLength = 0;
    std::string resultFileName;
    std::array<double, 3> extent{};
    std::array<double, 3> meanVelocity{};
    double pressureDifference = 0.0;

    // The length along the axis that the permeability spans: the extent
    // without the inlet and outlet on the flow axis.
    double flowLength(std::uint64_t axis) const;
    // Darcy's law per axis, k = L h mu v / dp, in the order z, y, x.
    std::array<double, 3> computePermeabilities() const;
    // dp / (v L h) along the axis.
    double flowResistivity(std::uint64_t axis) const;
};

// Writes the 16 key lines (key, blanks to column 41, value) to a
// temporary beside the file and renames it over the old one. A file that
// cannot be written is fatal ("Could not open result file" or "Could not
// write result file" with its name); values that are not finite are written as the
// stream writes them, with a warning.
void writeResultKeyFile(const FlowResultRecord& record);

}  // namespace tessaro::Ramix
