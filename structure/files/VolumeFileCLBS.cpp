/*
 * Reads and writes label volumes as run-length coded rows along z. Both read functions open the
 * file afresh and check the header through readHeader(); read() needs m_nx, m_ny and m_nz to hold
 * the header's extents already. Rows outside the requested box are skipped by their run count, the
 * others are unpacked into one column buffer and handed to setColumnZ(). write() builds each row
 * in memory and commits the file only after the last row.
 */
#include "structure/files/VolumeFileCLBS.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"

#include <array>
#include <vector>

namespace tessaro {

namespace {

using FilePtr = StructureFileFormat::FilePtr;

// '0'..'9' -> 0..9, 'A'..'F' -> 10..15, every other code -> 0.
constexpr std::array<std::int32_t, 256> makeDecodeTable()
{
    std::array<std::int32_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c)
        table[c] = c - '0';
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = c - 'A' + 10;
    return table;
}
// Indexed by a full byte, so any low byte of a code can be looked up without a range check.
// Lower-case letters are not digits here: 'a' reads as 0, 'A' as 10.
constexpr std::array<std::int32_t, 256> kDecode = makeDecodeTable();

bool readUInt16(std::FILE* file, unsigned& value)
{
    unsigned char b[2];
    if (std::fread(b, 1, 2, file) != 2)
        return false;
    value = unsigned(b[0]) | (unsigned(b[1]) << 8);
    return true;
}

void putUInt16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Extents of at least 1 and a file long enough for one run in every row.
bool readHeader(std::FILE* file, const QString& fileName, unsigned n[3], bool report)
{
    if (!readUInt16(file, n[0]) || !readUInt16(file, n[1]) || !readUInt16(file, n[2]))
        return false;
    const std::int64_t size = StructureFileFormat::fileSize(file);
    // Six header bytes, then at least six per row: two for the run count and four for one run. A 2
    // x 3 header thus needs 6 + 36 = 42 bytes. The 64-bit cast comes first because 65535 * 65535 *
    // 6 would overflow 32 bits.
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || size < 6 + std::int64_t(n[0]) * n[1] * 6) {
        if (report)
            logMessage("VolumeFileCLBS: the extents (%u, %u, %u) of '%s' do not fit the file.\n", n[0], n[1], n[2],
                       fileName.toUtf8().constData());
        return false;
    }
    return true;
}

}  // namespace

VolumeFileCLBS::VolumeFileCLBS(const QString& fileName) : VolumeFile(fileName) {}

bool VolumeFileCLBS::readFileExtents(int& nx, int& ny, int& nz)
{
    FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    unsigned n[3];
    if (!readHeader(file.get(), m_fileName, n, true))
        return false;
    nx = int(n[0]);
    ny = int(n[1]);
    nz = int(n[2]);
    logDebug("VolumeFileCLBS::readFileExtents(): <%d %d %d>\n", nx, ny, nz);
    return true;
}

bool VolumeFileCLBS::read()
{
    FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    unsigned n[3];
    if (!readHeader(file.get(), m_fileName, n, false))
        return false;
    // The loops and the column buffer below are sized from the members, so a header that differs
    // from them would put every later row out of step.
    if (int(n[0]) != m_nx || int(n[1]) != m_ny || int(n[2]) != m_nz) {
        logDebug("VolumeFileCLBS::read(): extents of '%s' changed since they were read.\n",
                 m_fileName.toUtf8().constData());
        return false;
    }
    m_sourceBits = 8;
    ProgressScope progress(QStringLiteral("Reading file."), m_nx);
    ProgressData& state = ProgressData::instance();
    std::vector<std::uint32_t> column(static_cast<std::size_t>(m_nz));
    for (int x = 0; x < m_nx; ++x) {
        state.setValue(x);
        if (state.isCancelled())
            return false;
        const bool xInside = x >= m_x0 && x - m_x0 < m_sx;
        for (int y = 0; y < m_ny; ++y) {
            unsigned runs = 0;
            if (!readUInt16(file.get(), runs))
                return false;
            if (!xInside || y < m_y0 || y - m_y0 >= m_sy) {
                // The count covers runs of four bytes each, an end and a code, so this lands on
                // the next row's count.
                if (::fseeko(file.get(), 4 * off_t(runs), SEEK_CUR) != 0)
                    return false;
                continue;
            }
            // The run count is not needed here: the runs end at nz.
            unsigned z = 0;
            while (z < unsigned(m_nz)) {
                unsigned end = 0;
                unsigned code = 0;
                if (!readUInt16(file.get(), end) || !readUInt16(file.get(), code))
                    return false;
                // A run must move on and stay inside the row, or a corrupt
                // file could loop for ever or write behind the column.
                if (end <= z || end > unsigned(m_nz)) {
                    logMessage("File corrupt.\n");
                    return false;
                }
                const std::uint32_t id = std::uint32_t(kDecode[code & 0xFF]);
                for (; z < end; ++z)
                    column[z] = id;
            }
            // The buffer holds the whole row from 0 to nz, not just the part inside the box; every
            // entry was set, since the runs had to reach nz.
            setColumnZ(x, y, column.data(), 0, m_nz);
        }
    }
    return true;
}

bool VolumeFileCLBS::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    // Extents and run ends are stored in 16 bits, and putUInt16() would cut a larger number
    // without notice.
    if (nx > 65535 || ny > 65535 || nz > 65535) {
        logMessage("VolumeFileCLBS: the extents (%d, %d, %d) exceed the 65535 voxels a .clbs file can hold.\n", nx,
                   ny, nz);
        return false;
    }
    // One character per material ID. In the inverted string all IDs but 0 share '0', so
    // neighbouring voxels of different materials merge into one run.
    const char* codes = m_invertBinary ? "1000000000000000" : "0123456789ABCDEF";
    AtomicFileWriter writer(m_fileName, QStringLiteral("wb"));
    std::FILE* file = writer.stream();
    if (!file)
        return false;
    std::vector<unsigned char> bytes;
    putUInt16(bytes, unsigned(nx));
    putUInt16(bytes, unsigned(ny));
    putUInt16(bytes, unsigned(nz));
    if (std::fwrite(bytes.data(), 1, 6, file) != 6)
        return false;

    ProgressScope progress(QStringLiteral("Writing file."), nx);
    ProgressData& state = ProgressData::instance();
    for (int x = 0; x < nx; ++x) {
        state.setValue(x);
        if (state.isCancelled())
            return false;
        for (int y = 0; y < ny; ++y) {
            // The row's runs are collected first, so the count goes in front without a seek back.
            bytes.assign(2, 0);
            unsigned runs = 0;
            for (int z = 0; z < nz;) {
                // Runs are compared by code, not by ID. A row 0 0 3 3 3 becomes the count 2 and
                // the runs (2, '0') and (5, '3'), where each end is also the next start. The count
                // is at most nz and so fits 16 bits.
                const char code = codes[m_writeGrid->get(x, y, z) & 0x0F];
                int end = z + 1;
                while (end < nz && codes[m_writeGrid->get(x, y, end) & 0x0F] == code)
                    ++end;
                putUInt16(bytes, unsigned(end));
                putUInt16(bytes, static_cast<unsigned char>(code));
                ++runs;
                z = end;
            }
            bytes[0] = static_cast<unsigned char>(runs & 0xFF);
            bytes[1] = static_cast<unsigned char>(runs >> 8);
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                return false;
        }
    }
    return writer.commit();
}

}  // namespace tessaro
