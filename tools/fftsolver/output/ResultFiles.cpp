#include "tools/fftsolver/output/ResultFiles.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"

#include <memory>

namespace tessaro::fft {

void writeZurFields(DataWriter& writer, const ResultFileContext& context, const std::string& stressUnit,
                    const std::string& lengthUnit)
{
    addResiduumFields(writer, context.selection, context.source, lengthUnit);
    addStrainStressFields(writer, context.selection, context.source, stressUnit, false);
    addDisplacementFields(writer, context.selection, context.source, context.heatAnalogy, context.temperatureScale,
                          lengthUnit);
    if (context.selection.internalVariables && context.addInternalVariables)
        context.addInternalVariables(writer, false);
    writer.announceExport();
}

void writeVtkFields(DataWriter& writer, const ResultFileContext& context)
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
    writer.announceExport();
}

void writeResultFile(ResultFileKind kind, const std::string& fileName, const ResultGrid& grid,
                     const ResultFileContext& context, const std::string& stressUnit, const std::string& lengthUnit,
                     bool compress)
{
    const auto& n = grid.solver;
    std::unique_ptr<DataWriter> writer;
    switch (kind) {
    case ResultFileKind::Zur:
        writer = std::make_unique<ZurWriter>(fileName, grid.voxelLength, n[0], n[1], n[2]);
        break;
    case ResultFileKind::Vti:
        writer = std::make_unique<VtiWriter>(fileName, compress, false, n[0], n[1], n[2]);
        break;
    case ResultFileKind::Vtk:
        writer = std::make_unique<VtkWriter>(fileName, false, n[0], n[1], n[2]);
        break;
    }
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
