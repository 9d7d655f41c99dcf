#pragma once

#include "modules/acoustics/VliessData.h"

#include <QString>

#include <vector>

namespace tessaro::Sonivar {

// The material file of the acoustic database (".snv", TUF tag "SNV2"): the
// grammage and fibre density in the header and four packed arrays, the
// measured thicknesses (double), the curve points (int32 thickness row,
// int32 frequency, double absorption), the flow resistivities (thickness,
// sigma) and the flow measurements (thickness, pressure drop, velocity).
// Predicted and stacked entries are not stored. The dialogs of the database
// read and write through these two functions.

// Throws FileWriteError naming the file when it cannot be written; the
// previous file then stays.
void writeMaterialFile(const QString& fileName, const VliessDataList& entries, int grammage, int density);
// Appends the entries (flow resistivities, flow measurements, measured
// curves) and sets grammage and density. False, with nothing changed, when
// the file cannot be opened or its data contradict its header (counts
// beyond the data, a curve row naming no thickness row). The flow entries
// get curves predicted at the frequencies.
bool readMaterialFile(const QString& fileName, VliessDataList& entries, int& grammage, int& density,
                      const std::vector<int>& frequencies);

}  // namespace tessaro::Sonivar
