/*
 * Turns raw 32-bit floats into 16-bit values or material IDs, and writes material IDs back as
 * floats. read() goes through the requested box twice: the first pass refuses non-finite values
 * and finds the data range, the second scales each value with toSixteenBit() and, unless a stream
 * target is set, sends it through classify(). Both passes fetch their rows with readRow().
 * setThresholds() clears the user range, so setValueRange() has to be called after it to have an
 * effect.
 */
#include "structure/files/VolumeFileVOL.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/Histogram.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaro {

VolumeFileVOL::VolumeFileVOL(const QString& fileName) : VolumeFile(fileName) {}

// Nothing is checked here; read() decides whether the range is usable once it knows the data
// range.
void VolumeFileVOL::setValueRange(double min, double max)
{
    m_rangeMin = min;
    m_rangeMax = max;
}

void VolumeFileVOL::setThresholds(std::vector<std::uint32_t> thresholds, std::vector<std::uint32_t> materials)
{
    m_thresholds = std::move(thresholds);
    m_materials = std::move(materials);
    // An empty range fails the strict min < max test in read(), so the full data range applies
    // again.
    m_rangeMin = 0.0;
    m_rangeMax = 0.0;
}

// With the range -1 to 3, the value 0 gives 1 * 65535 / 4 = 16383.75, rounded to 16384. The test
// for an empty range comes before the division, so constant data gives 0 instead of a division by
// zero.
std::uint16_t VolumeFileVOL::toSixteenBit(double v, double min, double max)
{
    if (v < min)
        return 0;
    if (v > max)
        return 65535;
    if (!(max > min))
        return 0;
    return static_cast<std::uint16_t>(std::round((v - min) * 65535.0 / (max - min)));
}

// The first match wins, so the thresholds have to ascend for each class to be a band. With
// thresholds 100 and 65535 and materials 0 and 1, the value 100 gives 0 and 101 gives 1. On false,
// material keeps its old value.
bool VolumeFileVOL::classify(std::uint16_t value, std::uint32_t& material) const
{
    // Surplus entries in the longer of the two lists are ignored.
    const std::size_t n = std::min(m_thresholds.size(), m_materials.size());
    for (std::size_t k = 0; k < n; ++k)
        if (float(m_thresholds[k]) >= float(value)) {
            material = m_materials[k];
            return true;
        }
    return false;
}

// The format stores no extents, so this fails and leaves the arguments untouched.
bool VolumeFileVOL::readFileExtents(int&, int&, int&)
{
    return false;
}

bool VolumeFileVOL::readRow(std::FILE* file, int y, int z, std::vector<unsigned char>& bytes,
                            std::vector<float>& values) const
{
    // y and z count from the origin of the whole volume, not of the box. With m_nx = 10, m_ny = 5,
    // m_x0 = 2 and y = z = 1 the index is 2 + 10 * (1 + 5) = 62, which is 248 bytes after the
    // header. The 64-bit factors keep large volumes from overflowing int.
    const std::int64_t index = m_x0 + std::int64_t(m_nx) * (y + std::int64_t(m_ny) * z);
    if (::fseeko(file, m_headerLength + index * 4, SEEK_SET) != 0)
        return false;
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t bits = StructureFileFormat::decodeUInt32(bytes.data() + 4 * i);
        std::memcpy(&values[i], &bits, 4);
    }
    return true;
}

bool VolumeFileVOL::read()
{
    StructureFileFormat::FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    const std::int64_t size = StructureFileFormat::fileSize(file.get());
    if (size < 0 || ::fseeko(file.get(), m_headerLength, SEEK_SET) != 0)
        return false;
    if (!checkGivenExtents("VolumeFileVOL", 4))
        return false;
    const std::int64_t expected = 4 * std::int64_t(m_nx) * m_ny * m_nz;
    // The length has to match exactly, so extra bytes at the end are refused like missing ones. A
    // 10 x 10 x 10 volume without a header needs 4000 bytes.
    if (size - m_headerLength != expected) {
        // Closes the file before the warning goes out, so it is not held open meanwhile.
        file.reset();
        warn(QStringLiteral("Input file %1\n file length %2 does not agree with your header %3 and edge lengths "
                            "%4,%5, and %6.\nExpected file size (floats): %7.\nTry reading the file as int by "
                            "renaming to .raw format\n")
                 .arg(m_fileName)
                 .arg(size)
                 .arg(m_headerLength)
                 .arg(m_nx)
                 .arg(m_ny)
                 .arg(m_nz)
                 .arg(expected + m_headerLength));
        return false;
    }
    m_sourceBits = 16;
    if (m_stream && !m_to16Bit && !m_histogram->setHistogramSize(16))
        return false;
    logDebug("VolumeFileVol: reading VOL file, extents = <%d %d %d>\n", m_nx, m_ny, m_nz);

    // One row of the box, reused by both passes. The sizes matter: readRow() reads as many bytes
    // and decodes as many floats as these vectors hold.
    std::vector<unsigned char> bytes(std::size_t(m_sx) * 4);
    std::vector<float> values(static_cast<std::size_t>(m_sx));
    {
        ProgressScope analyze(QStringLiteral("Analyze VOL-File"), m_sz + 1);
        m_minValue = 0.0;
        m_maxValue = 0.0;
        for (int z = m_z0; z < m_z0 + m_sz; ++z) {
            ProgressData::instance().setValue(z - m_z0 + 1);
            for (int y = m_y0; y < m_y0 + m_sy; ++y) {
                if (!readRow(file.get(), y, z, bytes, values))
                    return false;
                // One inf would stretch the range over every finite voxel, and
                // NaN has no 16-bit value.
                for (int i = 0; i < m_sx; ++i) {
                    if (!std::isfinite(values[std::size_t(i)])) {
                        logMessage("VolumeFileVOL: the value %f at (%d, %d, %d) of '%s' is not a finite number.\n",
                                   double(values[std::size_t(i)]), m_x0 + i, y, z, m_fileName.toUtf8().constData());
                        return false;
                    }
                }
                if (y == 0 && z == 0)
                    m_minValue = m_maxValue = values[0];
                for (float v : values) {
                    m_minValue = std::min(m_minValue, double(v));
                    m_maxValue = std::max(m_maxValue, double(v));
                }
            }
        }
        logDebug("min = %le, max = %le\n", m_minValue, m_maxValue);
    }
    // The user range counts only when it is not empty and lies inside the data range. For data
    // from 0 to 10, a range of 2 to 5 is taken and 5 to 12 is ignored. Values outside an accepted
    // range end up as 0 or 65535 in toSixteenBit().
    if (m_minValue <= m_rangeMin && m_rangeMin < m_rangeMax && m_rangeMax <= m_maxValue) {
        m_minValue = m_rangeMin;
        m_maxValue = m_rangeMax;
    }

    ProgressScope progress(QStringLiteral("Read VOL-File"), m_sz + 1);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(m_sx));
    // The rows are read again because scaling needs the final range, and this way the floats of
    // the whole box never have to be in memory.
    for (int z = m_z0; z < m_z0 + m_sz; ++z) {
        ProgressData::instance().setValue(z - m_z0 + 1);
        for (int y = m_y0; y < m_y0 + m_sy; ++y) {
            if (!readRow(file.get(), y, z, bytes, values))
                return false;
            for (int i = 0; i < m_sx; ++i) {
                const std::uint16_t v = toSixteenBit(values[i], m_minValue, m_maxValue);
                // Stream targets get the 16-bit value itself. Otherwise a single voxel without a
                // class, or with a material above 15, which does not fit in 4 bits, fails the
                // whole read.
                if (m_stream) {
                    row[i] = v;
                } else if (!classify(v, row[i]) || row[i] > 15) {
                    logMessage("VolumeFileVOL: the value at (%d, %d, %d) of '%s' falls in no threshold class "
                               "with a material ID.\n",
                               m_x0 + i, y, z, m_fileName.toUtf8().constData());
                    return false;
                }
            }
            // Reached only when every voxel of the row was accepted; rows set before a failure
            // stay set.
            setRowX(y, z, row.data(), m_x0, m_sx);
        }
    }
    return true;
}

// The floats a volume was read from are not restored. If the IDs run from 0 to 3, ID 1 is stored
// as 1.0 and reads back as 65535 / 3 = 21845 before classing. No header is written, so
// m_headerLength must be 0 to read the file again.
bool VolumeFileVOL::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    AtomicFileWriter writer(m_fileName, QStringLiteral("wb"));
    if (!writer.stream())
        return false;
    ProgressScope progress(QStringLiteral("Writing .vol file"), nz);
    std::vector<unsigned char> row(std::size_t(nx) * 4);
    for (int z = 0; z < nz; ++z) {
        ProgressData::instance().setValue(z);
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                const float v = float(m_writeGrid->get(x, y, z) & 0x0F);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &v, 4);
                StructureFileFormat::encodeUInt32(bits, row.data() + 4 * std::size_t(x));
            }
            if (std::fwrite(row.data(), 1, row.size(), writer.stream()) != row.size())
                return false;
        }
    }
    return writer.commit();
}

}  // namespace tessaro
