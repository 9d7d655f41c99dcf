/*
 * Compares the distributed structure reader, which hands out one x slice at a time, with the
 * serial s_field reader and with values worked out by hand. Volumes are generated alike on every
 * process, and tstBytes and lesText turn them into the binary and the text form that rank 0
 * writes. Constructing a reader and reading a slice from the file involve every process, so the
 * tests make these calls in the same order everywhere; slices made of an added layer or a wall are
 * the exception. The last test goes through damaged files and bad arguments.
 */
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"

#include "tools/pdesolver/mpi/input/tests/InputFiles.h"
#include "tools/pdesolver/s_field.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <array>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

using Flags = VolumeSliceReader::AxisFlags;
using testfiles::collectiveErrorOf;
using testfiles::writeOnRoot;

// A structure of nx × ny × nz voxels, value of (x, y, z) at z + nz (y + ny x).
struct Volume
{
    std::uint32_t nx, ny, nz;
    std::vector<std::uint8_t> v;
};

// The same seed gives the same mt19937 sequence everywhere, so each process knows the expected
// volume without a broadcast. Values stay in 0..3.
Volume randomVolume(std::uint32_t nx, std::uint32_t ny, std::uint32_t nz, unsigned seed)
{
    Volume vol{nx, ny, nz, std::vector<std::uint8_t>(std::size_t(nx) * ny * nz)};
    std::mt19937 random(seed);
    // Mostly long runs of few values, so that the binary form has runs
    // longer than one voxel as well as single ones.
    std::uint8_t value = 0;
    for (std::uint8_t& b : vol.v) {
        // A new value is drawn for about one voxel in three and may equal the old one.
        if (random() % 3 == 0)
            value = static_cast<std::uint8_t>(random() % 4);
        b = value;
    }
    return vol;
}

// Binary form: header, then every z row as (count, value) runs.
std::string tstBytes(const Volume& vol)
{
    // Four magic bytes and four 32-bit numbers make a 20-byte header, so the first run has its
    // count at byte 20 and its value at byte 21.
    std::string s = "tst1";
    testfiles::appendLittleEndian<std::uint32_t>(s, 0);
    testfiles::appendLittleEndian<std::uint32_t>(s, vol.nx);
    testfiles::appendLittleEndian<std::uint32_t>(s, vol.ny);
    testfiles::appendLittleEndian<std::uint32_t>(s, vol.nz);
    for (std::uint32_t x = 0; x < vol.nx; ++x)
        for (std::uint32_t y = 0; y < vol.ny; ++y) {
            // z runs fastest, so row (x, y) starts at (x · ny + y) · nz.
            const std::uint8_t* row = &vol.v[(std::size_t(x) * vol.ny + y) * vol.nz];
            std::uint32_t z = 0;
            while (z < vol.nz) {
                std::uint32_t count = 1;
                // A run ends at the row end, at a change of value or at 255, the most one count
                // byte can hold. The row 2 2 2 0 0 1 1 becomes (3, 2), (2, 0), (2, 1); 300 equal
                // voxels would become runs of 255 and 45.
                while (z + count < vol.nz && row[z + count] == row[z] && count < 255)
                    ++count;
                s.push_back(static_cast<char>(count));
                s.push_back(static_cast<char>(row[z]));
                z += count;
            }
        }
    return s;
}

// Text form: the extents on one line, then the values in the volume's own order. to_string writes
// each byte as a decimal number, whereas appending the byte itself would add a raw character.
std::string lesText(const Volume& vol)
{
    std::string s = std::to_string(vol.nx) + " " + std::to_string(vol.ny) + " " + std::to_string(vol.nz) + "\n";
    for (std::uint8_t b : vol.v)
        s += std::to_string(b) + " ";
    return s + "\n";
}

// One set of options under which the slice reader and the serial reader must agree.
struct Case
{
    const char* label;
    // Layer counts, handed to the serial reader's Border in the same order.
    std::array<std::uint32_t, 6> layers;
    // 0 for no mirror, otherwise 1, 2 or 3 for x, y or z.
    int mirrorAxis;
    Flags symmetric;
    Flags noSlip;
    // Material for each file value 0..15, with the file value as the index.
    std::array<std::uint8_t, 16> map;
};

std::array<std::uint8_t, 16> identityMap()
{
    std::array<std::uint8_t, 16> m{};
    for (int i = 0; i < 16; ++i)
        m[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return m;
}

// Every padded slice equals the serial reader's grid of the same file, on
// every process, for both file forms.
TEST(VolumeSliceReaderTest, SlicesEqualTheSerialReadersGrid)
{
    std::array<std::uint8_t, 16> poreTwo = identityMap();
    // File value 2 becomes pore, as 0 is.
    poreTwo[2] = 0;
    const std::vector<Case> cases = {
        {"plain", {0, 0, 0, 0, 0, 0}, 0, {}, {}, identityMap()},
        {"added layers", {2, 1, 0, 1, 0, 2}, 0, {}, {}, identityMap()},
        {"wall y, mirror y", {0, 1, 0, 0, 0, 0}, 2, {}, {false, true, false}, identityMap()},
        {"mirror x with layers", {1, 0, 0, 1, 0, 0}, 1, {}, {}, identityMap()},
        {"wall x, mirror x", {1, 0, 0, 0, 0, 0}, 1, {}, {true, false, false}, identityMap()},
        {"wall z, mirror z, map", {0, 0, 1, 0, 0, 0}, 3, {}, {false, false, true}, poreTwo},
        {"symmetric y", {0, 0, 0, 0, 0, 0}, 0, {false, true, false}, {}, identityMap()},
    };
    // Three different extents let a mix-up of axes show.
    const Volume vol = randomVolume(5, 4, 7, 11);
    writeOnRoot("grid.tst", tstBytes(vol));
    writeOnRoot("grid.leS", lesText(vol));
    const std::string folder = testing::testDir().string() + "/";
    for (const char* name : {"grid.tst", "grid.leS"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.label);
            // The serial reader is given no symmetric flags: the symmetric y case has to equal its
            // grid mirrored along y. No case sets the flag for another axis.
            const int serialMirror = c.symmetric[1] ? 2 : c.mirrorAxis;
            // Only rank 0 has the file: the serial grid is read there and
            // broadcast.
            std::array<std::uint64_t, 3> n{};
            std::vector<std::uint8_t> serial;
            if (worldRank() == 0) {
                s_field field;
                field.materialMap = c.map;
                const s_field::Border border = {int(c.layers[0]), int(c.layers[1]), int(c.layers[2]),
                                                int(c.layers[3]), int(c.layers[4]), int(c.layers[5])};
                field.read(folder + name, border, serialMirror, c.noSlip, {}, {});
                n = {field.nx(), field.ny(), field.nz()};
                serial.assign(field.data(), field.data() + field.size());
            }
            // The extents go first, because the other processes need them to size the buffer that
            // the next broadcast fills.
            MPI_Bcast(n.data(), 3, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
            serial.resize(n[0] * n[1] * n[2]);
            MPI_Bcast(serial.data(), static_cast<int>(serial.size()), MPI_UNSIGNED_CHAR, 0, MPI_COMM_WORLD);

            VolumeSliceReader reader(name, c.layers, c.mirrorAxis, c.symmetric, c.noSlip, {}, {}, {});
            // Set before the first getSlice, so that the map is in place for every slice read
            // below.
            reader.materialMap = c.map;
            ASSERT_EQ(reader.X(), n[0]);
            ASSERT_EQ(reader.Y(), n[1]);
            ASSERT_EQ(reader.Z(), n[2]);
            int mismatches = 0;
            // Every process runs through all slices in the same order, since only rank 0 has the
            // file and the others get their data through the reader.
            for (std::uint64_t x = 0; x < reader.X(); ++x) {
                const auto slice = reader.getSlice(x);
                // The serial grid has x fastest, unlike the file. Differences are counted, so a
                // bad case gives one failure and not one per voxel.
                for (std::uint64_t z = 0; z < reader.Z(); ++z)
                    for (std::uint64_t y = 0; y < reader.Y(); ++y)
                        mismatches += slice->at(y, z) != serial[x + n[0] * (y + n[1] * z)];
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(VolumeSliceReaderTest, EarlierSliceReadAgainAfterLaterOnesIsTheSame)
{
    const Volume vol = randomVolume(6, 3, 5, 3);
    writeOnRoot("again.tst", tstBytes(vol));
    VolumeSliceReader reader("again.tst", {}, 0, {}, {}, {}, {}, {});
    const auto first = reader.getSlice(2);
    // A slice has 3 · 5 = 15 voxels. The copy keeps them independent of what later reads do.
    const std::vector<std::uint8_t> before(first->data(), first->data() + 15);
    // This is the last slice, so the next request lies behind it in the file.
    reader.getSlice(5);
    const auto second = reader.getSlice(2);
    EXPECT_EQ(std::vector<std::uint8_t>(second->data(), second->data() + 15), before);
    // The source volume is compared too, as two equal slices could both be wrong.
    for (std::uint32_t z = 0; z < 5; ++z)
        for (std::uint32_t y = 0; y < 3; ++y)
            EXPECT_EQ(second->at(y, z), vol.v[(2 * 3 + y) * 5 + z]);
}

// An added-layer slice needs no file and no other process: the last process
// alone builds one (a collective here would never return).
TEST(VolumeSliceReaderTest, AddedLayerSliceIsBuiltLocallyWallWithOpenInletRows)
{
    const Volume vol = randomVolume(3, 2, 2, 5);
    writeOnRoot("layer.tst", tstBytes(vol));
    // One layer in x puts a slice ahead of the file's first, and two in y raise that extent from 2
    // to 4. Every process constructs the reader; only the getSlice calls below are local.
    VolumeSliceReader reader("layer.tst", {1, 2, 0, 0, 0, 0}, 0, {}, {true, false, false}, {},
                             {false, true, false}, {});
    ASSERT_EQ(reader.Y(), 4u);
    // The fixed-size wall replaces the first file slice, likewise locally.
    VolumeSliceReader walled("layer.tst", {}, 0, {}, {}, {true, false, false}, {}, {});
    // With one process this is rank 0 itself; with more, the others go straight to the barrier and
    // cannot answer a request for file data.
    if (worldRank() == worldSize() - 1) {
        const auto slice = reader.getSlice(0);
        for (std::uint64_t z = 0; z < 2; ++z)
            for (std::uint64_t y = 0; y < 4; ++y)
                EXPECT_EQ(slice->at(y, z), y < 2 ? 0 : 1) << y << " " << z;
        const auto wall = walled.getSlice(0);
        for (std::uint64_t z = 0; z < 2; ++z)
            for (std::uint64_t y = 0; y < 2; ++y)
                EXPECT_EQ(wall->at(y, z), 1) << y << " " << z;
    }
    // Holds the other processes back from the next test's collective calls until the last one is
    // done.
    MPI_Barrier(MPI_COMM_WORLD);
}

// The fixed-size wall lies at the first file row; its mirror image keeps the
// file's value.
TEST(VolumeSliceReaderTest, FixedSizeWallLiesOnlyInTheUnmirroredHalf)
{
    // All voxels are pore, so any 1 in the slice comes from the wall.
    Volume vol{2, 3, 2, std::vector<std::uint8_t>(12, 0)};
    writeOnRoot("fixed.tst", tstBytes(vol));
    VolumeSliceReader reader("fixed.tst", {}, 2, {}, {}, {false, true, false}, {}, {});
    ASSERT_EQ(reader.Y(), 6u);
    const auto slice = reader.getSlice(1);
    // Mirroring 3 rows gives file rows 0 1 2 2 1 0: row 0 appears at y = 0 and y = 5, and only y =
    // 0 is wall.
    for (std::uint64_t z = 0; z < 2; ++z)
        for (std::uint64_t y = 0; y < 6; ++y)
            EXPECT_EQ(slice->at(y, z), y == 0 ? 1 : 0) << y << " " << z;
}

TEST(VolumeSliceReaderTest, FileFaultsEndEveryProcessWithTheReadersText)
{
    const Volume vol = randomVolume(4, 2, 3, 9);
    std::string cut = tstBytes(vol);
    // Takes the last run and the value byte of the one before. Slice 3 has two rows and so at
    // least two runs of 2 bytes, which keeps the cut inside it.
    cut.resize(cut.size() - 3);
    writeOnRoot("cut.tst", cut);
    std::string high = tstBytes(vol);
    high[21] = 16; // value of the first run of slice 0
    writeOnRoot("high.tst", high);
    std::string les = lesText(vol);
    // Each value takes two characters, a digit and a space, so this drops values 19 to 23 of
    // 0..23. Slice 3 starts at value 3 · 6 = 18, which remains; the first one lacking is (3, 0,
    // 1), as the expected text says.
    les.resize(les.find_last_of("0123456789") - 8);
    writeOnRoot("cut.leS", les);
    // Only the magic differs from a valid file.
    writeOnRoot("wrong.tst", "tst2" + tstBytes(vol).substr(4));

    struct Fault
    {
        const char* label;
        std::function<void()> run;
        std::string rootText; // expected inside rank 0's report
    };
    const std::vector<Fault> faults = {
        {"missing file", [] { VolumeSliceReader("none.tst", {}, 0, {}, {}, {}, {}, {}); },
         "Proc 0 error: Error opening VolumeSliceReader! \n"},
        {"wrong magic", [] { VolumeSliceReader("wrong.tst", {}, 0, {}, {}, {}, {}, {}); },
         "Proc 0 error: Error opening VolumeSliceReader! \n"},
        {"short binary slice",
         [] {
             VolumeSliceReader r("cut.tst", {}, 0, {}, {}, {}, {}, {});
             for (std::uint64_t x = 0; x < 3; ++x)
                 r.getSlice(x); // whole: no error yet
             r.getSlice(3);
         },
         "Proc 0 error: VolumeSliceReader::getSlice(): TST file corrupt!\n"},
        {"value 16", [] { VolumeSliceReader("high.tst", {}, 0, {}, {}, {}, {}, {}).getSlice(0); },
         "voxel value 16 at x=0 y=0 is outside 0..15 in high.tst"},
        {"short text slice",
         [] {
             VolumeSliceReader r("cut.leS", {}, 0, {}, {}, {}, {}, {});
             r.getSlice(3);
         },
         "Proc 0 error: could not read value from s-field: 3, 0, 1"},
        {"name without extension", [] { VolumeSliceReader("ab", {}, 0, {}, {}, {}, {}, {}); },
         "s_field::read error: irregular filename format\n"},
        {"both walls on one axis",
         [] { VolumeSliceReader("grid.tst", {}, 0, {}, {true, false, false}, {true, false, false}, {}, {}); },
         "can not co-exist!\n"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.label);
        // All processes run the same faulty call together, and each one must come back with a
        // text.
        const std::string text = collectiveErrorOf(f.run);
        ASSERT_EQ(text.rfind("thrown:", 0), 0u) << "rank " << worldRank() << " did not raise";
        if (worldRank() == 0) {
            EXPECT_NE(text.find(f.rootText), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
