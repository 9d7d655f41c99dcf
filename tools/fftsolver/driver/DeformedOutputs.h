#pragma once

#include "tools/fftsolver/output/ResultFiles.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;

// The result file of that kind on the deformed geometry the field last
// wrote (its deformed box and its scratch field of the moved fields).
void writeDeformedResultFileOf(ElasticityHyperelasticityImage& field, ResultFileKind kind,
                               const std::string& fileName, const std::string& deformedGeometryFile,
                               const KeyWordsTessaro& keywords,
                               const std::array<std::uint64_t, 3>& structureGrid,
                               const std::array<std::uint64_t, 3>& solverGrid, double voxelLength,
                               const ResultFileContext& context);

}  // namespace tessaro::fft
