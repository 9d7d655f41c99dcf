#include "solverrun/inputs/RemoveOverlapOptions.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

namespace tessaro {

void RemoveOverlapOptions::read(SettingsMap& map, int release)
{
    map.push("RemoveOverlap");
    Iterations = map.getInt("Iterations");
    OverlapSVP = map.getDouble("OverlapSVP");
    SVPUnchanged = map.getInt("SVPUnchanged");
    AllowShift = map.getBool("AllowShift");
    AllowRotation = map.getBool("AllowRotation");
    AllowDeformation = map.getBool("AllowDeformation");
    NumberOfShifts = map.getInt("NumberOfShifts");
    ShiftDistance = map.getInt("ShiftDistance");
    NumberOfRotations = map.getInt("NumberOfRotations");
    MaximalAngle = map.getDouble("MaximalAngle");
    if (release >= Release2017) {
        UseIsolationDistance = map.getBool("UseIsolationDistance");
        IsolationDistance = map.getDouble("IsolationDistance");
    } else {
        UseIsolationDistance = false;
        IsolationDistance = 0.0;
    }
    map.pop(1);
}

void RemoveOverlapOptions::write(SettingsMap& map) const
{
    map.push("RemoveOverlap");
    map.put("Iterations", static_cast<int>(Iterations));
    map.put("OverlapSVP", OverlapSVP);
    map.put("SVPUnchanged", static_cast<int>(SVPUnchanged));
    map.put("AllowShift", AllowShift);
    map.put("AllowRotation", AllowRotation);
    map.put("AllowDeformation", AllowDeformation);
    map.put("NumberOfShifts", static_cast<int>(NumberOfShifts));
    map.put("ShiftDistance", static_cast<int>(ShiftDistance));
    map.put("NumberOfRotations", static_cast<int>(NumberOfRotations));
    map.put("MaximalAngle", MaximalAngle);
    map.put("UseIsolationDistance", UseIsolationDistance);
    map.put("IsolationDistance", IsolationDistance);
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
