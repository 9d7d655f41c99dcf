#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tessaro::Ramix {

// What the result key file reports of a finished run: the physics of the
// "termination" node, the domain's extents in voxels (inlet and outlet
// included), and the solver state's mean velocity (x, y, z, two lanes each)
// and pressure difference, which the record measures through the solver's
// reductions and writes back.
struct FlowResultRecord {
    using ValuePair = std::pair<double, double>;
    // A level of the tree, as the reductions take it.
    using Level = std::int64_t;

    double viscosity = 1.0;
    double voxelLength = 1.0;
    std::uint64_t flowDirection = 0;
    std::uint64_t inletLength = 0;
    std::uint64_t outletLength = 0;
    std::string resultFileName;
    std::array<double, 3> extent{};
    std::array<ValuePair*, 3> meanVelocity{};
    double* pressureDifference = nullptr;
    // The vector reduction (the domain's mean velocity at a level, in the
    // order z, y, x) and the ratio-difference reduction (the pressure
    // difference between the end layers). The plans that run them lie above
    // this library, so the record holds them as calls.
    std::function<std::array<double, 3>(Level)> meanVelocityReduction;
    std::function<double(Level)> pressureReduction;

    // The length along the axis that the permeability spans: the extent
    // without the inlet and outlet on the flow axis.
    double flowLength(std::uint64_t axis) const;
    // Runs the vector reduction at the level, stores the means in both lanes
    // of the mean-velocity slots and gives Darcy's law per axis,
    // k = L h mu v / dp, in the order z, y, x.
    std::array<double, 3> computePermeabilities(Level level);
    // dp / (v L h) along the axis, v from the mean-velocity slot.
    double flowResistivity(std::uint64_t axis) const;
    // Runs the ratio-difference reduction at the level and stores it as the
    // pressure difference; gives it in the flow axis's component of a
    // vector in the order z, y, x.
    std::array<double, 3> measurePressureDifference(Level level);
};

// Writes the 16 key lines (key, blanks to column 41, value) to a
// temporary beside the file and renames it over the old one; the
// permeabilities are measured at the level first. A file that
// cannot be written is fatal ("Could not open result file" or "Could not
// write result file" with its name); values that are not finite are written as the
// stream writes them, with a warning.
void writeResultKeyFile(FlowResultRecord& record, FlowResultRecord::Level level);

}  // namespace tessaro::Ramix
