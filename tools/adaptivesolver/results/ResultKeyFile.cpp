#include "tools/adaptivesolver/results/ResultKeyFile.h"

#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

namespace {

std::string resultText(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

double FlowResultRecord::flowLength(std::uint64_t axis) const
{
    const double s = axis == flowDirection ? static_cast<double>(inletLength + outletLength) : 0.0;
    return extent[axis] - s;
}

std::array<double, 3> FlowResultRecord::computePermeabilities(Level level)
{
    const std::array<double, 3> zyx = meanVelocityReduction(level);
    for (std::uint64_t a = 0; a < 3; ++a) {
        *meanVelocity[a] = {zyx[2 - a], zyx[2 - a]};
    }
    std::array<double, 3> k{};
    for (std::uint64_t a = 0; a < 3; ++a) {
        k[2 - a] = flowLength(a) * voxelLength * viscosity * meanVelocity[a]->first / *pressureDifference;
    }
    return k;
}

double FlowResultRecord::flowResistivity(std::uint64_t axis) const
{
    return *pressureDifference / (meanVelocity[axis]->first * flowLength(axis) * voxelLength);
}

std::array<double, 3> FlowResultRecord::measurePressureDifference(Level level)
{
    const double x = pressureReduction(level);
    *pressureDifference = x;
    std::array<double, 3> zyx{};
    zyx[2 - (flowDirection > 2 ? 0 : flowDirection)] = x;
    return zyx;
}

void writeResultKeyFile(FlowResultRecord& record, FlowResultRecord::Level level)
{
    const std::array<double, 3> k = record.computePermeabilities(level);
    const std::array<double, 3> v{record.meanVelocity[0]->first, record.meanVelocity[1]->first,
                                  record.meanVelocity[2]->first};
    const std::vector<std::pair<std::string, double>> physics = {
        {"PhysicalPressureDifference", *record.pressureDifference},
        {"PhysicalFlowPermeabilitiesZ", k[0]},
        {"PhysicalFlowPermeabilitiesY", k[1]},
        {"PhysicalFlowPermeabilitiesX", k[2]},
        {"PhysicalMeanVelocityX", v[0]},
        {"PhysicalMeanVelocityY", v[1]},
        {"PhysicalMeanVelocityZ", v[2]},
        {"PhysicalFlowResistivity", record.flowResistivity(record.flowDirection)},
        {"PhysicalMeanSquaredVelocityMagnitude", v[0] * v[0] + v[1] * v[1] + v[2] * v[2]},
    };
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Iterations", logMapValue("Iterations", "")},
        {"NumberOfCells", logMapValue("NumberOfCells", "")},
        {"StoppingCriteriaFlag", logMapValue("Debug:StoppingFlag", "")},
        {"Runtime", logMapValue("Debug:Runtime:Total", "")},
        {"MemoryUsage", logMapValue("Memory:TotalEstimate", "")},
        {"Direction", std::to_string(record.flowDirection)},
    };
    std::string notFinite;
    for (const auto& [key, value] : physics) {
        lines.emplace_back(key, resultText(value));
        if (!std::isfinite(value)) {
            notFinite += " " + key;
        }
    }
    lines.emplace_back("VolumeFieldNotSaved", "1");
    reportWarning(!notFinite.empty(), "The result file holds values that are not finite:" + notFinite);

    namespace fs = std::filesystem;
    const fs::path target(record.resultFileName);
    std::error_code probe;
    // A folder (a deck without a result file name) cannot be opened as one.
    reportError(!target.has_filename() || fs::is_directory(target, probe),
                "Could not open result file " + target.string());
    fs::path temporary = target;
    temporary += ".part";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::trunc);
        reportError(!out.is_open(), "Could not open result file " + target.string());
        for (const auto& [key, value] : lines) {
            // Values start in column 41.
            out << key << std::string(key.size() < 40 ? 40 - key.size() : 0, ' ') << value << '\n';
        }
        out.close();
        written = !out.fail();
    }
    std::error_code error;
    if (written) {
        fs::rename(temporary, target, error);
    }
    if (!written || error) {
        fs::remove(temporary, error);
        reportError(true, "Could not write result file " + target.string());
    }
}

}  // namespace tessaro::Ramix
