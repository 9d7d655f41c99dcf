/*
 * Decodes run-length coded label volumes into voxel rows and encodes the voxel grid back into the
 * same format. parseHeader turns the text header into extents, label width, voxel length and data
 * offset, which stay in members; readFileExtents, readVoxelLength and read each run it again
 * instead of relying on an earlier call. read then reopens the file at the offset, and needs m_nx,
 * m_ny and m_nz to hold the file's extents beforehand. Decoded bytes collect in a small buffer and
 * leave it as whole x rows through setRowX. write goes the other way and fills in the byte count
 * of the header last.
 */
#include "structure/files/VolumeFileAM.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/MessageBox.h"
#include "structure/files/Histogram.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

using FilePtr = StructureFileFormat::FilePtr;

// fgets takes at most 1023 characters at a time, so a longer header line arrives in pieces and
// parseHeader treats each piece as a line of its own.
constexpr std::size_t kLineBuffer = 1024;
constexpr std::size_t kStreamBuffer = std::size_t(16) << 20;
// HxByteRLE codes at most 127 bytes in one pair of bytes.
constexpr std::int64_t kMaxRun = 127;

// Trimmed, inner whitespace one blank, upper case.
QByteArray normalised(const char* line)
{
    return QByteArray(line).simplified().toUpper();
}

// A token that is no integer gives 0, which parseHeader refuses later because each extent must be
// at least 1.
std::int64_t toInteger(const QByteArray& token)
{
    bool ok = false;
    const qlonglong v = token.toLongLong(&ok);
    return ok ? v : 0;
}

double toNumber(const QByteArray& token)
{
    bool ok = false;
    const double v = token.toDouble(&ok);
    return ok ? v : 0.0;
}

}  // namespace

VolumeFileAM::VolumeFileAM(const QString& fileName) : VolumeFile(fileName) {}

bool VolumeFileAM::parseHeader(bool warnings)
{
    // Binary mode, because the offset taken after the header is used again by read to seek to the
    // first data byte.
    FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    const auto refuse = [](const char* reason) {
        logDebug("VolumeFileAM: Could not parse AM file: %s\n", reason);
        return false;
    };
    char line[kLineBuffer];
    if (!std::fgets(line, sizeof line, file.get()))
        return false;
    // Both sides are upper case, so the "# Avizo" that write() puts out matches. Just the start is
    // compared; the format version behind it is not checked.
    const QByteArray first = normalised(line);
    if (!first.startsWith("# AVIZO BINARY-LITTLE-ENDIAN") && !first.startsWith("# AMIRAMESH BINARY-LITTLE-ENDIAN"))
        return refuse("version mismatch!");
    // Cleared so that the width of an earlier parse cannot stand in for a missing Lattice line; 0
    // is tested after the loop.
    m_bytesPerVoxel = 0;
    bool latticeFound = false;
    bool boxFound = false;
    double box[6] = {0, 0, 0, 0, 0, 0};
    for (;;) {
        if (!std::fgets(line, sizeof line, file.get()))
            return refuse("unexpected end of header!");
        QByteArray text = normalised(line);
        // Cutting at the first comma makes the token counts below exact: "Lattice { byte Labels }
        // @1(HxByteRLE,15750)" becomes six tokens ending in "@1(HXBYTERLE". The byte count is lost
        // with it, so decoding goes by the extents alone.
        const qsizetype comma = text.indexOf(',');
        if (comma >= 0)
            text.truncate(comma);
        const QList<QByteArray> toks = text.split(' ');
        logDebug("---\n");
        for (qsizetype i = 0; i < toks.size(); ++i)
            logDebug("toks[%d] = '%s'\n", int(i), toks[i].constData());
        logDebug("---\n");
        // A line is recognised by its first words and its exact number of tokens. Others, such as
        // Content, CoordType or blank lines, match no branch and are passed over.
        if (toks.size() == 5 && toks[0] == "DEFINE" && toks[1] == "LATTICE") {
            for (int i = 0; i < 3; ++i)
                m_lattice[i] = toInteger(toks[2 + i]);
            latticeFound = true;
        } else if (toks.size() == 7 && toks[0] == "BOUNDINGBOX") {
            // The order is low and high for x, then y, then z; the factor turns micrometres into
            // metres.
            for (int i = 0; i < 6; ++i)
                box[i] = toNumber(toks[1 + i]) * 1e-6;
            boxFound = true;
        } else if (toks.size() == 6 && toks[0] == "LATTICE") {
            if (toks[1] == "{" && (toks[2] == "USHORT" || toks[2] == "BYTE") && toks[3] == "LABELS" && toks[4] == "}" &&
                toks[5].startsWith("@1(HXBYTERLE")) {
                m_bytesPerVoxel = toks[2] == "USHORT" ? 2 : 1;
            } else {
                return refuse("unexpected lattice specification!");
            }
        } else if (toks.size() == 1 && toks[0] == "@1") {
            // The marker line has been consumed, so the stream now stands on the first data byte.
            break;
        }
    }
    if (!latticeFound || !boxFound || m_bytesPerVoxel == 0)
        return refuse("Lattice or BoundingBox not found!");
    const std::int64_t here = ::ftello(file.get());
    const std::int64_t size = StructureFileFormat::fileSize(file.get());
    // Every extent is checked before it divides the box or sizes a grid; the
    // data cannot be smaller than two bytes for every 127 data bytes.
    std::int64_t bytes = 0;
    // The range tests must come first: with both factors at most INT_MAX the plain product stays
    // below 2^62, and the checked multiplication catches the rest. For 100 x 100 x 100 byte
    // labels, 1,000,000 data bytes need at least 7875 pairs, so 15,750 bytes have to follow the
    // header.
    if (m_lattice[0] < 1 || m_lattice[1] < 1 || m_lattice[2] < 1 || m_lattice[0] > INT_MAX ||
        m_lattice[1] > INT_MAX || m_lattice[2] > INT_MAX ||
        __builtin_mul_overflow(m_lattice[0] * m_lattice[1], m_lattice[2] * m_bytesPerVoxel, &bytes) ||
        (bytes + kMaxRun - 1) / kMaxRun * 2 > size - here) {
        logMessage("VolumeFileAM: the lattice %lld %lld %lld does not fit the file '%s'.\n",
                   static_cast<long long>(m_lattice[0]), static_cast<long long>(m_lattice[1]),
                   static_cast<long long>(m_lattice[2]), m_fileName.toUtf8().constData());
        return false;
    }
    // The box is divided by the number of voxels, not by one less: 0 to 200 um over 100 voxels
    // gives 2 um. write() puts out nx * h as the upper bound, which gives h again here.
    const double hx = (box[1] - box[0]) / double(std::uint64_t(m_lattice[0]));
    const double hy = (box[3] - box[2]) / double(std::uint64_t(m_lattice[1]));
    const double hz = (box[5] - box[4]) / double(std::uint64_t(m_lattice[2]));
    m_voxelLength = (hx + hy + hz) / 3.0;
    if (warnings) {
        // r is the spread relative to the largest spacing. Spacings of 1.00, 1.00 and 0.98 give
        // 0.02, which is above 0.01 and opens the dialog besides the log entry.
        const double hi = std::max({hx, hy, hz});
        const double r = (hi - std::min({hx, hy, hz})) / hi;
        if (r > 0) {
            logDebug("VolumeFileAM: Different voxel lengths: hx = %f um, hy = %f um, hz = %f um - using average "
                     "length of %f um!\n",
                     hx * 1e6, hy * 1e6, hz * 1e6, m_voxelLength * 1e6);
        }
        if (r > 0.01)
            messageBoxWarning(nullptr, QStringLiteral("Warning"), QStringLiteral("VolumeFileAM: Different voxel lengths: hx = %1 um, hy = %2 um, hz = %3 um - using "
                                "average length of %4 um!\n")
                     .arg(hx * 1e6)
                     .arg(hy * 1e6)
                     .arg(hz * 1e6)
                     .arg(m_voxelLength * 1e6),
                 MsgOk, MsgOk);
    }
    // Set on success alone, whereas the lattice and the label width may already have changed when
    // a parse fails.
    m_dataOffset = here;
    return true;
}

bool VolumeFileAM::readFileExtents(int& nx, int& ny, int& nz)
{
    if (!parseHeader(false)) {
        logDebug("VolumeFileAM: parseHeader() failed!\n");
        return false;
    }
    nx = int(m_lattice[0]);
    ny = int(m_lattice[1]);
    nz = int(m_lattice[2]);
    return true;
}

bool VolumeFileAM::readVoxelLength(double& length)
{
    if (!parseHeader(true)) {
        logDebug("VolumeFileAM: parseHeader() failed!\n");
        return false;
    }
    length = m_voxelLength;
    return true;
}

bool VolumeFileAM::read()
{
    if (!parseHeader(false)) {
        logDebug("VolumeFileAM: parseHeader() failed!\n");
        return false;
    }
    const std::int64_t nx = m_lattice[0];
    const std::int64_t ny = m_lattice[1];
    const std::int64_t nz = m_lattice[2];
    // The loops below run to the extents of the file, so a file that no longer matches the object
    // is refused before a row is stored.
    if (nx != m_nx || ny != m_ny || nz != m_nz) {
        logDebug("VolumeFileAM::read(): extents of '%s' changed since they were read.\n",
                 m_fileName.toUtf8().constData());
        return false;
    }
    // Declared before the file so that it is destroyed after it: the stream uses this memory until
    // it is closed. setvbuf must also come before the first operation on the stream.
    std::unique_ptr<char[]> streamBuffer(new char[kStreamBuffer]);
    FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    std::setvbuf(file.get(), streamBuffer.get(), _IOFBF, kStreamBuffer);
    if (::fseeko(file.get(), m_dataOffset, SEEK_SET) != 0) {
        logDebug("VolumeFileAM: fseek() failed!\n");
        return false;
    }
    m_sourceBits = m_bytesPerVoxel == 2 ? 16 : 8;
    // ushort labels take the 16-bit table: the default one has 256 bins.
    if (m_stream && !m_to16Bit && !m_histogram->setHistogramSize(m_sourceBits))
        return false;

    ProgressScope progress(QStringLiteral("Reading AM file"), nz);
    const std::int64_t rowBytes = m_bytesPerVoxel * nx;
    // Decoded bytes not yet made into rows; front is the index of the first unused one. The buffer
    // is needed because a run may cross the end of a row or split the two bytes of a ushort label.
    std::vector<unsigned char> pending;
    pending.reserve(static_cast<std::size_t>(rowBytes + 256));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(nx));
    std::int64_t y = 0;
    std::int64_t z = 0;
    std::size_t front = 0;
    while (z < nz) {
        const int c = getc_unlocked(file.get());
        if (c == EOF) {
            logMessage("VolumeFileAM: the data of '%s' end before all voxels were decoded.\n",
                       m_fileName.toUtf8().constData());
            return false;
        }
        // The bytes 05 03 give five times 3, and 82 01 02 gives 1 and 2. A control byte of 0 or
        // 0x80 adds nothing.
        if (c < 0x80) {
            const int v = getc_unlocked(file.get());
            if (v == EOF)
                continue;  // the end is reported above
            pending.insert(pending.end(), std::size_t(c), static_cast<unsigned char>(v));
        } else {
            // When the file ends inside the literals, those already read are kept, complete rows
            // are still handed over, and the next pass of the outer loop meets the end again.
            for (int i = 0; i < c - 0x80; ++i) {
                const int v = getc_unlocked(file.get());
                if (v == EOF)
                    break;
                pending.push_back(static_cast<unsigned char>(v));
            }
        }
        // One control byte can complete several rows: a run of 127 with 10 byte labels per row
        // gives 12 rows and leaves 7 bytes. The test of z drops surplus bytes after the last row.
        while (z < nz && std::int64_t(pending.size() - front) >= rowBytes) {
            const unsigned char* p = pending.data() + front;
            // The low byte comes first: 34 12 is 0x1234, or 4660.
            for (std::int64_t x = 0; x < nx; ++x)
                row[x] = m_bytesPerVoxel == 2 ? std::uint32_t(p[2 * x]) | (std::uint32_t(p[2 * x + 1]) << 8)
                                              : std::uint32_t(p[x]);
            front += std::size_t(rowBytes);
            if (!m_stream)
                for (std::int64_t x = 0; x < nx; ++x)
                    if (row[x] > 15) {
                        logMessage("VolumeFileAM: the label %u at (%lld, %lld, %lld) of '%s' is no material ID "
                                   "(0 to 15).\n",
                                   row[x], static_cast<long long>(x), static_cast<long long>(y),
                                   static_cast<long long>(z), m_fileName.toUtf8().constData());
                        return false;
                    }
            setRowX(int(y), int(z), row.data(), 0, int(nx));
            if (++y == ny) {
                y = 0;
                ++z;
                ProgressData::instance().setValue(z);
            }
        }
        // Drop the rows taken so the buffer stays at a few rows.
        if (front > std::size_t(rowBytes)) {
            // Erasing moves the remaining bytes to the front, so it waits until more than one row
            // is used up. With 100 bytes per row, front = 100 stays and front = 200 is cleared.
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(front));
            front = 0;
        }
    }
    return true;
}

bool VolumeFileAM::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    AtomicFileWriter writer(m_fileName, QStringLiteral("wb"));
    std::FILE* file = writer.stream();
    if (!file) {
        messageBoxCritical(nullptr, QStringLiteral("Error"), QStringLiteral("Unable to open AM file for writing!"), MsgOk,
                           MsgOk);
        return false;
    }
    const double h = m_voxelLength * 1e6;
    std::fprintf(file, "# Avizo BINARY-LITTLE-ENDIAN 2.1\n\n");
    std::fprintf(file, "define Lattice %d %d %d\n\n", nx, ny, nz);
    std::fprintf(file, "Parameters {\n");
    std::fprintf(file, "   Content \"%dx%dx%d byte, uniform coordinates\",\n", nx, ny, nz);
    std::fprintf(file, "   BoundingBox 0.0 %f 0.0 %f 0.0 %f,\n", nx * h, ny * h, nz * h);
    std::fprintf(file, "   CoordType \"uniform\"\n");
    std::fprintf(file, "}\n\n");
    std::fprintf(file, "Lattice { byte Labels } @1(HxByteRLE,");
    // The byte count is known once all rows are encoded, so its place is remembered and filled
    // with characters to overwrite.
    const off_t countPosition = ::ftello(file);
    std::fprintf(file, "XXXXXXXXXXXXXXXXXXXXXX");
    std::fprintf(file, "# Data section follows\n@1\n");

    ProgressScope progress(QStringLiteral("Writing AM file"), nz);
    std::vector<unsigned char> encoded;
    // The worst case is a new run at each voxel, two bytes apiece.
    encoded.reserve(2 * std::size_t(nx));
    std::uint64_t total = 0;
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            encoded.clear();
            // Runs end with the row and at 127, which keeps the control byte below 0x80, so no
            // literals are written. A row of 300 equal labels becomes runs of 127, 127 and 46, six
            // bytes.
            for (int x = 0; x < nx;) {
                const unsigned char v = m_writeGrid->get(x, y, z) & 0x0F;
                int end = x + 1;
                while (end < nx && end - x < kMaxRun && (m_writeGrid->get(end, y, z) & 0x0F) == v)
                    ++end;
                encoded.push_back(static_cast<unsigned char>(end - x));
                encoded.push_back(v);
                x = end;
            }
            if (std::fwrite(encoded.data(), 1, encoded.size(), file) != encoded.size())
                return false;
            total += encoded.size();
        }
        ProgressData::instance().setValue(z);
    }
    // The 22 reserved characters: digits, ")", LF, blanks, LF.
    char count[32];
    const int digits = std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(total));
    // With 19 digits the padding below is zero; one more would run over the reserved place into
    // the following text.
    if (digits > 19 || ::fseeko(file, countPosition, SEEK_SET) != 0)
        return false;
    // A count of five digits takes 5 + 2 + 14 + 1 = 22 characters. The line feeds also put "# Data
    // section follows" on a line of its own, which the placeholder alone does not.
    std::fprintf(file, "%s)\n%*s\n", count, 21 - (digits + 2), "");
    return ::fseeko(file, 0, SEEK_END) == 0 && writer.commit();
}

}  // namespace tessaro
