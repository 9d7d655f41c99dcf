/*
 * Reads and writes voxel values stored without any description of their shape, so read() depends
 * on extents set beforehand and compares them with the file size to find the value width. It then
 * fetches the sub-box row by row through readRow() and hands each row to setRowX(), as raw values
 * when m_stream is set and otherwise as material IDs from classify(). Writing goes through
 * writeBytes(), which turns each material ID into a byte by a 16-entry table; write() uses the
 * identity table.
 */
#include "structure/files/VolumeFileRAW.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/Histogram.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tessaro {

namespace {

// Maps each material ID to itself; another table passed to writeBytes() would give the IDs other
// byte values.
constexpr unsigned char kIdentity[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Starts at the highest byte: 0x34, 0x12 with w = 2 gives 0x12, then 0x1234. It does not depend on
// the byte order of the machine.
std::uint32_t littleEndian(const unsigned char* p, int w)
{
    std::uint32_t v = 0;
    for (int i = w - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

VolumeFileRAW::VolumeFileRAW(const QString& fileName) : VolumeFile(fileName) {}

void VolumeFileRAW::setThresholds(std::vector<std::uint32_t> thresholds, std::vector<std::uint32_t> materials)
{
    m_thresholds = std::move(thresholds);
    m_materials = std::move(materials);
}

// The thresholds need not ascend, but their order decides: with 200 before 100, the value 50 falls
// in the class of 200. Without classes every value is returned unchanged, so a file that already
// holds material IDs passes through.
std::uint32_t VolumeFileRAW::classify(std::uint32_t value) const
{
    const std::size_t n = std::min(m_thresholds.size(), m_materials.size());
    for (std::size_t k = 0; k < n; ++k)
        if (m_thresholds[k] >= value)
            return m_materials[k];
    return value;
}

// The file says nothing about its extents, so this fails and leaves the arguments untouched.
bool VolumeFileRAW::readFileExtents(int&, int&, int&)
{
    return false;
}

// The caller sizes the buffers: bytes must hold values.size() * w bytes, as that size sets how
// much is read.
bool VolumeFileRAW::readRow(std::FILE* file, int w, int y, int z, std::vector<unsigned char>& bytes,
                            std::vector<std::uint32_t>& values) const
{
    // Example: m_nx = 10, m_ny = 5, m_x0 = 2, y = 3, z = 1 give 2 + 10 * (3 + 5 * 1) = 82, so
    // 2-byte values start 164 bytes after the header. The 64-bit casts keep large volumes from
    // overflowing int.
    const std::int64_t index = m_x0 + std::int64_t(m_nx) * (y + std::int64_t(m_ny) * z);
    if (::fseeko(file, m_headerLength + index * w, SEEK_SET) != 0)
        return false;
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = littleEndian(bytes.data() + i * w, w);
    return true;
}

bool VolumeFileRAW::read()
{
    const QByteArray name = m_fileName.toUtf8();
    StructureFileFormat::FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file) {
        logMessage("VolumeFileRAW: could not open '%s' for reading: %s.\n", name.constData(), std::strerror(errno));
        return false;
    }
    const std::int64_t size = StructureFileFormat::fileSize(file.get());
    if (size < 0 || ::fseeko(file.get(), m_headerLength, SEEK_SET) != 0) {
        logMessage("VolumeFileRAW: could not position '%s' after its header of %lld bytes (file size %lld).\n",
                   name.constData(), static_cast<long long>(m_headerLength), static_cast<long long>(size));
        return false;
    }
    if (!checkGivenExtents("VolumeFileRAW", 4))
        return false;
    const std::int64_t n = std::int64_t(m_nx) * m_ny * m_nz;
    // The bytes behind the header must be exactly 1, 2 or 4 times the voxel count. For 1000 voxels
    // and a header of 512 bytes, a file of 2512 bytes has 2-byte values; with the header length
    // left at 0 it matches no width and is refused.
    const std::int64_t d = size - m_headerLength;
    logDebug("bits = %le\n", double(d) / double(n));
    int w = 0;
    if (d == 4 * n) {
        w = 4;
        m_sourceBits = 16;
    } else if (d == 2 * n) {
        w = 2;
        m_sourceBits = 16;
    } else if (d == n) {
        w = 1;
        m_sourceBits = 8;
    } else {
        // Closes the file first, so it is not held open while the warning is given.
        file.reset();
        warn(QStringLiteral("Input file %1\n file length %2 does not agree with yourheader %3 and edge lengths "
                            "%4,%5, and %6,\n total: %7\n")
                 .arg(m_fileName)
                 .arg(size)
                 .arg(m_headerLength)
                 .arg(m_nx)
                 .arg(m_ny)
                 .arg(m_nz)
                 .arg(n + m_headerLength));
        return false;
    }
    logDebug("VolumeFileRAW: reading RAW file, extents = <%d %d %d>, voxelSize = %d\n", m_nx, m_ny, m_nz, w);
    std::vector<unsigned char> bytes(std::size_t(m_sx) * w);
    std::vector<std::uint32_t> values(static_cast<std::size_t>(m_sx));
    // The histogram is sized before the first setRowX(), since the raw values are counted there.
    if (m_stream && !m_to16Bit && !m_histogram->setHistogramSize(8 * w)) {
        logMessage("VolumeFileRAW: the histogram cannot take the %d-bit values of '%s'.\n", 8 * w, name.constData());
        return false;
    }
    // Returns false so that a failed row can be reported and left in one statement.
    const auto rowFailed = [&](int y, int z) {
        logMessage("VolumeFileRAW: could not read %lld bytes of row y = %d, z = %d of '%s'; the file of %lld bytes "
                   "was expected to hold them.\n",
                   static_cast<long long>(bytes.size()), y, z, name.constData(), static_cast<long long>(size));
        return false;
    };

    // This extra pass reads the whole sub-box once but stores no voxel; an unreadable row ends
    // read() here already.
    if (w == 4 && m_stream && m_to16Bit) {
        // Only for the log line: the 16-bit grid keeps the low 16 bits whatever the range.
        ProgressScope analyze(QStringLiteral("Analyze RAW-File"), m_sz + 1);
        double lo = 0.0;
        double hi = 0.0;
        bool first = true;
        for (int z = m_z0; z < m_z0 + m_sz; ++z) {
            ProgressData::instance().setValue(z - m_z0 + 1);
            for (int y = m_y0; y < m_y0 + m_sy; ++y) {
                if (!readRow(file.get(), w, y, z, bytes, values))
                    return rowFailed(y, z);
                for (std::uint32_t v : values) {
                    if (first && y == 0 && z == 0)
                        lo = hi = v;
                    first = false;
                    lo = std::min(lo, double(v));
                    hi = std::max(hi, double(v));
                }
            }
        }
        logDebug("min = %le, max = %le\n", lo, hi);
    }

    ProgressScope progress(QStringLiteral("Reading RAW-File"), m_sz + 1);
    ProgressData& state = ProgressData::instance();
    for (int z = m_z0; z < m_z0 + m_sz; ++z) {
        state.setValue(z - m_z0 + 1);
        // Cancelling is checked once per slice; slices already stored stay in the grid.
        if (state.isCancelled())
            return false;
        for (int y = m_y0; y < m_y0 + m_sy; ++y) {
            if (!readRow(file.get(), w, y, z, bytes, values))
                return rowFailed(y, z);
            // The histogram counts each value once, through setRowX().
            if (!m_stream)
                for (int i = 0; i < m_sx; ++i) {
                    values[i] = classify(values[i]);
                    // The 4-bit grid would keep only the low bits: another material.
                    if (values[i] > 15) {
                        // For example, 18 would end up as material 2 in four bits.
                        logMessage("VolumeFileRAW: the value at (%d, %d, %d) of '%s' falls in no threshold class "
                                   "and is no material ID.\n",
                                   m_x0 + i, y, z, m_fileName.toUtf8().constData());
                        return false;
                    }
                }
            setRowX(y, z, values.data(), m_x0, m_sx);
        }
    }
    return true;
}

// The bytes come out with no header, in the order read() expects: with the same extents and header
// length 0, read() finds a width of 1.
bool VolumeFileRAW::writeBytes(const QString& fileName, const char* progressTitle,
                               const unsigned char (&table)[16]) const
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    AtomicFileWriter writer(fileName, QStringLiteral("wb"));
    if (!writer.stream())
        return false;
    ProgressScope progress(QString::fromLatin1(progressTitle), nz);
    std::vector<unsigned char> row(static_cast<std::size_t>(nx));
    for (int z = 0; z < nz; ++z) {
        ProgressData::instance().setValue(z);
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x)
                row[x] = table[m_writeGrid->get(x, y, z) & 0x0F];
            if (std::fwrite(row.data(), 1, row.size(), writer.stream()) != row.size())
                return false;
        }
    }
    // The target is replaced only here, so a failed write above leaves the existing file as it
    // was.
    return writer.commit();
}

bool VolumeFileRAW::write()
{
    return writeBytes(m_fileName, "Writing .raw file", kIdentity);
}

}  // namespace tessaro
