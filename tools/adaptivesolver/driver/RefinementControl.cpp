#include "tools/adaptivesolver/driver/RefinementControl.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

namespace tessaro::Ramix {

namespace {

const char* const kThresholdNames[4] = {"GradientPressure", "GradientVelocityZ", "GradientVelocityY",
                                        "GradientVelocityX"};

void printThresholds(const std::array<double, 4>& thresholds)
{
    for (std::size_t k = 0; k < 4; ++k) {
        std::cout << kThresholdNames[k] << ' ' << thresholds[k] << std::endl;
    }
}

}  // namespace

RefinementControl::RefinementControl(const SettingsNode& refinement, GradientSweep gradients, RefinementSweep refine)
    : growth(fromString<double>(refinement.value("growth", "0.15")))
    , gradients_(std::move(gradients))
    , refine_(std::move(refine))
{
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
        if (name == kThresholdNames[k]) {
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
    const auto count = fromString<std::uint64_t>(entry.value("fields", "0"));
    for (std::uint64_t i = 1; i <= count; ++i) {
        addGradientField(group, entry, "field" + std::to_string(i));
    }
    const std::string text = entry.value("threshold", "0.5");
    std::istringstream in(text);
    double factor = 0.0;
    const bool number = static_cast<bool>(in >> factor) && (in >> std::ws).eof();
    reportError(!number, "The threshold of the refinement entry " + entry.name() + " is not a number: \"" + text + "\"");
    groups.push_back(std::move(group));
    groupFactors.push_back(factor);
}

void RefinementControl::readImages(const SettingsNode& refinement, RefinementControl& control)
{
    const auto count = fromString<std::uint64_t>(refinement.value("images", "0"));
    for (std::uint64_t i = 1; i <= count; ++i) {
        const std::string name = "image" + std::to_string(i);
        if (!reportWarning(!refinement.hasChild(name), "The refinement settings have no entry " + name)) {
            control.addImage(refinement.child(name));
        }
    }
}

void RefinementControl::findThreshold(std::int16_t level, double prescribedPressure, double flowExtent)
{
    const RuntimeTimer timer("FindThreshold", "Input");
    const std::vector<std::array<double, 4>> maxima = gradients_(level);
    for (std::size_t k = 0; k < 4; ++k) {
        // The first maximum in partition order: a later equal value does not replace it.
        bool first = true;
        for (const auto& partition : maxima) {
            if (first || partition[k] > thresholds[k]) {
                thresholds[k] = partition[k];
                first = false;
            }
        }
    }
    printThresholds(thresholds);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        double c = 0.0;
        for (const Slot s : groups[g]) {
            c = std::max(c, thresholds[s]);
        }
        for (const Slot s : groups[g]) {
            thresholds[s] = c * groupFactors[g];
        }
    }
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
        growth = 0.0;
    }
    return changed;
}

}  // namespace tessaro::Ramix
