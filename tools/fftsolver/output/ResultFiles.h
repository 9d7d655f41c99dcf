#pragma once

// The result files of a solve: a .zur file and a VTK file (.vti or legacy
// .vtk) holding the selected result fields, on the solver grid or on the
// grid of the input structure when the solve ran on a resampled copy.

#include "tools/fftsolver/output/ResultFields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessaro::fft {

class DataWriter;
class Geometry;

// Everything a result file holds, borrowed from the run.
struct ResultFileContext
{
    ResultSource source;
    ResultFieldSelection selection;
    // Materials, volume fractions and normals of VTK files; may be null.
    const Geometry* geometry = nullptr;
    // Materials from the structure image at the output voxels instead of
    // the solver's image.
    bool reconstruct = false;
    bool heatAnalogy = false;
    std::array<double, 3> temperatureScale{1.0, 1.0, 1.0};
    // Optional registrations of what other parts own.
    std::function<void(DataWriter&)> addEulerAngles;
    std::function<void(DataWriter&)> addExternalForce;
    // tensorExpansion: six-component variables as nine (VTK files).
    std::function<void(DataWriter&, bool tensorExpansion)> addInternalVariables;
};

// The .zur field set: residuum, tensors, displacement, internal variables;
// units from the deck. Announces and writes the file.
void writeZurFields(DataWriter& writer, const ResultFileContext& context, const std::string& stressUnit,
                    const std::string& lengthUnit);
// The VTK field set: materials, Euler angles, external force, residuum,
// tensors, displacement, internal variables, composite-voxel fields;
// always "m" and "GPa". Announces and writes the file.
void writeVtkFields(DataWriter& writer, const ResultFileContext& context);

enum class ResultFileKind { Zur, Vti, Vtk };

// Where a result file's values lie: the solver grid n, and, when the solve
// ran on a resampled structure, the structure's grid with value buffering
// as given.
struct ResultGrid
{
    std::array<std::uint64_t, 3> solver{};
    std::optional<std::array<std::uint64_t, 3>> output;
    bool bufferValues = true;
    double voxelLength = 1.0;
};

// Opens the writer of that kind on the file, sets the output grid and
// writes the field set (compress: zlib blocks in a .vti file).
void writeResultFile(ResultFileKind kind, const std::string& fileName, const ResultGrid& grid,
                     const ResultFileContext& context, const std::string& stressUnit, const std::string& lengthUnit,
                     bool compress);

}  // namespace tessaro::fft
