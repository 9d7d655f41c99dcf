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
// A writer that wraps a target announcing the file itself writes
// unannounced (announce false), so the file is announced once.
void writeZurFields(DataWriter& writer, const ResultFileContext& context, const std::string& stressUnit,
                    const std::string& lengthUnit, bool announce = true);
// The VTK field set: materials, Euler angles, external force, residuum,
// tensors, displacement, internal variables, composite-voxel fields;
// always "m" and "GPa". Announces and writes the file.
void writeVtkFields(DataWriter& writer, const ResultFileContext& context, bool announce = true);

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

class FFTImage;
template <class T>
class ColorImage;

// The grid of a deformed result file: the deformed box's extents, taken to
// the input structure's resolution (n_deformed · n_structure / n_solver
// per axis, product first, truncating) when the solve ran on a resampled
// or coarsened copy.
std::array<std::uint64_t, 3> deformedOutputGrid(const std::array<std::uint64_t, 3>& deformed,
                                                const std::array<std::uint64_t, 3>& structure,
                                                const std::array<std::uint64_t, 3>& solver);

struct DeformedResultGrid
{
    std::array<std::uint64_t, 3> deformed{};
    // Set: the output grid of deformedOutputGrid, with value buffering.
    std::optional<std::array<std::uint64_t, 3>> output;
    double voxelLength = 1.0;
};

// The result files on the deformed geometry: the fields are moved along the
// records of the deformation (deformDataFile) into the scratch field and
// averaged onto the deformed box; "Materials" comes from the deformed
// structure file. Announced once. The .zur file carries the stress and
// length units; the .vti file is compressed on request. With the solution
// reconstructed a solver voxel moves the mean of its values over the
// structure voxels it covers (see scatterField).
void writeDeformedZurFile(const std::string& fileName, const DeformedResultGrid& grid,
                          const std::string& deformedGeometryFile, FFTImage& deformedField,
                          const ResultFileContext& context, const std::string& stressUnit,
                          const std::string& lengthUnit, const std::string& deformDataFile = "deformData.bin");
void writeDeformedVtiFile(const std::string& fileName, const DeformedResultGrid& grid,
                          const std::string& deformedGeometryFile, FFTImage& deformedField,
                          const ResultFileContext& context, bool compress,
                          const std::string& deformDataFile = "deformData.bin");
void writeDeformedVtkFile(const std::string& fileName, const DeformedResultGrid& grid,
                          const std::string& deformedGeometryFile, FFTImage& deformedField,
                          const ResultFileContext& context, const std::string& deformDataFile = "deformData.bin");

// The .vti file of the moved fields value for value on the solver's own grid
// (on the structure's grid when grid.output is set, with value buffering),
// "Materials" from the deformed structure image in memory. The run writes
// the averaged files above; this one is for callers that keep the grid.
void writeDeformedBoxelVtiFile(const std::string& fileName, const ResultGrid& grid,
                               const ColorImage<unsigned char>& deformedStructure, FFTImage& deformedField,
                               const ResultFileContext& context, bool compress,
                               const std::string& deformDataFile = "deformData.bin");

}  // namespace tessaro::fft
