#include "tools/fftsolver/kernels/FilesystemImage.h"

#include "tools/fftsolver/kernels/ParallelLoops.h"

namespace tessaro::fft {

FilesystemImage::FilesystemImage(const std::string& firstFile, const Layout& layout, const std::string& secondFile)
    : m_firstName(firstFile)
    , m_secondName(secondFile)
    , m_layout(layout)
{
    open();
}

FilesystemImage::FilesystemImage(const FilesystemImage& other)
    : m_firstName(other.m_firstName)
    , m_secondName(other.m_secondName)
    , m_layout(other.m_layout)
{
    open();
}

void FilesystemImage::open()
{
    m_position = 0;
    m_first.open(m_firstName, std::ios::binary);
    if (!m_first)
        failKernel("Could not open the image file " + m_firstName);
    if (!m_secondName.empty()) {
        m_second.open(m_secondName, std::ios::binary);
        if (!m_second)
            failKernel("Could not open the image file " + m_secondName);
    }
}

void FilesystemImage::openSubtrahend(const std::string& fileName)
{
    m_secondName = fileName;
    if (m_second.is_open())
        m_second.close();
    m_second.clear();
    m_second.open(m_secondName, std::ios::binary);
    if (!m_second)
        failKernel("Could not open the image file " + m_secondName);
    // Both files advance together from the reads made so far.
    m_second.seekg(static_cast<std::streamoff>(m_position * sizeof(double)), std::ios::beg);
}

std::uint64_t FilesystemImage::index(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l,
                                     std::uint64_t m) const
{
    const Layout& s = m_layout;
    return ((((i - s.firstSlice) * s.rows + j) * s.storedColumns + k) * s.pointCount + l) * s.componentsPerPoint + m;
}

double FilesystemImage::next(std::ifstream& stream, const std::string& name, std::uint64_t skip)
{
    if (skip > 0)
        stream.seekg(static_cast<std::streamoff>(skip * sizeof(double)), std::ios::cur);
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
    const std::uint64_t skip = g - m_position;
    double value = next(m_first, m_firstName, skip);
    if (!m_secondName.empty())
        value -= next(m_second, m_secondName, skip);
    m_position = g + 1;
    return value;
}

}  // namespace tessaro::fft
