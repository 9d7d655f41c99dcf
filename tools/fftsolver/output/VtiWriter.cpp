/*
 * Writes voxel fields as VTK image data: one .vti file, or several piece files plus a .pvti master
 * when one piece would pass the byte limit. write checks the type codes and the target folder,
 * then runs writeVti with a compressing or a plain stream. writeVti takes its split from
 * pieceExtents, computes the array offsets, writes each header and then appends the values field
 * by field to all pieces. Headers, offsets and value blocks must all skip the same fields, those
 * without valueAt, and keep the same field order. The master is written after every piece has been
 * closed without failure.
 */
#include "tools/fftsolver/output/VtiWriter.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/output/BufferedFile.h"
#include "tools/fftsolver/output/DiskFile.h"
#include "tools/fftsolver/output/ReplacedFile.h"
#include "tools/fftsolver/output/zstream.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tessaro::fft {

namespace {

// Compared with the cell count of the whole output, not of one piece. Passing it only prints a
// warning; writing goes on.
constexpr std::uint64_t largestVoxelCount = 2146688999;

// Bounds are half-open, so equal bounds on one axis mean an empty piece. Ask this of the cell
// extent before valueExtent: for point data an empty piece 5 to 5 would become 5 to 6 and seem to
// hold a layer.
bool holdsVoxels(const Extent& e)
{
    return e[0] < e[1] && e[2] < e[3] && e[4] < e[5];
}

std::string joined(const Extent& e)
{
    std::ostringstream s;
    s << e[0] << ' ' << e[1] << ' ' << e[2] << ' ' << e[3] << ' ' << e[4] << ' ' << e[5];
    return s.str();
}

std::string joined(const std::array<double, 3>& v)
{
    std::ostringstream s;
    s << v[0] << ' ' << v[1] << ' ' << v[2];
    return s.str();
}

// The subtractions are unsigned, so an upper bound below its lower one would wrap to a huge count.
std::uint64_t voxelCount(const Extent& e)
{
    return (e[1] - e[0]) * (e[3] - e[2]) * (e[5] - e[4]);
}

}  // namespace

VtiWriter::VtiWriter(const std::string& fileName, bool compressed, bool pointData, std::uint64_t nx,
                     std::uint64_t ny, std::uint64_t nz)
    : DataWriter(fileName, nx, ny, nz)
    , m_compressed(compressed)
    , m_pointData(pointData)
{
}

// Codes 2, 3 and 4 all appear in the file as Float32. The throw for any other code also serves
// write as its check before a file is opened.
std::string VtiWriter::typeName(int typeCode)
{
    switch (typeCode) {
    case 0:
        return "UInt8";
    case 1:
        return "Int32";
    case 2:
    case 3:
    case 4:
        return "Float32";
    default:
        throw std::invalid_argument("Invalid type specified");
    }
}

// The header names the order the counts and values are written in; the
// compressing stream reads it there to write its block headers alike.
const char* VtiWriter::byteOrder() const
{
    return m_littleEndian ? "LittleEndian" : "BigEndian";
}

std::string VtiWriter::base() const
{
    return removeExtension(fileName());
}

// Cuts the output into slabs along its longest axis, using the fewest slabs whose estimated bytes
// stay within m_pieceByteLimit. The result holds cell extents even for point data; valueExtent
// adds the extra point layer later.
std::vector<Extent> VtiWriter::pieceExtents() const
{
    const auto& s = dataSize();
    const Extent whole = outputExtent({0, s[0], 0, s[1], 0, s[2]});
    const std::uint64_t L = m_pointData ? 1 : 0;
    const std::array<std::uint64_t, 3> cells{whole[1] - whole[0], whole[3] - whole[2], whole[5] - whole[4]};
    const std::array<std::uint64_t, 3> layers{cells[0] + L, cells[1] + L, cells[2] + L};

    // On a tie x wins over y and z, and y wins over z: layers 4, 8, 8 are cut along y.
    int axis = 1;
    if (layers[0] >= layers[1] && layers[0] >= layers[2])
        axis = 0;
    else if (layers[1] < layers[2])
        axis = 2;
    const std::uint64_t n = cells[axis];
    const std::uint64_t others = layers[(axis + 1) % 3] * layers[(axis + 2) % 3];

    // Point-data pieces share a layer with the next piece: ceil(n / t) + 1 layers.
    auto fits = [&](std::uint64_t t) {
        // Layers of the thickest piece, rounded up: 10 cells in 4 pieces give 3, or 4 with the
        // shared point layer.
        const std::uint64_t c = (n + t - 1) / t + L;
        std::uint64_t bytes = 0;
        // Each field costs its 4-byte count plus its values. Fields without valueAt are counted
        // too, although they get no array.
        for (const FieldRecord& field : fields())
            bytes += 4 + c * others * typeSize(field.typeCode) * field.components.size();
        return bytes <= m_pieceByteLimit;
    };
    // Trying t upwards from 1 stops at the smallest count that fits. With n of 0 the loop does not
    // run and one empty piece remains.
    std::uint64_t t = 1;
    if (!fields().empty()) {
        // One layer per piece is as far as the split can go.
        while (t < n && !fits(t))
            ++t;
    }

    const std::uint64_t c = n == 0 ? 0 : (n + t - 1) / t;
    std::vector<Extent> pieces;
    for (std::uint64_t i = 1; i <= t; ++i) {
        Extent piece{0, cells[0], 0, cells[1], 0, cells[2]};
        // Capping at n shortens the last pieces and can leave some empty: n = 10, t = 4 gives 0-3,
        // 3-6, 6-9, 9-10, while n = 5, t = 4 gives 0-2, 2-4, 4-5, 5-5.
        piece[2 * axis] = std::min(n, (i - 1) * c);
        piece[2 * axis + 1] = std::min(n, i * c);
        piece[0] += whole[0];
        piece[1] += whole[0];
        pieces.push_back(piece);
    }
    return pieces;
}

// Entry i names piece i, which writeVti relies on when it opens the streams. The master therefore
// comes last, and only when there is more than one piece.
std::vector<std::string> VtiWriter::fileNames() const
{
    const std::vector<Extent> pieces = pieceExtents();
    if (pieces.size() == 1)
        return {base() + ".vti"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        names.push_back(base() + "_" + std::to_string(i) + ".vti");
    names.push_back(base() + ".pvti");
    return names;
}

// Turns cells into the half-open range of values to write. Cells 0 to 3 have the points 0, 1, 2,
// 3, so the upper bound becomes 4; the next piece starts at point 3 again.
Extent VtiWriter::valueExtent(const Extent& piece) const
{
    if (!m_pointData)
        return piece;
    return {piece[0], piece[1] + 1, piece[2], piece[3] + 1, piece[4], piece[5] + 1};
}

std::string VtiWriter::pieceText(const Extent& piece, const std::vector<std::uint64_t>& offsets) const
{
    // A point extent "a b" names the points a to b: the cell bounds themselves.
    const auto& n = outputSize();
    Extent bounds = piece;
    // i / 2 maps both bounds of an axis to that axis's size.
    for (int i = 0; i < 6; ++i)
        bounds[i] = std::min(bounds[i], n[i / 2]);
    const std::string data = m_pointData ? "PointData" : "CellData";
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?>\n"
      << "<VTKFile type=\"ImageData\" version=\"0.1\" byte_order=\""
      << byteOrder() << '"' << (m_compressed ? " compressor=\"vtkZLibDataCompressor\">" : ">") << '\n'
      << "  <ImageData WholeExtent=\"" << joined(bounds) << "\" "
      << "Origin=\"" << joined(origin) << "\" "
      << "Spacing=\"" << joined(spacing) << "\">\n"
      << "    <Piece Extent=\"" << joined(bounds) << "\">\n"
      << "      <" << data << ">\n";
    // k advances only for fields that get an array, matching how writeVti fills offsets.
    std::size_t k = 0;
    for (const FieldRecord& field : fields()) {
        if (!field.valueAt)
            continue;
        const std::string offset = std::to_string(offsets[k++]);
        // Spaces after the quote pad the offset to 10 characters, so the header's length does not
        // depend on the offset's digits: 128 is followed by 7 spaces.
        s << "        <DataArray type=\"" << typeName(field.typeCode) << "\" Name=\"" << field.name
          << "\" NumberOfComponents=\"" << field.components.size() << "\" format=\"appended\" offset=\"" << offset
          << '"' << std::string(offset.size() < 10 ? 10 - offset.size() : 0, ' ') << "/>\n";
    }
    // Offsets count from the byte after the underscore, so nothing may be written between this
    // text and the first count.
    s << "      </" << data << ">\n"
      << "    </Piece>\n"
      << "  </ImageData>\n"
      << "  <AppendedData encoding=\"raw\">_";
    return s.str();
}

void VtiWriter::writeMaster(const std::vector<Extent>& pieces) const
{
    if (pieces.size() <= 1)
        return;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        names.push_back(base() + "_" + std::to_string(i) + ".vti");
    writePvti(pieces, names);
}

void VtiWriter::writePvti(const std::vector<Extent>& pieces, const std::vector<std::string>& names) const
{
    const std::string name = base() + ".pvti";
    const auto& n = outputSize();
    const std::string data = m_pointData ? "PPointData" : "PCellData";
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?>\n"
      << "<VTKFile type=\"PImageData\" version=\"0.1\" byte_order=\""
      << byteOrder() << '"' << (m_compressed ? " compressor=\"vtkZLibDataCompressor\">" : ">") << '\n'
      << "  <PImageData WholeExtent=\"" << joined(Extent{0, n[0], 0, n[1], 0, n[2]}) << "\" "
      << "Origin=\"" << joined(origin) << "\" "
      << "Spacing=\"" << joined(spacing) << "\">\n"
      << "    <" << data << ">\n";
    for (const FieldRecord& field : fields()) {
        if (field.valueAt)
            s << "      <PDataArray type=\"" << typeName(field.typeCode) << "\" Name=\"" << field.name
              << "\" NumberOfComponents=\"" << field.components.size() << "\" />\n";
    }
    s << "    </" << data << ">\n";
    // Empty pieces are left out of the master although their files exist. Source carries the bare
    // file name, since the pieces lie beside the master.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (holdsVoxels(pieces[i]))
            s << "    <Piece Extent=\"" << joined(pieces[i]) << "\" "
              << " Source=\"" << fileNameOf(names[i]) << "\" />\n";
    }
    s << "  </PImageData>\n</VTKFile>\n";

    // Written under a temporary name first, so an existing master stays in place until the new one
    // is complete.
    std::ofstream file(temporaryFileName(name), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file.is_open())
        fatalInputError(name + " can not be opened ");
    file << s.str();
    // Closing flushes the buffer, so fail is asked only afterwards to catch a late write error.
    file.close();
    if (file.fail()) {
        discardTemporary(name);
        fatalInputError("Error while writing the VTI-file " + fileName() + " (or one of the child files.");
    }
    if (!replaceByTemporary(name))
        fatalInputError("Error while writing the VTI-file " + fileName() + " (or one of the child files.");
}

// Stream is the file type, plain or compressing. All piece files stay open together because the
// outer loop runs over fields: each field is prepared once, written to every piece and finished
// before the next one.
template <class Stream>
void DataWriter::writeVti(VtiWriter& writer)
{
    const std::vector<Extent> pieces = writer.pieceExtents();
    std::vector<std::unique_ptr<Stream>> streams;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        streams.push_back(std::make_unique<Stream>());
    const auto& n = writer.outputSize();
    if (n[0] * n[1] * n[2] > largestVoxelCount)
        std::cerr << "Too many geometry points, exceeds VTI capabilities\nThe file will be saved anyway, but it "
                     "is a broken file and maybe cannot be opened correctly."
                  << std::flush;
    const std::vector<std::string> names = writer.fileNames();
    const bool swap = !writer.m_littleEndian;

    std::vector<std::vector<std::uint64_t>> offsets(pieces.size());
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::uint64_t offset = 0;
        const std::uint64_t voxels = holdsVoxels(pieces[p]) ? voxelCount(writer.valueExtent(pieces[p])) : 0;
        for (const FieldRecord& field : writer.fields()) {
            if (!field.valueAt)
                continue;
            offsets[p].push_back(offset);
            // The 4 is the size of the count before each array. With 1000 voxels and 3 components
            // of 4 bytes, the next array starts 12004 bytes further on.
            offset += 4 + voxels * field.components.size() * typeSize(field.typeCode);
        }
    }

    for (std::size_t p = 0; p < pieces.size(); ++p) {
        streams[p]->open(names[p], std::ios::out | std::ios::binary | std::ios::trunc);
        if (!streams[p]->is_open())
            fatalInputError(names[p] + " can not be opened ");
        *streams[p] << writer.pieceText(pieces[p], offsets[p]);
    }
    for (const FieldRecord& field : writer.fields()) {
        // prepare and finish run even for a field without valueAt, which then adds nothing to the
        // files.
        if (field.prepare)
            field.prepare();
        if (field.valueAt) {
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                if (!holdsVoxels(pieces[p]))
                    continue;
                const Extent extent = writer.valueExtent(pieces[p]);
                const std::uint64_t bytes = voxelCount(extent) * field.components.size() * typeSize(field.typeCode);
                // The count gives the bytes of values that follow, without its own 4, and is
                // swapped under the same flag as the values.
                writeCount(static_cast<std::uint32_t>(bytes), *streams[p], swap);
                DiskFile<Stream> target(streams[p].get());
                writer.writeFieldValues(field, extent, target, swap);
            }
        }
        if (field.finish)
            field.finish();
    }
    bool failed = false;
    // Closing finishes a compressed file, so a failure there counts too.
    for (auto& stream : streams) {
        *stream << std::string("\n  </AppendedData>\n</VTKFile>\n");
        stream->close();
        // The failure is remembered rather than raised here, so the remaining streams are still
        // closed.
        failed = failed || stream->fail();
    }
    if (failed)
        fatalInputError("Error while writing the VTI-file " + writer.fileName() + " (or one of the child files.");
    // The master last: once it has its name, every piece it names is whole.
    writer.writeMaster(pieces);
}

void VtiWriter::write()
{
    // Every refusal comes before the first file is opened.
    for (const FieldRecord& field : fields()) {
        // The result is dropped; the call is made only for its check of the type code.
        typeSize(field.typeCode);
        if (field.valueAt)
            typeName(field.typeCode);
    }
    checkInRunFolder(fileName());
    if (m_compressed)
        writeVti<zstream>(*this);
    else
        writeVti<BufferedFile>(*this);
}

// The template's body is visible only here, so each stream type needs its own line.
template void DataWriter::writeVti<BufferedFile>(VtiWriter& writer);
template void DataWriter::writeVti<zstream>(VtiWriter& writer);

}  // namespace tessaro::fft
