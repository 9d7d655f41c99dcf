#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

namespace plotblock {

// Enters "Plots" and returns the number of plots already there; a block
// without "NumberOfPlots" gets the placeholder "dummy" so the key exists.
int begin(SettingsMap& map);
// Writes the new total and leaves "Plots".
void end(SettingsMap& map, int count);
// The axis and range keys every standard plot writes, in writing order.
void putAxes(SettingsMap& map, const QString& group, const QString& title, const QString& xLabel,
             const QString& yLabel, const QString& xUnit, const QString& yUnit);

}  // namespace plotblock
}  // namespace tessaro
