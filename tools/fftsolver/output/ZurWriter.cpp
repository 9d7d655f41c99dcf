/*
 * Builds a text header that describes every field, then appends the fields' values in the same
 * order. write() checks the type codes before it creates the file, puts the whole header together
 * in memory so that it can enter the header's own length, and writes it in one go. The values
 * follow through writeFieldValues, each field between its prepare and finish hooks. A reader
 * matches names, entry counts and value blocks by position, so the loops over fields() must keep
 * one order.
 */
#include "tools/fftsolver/output/ZurWriter.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/output/BufferedFile.h"
#include "tools/fftsolver/output/DiskFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tessaro::fft {

namespace {

std::string line(const std::string& key, const std::string& value)
{
    std::string text = key;
    // Only shorter keys are resized, since resize would cut a longer one.
    if (text.size() < 16)
        text.resize(16, ' ');
    return text + value + "\n";
}

std::string imageKey(std::size_t i, const std::string& suffix)
{
    // With a one-digit index the key comes to 16 characters, "Image3" (6) plus the padded suffix
    // (10), so its value starts in the same column as the others.
    std::string s = suffix;
    s.resize(10, ' ');
    return "Image" + std::to_string(i) + s;
}

}  // namespace

ZurWriter::ZurWriter(const std::string& fileName, double voxelLength, std::uint64_t nx, std::uint64_t ny,
                     std::uint64_t nz)
    : DataWriter(fileName, nx, ny, nz)
    , m_voxelLength(voxelLength)
{
}

std::string ZurWriter::typeName(int typeCode)
{
    if (typeCode >= 2 && typeCode <= 4)
        return "float";
    throw std::invalid_argument("Invalid type specified");
}

std::string ZurWriter::meaning(std::size_t components)
{
    switch (components) {
    case 1:
        return "scalar";
    case 3:
        return "vector";
    case 6:
    case 9:
        return "tensor";
    default:
        return "";
    }
}

void ZurWriter::write()
{
    // The header names every field, so every field must be one ZUR stores.
    for (const FieldRecord& field : fields())
        typeName(field.typeCode);
    checkInRunFolder(fileName());

    BufferedFile file(fileName());
    if (!file.is_open())
        fatalInputError(fileName() + " can not be opened ");

    const auto& n = outputSize();
    std::string names, entries;
    for (const FieldRecord& field : fields()) {
        // Names and entry counts are joined in step: a scalar "p" and a six-component "s" give
        // "p,s" and "1,6".
        names += (names.empty() ? "" : ",") + field.name;
        entries += (entries.empty() ? "" : ",") + std::to_string(field.components.size());
    }
    std::ostringstream voxelLength;
    voxelLength << m_voxelLength;

    std::string header = line("TufVersion", "zur1") + line("DateOfCreation", dateOfToday())
                         + line("NameOfCreator", "Kestrane") + line("TessaroEdition", "2017");
    // Position of the value in the HeaderLength line, just past the 16-character key. It is taken
    // before that line is added.
    const std::size_t placeholder = header.size() + 16;
    // Nine blanks hold the place of the number, which is known only when the header is complete.
    header += line("HeaderLength", std::string(9, ' '));
    header += line("Nx", std::to_string(n[0])) + line("Ny", std::to_string(n[1])) + line("Nz", std::to_string(n[2]))
              + line("Voxellength", voxelLength.str()) + line("NumberOfImages", std::to_string(fields().size()))
              + line("NamesOfImages", names) + line("EntriesOfImages", entries);
    std::size_t i = 1;
    for (const FieldRecord& field : fields()) {
        const int count = static_cast<int>(field.components.size());
        header += line(imageKey(i, ":Names"), field.componentNames.empty() ? field.name : field.componentNames);
        header += line(imageKey(i, ":Meaning"), meaning(field.components.size()));
        header += line(imageKey(i, ":Units"), field.unit);
        // One type per component, so three components give "float,float,float"; the grids below
        // are repeated alike.
        header += line(imageKey(i, ":Types"), repeatWithSeparator(typeName(field.typeCode), count, ","));
        header += line(imageKey(i, ":Grids"), repeatWithSeparator("center", count, ","));
        ++i;
    }
    header += "\n\n";
    // Counted with the two closing line breaks, so it is also the offset of the first value in the
    // file.
    m_headerLength = header.size();
    const std::string digits = std::to_string(m_headerLength);
    // Overwrites as many blanks as there are digits, so the header keeps the length just measured:
    // 1234 leaves five blanks behind it.
    header.replace(placeholder, digits.size(), digits);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));

    DiskFile<BufferedFile> target(&file);
    const auto& s = dataSize();
    // The full source range maps to the full output grid, also when the grid is resampled.
    const Extent extent = outputExtent({0, s[0], 0, s[1], 0, s[2]});
    for (const FieldRecord& field : fields()) {
        if (field.prepare)
            field.prepare();
        if (field.valueAt)
            writeFieldValues(field, extent, target, false);
        if (field.finish)
            field.finish();
    }
    file.close();
    if (file.fail())
        fatalInputError("Error while saving the ZUR file " + fileName());
}

}  // namespace tessaro::fft
