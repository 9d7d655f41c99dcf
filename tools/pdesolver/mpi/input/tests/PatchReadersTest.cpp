/*
 * Checks the readers of two binary input formats, KINV records and moment fields, against files
 * the tests compose byte by byte. kinvFile and momFile return file contents as strings,
 * writeOnRoot puts them on rank 0's disk, and every process then constructs the reader and asks
 * for the same patches or slices in the same order. Each process computes the expected values
 * itself, so a comparison also shows that what rank 0 read has reached the others. The last test
 * feeds damaged files and expects an error on every process.
 */
#include "tools/pdesolver/mpi/input/PatchReaders.h"

#include "tools/pdesolver/mpi/input/KinvPatchLoading.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/mpi/input/tests/InputFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

using testfiles::appendLittleEndian;
using testfiles::collectiveErrorOf;
using testfiles::writeOnRoot;

// One record as the tests hold it. The struct may have padding after v, so kinvFile writes it
// member by member: 4 + 3 · 8 = 28 bytes in the file.
struct KinvRecord
{
    // Voxel index x + X · (y + Y · z).
    std::int32_t v;
    double k1, k2, k3;
};

// The header is three 16-bit extents and a 32-bit record count, 10 bytes in all; record i then
// starts at byte 10 + 28 · i.
std::string kinvFile(std::uint16_t nx, std::uint16_t ny, std::uint16_t nz, const std::vector<KinvRecord>& records)
{
    std::string s;
    for (std::uint16_t n : {nx, ny, nz})
        appendLittleEndian(s, n);
    appendLittleEndian(s, static_cast<std::int32_t>(records.size()));
    for (const KinvRecord& r : records) {
        appendLittleEndian(s, r.v);
        appendLittleEndian(s, r.k1);
        appendLittleEndian(s, r.k2);
        appendLittleEndian(s, r.k3);
    }
    return s;
}

// Steps of 5 modulo 12 give distinct voxels in unsorted order for up to 12 records: 0, 5, 10, 3, 8
// and so on. The components depend on i, so a swapped or repeated record shows up.
std::vector<KinvRecord> kinvRecords(int count)
{
    std::vector<KinvRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back({(i * 5) % 12, 1.5 + i, -2.25 * i, 1e-3 / (i + 1)});
    return records;
}

// Patches of Y · Z = 4 records on a 3 × 2 × 2 volume: 9 records give two
// full patches and one of 1, 8 records two full ones and an empty last.
TEST(PatchReadersTest, KinvPatchesInOrderHoldEveryRecordOnEveryProcess)
{
    for (int count : {9, 8}) {
        SCOPED_TRACE(count);
        const std::vector<KinvRecord> records = kinvRecords(count);
        writeOnRoot("kinv.bin", kinvFile(3, 2, 2, records));
        KinvPatchReader reader("kinv.bin", 3, 2, 2);
        ASSERT_EQ(reader.patchCount(), 3u);
        ASSERT_EQ(reader.recordCount(), count);
        std::vector<KinvRecord> seen;
        for (std::uint64_t g = 0; g < reader.patchCount(); ++g) {
            const std::uint64_t m = reader.recordsOfPatch(g);
            // The last patch takes what is left after 8 records: 1 of 9, or 0 of 8.
            EXPECT_EQ(m, g < 2 ? 4u : std::uint64_t(count - 8));
            const auto patch = reader.getPatch(g, m);
            for (std::uint64_t r = 0; r < m; ++r)
                seen.push_back({patch->index[r], patch->k1[r], patch->k2[r], patch->k3[r]});
        }
        // Stops here on a wrong total, so that the loop below cannot index past records.
        ASSERT_EQ(seen.size(), records.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].v, records[i].v);
            EXPECT_EQ(seen[i].k1, records[i].k1);
            EXPECT_EQ(seen[i].k2, records[i].k2);
            EXPECT_EQ(seen[i].k3, records[i].k3);
        }
        // A later patch read first seeks past the earlier ones.
        KinvPatchReader skipping("kinv.bin", 3, 2, 2);
        const auto second = skipping.getPatch(1, 4);
        EXPECT_EQ(second->k1[0], records[4].k1);
    }
}

// Records land in the slab that owns their plane and make the voxel pore
// there; voxels without a record keep zero components and their material.
TEST(PatchReadersTest, PatchesFillTheOwnCellVolumesAndOpenTheirVoxels)
{
    const std::uint64_t X = 5, Y = 2, Z = 3;
    // These are voxels (0, 0, 0), (4, 1, 2) and (2, 1, 0), on three different x planes. The second
    // index is 4 + 5 · 5 = 29, the last of the 30 voxels.
    const std::vector<KinvRecord> records = {{0, 1.0, 2.0, 3.0}, {4 + X * (1 + Y * 2), 4.0, 5.0, 6.0}, {7, 7.5, 8.5, 9.5}};
    writeOnRoot("load.bin", kinvFile(X, Y, Z, records));
    const std::uint64_t overlap = worldSize() > 1 ? 1 : 0;
    OverlapVolumeB structure(X, Y, Z, worldSize() > 1 ? 2 : 0, overlap);
    // A non-zero start value in every local voxel makes the ones opened to 0 stand out.
    for (std::uint64_t i = 0; i < structure.localCount(); ++i)
        structure[i] = 3;
    OverlapVolumeD kx(X, Y, Z, overlap, overlap), ky(X, Y, Z, overlap, overlap), kz(X, Y, Z, overlap, overlap);
    loadKinvPatches("load.bin", structure, {&kx, &ky, &kz});
    // Only planes this process owns are checked. On more than one process the structure and the
    // component volumes are built with different overlaps, so each at() adds the lowerOverlap() of
    // its own volume.
    for (std::uint64_t i = 0; i < structure.ownPlanes(); ++i)
        for (std::uint64_t y = 0; y < Y; ++y)
            for (std::uint64_t z = 0; z < Z; ++z) {
                const std::uint64_t x = structure.firstPlane() + i;
                const std::uint64_t v = x + X * (y + Y * z);
                const KinvRecord* hit = nullptr;
                for (const KinvRecord& r : records)
                    if (std::uint64_t(r.v) == v)
                        hit = &r;
                EXPECT_EQ(*structure.at(structure.lowerOverlap() + i, y, z), hit ? 0 : 3) << v;
                EXPECT_EQ(*kx.at(kx.lowerOverlap() + i, y, z), hit ? hit->k1 : 0.0) << v;
                EXPECT_EQ(*ky.at(ky.lowerOverlap() + i, y, z), hit ? hit->k2 : 0.0) << v;
                EXPECT_EQ(*kz.at(kz.lowerOverlap() + i, y, z), hit ? hit->k3 : 0.0) << v;
            }
}

TEST(PatchReadersTest, PiecesAreTrackedWhileTheyLive)
{
    // The tracker is one shared instance, so the test compares with its level at the start and not
    // with 0.
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        KinvPatch patch(10);
        MomSlice slice(3);
        // 10 records of 28 bytes are 280; 3 voxels of four doubles are 96.
        EXPECT_EQ(MemoryTracker::instance().current(), before + 280 + 96);
    }
    EXPECT_EQ(MemoryTracker::instance().current(), before);
}

// Voxel i carries 0.25 · i plus 0, 100, 200 and 300 as its four values. For the small grids used
// here a float holds these exactly, so both forms can be compared with EXPECT_EQ.
std::string momFile(std::uint16_t nx, std::uint16_t ny, std::uint16_t nz, bool floats)
{
    std::string s;
    for (std::uint16_t n : {nx, ny, nz})
        appendLittleEndian(s, n);
    for (int i = 0; i < nx * ny * nz; ++i)
        for (int c = 0; c < 4; ++c) {
            const double value = 0.25 * i + c * 100.0;
            if (floats)
                appendLittleEndian(s, static_cast<float>(value));
            else
                appendLittleEndian(s, value);
        }
    return s;
}

TEST(PatchReadersTest, MomentSlicesOfBothFormsHoldTheirZPlane)
{
    for (bool floats : {false, true}) {
        SCOPED_TRACE(floats);
        writeOnRoot("flow.mom", momFile(3, 2, 4, floats));
        MomSliceReader reader("flow.mom", 3, 2, 4);
        // Slice 0 after slice 2 makes the reader go back in the file; slice 3 after slice 0 makes
        // it skip two.
        for (std::uint64_t k : {2u, 0u, 3u}) {
            // The header has no mark for the width of the numbers, so the caller has to pass it.
            const auto slice = reader.getSlice(k, floats);
            ASSERT_EQ(slice->m, 6u);
            for (std::uint64_t i = 0; i < 6; ++i) {
                // Slice 2 with i = 3 is voxel 2 · 6 + 3 = 15, so p is 3.75 and u is 103.75.
                const double first = 0.25 * double(k * 6 + i);
                EXPECT_EQ(slice->p[i], first);
                EXPECT_EQ(slice->u[i], first + 100.0);
                EXPECT_EQ(slice->v[i], first + 200.0);
                EXPECT_EQ(slice->w[i], first + 300.0);
            }
        }
    }
}

TEST(PatchReadersTest, FileFaultsEndEveryProcessWithTheReadersText)
{
    std::string shortKinv = kinvFile(3, 2, 2, kinvRecords(9));
    // Of 262 bytes 232 remain. Patch 0 ends at byte 122 and is whole, while record 7 would end at
    // byte 234.
    shortKinv.resize(shortKinv.size() - 30); // the second patch loses its last record
    writeOnRoot("short.bin", shortKinv);
    std::vector<KinvRecord> outside = kinvRecords(3);
    // The 3 · 2 · 2 voxels have indices 0..11, so 12 is the first one outside.
    outside[1].v = 12;
    writeOnRoot("outside.bin", kinvFile(3, 2, 2, outside));
    writeOnRoot("kinv9.bin", kinvFile(3, 2, 2, kinvRecords(9)));
    std::string shortMom = momFile(3, 2, 4, false);
    // Only the last double, w of the last voxel, is gone, so slices 0 to 2 are still whole.
    shortMom.resize(shortMom.size() - 8);
    writeOnRoot("short.mom", shortMom);

    struct Fault
    {
        const char* label;
        std::function<void()> run;
        std::string rootText;
    };
    const std::vector<Fault> faults = {
        {"kinv missing", [] { KinvPatchReader("none.bin", 3, 2, 2); }, "Proc 0 error: Error opening Material KappaInv file!\n"},
        {"kinv other extents", [] { KinvPatchReader("kinv9.bin", 3, 2, 3); },
         "Proc 0 error: Error opening Material KappaInv file!\n"},
        {"kinv short patch",
         [] {
             KinvPatchReader r("short.bin", 3, 2, 2);
             r.getPatch(0, 4);
             r.getPatch(1, 4);
         },
         "Proc 0 error: KinvPatchReader::getPatch(): KINV file corrupt! (short.bin)\n"},
        {"kinv index outside",
         [] { KinvPatchReader("outside.bin", 3, 2, 2).getPatch(0, 3); },
         "voxel index 12 of patch 0 lies outside the padded volume in outside.bin"},
        {"mom other extents", [] { MomSliceReader("short.mom", 3, 2, 5); }, "Proc 0 error: Error opening MomSliceReader!\n"},
        {"mom short slice",
         [] {
             MomSliceReader r("short.mom", 3, 2, 4);
             r.getSlice(2, false);
             r.getSlice(3, false);
         },
         "Proc 0 error: MomSliceReader::getSlice(): mom file corrupt!\n"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.label);
        const std::string text = collectiveErrorOf(f.run);
        // rfind from position 0 accepts the prefix only at the very start; an empty text means
        // that this process did not throw.
        ASSERT_EQ(text.rfind("thrown:", 0), 0u) << "rank " << worldRank() << " did not raise";
        // The other processes are held only to having raised; the reader's own text is looked for
        // on rank 0.
        if (worldRank() == 0) {
            EXPECT_NE(text.find(f.rootText), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
