/*
 * Connects the format readers and writers to their targets. A read settles the extents and the
 * sub-box, attaches a target by raw pointer, calls the virtual read() and detaches the target
 * again. During read() the format class delivers values through setVoxel(), setRowX() or
 * setColumnZ(), which clip them and shift them to box coordinates. m_stream then decides between
 * the packed structure grid and storeValue(), where m_to16Bit chooses the 16-bit grid over the
 * histogram. These flags and pointers are shared state, valid only while the read runs.
 */
#include "structure/files/VolumeFile.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "structure/files/Histogram.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

namespace tessaro {

namespace {

// Clips the run [first, first + count) to [lo, lo + size); false when nothing is left.
bool clipRun(std::int64_t lo, std::int64_t size, std::int64_t& first, std::int64_t& count,
             std::int64_t& skipped)
{
    // With a box from 10 of size 5, a run of 20 from 7 skips 3 values, starts at 10 and keeps 5.
    // The caller must advance its value pointer by the skipped count.
    skipped = 0;
    if (first < lo) {
        skipped = lo - first;
        first = lo;
        count -= skipped;
    }
    if (first + count > lo + size)
        count = lo + size - first;
    return count > 0;
}

bool outside(int v, int lo, int size)
{
    // One unsigned comparison covers both ends: for v 3 and lo 5 the difference -2 becomes
    // 4294967294, which is beyond the size.
    return static_cast<unsigned>(v - lo) >= static_cast<unsigned>(size);
}

}  // namespace

VolumeFile::VolumeFile(const QString& fileName) : m_fileName(fileName) {}

VolumeFile::~VolumeFile() = default;

void VolumeFile::setExtents(int nx, int ny, int nz)
{
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
}

void VolumeFile::setSubBox(int x0, int y0, int z0, int sx, int sy, int sz)
{
    m_x0 = x0;
    m_y0 = y0;
    m_z0 = z0;
    m_sx = sx;
    m_sy = sy;
    m_sz = sz;
    // Without this flag, readVG() and readVG16() replace the box with the whole file. The numbers
    // are not checked here but when a read starts.
    m_subBoxSet = true;
}

void VolumeFile::getExtents(int& nx, int& ny, int& nz) const
{
    nx = m_writeGrid ? m_writeGrid->nx() : 0;
    ny = m_writeGrid ? m_writeGrid->ny() : 0;
    nz = m_writeGrid ? m_writeGrid->nz() : 0;
}

std::unique_ptr<VG> VolumeFile::readVG()
{
    auto grid = std::make_unique<VG>();
    m_grid = grid.get();
    // Formats without a header answer false here and rely on setExtents();
    // a file that cannot be read fails again in read().
    readFileExtents(m_nx, m_ny, m_nz);
    // Has to follow readFileExtents(), which may have just replaced the extents that the default
    // box copies.
    if (!m_subBoxSet) {
        m_x0 = m_y0 = m_z0 = 0;
        m_sx = m_nx;
        m_sy = m_ny;
        m_sz = m_nz;
    }
    if (!subBoxUsable()) {
        m_grid = nullptr;
        m_lastReadSucceeded = false;
        return nullptr;
    }
    // A streaming read leaves the grid unsized, since its values go to storeValue() and the volume
    // need not fit in memory.
    if (!m_stream)
        grid->resize(m_sx, m_sy, m_sz);
    m_lastReadSucceeded = read();
    m_grid = nullptr;
    // A streaming read gives no grid even on success, so readHistogram() relies on
    // m_lastReadSucceeded rather than on the returned pointer.
    if (m_stream || !m_lastReadSucceeded)
        return nullptr;
    grid->gatherStatistics();
    return grid;
}

std::unique_ptr<VG16> VolumeFile::readVG16(int& sourceBits)
{
    readFileExtents(m_nx, m_ny, m_nz);
    if (!m_subBoxSet) {
        m_x0 = m_y0 = m_z0 = 0;
        m_sx = m_nx;
        m_sy = m_ny;
        m_sz = m_nz;
    }
    sourceBits = 0;
    if (!subBoxUsable())
        return nullptr;
    auto grid = std::make_unique<VG16>(m_sx, m_sy, m_sz);
    m_grid16 = grid.get();
    // Both flags are needed: m_stream leads the delivery functions to storeValue(), and m_to16Bit
    // makes that write to m_grid16 instead of the histogram, which is not attached here.
    m_to16Bit = true;
    m_stream = true;
    const bool ok = read();
    m_to16Bit = false;
    m_stream = false;
    m_grid16 = nullptr;
    sourceBits = m_sourceBits;
    if (!ok)
        return nullptr;
    return grid;
}

std::unique_ptr<Histogram> VolumeFile::readHistogram()
{
    // Starts in the 8-bit configuration, so a reader of wider values has to call
    // setHistogramSize() before delivering: a value of 300 does not fit 256 bins and would set the
    // overflow flag.
    auto histogram = std::make_unique<Histogram>();
    m_histogram = histogram.get();
    m_histogramOverflow = false;
    m_stream = true;
    readVG();
    m_stream = false;
    m_histogram = nullptr;
    // Overrides the result of readVG(), because read() itself may have succeeded while values were
    // left out of the counts.
    if (m_histogramOverflow) {
        logMessage("VolumeFile: '%s' holds values beyond the range of its histogram.\n",
                   m_fileName.toUtf8().constData());
        m_lastReadSucceeded = false;
    }
    return histogram;
}

bool VolumeFile::writeStructure(const VGBase<unsigned char>& grid, double voxelLength)
{
    m_writeGrid = &grid;
    m_voxelLength = voxelLength;
    const bool ok = write();
    m_writeGrid = nullptr;
    return ok;
}

bool VolumeFile::readsWholeFileIntoGrid() const
{
    return !m_stream && m_grid && m_x0 == 0 && m_y0 == 0 && m_z0 == 0 && m_sx == m_nx && m_sy == m_ny &&
           m_sz == m_nz && m_grid->nx() == m_nx && m_grid->ny() == m_ny && m_grid->nz() == m_nz;
}

void VolumeFile::warn(const QString& text)
{
    messageBoxWarning(nullptr, QStringLiteral("Warning"), text, MsgOk, MsgOk);
}

// A size of 0 passes, as outside() then rejects every coordinate. Whether the box lies within the
// extents is not tested here; checkGivenExtents() does that.
bool VolumeFile::subBoxUsable() const
{
    // The clipping of the writer operations compares unsigned, which a
    // negative origin or size would turn into a box without bounds.
    if (m_x0 < 0 || m_y0 < 0 || m_z0 < 0 || m_sx < 0 || m_sy < 0 || m_sz < 0) {
        logMessage("VolumeFile: sub-box (%d, %d, %d) + (%d, %d, %d) of '%s' is impossible.\n", m_x0, m_y0, m_z0,
                   m_sx, m_sy, m_sz, m_fileName.toUtf8().constData());
        return false;
    }
    return true;
}

bool VolumeFile::checkGivenExtents(const char* reader, int valueBytes) const
{
    std::int64_t bytes = 0;
    // The order matters: once the extents are known to be positive, each product of two ints fits
    // 64 bits and only the final multiplication can overflow.
    if (m_nx < 1 || m_ny < 1 || m_nz < 1 ||
        __builtin_mul_overflow(std::int64_t(m_nx) * m_ny, std::int64_t(m_nz) * valueBytes, &bytes)) {
        logMessage("%s: impossible extents (%d, %d, %d).\n", reader, m_nx, m_ny, m_nz);
        return false;
    }
    // The sum is widened to 64 bits so that a large origin cannot wrap around: origin 90 with size
    // 10 just fits an extent of 100.
    const auto inside = [](int origin, int size, int extent) {
        return origin >= 0 && size >= 1 && std::int64_t(origin) + size <= extent;
    };
    if (!inside(m_x0, m_sx, m_nx) || !inside(m_y0, m_sy, m_ny) || !inside(m_z0, m_sz, m_nz)) {
        logMessage("%s: sub-box (%d, %d, %d) + (%d, %d, %d) lies outside the extents (%d, %d, %d).\n", reader, m_x0,
                   m_y0, m_z0, m_sx, m_sy, m_sz, m_nx, m_ny, m_nz);
        return false;
    }
    return true;
}

void VolumeFile::storeValue(int x, int y, int z, std::uint32_t value)
{
    if (!m_to16Bit) {
        if (m_histogram->fits(value))
            m_histogram->add(value);
        else
            m_histogramOverflow = true;
        return;
    }
    // A 32-bit value 0x12345678 is stored as 0x3456. A reader must therefore set m_sourceBits
    // before its first 32-bit value, or the low 16 bits are taken instead.
    const std::uint32_t v = m_sourceBits == 32 ? (value >> 8) : value;
    m_grid16->set(x, y, z, static_cast<unsigned short>(v & 0xFFFF));
}

void VolumeFile::setVoxel(int x, int y, int z, std::uint32_t value)
{
    if (outside(x, m_x0, m_sx) || outside(y, m_y0, m_sy) || outside(z, m_z0, m_sz))
        return;
    // From here on coordinates count from the corner of the box. The structure grid keeps only the
    // low four bits of a value.
    if (m_stream)
        storeValue(x - m_x0, y - m_y0, z - m_z0, value);
    else
        m_grid->set(x - m_x0, y - m_y0, z - m_z0, static_cast<unsigned char>(value & 0x0F));
}

void VolumeFile::setRowX(int y, int z, const std::uint32_t* values, int firstX, int count)
{
    if (outside(z, m_z0, m_sz) || outside(y, m_y0, m_sy))
        return;
    // Widened so that adding the start and the count in clipRun() cannot overflow an int.
    std::int64_t first = firstX;
    std::int64_t n = count;
    std::int64_t skipped = 0;
    if (!clipRun(m_x0, m_sx, first, n, skipped))
        return;
    values += skipped;
    const int xs = static_cast<int>(first - m_x0);
    const int ys = y - m_y0;
    const int zs = z - m_z0;
    if (m_stream) {
        for (std::int64_t i = 0; i < n; ++i)
            storeValue(xs + static_cast<int>(i), ys, zs, values[i]);
        return;
    }
    // Straight into the packed bytes, one half-byte after the other.
    unsigned char* byte =
        m_grid->data() + ((xs + ys * m_grid->rowStride() + zs * m_grid->planeStride()) >> 1);
    // Two voxels share a byte, even x in the low half and odd x in the high half: xs 5 in the
    // first row is the high half of byte 2. The half is taken from xs alone, which requires even
    // strides. Each write masks its own half and keeps the neighbour's.
    bool high = (xs & 1) != 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char id = static_cast<unsigned char>(values[i] & 0x0F);
        if (high) {
            *byte = static_cast<unsigned char>((*byte & 0x0F) | (id << 4));
            ++byte;
        } else {
            *byte = static_cast<unsigned char>((*byte & 0xF0) | id);
        }
        high = !high;
    }
}

// Columns at x 4 and x 5 of the box update the same bytes by reading and rewriting them, so two
// threads must not deliver such neighbours at once.
void VolumeFile::setColumnZ(int x, int y, const std::uint32_t* values, int firstZ, int count)
{
    if (outside(x, m_x0, m_sx) || outside(y, m_y0, m_sy))
        return;
    std::int64_t first = firstZ;
    std::int64_t n = count;
    std::int64_t skipped = 0;
    if (!clipRun(m_z0, m_sz, first, n, skipped))
        return;
    values += skipped;
    const int xs = x - m_x0;
    const int ys = y - m_y0;
    const int zs = static_cast<int>(first - m_z0);
    if (m_stream) {
        for (std::int64_t i = 0; i < n; ++i)
            storeValue(xs, ys, zs + static_cast<int>(i), values[i]);
        return;
    }
    unsigned char* byte =
        m_grid->data() + ((xs + ys * m_grid->rowStride() + zs * m_grid->planeStride()) >> 1);
    // The strides count voxels, so half of one is the step in bytes to the next plane. The column
    // stays in the same half of each byte, which lets the choice between low and high be made
    // once, outside the loops.
    const std::int64_t planeBytes = m_grid->planeStride() >> 1;
    if (xs & 1) {
        for (std::int64_t i = 0; i < n; ++i, byte += planeBytes)
            *byte = static_cast<unsigned char>((*byte & 0x0F) | ((values[i] & 0x0F) << 4));
    } else {
        for (std::int64_t i = 0; i < n; ++i, byte += planeBytes)
            *byte = static_cast<unsigned char>((*byte & 0xF0) | (values[i] & 0x0F));
    }
}

}  // namespace tessaro
