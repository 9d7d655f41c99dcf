/*
 * Reads, checks and writes the parts around the run data of structure and label files: the header
 * at the front, the map offset inside it and the settings-map text at the end. A reader passes the
 * header through the offset and extent checks first, because dataLength() and RunReader build on
 * its numbers. A writer works in order: writeHeader() puts 0 in the offset field, the runs follow,
 * and storeMapOffset() fills the field in before the map text is appended. The functions keep no
 * state between calls; only a RunReader carries a position of its own.
 */
#include "structure/files/StructureFileFormat.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/Logger.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tessaro {

namespace {

// Used both to allocate the RunReader buffer and to limit each fread into it, so the two cannot
// drift apart.
constexpr std::size_t kRunBufferSize = std::size_t(64) << 10;

}  // namespace

bool StructureFileFormat::readUInt32(std::FILE* file, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4)
        return false;
    // Assembled byte by byte, so the result does not depend on the byte order of the machine; on a
    // short read the caller's value stays untouched.
    value = decodeUInt32(bytes);
    return true;
}

bool StructureFileFormat::writeUInt32(std::FILE* file, std::uint32_t value)
{
    unsigned char bytes[4];
    encodeUInt32(value, bytes);
    return std::fwrite(bytes, 1, 4, file) == 4;
}

bool StructureFileFormat::readMagic(std::FILE* file, bool& magicMatches)
{
    char magic[4];
    magicMatches = false;
    if (std::fread(magic, 1, 4, file) != 4)
        return false;
    magicMatches = std::memcmp(magic, "tst1", 4) == 0;
    return true;
}

std::int64_t StructureFileFormat::fileSize(std::FILE* file)
{
    const off_t here = ::ftello(file);
    if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ::ftello(file);
    // The old position is restored before the size is returned; if that fails, the answer is -1
    // even though the size is known, since the caller would otherwise read on from the end.
    if (::fseeko(file, here, SEEK_SET) != 0)
        return -1;
    return size;
}

bool StructureFileFormat::mapOffsetBeyondFile(const Header& header, std::int64_t fileSize)
{
    // An offset equal to the file size passes: the map text is then empty, but the run data are
    // still bounded correctly.
    return header.mapOffset != 0 && std::int64_t(header.mapOffset) > fileSize;
}

bool StructureFileFormat::mapOffsetInsideHeader(const Header& header)
{
    return header.mapOffset != 0 && header.mapOffset < headerSize;
}

std::int64_t StructureFileFormat::dataLength(const Header& header, std::int64_t fileSize)
{
    // An offset of 1020 gives 1000 bytes of runs; without a map, a file of 520 bytes gives 500.
    // The result is negative for an offset inside the header, so mapOffsetInsideHeader() belongs
    // before it.
    return (header.mapOffset != 0 ? std::int64_t(header.mapOffset) : fileSize) - headerSize;
}

bool StructureFileFormat::extentsPlausible(const Header& header, std::int64_t dataLength,
                                           std::int64_t minRowBytes)
{
    const std::int64_t nx = header.nx;
    const std::int64_t ny = header.ny;
    const std::int64_t nz = header.nz;
    if (nx < 1 || ny < 1 || nz < 1 || nx > INT_MAX || ny > INT_MAX || nz > INT_MAX)
        return false;
    // Both factors of nx * ny are at most INT_MAX, so that product fits 64 bits; only the second
    // multiplication needs an overflow check. With nx 100, ny 50 and at least 2 bytes per z-row,
    // the run data must hold 10000 bytes.
    std::int64_t voxels = 0;
    std::int64_t rowBytes = 0;
    if (__builtin_mul_overflow(nx * ny, nz, &voxels) || __builtin_mul_overflow(nx * ny, minRowBytes, &rowBytes))
        return false;
    return rowBytes <= dataLength;
}

bool StructureFileFormat::writeHeader(std::FILE* file, int nx, int ny, int nz)
{
    return std::fwrite("tst1", 1, 4, file) == 4 && writeUInt32(file, 0) && writeUInt32(file, std::uint32_t(nx)) &&
           writeUInt32(file, std::uint32_t(ny)) && writeUInt32(file, std::uint32_t(nz));
}

bool StructureFileFormat::storeMapOffset(std::FILE* file)
{
    const off_t offset = ::ftello(file);
    // A failed ftello() gives -1 and is caught by the lower bound as well.
    if (offset < headerSize || offset > off_t(UINT32_MAX)) {
        logDebug("The run data end at byte %lld, beyond the reach of the 32-bit map offset.\n",
                 static_cast<long long>(offset));
        return false;
    }
    // Byte 4 is the offset field right behind the magic. The final seek goes to the end of the
    // file, so nothing may lie behind the run data when this is called.
    return ::fseeko(file, 4, SEEK_SET) == 0 && writeUInt32(file, std::uint32_t(offset)) &&
           ::fseeko(file, 0, SEEK_END) == 0;
}

void StructureFileFormat::readMap(std::FILE* file, SettingsMap& map)
{
    if (!map.read(file, true))
        logDebug("%s\n", map.errorText().toUtf8().constData());
}

bool StructureFileFormat::readMapChecked(std::FILE* file, SettingsMap& map, QString& problem)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, qsizetype(got));
        // A short read means either the end of the file or an error; the ferror() test after the
        // loop tells them apart.
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file) != 0) {
        problem = QStringLiteral("cannot be read.");
        return false;
    }
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    if (!map.read(device, true)) {
        problem = QStringLiteral("is damaged: ") + map.errorText().trimmed();
        return false;
    }
    if (bytes.isEmpty()) {
        problem = QStringLiteral("is cut short: the text is empty.");
        return false;
    }
    // A text cut inside its last line can still parse, for example when only digits of a number
    // are lost, so the closing line feed is asked for separately.
    if (!bytes.endsWith('\n')) {
        problem = QStringLiteral("is cut short: its last line has no line feed.");
        return false;
    }
    // The writers sort the keys: the voxel length comes after the materials.
    if (map.contains(QStringLiteral("ConstituentMaterials")) && !map.contains(QStringLiteral("VoxelLength")) &&
        !map.contains(QStringLiteral("Physics:voxelLength"))) {
        problem = QStringLiteral("is cut short: ConstituentMaterials without the VoxelLength behind them.");
        return false;
    }
    return true;
}

void StructureFileFormat::takeVoxelLength(SettingsMap& map, double& voxelLength)
{
    if (map.contains(QStringLiteral("VoxelLength")))
        voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    else if (map.contains(QStringLiteral("Physics:voxelLength")))
        voxelLength = map.getDouble(QStringLiteral("Physics:voxelLength"));
}

// The stream must already stand on the first run byte and is not closed here. A negative length
// counts as 0, so the first read() fails instead of running on.
StructureFileFormat::RunReader::RunReader(std::FILE* file, std::int64_t dataLength)
    : m_file(file), m_left(std::max<std::int64_t>(dataLength, 0)), m_buffer(new unsigned char[kRunBufferSize])
{
}

// Takes over when the buffer holds fewer bytes than asked for: with 3 left and 8 wanted, it copies
// the 3, loads the next block and copies 5 more. After a false answer the target may be partly
// filled.
bool StructureFileFormat::RunReader::refill(unsigned char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (m_pos == m_end) {
            // Limiting the request by m_left keeps map text out of the buffer altogether.
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(m_left, kRunBufferSize));
            if (want == 0)
                return false;
            const std::size_t got = std::fread(m_buffer.get(), 1, want, m_file);
            m_left -= std::int64_t(got);
            m_pos = 0;
            m_end = got;
            if (got == 0) {
                // The file ended before the promised length; clearing the rest makes later calls
                // fail without touching the stream again.
                m_left = 0;
                return false;
            }
        }
        const std::size_t take = std::min(count - done, m_end - m_pos);
        std::memcpy(bytes + done, m_buffer.get() + m_pos, take);
        m_pos += take;
        done += take;
    }
    return true;
}

}  // namespace tessaro
