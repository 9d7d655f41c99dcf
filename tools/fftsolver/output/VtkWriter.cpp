/*
 * Writes all registered fields into one legacy VTK file. write() first refuses what the format
 * cannot take, such as several processes, an unknown type code or an unsupported component count,
 * and only then opens the file. The header text goes out first; after it each field runs its
 * prepare hook, its title lines and values, and its finish hook. typeName and attributeKind serve
 * both as the early check and as the source of the title words.
 */
#include "tools/fftsolver/output/VtkWriter.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/output/BufferedFile.h"
#include "tools/fftsolver/output/DiskFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessaro::fft {

VtkWriter::VtkWriter(const std::string& fileName, bool pointData, std::uint64_t nx, std::uint64_t ny,
                     std::uint64_t nz)
    : DataWriter(fileName, nx, ny, nz)
    , m_pointData(pointData)
{
}

std::string VtkWriter::typeName(int typeCode)
{
    switch (typeCode) {
    case 0:
        return "unsigned_char";
    case 1:
        return "int";
    case 2:
    case 3:
    case 4:
        return "float";
    default:
        throw std::invalid_argument("Invalid type specified");
    }
}

std::string VtkWriter::attributeKind(std::size_t components)
{
    switch (components) {
    case 1:
        return "SCALARS";
    case 3:
        return "VECTORS";
    case 9:
        return "TENSORS";
    default:
        throw std::invalid_argument("Invalid number of components for VTK specified");
    }
}

void VtkWriter::write()
{
    // One file from one process: a wrapper that moves fields between
    // processes lists each process's x range, so several ranges count too.
    if (mpiSize() > 1 || processXRanges.size() > 1)
        fatalInputError("Cannot save to VTK when running with more than one process. Please consider using VTI to "
                        "save your files.");
    // Refused before the file exists rather than leaving half a file.
    for (const FieldRecord& field : fields()) {
        // A field without an accessor writes no block, so its type and component count are not
        // checked; its hooks still run below.
        if (field.valueAt) {
            typeName(field.typeCode);
            attributeKind(field.components.size());
        }
    }
    checkInRunFolder(fileName());

    BufferedFile file(fileName());
    if (!file.is_open())
        fatalInputError(fileName() + " can not be opened ");

    const std::uint64_t L = m_pointData ? 1 : 0;
    const auto& n = outputSize();
    std::ostringstream header;
    header << "# vtk DataFile Version 5.2\nVolume Image\nBINARY\nDATASET STRUCTURED_POINTS\n";
    // DIMENSIONS counts grid points in both modes, so it is cells plus one; L only changes how
    // many values follow. A 2 x 2 x 2 grid gives "3 3 3" with 8 cell values or 27 point values.
    header << "DIMENSIONS " << n[0] + 1 << ' ' << n[1] + 1 << ' ' << n[2] + 1 << '\n';
    header << "ORIGIN " << origin[0] << ' ' << origin[1] << ' ' << origin[2] << '\n';
    header << "SPACING " << spacing[0] << ' ' << spacing[1] << ' ' << spacing[2] << '\n';
    header << '\n';
    header << (m_pointData ? "POINT_DATA " : "CELL_DATA ") << (n[0] + L) * (n[1] + L) * (n[2] + L) << '\n';
    file << header.str();

    DiskFile<BufferedFile> target(&file);
    const Extent extent{0, n[0] + L, 0, n[1] + L, 0, n[2] + L};
    for (const FieldRecord& field : fields()) {
        if (field.prepare)
            field.prepare();
        if (field.valueAt) {
            const std::string type = typeName(field.typeCode);
            const std::string kind = attributeKind(field.components.size());
            file << kind << ' ' << field.name << ' ' << type << '\n';
            if (field.components.size() == 1)
                file << "LOOKUP_TABLE default\n";
            // m_bigEndianHost is false, so the flag passed is true and the values go out high byte
            // first, as legacy binary VTK expects.
            writeFieldValues(field, extent, target, !m_bigEndianHost);
            file << '\n';
        }
        if (field.finish)
            field.finish();
    }
    // Closed before the test, because buffered bytes can still fail to reach the disk until then.
    file.close();
    if (file.fail())
        fatalInputError("Error while saving the VTK file " + fileName());
}

}  // namespace tessaro::fft
