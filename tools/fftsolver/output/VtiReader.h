#pragma once

#include "tools/fftsolver/output/BlockWorkers.h"
#include "tools/fftsolver/output/DataWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

// Reads one cell-data array of a .vti file, or of a .pvti master through a
// reader per piece file: appended raw data, plain or zlib-compressed, little-
// or big-endian, 32- or 64-bit header words (what this program and VTK
// write). Usage: construct, readField, valueAt, destroy.
//
// Every count of the file is checked before it drives a seek or an
// allocation; a file that contradicts itself is a fatal input error "The VTI
// file <name> is damaged: <what>.". The constructor already checks the
// extent against what the file holds (every array of a known type against
// the file size and its block table, a master's extent against its pieces),
// so a caller may size an image by wholeExtent once an array of it is known
// to exist. Values may be asked for in any order; in ascending order each
// compressed block is inflated once.
class VtiReader
{
public:
    struct DataArrayInfo
    {
        std::string name;
        std::uint64_t offset = 0;
        std::uint64_t components = 1;
        std::int32_t typeCode = 0;
        bool operator==(const DataArrayInfo&) const = default;
    };

    struct Piece
    {
        Extent extent{};
        std::unique_ptr<VtiReader> reader;
    };

    // Opens path, or removeExtension(path) + ".pvti" when path cannot be opened.
    explicit VtiReader(const std::string& path);
    // Closes the file and deletes the pieces.
    ~VtiReader();
    VtiReader(const VtiReader&) = delete;
    VtiReader& operator=(const VtiReader&) = delete;

    // Deletes piece index of a .pvti: its reader closes its file and, a
    // .pvti itself, deletes its own pieces the same way. Later pieces move
    // up one place.
    void deletePiece(std::size_t index);

    // Selects the first array of that name.
    void readField(const std::string& name);
    void selectArray(const DataArrayInfo& info);

    // One component of one voxel (counted from the lower bounds) of the
    // selected array, as double or as unsigned char (integers: their lowest
    // byte; floats: through a 16-bit integer).
    template <class T>
    T valueAt(std::uint64_t component, std::uint64_t x, std::uint64_t y, std::uint64_t z);

    // Copies components of the selected array over an extent (voxels
    // counted from the lower bounds): store(k, x, y, z, value) receives
    // component list[k] (a component listed twice goes to its later
    // position). Voxels and components are visited in file order, so each
    // compressed block is inflated once.
    template <class T, class Store>
    void copyArray(const Extent& extent, const std::vector<std::uint32_t>& list, Store&& store);
    // copyArray into an image: component components[k] of each voxel of the
    // slab [xFrom, xTo) x [yFrom, yTo) x [zFrom, zTo) goes to
    // image.at(k, x, y, z), in one pass over the file.
    template <class Image>
    void copyToImage(Image& image, std::uint64_t xFrom, std::uint64_t xTo, std::uint64_t yFrom, std::uint64_t yTo,
                     std::uint64_t zFrom, std::uint64_t zTo, const std::vector<std::uint32_t>& components)
    {
        copyArray<double>({xFrom, xTo, yFrom, yTo, zFrom, zTo}, components,
                          [&image](std::size_t k, std::uint64_t x, std::uint64_t y, std::uint64_t z, double value) {
                              image.at(k, x, y, z) = value;
                          });
    }

    // 1 to 10 for "Int8" ... "Float64", 0 otherwise; bytes of one value.
    static std::int32_t typeCode(const std::string& type);
    static std::uint64_t typeBytes(std::int32_t code);

    const std::string& fileName() const { return m_fileName; }
    const std::array<std::uint64_t, 6>& wholeExtent() const { return m_wholeExtent; }
    const std::array<double, 3>& origin() const { return m_origin; }
    const std::array<double, 3>& spacing() const { return m_spacing; }
    bool bigEndianFile() const { return m_bigEndianFile; }
    bool compressed() const { return m_compressed; }
    bool parallel() const { return m_parallel; }
    int headerWordSize() const { return m_headerWordSize; }
    std::uint64_t appendedStart() const { return m_appendedStart; }
    const std::vector<DataArrayInfo>& arrays() const { return m_arrays; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    const DataArrayInfo& selected() const { return m_selected; }
    std::uint64_t blockCount() const { return m_blockCount; }
    std::uint64_t blockSize() const { return m_blockSize; }
    std::uint64_t lastBlockSize() const { return m_lastBlockSize; }
    const std::vector<std::uint64_t>& blockSizes() const { return m_blockSizes; }

private:
    VtiReader(const std::string& path, const std::vector<std::string>& openers);
    void open(const std::string& path, const std::vector<std::string>& openers);
    // Checks a serial file's array against the file and sets up reading it.
    void locate(const DataArrayInfo& info);
    std::string readHeaderText();
    std::uint64_t readHeaderWord();
    // One size word of the file (headerWordSize bytes in the file's byte
    // order) as a host value.
    std::uint64_t swapHeaderWord(const unsigned char* bytes) const;
    void readBytes(char* bytes, std::uint64_t count, const char* what);
    [[noreturn]] void damaged(const std::string& what) const;
    // The value's bytes in host order and its type code.
    const unsigned char* rawValue(std::uint64_t component, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                  std::int32_t& code);
    // Makes the inflated block that holds the array byte at position current;
    // a read that follows on from the last batch inflates a whole batch of
    // blocks in parallel, any other read the one block.
    void loadBlock(std::uint64_t block);
    void inflateBatch(std::uint64_t first, std::uint64_t count);
    // Reads the plain array bytes around position into the window: a large
    // window when the reads follow on, a small one otherwise.
    void loadWindow(std::uint64_t position);

    std::ifstream m_file;
    std::string m_fileName;
    std::uint64_t m_fileSize = 0;
    std::array<std::uint64_t, 6> m_wholeExtent{};
    std::array<double, 3> m_origin{};
    std::array<double, 3> m_spacing{};
    bool m_bigEndianFile = true;
    bool m_compressed = false;
    bool m_parallel = false;
    int m_headerWordSize = 4;
    bool m_hasImage = false;
    bool m_isSelected = false;
    DataArrayInfo m_selected;
    std::uint64_t m_appendedStart = 0;
    std::uint64_t m_dataStart = 0;
    std::uint64_t m_filePosition = 0;
    // Where the stream stands, so that reading on needs no seek.
    std::uint64_t m_streamPosition = UINT64_MAX;
    unsigned char m_valueBytes[8] = {};
    std::uint64_t m_valueBytesPerValue = 0;
    std::uint64_t m_blockCount = 0, m_blockSize = 0, m_lastBlockSize = 0;
    std::vector<std::uint64_t> m_blockSizes;
    // File position of each compressed block.
    std::vector<std::uint64_t> m_blockStarts;
    std::uint64_t m_loadedBlock = UINT64_MAX;
    // First byte of the array that the current block holds, and the block's bytes.
    std::uint64_t m_loadedBegin = UINT64_MAX;
    const unsigned char* m_loadedBytes = nullptr;
    // The inflated batch: blocks m_batchFirst ... + m_batchCount - 1, each in
    // a slot of m_slotBytes.
    std::uint64_t m_batchFirst = 0, m_batchCount = 0, m_slotBytes = 0, m_batchLimit = 1;
    std::vector<unsigned char> m_decompressed;
    std::vector<unsigned char> m_compressedBlock;
    std::unique_ptr<BlockWorkers> m_workers;
    // Plain arrays: bytes [m_windowBegin, m_windowEnd) of the array.
    std::uint64_t m_arrayBytes = 0;
    std::uint64_t m_windowBegin = 0, m_windowEnd = 0;
    std::vector<unsigned char> m_window;
    std::vector<DataArrayInfo> m_arrays;
    std::vector<Piece> m_pieces;
    Piece* m_lastPiece = nullptr;
};

// Whether the .vti or .pvti file holds a cell-data array of exactly that name.
template <>
double VtiReader::valueAt<double>(std::uint64_t component, std::uint64_t x, std::uint64_t y, std::uint64_t z);
template <>
unsigned char VtiReader::valueAt<unsigned char>(std::uint64_t component, std::uint64_t x, std::uint64_t y,
                                                 std::uint64_t z);

bool vtiFileHasField(const std::string& path, const std::string& name);

template <class T, class Store>
void VtiReader::copyArray(const Extent& extent, const std::vector<std::uint32_t>& list, Store&& store)
{
    // Ascending components, each with the last position that lists it.
    std::vector<std::pair<std::uint32_t, std::size_t>> order;
    for (std::size_t k = 0; k < list.size(); ++k) {
        auto it = std::find_if(order.begin(), order.end(), [&](const auto& p) { return p.first == list[k]; });
        if (it == order.end())
            order.emplace_back(list[k], k);
        else
            it->second = k;
    }
    std::sort(order.begin(), order.end());
    for (std::uint64_t z = extent[4]; z < extent[5]; ++z)
        for (std::uint64_t y = extent[2]; y < extent[3]; ++y)
            for (std::uint64_t x = extent[0]; x < extent[1]; ++x)
                for (const auto& [component, k] : order)
                    store(k, x, y, z, valueAt<T>(component, x, y, z));
}

}  // namespace tessaro::fft
