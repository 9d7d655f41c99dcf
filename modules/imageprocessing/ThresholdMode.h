#pragma once

#include <QString>

namespace tessaro {

// How the thresholds of a grey-value segmentation are found. The names are
// the values of the key "ThresholdMode" in parameter maps.
enum ThresholdMode : int
{
    FixedThreshold = 0,
    OTSU = 1,
    KMeans = 2,
    Hysteresis = 3,
    Phansalkar = 4,
    NoThresholdMode = 5,  // "NONE"
    UnknownThresholdMode = 6
};

// Exact, case-sensitive match; UnknownThresholdMode when no name fits.
int thresholdModeFromName(const QString& name);
// The name of a value 0 to 5; empty for any other value.
QString thresholdModeName(int mode);

}  // namespace tessaro
