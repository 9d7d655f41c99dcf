/*
 * Reads and writes label volumes as plain text, one value after the other with z running fastest.
 * readFileExtents and read share readHeaderExtents, which bounds the extents by the file size, and
 * read additionally needs m_nx, m_ny and m_nz to agree with them. Each value then either goes
 * through materialOf and the read table or, with mapValues cleared, is stored as it is. write
 * looks up the stored IDs in the write table. Both tables are borrowed pointers that start at the
 * identity.
 */
#include "structure/files/VolumeFileASCII.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/TextScanner.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"

#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <string>

namespace tessaro {

namespace {

constexpr std::int32_t kIdentity[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Many to one: 0 becomes 1 and 1 to 15 all become 0, so applying it twice does not bring back IDs
// above 1.
constexpr std::int32_t kInverting[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Line 1 holds at most six numbers; a longer "line" is no header.
constexpr std::size_t kFirstLineLimit = 4096;

using FilePtr = StructureFileFormat::FilePtr;

// Line 1 up to its line feed (or the end of the file).
std::string firstLine(std::FILE* file)
{
    // The limit bounds the memory when a file has no line feed at all; the text is then cut at
    // 4096 characters.
    std::string line;
    for (int c = getc_unlocked(file); c != EOF && c != '\n' && line.size() < kFirstLineLimit; c = getc_unlocked(file))
        line.push_back(char(c));
    return line;
}

bool isBlank(char c)
{
    // The carriage return counts as blank, so "10 10 10 " with a CR LF ending still has three
    // fields and not four.
    return c == ' ' || c == '\t' || c == '\r';
}

// nx, ny, nz at the start of the file, each 1 .. INT_MAX, with no more
// voxels than the file has bytes (every voxel takes at least one).
bool readHeaderExtents(std::FILE* file, const QString& fileName, std::int64_t extents[3])
{
    TextScanner scanner(file);
    // Unsigned 32-bit values can exceed INT_MAX, hence the upper bound below, which also keeps the
    // product of the first two inside 64 bits and lets callers narrow the extents to int.
    std::uint32_t n[3];
    if (!scanner.readUnsigned(n[0]) || !scanner.readUnsigned(n[1]) || !scanner.readUnsigned(n[2])) {
        logMessage("VolumeFileASCII: '%s' does not begin with the three extents nx ny nz.\n",
                   fileName.toUtf8().constData());
        return false;
    }
    std::int64_t voxels = 0;
    const std::int64_t size = StructureFileFormat::fileSize(file);
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || n[0] > INT_MAX || n[1] > INT_MAX || n[2] > INT_MAX ||
        __builtin_mul_overflow(std::int64_t(n[0]) * n[1], std::int64_t(n[2]), &voxels) || voxels > size) {
        logMessage("VolumeFileASCII: the extents (%u, %u, %u) of '%s' do not fit the file.\n", n[0], n[1], n[2],
                   fileName.toUtf8().constData());
        return false;
    }
    for (int i = 0; i < 3; ++i)
        extents[i] = n[i];
    return true;
}

}  // namespace

VolumeFileASCII::VolumeFileASCII(const QString& fileName)
    : VolumeFile(fileName), m_readTable(kIdentity), m_writeTable(kIdentity)
{
}

const std::int32_t* VolumeFileASCII::identityTable()
{
    return kIdentity;
}

const std::int32_t* VolumeFileASCII::invertingTable()
{
    return kInverting;
}

std::int32_t VolumeFileASCII::materialOf(std::uint32_t value) const
{
    // Values above 15 cannot fold onto 0 or 1: 16 becomes 2, 17 becomes 3 and 37 becomes 5. The
    // result is at most 15, so it is a valid index of the 16-entry table.
    if (value > 15) {
        const std::uint32_t m = value % 16;
        value = m == 0 ? 2 : m == 1 ? 3 : m;
    }
    return m_readTable[value];
}

bool VolumeFileASCII::readFileExtents(int& nx, int& ny, int& nz)
{
    FilePtr file(openFile(m_fileName, QStringLiteral("r")));
    if (!file)
        return false;
    std::int64_t extents[3];
    if (!readHeaderExtents(file.get(), m_fileName, extents))
        return false;
    nx = int(extents[0]);
    ny = int(extents[1]);
    nz = int(extents[2]);
    return true;
}

bool VolumeFileASCII::readVoxelLength(double& length) const
{
    FilePtr file(openFile(m_fileName, QStringLiteral("r")));
    if (!file)
        return true;
    const std::string line = firstLine(file.get());
    int fields = 0;
    // A field begins at a non-blank character that is first in the line or follows a blank.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!isBlank(line[i]) && (i == 0 || isBlank(line[i - 1])))
            ++fields;
    // Fields beyond the three extents: "10 10 10 2e-6" gives k = 1 and the length 2e-6.
    const int k = fields - 3;
    if (k >= 1) {
        // Skip nx, ny, nz, then take the first length.
        const char* p = line.c_str();
        char* end = nullptr;
        for (int i = 0; i < 3; ++i) {
            // strtoul skips leading blanks and leaves end behind the digits, so three calls step
            // over the extents.
            std::strtoul(p, &end, 10);
            p = end;
        }
        const double v = std::strtod(p, &end);
        if (end != p)
            length = v;
    }
    if (k == 0 || k == 1)
        return true;
    // Three lengths return false although the first has been delivered, so a caller can tell this
    // case from a single length.
    if (k == 3)
        return false;
    logDebug("Error in VolumeFileASCII::readVoxelLength \n");
    return true;
}

bool VolumeFileASCII::read()
{
    FilePtr file(openFile(m_fileName, QStringLiteral("r")));
    if (!file)
        return false;
    if (mapValues)
        m_sourceBits = 8;
    std::int64_t extents[3];
    if (!readHeaderExtents(file.get(), m_fileName, extents))
        return false;
    if (extents[0] != m_nx || extents[1] != m_ny || extents[2] != m_nz) {
        logDebug("VolumeFileASCII::read(): extents of '%s' changed since they were read.\n",
                 m_fileName.toUtf8().constData());
        return false;
    }
    TextScanner scanner(file.get());
    scanner.skipLine();
    if (m_voxFormat) {
        double vl[3] = {0, 0, 0};
        long long ds[3] = {0, 0, 0};
        // The three lengths and three integers must be readable as numbers, but they are just
        // logged and have no effect on the voxels.
        for (int i = 0; i < 6; ++i) {
            const std::string token = scanner.readToken();
            char* end = nullptr;
            if (i < 3)
                vl[i] = std::strtod(token.c_str(), &end);
            else
                ds[i - 3] = std::strtoll(token.c_str(), &end, 10);
            if (token.empty() || end == token.c_str())
                return false;
        }
        logDebug("   - the vl = (%lf,%lf,%lf)\n", vl[0], vl[1], vl[2]);
        logDebug("   - the ds = (%lld,%lld,%lld)\n", ds[0], ds[1], ds[2]);
        // The rest of the second header line has to go before the loop, since from here on each
        // character taken counts as a voxel.
        scanner.skipLine();
    }

    ProgressScope progress(QStringLiteral("Reading file."), m_nx);
    ProgressData& state = ProgressData::instance();
    std::uint32_t largest = 0;
    for (int x = 0; x < m_nx; ++x) {
        state.setValue(x);
        // Checked once per x slice. Cancelling returns false and leaves the slices stored so far
        // in place.
        if (state.isCancelled())
            return false;
        for (int y = 0; y < m_ny; ++y)
            for (int z = 0; z < m_nz; ++z) {
                std::uint32_t v = 0;
                if (m_voxFormat) {
                    const int c = scanner.get();
                    if (c == EOF) {
                        logMessage("VolumeFileASCII: '%s' ends at voxel (%d, %d, %d) of (%d, %d, %d).\n",
                                   m_fileName.toUtf8().constData(), x, y, z, m_nx, m_ny, m_nz);
                        return false;
                    }
                    v = c == 'S' ? 1 : 0;
                } else if (!scanner.readUnsigned(v)) {
                    logMessage("VolumeFileASCII: '%s' ends or holds no number at voxel (%d, %d, %d) of (%d, %d, "
                               "%d).\n",
                               m_fileName.toUtf8().constData(), x, y, z, m_nx, m_ny, m_nz);
                    return false;
                }
                if (mapValues) {
                    v = std::uint32_t(materialOf(v));
                } else {
                    // Raw values are kept for choosing the source bits. Without m_stream they are
                    // stored as material IDs, so a value above 15 ends the read.
                    largest = std::max(largest, v);
                    if (!m_stream && v > 15) {
                        logMessage("VolumeFileASCII: the value %u at (%d, %d, %d) of '%s' is no material ID.\n", v,
                                   x, y, z, m_fileName.toUtf8().constData());
                        return false;
                    }
                }
                setVoxel(x, y, z, v);
            }
    }
    // Raw values settle this after the last voxel: a largest value of 255 gives 8, 300 gives 16
    // and 70000 gives 32.
    m_sourceBits = mapValues ? 8 : largest > 65535 ? 32 : largest > 255 ? 16 : 8;
    return true;
}

bool VolumeFileASCII::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    const QString suffix = QFileInfo(m_fileName).suffix().toLower();
    AtomicFileWriter writer(m_fileName, QStringLiteral("w"));
    std::FILE* file = writer.stream();
    if (!file)
        return false;
    // Only the les and lbs variants are written; the others leave an empty file.
    if (suffix != QLatin1String("les") && suffix != QLatin1String("lbs"))
        return writer.commit();
    ProgressScope progress(QStringLiteral("Writing file"), nx);
    // No voxel length is written, so readVoxelLength on such a file finds k = 0 and leaves its
    // argument unchanged.
    std::fprintf(file, "%d %d %d\n", nx, ny, nz);
    for (int x = 0; x < nx; ++x) {
        ProgressData::instance().setValue(x);
        for (int y = 0; y < ny; ++y) {
            // The mask keeps the table index within 0 to 15. Each text line holds the nz values of
            // one (x, y) column.
            for (int z = 0; z < nz; ++z)
                std::fprintf(file, "%d ", m_writeTable[m_writeGrid->get(x, y, z) & 0x0F]);
            std::fputc('\n', file);
        }
    }
    return writer.commit();
}

}  // namespace tessaro
