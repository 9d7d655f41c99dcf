#pragma once

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/ResultPlans.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tessaro::Ramix {

// One value per axis x, y, z of the observed flow quantity: the stopping
// criteria index it by the flow direction (0 x) and print it in that order.
using QuantityProducer = std::function<std::array<double, 3>()>;

// The flow quantity the stopping criteria watch, from the "termination"
// node: "Permeability" (Darcy's law along each axis, the flow axis without
// its inlet and outlet layers; m^2 for viscosity in Pa s, voxel length in
// m), "MeanVelocity" or "PressureDrop" (on the flow axis, 0 on the
// others). The producers run the plans at the tree's finest level and
// leave the measured mean velocity, or pressure drop, in the tree's
// prescribed values. The plans are bound to the tree as it stands when
// the monitor is built.
template <typename Tree>
class FlowMonitor {
public:
    FlowMonitor(Tree& tree, const SettingsNode& termination)
        : viscosity(fromString<double>(SettingsNode::valueOf(termination, "viscosity")))
        , voxelLength(fromString<double>(SettingsNode::valueOf(termination, "voxellength")))
        , direction(fromString<std::uint64_t>(SettingsNode::valueOf(termination, "dir")))
        , inlet(fromString<std::uint64_t>(SettingsNode::valueOf(termination, "inlet")))
        , outlet(fromString<std::uint64_t>(SettingsNode::valueOf(termination, "outlet")))
        , fileName(termination.value("filename", ""))
        , extents{static_cast<double>(tree.domain.extent(0)), static_cast<double>(tree.domain.extent(1)),
                  static_cast<double>(tree.domain.extent(2))}
        , tree_(tree)
        , meanVelocity(tree)
        , pressureDrop(tree, static_cast<int>(direction > 2 ? 0 : direction))
    {
        const std::string name = termination.value("name", "Permeability");
        if (name == "Permeability") {
            producer = [this] { return permeabilities(); };
        } else if (name == "MeanVelocity") {
            producer = [this] { return meanVelocities(); };
        } else if (name == "PressureDrop") {
            producer = [this] { return measurePressureDifference(); };
        }
        // No quantity would leave the solve loop nothing to watch.
        reportError(!producer, "Unknown termination quantity " + name);
    }

    FlowMonitor(const FlowMonitor&) = delete;
    FlowMonitor& operator=(const FlowMonitor&) = delete;

    std::array<double, 3> operator()() const { return producer(); }

    double viscosity;
    double voxelLength;
    std::uint64_t direction;
    std::uint64_t inlet;
    std::uint64_t outlet;
    std::string fileName;
    std::array<double, 3> extents;

private:
    std::array<double, 3> meanVelocities()
    {
        const std::array<double, 3> zyx = ParallelReduction::runAndSumVector(meanVelocity, tree_.maxLevel);
        const std::array<double, 3> u{zyx[2], zyx[1], zyx[0]};
        tree_.meanVelocityX = {u[0], u[0]};
        tree_.meanVelocityY = {u[1], u[1]};
        tree_.meanVelocityZ = {u[2], u[2]};
        return u;
    }

    // k_c = (n_c - s_c) h (u_c mu) / P, in that order of evaluation.
    std::array<double, 3> permeabilities()
    {
        const std::array<double, 3> u = meanVelocities();
        std::array<double, 3> k{};
        for (std::uint64_t c = 0; c < 3; ++c) {
            const double s = c == direction ? static_cast<double>(inlet + outlet) : 0.0;
            k[c] = (extents[c] - s) * voxelLength * (u[c] * viscosity) / tree_.pressureDrop;
        }
        return k;
    }

    std::array<double, 3> measurePressureDifference()
    {
        const double p = ParallelReduction::runRatioDifference(pressureDrop, tree_.maxLevel);
        tree_.pressureDrop = p;
        std::array<double, 3> q{};
        q[direction > 2 ? 0 : direction] = p;
        return q;
    }

    Tree& tree_;

public:
    VectorReduction<Tree> meanVelocity;
    PlaneDifference<Tree> pressureDrop;
    QuantityProducer producer;
};

}  // namespace tessaro::Ramix
