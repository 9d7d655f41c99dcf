#pragma once

#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/output/ResultFiles.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <string>

namespace tessaro::fft {

class Geometry;
class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

// What the deformed geometry needs beside the solution: the accumulators
// of the colours the solution's free components cannot hold, the scratch
// field of the moved result fields, the deformed cells' colours and the
// grid of the last deformed structure written. Sized once, at set-up.
struct DeformationBuffers
{
    FFTImage colorPercentages{"_colorPercentages"};
    FFTImage deformedSolution{"_deformedSolution"};
    ColorImage<unsigned char> deformedGeometry{"_deformedGeometry"};
    std::array<std::uint64_t, 3> writtenGrid{};
    std::array<std::uint64_t, 3> deformedExtents{};
};

void allocateDeformationBuffers(DeformationBuffers& buffers, const ElasticityHyperelasticityImage& field,
                                std::uint64_t colours, bool writeVolumeInformation, bool writeDeformedSolutionFields);

// The deformed geometry of the solved field under the deck's keys: the
// displacement (through the source's preparation), the deformed box, the
// deposit with its records in the run folder and the structure file or
// composite-voxel file. structureGrid is the input structure's grid;
// geometry, when given, the solver's geometry: its composite colours (none:
// made anew) and the fractions of its hybrid voxels.
void writeDeformedGeometryOf(ElasticityHyperelasticityImage& field, const ResultSource& source,
                             const SchemeContext& context, const KeyWordsTessaro& keywords,
                             const ColorImage<unsigned char>& computational,
                             const std::array<std::uint64_t, 3>& structureGrid, DeformationBuffers& buffers,
                             const std::string& fileName, const Geometry* geometry = nullptr);
// The same with the deformed box given (extents and origin), for a field
// whose mean gradient the small-strain box cannot read; the displacement
// must be in the field's buffer already.
void writeDeformedGeometryOf(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                             const KeyWordsTessaro& keywords, const ColorImage<unsigned char>& computational,
                             const std::array<std::uint64_t, 3>& structureGrid, DeformationBuffers& buffers,
                             const std::string& fileName, const Geometry* geometry,
                             const std::array<std::uint64_t, 3>& deformedExtents,
                             const std::array<double, 3>& deformedOrigin);

// The result file of that kind on the deformed geometry last written.
void writeDeformedResultFileOf(ElasticityHyperelasticityImage& field, ResultFileKind kind,
                               const std::string& fileName, const std::string& deformedGeometryFile,
                               const KeyWordsTessaro& keywords,
                               const std::array<std::uint64_t, 3>& structureGrid,
                               const std::array<std::uint64_t, 3>& solverGrid, double voxelLength,
                               DeformationBuffers& buffers, const ResultFileContext& context);

}  // namespace tessaro::fft
