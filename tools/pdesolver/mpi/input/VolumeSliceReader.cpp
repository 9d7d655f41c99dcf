/*
 * Builds padded x slices of a structure file from added layers, walls, open regions, file data and
 * mirror copies. The constructor settles the format, the extents and the start of the data;
 * getSlice then decides whether a slice can be made locally or needs the file. For file slices,
 * rank 0 paints walls, then openings, then data, each step overriding the one before, and
 * broadcasts the finished bytes. Slices have no fixed length in the file, so their offsets are
 * learned while reading and kept in m_sliceOffsets. Reading in ascending x therefore avoids
 * parsing a slice twice.
 */
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"

#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <cinttypes>
#include <cstring>

namespace tessaro::pdesolver::mpi {

namespace {

// Each byte is widened before its shift; otherwise it would be promoted to signed int, and a top
// byte of 0x80 or more would not fit after shifting by 24.
std::uint32_t littleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

// The name and flag checks use arguments alone, so every process comes to the same result without
// communication. After that just rank 0 touches the file, and the broadcast extents give all
// processes the same padded sizes.
VolumeSliceReader::VolumeSliceReader(const std::string& fileName, const std::array<std::uint32_t, 6>& layers,
                                     int mirrorAxis, const AxisFlags& symmetric, const AxisFlags& noSlip,
                                     const AxisFlags& noSlipFixedSize, const AxisFlags& inletOpen,
                                     const AxisFlags& outletOpen)
    : m_rank(worldRank())
    , m_fileName(fileName)
    , m_mirrorAxis(mirrorAxis)
    , m_symmetric(symmetric)
    , m_noSlip(noSlip)
    , m_noSlipFixedSize(noSlipFixedSize)
    , m_inletOpen(inletOpen)
    , m_outletOpen(outletOpen)
{
    const std::size_t length = fileName.size();
    // The dot must be the fourth character from the end, which leaves exactly three for the
    // extension; the length test keeps the index from wrapping below zero.
    if (length < 4 || fileName[length - 4] != '.')
        failOnEveryRank(m_rank, "s_field::read error: irregular filename format\n");
    const std::string extension = fileName.substr(length - 3);
    if (extension == "tst")
        m_binary = true;
    else if (extension == "leS")
        m_binary = false;
    else // Neither form: guessing one would read any file as voxels.
        failOnEveryRank(m_rank, "s_field::read error: unknown file format: .%s\n", extension.c_str());
    for (std::size_t a = 0; a < 3; ++a) {
        m_padLow[a] = layers[a];
        m_padHigh[a] = layers[a + 3];
        if (noSlip[a] && noSlipFixedSize[a])
            failOnEveryRank(m_rank,
                            "No-slip boundary condition and No-slip boundary condition with fixed size can not "
                            "co-exist!\n");
    }
    for (std::size_t v = 0; v < materialMap.size(); ++v)
        materialMap[v] = static_cast<std::uint8_t>(v);

    unsigned long long n[3] = {0, 0, 0};
    unsigned long long dataStart = 0;
    int failed = 0;
    if (m_rank == 0) {
        m_file = std::fopen(fileName.c_str(), "rb");
        failed = 1;
        if (m_file && m_binary) {
            unsigned char head[20];
            // The tag fills bytes 0 to 3 and the extents start at bytes 8, 12 and 16, so the voxel
            // data begins at byte 20.
            if (std::fread(head, 1, sizeof head, m_file) == sizeof head && std::memcmp(head, "tst1", 4) == 0) {
                for (int a = 0; a < 3; ++a)
                    n[a] = littleEndian32(head + 8 + 4 * a);
                dataStart = 20;
                failed = 0;
            }
        } else if (m_file) {
            // Read as signed numbers so that a negative extent can be seen before the conversion
            // to unsigned.
            long long t[3];
            if (std::fscanf(m_file, "%lld %lld %lld", &t[0], &t[1], &t[2]) == 3) {
                failed = 0;
                for (int a = 0; a < 3; ++a) {
                    if (t[a] < 0)
                        failed = 1;
                    n[a] = static_cast<unsigned long long>(t[a]);
                }
                dataStart = static_cast<unsigned long long>(std::ftell(m_file));
            }
        }
        // An empty or absurd grid is a bad header too: the slices could not
        // be addressed.
        for (int a = 0; a < 3 && !failed; ++a)
            if (n[a] == 0 || n[a] > (1ull << 31))
                failed = 1;
    }
    mpiCheckError(m_rank, failed, "Error opening VolumeSliceReader! \n");
    MPI_Bcast(n, 3, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    MPI_Bcast(&dataStart, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    for (std::size_t a = 0; a < 3; ++a) {
        m_n[a] = n[a];
        // The layers are added before doubling: 10 file slices with 2 low and 3 high layers give
        // 15, and 30 when mirrored.
        m_padded[a] = m_n[a] + m_padLow[a] + m_padHigh[a];
        if (mirrored(static_cast<int>(a)))
            m_padded[a] *= 2;
    }
    m_sliceOffsets.assign(m_n[0], 0);
    // Lies behind the header and so is never 0, the mark for an unknown offset; readFileSlice
    // relies on this to end its backward search.
    m_sliceOffsets[0] = dataStart;
}

VolumeSliceReader::~VolumeSliceReader()
{
    if (m_file)
        std::fclose(m_file);
}

// Sets the open y and z layers to 0 and must run after the walls are painted, so that an opening
// wins where both meet. On a mirrored axis the upper test also covers the mirrored half; in a file
// slice the data copies are written over it later.
void VolumeSliceReader::openRegions(Slice& slice) const
{
    const std::uint64_t Y = m_padded[1];
    const std::uint64_t Z = m_padded[2];
    for (std::uint64_t z = 0; z < Z; ++z)
        for (std::uint64_t y = 0; y < Y; ++y) {
            const bool open = (m_inletOpen[1] && y < m_padLow[1]) || (m_inletOpen[2] && z < m_padLow[2]) ||
                              (m_outletOpen[1] && y >= m_n[1] + m_padLow[1]) ||
                              (m_outletOpen[2] && z >= m_n[2] + m_padLow[2]);
            if (open)
                slice.at(y, z) = 0;
        }
}

// Returns an empty string on success. The binary form stores pairs of run length and value, and
// the runs must end exactly at the row's end: with nz = 5, the pairs (3, 0) and (2, 1) give 0 0 0
// 1 1. The text form has one number per voxel.
std::string VolumeSliceReader::readRow(std::uint64_t f, std::uint64_t y, std::uint8_t* row)
{
    char text[256];
    const std::uint64_t nz = m_n[2];
    if (m_binary) {
        std::uint64_t z = 0;
        while (z < nz) {
            unsigned char run[2];
            if (std::fread(run, 1, 2, m_file) != 2)
                return "VolumeSliceReader::getSlice(): TST file corrupt!\n";
            // A run past the end of its row would belong to no voxel of it.
            if (run[0] > nz - z)
                return "VolumeSliceReader::getSlice(): TST file corrupt!\n";
            // Row values later index materialMap, which has 16 entries, so larger ones must be
            // stopped here.
            if (run[1] >= 16) {
                std::snprintf(text, sizeof text, "voxel value %u at x=%" PRIu64 " y=%" PRIu64 " is outside 0..15 in ",
                              unsigned(run[1]), f, y);
                return text + m_fileName + "\n";
            }
            std::memset(row + z, run[1], run[0]);
            z += run[0];
        }
        return {};
    }
    for (std::uint64_t z = 0; z < nz; ++z) {
        long long value = 0;
        if (std::fscanf(m_file, "%lld", &value) != 1) {
            std::snprintf(text, sizeof text, "could not read value from s-field: %u, %u, %u", unsigned(f), unsigned(y),
                          unsigned(z));
            return text;
        }
        if (value < 0 || value >= 16) {
            std::snprintf(text, sizeof text, "voxel value %lld at x=%" PRIu64 " y=%" PRIu64 " z=%" PRIu64
                          " is outside 0..15 in ",
                          value, f, y, z);
            return text + m_fileName + "\n";
        }
        row[z] = static_cast<std::uint8_t>(value);
    }
    return {};
}

// Both forms have rows of varying length, so the start of slice f is known only once the slices
// before it have been parsed. Each slice passed on the way has its successor's offset recorded,
// which later calls can start from.
std::string VolumeSliceReader::readFileSlice(std::uint64_t f, Slice* slice)
{
    // The nearest known slice at or before f; slice 0 is always known.
    std::uint64_t start = f;
    while (start > 0 && m_sliceOffsets[start] == 0)
        --start;
    if (std::fseek(m_file, static_cast<long>(m_sliceOffsets[start]), SEEK_SET) != 0)
        return m_binary ? "VolumeSliceReader::getSlice(): TST file corrupt!\n"
                        : "could not read value from s-field: " + std::to_string(start) + ", 0, 0";
    std::vector<std::uint8_t> row(m_n[2]);
    for (std::uint64_t s = start; s <= f; ++s) {
        for (std::uint64_t y = 0; y < m_n[1]; ++y) {
            std::string error = readRow(s, y, row.data());
            if (!error.empty())
                return error;
            // Earlier slices, or any slice when none is to be filled, are parsed just to move the
            // file position and validate their values.
            if (s != f || !slice)
                continue;
            const std::uint64_t py = y + m_padLow[1];
            for (std::uint64_t z = 0; z < m_n[2]; ++z) {
                const std::uint64_t pz = z + m_padLow[2];
                const std::uint8_t b = materialMap[row[z]];
                slice->at(py, pz) = b;
                // The fixed-size wall replaces the first data layer instead of adding one, hence
                // the write over b.
                if (m_noSlipFixedSize[1] && py == m_padLow[1])
                    slice->at(py, pz) = 1;
                if (m_noSlipFixedSize[2] && pz == m_padLow[2])
                    slice->at(py, pz) = 1;
                // The mirror copies take the file's value, not the wall's.
                const std::uint64_t my = m_padded[1] - 1 - py;
                // With a padded extent of 30, pz = 2 is mirrored to 27.
                const std::uint64_t mz = m_padded[2] - 1 - pz;
                if (mirrored(1))
                    slice->at(my, pz) = b;
                if (mirrored(2))
                    slice->at(py, mz) = b;
                if (mirrored(1) && mirrored(2))
                    slice->at(my, mz) = b;
            }
        }
        // The last slice has no successor, and the vector has no entry for one.
        if (s + 1 < m_n[0]) {
            const long next = std::ftell(m_file);
            if (next < 0)
                return "VolumeSliceReader::getSlice(): TST file corrupt!\n";
            m_sliceOffsets[s + 1] = static_cast<std::uint64_t>(next);
        }
    }
    return {};
}

// Tries the cases in order: mirrored x, added layer, fixed-size wall, file data. Only the last one
// communicates, and the choice depends solely on x and the members set at construction, so
// processes passing the same x take the same branch.
std::unique_ptr<Slice> VolumeSliceReader::getSlice(std::uint64_t x)
{
    // The mirrored half of x repeats the first half backwards; the half is
    // the padded extent before doubling, so added layers mirror with it.
    if (mirrored(0) && x >= m_padded[0] / 2)
        x = m_padded[0] - 1 - x;
    const std::uint64_t Y = m_padded[1];
    const std::uint64_t Z = m_padded[2];
    auto slice = std::make_unique<Slice>(Y, Z);

    // With 10 file slices and 2 low layers, x from 2 to 11 has file data. Everything outside is an
    // added layer, solid under no-slip and otherwise left zero, before openings are applied.
    if (x < m_padLow[0] || x > m_n[0] + m_padLow[0] - 1) {
        if (m_noSlip[0])
            slice->fill(1);
        openRegions(*slice);
        return slice;
    }
    // The wall takes the place of the file's slice, so nothing is read and no openings are cut
    // into it.
    if (m_noSlipFixedSize[0] && x == 0) {
        slice->fill(1);
        return slice;
    }

    int failed = 0;
    std::string error;
    if (m_rank == 0) {
        for (std::uint64_t z = 0; z < Z; ++z)
            for (std::uint64_t y = 0; y < Y; ++y) {
                // On a mirrored axis this also marks the whole mirrored half as wall; the data
                // copies then overwrite their part, leaving just the mirrored layers solid.
                const bool wallY = m_noSlip[1] && (y < m_padLow[1] || y >= m_n[1] + m_padLow[1]);
                const bool wallZ = m_noSlip[2] && (z < m_padLow[2] || z >= m_n[2] + m_padLow[2]);
                if (wallY || wallZ)
                    slice->at(y, z) = 1;
            }
        openRegions(*slice);
        error = readFileSlice(x - m_padLow[0], slice.get());
        failed = error.empty() ? 0 : 1;
    }
    // Only rank 0 holds an error text. The check comes before the broadcast, so a partly filled
    // slice is not handed out.
    mpiCheckError(m_rank, failed, "%s", error.c_str());
    broadcastBytes(slice->data(), Y * Z, 0);
    return slice;
}

} // namespace tessaro::pdesolver::mpi
