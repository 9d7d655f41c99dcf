/*
 * Streams a field file slab by slab and subtracts one constant from its nonzero pressures. The
 * constructor fixes the slabs, their parallel blocks and a row number for each block, and the same
 * plan then serves every pass. In layered mode the passes are sizing the rows, summing and
 * shifting, with a serial merge of the rows between the last two; otherwise only the shift runs.
 * The order matters, since summing needs sized rows and shifting needs the final constant.
 */
#include "tools/adaptivesolver/results/PressureRescaler.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tessaro::Ramix {

namespace {

constexpr int kPointOrder[3] = {0, 1, 2};

std::string floatText(float value)
{
    // The stream's default of 6 significant digits applies, so 1234.5678 is stored as 1234.57. A
    // later run that takes its shift from the key file works with the rounded value.
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

PressureRescaler::PressureRescaler(const SettingsNode& node, TaskScheduler& pool)
    : direction(fromString<std::uint64_t>(node.value("dir", "0")))
    , resultFileName(node.value("name", ""))
    , layered(parseBool(node.value("layered", "true")))
    , field(node.child("field"))
{
    assertFailed(direction > 2, "Flow direction");
    const Box& box = field.box;
    // Slabs of at most 1e8 voxels, each split along y into one block per
    // worker; a block's row is its number over all slabs. Not one slab per
    // block layer of the solver's partition: with one worker that layer is
    // the whole file, which the buffer must never hold.
    const std::int64_t plane = std::max<std::int64_t>(1, static_cast<std::int64_t>(box.extent(0)) * box.extent(1));
    // A plane of 1000 x 1000 voxels gives slabs of 100 layers. A plane above 1e8 voxels would give
    // 0, and the loop over z would not advance; the lower limit of 1 prevents that.
    const auto thickness = static_cast<int>(std::max<std::int64_t>(1, 100000000 / plane));
    const int ny = std::max(1, static_cast<int>(box.extent(1)));
    const int pieces = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(ny), pool.workerCount()));
    std::uint64_t row = 0;
    for (int z = box.lower[2]; z < box.upper[2]; z += thickness) {
        Box slab = box;
        slab.lower[2] = static_cast<std::int16_t>(z);
        slab.upper[2] = static_cast<std::int16_t>(std::min<int>(z + thickness, box.upper[2]));
        plans_.intervals.push_back(slab);
        auto graph = std::make_unique<TaskGraph>(static_cast<std::uint64_t>(pieces), pool);
        for (int k = 0; k < pieces; ++k) {
            Box part = slab;
            // Neighbouring parts compute their common bound with the same formula, so no row of y
            // is lost or taken twice. With 10 rows and 4 pieces the bounds are 0, 2, 5, 7, 10.
            part.lower[1] = static_cast<std::int16_t>(box.lower[1] + ny * k / pieces);
            part.upper[1] = static_cast<std::int16_t>(box.lower[1] + ny * (k + 1) / pieces);
            // The row is copied into the task before it is raised, whereas the callback is looked
            // up when the task runs. That is how one set of graphs can carry out the different
            // passes.
            graph->tasks[static_cast<std::size_t>(k)] = [this, part, row] { plans_.callback(part, row); };
            ++row;
        }
        graph->prepare();
        plans_.plans.push_back(std::move(graph));
    }
    blockSums.resize(row);
    blockCounts.resize(row);
    blockOffsets.assign(row, 0);
    const auto layers = static_cast<std::size_t>(std::max(0, static_cast<int>(box.extent(static_cast<int>(direction)))));
    layerSums.assign(layers, 0.0f);
    layerCounts.assign(layers, 0);
}

void PressureRescaler::prepareRow(const Box& interval, std::uint64_t row)
{
    const int a = static_cast<int>(direction);
    // A row holds one slot per layer of its own block, not of the whole file. Along z that is the
    // slab's thickness, along y the block's share, along x the full width; the offset kept below
    // leads back to file layers.
    blockSums[row].assign(static_cast<std::size_t>(std::max(0, static_cast<int>(interval.extent(a)))), 0.0f);
    blockCounts[row].assign(blockSums[row].size(), 0);
    blockOffsets[row] = interval.lower[a];
}

void PressureRescaler::addPoint(const std::array<std::int16_t, 3>& point, std::uint64_t row)
{
    const float p = field.pressureAt(point);
    // Solid cells hold exactly 0; a NaN counts.
    if (p != 0.0f) {
        // A block that starts at layer 100 puts a point of layer 103 into slot 3.
        const auto c = static_cast<std::size_t>(point[direction] - blockOffsets[row]);
        blockSums[row][c] += p;
        ++blockCounts[row][c];
    }
}

void PressureRescaler::shiftPoint(const std::array<std::int16_t, 3>& point)
{
    float& p = field.pressureAt(point);
    // Cells at exactly 0 are left alone, so solid cells can still be recognised after the shift.
    if (p != 0.0f) {
        p -= shift;
    }
}

void PressureRescaler::sumInterval(const Box& interval, std::uint64_t row)
{
    std::array<std::int16_t, 3> point{};
    interval.forEachPoint(kPointOrder, kPointOrder + 3, point,
                          [this, row](const std::array<std::int16_t, 3>& p) { addPoint(p, row); });
}

void PressureRescaler::shiftInterval(const Box& interval, std::uint64_t)
{
    std::array<std::int16_t, 3> point{};
    interval.forEachPoint(kPointOrder, kPointOrder + 3, point, [this](const std::array<std::int16_t, 3>& p) { shiftPoint(p); });
}

void PressureRescaler::shiftFile()
{
    // Source and target are the same field, so the file is changed in place. Each slab must be
    // stored before the next load replaces it in the buffer, and the shift must be set before this
    // call.
    plans_.runLoadedStored([this](const Box& b, std::uint64_t row) { shiftInterval(b, row); }, field, field);
}

void PressureRescaler::run()
{
    const RuntimeTimer timer("RescalePressure", "Output");
    if (!field.isReadable()) {
        reportWarning(true, "VAP file does not exists");
        return;
    }
    if (!layered) {
        std::ifstream in(resultFileName);
        if (!in) {
            reportWarning(true, "Result file does not exists");
            return;
        }
        const SettingsNode results(in);
        // The box's start along the flow axis picks the key: a file starting at 200 uses the first
        // layer's value, one starting at 0 the last layer's. Each failed lookup here returns
        // before any pressure is changed.
        const std::string key = field.box.lower[direction] != 0 ? "FirstLayerPressureValue" : "LastLayerPressureValue";
        if (!results.hasChild(key)) {
            reportWarning(true, key + " key does not exists");
            return;
        }
        shift = static_cast<float>(fromString<double>(results.value(key, "")));
        shiftFile();
        return;
    }
    // Sizing needs only the boxes, so this pass loads nothing. It must finish before the summing
    // pass, which writes into the rows without checking their length.
    plans_.run([this](const Box& b, std::uint64_t row) { prepareRow(b, row); });
    plans_.runLoaded([this](const Box& b, std::uint64_t row) { sumInterval(b, row); }, field);
    std::fill(layerSums.begin(), layerSums.end(), 0.0f);
    std::fill(layerCounts.begin(), layerCounts.end(), 0);
    const std::int64_t base = field.box.lower[direction];
    for (std::size_t b = 0; b < blockSums.size(); ++b) {
        for (std::size_t j = 0; j < blockSums[b].size(); ++j) {
            // Adding the block's offset turns its slot into a file layer: slot 3 of a block
            // starting at 100, in a file starting at 0, goes to layer 103. Several blocks may
            // share a layer, which is why this merge runs outside the tasks. Another worker count
            // groups the float additions differently and can change the last digits.
            const auto layer = static_cast<std::size_t>(blockOffsets[b] - base) + j;
            layerSums[layer] += blockSums[b][j];
            layerCounts[layer] += blockCounts[b][j];
        }
    }
    // Without layers there is no first or last mean to index, so the key file and the field stay
    // as they are.
    if (layerSums.empty()) {
        return;
    }
    const auto mean = [this](std::size_t j) { return layerSums[j] / static_cast<float>(layerCounts[j]); };
    const float firstMean = mean(0);
    const float lastMean = mean(layerSums.size() - 1);
    updateKeyValueFile(resultFileName, "FirstLayerPressureValue", floatText(firstMean));
    updateKeyValueFile(resultFileName, "LastLayerPressureValue", floatText(lastMean));
    std::string profile;
    // The profile is relative to the last layer: means of 5, 3 and 2 give "3,1,0". The two single
    // values written above stay absolute, as they were before the shift.
    for (std::size_t j = 0; j < layerSums.size(); ++j) {
        profile += (j == 0 ? "" : ",") + floatText(mean(j) - lastMean);
    }
    updateKeyValueFile(resultFileName, "LayeredPressureValues", profile);
    shift = lastMean;
    shiftFile();
}

}  // namespace tessaro::Ramix
