#pragma once

// The geometry as the computed displacement deforms it. Every solid voxel
// moves with the displacement of its corner nodes, as an axis-aligned box;
// its overlap with each cell of a uniformly stretched grid (as many cells
// as the solver grid, the deformed box centred on the undeformed one) is
// added to that cell's accumulator of the voxel's colour, and recorded in
// the record file for moving result fields the same way. The accumulated
// fractions then become a structure file (".tst": one colour per cell by a
// threshold and the largest fraction, resampled to the input voxel size).

#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/kernels/DeformedGeometryKernels.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace tessaro::fft {

class FFTImage;

struct DeformedGeometryInput
{
    // The solution's storage in real space: point 0 of every voxel holds
    // the displacement in components 0 to 2; components 3 on are free and
    // take the first colours' accumulators.
    FieldView field;
    // The image `field` views: the accumulators of cells in other
    // processes' slabs reach them through it.
    FFTImage* solution = nullptr;
    // The accumulators of the colours that do not fit (may be empty).
    FFTImage* percentages = nullptr;
    // The solver's colour image: colours, voxel lengths, origin, pore colour.
    const ColorImage<unsigned char>* colours = nullptr;
    std::vector<unsigned char> presentColours;
    std::function<bool(unsigned char)> isSoft;
    // The hybrid voxels of a resampled solve: their composite colours and
    // the volume fraction of a material colour in such a voxel. A hybrid
    // voxel moves as one box; its volume is shared out to the accumulators
    // of its solid materials by their fractions.
    std::vector<unsigned char> hybridColours;
    std::function<double(std::uint64_t, std::uint64_t, std::uint64_t, unsigned char)> memberFraction;
    // A law of the table (not a composite one) is soft.
    bool hasSoftPhase = false;
    unsigned char fluidColour = 0;
    std::array<bool, 3> periodic{};
    // The deformed box in undeformed voxels and its origin.
    std::array<std::uint64_t, 3> deformedExtents{};
    std::array<double, 3> deformedOrigin{};
    std::string recordFileName = "deformData.bin";
    bool writeRecords = false;
    // Composite colours the geometry has already (colour -> ordered pair of
    // material colours); empty: the pairs of the present colours are made.
    std::map<unsigned char, std::pair<unsigned char, unsigned char>> compositePairs;
    // The input structure's grid when the solve ran on a resampled copy.
    bool inputResampled = false;
    std::array<std::uint64_t, 3> inputGrid{};
};

// The state the deposit leaves: the colour list (the fluid colour appended
// when absent), the colour indices of the accumulators and the cell lengths.
struct DeformedCells
{
    std::vector<unsigned char> colours;
    std::uint64_t accumulated = 0;  // colours with an accumulator
    std::uint64_t mainCount = 0;    // of them in the solution's components
    std::uint64_t fluidIndex = 0;
    std::array<double, 3> cellLengths{};
    double accumulator(const DeformedGeometryInput& input, std::uint64_t index, std::uint64_t x, std::uint64_t y,
                       std::uint64_t z) const;
};

// Components of the extra accumulator image for nColours colours.
std::uint64_t colourPercentageComponents(std::uint64_t colours, std::uint64_t componentsPerPoint);

// Clears the accumulators, deposits every solid voxel's box and records
// it; the deformed geometry image is sized to the grid, filled with the
// fluid colour and placed at the deformed origin with the cell lengths.
DeformedCells depositVoxelBoxes(const DeformedGeometryInput& input, ColorImage<unsigned char>& deformedGeometry);

// The structure-file route: threshold, colours, resampling ("Volume" keeps
// volume fractions, "Symmetry" takes the majority) and the .tst file, with
// "_boxel.tst" and the fractions' ".zur" when volume information is asked
// for. Returns the written grid.
std::array<std::uint64_t, 3> writeDeformedStructure(const DeformedGeometryInput& input, const DeformedCells& cells,
                                                    ColorImage<unsigned char>& deformedGeometry,
                                                    const std::string& fileName, const std::string& resamplingMode,
                                                    bool writeVolumeInformation);

// The composite-voxel route: a cell's two largest fractions give a pair
// colour (a lone fraction below 0.95 pairs with the fluid), the fractions
// are kept per cell by a DynamicGeometry of the deformed cells, and ".vtk"
// or ".vti" files get "Materials" and, with
// volume information, "HybridMarker" and "Fraction_<colour>" per material
// colour; other extensions write nothing. The cells' colours end in the
// deformed geometry image.
void writeDeformedComposite(const DeformedGeometryInput& input, const DeformedCells& cells,
                            ColorImage<unsigned char>& deformedGeometry, const std::string& fileName,
                            bool writeVolumeInformation);

// The whole step: a zero deformed extent prints "Deformed geometry with
// Nx x Ny x Nz Voxel can not be written" and does nothing else; otherwise
// deposit, then the route by the file's extension ("tst", else composite
// voxels). Returns the written grid (zeros
// when nothing was written).
std::array<std::uint64_t, 3> writeDeformedGeometry(const DeformedGeometryInput& input,
                                                   ColorImage<unsigned char>& deformedGeometry,
                                                   const std::string& fileName, const std::string& resamplingMode,
                                                   bool writeVolumeInformation);

}  // namespace tessaro::fft
