#pragma once

#include "tools/adaptivesolver/tree/AdaptationPass.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// What the driver's refinement checks need: the growth factor, the two
// sweeps (handed in: the gradient sweep gives the largest per-partition
// gradients at a level, the refinement sweep refines once and says whether
// the tree changed), the four gradient thresholds and the threshold groups
// of the "image" entries.
class RefinementControl {
public:
    // Threshold slots, in their stored order.
    enum Slot { GradientPressure, GradientVelocityZ, GradientVelocityY, GradientVelocityX };
    // Per partition the four maxima, in slot order.
    using GradientSweep = std::function<std::vector<std::array<double, 4>>(std::int16_t level)>;

    RefinementControl(const SettingsNode& refinement, GradientSweep gradients, AdaptationPass refine);

    // One group from an image entry: its "field" list names the slots, its
    // "threshold" (default 0.5) is the group's factor; a factor that is not
    // a number is fatal, as a silent 0 would refine every cell.
    void addImage(const SettingsNode& entry);
    // Appends the slot that a field entry's value names to the group; a
    // missing entry or a name that is none of the slots' is a warning.
    static void addGradientField(std::vector<Slot>& group, const SettingsNode& image, const std::string& fieldName);
    static void readImages(const SettingsNode& refinement, RefinementControl& control);

    // Thresholds from the largest gradients at the level, scaled by the
    // groups and with the pressure floor 3 dp / extent; printed before and
    // after.
    void findThreshold(std::int16_t level, double prescribedPressure, double flowExtent);
    template <typename Tree>
    void findThreshold(const Tree& tree)
    {
        findThreshold(tree.maxLevel, tree.pressureDrop,
                      static_cast<double>(tree.domain.extent(static_cast<int>(tree.boundary.flowDirection))));
    }

    // One refinement pass; a change sets growth to 0.
    bool flowAnalysis();

    double growth = 0.15;
    std::array<double, 4> thresholds{};
    std::vector<double> groupFactors;
    std::vector<std::vector<Slot>> groups;

private:
    GradientSweep gradients_;
    AdaptationPass refine_;
};

// The name of a slot's gradient in the log and in the "field" lists:
// "Gradient" and the field name ("GradientPressure", "GradientVelocityZ",
// "GradientVelocityY", "GradientVelocityX").
std::string gradientName(RefinementControl::Slot slot);

}  // namespace tessaro::Ramix
