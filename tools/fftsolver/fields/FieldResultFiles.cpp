/*
 * Writes the solution fields to ZUR, VTI and VTK files, on the undeformed grid or on a deformed
 * one, and requests an array from a VTI file. Each write follows the same path: open a writer for
 * the file kind, switch it to the output grid if there is one, register the fields, then trigger a
 * single write. The two field sets see only the DataWriter interface, so the deformed routes reuse
 * them by passing a wrapper around the real writer.
 */
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/DeformedDataWriter.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace tessaro::fft {

namespace {

// The caller owns the writer returned. Only the ZUR writer takes the voxel length and only the VTI
// writer takes the compress flag; for the other kinds these arguments have no effect.
std::unique_ptr<DataWriter> openWriter(ResultFileKind kind, const std::string& fileName,
                                       const std::array<std::uint64_t, 3>& n, double voxelLength, bool compress)
{
    switch (kind) {
    case ResultFileKind::Zur:
        return std::make_unique<ZurWriter>(fileName, voxelLength, n[0], n[1], n[2]);
    case ResultFileKind::Vti:
        return std::make_unique<VtiWriter>(fileName, compress, false, n[0], n[1], n[2]);
    // Leaves the switch for the return below, so the function also returns a writer for a value
    // outside the enumeration.
    case ResultFileKind::Vtk:
        break;
    }
    return std::make_unique<VtkWriter>(fileName, false, n[0], n[1], n[2]);
}

// The step writer of that kind on this field's grid, taken to the output
// grid when the solve ran on a resampled structure.
std::unique_ptr<DataWriter> openStepWriter(const ElasticityHyperelasticityImage& field, ResultFileKind kind,
                                           const std::string& fileName, const ResultGrid& grid, bool compress)
{
    std::unique_ptr<DataWriter> writer =
        openWriter(kind, fileName, {field.getSize1(), field.getSize2(), field.getSize3()}, grid.voxelLength, compress);
    // The writer is opened with the field's extents first and switched afterwards. Without an
    // output grid the caller's bufferValues is not passed on.
    if (grid.output) {
        writer->setGrid((*grid.output)[0], (*grid.output)[1], (*grid.output)[2]);
        writer->setBufferValues(grid.bufferValues);
    }
    return writer;
}

// With the solution reconstructed the value functions look up the
// structure's colour at their output voxel; the moved fields are evaluated
// on the structure's voxels then.
std::array<std::uint64_t, 3> outputVoxelGridOf(const ResultFileContext& context)
{
    // Both conditions are needed, as the extents come from the geometry. Otherwise the result is
    // three zeros, which the callers hand to their wrapper all the same.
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
    // Buffering is switched on unconditionally here, unlike in openStepWriter, where the caller's
    // flag decides.
    if (grid.output) {
        target.setGrid((*grid.output)[0], (*grid.output)[1], (*grid.output)[2]);
        target.setBufferValues(true);
    }
    // The wrapper is local, so fieldSet has to register the fields and also write them before it
    // returns. The callbacks passed in do so by ending in writeUnannounced on the wrapper.
    DeformedDataWriter wrapper(target, deformedField, deformedGeometryFile, deformDataFile);
    wrapper.setOutputVoxelGrid(outputVoxelGridOf(context));
    fieldSet(wrapper);
}

}  // namespace

void ElasticityHyperelasticityImage::writeZurFields(DataWriter& writer, const ResultFileContext& context,
                                                    const std::string& stressUnit, const std::string& lengthUnit,
                                                    bool announce)
{
    // The fields are registered in this order, and the write comes last. This set leaves out the
    // materials, Euler angles, external force and volume normals that writeVtkFields adds.
    addResiduumFields(writer, context.selection, context.source, lengthUnit);
    addStrainStressFields(writer, context.selection, context.source, stressUnit, false);
    addDisplacementFields(writer, context.selection, context.source, context.heatAnalogy, context.temperatureScale,
                          lengthUnit);
    // Needs both the user's selection and a callback; a selected field without a callback is
    // skipped silently. The false here is true in writeVtkFields.
    if (context.selection.internalVariables && context.addInternalVariables)
        context.addInternalVariables(writer, false);
    // The deformed routes pass announce as false and the export is then written without an
    // announcement; the fields registered are the same either way.
    if (announce)
        writer.announceExport();
    else
        writer.writeUnannounced();
}

// Serves both the VTI and the VTK files. The units are fixed to m and GPa here, whereas the ZUR
// set takes them from its caller.
void ElasticityHyperelasticityImage::writeVtkFields(DataWriter& writer, const ResultFileContext& context,
                                                    bool announce)
{
    if (context.geometry) {
        // A reconstructed solution is paired with the original structure, brought to the output
        // grid; otherwise the colours come from the voxel image that geometry holds as the real
        // one.
        if (context.reconstruct)
            context.geometry->originalVoxelImage().addMaterialsFieldOnOutputGrid(writer);
        else
            context.geometry->realVoxelImage().addMaterialsField(writer);
    }
    // Depends on the callback alone: there is no selection flag for the angles, in contrast to the
    // external force below.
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
    // Added after all solution fields, and like the materials only when a geometry is at hand.
    if (context.geometry)
        context.geometry->addVolumeNormalInformationToFile(writer);
    if (announce)
        writer.announceExport();
    else
        writer.writeUnannounced();
}

void ElasticityHyperelasticityImage::writeZurFields(const std::string& fileName, const ResultGrid& grid,
                                                    const ResultFileContext& context, const std::string& lengthUnit,
                                                    const std::string& modulusUnit)
{
    std::unique_ptr<DataWriter> writer = openStepWriter(*this, ResultFileKind::Zur, fileName, grid, false);
    // The order of the units changes here: this overload takes length before modulus, the one
    // called takes stress before length. Both are plain strings, so the compiler would not notice
    // a mix-up.
    writeZurFields(*writer, context, modulusUnit, lengthUnit);
}

void ElasticityHyperelasticityImage::writeVtiFields(const std::string& fileName, const ResultGrid& grid,
                                                    const ResultFileContext& context, bool compress)
{
    // The compress flag matters for this kind only; the ZUR and VTK versions pass false.
    std::unique_ptr<DataWriter> writer = openStepWriter(*this, ResultFileKind::Vti, fileName, grid, compress);
    writeVtkFields(*writer, context);
}

void ElasticityHyperelasticityImage::writeVtkFields(const std::string& fileName, const ResultGrid& grid,
                                                    const ResultFileContext& context)
{
    std::unique_ptr<DataWriter> writer = openStepWriter(*this, ResultFileKind::Vtk, fileName, grid, false);
    writeVtkFields(*writer, context);
}

void ElasticityHyperelasticityImage::writeDeformedZurFile(const std::string& fileName, const DeformedResultGrid& grid,
                                                          const std::string& deformedGeometryFile,
                                                          FFTImage& deformedField, const ResultFileContext& context,
                                                          const std::string& stressUnit,
                                                          const std::string& lengthUnit,
                                                          const std::string& deformDataFile)
{
    // Opened with the deformed extents of the grid record rather than the field's own, which the
    // step files use.
    std::unique_ptr<DataWriter> target =
        openWriter(ResultFileKind::Zur, fileName, grid.deformed, grid.voxelLength, false);
    // The lambda captures by reference, which holds because writeDeformedFields calls it before
    // returning, while target and the arguments are still alive.
    writeDeformedFields(*target, grid, deformedGeometryFile, deformedField, deformDataFile, context,
                        [&](DataWriter& w) { writeZurFields(w, context, stressUnit, lengthUnit, false); });
}

void ElasticityHyperelasticityImage::writeDeformedVtiFile(const std::string& fileName, const DeformedResultGrid& grid,
                                                          const std::string& deformedGeometryFile,
                                                          FFTImage& deformedField, const ResultFileContext& context,
                                                          bool compress, const std::string& deformDataFile)
{
    std::unique_ptr<DataWriter> target =
        openWriter(ResultFileKind::Vti, fileName, grid.deformed, grid.voxelLength, compress);
    // The same field set as in the undeformed VTI file; only the writer it is given differs.
    writeDeformedFields(*target, grid, deformedGeometryFile, deformedField, deformDataFile, context,
                        [&](DataWriter& w) { writeVtkFields(w, context, false); });
}

void ElasticityHyperelasticityImage::writeDeformedVtkFile(const std::string& fileName, const DeformedResultGrid& grid,
                                                          const std::string& deformedGeometryFile,
                                                          FFTImage& deformedField, const ResultFileContext& context,
                                                          const std::string& deformDataFile)
{
    std::unique_ptr<DataWriter> target =
        openWriter(ResultFileKind::Vtk, fileName, grid.deformed, grid.voxelLength, false);
    // Again the shared VTK field set, unannounced and with the fixed units m and GPa.
    writeDeformedFields(*target, grid, deformedGeometryFile, deformedField, deformDataFile, context,
                        [&](DataWriter& w) { writeVtkFields(w, context, false); });
}

void ElasticityHyperelasticityImage::writeDeformedBoxelVtiFile(const std::string& fileName, const ResultGrid& grid,
                                                               const ColorImage<unsigned char>& deformedStructure,
                                                               FFTImage& deformedField,
                                                               const ResultFileContext& context, bool compress,
                                                               const std::string& deformDataFile)
{
    // Unlike the other deformed files, this one is opened with the field's own extents, since the
    // grid record carries no deformed ones.
    std::unique_ptr<DataWriter> target = openWriter(
        ResultFileKind::Vti, fileName, {getSize1(), getSize2(), getSize3()}, grid.voxelLength, compress);
    if (grid.output) {
        target->setGrid((*grid.output)[0], (*grid.output)[1], (*grid.output)[2]);
        // Always buffered with an output grid, so the bufferValues member of the grid record is
        // not consulted on this route.
        target->setBufferValues(true);
    }
    // Takes the deformed structure as an image in memory, where DeformedDataWriter takes the name
    // of a geometry file. The setup is therefore spelled out here instead of going through
    // writeDeformedFields.
    DeformedDataWriterBoxel wrapper(*target, deformedField, deformedStructure, deformDataFile);
    wrapper.setOutputVoxelGrid(outputVoxelGridOf(context));
    writeVtkFields(wrapper, context, false);
}

void ElasticityHyperelasticityImage::readFieldFromVti(const std::string& fileName, const std::string& fieldName)
{
    // The box lists start and end per axis: the slab range in x, but the full extent in y and z.
    readVtiArray(fileName, fieldName, {getSlabStartX(), getSlabEndX(), 0, getSize2(), 0, getSize3()});
}

}  // namespace tessaro::fft
