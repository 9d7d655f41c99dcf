#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

// m records of a per-voxel inverse-permeability file: voxel index (over the
// padded extents, x fastest) and the three components. Registered with the
// memory tracker as "KinvPatch" while it lives.
struct KinvPatch
{
    explicit KinvPatch(std::uint64_t count);
    ~KinvPatch();
    KinvPatch(const KinvPatch&) = delete;
    KinvPatch& operator=(const KinvPatch&) = delete;

    std::uint64_t m;
    std::vector<std::int32_t> index;
    std::vector<double> k1, k2, k3;
};

// The patch form of the inverse-permeability file (three uint16 extents, an
// int32 record count, records of an int32 voxel index and three doubles),
// read by rank 0 in patches of Y · Z records and broadcast. Constructor and
// getPatch are collective; every fault (a file that does not open or has other
// extents, a short patch, an index outside the padded volume) ends every
// process through mpiCheckError.
class KinvPatchReader
{
public:
    KinvPatchReader(const std::string& fileName, std::uint64_t X, std::uint64_t Y, std::uint64_t Z);
    ~KinvPatchReader();
    KinvPatchReader(const KinvPatchReader&) = delete;
    KinvPatchReader& operator=(const KinvPatchReader&) = delete;

    // Patch g of m records; callers read 0, 1, ... with m = Y · Z and the
    // remainder (possibly none) for the last.
    std::unique_ptr<KinvPatch> getPatch(std::uint64_t g, std::uint64_t m);

    std::uint64_t patchCount() const { return m_patchCount; }
    std::int32_t recordCount() const { return m_recordCount; }
    // Records of patch g as the callers read it.
    std::uint64_t recordsOfPatch(std::uint64_t g) const;

private:
    int m_rank = 0;
    std::string m_fileName;
    std::FILE* m_file = nullptr;
    std::uint64_t m_patchCount = 0;
    std::uint64_t m_n[3] = {0, 0, 0};
    std::int32_t m_recordCount = 0;
    std::vector<std::uint64_t> m_patchOffsets; // 0: not yet known
};

// nx · ny voxels of one z slice of a moment file: pressure and the three
// velocity components. Registered as "MomSlice" while it lives.
struct MomSlice
{
    explicit MomSlice(std::uint64_t count);
    ~MomSlice();
    MomSlice(const MomSlice&) = delete;
    MomSlice& operator=(const MomSlice&) = delete;

    std::uint64_t m;
    std::vector<double> p, u, v, w;
};

// The moment file of an earlier flow run (three uint16 extents, then per
// voxel, x fastest, p, u, v, w as doubles or floats), one z slice at a time
// through rank 0. Collective; faults end every process through
// mpiCheckError.
class MomSliceReader
{
public:
    MomSliceReader(const std::string& fileName, std::uint64_t e1, std::uint64_t e2, std::uint64_t e3);
    ~MomSliceReader();
    MomSliceReader(const MomSliceReader&) = delete;
    MomSliceReader& operator=(const MomSliceReader&) = delete;

    // floats: the 16-byte voxel form, as the caller knows the file.
    std::unique_ptr<MomSlice> getSlice(std::uint64_t k, bool floats);

private:
    int m_rank = 0;
    std::FILE* m_file = nullptr;
    std::uint64_t m_n[3] = {0, 0, 0};
    std::uint64_t m_dataOffset = 6;
};

} // namespace tessaro::pdesolver::mpi
