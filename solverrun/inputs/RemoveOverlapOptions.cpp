#include "solverrun/inputs/RemoveOverlapOptions.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

void RemoveOverlapOptions::read(SettingsMap& map, int release)
{
    map.push(keys::RemoveOverlap);
    Iterations = map.getInt(keys::Iterations);
    OverlapSVP = map.getDouble(keys::OverlapSVP);
    SVPUnchanged = map.getInt(keys::SVPUnchanged);
    AllowShift = map.getBool(keys::AllowShift);
    AllowRotation = map.getBool(keys::AllowRotation);
    AllowDeformation = map.getBool(keys::AllowDeformation);
    NumberOfShifts = map.getInt(keys::NumberOfShifts);
    ShiftDistance = map.getInt(keys::ShiftDistance);
    NumberOfRotations = map.getInt(keys::NumberOfRotations);
    MaximalAngle = map.getDouble(keys::MaximalAngle);
    if (release >= Release2017) {
        UseIsolationDistance = map.getBool(keys::UseIsolationDistance);
        IsolationDistance = map.getDouble(keys::IsolationDistance);
    } else {
        UseIsolationDistance = false;
        IsolationDistance = 0.0;
    }
    map.pop(1);
}

void RemoveOverlapOptions::write(SettingsMap& map) const
{
    map.push(keys::RemoveOverlap);
    map.put(keys::Iterations, static_cast<int>(Iterations));
    map.put(keys::OverlapSVP, OverlapSVP);
    map.put(keys::SVPUnchanged, static_cast<int>(SVPUnchanged));
    map.put(keys::AllowShift, AllowShift);
    map.put(keys::AllowRotation, AllowRotation);
    map.put(keys::AllowDeformation, AllowDeformation);
    map.put(keys::NumberOfShifts, static_cast<int>(NumberOfShifts));
    map.put(keys::ShiftDistance, static_cast<int>(ShiftDistance));
    map.put(keys::NumberOfRotations, static_cast<int>(NumberOfRotations));
    map.put(keys::MaximalAngle, MaximalAngle);
    map.put(keys::UseIsolationDistance, UseIsolationDistance);
    map.put(keys::IsolationDistance, IsolationDistance);
    map.pop(1);
}

bool RemoveOverlapOptions::check(QString& message) const
{
    if (AllowDeformation && (MaximalAngle < 0.0 || MaximalAngle > 90.0)) {
        message = "The 'MaximalAngle' must be in the range from 0.0 to 90.0.";
        return false;
    }
    if (AllowShift && NumberOfShifts < 0) {
        message = "'NumberOfShifts' is not allowed to be negative.";
        return false;
    }
    if (AllowShift && ShiftDistance < 1) {
        message = "'ShiftDistance' must be positive.";
        return false;
    }
    if (AllowRotation && NumberOfRotations < 0) {
        message = "'NumberOfRotations' is not allowed to be negative.";
        return false;
    }
    if (UseIsolationDistance && IsolationDistance < 0.0) {
        message = "The 'IsolationDistance' must be positive.";
        return false;
    }
    return true;
}

}  // namespace tessaro
