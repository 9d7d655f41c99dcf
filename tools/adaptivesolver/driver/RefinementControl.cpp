/*
 * Derives the four gradient thresholds for refinement and runs the refinement pass. The
 * constructor reads the image entries into groups and groupFactors; each later findThreshold call
 * takes fresh maxima from the gradient sweep, scales them group by group and applies the pressure
 * floor. flowAnalysis runs the other sweep and clears the growth factor once the tree has changed.
 */
#include "tools/adaptivesolver/driver/RefinementControl.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/FieldDescriptor.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

namespace tessaro::Ramix {

namespace {

void printThresholds(const std::array<double, 4>& thresholds)
{
    for (std::size_t k = 0; k < 4; ++k) {
        std::cout << gradientName(static_cast<RefinementControl::Slot>(k)) << ' ' << thresholds[k] << std::endl;
    }
}

}  // namespace

// addGradientField compares settings against these strings, so changing a name here changes the
// accepted input as well as the log. Slot 1 maps to axis 2 and slot 3 to axis 0.
std::string gradientName(RefinementControl::Slot slot)
{
    // The velocity slots run z, y, x.
    return slot == RefinementControl::GradientPressure ? "Gradient" + pressureName()
                                                       : "GradientVelocity" + axisLetter(3 - static_cast<int>(slot));
}

RefinementControl::RefinementControl(const SettingsNode& refinement, GradientSweep gradients, AdaptationPass refine)
    : growth(fromString<double>(refinement.value("growth", "0.15")))
    , gradients_(std::move(gradients))
    , refine_(std::move(refine))
{
    // Called in the body because it appends to groups and groupFactors, which must be constructed
    // by then.
    readImages(refinement, *this);
}

void RefinementControl::addGradientField(std::vector<Slot>& group, const SettingsNode& image,
                                         const std::string& fieldName)
{
    if (reportWarning(!image.hasChild(fieldName), "The refinement entry " + image.name() + " has no " + fieldName)) {
        return;
    }
    const std::string name = image.value(fieldName, "");
    bool known = false;
    for (int k = 0; k < 4; ++k) {
        if (name == gradientName(static_cast<Slot>(k))) {
            // A slot named twice is stored twice, which does no more than repeat the same maximum
            // and assignment in findThreshold.
            group.push_back(static_cast<Slot>(k));
            known = true;
        }
    }
    reportWarning(!known, "The refinement entry " + image.name() + " names no gradient field in " + fieldName +
                              ": \"" + name + "\"");
}

void RefinementControl::addImage(const SettingsNode& entry)
{
    std::vector<Slot> group;
    SettingsNode::forEachListEntry(entry, "field", [&group, &entry](const SettingsNode&, const std::string& name) {
        addGradientField(group, entry, name);
    });
    const std::string text = entry.value("threshold", "0.5");
    std::istringstream in(text);
    double factor = 0.0;
    // The whole text has to be one number: trailing blanks pass, while "0.5x" or "0.5 0.6" do not.
    const bool number = static_cast<bool>(in >> factor) && (in >> std::ws).eof();
    reportError(!number, "The threshold of the refinement entry " + entry.name() + " is not a number: \"" + text + "\"");
    // Both lists grow together, as findThreshold pairs them by index; a group without valid fields
    // still takes its place and affects no slot.
    groups.push_back(std::move(group));
    groupFactors.push_back(factor);
}

void RefinementControl::readImages(const SettingsNode& refinement, RefinementControl& control)
{
    SettingsNode::forEachListEntry(refinement, "image", [&](const SettingsNode& image, const std::string& name) {
        if (!reportWarning(!refinement.hasChild(name), "The refinement settings have no entry " + name)) {
            control.addImage(image);
        }
    });
}

void RefinementControl::findThreshold(std::int16_t level, double prescribedPressure, double flowExtent)
{
    const RuntimeTimer timer("FindThreshold", "Input");
    thresholds = ParallelReduction::runMaxima(gradients_, level);
    printThresholds(thresholds);
    // Every slot of a group gets the group's largest gradient times its factor: maxima 8 and 2
    // with factor 0.5 both become 4. Groups work in place and in order, so a slot shared with a
    // later group enters that one already scaled. Slots in no group keep their maximum.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        double c = 0.0;
        for (const Slot s : groups[g]) {
            c = std::max(c, thresholds[s]);
        }
        for (const Slot s : groups[g]) {
            thresholds[s] = c * groupFactors[g];
        }
    }
    // Applied after the groups so that no factor can push the pressure threshold below it; a
    // pressure of 2 over an extent of 100 gives 0.06.
    const double floor = prescribedPressure * 3.0 / flowExtent;
    if (floor > thresholds[GradientPressure]) {
        thresholds[GradientPressure] = floor;
    }
    printThresholds(thresholds);
}

bool RefinementControl::flowAnalysis()
{
    const RuntimeTimer timer("FlowAnalysis", "Input");
    const bool changed = refine_();
    if (changed) {
        // No method here restores growth, so it stays 0 after the first pass that changes the tree
        // unless a caller sets it.
        growth = 0.0;
    }
    return changed;
}

}  // namespace tessaro::Ramix
