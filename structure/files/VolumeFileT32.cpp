#include "structure/files/VolumeFileT32.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/Histogram.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"
#include "structure/grid/VG32.h"
#include "structure/grid/ZColumnTiles.h"

#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <string>

namespace tessaro {

namespace {

using F = StructureFileFormat;

constexpr std::int64_t kPairBytes = 8;

// Reads and checks the header from the start of the file; a refusal names
// the file and what was expected.
bool readHeader(std::FILE* file, const QString& fileName, F::Header& header, std::int64_t& dataLength)
{
    const QByteArray name = fileName.toUtf8();
    bool magicMatches = false;
    if (!F::readMagic(file, magicMatches) || !magicMatches) {
        logMessage("'%s' is no label file: its first four bytes are not \"tst1\".\n", name.constData());
        return false;
    }
    if (!F::readUInt32(file, header.mapOffset) || !F::readUInt32(file, header.nx) ||
        !F::readUInt32(file, header.ny) || !F::readUInt32(file, header.nz)) {
        logMessage("'%s': the header ends before byte 20.\n", name.constData());
        return false;
    }
    const std::int64_t size = F::fileSize(file);
    if (size < 0)
        return false;
    if (F::mapOffsetBeyondFile(header, size) || F::mapOffsetInsideHeader(header)) {
        logMessage("'%s': map offset %u outside the file of %lld bytes.\n", name.constData(), header.mapOffset,
                   static_cast<long long>(size));
        return false;
    }
    dataLength = F::dataLength(header, size);
    // Every z-row takes at least one pair.
    if (!F::extentsPlausible(header, dataLength, kPairBytes)) {
        logMessage("'%s': geometry size (%u, %u, %u) does not fit the file: %lld bytes of run data, at least one "
                   "pair of 8 bytes per z-row expected.\n",
                   name.constData(), header.nx, header.ny, header.nz, static_cast<long long>(dataLength));
        return false;
    }
    return true;
}

// The map text behind the data, when the header points to one; only the voxel
// length is taken from it. False when the offset cannot be reached or the
// text is damaged or cut short.
bool takeVoxelLengthMap(std::FILE* file, const QString& fileName, const F::Header& header, double& voxelLength)
{
    if (header.mapOffset == 0)
        return true;
    if (::fseeko(file, header.mapOffset, SEEK_SET) != 0)
        return false;
    SettingsMap map;
    QString problem;
    if (!F::readMapChecked(file, map, problem)) {
        logMessage("'%s': the key/value text at byte %u %s\n", fileName.toUtf8().constData(), header.mapOffset,
                   problem.toUtf8().constData());
        return false;
    }
    F::takeVoxelLength(map, voxelLength);
    return true;
}

// Decodes the pairs of one z-row into row[0 .. nz); false on a short read or
// (with corrupt set) on a run that passes the end of the row.
bool readLabelRow(F::RunReader& runs, std::uint32_t* row, std::int64_t nz, bool& corrupt)
{
    corrupt = false;
    std::int64_t filled = 0;
    while (filled < nz) {
        unsigned char pair[kPairBytes];
        if (!runs.read(pair, kPairBytes))
            return false;
        const std::uint32_t count = F::decodeUInt32(pair);
        const std::uint32_t value = F::decodeUInt32(pair + 4);
        if (count > nz - filled) {
            corrupt = true;
            return false;
        }
        std::fill_n(row + filled, count, value);
        filled += count;
    }
    return true;
}

// Runs of equal values along one z-row, as pairs of 32-bit numbers.
template <class ValueAt>
bool writeLabelRow(std::FILE* file, std::int64_t nz, ValueAt valueAt)
{
    std::uint32_t value = valueAt(0);
    std::uint32_t count = 1;
    for (std::int64_t z = 1; z < nz; ++z) {
        const std::uint32_t v = valueAt(z);
        if (v == value) {
            ++count;
            continue;
        }
        if (!F::writeUInt32(file, count) || !F::writeUInt32(file, value))
            return false;
        value = v;
        count = 1;
    }
    return F::writeUInt32(file, count) && F::writeUInt32(file, value);
}

// The runs of one z-column as .t32 pairs appended to bytes and, when text is
// given, as its .leS line (each value followed by a blank) appended to text:
// one scan serves both files, and a run's text is its value's digits repeated.
// The line is made in line (nz * 11 + 17 chars: ten-digit values and the
// 16-byte stores below), so text grows by what the line took.
void encodeLabelColumn(const std::uint32_t* column, std::int64_t nz, std::vector<unsigned char>& bytes,
                       std::string* text, char* line)
{
    char* out = line;
    auto put = [&](std::uint32_t count, std::uint32_t value) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 8);
        F::encodeUInt32(count, bytes.data() + at);
        F::encodeUInt32(value, bytes.data() + at + 4);
        if (!text)
            return;
        char digits[16] = {};
        char* end = std::to_chars(digits, digits + 10, value).ptr;
        *end++ = ' ';
        const std::size_t length = static_cast<std::size_t>(end - digits);
        for (std::uint32_t k = 0; k < count; ++k, out += length)
            std::memcpy(out, digits, 16);
    };
    std::int64_t start = 0;
    for (std::int64_t z = 1; z < nz; ++z)
        if (column[z] != column[start]) {
            put(static_cast<std::uint32_t>(z - start), column[start]);
            start = z;
        }
    put(static_cast<std::uint32_t>(nz - start), column[start]);
    if (text) {
        *out++ = '\n';
        text->append(line, static_cast<std::size_t>(out - line));
    }
}

bool writeVoxelLengthMap(std::FILE* file, double voxelLength)
{
    SettingsMap map;
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    return map.write(file, false, true);
}

}  // namespace

VolumeFileT32::VolumeFileT32(const QString& fileName) : VolumeFile(fileName) {}

void VolumeFileT32::setLabelRanges(std::vector<std::uint32_t> upperBounds, std::vector<std::int32_t> materialIDs)
{
    m_upperBounds = std::move(upperBounds);
    m_materialIDs = std::move(materialIDs);
}

std::uint32_t VolumeFileT32::materialIdOf(std::uint32_t label) const
{
    const std::size_t n = std::min(m_upperBounds.size(), m_materialIDs.size());
    for (std::size_t k = 0; k < n; ++k)
        if (label <= m_upperBounds[k])
            return static_cast<std::uint32_t>(m_materialIDs[k]);
    return 0;
}

bool VolumeFileT32::readFileExtents(int& nx, int& ny, int& nz)
{
    F::FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    F::Header header;
    std::int64_t dataLength = 0;
    if (!readHeader(file.get(), m_fileName, header, dataLength))
        return false;
    nx = int(header.nx);
    ny = int(header.ny);
    nz = int(header.nz);
    return takeVoxelLengthMap(file.get(), m_fileName, header, m_voxelLength);
}

bool VolumeFileT32::read()
{
    F::FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    F::Header header;
    std::int64_t dataLength = 0;
    if (!readHeader(file.get(), m_fileName, header, dataLength))
        return false;
    if (int(header.nx) != m_nx || int(header.ny) != m_ny || int(header.nz) != m_nz) {
        logDebug("VolumeFileT32::read(): extents of '%s' changed since they were read.\n",
                 m_fileName.toUtf8().constData());
        return false;
    }
    m_sourceBits = 16;
    // Labels are full 32-bit values, so the histogram takes every bit of them.
    if (m_stream && !m_to16Bit && !m_histogram->setHistogramSize(32))
        return false;

    const std::int64_t nz = m_nz;
    const std::int64_t xEnd = std::min<std::int64_t>(m_nx, std::int64_t(m_x0) + m_sx);
    ProgressScope progress(QStringLiteral("Reading .t32 file"), m_nx);
    ProgressData& state = ProgressData::instance();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(nz));
    F::RunReader runs(file.get(), dataLength);
    for (int x = 0; x < xEnd; ++x) {
        state.setValue(x);
        if (state.isCancelled())
            return false;
        for (int y = 0; y < m_ny; ++y) {
            bool corrupt = false;
            if (!readLabelRow(runs, row.data(), nz, corrupt)) {
                if (corrupt)
                    logMessage("File corrupt.\n '%s': a pair of the z-row (%d,%d) passes its end of %lld voxels.\n",
                               m_fileName.toUtf8().constData(), x, y, static_cast<long long>(nz));
                else
                    logMessage("'%s': the run data end before the z-row (%d,%d) is full.\n",
                               m_fileName.toUtf8().constData(), x, y);
                return false;
            }
            if (!m_stream)
                for (std::uint32_t& v : row) {
                    v = materialIdOf(v);
                    if (v > 15) {
                        logMessage("VolumeFileT32: a label range of '%s' gives the material ID %u, above 15.\n",
                                   m_fileName.toUtf8().constData(), v);
                        return false;
                    }
                }
            setColumnZ(x, y, row.data(), 0, int(nz));
        }
    }

    return takeVoxelLengthMap(file.get(), m_fileName, header, m_voxelLength);
}

bool VolumeFileT32::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1) {
        logDebug("VolumeFileT32::write(): no voxels to write to '%s'.\n", m_fileName.toUtf8().constData());
        return false;
    }
    AtomicFileWriter writer(m_fileName, QStringLiteral("wb"));
    std::FILE* file = writer.stream();
    if (!file || !F::writeHeader(file, nx, ny, nz))
        return false;

    ProgressScope progress(QStringLiteral("Writing .t32 file"), nx);
    ProgressData& state = ProgressData::instance();
    const VGBase<unsigned char>& grid = *m_writeGrid;
    for (int x = 0; x < nx; ++x) {
        state.setValue(x);
        if (state.isCancelled())
            return false;
        for (int y = 0; y < ny; ++y)
            if (!writeLabelRow(file, nz, [&](std::int64_t z) { return std::uint32_t(grid.get(x, y, int(z))); }))
                return false;
    }
    return F::storeMapOffset(file) && writeVoxelLengthMap(file, m_voxelLength) && writer.commit();
}

// ---- VG32's label file members, kept with the format they read and write ----

VG32::VG32(const QString& t32FileName, double& voxelLength) : PlainVoxelGrid("VG32::VG32()")
{
    F::FilePtr file(openFile(t32FileName, QStringLiteral("rb")));
    if (!file)
        return;
    F::Header header;
    std::int64_t dataLength = 0;
    if (!readHeader(file.get(), t32FileName, header, dataLength))
        return;
    allocate(header.nx, header.ny, header.nz, true);
    logDebug("Geometry size = (%ld, %ld, %ld)\n", static_cast<long>(m_nx), static_cast<long>(m_ny),
             static_cast<long>(m_nz));

    std::vector<std::uint32_t> row(static_cast<std::size_t>(m_nz));
    unsigned int* values = m_data.get();
    const std::int64_t planeSize = m_nx * m_ny;
    F::RunReader runs(file.get(), dataLength);
    for (std::int64_t x = 0; x < m_nx; ++x)
        for (std::int64_t y = 0; y < m_ny; ++y) {
            bool corrupt = false;
            if (!readLabelRow(runs, row.data(), m_nz, corrupt)) {
                // A short file keeps the values read so far, and its map text is not read.
                if (corrupt)
                    logMessage("File corrupt.\n");
                return;
            }
            unsigned int* out = values + y * m_nx + x;
            for (std::int64_t z = 0; z < m_nz; ++z)
                out[z * planeSize] = row[static_cast<std::size_t>(z)];
        }

    if (header.mapOffset != 0 && ::fseeko(file.get(), header.mapOffset, SEEK_SET) == 0) {
        SettingsMap map;
        F::readMap(file.get(), map);
        voxelLength = map.contains(QStringLiteral("VoxelLength")) ? map.getDouble(QStringLiteral("VoxelLength")) : 0.0;
    }
}

bool VG32::writeT32File(const QString& fileName, double voxelLength) const
{
    return writeLabelFiles(QString(), fileName, voxelLength).isEmpty();
}

QString VG32::writeLabelFiles(const QString& lesFileName, const QString& t32FileName, double voxelLength,
                              const std::function<void()>& whileSyncing) const
{
    const bool withLes = !lesFileName.isEmpty();
    if (!hasData())
        return withLes ? lesFileName : t32FileName;
    std::optional<AtomicFileWriter> les;
    if (withLes) {
        les.emplace(lesFileName, QStringLiteral("wb"));
        if (!les->stream() || std::fprintf(les->stream(), "%ld %ld %ld\n", static_cast<long>(m_nx),
                                           static_cast<long>(m_ny), static_cast<long>(m_nz)) < 0)
            return lesFileName;
    }
    AtomicFileWriter t32(t32FileName, QStringLiteral("wb"));
    if (!t32.stream() || !F::writeHeader(t32.stream(), nx(), ny(), nz()))
        return t32FileName;

    ProgressScope progress(withLes ? QStringLiteral("Write leS- and t32-file") : QStringLiteral("Write t32-file"),
                           m_nx);
    // Both files keep the z-columns x slowest, so one transposed walk serves
    // both. A tile of up to 32 neighbouring x is cut into blocks of a few rows
    // y, each gathered into a small buffer of the core that makes its runs and
    // text, so the columns never pass through memory. The pieces (one per x
    // and block) are written in order, each file on a thread of its own while
    // the next tile is gathered and made.
    constexpr std::int64_t tileWidth = 32;
    constexpr std::int64_t blockRows = 4;
    const std::int64_t nz = m_nz;
    const std::int64_t ny = m_ny;
    const std::int64_t blocks = (ny + blockRows - 1) / blockRows;
    const std::int64_t pitch = nz + 64 / static_cast<std::int64_t>(sizeof(unsigned int));
    struct Pieces
    {
        std::vector<std::string> text;
        std::vector<std::vector<unsigned char>> runs;
    };
    Pieces sets[2];
    int current = 0;
    std::future<bool> lesPending;
    std::future<bool> t32Pending;
    bool lesWritten = true;
    bool t32Written = true;
    auto settle = [&] {
        if (lesPending.valid())
            lesWritten = lesPending.get() && lesWritten;
        if (t32Pending.valid())
            t32Written = t32Pending.get() && t32Written;
        return lesWritten && t32Written;
    };
    const unsigned int* values = m_data.get();
    struct Buffers
    {
        std::vector<unsigned int> columns;
        std::string line;
    };
    std::vector<Buffers> buffers(static_cast<std::size_t>(omp_get_max_threads()));
    bool walked = true;
    for (std::int64_t x0 = 0; x0 < m_nx; x0 += tileWidth) {
        ProgressData::instance().setValue(x0);
        const std::int64_t width = std::min(tileWidth, m_nx - x0);
        Pieces& set = sets[current];
        set.runs.resize(static_cast<std::size_t>(width * blocks));
        set.text.resize(withLes ? static_cast<std::size_t>(width * blocks) : 0);
        std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 1)
        for (std::int64_t b = 0; b < blocks; ++b) {
            try {
                Buffers& buffer = buffers[static_cast<std::size_t>(omp_get_thread_num())];
                std::vector<unsigned int>& columns = buffer.columns;
                columns.resize(static_cast<std::size_t>(tileWidth * blockRows * pitch));
                buffer.line.resize(withLes ? static_cast<std::size_t>(nz) * 11 + 17 : 0);
                const std::int64_t y0 = b * blockRows, rows = std::min(blockRows, ny - y0);
                gatherZColumns(values, m_nx, ny, nz, x0, width, y0, rows, columns.data(), pitch);
                for (std::int64_t i = 0; i < width; ++i) {
                    const std::size_t p = static_cast<std::size_t>(i * blocks + b);
                    std::vector<unsigned char>& bytes = set.runs[p];
                    bytes.clear();
                    std::string* text = withLes ? &set.text[p] : nullptr;
                    if (text)
                        text->clear();
                    for (std::int64_t r = 0; r < rows; ++r)
                        encodeLabelColumn(columns.data() + (i * rows + r) * pitch, nz, bytes, text,
                                          buffer.line.data());
                }
            } catch (...) {
#pragma omp critical(labelFilesFailure)
                failure = std::current_exception();
            }
        }
        if (failure) {
            settle();
            std::rethrow_exception(failure);
        }
        if (!settle()) {
            walked = false;
            break;
        }
        if (withLes)
            lesPending = std::async(std::launch::async, [&set, f = les->stream()] {
                for (const std::string& text : set.text)
                    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
                        return false;
                return true;
            });
        t32Pending = std::async(std::launch::async, [&set, f = t32.stream()] {
            for (const std::vector<unsigned char>& bytes : set.runs)
                if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
                    return false;
            return true;
        });
        current ^= 1;
    }
    // The last tile's writes are always waited for: they read the pieces.
    settle();
    if (!lesWritten)
        return lesFileName;
    if (!walked || !t32Written || !F::storeMapOffset(t32.stream()) || !writeVoxelLengthMap(t32.stream(), voxelLength))
        return t32FileName;
    // The pieces go before the caller's work, which may need the memory.
    sets[0] = Pieces{};
    sets[1] = Pieces{};
    // The two syncs overlap each other and the caller's work; a target is
    // replaced only when its own file was written whole.
    std::future<bool> lesCommitted;
    if (withLes)
        lesCommitted = std::async(std::launch::async, [&les] { return les->commit(); });
    std::future<bool> t32Committed = std::async(std::launch::async, [&t32] { return t32.commit(); });
    if (whileSyncing)
        whileSyncing();
    const bool lesReplaced = !withLes || lesCommitted.get();
    const bool t32Replaced = t32Committed.get();
    if (!lesReplaced)
        return lesFileName;
    return t32Replaced ? QString() : t32FileName;
}

}  // namespace tessaro
