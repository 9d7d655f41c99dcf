#pragma once

#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/FieldWriter.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/results/VapFileHeader.h"
#include "tools/adaptivesolver/setup/FileReplacement.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"
#include "tools/adaptivesolver/tree/SolutionWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace tessaro::Ramix {

namespace detail {

// Points the writer's fields at the slab buffer of the file: per image its
// values, per quantity its image and place in the cell. An image the file
// leaves out (not enabled) has no buffer; its quantities go to scratch.
inline void bindWriterToSlab(FieldWriter& writer, FieldFile& file, std::vector<std::vector<float>>& scratch)
{
    const FlowFieldLayout& layout = *file.layout;
    const std::size_t images = layout.imageCount();
    writer.wrapBox = file.block.extendedBox;
    writer.stride.assign(images, 1);
    writer.data.assign(images, nullptr);
    scratch.resize(images);
    const auto cells = static_cast<std::size_t>(file.block.extendedBox.volume());
    for (std::size_t k = 0; k < images; ++k) {
        writer.stride[k] = static_cast<std::size_t>(std::max<std::uint64_t>(1, layout.fieldCounts[k]));
        std::vector<float>& values = layout.enabled[k] ? file.block.values[k] : scratch[k];
        values.resize(std::max(values.size(), writer.stride[k] * cells));
        writer.data[k] = values.data();
    }
}

}  // namespace detail

// Writes the velocity/pressure file the node describes from the tree's
// cells of the level: the disk check and the header (createVapFile), then
// the values slab by slab along z. Each slab reads back its two border
// layers, which the neighbouring slabs share, adds its cells' values with
// the layout's weights (a voxel cell its own values, a larger cell values
// interpolated from its neighbours) and writes all its layers back, so the
// buffer never holds more than one slab and a layer. A layout that does
// not name all four fields, or a slab that cannot be written, is the
// warning "Could not write" + file name. The file is written under its
// temporary name and renamed over the old one only when complete and
// synced; a failure removes the temporary and keeps the old file. The
// voxel limit of a slab is there for small test grids.
template <typename Tree>
VapOutcome writeVelocityPressureFile(const SettingsNode& node, Tree& tree, const InterpolationTable& table,
                                     std::int16_t level, double voxelLength, std::uint64_t voxelLimit = 100000000u)
{
    const RuntimeTimer timer("WriteVAP", "Output");
    FieldFile file(node);
    const FlowFieldLayout& layout = *file.layout;
    const std::string target = file.path;
    const std::string name = fileNameOf(target);
    VapRunValues run;
    run.voxelLength = voxelLength;
    run.pressureDifference = tree.pressureDrop;
    run.meanVelocity = {tree.meanVelocityX.first, tree.meanVelocityY.first, tree.meanVelocityZ.first};
    // Without one of the four fields two quantities would share a slot.
    bool named = true;
    for (const char* field : {"VelocityX", "VelocityY", "VelocityZ", "Pressure"}) {
        bool found = false;
        for (const auto& list : layout.fieldNames) {
            found = found || std::find(list.begin(), list.end(), field) != list.end();
        }
        named = named && found;
    }
    if (reportWarning(!named, "Could not write " + name)) {
        return VapOutcome::Skipped;
    }
    if (const VapOutcome created = createVapFile(node, file, run); created != VapOutcome::Written) {
        return created;
    }
    // The slabs read their border layers back from the file they write.
    file.path = temporaryNameOf(target);
    FieldWriter writer;
    writer.contactBox = writer.region = layout.box;
    for (std::size_t a = 0; a < 3; ++a) {
        writer.quantities[a] = {static_cast<std::size_t>(layout.velocityImage[a]),
                                static_cast<std::size_t>(layout.velocityField[a])};
    }
    writer.quantities[3] = {static_cast<std::size_t>(layout.pressureImage), static_cast<std::size_t>(layout.pressureField)};
    writer.pressureWeight = layout.cellWeights;
    writer.velocityWeightX = layout.faceWeightsX;
    writer.velocityWeightY = layout.faceWeightsY;
    writer.velocityWeightZ = layout.faceWeightsZ;
    BoundaryContext context;
    context.transforms = faceTransforms(table);
    std::vector<std::vector<float>> scratch;
    // The slab bodies are chained tasks of the plan: one at a time.
    bool stored = true;
    const auto begin = [&](SlabSweepPlan<Tree>& plan, std::uint64_t i) {
        loadSlab(plan, i, file);
        detail::bindWriterToSlab(writer, file, scratch);
    };
    const auto end = [&](SlabSweepPlan<Tree>&, std::uint64_t) {
        stored = writeFieldFile(file.block, layout, file.path) && stored;
    };
    writeCellsBySlabs(tree, writer, context, level, begin, end, voxelLimit);
    if (reportWarning(!replaceWithTemporary(file.path, target, stored), "Could not write " + name)) {
        return VapOutcome::Failed;
    }
    return VapOutcome::Written;
}

// The level of a "vap" call: signed 32-bit on trees of 32-bit cells,
// unsigned 64-bit on trees of 64-bit cells.
template <typename Tree>
using VapLevel = std::conditional_t<sizeof(typename Tree::Index) == 4, std::int32_t, std::uint64_t>;

// The "vap" action's file from the configuration's terms (their voxel
// length goes into the header): true when the header and the values were
// written, false (after a warning) when the file was not. A write that
// failed once begun (a full disk) is the error "Could not write" + path
// instead, the previous file kept: true would report missing values as
// written.
template <typename Tree, typename Terms>
bool WriteVAP(const SettingsNode& node, Tree& tree, const InterpolationTable& table, VapLevel<Tree> level,
              const Terms& terms, std::uint64_t voxelLimit = 100000000u)
{
    const VapOutcome outcome = writeVelocityPressureFile(node, tree, table, static_cast<std::int16_t>(level),
                                                         terms.voxelLength(), voxelLimit);
    reportError(outcome == VapOutcome::Failed, "Could not write " + node.value("name", ""));
    return outcome == VapOutcome::Written;
}

// The "vap" output step: the file, and, when the node has a "stats" child,
// "VolumeFieldNotSaved" in the key file it names: 0 written, 2 not.
template <typename Tree, typename Terms>
void writeVapStep(const SettingsNode& node, Tree& tree, const InterpolationTable& table, VapLevel<Tree> level,
                  const Terms& terms)
{
    const bool written = WriteVAP(node, tree, table, level, terms);
    if (node.hasChild("stats")) {
        updateKeyValueFile(node.value("stats", ""), "VolumeFieldNotSaved", written ? "0" : "2");
    }
}

}  // namespace tessaro::Ramix
