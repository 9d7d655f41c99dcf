#include "tools/fftsolver/driver/DeformedOutputs.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/output/DeformedGeometry.h"

namespace tessaro::fft {

namespace {

bool inputResampled(const Keywords& keywords)
{
    return keywords.getFastEstimateSolution() || keywords.getResamplingMode() != "None";
}

}  // namespace

void allocateDeformationBuffers(DeformationBuffers& buffers, const ElasticityHyperelasticityImage& field,
                                std::uint64_t colours, bool writeVolumeInformation, bool writeDeformedSolutionFields)
{
    const std::uint64_t nx = field.getSize1(), ny = field.getSize2(), nz = field.getSize3();
    if (writeDeformedSolutionFields)
        buffers.deformedSolution.setupLayout(field.getComponents(), nx, ny, nz);
    const std::uint64_t extra = colourPercentageComponents(colours, field.getComponents());
    if (extra > 0)
        buffers.colorPercentages.setupLayout(extra, nx, ny, nz);
    // The structure route writes every cell and the moved fields read the
    // grid: sized always, whatever the volume information asks for.
    (void)writeVolumeInformation;
    buffers.deformedGeometry.setSize(nx, ny, nz);
}

void writeDeformedGeometryOf(ElasticityHyperelasticityImage& field, const ResultSource& source,
                             const SchemeContext& context, const KeyWordsTessaro& keywords,
                             const ColorImage<unsigned char>& computational,
                             const std::array<std::uint64_t, 3>& structureGrid, DeformationBuffers& buffers,
                             const std::string& fileName, const Geometry* geometry)
{
    if (source.prepareDisplacement)
        source.prepareDisplacement();
    const std::array<std::uint64_t, 3> n{field.getSize1(), field.getSize2(), field.getSize3()};
    const std::array<double, 3> h{computational.getResolutionX(), computational.getResolutionY(),
                                  computational.getResolutionZ()};
    const std::array<double, 3> origin{computational.getOriginX(), computational.getOriginY(),
                                       computational.getOriginZ()};
    // The deformed voxels keep the solver's voxel lengths.
    writeDeformedGeometryOf(field, context, keywords, computational, structureGrid, buffers, fileName, geometry,
                            ElasticityImage::deformedGridSize(*source.displacementMean, n, h, h),
                            ElasticityImage::deformedGridOrigin(*source.displacementMean, n, h, origin));
}

void writeDeformedGeometryOf(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                             const KeyWordsTessaro& keywords, const ColorImage<unsigned char>& computational,
                             const std::array<std::uint64_t, 3>& structureGrid, DeformationBuffers& buffers,
                             const std::string& fileName, const Geometry* geometry,
                             const std::array<std::uint64_t, 3>& deformedExtents,
                             const std::array<double, 3>& deformedOrigin)
{
    DeformedGeometryInput input;
    input.field = field.pointView();
    input.percentages = buffers.colorPercentages.size() ? &buffers.colorPercentages : nullptr;
    input.colours = &computational;
    input.presentColours = context.presentColours;
    input.isSoft = [&context](unsigned char c) {
        const SmallStrainLaw* law = context.laws[c];
        return law != nullptr && law->law != nullptr && law->law->isSoft();
    };
    for (unsigned char c : context.presentColours)
        if (input.isSoft(c) && !context.laws[c]->law->isHybrid())
            input.hasSoftPhase = true;
    input.fluidColour = static_cast<unsigned char>(keywords.getFluidColor());
    input.periodic = {keywords.getDeformGeometryPeriodicX(), keywords.getDeformGeometryPeriodicY(),
                      keywords.getDeformGeometryPeriodicZ()};
    input.deformedExtents = deformedExtents;
    input.deformedOrigin = deformedOrigin;
    input.recordFileName = inRunFolder("deformData.bin");
    input.writeRecords = keywords.getDeformGeometry() && keywords.getWriteDeformedSolutionFields();
    input.inputResampled = inputResampled(keywords);
    input.inputGrid = structureGrid;
    if (geometry) {
        input.compositePairs = geometry->getHybridPairs();
        input.hybridColours = geometry->hybridColors();
        input.memberFraction = [geometry](std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char c) {
            return geometry->getVolume(x, y, z, c);
        };
    }
    buffers.deformedExtents = input.deformedExtents;
    buffers.writtenGrid = writeDeformedGeometry(input, buffers.deformedGeometry, fileName,
                                                keywords.getSymmetryOrVolumePreserving(),
                                                keywords.getWriteVolumeInformationOnDeformedGeometry());
    // The buffer holds accumulators now, no longer the displacement.
    field.setBufferState(SolutionBufferState::Derived);
}

void writeDeformedResultFileOf(ElasticityHyperelasticityImage& field, ResultFileKind kind,
                               const std::string& fileName, const std::string& deformedGeometryFile,
                               const KeyWordsTessaro& keywords,
                               const std::array<std::uint64_t, 3>& structureGrid,
                               const std::array<std::uint64_t, 3>& solverGrid, double voxelLength,
                               DeformationBuffers& buffers, const ResultFileContext& context)
{
    DeformedResultGrid grid;
    grid.deformed = buffers.deformedExtents;
    grid.voxelLength = voxelLength;
    if (inputResampled(keywords))
        grid.output = deformedOutputGrid(grid.deformed, structureGrid, solverGrid);
    const std::string records = inRunFolder("deformData.bin");
    switch (kind) {
    case ResultFileKind::Zur:
        field.writeDeformedZurFile(fileName, grid, deformedGeometryFile, buffers.deformedSolution, context,
                                   keywords.getEModulUnit(), keywords.getBoxelUnits(), records);
        break;
    case ResultFileKind::Vti:
        field.writeDeformedVtiFile(fileName, grid, deformedGeometryFile, buffers.deformedSolution, context,
                                   keywords.getCompressFiles(), records);
        break;
    case ResultFileKind::Vtk:
        field.writeDeformedVtkFile(fileName, grid, deformedGeometryFile, buffers.deformedSolution, context,
                                   records);
        break;
    }
}

}  // namespace tessaro::fft
