#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tessaro::fft {

// A read-only view of a field kept on disk: the raw doubles of an image of
// P points of C values per voxel (as Vector::writeToFile dumps it), read one
// value at a time, optionally minus a second file of the same layout. Value
// (p, c) of voxel (x, y, z) is the double at index
// c + C (p + P (z + nz (y + ny (x - offsetX)))). A read seeks to its index
// unless it is the next one, so any order is served; a file that ends before a requested value
// is fatal. Parallel loops give every thread its own copy (own streams).
class FilesystemImage
{
public:
    FilesystemImage(const std::string& fileName, std::uint64_t pointCount, std::uint64_t componentCount,
                    std::uint64_t extentX, std::uint64_t extentY, std::uint64_t extentZ, std::uint64_t offsetX);
    FilesystemImage(const FilesystemImage& other);
    FilesystemImage& operator=(const FilesystemImage&) = delete;
    virtual ~FilesystemImage() = default;

    void openSubtrahend(const std::string& fileName);

    double valueAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return valueAt(0, 0, x, y, z); }
    double valueAt(std::uint64_t i, std::uint64_t x, std::uint64_t y, std::uint64_t z)
    {
        return valueAt(0, i, x, y, z);
    }
    double valueAt(std::uint64_t p, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z);

    std::uint64_t index(std::uint64_t p, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return c + m_componentCount * (p + m_pointCount * (z + m_extentZ * (y + m_extentY * (x - m_offsetX))));
    }
    std::uint64_t position() const { return m_position; }

private:
    static void open(std::ifstream& stream, const std::string& fileName);
    static double readAt(std::ifstream& stream, const std::string& fileName, std::uint64_t index, bool seek);

    std::uint64_t m_pointCount;
    std::uint64_t m_componentCount;
    std::uint64_t m_extentX;
    std::uint64_t m_extentY;
    std::uint64_t m_extentZ;
    std::uint64_t m_offsetX;
    std::uint64_t m_position = 0;
    std::string m_fileName;
    std::string m_subtrahendFileName;
    std::ifstream m_stream;
    std::ifstream m_subtrahendStream;
};

}  // namespace tessaro::fft
