/*
 * Serves single doubles of a raw binary field straight from disk, optionally as the difference of
 * two files. valueAt turns coordinates into an index and readAt fetches the double there. Both
 * streams advance in step and share m_position, the index that follows the last read. Each read
 * changes this state, so one object cannot be shared between threads.
 */
#include "tools/fftsolver/images/FilesystemImage.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <cstring>

namespace tessaro::fft {

FilesystemImage::FilesystemImage(const std::string& fileName, std::uint64_t pointCount,
                                 std::uint64_t componentCount, std::uint64_t extentX, std::uint64_t extentY,
                                 std::uint64_t extentZ, std::uint64_t offsetX)
    : m_pointCount(pointCount)
    , m_componentCount(componentCount)
    , m_extentX(extentX)
    , m_extentY(extentY)
    , m_extentZ(extentZ)
    , m_offsetX(offsetX)
    , m_fileName(fileName)
{
    open(m_stream, m_fileName);
}

// Streams cannot be copied, so the files are opened again by name. m_position starts at 0 rather
// than at the source's value, which makes the first read seek.
FilesystemImage::FilesystemImage(const FilesystemImage& other)
    : m_pointCount(other.m_pointCount)
    , m_componentCount(other.m_componentCount)
    , m_extentX(other.m_extentX)
    , m_extentY(other.m_extentY)
    , m_extentZ(other.m_extentZ)
    , m_offsetX(other.m_offsetX)
    , m_fileName(other.m_fileName)
    , m_subtrahendFileName(other.m_subtrahendFileName)
{
    open(m_stream, m_fileName);
    if (!m_subtrahendFileName.empty())
        open(m_subtrahendStream, m_subtrahendFileName);
}

void FilesystemImage::openSubtrahend(const std::string& fileName)
{
    // A non-empty name is also what switches on the subtraction in valueAt.
    m_subtrahendFileName = fileName;
    open(m_subtrahendStream, fileName);
    m_position = 0;  // the next read seeks both streams
}

void FilesystemImage::open(std::ifstream& stream, const std::string& fileName)
{
    stream.open(fileName, std::ios::binary);
    if (!stream.is_open())
        fatalInputError("Could not open the image file " + fileName);
}

double FilesystemImage::readAt(std::ifstream& stream, const std::string& fileName, std::uint64_t index,
                               bool seek)
{
    char bytes[sizeof(double)];
    if (seek) {
        // seekg does nothing while failbit is set, so the error state is cleared first. Index 10
        // then seeks to byte 80.
        stream.clear();
        stream.seekg(std::streamoff(index * sizeof(double)));
    }
    stream.read(bytes, sizeof bytes);
    // A partial read, such as 4 remaining bytes, also sets failbit and ends here.
    if (!stream)
        fatalInputError("The image file " + fileName + " ends before its value " + std::to_string(index) + ".");
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

double FilesystemImage::valueAt(std::uint64_t p, std::uint64_t c, std::uint64_t x, std::uint64_t y,
                                std::uint64_t z)
{
    // With C = 3, P = 1, nz = 4, ny = 2 and offsetX = 0, component 1 of voxel (1, 0, 2) is 1 + 3 *
    // (2 + 4 * 2) = 31.
    const std::uint64_t a = index(p, c, x, y, z);
    // The next value in the file is read without a seek, so a sweep in
    // index order streams through the buffer.
    const bool seek = a != m_position || m_position == 0;
    // Position 0 means that nothing has been read yet, as any read leaves at least 1. After index
    // 5, index 6 needs no seek, but 5 again does.
    double value = readAt(m_stream, m_fileName, a, seek);
    if (!m_subtrahendFileName.empty())
        value -= readAt(m_subtrahendStream, m_subtrahendFileName, a, seek);
    m_position = a + 1;
    return value;
}

}  // namespace tessaro::fft
