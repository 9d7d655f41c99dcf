/*
 * Reads single cell values from VTK image files, either one file with appended binary data or a
 * parallel master that names piece files. Opening parses the XML part and checks extents, array
 * tables and pieces, so that later arithmetic can rely on them. Selecting an array then fixes
 * where its bytes lie, and each value request goes to the piece that holds the voxel and is served
 * from a cached window of raw bytes or a cached batch of inflated blocks. Requests change these
 * caches and the stream position without a lock, so a reader serves one thread at a time.
 */
#include "tools/fftsolver/output/VtiReader.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/output/HeaderText.h"

#include <omp.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tessaro::fft {

namespace {

// Gives a file one spelling, so that open() can recognise it among its openers. If the path cannot
// be resolved it is compared as written.
std::string canonical(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, error);
    return error ? path : p.string();
}

}  // namespace

std::int32_t VtiReader::typeCode(const std::string& type)
{
    static const char* const names[] = {"Int8",  "UInt8", "Int16", "UInt16",  "Int32",
                                        "UInt32", "Int64", "UInt64", "Float32", "Float64"};
    for (int i = 0; i < 10; ++i)
        if (type == names[i])
            return i + 1;
    return 0;
}

// Unknown codes have size 0, which rawValue() takes as nothing to read.
std::uint64_t VtiReader::typeBytes(std::int32_t code)
{
    static const std::uint64_t bytes[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    return code >= 0 && code <= 10 ? bytes[code] : 0;
}

VtiReader::VtiReader(const std::string& path)
{
    open(path, {});
}

// Used for the pieces of a parallel file: the openers are the files on the way down to this one.
VtiReader::VtiReader(const std::string& path, const std::vector<std::string>& openers)
{
    open(path, openers);
}

VtiReader::~VtiReader()
{
    m_file.close();
    // Going from the back, no erase has to move the remaining pieces.
    while (!m_pieces.empty())
        deletePiece(m_pieces.size() - 1);
}

void VtiReader::deletePiece(std::size_t index)
{
    if (index >= m_pieces.size())
        return;
    // The piece that served the last value may move or go.
    m_lastPiece = nullptr;
    m_pieces[index].reader.reset();
    m_pieces.erase(m_pieces.begin() + std::ptrdiff_t(index));
}

// The checks in this class rely on this call not returning: open(), for one, reads extent[5] right
// after testing the size.
void VtiReader::damaged(const std::string& what) const
{
    fatalInputError("The VTI file " + m_fileName + " is damaged: " + what + ".");
}

void VtiReader::open(const std::string& path, const std::vector<std::string>& openers)
{
    m_file.open(path, std::ios::in | std::ios::binary);
    if (m_file.is_open()) {
        m_fileName = path;
        m_parallel = extensionOf(path) == "pvti";
    } else {
        // A missing "run.vti" is looked for as "run.pvti", and the file is then treated as
        // parallel whatever the caller asked for.
        const std::string master = removeExtension(path) + ".pvti";
        m_file.open(master, std::ios::in | std::ios::binary);
        if (!m_file.is_open())
            fatalInputError("Could neither open the vti file " + path + " nor the pvti file " + master);
        m_fileName = master;
        m_parallel = true;
    }
    m_file.seekg(0, std::ios::end);
    m_fileSize = static_cast<std::uint64_t>(m_file.tellg());
    m_file.seekg(0);

    // Each reader extends its own copy, so only files on the direct way down are refused. Two
    // sibling pieces may name the same file, but a master that names itself would otherwise open
    // without end.
    std::vector<std::string> chain = openers;
    const std::string self = canonical(m_fileName);
    if (std::find(chain.begin(), chain.end(), self) != chain.end())
        damaged("its pieces lead back to " + m_fileName);
    chain.push_back(self);

    const std::string header = readHeaderText();
    bool tooDeep = false;
    const XmlNode document = XmlNode::parseString(header, tooDeep);
    // A text that is no XML leaves a reader without image and arrays instead of an error; only too
    // deep a nesting is reported.
    if (document.isEmpty()) {
        if (tooDeep)
            damaged("its header has " + nestingDepthMessage());
        return;
    }
    // A text without declaration gives the root element itself.
    XmlNode root = document.childByName("VTKFile");
    if (root.isEmpty())
        root = document;

    // Anything but the exact word "LittleEndian", a missing attribute included, counts as
    // big-endian.
    m_bigEndianFile = root.attribute("byte_order") != "LittleEndian";
    m_compressed = !root.attribute("compressor").empty();
    m_headerWordSize = root.attribute("header_type") == "UInt64" ? 8 : 4;

    const XmlNode image = root.childByName(m_parallel ? "PImageData" : "ImageData");
    if (image.isEmpty())
        return;
    m_hasImage = true;
    const std::vector<std::string> extent = splitAtSeparator(image.attribute("WholeExtent"), " ");
    const std::vector<std::string> origin = splitAtSeparator(image.attribute("Origin"), " ");
    const std::vector<std::string> spacing = splitAtSeparator(image.attribute("Spacing"), " ");
    if (extent.size() < 6)
        damaged("its WholeExtent has fewer than six items");
    if (origin.size() < 3 || spacing.size() < 3)
        damaged("its Origin or Spacing has fewer than three items");
    for (int i = 0; i < 6; ++i)
        m_wholeExtent[i] = parseUnsigned(extent[i]);
    for (int i = 0; i < 3; ++i) {
        m_origin[i] = parseDouble(origin[i]);
        m_spacing[i] = parseDouble(spacing[i]);
        // The extents are unsigned, so a reversed pair would make every later difference wrap to a
        // huge number.
        if (m_wholeExtent[2 * i + 1] < m_wholeExtent[2 * i])
            damaged("its WholeExtent ends before it starts");
    }

    // A parallel master only describes its arrays; offsets and values are in the files of the
    // pieces.
    const XmlNode holder = m_parallel ? image.childByName("PCellData")
                                      : image.childByName("Piece").childByName("CellData");
    const std::string arrayName = m_parallel ? "PDataArray" : "DataArray";
    for (int k = 0; k < holder.childCountByName(arrayName); ++k) {
        const XmlNode a = holder.childByNameAt(arrayName, k);
        DataArrayInfo info;
        info.offset = a.hasAttribute("offset") ? parseUnsigned(a.attribute("offset")) : 0;
        info.components =
            a.hasAttribute("NumberOfComponents") ? parseUnsigned(a.attribute("NumberOfComponents")) : 1;
        // An unknown type gives code 0 and stays in the list, so that the array can still be found
        // by name.
        info.typeCode = typeCode(a.attribute("type"));
        info.name = a.attribute("Name");
        m_arrays.push_back(info);
    }
    // Arrays of an unknown type are refused only when they are selected.
    if (!m_parallel)
        for (const DataArrayInfo& info : m_arrays)
            if (info.typeCode != 0)
                locate(info);

    if (m_parallel) {
        for (int k = 0; k < image.childCountByName("Piece"); ++k) {
            const XmlNode p = image.childByNameAt("Piece", k);
            const std::vector<std::string> bounds = splitAtSeparator(p.attribute("Extent"), " ");
            if (bounds.size() < 6)
                damaged("a piece extent has fewer than six items");
            Piece piece;
            for (int i = 0; i < 6; ++i)
                piece.extent[i] = parseUnsigned(bounds[i]);
            for (int i = 0; i < 3; ++i) {
                // Pieces must lie within the whole extent, on the same axis ranges that rawValue()
                // compares voxels with.
                if (piece.extent[2 * i + 1] < piece.extent[2 * i] || piece.extent[2 * i] < m_wholeExtent[2 * i]
                    || piece.extent[2 * i + 1] > m_wholeExtent[2 * i + 1])
                    damaged("a piece extent lies outside its WholeExtent");
            }
            // The source name is taken relative to the master's directory. The piece is opened and
            // checked completely here and may be a parallel file itself.
            piece.reader.reset(new VtiReader(directoryOf(m_fileName) + p.attribute("Source"), chain));
            const auto& inner = piece.reader->wholeExtent();
            // rawValue() hands the piece voxels counted from the start of its extent, so the
            // piece's file must have the same size along each axis.
            for (int i = 0; i < 3; ++i) {
                if (inner[2 * i + 1] - inner[2 * i] != piece.extent[2 * i + 1] - piece.extent[2 * i])
                    damaged("the piece " + piece.reader->fileName() + " does not have the size of its extent");
            }
            m_pieces.push_back(std::move(piece));
        }
        // Pieces lie inside the extent, so together they cover it only when
        // they hold at least as many cells.
        const auto cellsOf = [](const auto& e) {
            // Taken in long double, since a product of three damaged 64-bit extents could wrap to
            // a small number.
            return (long double)(e[1] - e[0]) * (e[3] - e[2]) * (e[5] - e[4]);
        };
        long double cells = 0;
        for (const Piece& p : m_pieces)
            cells += cellsOf(p.extent);
        // Overlapping pieces can reach the sum and still leave a gap; a voxel in such a gap is
        // refused when it is asked for. Two pieces of 32 cells are just enough for a 4 × 4 × 4
        // extent.
        if (cells < cellsOf(m_wholeExtent))
            damaged("its pieces do not cover its WholeExtent");
    }
}

std::string VtiReader::readHeaderText()
{
    // The XML part ends with the opening of the appended data; what follows
    // the "_" is binary.
    const std::string marker = "<AppendedData";
    std::string text;
    std::vector<char> chunk(65536);
    std::size_t searched = 0;
    std::size_t found = std::string::npos;
    while (found == std::string::npos && m_file) {
        m_file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        text.append(chunk.data(), static_cast<std::size_t>(m_file.gcount()));
        found = text.find(marker, searched);
        // The next search starts 12 bytes before the end, one less than the marker's 13, so a
        // marker cut by a chunk border is still found. After the first 65536 bytes that is 65524.
        searched = text.size() >= marker.size() ? text.size() - marker.size() + 1 : 0;
    }
    m_file.clear();
    // The largest value means the stream's place is unknown, which makes the next readBytes()
    // seek.
    m_streamPosition = UINT64_MAX;
    if (found == std::string::npos)
        return text;
    std::size_t end = found + marker.size();
    std::size_t close = std::string::npos;
    std::size_t underscore = std::string::npos;
    while (true) {
        if (close == std::string::npos)
            close = text.find('>', end);
        // The "_" counts only after the closing ">", since the tag's attributes may contain one
        // themselves.
        if (close != std::string::npos)
            underscore = text.find('_', close);
        if (underscore != std::string::npos || !m_file)
            break;
        m_file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (m_file.gcount() == 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(m_file.gcount()));
    }
    m_file.clear();
    if (underscore == std::string::npos)
        damaged("no \"_\" opens its appended data");
    // The text starts at byte 0 of the file, so an index in it is also a file position. It is at
    // least 1 here, which leaves 0 to mean that there is no appended data.
    m_appendedStart = underscore + 1;
    // Cuts the text behind the marker and closes the open elements, so the parser gets complete
    // XML without the binary part.
    return text.substr(0, end) + " /></VTKFile>";
}

// Reads at m_filePosition and moves it on. That is the wanted place, while m_streamPosition is
// where the last read left the stream; a seek is made only when they differ, so reading on costs
// none.
void VtiReader::readBytes(char* bytes, std::uint64_t count, const char* what)
{
    if (m_filePosition + count > m_fileSize)
        damaged(std::string(what) + " end past the end of the file");
    if (m_filePosition != m_streamPosition) {
        m_file.clear();
        m_file.seekg(static_cast<std::streamoff>(m_filePosition));
    }
    m_file.read(bytes, static_cast<std::streamsize>(count));
    if (static_cast<std::uint64_t>(m_file.gcount()) != count) {
        // After a short read the stream's place is no longer known, so the next read has to seek.
        m_streamPosition = UINT64_MAX;
        damaged(std::string(what) + " cannot be read");
    }
    m_filePosition += count;
    m_streamPosition = m_filePosition;
}

std::uint64_t VtiReader::readHeaderWord()
{
    unsigned char bytes[8] = {};
    readBytes(reinterpret_cast<char*>(bytes), m_headerWordSize, "the size words of its arrays");
    return swapHeaderWord(bytes);
}

// Builds the value by shifts, independent of the machine's own byte order. The bytes 1, 0, 0, 0
// give 1 in a little-endian file and 16777216 in a big-endian one.
std::uint64_t VtiReader::swapHeaderWord(const unsigned char* bytes) const
{
    // A 4-byte word fills the low half of the value.
    std::uint64_t value = 0;
    for (int i = 0; i < m_headerWordSize; ++i) {
        const int shift = m_bigEndianFile ? 8 * (m_headerWordSize - 1 - i) : 8 * i;
        value |= std::uint64_t(bytes[i]) << shift;
    }
    return value;
}

// The first array of that name is taken when several share it.
void VtiReader::readField(const std::string& name)
{
    for (const DataArrayInfo& info : m_arrays) {
        if (info.name == name) {
            selectArray(info);
            return;
        }
    }
    fatalInputError("Could not set the field " + name + " since it does not exist in this VTI file.");
}

void VtiReader::selectArray(const DataArrayInfo& info)
{
    if (std::find(m_arrays.begin(), m_arrays.end(), info) == m_arrays.end())
        fatalInputError("Could not set the field " + info.name
                        + " since it does not exist with the exact parameters in this VTI file.");
    m_selected = info;
    m_isSelected = true;
    m_lastPiece = nullptr;
    if (m_parallel) {
        // Pieces select by name, because each file has its own offsets for the array.
        for (Piece& piece : m_pieces)
            piece.reader->readField(info.name);
        return;
    }
    locate(info);
}

// Finds an array's bytes and checks its size words against the file, without reading values. It
// also empties the caches, which belong to one array at a time. open() calls it for each array of
// known type as a check, so the state it leaves there is that of the last one; selectArray() must
// run it again.
void VtiReader::locate(const DataArrayInfo& info)
{
    m_valueBytesPerValue = typeBytes(info.typeCode);
    if (m_appendedStart == 0)
        damaged("it holds no appended data");
    if (info.components == 0)
        damaged("the array " + info.name + " has " + std::to_string(info.components) + " components");
    const auto& e = m_wholeExtent;
    // A 10 × 10 × 10 image with three Float32 components needs 1000 · 3 · 4 = 12000 bytes.
    const long double voxels = (long double)(e[1] - e[0]) * (e[3] - e[2]) * (e[5] - e[4]);
    const long double expected = voxels * info.components * m_valueBytesPerValue;
    // zlib inflates at most about 1032-fold.
    if (expected > (long double)m_fileSize * 1100.0L)
        damaged("the array " + info.name + " is larger than the file can hold");
    // Converted only after the limit above, so absurd extents are refused before they reach an
    // integer.
    const std::uint64_t bytes = static_cast<std::uint64_t>(expected);

    // Offsets count from the byte after the "_".
    m_filePosition = m_appendedStart + info.offset;
    if (info.offset > m_fileSize)
        damaged("the offset of " + info.name + " lies past the end of the file");
    if (!m_compressed) {
        // Uncompressed values follow one size word. A count larger than needed is accepted and the
        // rest ignored.
        const std::uint64_t count = readHeaderWord();
        if (count < bytes)
            damaged("the byte count of " + info.name + " is smaller than its values");
        if (m_filePosition + bytes > m_fileSize)
            damaged("the values of " + info.name + " end past the end of the file");
        m_dataStart = m_filePosition;
        m_arrayBytes = bytes;
        // An empty window makes the first value request load one.
        m_windowBegin = m_windowEnd = 0;
        return;
    }
    // A compressed array starts with three words: the number of blocks, their inflated size and
    // the inflated size of a shorter last block. One compressed size per block follows, then the
    // blocks themselves.
    m_blockCount = readHeaderWord();
    m_blockSize = readHeaderWord();
    m_lastBlockSize = readHeaderWord();
    // VTK writes 0 for a full last block.
    const std::uint64_t last = m_lastBlockSize == 0 ? m_blockSize : m_lastBlockSize;
    if (m_blockSize == 0 || m_blockSize > (1u << 30) || last > m_blockSize)
        damaged("the block sizes of " + info.name + " are impossible");
    // Rounds up. For 100000 bytes in blocks of 32768 this gives 4 blocks, and the last must hold
    // 100000 - 3 · 32768 = 1696 bytes.
    const std::uint64_t blocks = (bytes + m_blockSize - 1) / m_blockSize;
    if (m_blockCount != blocks || (blocks > 0 && (blocks - 1) * m_blockSize + last != bytes))
        damaged("the blocks of " + info.name + " do not hold its values");
    // Checked before the table is sized, so a damaged count cannot demand more memory than the
    // file accounts for. The minimum keeps the unsigned difference from wrapping.
    if (m_blockCount * m_headerWordSize > m_fileSize - std::min(m_fileSize, m_filePosition))
        damaged("the block table of " + info.name + " ends past the end of the file");
    m_blockSizes.resize(m_blockCount);
    std::uint64_t largest = 0;
    for (std::uint64_t& size : m_blockSizes) {
        size = readHeaderWord();
        largest = std::max(largest, size);
    }
    m_blockStarts.resize(m_blockCount);
    // The first block begins right after the table, and each start is the sum of the sizes before
    // it: sizes 500 and 700 from 2000 give starts 2000 and 2500.
    std::uint64_t position = m_filePosition;
    for (std::uint64_t k = 0; k < m_blockCount; ++k) {
        m_blockStarts[k] = position;
        if (m_blockSizes[k] > m_fileSize - std::min(m_fileSize, position))
            damaged("the blocks of " + info.name + " end past the end of the file");
        position += m_blockSizes[k];
    }
    // No block holds more than the array, whatever its block size claims;
    // the slack lets a block that inflates to too much be told apart.
    m_slotBytes = static_cast<std::uint64_t>(std::floor(std::min(m_blockSize, bytes) * 1.1 + 12));
    // About 2 MiB of inflated blocks at a time.
    m_batchLimit = std::clamp<std::uint64_t>((std::uint64_t(2) << 20) / m_slotBytes, 1, 64);
    m_batchFirst = m_batchCount = 0;
    m_loadedBlock = UINT64_MAX;
    // Chosen so that adding the block size cannot wrap: real positions lie below it, and the first
    // request therefore loads a block.
    m_loadedBegin = UINT64_MAX - m_blockSize;
    m_loadedBytes = nullptr;
}

void VtiReader::loadBlock(std::uint64_t block)
{
    if (m_batchCount == 0 || block < m_batchFirst || block >= m_batchFirst + m_batchCount) {
        // Reading on through the array pays for a batch; jumping about, one block.
        const bool follows = m_batchCount == 0 ? block == 0 : block == m_batchFirst + m_batchCount;
        inflateBatch(block, follows ? std::min(m_batchLimit, m_blockCount - block) : 1);
    }
    m_loadedBlock = block;
    m_loadedBegin = block * m_blockSize;
    // Set anew after each load, since inflating may resize the buffer and leave the old pointer
    // dangling.
    m_loadedBytes = m_decompressed.data() + (block - m_batchFirst) * m_slotBytes;
}

// Reads and inflates consecutive blocks, the one at place k into slot k. It may take fewer than
// asked for, so callers go by m_batchCount.
void VtiReader::inflateBatch(std::uint64_t first, std::uint64_t count)
{
    // The blocks lie one after another: one read takes the batch. Past 8 MiB
    // of compressed bytes the batch ends early (its first block always stays).
    std::uint64_t compressedBytes = 0;
    std::uint64_t n = 0;
    while (n < count && (n == 0 || compressedBytes + m_blockSizes[first + n] <= (std::uint64_t(8) << 20))) {
        compressedBytes += m_blockSizes[first + n];
        ++n;
    }
    count = n;
    // The slots are about to be overwritten, so the batch counts as empty until all its blocks
    // have passed the checks.
    m_batchCount = 0;
    if (m_compressedBlock.size() < compressedBytes)
        m_compressedBlock.resize(compressedBytes);
    if (m_decompressed.size() < count * m_slotBytes)
        m_decompressed.resize(count * m_slotBytes);
    m_filePosition = m_blockStarts[first];
    readBytes(reinterpret_cast<char*>(m_compressedBlock.data()), compressedBytes, "the compressed blocks");

    // Each block has its own status and length entry, so the workers need no lock.
    std::vector<int> status(count, Z_OK);
    std::vector<uLongf> lengths(count, 0);
    const std::uint64_t base = m_blockStarts[first];
    // Each block inflates into its own slot; errors are reported afterwards,
    // in block order.
    const int threads = std::max(1, omp_get_max_threads());
    // The workers are kept between batches and rebuilt only when the thread count has changed. A
    // single block is inflated by the calling thread and needs none.
    if (count > 1 && (!m_workers || m_workers->threadCount() != threads))
        m_workers = std::make_unique<BlockWorkers>(threads);
    const auto inflate = [&](int k) {
        const std::uint64_t block = first + std::uint64_t(k);
        // Goes in as the room in the slot and comes back as the number of bytes inflated.
        uLongf length = static_cast<uLongf>(m_slotBytes);
        status[k] = uncompress(m_decompressed.data() + std::uint64_t(k) * m_slotBytes, &length,
                               m_compressedBlock.data() + (m_blockStarts[block] - base),
                               static_cast<uLong>(m_blockSizes[block]));
        lengths[k] = length;
    };
    if (count > 1)
        m_workers->run(static_cast<int>(count), inflate);
    else
        inflate(0);
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t block = first + k;
        const std::uint64_t expected =
            block + 1 == m_blockCount && m_lastBlockSize != 0 ? m_lastBlockSize : m_blockSize;
        if (status[k] != Z_OK)
            fatalInputError("Error while decompressing the image data");
        // Positions are computed from the block size alone, so a block of another length would
        // shift or lack values even if zlib reports success.
        if (lengths[k] != expected)
            damaged("block " + std::to_string(block) + " of " + m_selected.name + " inflates to "
                    + std::to_string(lengths[k]) + " bytes instead of " + std::to_string(expected));
    }
    m_batchFirst = first;
    m_batchCount = count;
}

void VtiReader::loadWindow(std::uint64_t position)
{
    // Powers of two, so that no value of 1, 2, 4 or 8 bytes crosses a window.
    constexpr std::uint64_t large = std::uint64_t(1) << 20, small = 4096;
    // Reading on, or starting at 0, takes 1 MiB; a jump elsewhere takes 4 KiB. A position less
    // than 1 MiB past the window still counts as reading on.
    const bool follows = m_windowEnd == 0 ? position == 0 : position >= m_windowEnd && position < m_windowEnd + large;
    const std::uint64_t width = follows ? large : small;
    // Clears the low bits: position 5000 with a width of 4096 begins at 4096, and the window ends
    // at 8192 or at the array's end.
    const std::uint64_t begin = position & ~(width - 1);
    const std::uint64_t end = std::min(m_arrayBytes, begin + width);
    if (m_window.size() < width)
        m_window.resize(width);
    // Marked empty before the read, so a failed one cannot leave a range that the buffer no longer
    // holds.
    m_windowBegin = m_windowEnd = 0;
    m_filePosition = m_dataStart + begin;
    readBytes(reinterpret_cast<char*>(m_window.data()), end - begin, "the values");
    m_windowBegin = begin;
    m_windowEnd = end;
}

// Fetches one value as little-endian bytes and reports its type code. The result points into the
// reader that served it and is overwritten by its next request, so it must be used at once.
const unsigned char* VtiReader::rawValue(std::uint64_t component, std::uint64_t x, std::uint64_t y,
                                         std::uint64_t z, std::int32_t& code)
{
    if (!m_isSelected)
        fatalInputError("Could not set the field  since it does not exist in this VTI file.");
    if (m_parallel) {
        auto holds = [&](const Piece& p) {
            // Extents name grid points, so the upper bound is excluded: an extent of 0 to 4 holds
            // the cells 0 to 3, and neighbours sharing the bound do not both claim a cell.
            return p.extent[0] <= x && x < p.extent[1] && p.extent[2] <= y && y < p.extent[3] && p.extent[4] <= z
                   && z < p.extent[5];
        };
        // Neighbouring voxels mostly lie in the same piece, so the last one is tried before the
        // search.
        if (!m_lastPiece || !holds(*m_lastPiece)) {
            m_lastPiece = nullptr;
            for (Piece& p : m_pieces) {
                if (holds(p)) {
                    m_lastPiece = &p;
                    break;
                }
            }
            if (!m_lastPiece)
                damaged("no piece holds the voxel " + std::to_string(x) + " " + std::to_string(y) + " "
                        + std::to_string(z));
        }
        Piece& p = *m_lastPiece;
        return p.reader->rawValue(component, x - p.extent[0], y - p.extent[2], z - p.extent[4], code);
    }
    code = m_selected.typeCode;
    const auto& e = m_wholeExtent;
    const std::uint64_t nx = e[1] - e[0], ny = e[3] - e[2], nz = e[5] - e[4];
    if (component >= m_selected.components || x >= nx || y >= ny || z >= nz)
        damaged(m_selected.name + " has no value " + std::to_string(component) + " at " + std::to_string(x) + " "
                + std::to_string(y) + " " + std::to_string(z));
    const std::uint64_t size = m_valueBytesPerValue;
    if (size == 0)
        return m_valueBytes;
    // Components run fastest, then x, y and z. With three Float32 components and nx = 10,
    // component 1 at (2, 1, 0) is value 1 + 3 · (2 + 10) = 37, at byte 148.
    const std::uint64_t position = (component + m_selected.components * (x + (y + ny * z) * nx)) * size;
    const unsigned char* at;
    if (m_compressed) {
        // Two divisions per value would cost as much as the inflating.
        if (position < m_loadedBegin || position >= m_loadedBegin + m_blockSize)
            loadBlock(position / m_blockSize);
        at = m_loadedBytes + (position - m_loadedBegin);
    } else {
        // Also true for the empty window, whose end is 0.
        if (position < m_windowBegin || position + size > m_windowEnd)
            loadWindow(position);
        at = m_window.data() + (position - m_windowBegin);
    }
    // Fixed sizes let the copy compile to one load.
    switch (size) {
    case 8:
        std::memcpy(m_valueBytes, at, 8);
        break;
    case 4:
        std::memcpy(m_valueBytes, at, 4);
        break;
    default:
        std::memcpy(m_valueBytes, at, size);
    }
    // The conversions below expect the low byte first.
    if (m_bigEndianFile)
        std::reverse(m_valueBytes, m_valueBytes + size);
    return m_valueBytes;
}

namespace {

double toDouble(const unsigned char* b, std::int32_t code)
{
    // The argument only supplies the type and is overwritten by the copy. Copying avoids reading
    // through a pointer that may not be aligned for that type.
    auto as = [b](auto value) {
        std::memcpy(&value, b, sizeof(value));
        return static_cast<double>(value);
    };
    switch (code) {
    case 1:
        return as(std::int8_t{});
    case 2:
        return as(std::uint8_t{});
    case 3:
        return as(std::int16_t{});
    case 4:
        return as(std::uint16_t{});
    case 5:
        return as(std::int32_t{});
    case 6:
        return as(std::uint32_t{});
    case 7:
        return as(std::int64_t{});
    // Integers of 64 bits beyond 2^53 are rounded to the nearest double.
    case 8:
        return as(std::uint64_t{});
    case 9:
        return as(float{});
    case 10:
        return as(double{});
    default:
        return 0.0;
    }
}

}  // namespace

template <>
double VtiReader::valueAt<double>(std::uint64_t component, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    std::int32_t code = 0;
    const unsigned char* b = rawValue(component, x, y, z, code);
    return toDouble(b, code);
}

// Keeps the low byte instead of clamping: 300.7 becomes 300 and then 44, and -1 becomes 255.
// Integer types need no conversion, as their low byte comes first.
template <>
unsigned char VtiReader::valueAt<unsigned char>(std::uint64_t component, std::uint64_t x, std::uint64_t y,
                                                 std::uint64_t z)
{
    std::int32_t code = 0;
    const unsigned char* b = rawValue(component, x, y, z, code);
    if (code == 9 || code == 10) {
        // The low byte of the value truncated toward zero, which is the low
        // byte of its 16-bit integer; a value with no integer of 64 bits
        // (not a number, infinite, huge) gives 0 rather than an undefined cast.
        const double v = std::trunc(toDouble(b, code));
        // Written as a negated comparison because every comparison with a NaN is false. The limit
        // lies just below 2^63, about 9.22e18.
        if (!(std::fabs(v) < 9.2e18))
            return 0;
        return static_cast<unsigned char>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) & 0xFFu);
    }
    return code == 0 ? 0 : b[0];
}

// Opens the file with all its checks, pieces included, so a missing or damaged file ends in the
// fatal error and not in false.
bool vtiFileHasField(const std::string& path, const std::string& name)
{
    const VtiReader reader(path);
    for (const VtiReader::DataArrayInfo& info : reader.arrays())
        if (info.name == name)
            return true;
    return false;
}

}  // namespace tessaro::fft
