#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

class SettingsMap;

// Options of the overlap removal after a structure generation: its stopping
// rule (Iterations, SVPUnchanged, OverlapSVP) and the moves it may make.
// Kept in the block "RemoveOverlap" of the current prefix.
struct RemoveOverlapOptions
{
    std::int32_t Iterations = 1000;
    std::int32_t SVPUnchanged = 20;
    double OverlapSVP = 0.0;  // percent
    bool AllowShift = true;
    bool AllowRotation = true;
    bool AllowDeformation = true;
    std::int32_t NumberOfShifts = 10;
    std::int32_t ShiftDistance = 2;  // voxels
    std::int32_t NumberOfRotations = 20;
    double MaximalAngle = 45.0;  // degrees
    bool UseIsolationDistance = false;
    double IsolationDistance = 0.0;  // metres

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    // False with the message of the first rule that fails.
    bool check(QString& message) const;
};

}  // namespace tessaro
