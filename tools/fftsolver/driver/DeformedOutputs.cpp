/*
 * Writes a solved field's results on its deformed geometry as a Zur, Vti or Vtk file. The grid
 * comes from the deformed box the field holds, so the deformed geometry has to be produced first.
 * The kind then selects the field's writer, which gets the field's own deformed solution and a
 * records path in the run folder that is the same for the three kinds.
 */
#include "tools/fftsolver/driver/DeformedOutputs.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

namespace tessaro::fft {

namespace {

bool inputResampled(const Keywords& keywords)
{
    // Either key alone means that the solve ran on another grid than the input structure's.
    return keywords.getFastEstimateSolution() || keywords.getResamplingMode() != "None";
}

}  // namespace

void writeDeformedResultFileOf(ElasticityHyperelasticityImage& field, ResultFileKind kind,
                               const std::string& fileName, const std::string& deformedGeometryFile,
                               const KeyWordsTessaro& keywords,
                               const std::array<std::uint64_t, 3>& structureGrid,
                               const std::array<std::uint64_t, 3>& solverGrid, double voxelLength,
                               const ResultFileContext& context)
{
    DeformedResultGrid grid;
    grid.deformed = field.deformedExtents();
    grid.voxelLength = voxelLength;
    // Without resampling, grid.output keeps its initial value; a resampled run derives it from the
    // deformed box and both grids.
    if (inputResampled(keywords))
        grid.output = deformedOutputGrid(grid.deformed, structureGrid, solverGrid);
    const std::string records = inRunFolder("deformData.bin");
    switch (kind) {
    case ResultFileKind::Zur:
        field.writeDeformedZurFile(fileName, grid, deformedGeometryFile, field.deformedSolution(), context,
                                   keywords.getEModulUnit(), keywords.getBoxelUnits(), records);
        break;
    case ResultFileKind::Vti:
        field.writeDeformedVtiFile(fileName, grid, deformedGeometryFile, field.deformedSolution(), context,
                                   keywords.getCompressFiles(), records);
        break;
    case ResultFileKind::Vtk:
        field.writeDeformedVtkFile(fileName, grid, deformedGeometryFile, field.deformedSolution(), context,
                                   records);
        break;
    }
}

}  // namespace tessaro::fft
