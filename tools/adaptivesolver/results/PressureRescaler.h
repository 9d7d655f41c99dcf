#pragma once

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/results/LayerPlanSet.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// The layered pressure rescaling of a velocity/pressure file: the mean
// pressure of every layer across the flow axis (solid cells, pressure
// exactly 0, left out), the first and last layer means and the layer
// profile into the result key file, then every pressure shifted so that
// the last layer's mean is 0. Without "layered" the shift is the first or
// last layer value the key file already holds. The file is streamed in
// z-slabs, each split into blocks that run in parallel; a block writes
// only its own row of sums.
class PressureRescaler {
public:
    PressureRescaler(const SettingsNode& node, TaskScheduler& pool);
    // The block tasks refer to the rescaler.
    PressureRescaler(const PressureRescaler&) = delete;
    PressureRescaler& operator=(const PressureRescaler&) = delete;

    void run();

    // The block callbacks: size the row for the block, add one point's
    // pressure to its layer, shift one point.
    void prepareRow(const Box& interval, std::uint64_t row);
    void addPoint(const std::array<std::int16_t, 3>& point, std::uint64_t row);
    void shiftPoint(const std::array<std::int16_t, 3>& point);
    void sumInterval(const Box& interval, std::uint64_t row);
    void shiftInterval(const Box& interval, std::uint64_t row);

    std::uint64_t direction = 0;
    std::string resultFileName;
    bool layered = true;
    FieldFile field;
    std::vector<std::vector<float>> blockSums;
    std::vector<std::vector<std::uint64_t>> blockCounts;
    std::vector<std::int64_t> blockOffsets;
    std::vector<float> layerSums;
    std::vector<std::uint64_t> layerCounts;
    float shift = 0.0f;

private:
    void shiftFile();

    LayerPlanSet plans_;
};

}  // namespace tessaro::Ramix
