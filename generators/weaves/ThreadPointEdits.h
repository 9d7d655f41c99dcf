#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// One thread's corrections of its computed curve points (metres): a shift
// per curve point, the indices of curve points left out, and points of the
// user's own. The record pushes no prefix; its owner puts it under
// "WarpThread<n>" or "WeftThread<n>".
struct ThreadPointEdits
{
    std::vector<double> pointShiftX;
    std::vector<double> pointShiftY;
    std::vector<double> pointShiftZ;
    std::vector<std::uint32_t> deletedPoints;
    std::vector<double> addedPointsX;
    std::vector<double> addedPointsY;
    std::vector<double> addedPointsZ;

    // Every list replaced by the key's value; a missing key empties it.
    bool readFromMap(SettingsMap& map);
    bool writeToMap(SettingsMap& map) const;
    // One zero shift per axis, nothing deleted or added.
    void reset();
    // Appends zeros or drops entries from the end.
    void resizeShifts(std::size_t count);

    bool operator==(const ThreadPointEdits&) const = default;
};

}  // namespace tessaro
