#include "tools/adaptivesolver/results/VapFileHeader.h"

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/FileReplacement.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <cstdio>
#include <fstream>

namespace tessaro::Ramix {

std::string vapHeaderText(const SettingsNode& node, const FieldFile& file, const VapRunValues& run)
{
    SettingsNode header;
    file.layout->writeHeader(header);
    const auto set = [&header](const std::string& key, const std::string& value) { header.valueRef(key) = value; };
    const std::string voxel = toString(run.voxelLength);
    set("VoxelLength", voxel + "," + voxel + "," + voxel);
    const std::string experiment = node.value("experiment", "");
    set("Experiment", experiment);
    // The prescribed quantity is the input, the other one the result.
    const bool meanVelocity = experiment == "MeanVelocity";
    set(std::string("PressureDrop") + (meanVelocity ? "Output" : "Input"), toString(run.pressureDifference));
    const std::uint64_t direction = file.layout->direction;
    if (direction <= 2) {
        set(std::string("MeanVelocity") + (meanVelocity ? "Input" : "Output"), toString(run.meanVelocity[direction]));
    }
    for (const char* key : {"BoundaryCondition", "InletLength", "OutletLength"}) {
        for (int a = 0; a < 3; ++a) {
            const std::string name = key + axisLetter(a);
            set(name, SettingsNode::valueOf(node, name));
        }
    }
    std::string text;
    for (const auto& child : header.children()) {
        const std::size_t blanks = child->name().size() < 40 ? 40 - child->name().size() : 1;
        text += child->name() + std::string(blanks, ' ') + child->nodeValue() + "\r\n";
    }
    return text;
}

std::string diskCheckFolder(const std::string& path)
{
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(0, separator);
}

VapOutcome createVapFile(const SettingsNode& node, const FieldFile& file, const VapRunValues& run)
{
    const std::string name = fileNameOf(file.path);
    const Box& box = file.layout->box;
    std::uint64_t cells = 1;
    for (int a = 0; a < 3; ++a) {
        cells *= static_cast<std::uint64_t>(static_cast<std::int16_t>(box.upper[a] - box.lower[a]));
    }
    const std::uint64_t needed = cells * 16 + file.layout->headerLength;
    if (reportWarning(!enoughDiskSpace(diskCheckFolder(file.path), needed),
                      "Not enough disk space available to write " + name)) {
        return VapOutcome::Skipped;
    }
    // The values begin at "HeaderLength": a longer header would be
    // overwritten by them, and a reader would take the values for text.
    const std::string text = vapHeaderText(node, file, run);
    if (reportWarning(text.size() >= file.layout->headerLength, "Could not write " + name)) {
        return VapOutcome::Skipped;
    }
    const std::string temporary = temporaryNameOf(file.path);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (reportWarning(!out.is_open(), "Could not open " + name)) {
        return VapOutcome::Skipped;
    }
    out << text;
    out.close();
    if (reportWarning(out.fail(), "Could not write " + name)) {
        std::remove(temporary.c_str());
        return VapOutcome::Failed;
    }
    return VapOutcome::Written;
}

}  // namespace tessaro::Ramix
