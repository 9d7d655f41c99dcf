#include "structure/files/VolumeFileTST.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/files/open/OpenFile.h"
#include "structure/grid/VG.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace tessaro {

namespace {

using F = StructureFileFormat;

constexpr std::int64_t kSlabSlices = 64;
constexpr unsigned kShortRun = 16;
constexpr std::int64_t kChunkSize = std::int64_t(1) << 20;
constexpr std::size_t kReadBufferSize = std::size_t(64) << 10;
constexpr std::size_t kWriteBufferSize = std::size_t(1) << 20;
// Pieces of a slab's z-rows encoded apart: enough to share among the cores.
constexpr std::int64_t kRowPieces = 256;
constexpr int kMaterialRelease = 5;  // "2017"

QString materialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// Reads the header from the start of the file and checks it against the file
// size. The short-read messages belong to the full read only.
bool readHeader(std::FILE* file, const QString& fileName, F::Header& header, std::int64_t& dataLength,
                bool reportShortReads)
{
    bool magicMatches = false;
    if (!F::readMagic(file, magicMatches)) {
        if (reportShortReads)
            logMessage("Could not read magic number.\n");
        return false;
    }
    // Another file type is refused without a message: the caller reports it.
    if (!magicMatches)
        return false;
    if (!F::readUInt32(file, header.mapOffset)) {
        if (reportShortReads)
            logMessage("Could not read offset.\n");
        return false;
    }
    if (!F::readUInt32(file, header.nx) || !F::readUInt32(file, header.ny) || !F::readUInt32(file, header.nz)) {
        if (reportShortReads)
            logMessage("Could not jump to end of header.\n");
        return false;
    }
    const std::int64_t size = F::fileSize(file);
    if (size < 0)
        return false;
    // The file may end one byte before its map offset; a shorter file is
    // corrupt. (That one missing byte then fails the data or map read.)
    if (header.mapOffset != 0 && size < std::int64_t(header.mapOffset) - 1) {
        logMessage(".tst file corrupt. geomOffset > file size.\n");
        return false;
    }
    if (F::mapOffsetInsideHeader(header)) {
        logMessage(".tst file corrupt. geomOffset inside the header.\n");
        return false;
    }
    dataLength = F::dataLength(header, size);
    // Every z-row takes at least one pair per 255 voxels.
    const std::int64_t minRowBytes = 2 * ((std::int64_t(header.nz) + 254) / 255);
    if (!F::extentsPlausible(header, dataLength, minRowBytes)) {
        logMessage(".tst file corrupt. Geometry size (%u, %u, %u) does not fit the file.\n '%s': %lld bytes of run "
                   "data, a pair covers at most 255 voxels of a z-row.\n",
                   header.nx, header.ny, header.nz, fileName.toUtf8().constData(),
                   static_cast<long long>(dataLength));
        return false;
    }
    return true;
}

// Fetches the run data in chunks of 1 MiB on a pool thread, one chunk ahead
// of the decoder; the decoder touches a chunk only after waiting for it.
class ChunkReader
{
public:
    ChunkReader(std::FILE* file, unsigned char* data, std::int64_t length)
        : m_file(file), m_data(data), m_length(length)
    {
    }
    ~ChunkReader()
    {
        if (m_inFlight)
            m_pending.waitForFinished();
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    std::int64_t available() const { return m_available; }
    bool hasMore() const { return m_available < m_length; }

    // Waits for the chunk after the available bytes and starts reading the one after it.
    bool advance()
    {
        if (!m_inFlight)
            start();
        if (!m_inFlight)
            return false;
        const bool complete = m_pending.result();
        m_inFlight = false;
        m_available = m_pendingEnd;
        if (!complete)
            return false;
        start();
        return true;
    }

private:
    void start()
    {
        if (m_nextStart >= m_length)
            return;
        const std::size_t count = static_cast<std::size_t>(std::min(kChunkSize, m_length - m_nextStart));
        unsigned char* target = m_data + m_nextStart;
        std::FILE* file = m_file;
        m_pending = QtConcurrent::run(QThreadPool::globalInstance(),
                                      [file, target, count] { return std::fread(target, 1, count, file) == count; });
        m_pendingEnd = m_nextStart + std::int64_t(count);
        m_nextStart = m_pendingEnd;
        m_inFlight = true;
    }

    std::FILE* m_file;
    unsigned char* m_data;
    std::int64_t m_length;
    std::int64_t m_available = 0;
    std::int64_t m_nextStart = 0;
    std::int64_t m_pendingEnd = 0;
    bool m_inFlight = false;
    QFuture<bool> m_pending;
};

// Slab position (xs * ny + y) * nz + z holds voxel (x0 + xs, y, z) of the
// slab's e x-slices; dst is the byte of voxel (x0, 0, 0), x0 even. The slab
// and the grid are transposed to each other, so both loops go through a tile
// of 256 z-values by up to 32 bytes (8 KiB, in the first-level cache): the
// slab is read and the grid written in contiguous runs. Reading the 64
// x-slices voxel by voxel instead met the slice stride, a multiple of 4 KiB,
// in one cache set and was several times slower (tst_benchmark). Each thread
// handles whole y-rows, so no two threads share a byte.
constexpr std::int64_t kTileZ = 256;
constexpr std::int64_t kTileBytes = kSlabSlices / 2;

void packSlab(const unsigned char* slab, std::int64_t e, std::int64_t ny, std::int64_t nz, unsigned char* dst,
              std::int64_t rowBytes, std::int64_t planeBytes)
{
    const std::int64_t pairs = (e + 1) / 2;
    const std::int64_t sliceSize = ny * nz;
#pragma omp parallel for schedule(static)
    for (std::int64_t y = 0; y < ny; ++y) {
        unsigned char tile[kTileZ][kTileBytes];
        for (std::int64_t z0 = 0; z0 < nz; z0 += kTileZ) {
            const std::int64_t zc = std::min(kTileZ, nz - z0);
            for (std::int64_t i = 0; i < pairs; ++i) {
                const unsigned char* lo = slab + 2 * i * sliceSize + y * nz + z0;
                if (2 * i + 1 < e) {
                    const unsigned char* hi = lo + sliceSize;
                    for (std::int64_t z = 0; z < zc; ++z)
                        tile[z][i] = static_cast<unsigned char>((lo[z] & 0x0F) | ((hi[z] & 0x0F) << 4));
                } else {
                    // The high half behind an odd last slice belongs to no voxel; it stays 0.
                    for (std::int64_t z = 0; z < zc; ++z)
                        tile[z][i] = lo[z] & 0x0F;
                }
            }
            unsigned char* out = dst + y * rowBytes + z0 * planeBytes;
            // A full tile row is one fixed-size copy the compiler inlines.
            if (pairs == kTileBytes)
                for (std::int64_t z = 0; z < zc; ++z, out += planeBytes)
                    std::memcpy(out, tile[z], kTileBytes);
            else
                for (std::int64_t z = 0; z < zc; ++z, out += planeBytes)
                    std::memcpy(out, tile[z], static_cast<std::size_t>(pairs));
        }
    }
}

void unpackSlab(const unsigned char* src, std::int64_t e, std::int64_t ny, std::int64_t nz, unsigned char* slab,
                std::int64_t rowBytes, std::int64_t planeBytes)
{
    const std::int64_t pairs = (e + 1) / 2;
    const std::int64_t sliceSize = ny * nz;
#pragma omp parallel for schedule(static)
    for (std::int64_t y = 0; y < ny; ++y) {
        unsigned char tile[kTileZ][kTileBytes];
        for (std::int64_t z0 = 0; z0 < nz; z0 += kTileZ) {
            const std::int64_t zc = std::min(kTileZ, nz - z0);
            const unsigned char* in = src + y * rowBytes + z0 * planeBytes;
            if (pairs == kTileBytes)
                for (std::int64_t z = 0; z < zc; ++z, in += planeBytes)
                    std::memcpy(tile[z], in, kTileBytes);
            else
                for (std::int64_t z = 0; z < zc; ++z, in += planeBytes)
                    std::memcpy(tile[z], in, static_cast<std::size_t>(pairs));
            for (std::int64_t i = 0; i < pairs; ++i) {
                unsigned char* lo = slab + 2 * i * sliceSize + y * nz + z0;
                for (std::int64_t z = 0; z < zc; ++z)
                    lo[z] = tile[z][i] & 0x0F;
                if (2 * i + 1 < e) {
                    unsigned char* hi = lo + sliceSize;
                    for (std::int64_t z = 0; z < zc; ++z)
                        hi[z] = static_cast<unsigned char>(tile[z][i] >> 4);
                }
            }
        }
    }
}

void fillSlabFrom(const VGBase<unsigned char>& grid, std::int64_t x0, std::int64_t e, std::int64_t ny,
                  std::int64_t nz, unsigned char* slab)
{
#pragma omp parallel for schedule(static)
    for (std::int64_t y = 0; y < ny; ++y)
        for (std::int64_t xs = 0; xs < e; ++xs) {
            unsigned char* out = slab + (xs * ny + y) * nz;
            for (std::int64_t z = 0; z < nz; ++z)
                out[z] = grid.get(int(x0 + xs), int(y), int(z)) & 0x0F;
        }
}

// Appends the pairs of one z-row: runs of at most 255 voxels that never
// continue into the next z-row.
void encodeRunRow(const unsigned char* row, std::int64_t nz, std::vector<unsigned char>& out)
{
    auto put = [&out](unsigned count, unsigned char value) {
        out.push_back(static_cast<unsigned char>(count));
        out.push_back(value);
    };
    unsigned char value = row[0];
    unsigned count = 1;
    for (std::int64_t z = 1; z < nz; ++z) {
        if (row[z] == value) {
            if (++count == 255) {
                put(255, value);
                count = 0;
            }
        } else {
            if (count != 0)
                put(count, value);
            value = row[z];
            count = 1;
        }
    }
    if (count != 0)
        put(count, value);
}

}  // namespace

VolumeFileTST::VolumeFileTST(const QString& fileName) : VolumeFile(fileName) {}

void VolumeFileTST::setConstituentMaterials(const MaterialList& materials)
{
    m_materials = materials;
    m_hasMaterials = true;
}

bool VolumeFileTST::takeMap(std::FILE* file, std::uint32_t mapOffset)
{
    SettingsMap map;
    QString problem;
    if (!F::readMapChecked(file, map, problem)) {
        logMessage("'%s': the key/value text at byte %u %s\n", m_fileName.toUtf8().constData(), mapOffset,
                   problem.toUtf8().constData());
        return false;
    }
    F::takeVoxelLength(map, m_voxelLength);
    m_hasMaterials = false;
    if (map.contains(QStringLiteral("ConstituentMaterials"))) {
        m_hasMaterials = true;
        map.push(QStringLiteral("ConstituentMaterials"));
        for (int id = 0; id < 16; ++id)
            m_materials[id].read(map, kMaterialRelease, materialKey(id));
        map.pop(1);
    }
    return true;
}

bool VolumeFileTST::readFileExtents(int& nx, int& ny, int& nz)
{
    F::FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    F::Header header;
    std::int64_t dataLength = 0;
    if (!readHeader(file.get(), m_fileName, header, dataLength, false))
        return false;
    nx = int(header.nx);
    ny = int(header.ny);
    nz = int(header.nz);
    if (header.mapOffset != 0) {
        if (::fseeko(file.get(), header.mapOffset, SEEK_SET) != 0)
            return false;
        return takeMap(file.get(), header.mapOffset);
    }
    return true;
}

bool VolumeFileTST::read()
{
    std::unique_ptr<char[]> streamBuffer(new char[kReadBufferSize]);
    F::FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    m_sourceBits = 8;
    if (!file)
        return false;
    std::setvbuf(file.get(), streamBuffer.get(), _IOFBF, kReadBufferSize);

    F::Header header;
    std::int64_t dataLength = 0;
    if (!readHeader(file.get(), m_fileName, header, dataLength, true))
        return false;
    // The grid was sized from the extents read before; a file that changed
    // since then must not be decoded into it.
    if (int(header.nx) != m_nx || int(header.ny) != m_ny || int(header.nz) != m_nz) {
        logDebug("VolumeFileTST::read(): extents of '%s' changed since they were read.\n",
                 m_fileName.toUtf8().constData());
        return false;
    }

    const bool ok = readsWholeFileIntoGrid() ? readWholeFile(file.get(), dataLength)
                                             : readRows(file.get(), dataLength);
    if (!ok)
        return false;

    if (header.mapOffset != 0) {
        if (::fseeko(file.get(), header.mapOffset, SEEK_SET) != 0) {
            logMessage("Could not jump to geomOffset.\n");
            return false;
        }
        if (!takeMap(file.get(), header.mapOffset))
            return false;
    } else {
        m_hasMaterials = false;
    }
    file.reset();
    return true;
}

bool VolumeFileTST::readWholeFile(std::FILE* file, std::int64_t dataLength)
{
    const std::int64_t nx = m_nx;
    const std::int64_t ny = m_ny;
    const std::int64_t nz = m_nz;
    std::unique_ptr<unsigned char[]> data(new unsigned char[static_cast<std::size_t>(dataLength)]);
    // The slack lets short runs be stored as two 8-byte words (see below).
    // No more slices than the grid has: the run data bound the grid, not 64 of its slices.
    std::unique_ptr<unsigned char[]> slab(
        new unsigned char[static_cast<std::size_t>(std::min(kSlabSlices, nx) * ny * nz + kShortRun)]);
    unsigned char* const gridBytes = m_grid->data();
    const std::int64_t rowBytes = m_grid->rowStride() / 2;
    const std::int64_t planeBytes = m_grid->planeStride() / 2;

    ProgressScope progress(QStringLiteral("Reading .tst file"), nx);
    ProgressData& state = ProgressData::instance();
    ChunkReader chunks(file, data.get(), dataLength);
    if (!chunks.advance())
        return false;

    std::int64_t pos = 0;
    for (std::int64_t x0 = 0; x0 < nx; x0 += kSlabSlices) {
        state.setValue(x0);
        if (state.isCancelled())
            return false;
        const std::int64_t e = std::min(kSlabSlices, nx - x0);
        unsigned char* row = slab.get();
        for (std::int64_t r = 0; r < e * ny; ++r, row += nz) {
            std::int64_t filled = 0;
            while (filled < nz) {
                if (pos + 2 > chunks.available()) {
                    // Chunks end between pairs, so only the end of the data stops here.
                    if (pos == chunks.available() && chunks.hasMore()) {
                        if (!chunks.advance())
                            return false;
                        continue;
                    }
                    logMessage("File corrupt.\n");
                    return false;
                }
                const unsigned count = data[pos];
                const unsigned char value = data[pos + 1];
                pos += 2;
                // A run past its row, or a value that is no material ID, would
                // reach voxels it does not describe.
                if (count > nz - filled || value > 15) {
                    logMessage("File corrupt.\n '%s': the pair at byte %lld (%u voxels of %u) does not fit the "
                               "z-row, %lld voxels and material IDs 0 to 15 expected.\n",
                               m_fileName.toUtf8().constData(), static_cast<long long>(F::headerSize + pos - 2),
                               count, unsigned(value), static_cast<long long>(nz - filled));
                    return false;
                }
                // Most runs are short: two word stores beat a call of memset.
                // What they write past the run is overwritten by the runs that
                // follow, or lands in the slack behind the slab.
                if (count <= kShortRun) {
                    const std::uint64_t word = value * 0x0101010101010101ull;
                    std::memcpy(row + filled, &word, 8);
                    std::memcpy(row + filled + 8, &word, 8);
                } else {
                    std::memset(row + filled, value, count);
                }
                filled += count;
            }
        }
        packSlab(slab.get(), e, ny, nz, gridBytes + x0 / 2, rowBytes, planeBytes);
    }
    return true;
}

bool VolumeFileTST::readRows(std::FILE* file, std::int64_t dataLength)
{
    const std::int64_t nz = m_nz;
    const std::int64_t xEnd = std::min<std::int64_t>(m_nx, std::int64_t(m_x0) + m_sx);
    ProgressScope progress(QStringLiteral("Reading .tst file"), m_nx);
    ProgressData& state = ProgressData::instance();
    std::vector<std::uint32_t> row(static_cast<std::size_t>(nz));
    F::RunReader runs(file, dataLength);

    for (int x = 0; x < xEnd; ++x) {
        state.setValue(x);
        if (state.isCancelled())
            return false;
        for (int y = 0; y < m_ny; ++y) {
            std::int64_t filled = 0;
            while (filled < nz) {
                unsigned char pair[2];
                if (!runs.read(pair, 2)) {
                    logMessage("Could not read data at (%d,%d,%d).\n", x, y, int(filled));
                    return false;
                }
                if (pair[0] > nz - filled || pair[1] > 15) {
                    logMessage("File corrupt.\n '%s': the pair (%u voxels of %u) at (%d,%d,%d) does not fit the "
                               "z-row, %lld voxels and material IDs 0 to 15 expected.\n",
                               m_fileName.toUtf8().constData(), unsigned(pair[0]), unsigned(pair[1]), x, y,
                               int(filled), static_cast<long long>(nz - filled));
                    return false;
                }
                std::fill_n(row.begin() + filled, pair[0], std::uint32_t(pair[1]));
                filled += pair[0];
            }
            setColumnZ(x, y, row.data(), 0, int(nz));
        }
    }
    return true;
}

bool VolumeFileTST::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1) {
        logDebug("VolumeFileTST::write(): no voxels to write to '%s'.\n", m_fileName.toUtf8().constData());
        return false;
    }
    // Declared before the writer: the stream uses it until it is closed.
    std::unique_ptr<char[]> streamBuffer(new char[kWriteBufferSize]);
    AtomicFileWriter writer(m_fileName, QStringLiteral("wb"));
    std::FILE* file = writer.stream();
    if (!file)
        return false;
    std::setvbuf(file, streamBuffer.get(), _IOFBF, kWriteBufferSize);
    if (!F::writeHeader(file, nx, ny, nz))
        return false;

    ProgressScope progress(QStringLiteral("Writing .tst file"), nx);
    ProgressData& state = ProgressData::instance();
    const std::int64_t planeSize = std::int64_t(ny) * nz;
    std::unique_ptr<unsigned char[]> slab(
        new unsigned char[static_cast<std::size_t>(std::min<std::int64_t>(kSlabSlices, nx) * planeSize)]);
    const VG* packed = dynamic_cast<const VG*>(m_writeGrid);
    std::vector<std::vector<unsigned char>> pieces;

    for (std::int64_t x0 = 0; x0 < nx; x0 += kSlabSlices) {
        state.setValue(x0);
        if (state.isCancelled())
            return false;
        const std::int64_t e = std::min<std::int64_t>(kSlabSlices, nx - x0);
        if (packed)
            unpackSlab(packed->data() + x0 / 2, e, ny, nz, slab.get(), packed->rowStride() / 2,
                       packed->planeStride() / 2);
        else
            fillSlabFrom(*m_writeGrid, x0, e, ny, nz, slab.get());
        // The slab's z-rows are encoded in pieces on all cores and written in order.
        const std::int64_t rows = e * ny;
        const std::int64_t pieceCount = std::min<std::int64_t>(rows, kRowPieces);
        pieces.resize(static_cast<std::size_t>(pieceCount));
        std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 1)
        for (std::int64_t p = 0; p < pieceCount; ++p) {
            try {
                std::vector<unsigned char>& bytes = pieces[static_cast<std::size_t>(p)];
                bytes.clear();
                for (std::int64_t r = rows * p / pieceCount; r < rows * (p + 1) / pieceCount; ++r)
                    encodeRunRow(slab.get() + r * nz, nz, bytes);
            } catch (...) {
#pragma omp critical(tstPieceFailure)
                failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        for (const std::vector<unsigned char>& bytes : pieces)
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                return false;
    }
    if (!F::storeMapOffset(file))
        return false;

    SettingsMap map;
    map.put(QStringLiteral("VoxelLength"), m_voxelLength);
    if (m_hasMaterials) {
        map.push(QStringLiteral("ConstituentMaterials"));
        // write() normalises a record, and a write leaves this object unchanged.
        MaterialList materials = m_materials;
        for (int id = 0; id < 16; ++id)
            materials[id].write(map, materialKey(id));
        map.pop(1);
    }
    return map.write(file, false, true) && writer.commit();
}

}  // namespace tessaro
