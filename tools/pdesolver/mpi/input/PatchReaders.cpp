/*
 * Reads two binary formats on rank 0 and hands the decoded values to every process in bounded
 * pieces, patches of records or z slices. Each constructor checks the file's extents against the
 * caller's and shares the header; the get methods then seek, decode and broadcast. A rank 0
 * failure goes through mpiCheckError before the data broadcasts that follow it. The broadcast
 * sizes come from the arguments and the shared header, so all processes must make the same calls
 * in the same order.
 */
#include "tools/pdesolver/mpi/input/PatchReaders.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <cstring>

namespace tessaro::pdesolver::mpi {

namespace {

// Starts at the last byte and shifts towards the first, so the result does not depend on the
// host's byte order: the two bytes 0A 01 give 0x010A = 266. A value of up to 8 bytes fits.
std::uint64_t littleEndianOf(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Copies the bit pattern with memcpy, since reading the integer through a double pointer would
// break the aliasing rules.
double doubleOf(const unsigned char* p)
{
    const std::uint64_t bits = littleEndianOf(p, 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

float floatOf(const unsigned char* p)
{
    const auto bits = static_cast<std::uint32_t>(littleEndianOf(p, 4));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The length is taken from the local vector, so all processes must have sized it alike beforehand;
// the patch and slice constructors do that.
void broadcastDoubles(std::vector<double>& values)
{
    broadcastBytes(values.data(), values.size() * sizeof(double), 0);
}

} // namespace

KinvPatch::KinvPatch(std::uint64_t count)
    : m(count)
    , index(count, 0)
    , k1(count, 0.0)
    , k2(count, 0.0)
    , k3(count, 0.0)
{
    // 28 bytes per record: a 4-byte index and three 8-byte components.
    MemoryTracker::instance().add(this, "KinvPatch", 28 * count);
}

KinvPatch::~KinvPatch()
{
    MemoryTracker::instance().remove(this);
}

MomSlice::MomSlice(std::uint64_t count)
    : m(count)
    , p(count, 0.0)
    , u(count, 0.0)
    , v(count, 0.0)
    , w(count, 0.0)
{
    // 32 bytes per voxel: four doubles.
    MemoryTracker::instance().add(this, "MomSlice", 32 * count);
}

MomSlice::~MomSlice()
{
    MemoryTracker::instance().remove(this);
}

// Rank 0 starts from failed = 1 and clears it once the open, the header read and all header tests
// have succeeded; the other processes contribute 0.
KinvPatchReader::KinvPatchReader(const std::string& fileName, std::uint64_t X, std::uint64_t Y, std::uint64_t Z)
    : m_rank(worldRank())
    , m_fileName(fileName)
{
    unsigned long long header[5] = {0, 0, 0, 0, 0}; // records, nx, ny, nz, patches
    int failed = 0;
    if (m_rank == 0) {
        failed = 1;
        m_file = std::fopen(fileName.c_str(), "rb");
        unsigned char head[10];
        if (m_file && std::fread(head, 1, sizeof head, m_file) == sizeof head) {
            for (int a = 0; a < 3; ++a)
                header[a + 1] = littleEndianOf(head + 2 * a, 2);
            // The cast to a signed type turns a count with its top bit set into a negative number,
            // which the test below rejects.
            const auto records = static_cast<std::int32_t>(littleEndianOf(head + 6, 4));
            if (header[1] == X && header[2] == Y && header[3] == Z && records >= 0 && Y * Z > 0) {
                header[0] = static_cast<unsigned long long>(records);
                // With Y · Z = 12, 30 records make 3 patches of 12, 12 and 6. An exact multiple
                // such as 24 also makes 3, the last one empty, so there is at least one patch even
                // for a file without records.
                header[4] = header[0] / (Y * Z) + 1;
                failed = 0;
            }
        }
    }
    mpiCheckError(m_rank, failed, "Error opening Material KappaInv file!\n");
    MPI_Bcast(header, 5, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    m_recordCount = static_cast<std::int32_t>(header[0]);
    for (int a = 0; a < 3; ++a)
        m_n[a] = header[a + 1];
    m_patchCount = header[4];
    m_patchOffsets.assign(m_patchCount, 0);
    // The records start after the 6 bytes of extents and the 4 bytes of the count.
    m_patchOffsets[0] = 10;
}

KinvPatchReader::~KinvPatchReader()
{
    if (m_file)
        std::fclose(m_file);
}

// The last patch gets what the full ones leave: for 30 records and Y · Z = 12, patch 2 has 30 - 2
// · 12 = 6.
std::uint64_t KinvPatchReader::recordsOfPatch(std::uint64_t g) const
{
    const std::uint64_t full = m_n[1] * m_n[2];
    return g + 1 < m_patchCount ? full : static_cast<std::uint64_t>(m_recordCount) - (m_patchCount - 1) * full;
}

// Rank 0 goes back to the nearest patch with a known offset and reads forward to g, noting where
// each following patch begins. In ascending order the offset of g is already known and the outer
// loop runs once. With m = 0 no record is read and the broadcasts carry no data.
std::unique_ptr<KinvPatch> KinvPatchReader::getPatch(std::uint64_t g, std::uint64_t m)
{
    auto patch = std::make_unique<KinvPatch>(m);
    int failed = 0;
    std::string error;
    if (m_rank == 0) {
        const std::uint64_t volume = m_n[0] * m_n[1] * m_n[2];
        std::uint64_t i = g < m_patchCount ? g : m_patchCount - 1;
        while (i > 0 && m_patchOffsets[i] == 0)
            --i;
        failed = std::fseek(m_file, static_cast<long>(m_patchOffsets[i]), SEEK_SET) != 0;
        unsigned char record[28];
        for (; i <= g && !failed; ++i) {
            for (std::uint64_t r = 0; r < m && !failed; ++r) {
                if (std::fread(record, 1, sizeof record, m_file) != sizeof record) {
                    failed = 1;
                    break;
                }
                // Records of earlier patches are read just to advance the file position.
                if (i != g)
                    continue;
                const auto v = static_cast<std::int32_t>(littleEndianOf(record, 4));
                // An index outside the padded volume would store outside every slab.
                if (v < 0 || static_cast<std::uint64_t>(v) >= volume) {
                    error = "voxel index " + std::to_string(v) + " of patch " + std::to_string(g) +
                            " lies outside the padded volume in " + m_fileName + "\n";
                    failed = 1;
                    break;
                }
                patch->index[r] = v;
                patch->k1[r] = doubleOf(record + 4);
                patch->k2[r] = doubleOf(record + 12);
                patch->k3[r] = doubleOf(record + 20);
            }
            if (!failed && i + 1 < m_patchCount) {
                const long next = std::ftell(m_file);
                m_patchOffsets[i + 1] = next > 0 ? static_cast<std::uint64_t>(next) : 0;
            }
        }
        // A failed seek or a short read leaves error empty and gets the general text; a bad voxel
        // index keeps its own message.
        if (failed && error.empty()) {
            std::fprintf(stderr, "KinvPatchReader::getPatch(): KINV file corrupt!\n");
            error = "KinvPatchReader::getPatch(): KINV file corrupt! (" + m_fileName + ")\n";
        }
    }
    // Every process learns of a corrupt patch instead of waiting for it.
    mpiCheckError(m_rank, failed, "%s", error.c_str());
    broadcastBytes(patch->index.data(), m * sizeof(std::int32_t), 0);
    broadcastDoubles(patch->k1);
    broadcastDoubles(patch->k2);
    broadcastDoubles(patch->k3);
    return patch;
}

// Follows the pattern of the other reader: rank 0 compares the extents with e1, e2 and e3, and the
// shared copy gives every process the same slice size.
MomSliceReader::MomSliceReader(const std::string& fileName, std::uint64_t e1, std::uint64_t e2, std::uint64_t e3)
    : m_rank(worldRank())
{
    unsigned long long n[3] = {0, 0, 0};
    int failed = 0;
    if (m_rank == 0) {
        failed = 1;
        m_file = std::fopen(fileName.c_str(), "rb");
        unsigned char head[6];
        if (m_file && std::fread(head, 1, sizeof head, m_file) == sizeof head) {
            for (int a = 0; a < 3; ++a)
                n[a] = littleEndianOf(head + 2 * a, 2);
            failed = (n[0] == e1 && n[1] == e2 && n[2] == e3) ? 0 : 1;
        }
    }
    mpiCheckError(m_rank, failed, "Error opening MomSliceReader!\n");
    MPI_Bcast(n, 3, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    for (int a = 0; a < 3; ++a)
        m_n[a] = n[a];
}

MomSliceReader::~MomSliceReader()
{
    if (m_file)
        std::fclose(m_file);
}

// Voxels have a fixed size, so a slice is found by arithmetic and slices can be read in any order:
// with 12 voxels per slice and floats, slice 2 starts at byte 6 + 2 · 12 · 16 = 390.
std::unique_ptr<MomSlice> MomSliceReader::getSlice(std::uint64_t k, bool floats)
{
    const std::uint64_t count = m_n[0] * m_n[1];
    auto slice = std::make_unique<MomSlice>(count);
    int failed = 0;
    if (m_rank == 0) {
        const std::uint64_t voxelBytes = floats ? 16 : 32;
        std::vector<unsigned char> bytes(count * voxelBytes);
        failed = std::fseek(m_file, static_cast<long>(m_dataOffset + k * count * voxelBytes), SEEK_SET) != 0 ||
                 std::fread(bytes.data(), 1, bytes.size(), m_file) != bytes.size();
        for (std::uint64_t i = 0; i < count && !failed; ++i) {
            const unsigned char* b = bytes.data() + i * voxelBytes;
            // The four components of a voxel lie next to each other in the file but go to separate
            // arrays, in the order p, u, v, w.
            double* targets[4] = {&slice->p[i], &slice->u[i], &slice->v[i], &slice->w[i]};
            for (int c = 0; c < 4; ++c)
                *targets[c] = floats ? static_cast<double>(floatOf(b + 4 * c)) : doubleOf(b + 8 * c);
        }
    }
    mpiCheckError(m_rank, failed, "MomSliceReader::getSlice(): mom file corrupt!\n");
    broadcastDoubles(slice->p);
    broadcastDoubles(slice->u);
    broadcastDoubles(slice->v);
    broadcastDoubles(slice->w);
    return slice;
}

} // namespace tessaro::pdesolver::mpi
