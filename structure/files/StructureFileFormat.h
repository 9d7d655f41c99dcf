#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tessaro {

class SettingsMap;

// What the structure file (.tst) and the label file (.t32) share: the header
// "tst1", a 32-bit offset of the trailing settings-map text (0 when there is
// none) and nx, ny, nz as 32-bit numbers, all little-endian; then the run data
// up to the map offset (or the end of the file) and the map text. Everything a
// header says is checked here before it may size a buffer or index a grid.
class StructureFileFormat
{
public:
    static constexpr std::int64_t headerSize = 20;

    struct Header
    {
        std::uint32_t mapOffset = 0;
        std::uint32_t nx = 0;
        std::uint32_t ny = 0;
        std::uint32_t nz = 0;
    };

    static bool readUInt32(std::FILE* file, std::uint32_t& value);
    static bool writeUInt32(std::FILE* file, std::uint32_t value);
    // Reads and compares the four magic bytes; false on a short read, and
    // magicMatches tells a wrong magic from a missing one.
    static bool readMagic(std::FILE* file, bool& magicMatches);
    // The size of the file in bytes, or -1; the position is kept.
    static std::int64_t fileSize(std::FILE* file);

    // The map offset is 0 or lies between the end of the header and the end of the file.
    static bool mapOffsetBeyondFile(const Header& header, std::int64_t fileSize);
    static bool mapOffsetInsideHeader(const Header& header);
    // Bytes of run data: up to the map offset, or to the end of the file.
    static std::int64_t dataLength(const Header& header, std::int64_t fileSize);
    // Extents of 1 .. INT_MAX whose voxel count fits 64 bits, and run data
    // long enough for every z-row to hold at least its minimum of bytes.
    static bool extentsPlausible(const Header& header, std::int64_t dataLength, std::int64_t minRowBytes);

    // "tst1", a map offset of 0 and the extents.
    static bool writeHeader(std::FILE* file, int nx, int ny, int nz);
    // Records the current position (the end of the run data) as the map
    // offset and returns to it. Fails, writing nothing, when the offset does
    // not fit 32 bits, so no file points its map to the wrong place.
    static bool storeMapOffset(std::FILE* file);
    // The rest of the file from the current position as map text; a syntax
    // error keeps the keys read before it, as the map reader does.
    static void readMap(std::FILE* file, SettingsMap& map);
    // The same for a file that must carry its map whole: false with the
    // problem when the text is empty, does not parse, ends inside a line, or
    // holds materials without the voxel length the writers put behind them.
    static bool readMapChecked(std::FILE* file, SettingsMap& map, QString& problem);
    // VoxelLength, else the older Physics:voxelLength; otherwise unchanged.
    static void takeVoxelLength(SettingsMap& map, double& voxelLength);

    // Buffered reading of the run data that never passes its end, so a short
    // file cannot make a reader consume the map text as runs.
    class RunReader
    {
    public:
        RunReader(std::FILE* file, std::int64_t dataLength);
        bool read(unsigned char* bytes, std::size_t count)
        {
            if (m_end - m_pos >= count) {
                for (std::size_t i = 0; i < count; ++i)
                    bytes[i] = m_buffer[m_pos + i];
                m_pos += count;
                return true;
            }
            return refill(bytes, count);
        }

    private:
        bool refill(unsigned char* bytes, std::size_t count);

        std::FILE* m_file;
        std::int64_t m_left;
        std::unique_ptr<unsigned char[]> m_buffer;
        std::size_t m_pos = 0;
        std::size_t m_end = 0;
    };

    static std::uint32_t decodeUInt32(const unsigned char* bytes)
    {
        return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
               (std::uint32_t(bytes[3]) << 24);
    }
    static void encodeUInt32(std::uint32_t value, unsigned char* bytes)
    {
        bytes[0] = static_cast<unsigned char>(value);
        bytes[1] = static_cast<unsigned char>(value >> 8);
        bytes[2] = static_cast<unsigned char>(value >> 16);
        bytes[3] = static_cast<unsigned char>(value >> 24);
    }

    // Closes a standard stream on every way out of a scope.
    struct FileCloser
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
};

}  // namespace tessaro
