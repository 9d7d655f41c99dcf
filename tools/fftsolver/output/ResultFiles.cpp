#include "tools/fftsolver/output/ResultFiles.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/output/DeformedDataWriter.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"

#include <functional>
#include <memory>

namespace tessaro::fft {

void writeZurFields(DataWriter& writer, const ResultFileContext& context, const std::string& stressUnit,
                    const std::string& lengthUnit, bool announce)
{
    addResiduumFields(writer, context.selection, context.source, lengthUnit);
    addStrainStressFields(writer, context.selection, context.source, stressUnit, false);
    addDisplacementFields(writer, context.selection, context.source, context.heatAnalogy, context.temperatureScale,
                          lengthUnit);
    if (context.selection.internalVariables && context.addInternalVariables)
        context.addInternalVariables(writer, false);
    if (announce)
        writer.announceExport();
    else
        writer.writeUnannounced();
}

void writeVtkFields(DataWriter& writer, const ResultFileContext& context, bool announce)
{
    if (context.geometry) {
        if (context.reconstruct)
            context.geometry->originalVoxelImage().addMaterialsFieldOnOutputGrid(writer);
        else
            context.geometry->realVoxelImage().addMaterialsField(writer);
    }
    if (context.addEulerAngles)
        context.addEulerAngles(writer);
    if (context.selection.externalForce && context.addExternalForce)
        context.addExternalForce(writer);
    addResiduumFields(writer, context.selection, context.source, "m");
    addStrainStressFields(writer, context.selection, context.source, "GPa", true);
    addDisplacementFields(writer, context.selection, context.source, context.heatAnalogy, context.temperatureScale,
                          "m");
    if (context.selection.internalVariables && context.addInternalVariables)
        context.addInternalVariables(writer, true);
    if (context.geometry)
        context.geometry->addVolumeNormalInformationToFile(writer);
    if (announce)
        writer.announceExport();
    else
        writer.writeUnannounced();
}

namespace {

std::unique_ptr<DataWriter> openWriter(ResultFileKind kind, const std::string& fileName,
                                       const std::array<std::uint64_t, 3>& n, double voxelLength, bool compress)
{
    switch (kind) {
    case ResultFileKind::Zur:
        return std::make_unique<ZurWriter>(fileName, voxelLength, n[0], n[1], n[2]);
    case ResultFileKind::Vti:
        return std::make_unique<VtiWriter>(fileName, compress, false, n[0], n[1], n[2]);
    case ResultFileKind::Vtk:
        break;
    }
    return std::make_unique<VtkWriter>(fileName, false, n[0], n[1], n[2]);
}

}  // namespace

std::array<std::uint64_t, 3> deformedOutputGrid(const std::array<std::uint64_t, 3>& deformed,
                                                const std::array<std::uint64_t, 3>& structure,
                                                const std::array<std::uint64_t, 3>& solver)
{
    std::array<std::uint64_t, 3> out{};
    for (int a = 0; a < 3; ++a)
        out[a] = deformed[a] * structure[a] / solver[a];
    return out;
}

namespace {

// With the solution reconstructed the value functions look up the
// structure's colour at their output voxel; the moved fields are evaluated
// on the structure's voxels then.
std::array<std::uint64_t, 3> outputVoxelGridOf(const ResultFileContext& context)
{
    if (!context.reconstruct || !context.geometry)
        return {};
    const auto& structure = context.geometry->originalVoxelImage();
    return {structure.getGlobalExtentX(), structure.getGlobalExtentY(), structure.getGlobalExtentZ()};
}

// The deformed-geometry wrapper around the target writer, on the output
// grid when one is set, filled by the file kind's field set.
void writeDeformedFields(DataWriter& target, const DeformedResultGrid& grid, const std::string& deformedGeometryFile,
                         FFTImage& deformedField, const std::string& deformDataFile, const ResultFileContext& context,
                         const std::function<void(DataWriter&)>& fieldSet)
{
    if (grid.output) {
        target.setGrid((*grid.output)[0], (*grid.output)[1], (*grid.output)[2]);
        target.setBufferValues(true);
    }
    DeformedDataWriter wrapper(target, deformedField, deformedGeometryFile, deformDataFile);
    wrapper.setOutputVoxelGrid(outputVoxelGridOf(context));
    fieldSet(wrapper);
}

}  // namespace

void writeDeformedZurFile(const std::string& fileName, const DeformedResultGrid& grid,
                          const std::string& deformedGeometryFile, FFTImage& deformedField,
                          const ResultFileContext& context, const std::string& stressUnit,
                          const std::string& lengthUnit, const std::string& deformDataFile)
{
    std::unique_ptr<DataWriter> target = openWriter(ResultFileKind::Zur, fileName, grid.deformed, grid.voxelLength, false);
    writeDeformedFields(*target, grid, deformedGeometryFile, deformedField, deformDataFile, context, [&](DataWriter& w) {
        writeZurFields(w, context, stressUnit, lengthUnit, false);
    });
}

void writeDeformedVtiFile(const std::string& fileName, const DeformedResultGrid& grid,
                          const std::string& deformedGeometryFile, FFTImage& deformedField,
                          const ResultFileContext& context, bool compress, const std::string& deformDataFile)
{
    std::unique_ptr<DataWriter> target =
        openWriter(ResultFileKind::Vti, fileName, grid.deformed, grid.voxelLength, compress);
    writeDeformedFields(*target, grid, deformedGeometryFile, deformedField, deformDataFile, context,
                        [&](DataWriter& w) { writeVtkFields(w, context, false); });
}

void writeDeformedVtkFile(const std::string& fileName, const DeformedResultGrid& grid,
                          const std::string& deformedGeometryFile, FFTImage& deformedField,
                          const ResultFileContext& context, const std::string& deformDataFile)
{
    std::unique_ptr<DataWriter> target = openWriter(ResultFileKind::Vtk, fileName, grid.deformed, grid.voxelLength, false);
    writeDeformedFields(*target, grid, deformedGeometryFile, deformedField, deformDataFile, context,
                        [&](DataWriter& w) { writeVtkFields(w, context, false); });
}

void writeDeformedBoxelVtiFile(const std::string& fileName, const ResultGrid& grid,
                               const ColorImage<unsigned char>& deformedStructure, FFTImage& deformedField,
                               const ResultFileContext& context, bool compress, const std::string& deformDataFile)
{
    std::unique_ptr<DataWriter> target = openWriter(ResultFileKind::Vti, fileName, grid.solver, grid.voxelLength, compress);
    if (grid.output) {
        target->setGrid((*grid.output)[0], (*grid.output)[1], (*grid.output)[2]);
        target->setBufferValues(true);
    }
    DeformedDataWriterBoxel wrapper(*target, deformedField, deformedStructure, deformDataFile);
    wrapper.setOutputVoxelGrid(outputVoxelGridOf(context));
    writeVtkFields(wrapper, context, false);
}

void writeResultFile(ResultFileKind kind, const std::string& fileName, const ResultGrid& grid,
                     const ResultFileContext& context, const std::string& stressUnit, const std::string& lengthUnit,
                     bool compress)
{
    std::unique_ptr<DataWriter> writer = openWriter(kind, fileName, grid.solver, grid.voxelLength, compress);
    if (grid.output) {
        writer->setGrid((*grid.output)[0], (*grid.output)[1], (*grid.output)[2]);
        writer->setBufferValues(grid.bufferValues);
    }
    if (kind == ResultFileKind::Zur)
        writeZurFields(*writer, context, stressUnit, lengthUnit);
    else
        writeVtkFields(*writer, context);
}

}  // namespace tessaro::fft
