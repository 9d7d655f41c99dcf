#pragma once

// What the result files of a solve hold and where their values lie: a .zur
// file and a VTK file (.vti or legacy .vtk) of the selected result fields,
// on the solver grid or on the grid of the input structure when the solve
// ran on a resampled copy. The solution field writes them.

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

enum class ResultFileKind { Zur, Vti, Vtk };

// Where a result file's values lie beyond the solution field's own grid:
// when the solve ran on a resampled structure, the structure's grid with
// value buffering as given.
struct ResultGrid
{
    std::optional<std::array<std::uint64_t, 3>> output;
    bool bufferValues = true;
    double voxelLength = 1.0;
};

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

}  // namespace tessaro::fft
