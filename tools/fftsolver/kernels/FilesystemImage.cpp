/*
 * Fetches single doubles of a raw field file by index, less the double at the same place of a
 * second file when one is attached. A read turns its five indices into one double number, takes
 * that number from each open stream and then moves the shared position past it. Both streams stand
 * at that position between reads, which is why consecutive reads need no seek.
 */
#include "tools/fftsolver/kernels/FilesystemImage.h"

#include "tools/fftsolver/kernels/ParallelLoops.h"

namespace tessaro::fft {

FilesystemImage::FilesystemImage(const std::string& firstFile, const Layout& layout, const std::string& secondFile)
    : m_fileName(firstFile)
    , m_subtrahendFileName(secondFile)
    , m_layout(layout)
{
    open();
}

// Streams cannot be copied, so the copy opens the files again by name and starts at position 0,
// wherever the other one stands.
FilesystemImage::FilesystemImage(const FilesystemImage& other)
    : m_fileName(other.m_fileName)
    , m_subtrahendFileName(other.m_subtrahendFileName)
    , m_layout(other.m_layout)
{
    open();
}

void FilesystemImage::open()
{
    m_position = 0;
    m_stream.open(m_fileName, std::ios::binary);
    if (!m_stream)
        failKernel("Could not open the image file " + m_fileName);
    if (!m_subtrahendFileName.empty()) {
        m_subtrahendStream.open(m_subtrahendFileName, std::ios::binary);
        if (!m_subtrahendStream)
            failKernel("Could not open the image file " + m_subtrahendFileName);
    }
}

void FilesystemImage::openSubtrahend(const std::string& fileName)
{
    m_subtrahendFileName = fileName;
    if (m_subtrahendStream.is_open())
        m_subtrahendStream.close();
    m_subtrahendStream.clear();
    m_subtrahendStream.open(m_subtrahendFileName, std::ios::binary);
    if (!m_subtrahendStream)
        failKernel("Could not open the image file " + m_subtrahendFileName);
    // Both files advance together from the reads made so far.
    m_subtrahendStream.seekg(static_cast<std::streamoff>(m_position * sizeof(double)), std::ios::beg);
}

std::uint64_t FilesystemImage::index(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l,
                                     std::uint64_t m) const
{
    const Layout& s = m_layout;
    // With firstSlice 2, 4 rows, 6 stored columns, 1 point and 6 components, (3, 1, 2, 0, 5) gives
    // (1·4 + 1)·6 + 2 = 32, then 32·6 + 5 = 197. Slice i counts from the whole field's start and
    // must not lie below firstSlice, as the difference is unsigned.
    return ((((i - s.firstSlice) * s.rows + j) * s.storedColumns + k) * s.pointCount + l) * s.componentsPerPoint + m;
}

// Leaves m_position alone: read may call this twice for one target, and the second stream has to
// be compared with the same old position as the first.
double FilesystemImage::next(std::ifstream& stream, const std::string& name, std::uint64_t target)
{
    // Absolute seeks: a read behind the last one must not rely on an
    // unsigned difference wrapping around.
    if (target != m_position)
        stream.seekg(static_cast<std::streamoff>(target * sizeof(double)), std::ios::beg);
    double value = 0.0;
    stream.read(reinterpret_cast<char*>(&value), sizeof value);
    // A stored field shorter than the box would otherwise be read as garbage.
    if (!stream || stream.gcount() != static_cast<std::streamsize>(sizeof value))
        failKernel("Failed to read the file " + name);
    return value;
}

double FilesystemImage::read(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, std::uint64_t m)
{
    const std::uint64_t g = index(i, j, k, l, m);
    double value = next(m_stream, m_fileName, g);
    if (!m_subtrahendFileName.empty())
        value -= next(m_subtrahendStream, m_subtrahendFileName, g);
    m_position = g + 1;
    return value;
}

}  // namespace tessaro::fft
