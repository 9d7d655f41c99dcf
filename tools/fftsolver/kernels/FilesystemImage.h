#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace tessaro::fft {

// A field stored on disk as the raw doubles of an image's storage (the
// local slab, slices outermost, no header), read forward by index. The value
// of (slice i, row j, column k, point l, component m) is the double number
//   ((((i − x0)·ny′ + j)·nz′ + k)·P′ + l)·c′ + m
// of the file, nz′ the stored row length of the writing image. With a second
// file the value is first − second. Each thread of a kernel keeps its own
// copy, whose streams start at the beginning.
class FilesystemImage
{
public:
    struct Layout
    {
        std::uint64_t pointCount = 1;        // P′
        std::uint64_t componentsPerPoint = 6;  // c′
        std::uint64_t localSlices = 0;
        std::uint64_t rows = 0;              // ny′
        std::uint64_t storedColumns = 0;     // nz′
        std::uint64_t firstSlice = 0;        // x0
    };

    // Opens the first file; a file that cannot be opened fails the kernel
    // with "Could not open the image file <name>".
    FilesystemImage(const std::string& firstFile, const Layout& layout, const std::string& secondFile = {});
    // P points of C values per voxel over slices from offsetX of ny x nz.
    FilesystemImage(const std::string& fileName, std::uint64_t pointCount, std::uint64_t componentCount,
                    std::uint64_t extentX, std::uint64_t ny, std::uint64_t nz, std::uint64_t offsetX)
        : FilesystemImage(fileName, Layout{pointCount, componentCount, extentX, ny, nz, offsetX})
    {
    }
    FilesystemImage(const FilesystemImage& other);
    FilesystemImage& operator=(const FilesystemImage&) = delete;

    // Attaches the file whose values are subtracted from the first file's,
    // value by value; call before the first read.
    void openSubtrahend(const std::string& fileName);
    const std::string& subtrahendFileName() const { return m_subtrahendFileName; }

    std::uint64_t index(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, std::uint64_t m) const;
    // The value at any position (reads in storage order seek nothing); a
    // file that ends first fails with "Failed to read the file <name>".
    double read(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, std::uint64_t m);

    // Value (p 0, c 0), value i = p C + c, and value c of point p of a voxel.
    double valueAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return read(x, y, z, 0, 0); }
    double valueAt(std::uint64_t i, std::uint64_t x, std::uint64_t y, std::uint64_t z)
    {
        return read(x, y, z, i / m_layout.componentsPerPoint, i % m_layout.componentsPerPoint);
    }
    double valueAt(std::uint64_t p, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z)
    {
        return read(x, y, z, p, c);
    }

    const Layout& layout() const { return m_layout; }

private:
    void open();
    double next(std::ifstream& stream, const std::string& name, std::uint64_t target);

    std::string m_fileName;
    std::string m_subtrahendFileName;
    Layout m_layout;
    std::uint64_t m_position = 0;
    std::ifstream m_stream;
    std::ifstream m_subtrahendStream;
};

}  // namespace tessaro::fft
